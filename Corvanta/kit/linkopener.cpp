/*
 * Checks links, mail addresses, files and folders, and passes what it accepts to the desktop. Each
 * open method applies its own test first, logs and returns false on a refusal, and otherwise ends
 * in hand(), the single place that calls out. When no program takes the URL, hand() stores a text
 * to copy and its kind through setFailure(), and the title, message and copy label are worked out
 * from that pair on demand. The pair stays until another failure replaces it or dismissFailure()
 * empties it. A refusal does not touch it.
 */
#include "linkopener.h"

#include "kitlog.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>
#include <QStringList>
#include <QUrlQuery>

namespace {

// Documents and images, by their exact type (no inheritance: shell scripts and
// desktop files inherit text/plain).
const QSet<QString> &openableTypes()
{
    static const QSet<QString> types{
        QStringLiteral("application/pdf"),
        QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"),
        QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"),
        QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation"),
        QStringLiteral("application/msword"),
        QStringLiteral("application/vnd.ms-excel"),
        QStringLiteral("application/vnd.ms-powerpoint"),
        QStringLiteral("application/vnd.oasis.opendocument.text"),
        QStringLiteral("application/vnd.oasis.opendocument.spreadsheet"),
        QStringLiteral("application/vnd.oasis.opendocument.presentation"),
        QStringLiteral("application/rtf"),
        QStringLiteral("text/plain"),
        QStringLiteral("text/markdown"),
        QStringLiteral("text/csv"),
        QStringLiteral("image/png"),
        QStringLiteral("image/jpeg"),
        QStringLiteral("image/gif"),
        QStringLiteral("image/webp"),
        QStringLiteral("image/bmp"),
        QStringLiteral("image/tiff"),
        QStringLiteral("image/heif"),
    };
    return types;
}

// Content that must never be opened, whatever its name says.
bool isExecutableContent(const QMimeType &type)
{
    static const QStringList executable{
        QStringLiteral("application/x-executable"),
        QStringLiteral("application/x-sharedlib"),
        QStringLiteral("application/x-pie-executable"),
        QStringLiteral("application/x-desktop"),
        QStringLiteral("application/x-shellscript"),
        QStringLiteral("application/x-msdownload"),
        QStringLiteral("application/x-ms-dos-executable"),
        QStringLiteral("application/x-java-archive"),
        QStringLiteral("text/html"),
        QStringLiteral("image/svg+xml"),
    };
    // inherits() also catches types derived from these, where openableTypes() takes exact names
    // only.
    for (const QString &name : executable) {
        if (type.inherits(name))
            return true;
    }
    return false;
}

}  // namespace

LinkOpener *LinkOpener::instance()
{
    // Built on the first call and owned by the application object, which must exist by then for
    // the opener to get a parent.
    static LinkOpener *opener = new LinkOpener(QCoreApplication::instance());
    return opener;
}

LinkOpener *LinkOpener::create(QQmlEngine *, QJSEngine *)
{
    LinkOpener *opener = instance();
    // Without this the QML engine would take the object as its own and delete it, though C++
    // callers share it.
    QJSEngine::setObjectOwnership(opener, QJSEngine::CppOwnership);
    return opener;
}

LinkOpener::LinkOpener(QObject *parent) : QObject(parent) {}

bool LinkOpener::isAllowedLink(const QUrl &url)
{
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    // What stands before an "@" is not the host, so a link with user info can seem to lead
    // somewhere it does not.
    return !url.host().isEmpty() && url.userInfo().isEmpty();
}

QString LinkOpener::cacheRoot() const
{
    if (!m_cacheRoot.isEmpty())
        return m_cacheRoot;
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

bool LinkOpener::isAllowedFile(const QString &path) const
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    // Both sides are made canonical, so "..", links in the path and a cache folder that is itself
    // a link compare as real locations. A cache folder that does not exist gives an empty root,
    // and every file is refused.
    const QString root = QFileInfo(cacheRoot()).canonicalFilePath();
    const QFileInfo info(path);
    const QString resolved = info.canonicalFilePath();  // empty when the file does not exist
    // The added slash keeps out siblings that share the beginning: with the root /c/app,
    // /c/app/a.pdf passes and /c/app-old/a.pdf does not.
    if (root.isEmpty() || resolved.isEmpty() || !resolved.startsWith(root + QLatin1Char('/')))
        return false;
    const QFileInfo target(resolved);
    if (!target.isFile())
        return false;
    // One execute bit is enough to refuse, whoever it is for.
    if (target.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther | QFile::ExeUser))
        return false;
    // The name must map to a listed type, and the content is then looked at on its own. A shell
    // script named report.pdf passes the first test as a PDF and fails the second.
    const QMimeDatabase mimes;
    if (!openableTypes().contains(mimes.mimeTypeForFile(target, QMimeDatabase::MatchExtension).name()))
        return false;
    return !isExecutableContent(mimes.mimeTypeForFile(target, QMimeDatabase::MatchContent));
}

bool LinkOpener::openUrl(const QUrl &url)
{
    // File URLs leave here first, as the link test accepts only http and https; openFile() then
    // applies the cache folder rules to them.
    if (url.isLocalFile())
        return openFile(url.toLocalFile());
    if (!isAllowedLink(url)) {
        qCWarning(lcKit, "link refused scheme=%s", qPrintable(url.scheme()));
        return false;
    }
    return hand(url);
}

