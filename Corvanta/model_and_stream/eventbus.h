#pragma once

// EventBus: the client of the service's one long-lived event stream
// (GET /api/events). It reads the stream line by line, turns every "data:" line
// into an SSEEvent and posts it to its handlers on the main thread, one job per
// event, in stream order. It reconnects with a back-off, resumes from the last
// accepted event id, and answers "auth_error" events and a 401 by refreshing the
// session or signing out through the callbacks it is given.
//
// Recovery: a 401 or an "AUTH_EXPIRED"/"AUTH_REQUIRED" event starts one refresh
// (the client's shared one, through `refreshSession`). New tokens: the connection
// on the old token is dropped and the next one opens at once. A refresh that kept
// the session without new tokens (the service was briefly unreachable): the next
// attempt follows the normal back-off, and meets a new refresh if the token is
// still refused. A refresh that signed the user out has stopped the bus.
//
// Everything runs on the main thread's event loop; the transfer is asynchronous.
// The stream carries none of the API client's headers: the access token travels
// only in the query, so the URL is never logged.

#include "apiclient.h"
#include "sseevent.h"
#include "sseparser.h"
#include "timerclock.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

class QNetworkReply;

// The event stream's durations and the clock its waits run on; tests shorten
// them, or hand in a manual clock and move it on themselves.
struct EventBusTiming {
    std::chrono::milliseconds authWait{2000};            // while an auth error is pending or nobody is signed in
    std::chrono::milliseconds inactivityTimeout{60000};  // connecting, or between two pieces of data
    std::chrono::milliseconds longConnection{20000};     // from this length on the back-off starts again
    std::chrono::milliseconds backoffUnit{3000};         // back-off: min(unit x 2^min(n, 5), cap)
    std::chrono::milliseconds backoffCap{30000};
    TimerClock *clock = &TimerClock::system();  // the checks, the back-off and the attempt's length
};

class EventBus final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)
public:
    using Handler = std::function<void(const SSEEvent &)>;
    using TokenProvider = std::function<std::optional<AuthTokens>()>;
    using SessionRefresher = std::function<QCoro::Task<bool>()>;
    using SignOut = std::function<QCoro::Task<void>(const QString &message)>;

    using Timing = EventBusTiming;

    static constexpr auto kPath = "/api/events";
    static inline const QString kSignedOutMessage = QStringLiteral("You've been signed out. Please sign in again.");

    // `baseURL` is the API client's; `tokens` is read before every connection attempt.
    EventBus(QUrl baseURL, TokenProvider tokens, Timing timing = {}, QObject *parent = nullptr);
    ~EventBus() override;

    // For a 401 and "auth_error" events: a 401, "AUTH_EXPIRED" and "AUTH_REQUIRED"
    // refresh the session (true: new tokens are in place); any other code signs out
    // with the event's text. Sign-out is expected to call disconnect().
    SessionRefresher refreshSession;
    SignOut signOut;

    // Adds a handler under a new UUID; there is no unsubscribe.
    QUuid subscribe(Handler handler);

    // Starts the reconnecting loop unless it runs or the developer sign-in mode is
    // on; a new loop starts with no pending authentication error.
    void connect();
    // Stops the loop and forgets the last event id, the retry count and any
    // pending authentication error. Events already posted are still delivered.
    void disconnect();

    bool isConnected() const { return m_isConnected; }
    const std::optional<QString> &lastEventID() const { return m_lastEventID; }
    qint64 retryCount() const { return m_retryCount; }
    bool authErrorReceived() const { return m_authErrorReceived; }
    bool isRunning() const { return m_running; }

    // The id itself when it is two non-empty groups of numeric characters joined
    // by one "-" ("17-3"); none otherwise.
    static std::optional<QString> validEventID(const QString &id);
    // The wait before the next attempt after `retryCount` short attempts.
    static std::chrono::milliseconds backoffDelay(qint64 retryCount, const Timing &timing = {});

Q_SIGNALS:
    void isConnectedChanged();

private:
    void startAttempt();
    std::optional<QUrl> streamURL(const QString &accessToken) const;
    void onMetaData();
    void onReadyRead();
    void onFinished();
    bool checkStatus();
    void takeDataLine(const SSEDataLine &line);
    void handleAuthError(std::optional<QString> code, std::optional<QString> message);
    QCoro::Task<void> runAuthErrorJob(std::optional<QString> code, std::optional<QString> message);
    void resumeAfterRefresh(bool refreshed);
    void endAttempt(const std::optional<QString> &error);
    void dropReply();
    void setConnected(bool connected);

    QUrl m_baseURL;
    TokenProvider m_tokens;
    Timing m_timing;
    QNetworkAccessManager m_network;
    ClockTimer m_wait;  // the 2-second checks and the back-off

    bool m_isConnected = false;
    std::optional<QString> m_lastEventID;
    bool m_running = false;  // the loop exists
    QList<std::pair<QUuid, Handler>> m_subscribers;
    qint64 m_retryCount = 0;
    bool m_authErrorReceived = false;  // a recovery runs; it starts the next attempt itself
    quint64 m_loop = 0;                // changes at every connect() and disconnect()
    int m_unauthorizedInARow = 0;      // 401s since the last accepted connection

    // The current connection.
    QPointer<QNetworkReply> m_reply;
    qint64 m_attemptStartMs = 0;  // on the timing's clock
    bool m_statusChecked = false;
    int m_refusedStatus = 0;  // a status other than 2xx: the attempt ends when the reply finishes
    SSELineReader m_lines;
};
