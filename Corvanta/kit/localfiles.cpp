#include "localfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace localfiles {

namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isDropped(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

void trimEnd(QString &name)
{
    while (!name.isEmpty() && (name.back() == u'.' || name.back().isSpace()))
        name.chop(1);
}

}  // namespace

QString cleanName(const QString &name, qsizetype maxBytes)
{
    QString out;
    for (const char32_t c : name.toUcs4()) {
        if (c == U'/' || c == U'\\' || c == U':')
            out += u'-';
        else if (!isDropped(c))
            out += QString::fromUcs4(&c, 1);
    }
    qsizetype start = 0;
    while (start < out.size() && (out[start] == u'.' || out[start] == u'-' || out[start].isSpace()))
        ++start;
    out.remove(0, start);
    trimEnd(out);
    // Whole characters only: a surrogate pair goes as one.
    while (!out.isEmpty() && out.toUtf8().size() > maxBytes)
        out.chop(out.size() >= 2 && out.back().isLowSurrogate() ? 2 : 1);
    trimEnd(out);
    return out;
}

std::optional<QString> makePrivateFolder(const QString &path)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return QStringLiteral("Cannot create %1").arg(info.absolutePath());
    const QByteArray native = QFile::encodeName(info.absoluteFilePath());
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return errnoText(errno);
    struct stat status = {};
    if (::lstat(native.constData(), &status) != 0)
        return errnoText(errno);
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        return QStringLiteral("%1 is not a private folder").arg(info.absoluteFilePath());
    if ((status.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return errnoText(errno);
    return std::nullopt;
}

std::unique_ptr<QFile> createPrivateFile(const QString &path, QString *error)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = errnoText(errno);
        return nullptr;
    }
    auto file = std::make_unique<QFile>(path);
    if (!file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        *error = file->errorString();
        ::close(fd);
        QFile::remove(path);
        return nullptr;
    }
    return file;
}

std::optional<QString> writePrivateFile(const QString &path, const QByteArray &bytes)
{
    const QFileInfo target(path);
    // A short name beside the target: the target's own may already use all 255 bytes.
    const QString aside = target.dir().filePath(QStringLiteral(".part-") + QUuid::createUuid().toString(QUuid::Id128));
    QString error;
    std::unique_ptr<QFile> file = createPrivateFile(aside, &error);
    if (!file)
        return error;
    const bool written = file->write(bytes) == bytes.size() && file->flush();
    if (!written)
        error = file->errorString();
    file->close();
    if (written && ::rename(QFile::encodeName(aside).constData(), QFile::encodeName(path).constData()) == 0)
        return std::nullopt;
    if (written)
        error = errnoText(errno);
    QFile::remove(aside);
    return error;
}

int emptyFolder(const QString &folder)
{
    int removed = 0;
    QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        removed += dir.remove(name) ? 1 : 0;
    return removed;
}

std::optional<QString> writeUserFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile gives a new file the umask's mode and keeps a replaced file's.
    struct stat replaced = {};
    const bool replaces = ::stat(QFile::encodeName(path).constData(), &replaced) == 0 && S_ISREG(replaced.st_mode);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (replaces && (replaced.st_mode & 07111) != 0 && ::fchmod(file.handle(), replaced.st_mode & 0666) != 0) {
        const QString error = errnoText(errno);
        file.cancelWriting();
        return error;
    }
    if (file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return std::nullopt;
}

std::optional<QString> unwritableReason(const QString &path)
{
    const QFileInfo target(path);
    if (target.fileName().toUtf8().size() > kMaxNameBytes)
        return QStringLiteral("The name is too long");
    const QFileInfo folder(target.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("The folder does not exist");
    if (!folder.isWritable())
        return QStringLiteral("The folder cannot be written to");
    return std::nullopt;
}

}  // namespace localfiles
