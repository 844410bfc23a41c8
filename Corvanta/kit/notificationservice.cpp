/*
 * Posts a desktop notification over D-Bus when research completes and opens its session when the
 * user clicks it. postResearchComplete first learns the server's capabilities, then send issues
 * Notify and records the returned id in m_issued and m_order. actionInvoked looks the id up there,
 * checks the sender and uses the entry up. The calls are asynchronous, so each pending one carries
 * the m_generation it started with, and a forgetUser in between makes its answer count as stale.
 */
#include "notificationservice.h"

#include "preferences.h"
#include "userdata.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QTextBoundaryFinder>
#include <QUuid>

Q_LOGGING_CATEGORY(lcNotifications, CORVANTA_APP_ID ".notifications")

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

QDBusMessage call(const QString &method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

}  // namespace

NotificationService *NotificationService::instance()
{
    // The application object becomes the parent, so the first call has to come after it is
    // created.
    static NotificationService *service =
        new NotificationService(QDBusConnection::sessionBus(), QCoreApplication::instance());
    return service;
}

NotificationService::NotificationService(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(bus)
{
    UserData::enroll(this);
    if (!bus.isConnected()) {
        qCWarning(lcNotifications, "no session bus: notifications are off");
        return;
    }
    // Any sender: each signal's sender is checked against the server that issued the id.
    // Closed notifications are not forgotten on NotificationClosed: servers differ in
    // whether that comes before or after the click, and a notification centre can
    // still offer a closed banner.
    m_subscribed = bus.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                               SLOT(actionInvoked(uint, QString)));
    // The result is not kept: without tokens a click still opens its session, while a failed
    // ActionInvoked subscription stops posting altogether.
    bus.connect(QString(), kPath, kInterface, QStringLiteral("ActivationToken"), this,
                SLOT(activationToken(uint, QString)));
}

QString NotificationService::previewBody(const QString &preview)
{
    if (preview.isEmpty())
        return tr("Your answer is ready.");
    // Counts grapheme clusters, so an emoji of several QChars is one and is never cut in half. A
    // preview of 3 clusters runs out of boundaries on the fourth step and is returned whole; one
    // of 221 loses its last.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, preview);
    qsizetype end = 0;
    for (int count = 0; count < kPreviewLength; ++count) {
        const qsizetype next = graphemes.toNextBoundary();
        if (next < 0)
            return preview;
        end = next;
    }
    return preview.left(end);
}

QString NotificationService::requestIdentifier(const QString &sessionId)
{
    // The fresh UUID keeps two notifications for one session apart.
    return QStringLiteral("research-") + sessionId + QLatin1Char('-') +
           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

bool NotificationService::enabled() const
{
    return Preferences::instance()->notifyOnComplete();
}

void NotificationService::requestAuthorization()
{
    if (m_hasRequestedAuth)
        return;
    // Set before the bus check, so the request is recorded and signalled even with no session bus.
    m_hasRequestedAuth = true;
    emit hasRequestedAuthChanged();
    if (!m_bus.isConnected() || m_capabilities)
        return;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        // postResearchComplete may have stored an answer meanwhile, which is kept. A failed reply
        // stores nothing here, so the next post asks again.
        if (reply.isValid() && !m_capabilities)
            m_capabilities = reply.value();
    });
}

void NotificationService::postResearchComplete(const QString &sessionId, const QString &preview)
{
    if (!enabled())
        return;
    // Without the ActionInvoked subscription a click could not be answered, so nothing is shown.
    if (!m_bus.isConnected() || !m_subscribed)
        return;
    const QString body = previewBody(preview);
    if (m_capabilities) {
        send(sessionId, body);
        return;
    }
    // The body is plain text; a server that reads markup gets it escaped, so ask first.
    const quint64 generation = m_generation;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, sessionId, body, generation](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                const QDBusPendingReply<QStringList> reply = *w;
                // A failed reply is stored as an empty list: this notification and later ones go
                // out without markup escaping, and the server is not asked again.
                if (!m_capabilities)
                    m_capabilities = reply.isValid() ? reply.value() : QStringList();
                // After a sign-out during the wait, the notification is dropped before it reaches
                // the server.
                if (generation == m_generation)
                    send(sessionId, body);
            });
}

