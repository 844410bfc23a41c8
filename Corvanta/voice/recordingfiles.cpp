/*
 * Decides where dictation files live, creates them under a fixed name pattern and finds them again
 * by that pattern for clean-up. create() makes and checks the folder first, while recordings() and
 * removeOrphans() only read what is there. Changing the prefix or suffix would leave earlier files
 * unfound.
 */
#include "recordingfiles.h"

#include "localfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

namespace voice {

namespace {

const QString kPrefix = QStringLiteral("corvanta_voice_");
const QString kSuffix = QStringLiteral(".wav");

}  // namespace

RecordingFiles::RecordingFiles(QString folder) : m_folder(folder.isEmpty() ? defaultFolder() : std::move(folder)) {}

QString RecordingFiles::defaultFolder()
{
    // A relative path, or one that is not a directory, is passed over for the cache folder.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir() && QFileInfo(runtime).isAbsolute())
        return QDir(runtime).filePath(QStringLiteral("corvanta-voice"));
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
        .filePath(QStringLiteral("corvanta/voice"));
}

bool RecordingFiles::isRecordingName(const QString &fileName)
{
    // The prefix has 15 characters and the suffix 4, so the bare 19-character
    // "corvanta_voice_.wav" is refused.
    return fileName.startsWith(kPrefix) && fileName.endsWith(kSuffix) &&
           fileName.size() > kPrefix.size() + kSuffix.size();
}

std::optional<QString> RecordingFiles::ensureFolder(QString *error) const
{
    if (const std::optional<QString> failure = localfiles::makePrivateFolder(m_folder)) {
        *error = *failure;
        return std::nullopt;
    }
    return QFileInfo(m_folder).absoluteFilePath();
}

std::optional<RecordingFiles::Created> RecordingFiles::create(QString *error) const
{
    const std::optional<QString> folder = ensureFolder(error);
    if (!folder)
        return std::nullopt;
    const QString name = kPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + kSuffix;
    const QString path = QDir(*folder).filePath(name);
    std::unique_ptr<QFile> file = localfiles::createPrivateFile(path, error);
    if (!file)
        return std::nullopt;
    return Created{std::move(file), path};
}

QStringList RecordingFiles::recordings() const
{
    QStringList paths;
    const QDir dir(m_folder);
    const QStringList names = dir.entryList({kPrefix + QStringLiteral("*") + kSuffix}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        // The pattern alone is too loose: its star also matches nothing, and QDir name filters
        // ignore case by default.
        if (isRecordingName(name))
            paths.append(dir.filePath(name));
    }
    return paths;
}

// Takes every match, even one still being written, so it belongs before recording starts. A file
// that cannot be removed is not counted.
int RecordingFiles::removeOrphans() const
{
    int removed = 0;
    for (const QString &path : recordings())
        removed += QFile::remove(path) ? 1 : 0;
    return removed;
}

}  // namespace voice