bool LinkOpener::isAllowedMail(const QUrl &url)
{
    // In a plain mailto URL the address is the path. A host appears only when the URL is written
    // with "//" after the scheme, which is refused.
    return url.isValid() && url.scheme().toLower() == QLatin1String("mailto") && url.host().isEmpty() &&
           url.userInfo().isEmpty() && !url.path().contains(u'/');
}

bool LinkOpener::openMail(const QUrl &url)
{
    if (!isAllowedMail(url)) {
        qCWarning(lcKit, "mail address refused scheme=%s", qPrintable(url.scheme()));
        return false;
    }
    return hand(url);
}

bool LinkOpener::openFile(const QString &path)
{
    if (!isAllowedFile(path)) {
        qCWarning(lcKit, "file refused name=%s", qPrintable(QFileInfo(path).fileName()));
        return false;
    }
    // The resolved path is handed over, so the other program gets the file itself and not a link
    // to it.
    return hand(QUrl::fromLocalFile(QFileInfo(path).canonicalFilePath()));
}

bool LinkOpener::openFolderOf(const QString &path)
{
    const QFileInfo file(path);
    // The file must exist and its path be absolute, but it may lie outside the cache folder, since
    // only the folder is opened. In other cases `folder` stays empty and is refused below.
    const QString folder = file.isFile() && QDir::isAbsolutePath(path) ? file.absoluteDir().canonicalPath() : QString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        qCWarning(lcKit, "folder refused name=%s", qPrintable(file.fileName()));
        return false;
    }
    return hand(QUrl::fromLocalFile(folder));
}

bool LinkOpener::hand(const QUrl &url)
{
    // A set opener replaces the desktop entirely, and its result decides in the same way whether a
    // failure is recorded.
    const bool opened = m_opener ? m_opener(url) : QDesktopServices::openUrl(url);
    if (opened)
        return true;
    // Only the scheme: a link may carry a signed query, a path the user's name.
    qCWarning(lcKit, "no program opened the link scheme=%s", qPrintable(url.scheme()));
    // The kind decides the text kept for copying: a native path, a readable mail, or the link
    // still percent-encoded so that it pastes whole.
    if (url.isLocalFile())
        setFailure(QDir::toNativeSeparators(url.toLocalFile()), Failed::File);
    else if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0)
        setFailure(mailText(url), Failed::Mail);
    else
        setFailure(url.toString(QUrl::FullyEncoded), Failed::Link);
    return false;
}

QString LinkOpener::mailText(const QUrl &url)
{
    // Fields are decoded for reading, and empty ones leave no line. A subject "Hi" and a body "Yo"
    // without an address give "Subject: Hi", a blank line and "Yo"; a body alone gets no blank
    // line before it.
    const QUrlQuery query(url);
    const auto field = [&query](const char *name) {
        return query.queryItemValue(QLatin1StringView(name), QUrl::FullyDecoded);
    };
    QStringList lines;
    if (const QString to = url.path(QUrl::FullyDecoded); !to.isEmpty())
        lines << tr("To: %1").arg(to);
    if (const QString subject = field("subject"); !subject.isEmpty())
        lines << tr("Subject: %1").arg(subject);
    if (const QString body = field("body"); !body.isEmpty()) {
        if (!lines.isEmpty())
            lines << QString();
        lines << body;
    }
    return lines.join(u'\n');
}

void LinkOpener::setFailure(const QString &link, Failed kind)
{
    // The same failure twice in a row emits nothing, so bindings are not run again. The same text
    // under another kind does count as a change.
    if (m_failedLink == link && m_failedKind == kind)
        return;
    m_failedLink = link;
    m_failedKind = kind;
    Q_EMIT failureChanged();
}

QString LinkOpener::failureTitle() const
{
    // Empty text is the mark for "nothing failed", whatever the kind says; the message and the
    // copy label test it too.
    if (m_failedLink.isEmpty())
        return {};
    switch (m_failedKind) {
        case Failed::File:
            return tr("Couldn't open the file");
        case Failed::Mail:
            return tr("Couldn't start an email");
        case Failed::Link:
            // Link leaves the switch for the return below, which also gives the function a result
            // after the last case.
            break;
    }
    return tr("Couldn't open the link");
}

QString LinkOpener::failureMessage() const
{
    if (m_failedLink.isEmpty())
        return {};
    switch (m_failedKind) {
        case Failed::File:
            return tr("No application on this computer opens \u201C%1\u201D. Copy its location to open it yourself.")
                .arg(QFileInfo(m_failedLink).fileName());
        case Failed::Mail:
            return tr("No mail program is set up on this computer. Copy the message and send it from your "
                      "own email.");
        case Failed::Link:
            break;
    }
    return tr("No web browser was found to open it. Copy the link and paste it into a browser.");
}

QString LinkOpener::copyTitle() const
{
    if (m_failedLink.isEmpty())
        return {};
    switch (m_failedKind) {
        case Failed::File:
            return tr("Copy Location");
        case Failed::Mail:
            return tr("Copy Message");
        case Failed::Link:
            break;
    }
    return tr("Copy Link");
}

void LinkOpener::copyFailedLink()
{
    if (m_failedLink.isEmpty())
        return;
    // Only a QGuiApplication has a clipboard; under a plain QCoreApplication the failure is just
    // dismissed.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        app->clipboard()->setText(m_failedLink);
    dismissFailure();
}

void LinkOpener::dismissFailure()
{
    // This is the pair the object starts with, so dismissing when nothing failed emits no signal.
    setFailure(QString(), Failed::Link);
}
