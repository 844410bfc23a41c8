#pragma once

// Files the application writes on the user's disk.
//
// Names made from service data are cleaned before they reach the file system
// or a save dialog. Private files (voice recordings, document previews) live in
// folders only the user can enter (0700, a real folder of ours, not a link) and
// are created 0600, so there is never a moment when anyone else can read them.
// A file the user saves gets the mode the umask gives; a file it replaces keeps
// its own mode, without any execute bit.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace localfiles {

inline constexpr qsizetype kMaxNameBytes = 255;

// `name` as a file name any drive can hold (FAT, exFAT and NTFS included):
// "/", "\", ":", "?", "*", "<", ">", "\"" and "|" become "-"; tabs and line
// breaks become a blank (one for a run of them), so words stay apart; other
// control and format characters (bells, U+202E …) go, but for the joiners
// U+200C and U+200D; no leading dots, dashes or blanks and no trailing ones; at
// most `maxBytes` bytes of UTF-8, cut between whole letters (grapheme
// clusters: a consonant keeps its vowel sign). A name Windows keeps for a
// device (CON, PRN, AUX, NUL, COM1–COM9, LPT1–LPT9, in any case, alone or
// before an extension: "con.pdf") gets "_" after it ("CON_.pdf"). Empty when
// nothing is left, so never "." or "..".
QString cleanName(const QString &name, qsizetype maxBytes = kMaxNameBytes);

// Makes `path` a private folder (its parents as usual). The reason when it cannot.
std::optional<QString> makePrivateFolder(const QString &path);
// Creates `path` new, 0600, open for writing: never an existing file or a link.
// Null, with the reason in `error`, when it cannot.
std::unique_ptr<QFile> createPrivateFile(const QString &path, QString *error);
// Writes `bytes` to `path` in a private folder: into a new 0600 file beside it,
// then moved into place. The reason when it cannot.
std::optional<QString> writePrivateFile(const QString &path, const QByteArray &bytes);
// Removes every file in `folder` (a link as a link, never what it points to);
// the folder and any folder inside stay. Only a private folder as
// makePrivateFolder makes it is emptied: a link, another user's folder or one
// others may enter is left as it is. How many went.
int emptyFolder(const QString &folder);

// Writes `bytes` to `path` atomically for the user: into a new file beside it
// (asidePath), then moved over it (moveIntoPlace). The reason when it cannot;
// nothing is left beside it then.
std::optional<QString> writeUserFile(const QString &path, const QByteArray &bytes);
// A name beside the file `path` stands for (a link followed to its file) for
// a file written first and moved over it later: hidden, short whatever
// `path`'s own name (which may use all 255 bytes), used by nothing.
QString asidePath(const QString &path);
// Moves the complete file `aside` (from asidePath) over `path`: a new file
// keeps the mode the umask gave `aside`, a replaced one keeps its own mode
// without execute bits. The reason when it cannot; `aside` is removed then.
std::optional<QString> moveIntoPlace(const QString &aside, const QString &path);
// Why `path` cannot be saved to, checked before anything is fetched: its folder
// is missing or not writable, or its name is too long. Nothing when it can.
std::optional<QString> unwritableReason(const QString &path);

// The folder a save dialog opens in: the user's Downloads folder, or the home
// folder where there is none.
QString downloadFolder();
// The file a name typed into a save dialog stands for: an absolute path as it
// stands ("~/…" in the home folder), any other name in `folder`, without "."
// or ".." steps.
QString typedPath(const QString &typed, const QString &folder);
// The file that saving to `path` writes: its name cleaned (cleanName), and
// `.suffix` added when the name ends in none of `suffixes` (the dialog's file
// types; nothing is added without them), the name cut before the suffix so
// that the whole stays within kMaxNameBytes. Empty when no name is left.
QString savePath(const QString &path, const QStringList &suffixes, const QString &suffix);

}  // namespace localfiles
