#include "preferences.h"

#include "jsonsettings.h"

#include <QMetaProperty>
#include <QPointer>
#include <QVariantMap>

#include <cmath>

const QString Preferences::kAppearanceKey = QStringLiteral("appearance");
const QString Preferences::kOviaHiddenKey = QStringLiteral("chat.oviaHidden");
const QString Preferences::kVerifierEnabledKey = QStringLiteral("chat.verifierEnabled");
const QString Preferences::kVoiceSpeedKey = QStringLiteral("voice.speed");
const QString Preferences::kAutoSummarizeKey = QStringLiteral("voice.autoSummarize");
const QString Preferences::kNotifyOnCompleteKey = QStringLiteral("notifications.researchComplete");
const QString Preferences::kPasskeyPromptResolvedKey = QStringLiteral("passkey.promptResolved");
const QString Preferences::kPasskeyNudgeArmedAtKey = QStringLiteral("passkey.nudgeArmedAt");
const QString Preferences::kMainWindowSizeKey = QStringLiteral("mainWindow.size");
const QString Preferences::kPasskeysEnabledKey = QStringLiteral("PasskeysEnabled");
const QString Preferences::kUpdateFeedURLKey = QStringLiteral("UpdateFeedURL");

namespace {

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double:
            return true;
        default:
            return false;
    }
}

// A switch that reads as on unless the Boolean false is stored.
bool switchIsOn(const QVariant &value)
{
    return !(value.typeId() == QMetaType::Bool && !value.toBool());
}

}  // namespace

Preferences::Preferences(QObject *parent) : QObject(parent), m_announced(values()) {}

Preferences *Preferences::instance()
{
    static QPointer<Preferences> preferences;
    if (!preferences)
        preferences = new Preferences;
    return preferences;
}

QVariant Preferences::read(const QString &key)
{
    return JsonSettings::standard()->value(key);
}

QVariantList Preferences::values() const
{
    QVariantList values;
    const QMetaObject *meta = metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        values.append(meta->property(i).read(this));
    return values;
}

void Preferences::announce(QVariantList before)
{
    const QVariantList now = values();
    m_announced = now;
    const QMetaObject *meta = metaObject();
    for (int i = 0; i < now.size(); ++i)
        if (now[i] != before[i])
            meta->property(meta->propertyOffset() + i).notifySignal().invoke(this);
}

void Preferences::write(const QString &key, const QVariant &value)
{
    const QVariantList before = values();
    {
        auto settings = JsonSettings::standard();
        const QVariant stored = settings->value(key);
        if (stored.typeId() == value.typeId() && stored == value)
            return;
        settings->setValue(key, value);
        settings->sync();
    }
    announce(before);
}

void Preferences::reload()
{
    announce(m_announced);
}

QString Preferences::appearance() const
{
    const QVariant value = read(kAppearanceKey);
    return value.typeId() == QMetaType::QString ? value.toString() : QStringLiteral("system");
}

void Preferences::setAppearance(const QString &value)
{
    write(kAppearanceKey, value);
}

bool Preferences::oviaHidden() const
{
    const QVariant value = read(kOviaHiddenKey);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

void Preferences::setOviaHidden(bool value)
{
    write(kOviaHiddenKey, value);
}

bool Preferences::verifierEnabled() const
{
    return switchIsOn(read(kVerifierEnabledKey));
}

void Preferences::setVerifierEnabled(bool value)
{
    write(kVerifierEnabledKey, value);
}

double Preferences::voiceSpeed() const
{
    const QVariant value = read(kVoiceSpeedKey);
    return isNumber(value) ? value.toDouble() : kDefaultVoiceSpeed;
}

void Preferences::setVoiceSpeed(double value)
{
    if (std::isnan(value))
        return;
    // The slider's range; stored unrounded.
    write(kVoiceSpeedKey, qBound(kMinimumVoiceSpeed, value, kMaximumVoiceSpeed));
}

bool Preferences::autoSummarize() const
{
    return switchIsOn(read(kAutoSummarizeKey));
}

void Preferences::setAutoSummarize(bool value)
{
    write(kAutoSummarizeKey, value);
}

bool Preferences::notifyOnComplete() const
{
    return switchIsOn(read(kNotifyOnCompleteKey));
}

void Preferences::setNotifyOnComplete(bool value)
{
    write(kNotifyOnCompleteKey, value);
}

bool Preferences::passkeyPromptResolved() const
{
    return read(kPasskeyPromptResolvedKey).toBool();
}

void Preferences::setPasskeyPromptResolved(bool value)
{
    write(kPasskeyPromptResolvedKey, value);
}

double Preferences::passkeyNudgeArmedAt() const
{
    bool ok = false;
    const double value = read(kPasskeyNudgeArmedAtKey).toDouble(&ok);
    return ok ? value : 0.0;
}

void Preferences::setPasskeyNudgeArmedAt(double value)
{
    write(kPasskeyNudgeArmedAtKey, value);
}

QSize Preferences::mainWindowSize() const
{
    const QVariantMap stored = read(kMainWindowSizeKey).toMap();
    return {stored.value(QStringLiteral("width")).toInt(), stored.value(QStringLiteral("height")).toInt()};
}

void Preferences::setMainWindowSize(QSize value)
{
    write(kMainWindowSizeKey,
          QVariantMap{{QStringLiteral("width"), value.width()}, {QStringLiteral("height"), value.height()}});
}

bool Preferences::passkeysEnabled() const
{
    const QVariant value = read(kPasskeysEnabledKey);
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double: {
            // 0 and 1 as written by hand for false and true; any other number is
            // no answer, so the default holds.
            const double number = value.toDouble();
            if (number == 0.0 || number == 1.0)
                return number == 1.0;
            return true;
        }
        default:
            return true;
    }
}

void Preferences::setPasskeysEnabled(bool value)
{
    write(kPasskeysEnabledKey, value);
}

QVariant Preferences::updateFeedURL() const
{
    return read(kUpdateFeedURLKey);
}

void Preferences::setUpdateFeedURL(const QVariant &value)
{
    write(kUpdateFeedURLKey, value);
}
