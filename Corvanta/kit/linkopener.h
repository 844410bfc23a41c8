#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>

#include <functional>

// The one way the application hands something to another program.
//
// Links open only when they are absolute http or https URLs with a host and
// no user name or password in them; mail addresses go through openMail(). Files open only when they lie inside the
// application's cache folder (after symbolic links are resolved), are regular
// files without an execute bit, and are documents or images by name and not an
// executable, script or launcher by content. Everything else is refused with a
// log line.
//
// A link, mail or file that passes these checks but that no program takes (no
// web browser, no mail program, no viewer for the type) is kept as the
// failure, for one place in the window to say so and offer to copy it instead:
// the window's alert (LinkFailureAlert), and nothing else says it again.
//
// One instance per process; QML sees it as the singleton `LinkOpener`.
class LinkOpener : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // What the copy button copies of what could not be opened: the link, the
    // file's path, or a mail as text (its address, subject and message); empty
    // when nothing failed.
    Q_PROPERTY(QString failedLink READ failedLink NOTIFY failureChanged)
    Q_PROPERTY(QString failureTitle READ failureTitle NOTIFY failureChanged)
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY failureChanged)
    // The copy button's title: "Copy Link", "Copy Location" for a file, "Copy
    // Message" for a mail.
    Q_PROPERTY(QString copyTitle READ copyTitle NOTIFY failureChanged)

public:
    using Opener = std::function<bool(const QUrl &)>;

    static LinkOpener *instance();
    static LinkOpener *create(QQmlEngine *, QJSEngine *);

    // Opens an http(s) link with the default browser, or a file: URL as openFile does.
    Q_INVOKABLE bool openUrl(const QUrl &url);
    // Opens a mailto address (a new message) with the default mail application.
    Q_INVOKABLE bool openMail(const QUrl &url);
    // Opens a file the application wrote under its cache folder with its default application.
    Q_INVOKABLE bool openFile(const QString &path);
    // Shows the folder that holds a file the application wrote (an export the
    // user saved anywhere): the folder opens in the file manager; the file
    // itself is not opened.
    Q_INVOKABLE bool openFolderOf(const QString &path);

    static bool isAllowedLink(const QUrl &url);
    // A mailto address with no host, user name or path separator in it.
    static bool isAllowedMail(const QUrl &url);
    // The cache folder defaults to QStandardPaths::CacheLocation.
    bool isAllowedFile(const QString &path) const;

    QString cacheRoot() const;
    void setCacheRoot(const QString &folder) { m_cacheRoot = folder; }

    // Replaces QDesktopServices::openUrl (tests record instead of opening).
    void setOpener(Opener opener) { m_opener = std::move(opener); }

    QString failedLink() const { return m_failedLink; }
    QString failureTitle() const;
    QString failureMessage() const;
    QString copyTitle() const;
    // Puts the failed link on the clipboard and forgets the failure.
    Q_INVOKABLE void copyFailedLink();
    Q_INVOKABLE void dismissFailure();

Q_SIGNALS:
    void failureChanged();

private:
    enum class Failed { Link, File, Mail };
    void setFailure(const QString &link, Failed kind);
    // A mail address as one would copy it by hand: "To:" and "Subject:" lines
    // where it has them, then its message.
    static QString mailText(const QUrl &url);

    explicit LinkOpener(QObject *parent = nullptr);
    bool hand(const QUrl &url);

    QString m_cacheRoot;
    Opener m_opener;
    QString m_failedLink;
    Failed m_failedKind = Failed::Link;
};
