#include "recordingfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace voice {

namespace {

const QString kPrefix = QStringLiteral("corvanta_voice_");
const QString kSuffix = QStringLiteral(".wav");

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A folder that is ours alone: a real folder (not a link), owned by us, 0700.
bool makePrivateFolder(const QString &path, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        *error = errnoText(errno);
        return false;
    }
    struct stat info = {};
    if (::lstat(native.constData(), &info) != 0) {
        *error = errnoText(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        *error = QStringLiteral("The recordings folder is not a private folder");
        return false;
    }
    if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0) {
        *error = errnoText(errno);
        return false;
    }
    return true;
}

}  // namespace

RecordingFiles::RecordingFiles(QString folder) : m_folder(folder.isEmpty() ? defaultFolder() : std::move(folder)) {}

QString RecordingFiles::defaultFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir() && QFileInfo(runtime).isAbsolute())
        return QDir(runtime).filePath(QStringLiteral("corvanta-voice"));
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
        .filePath(QStringLiteral("corvanta/voice"));
}

bool RecordingFiles::isRecordingName(const QString &fileName)
{
    return fileName.startsWith(kPrefix) && fileName.endsWith(kSuffix) &&
           fileName.size() > kPrefix.size() + kSuffix.size();
}

std::optional<QString> RecordingFiles::ensureFolder(QString *error) const
{
    const QFileInfo info(m_folder);
    // The parents are made as usual; only the folder itself must be private.
    if (!QDir().mkpath(info.absolutePath())) {
        *error = QStringLiteral("Cannot create %1").arg(info.absolutePath());
        return std::nullopt;
    }
    if (!makePrivateFolder(info.absoluteFilePath(), error))
        return std::nullopt;
    return info.absoluteFilePath();
}

std::optional<RecordingFiles::Created> RecordingFiles::create(QString *error) const
{
    const std::optional<QString> folder = ensureFolder(error);
    if (!folder)
        return std::nullopt;
    const QString name = kPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + kSuffix;
    const QString path = QDir(*folder).filePath(name);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
    if (fd < 0) {
        *error = errnoText(errno);
        return std::nullopt;
    }
    auto file = std::make_unique<QFile>(path);
    if (!file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        *error = file->errorString();
        ::close(fd);
        QFile::remove(path);
        return std::nullopt;
    }
    return Created{std::move(file), path};
}

QStringList RecordingFiles::recordings() const
{
    QStringList paths;
    const QDir dir(m_folder);
    const QStringList names = dir.entryList({kPrefix + QStringLiteral("*") + kSuffix}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        if (isRecordingName(name))
            paths.append(dir.filePath(name));
    }
    return paths;
}

int RecordingFiles::removeOrphans() const
{
    int removed = 0;
    for (const QString &path : recordings())
        removed += QFile::remove(path) ? 1 : 0;
    return removed;
}

}  // namespace voice
