#include "localfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextBoundaryFinder>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace localfiles {

namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The characters FAT, exFAT and NTFS drives refuse in a name, besides "/".
bool isReserved(char32_t c)
{
    switch (c) {
        case U'\\':
        case U':':
        case U'?':
        case U'*':
        case U'<':
        case U'>':
        case U'"':
        case U'|':
            return true;
        default:
            return false;
    }
}

// Tabs and line breaks, which part words as a blank does.
bool isBreak(char32_t c)
{
    switch (c) {
        case U'\t':
        case U'\n':
        case U'\v':
        case U'\f':
        case U'\r':
        case 0x85:
        case 0x2028:
        case 0x2029:
            return true;
        default:
            return false;
    }
}

// Whether `stem` (a name before its first dot, without trailing blanks) is a
// name Windows keeps for a device, in any case: CON, PRN, AUX, NUL, COM1–COM9
// and LPT1–LPT9 (the superscript digits ¹²³ too).
bool isDeviceName(QStringView stem)
{
    if (stem.size() == 3)
        for (const char *device : {"CON", "PRN", "AUX", "NUL"})
            if (stem.compare(QLatin1StringView(device), Qt::CaseInsensitive) == 0)
                return true;
    if (stem.size() != 4)
        return false;
    const QStringView port = stem.first(3);
    if (port.compare(u"COM", Qt::CaseInsensitive) != 0 && port.compare(u"LPT", Qt::CaseInsensitive) != 0)
        return false;
    const QChar digit = stem.at(3);
    return (digit >= u'1' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' || digit == u'\u00B3';
}

// The part of `name` Windows reads as a device's name: up to its first dot,
// without the blanks before it.
qsizetype deviceStemLength(const QString &name)
{
    qsizetype end = name.indexOf(u'.');
    if (end < 0)
        end = name.size();
    while (end > 0 && name.at(end - 1).isSpace())
        --end;
    return end;
}

// `name` cut back to the last whole letter (grapheme cluster) that ends
// within `maxBytes` of UTF-8; `next`, what followed it, tells whether the
// last one was whole.
void cutToWholeLetters(QString &name, qsizetype maxBytes, QString next = {})
{
    while (!name.isEmpty() && name.toUtf8().size() > maxBytes) {
        const qsizetype cut = name.back().isLowSurrogate() && name.size() > 1 ? 2 : 1;
        next.prepend(name.right(cut));
        name.chop(cut);
    }
    if (name.isEmpty() || next.isEmpty())
        return;
    const QString probe = name + next;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, probe);
    finder.setPosition(name.size());
    if (!finder.isAtBoundary())
        name.truncate(std::max<qsizetype>(finder.toPreviousBoundary(), 0));
}

// The zero-width non-joiner and joiner stay: they change how Devanagari,
// Bengali or Malayalam letters join, so a word is written as it was typed.
bool isDropped(char32_t c)
{
    if (c == 0x200C || c == 0x200D)
        return false;
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

void trimEnd(QString &name)
{
    while (!name.isEmpty() && (name.back() == u'.' || name.back() == u'-' || name.back().isSpace()))
        name.chop(1);
}

// A new hidden name in `folder`, 38 bytes whatever the name of the file it
// stands in for.
QString asideIn(const QDir &folder)
{
    return folder.filePath(QStringLiteral(".part-") + QUuid::createUuid().toString(QUuid::Id128));
}

// The file `path` names: a link (or a chain of them) followed to its file, as
// an editor saving through a link writes the file it points to.
QString followLinks(const QString &path)
{
    QFileInfo info(path);
    for (int hops = 0; hops < 40 && info.isSymLink(); ++hops)
        info = QFileInfo(info.symLinkTarget());
    return info.filePath();
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, std::size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
        left -= written;
    }
    return true;
}

}  // namespace