void NotificationService::send(const QString &sessionId, const QString &body)
{
    // For a server with markup "a < b" is sent as "a &lt; b"; to others an escaped body would show
    // the entity itself.
    const bool markup = m_capabilities && m_capabilities->contains(QStringLiteral("body-markup"));
    const QString identifier = requestIdentifier(sessionId);
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral(CORVANTA_APP_ID));
    // The urgency hint has to travel as a D-Bus byte; a plain int would be sent as a 32-bit
    // integer.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));

    QDBusMessage notify = call(QStringLiteral("Notify"));
    // The argument types must match Notify's signature, hence the casts. Id 0 asks for a new
    // notification instead of replacing one, the actions are a key followed by its label, and -1
    // leaves the expiry to the server.
    notify << QStringLiteral("Corvanta") << uint(0) << QStringLiteral(CORVANTA_APP_ID) << tr("Research complete")
           << (markup ? body.toHtmlEscaped() : body) << QStringList{QStringLiteral("default"), tr("Open")} << hints
           << int(-1);

    const quint64 generation = m_generation;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(notify), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, sessionId, identifier, generation](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                const QDBusPendingReply<uint> reply = *w;
                if (!reply.isValid()) {
                    qCWarning(lcNotifications, "notify failed error=%s", qPrintable(reply.error().name()));
                    return;
                }
                const uint id = reply.value();
                // The unique bus name of whoever replied, which actionInvoked and activationToken
                // compare with a signal's sender.
                const QString server = reply.reply().service();
                if (generation != m_generation) {
                    // Signed out while it was on its way: take it down again.
                    QDBusMessage close = call(QStringLiteral("CloseNotification"));
                    close << id;
                    m_bus.asyncCall(close);
                    return;
                }
                m_issued.insert(id, Issued{sessionId, identifier, server, QString()});
                // A server may hand out an id again. Left in twice, its older place in the list
                // would make the trimming below drop the newer record.
                m_order.removeAll(id);
                m_order.append(id);
                // The 65th id pushes out the oldest; a click on that one is then ignored.
                while (m_order.size() > kRemembered)
                    m_issued.remove(m_order.takeFirst());
                emit posted(id, sessionId);
            });
}

bool NotificationService::fromOwner(const QString &sender) const
{
    QDBusConnectionInterface *bus = m_bus.interface();
    if (!bus)
        return false;
    // Asked anew each time, since the name can pass to another process. The call blocks until the
    // bus answers.
    const QDBusReply<QString> owner = bus->serviceOwner(kService);
    return owner.isValid() && owner.value() == sender;
}

void NotificationService::actionInvoked(uint id, const QString &actionKey)
{
    Q_UNUSED(actionKey)  // any action of ours opens the conversation
    if (!calledFromDBus())
        return;
    const auto found = m_issued.constFind(id);
    if (found == m_issued.constEnd())
        return;  // not ours, or forgotten at sign-out
    // message() is meaningful only during a D-Bus call, which the calledFromDBus check above
    // ensures.
    const QString sender = message().service();
    if (sender != found->server || !fromOwner(sender)) {
        qCWarning(lcNotifications, "action ignored id=%u sender=%s", id, qPrintable(sender));
        return;
    }
    // Copied out first, because erasing the entry invalidates `found`. With the entry gone, a
    // second action for the same id does nothing.
    const QString sessionId = found->sessionId;
    const QString token = found->activationToken;
    m_issued.erase(found);
    m_order.removeAll(id);

    if (m_window) {
        // On Wayland the window may take the focus only with the token the server handed over.
        if (!token.isEmpty())
            qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
        m_window->show();
        m_window->raise();
        m_window->requestActivate();
    }
    // Runs with or without a window set, after the window has been raised.
    if (m_onOpenSession)
        m_onOpenSession(sessionId);
    emit sessionOpened(sessionId);
}

void NotificationService::activationToken(uint id, const QString &token)
{
    if (!calledFromDBus())
        return;
    // The token waits in the entry until actionInvoked exports it. The owner is looked up last,
    // for a known id whose sender already matches.
    const auto found = m_issued.find(id);
    if (found != m_issued.end() && message().service() == found->server && fromOwner(found->server))
        found->activationToken = token;
}

void NotificationService::forgetUser()
{
    // Covers both stages under way: a pending GetCapabilities answer no longer leads to send, and
    // a pending Notify answer gets its notification closed.
    ++m_generation;
    for (auto it = m_issued.constBegin(); it != m_issued.constEnd(); ++it) {
        QDBusMessage close = call(QStringLiteral("CloseNotification"));
        close << it.key();
        if (m_bus.isConnected())
            m_bus.asyncCall(close);
    }
    // m_capabilities stays, as it describes the server and not the user.
    m_issued.clear();
    m_order.clear();
}
