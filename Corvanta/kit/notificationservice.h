#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWindow>

#include <functional>
#include <optional>

// Local notifications over the desktop's notification server
// (org.freedesktop.Notifications on the session bus).
//
// postResearchComplete shows "Research complete" with a preview of the answer.
// A click on one of our notifications raises the main window and hands the
// notification's session to onOpenSession. A click counts only when the
// ActionInvoked signal comes from the server that issued the notification and
// still owns the name, and only for an id this service issued and has not
// forgotten; forgetUser() (at sign-out) closes and forgets every outstanding one.
class NotificationService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_PROPERTY(bool hasRequestedAuth READ hasRequestedAuth NOTIFY hasRequestedAuthChanged)

public:
    static constexpr int kPreviewLength = 220;  // grapheme clusters
    static constexpr int kRemembered = 64;      // the newest ids that stay clickable

    struct Issued {
        QString sessionId;
        QString identifier;       // "research-<session>-<UUID>"
        QString server;           // unique bus name of the server that issued the id
        QString activationToken;  // sent by the server just before a click (Wayland focus hand-over)
    };

    static NotificationService *instance();
    explicit NotificationService(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    // Posts "Research complete" unless Preferences' notifyOnComplete is off.
    // Returns at once; the notification goes out when the server answers.
    void postResearchComplete(const QString &sessionId, const QString &preview);

    // The notification body: the first 220 user-perceived characters of the
    // preview, uncut otherwise; "Your answer is ready." when it is empty.
    static QString previewBody(const QString &preview);
    // "research-" + session id + "-" + a new upper-case UUID.
    static QString requestIdentifier(const QString &sessionId);

    // Asked once per run: the desktop has no permission prompt, so this only
    // records the request and learns what the server can show.
    bool hasRequestedAuth() const { return m_hasRequestedAuth; }
    void requestAuthorization();

    void setOnOpenSession(std::function<void(const QString &)> callback) { m_onOpenSession = std::move(callback); }
    void setWindow(QWindow *window) { m_window = window; }

    // Sign-out: closes our outstanding notifications and forgets their ids, so no
    // click can open one user's conversation for the next.
    Q_INVOKABLE void forgetUser();

    const QHash<uint, Issued> &issued() const { return m_issued; }

Q_SIGNALS:
    void hasRequestedAuthChanged();
    void posted(uint id, const QString &sessionId);
    void sessionOpened(const QString &sessionId);

private Q_SLOTS:
    void actionInvoked(uint id, const QString &actionKey);
    void activationToken(uint id, const QString &token);

private:
    bool enabled() const;
    void send(const QString &sessionId, const QString &body);
    bool fromOwner(const QString &sender) const;

    QDBusConnection m_bus;
    QHash<uint, Issued> m_issued;
    QList<uint> m_order;  // issue order, oldest first
    std::function<void(const QString &)> m_onOpenSession;
    QPointer<QWindow> m_window;
    std::optional<QStringList> m_capabilities;
    bool m_hasRequestedAuth = false;
    bool m_subscribed = false;
    quint64 m_generation = 0;  // bumped by forgetUser(): answers to older Notify calls are closed, not recorded
};
