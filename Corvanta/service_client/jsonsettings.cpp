/*
 * Registers a JSON format with QSettings and opens settings files through it. Before any QSettings
 * is made on a path, open() parses the file itself, and a file that is not a JSON object is
 * swapped for a scratch file. The swapped paths stay in one list for the run, which
 * unreadableFiles() checks again on request.
 */
#include "jsonsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>

Q_LOGGING_CATEGORY(lcSettings, CORVANTA_APP_ID ".settings")

namespace {

QVariant toVariant(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        // JSON has one number type, so 3 comes back as an integer while 0.5 stays a double. The
        // bound lies just under 2^53, where doubles still hold whole numbers exactly, and keeps
        // infinity out of the cast.
        if (std::trunc(d) == d && std::abs(d) < 9.0e15)
            return QVariant(qlonglong(d));
        return QVariant(d);
    }
    return value.toVariant();
}

bool readJson(QIODevice &device, QSettings::SettingsMap &map)
{
    const QByteArray bytes = device.readAll();
    if (bytes.trimmed().isEmpty())
        return true;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject object = doc.object();
    // A null counts as an absent key, so the caller's default applies.
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!it.value().isNull())
            map.insert(it.key(), toVariant(it.value()));
    return true;
}

bool writeJson(QIODevice &device, const QSettings::SettingsMap &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), QJsonValue::fromVariant(it.value()));
    return device.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) >= 0;
}

// A file that exists and holds something other than a JSON object (or nothing).
bool isUnreadable(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray bytes = file.readAll();
    if (bytes.trimmed().isEmpty())
        return false;
    // Must refuse whatever readJson() refuses, or open() would put a QSettings on a file it cannot
    // parse.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    return error.error != QJsonParseError::NoError || !doc.isObject();
}

QStringList &unreadable()
{
    static QStringList files;
    return files;
}

// Where the settings of an unreadable file live during this run.
QString scratchPath(const QString &path)
{
    static QTemporaryDir folder;
    // The hash of the absolute path keeps files of the same name in different folders apart, and a
    // repeated open() finds the earlier scratch changes.
    const QString name = QString::number(qHash(QFileInfo(path).absoluteFilePath()), 16) + u'-' +
                         QFileInfo(path).fileName();
    return folder.isValid() ? folder.filePath(name) : QString();
}

QString configFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("corvanta"));
}

}  // namespace

namespace JsonSettings {

QSettings::Format format()
{
    // Each registerFormat() call uses up another custom format slot, so the static makes it happen
    // once.
    static const QSettings::Format registered =
        QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson, Qt::CaseSensitive);
    return registered;
}

QString standardPath()
{
    return QDir(configFolder()).filePath(QStringLiteral("settings.json"));
}

QString suitePath()
{
    return QDir(configFolder()).filePath(QStringLiteral(CORVANTA_APP_ID ".json"));
}

std::unique_ptr<QSettings> open(const QString &path)
{
    // Tested on every call, so a repaired file is used again from the next open().
    if (isUnreadable(path)) {
        if (!unreadable().contains(path)) {
            unreadable().append(path);
            qCWarning(lcSettings, "settings file could not be read and was left as it was, defaults in use: %s",
                      qUtf8Printable(path));
        }
        return std::make_unique<QSettings>(scratchPath(path), format());
    }
    return std::make_unique<QSettings>(path, format());
}

QStringList unreadableFiles()
{
    QStringList files;
    // The list itself is not pruned, so a file that breaks again reappears in its old place.
    for (const QString &path : std::as_const(unreadable()))
        if (isUnreadable(path))  // not once it has been repaired
            files.append(path);
    return files;
}

std::unique_ptr<QSettings> standard()
{
    return open(standardPath());
}

std::unique_ptr<QSettings> suite()
{
    return open(suitePath());
}

}  // namespace JsonSettings