QString cleanName(const QString &name, qsizetype maxBytes)
{
    // One pass that stops once the name is longer than what can survive: a cut
    // name is the start of the whole one's, cut back to whole characters.
    const qsizetype limit = std::max<qsizetype>(maxBytes, 0);
    QString out;
    QString next;  // the first character past the limit
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < name.size();) {
        // A lone surrogate counts as the replacement character.
        const QChar unit = name.at(i++);
        char32_t c = unit.unicode();
        if (unit.isHighSurrogate() && i < name.size() && name.at(i).isLowSurrogate())
            c = QChar::surrogateToUcs4(unit, name.at(i++));
        else if (unit.isSurrogate())
            c = QChar::ReplacementCharacter;
        if (c == U'/' || isReserved(c)) {
            c = U'-';
        } else if (isBreak(c)) {
            if (!out.isEmpty() && out.back() == u' ')
                continue;  // one blank for a run of breaks
            c = U' ';
        } else if (isDropped(c)) {
            continue;
        }
        // No leading dots, dashes or blanks.
        if (out.isEmpty() && (c == U'.' || c == U'-' || QChar::isSpace(c)))
            continue;
        bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (bytes > limit) {
            next = QString::fromUcs4(&c, 1);
            break;
        }
        if (QChar::requiresSurrogates(c)) {
            out += QChar(QChar::highSurrogate(c));
            out += QChar(QChar::lowSurrogate(c));
        } else {
            out += QChar(char16_t(c));
        }
    }
    if (!next.isEmpty())
        cutToWholeLetters(out, limit, next);
    trimEnd(out);
    // A device's name: "_" after it, the end cut again if that runs past the
    // limit; where even "_" does not fit, the name loses its last letter.
    if (const qsizetype stem = deviceStemLength(out); isDeviceName(QStringView(out).first(stem))) {
        QString marked = out;
        marked.insert(stem, u'_');
        cutToWholeLetters(marked, limit);
        trimEnd(marked);
        const qsizetype markedStem = deviceStemLength(marked);
        out = isDeviceName(QStringView(marked).first(markedStem)) ? marked.first(markedStem - 1) : marked;
        trimEnd(out);
    }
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
    const QString aside = asideIn(QFileInfo(path).dir());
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
    // The folder must be what makePrivateFolder makes: a real folder (a link to
    // one is not followed), the user's, 0700. Anything else is left alone: it
    // holds nothing of ours, and emptying a link to ~/Documents would delete the
    // user's files. Entries are removed relative to the folder opened here, so it
    // cannot be swapped for another between the check and the removal.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() ||
        (status.st_mode & 07777) != 0700) {
        ::close(fd);
        return 0;
    }
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return 0;
    }
    // Every entry but a folder: files, and links as links, never their targets.
    std::vector<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        struct stat entryStatus = {};
        if (::fstatat(fd, entry->d_name, &entryStatus, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(entryStatus.st_mode))
            names.emplace_back(entry->d_name);
    }
    int removed = 0;
    for (const QByteArray &name : names)
        removed += ::unlinkat(fd, name.constData(), 0) == 0 ? 1 : 0;
    ::closedir(dir);  // closes fd
    return removed;
}

std::optional<QString> writeUserFile(const QString &path, const QByteArray &bytes)
{
    const QString aside = asidePath(path);
    const QByteArray native = QFile::encodeName(aside);
    // Created as any new file is, so the umask gives its mode.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return errnoText(errno);
    int error = writeAll(fd, bytes) && ::fsync(fd) == 0 ? 0 : (errno != 0 ? errno : EIO);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(native.constData());
        return errnoText(error);
    }
    return moveIntoPlace(aside, path);
}

QString asidePath(const QString &path)
{
    return asideIn(QFileInfo(followLinks(path)).dir());
}

std::optional<QString> moveIntoPlace(const QString &aside, const QString &path)
{
    const QByteArray from = QFile::encodeName(aside);
    const QByteArray target = QFile::encodeName(followLinks(path));
    int error = 0;
    struct stat replaced = {};
    if (::stat(target.constData(), &replaced) == 0 && S_ISREG(replaced.st_mode) &&
        ::chmod(from.constData(), replaced.st_mode & 0666) != 0)
        error = errno;
    if (error == 0 && ::rename(from.constData(), target.constData()) == 0)
        return std::nullopt;
    if (error == 0)
        error = errno;
    ::unlink(from.constData());
    return errnoText(error);
}

std::optional<QString> unwritableReason(const QString &path)
{
    const QFileInfo target(path);
    if (target.fileName().toUtf8().size() > kMaxNameBytes)
        return QCoreApplication::translate("LocalFiles", "The name is too long");
    const QFileInfo folder(target.absolutePath());
    if (!folder.isDir())
        return QCoreApplication::translate("LocalFiles", "The folder does not exist");
    if (!folder.isWritable())
        return QCoreApplication::translate("LocalFiles", "The folder cannot be written to");
    return std::nullopt;
}

QString downloadFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

QString typedPath(const QString &typed, const QString &folder)
{
    if (typed == u'~' || typed.startsWith(QStringLiteral("~/")))
        return QDir::cleanPath(QDir::homePath() + typed.mid(1));
    if (QDir::isAbsolutePath(typed))
        return QDir::cleanPath(typed);
    return QDir::cleanPath(QDir(folder).absoluteFilePath(typed));
}

QString savePath(const QString &path, const QStringList &suffixes, const QString &suffix)
{
    const QFileInfo info(path);
    QString stem = info.fileName();
    const QString own = QFileInfo(stem).suffix();
    const bool known = !own.isEmpty() && std::any_of(suffixes.begin(), suffixes.end(), [&own](const QString &type) {
        return own.compare(type, Qt::CaseInsensitive) == 0;
    });
    QString ending;
    if (known) {
        ending = u'.' + own;
        stem.chop(ending.size());
    } else if (!suffix.isEmpty() && !suffixes.isEmpty()) {
        ending = u'.' + suffix;
    }
    const QString name = cleanName(stem, kMaxNameBytes - ending.toUtf8().size());
    if (name.isEmpty())
        return {};
    return QDir(info.path()).filePath(name + ending);
}

}  // namespace localfiles
