#include "eventbus.h"

#include "devauth.h"

#include <QMetaObject>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

namespace {

bool sseTraceEnabled()
{
    static const bool enabled = qEnvironmentVariable("CORVANTA_SSE_TRACE") == QLatin1String("1");
    return enabled;
}

// Every code point has a numeric general category (digits of any script too).
bool allNumeric(QStringView text)
{
    const QList<uint> codePoints = text.toUcs4();
    return std::all_of(codePoints.begin(), codePoints.end(), [](uint c) { return QChar::isNumber(c); });
}

QString printable(const std::optional<QString> &value)
{
    return value.value_or(QStringLiteral("nil"));
}

}  // namespace

EventBus::EventBus(QUrl baseURL, TokenProvider tokens, Timing timing, QObject *parent)
    : QObject(parent),
      m_baseURL(std::move(baseURL)),
      m_tokens(std::move(tokens)),
      m_timing(timing),
      m_wait(*timing.clock)
{
    m_network.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    m_network.setCache(nullptr);
    QObject::connect(&m_wait, &ClockTimer::timeout, this, &EventBus::startAttempt);
}

EventBus::~EventBus()
{
    dropReply();
}

QUuid EventBus::subscribe(Handler handler)
{
    const QUuid id = QUuid::createUuid();
    m_subscribers.append({id, std::move(handler)});
    return id;
}

void EventBus::connect()
{
    if (m_running || isDevAuthBypassEnabled())
        return;
    m_authErrorReceived = false;
    ++m_loop;
    m_running = true;
    startAttempt();
}

void EventBus::disconnect()
{
    if (m_reply) {
        dropReply();
        qCCritical(lcSse, "SSE stream error: %s",
                   qUtf8Printable(TransportError::describe(QNetworkReply::OperationCanceledError)));
    }
    m_wait.stop();
    m_running = false;
    ++m_loop;
    setConnected(false);
    m_lastEventID.reset();
    m_retryCount = 0;
    m_unauthorizedInARow = 0;
    m_authErrorReceived = false;
}

std::optional<QString> EventBus::validEventID(const QString &id)
{
    const QList<QStringView> groups = QStringView(id).split(u'-');
    if (groups.size() != 2)
        return std::nullopt;
    for (QStringView group : groups)
        if (group.isEmpty() || !allNumeric(group))
            return std::nullopt;
    return id;
}

std::chrono::milliseconds EventBus::backoffDelay(qint64 retryCount, const Timing &timing)
{
    const qint64 exponent = std::clamp<qint64>(retryCount, 0, 5);
    const std::chrono::milliseconds delay = timing.backoffUnit * (1 << exponent);
    return std::min(delay, timing.backoffCap);
}

// ---------------------------------------------------------------------------
// The reconnecting loop: attempt, mark down, back off, again; until disconnect().

void EventBus::startAttempt()
{
    if (!m_running || m_authErrorReceived)
        return;  // a recovery in progress starts the next attempt when it is done
    const std::optional<AuthTokens> tokens = m_tokens ? m_tokens() : std::nullopt;
    if (!tokens) {
        m_wait.start(m_timing.authWait);
        return;
    }
    dropReply();

    m_attemptStartMs = m_timing.clock->nowMs();
    const std::optional<QUrl> url = streamURL(tokens->accessToken);
    if (!url) {
        endAttempt(std::nullopt);
        return;
    }
    QNetworkRequest request(*url);
    request.setRawHeader("Accept", "text/event-stream");
    if (const std::optional<QString> id = m_lastEventID ? validEventID(*m_lastEventID) : std::nullopt)
        request.setRawHeader("Last-Event-ID", id->toUtf8());
    request.setTransferTimeout(int(m_timing.inactivityTimeout.count()));
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);

    m_lines.reset();
    m_statusChecked = false;
    m_refusedStatus = 0;
    m_reply = m_network.get(request);
    QObject::connect(m_reply, &QNetworkReply::metaDataChanged, this, &EventBus::onMetaData);
    QObject::connect(m_reply, &QNetworkReply::readyRead, this, &EventBus::onReadyRead);
    QObject::connect(m_reply, &QNetworkReply::finished, this, &EventBus::onFinished);
}

std::optional<QUrl> EventBus::streamURL(const QString &accessToken) const
{
    // The base URL's path plus the stream path, as the API client joins its paths.
    QByteArray basePath = m_baseURL.path(QUrl::FullyEncoded).toUtf8();
    if (basePath.endsWith('/'))
        basePath.chop(1);
    QUrl url = m_baseURL;
    url.setPath(QString::fromLatin1(basePath + kPath), QUrl::StrictMode);

    QByteArray query = "access_token=" + QUrl::toPercentEncoding(accessToken);
    if (const std::optional<QString> id = m_lastEventID ? validEventID(*m_lastEventID) : std::nullopt)
        query += "&last_event_id=" + QUrl::toPercentEncoding(*id);
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

void EventBus::onMetaData()
{
    checkStatus();
}

// Checks the reply's status once its headers are in. A 2xx marks the stream up;
// anything else is logged, its body ignored, and the attempt ends when the reply
// has finished by itself (a reply that failed is never aborted: Qt reports its
// error on its own and would complain). False unless the body is to be read.
bool EventBus::checkStatus()
{
    if (m_statusChecked)
        return m_refusedStatus == 0;
    const QVariant statusAttribute = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid())
        return false;  // no headers yet
    const int status = statusAttribute.toInt();
    if (status >= 300 && status < 400 && m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid())
        return false;  // followed (same origin only) or refused in finished()
    m_statusChecked = true;
    if (status < 200 || status > 299) {
        qCCritical(lcSse, "SSE bad response status=%ld", long(status));
        m_refusedStatus = status;
        return false;
    }
    m_unauthorizedInARow = 0;
    setConnected(true);
    qCInfo(lcSse, "SSE connected status=%ld", long(status));
    return true;
}

void EventBus::onReadyRead()
{
    if (!checkStatus()) {
        if (m_refusedStatus != 0)
            m_reply->readAll();  // the body of a refusal is not the stream
        return;                  // bytes before a status are read once it is known
    }
    m_lines.feed(m_reply->readAll(), [this](const SSEDataLine &line) { takeDataLine(line); });
}

void EventBus::onFinished()
{
    const QNetworkReply::NetworkError error = m_reply->error();
    checkStatus();
    if (m_refusedStatus == 401) {
        // The token was refused: refresh it (once for all who meet it), then try again.
        dropReply();
        setConnected(false);
        ++m_unauthorizedInARow;
        handleAuthError(QStringLiteral("AUTH_EXPIRED"), std::nullopt);
        return;
    }
    if (m_refusedStatus != 0) {
        dropReply();
        endAttempt(TransportError::badServerResponse().localizedDescription());
        return;
    }
    if (!m_statusChecked) {
        // Finished without a usable status: a transport failure, or a reply that is not HTTP.
        dropReply();
        if (error != QNetworkReply::NoError) {
            endAttempt(TransportError::describe(error == QNetworkReply::OperationCanceledError
                                                    ? QNetworkReply::TimeoutError  // only the inactivity limit cancels
                                                    : error));
        } else {
            qCCritical(lcSse, "SSE bad response status=%ld", -1L);
            endAttempt(TransportError::badServerResponse().localizedDescription());
        }
        return;
    }
    if (error != QNetworkReply::NoError) {
        dropReply();
        endAttempt(TransportError::describe(error == QNetworkReply::OperationCanceledError ? QNetworkReply::TimeoutError
                                                                                           : error));
        return;
    }
    m_lines.feed(m_reply->readAll(), [this](const SSEDataLine &line) { takeDataLine(line); });
    m_lines.finish();  // an event cut off by the end of the body comes again, whole, on the next connection
    dropReply();
    qCInfo(lcSse, "SSE stream ended");
    endAttempt(std::nullopt);
}

void EventBus::takeDataLine(const SSEDataLine &line)
{
    // The id advances before the payload is parsed, even when it then fails to parse.
    if (line.id && validEventID(*line.id))
        m_lastEventID = line.id;
    SSEEnvelope envelope = parseEnvelope(line);
    if (auto *authError = std::get_if<SSEAuthError>(&envelope)) {
        handleAuthError(authError->code, authError->message);
        return;
    }
    auto *event = std::get_if<SSEEvent>(&envelope);
    if (!event)
        return;
    if (sseTraceEnabled()) {
        qCDebug(lcSse, "SSE event: type=%s session=%s turn=%s", qUtf8Printable(event->type),
                qUtf8Printable(printable(event->sessionID)), qUtf8Printable(printable(event->turnID)));
    }
    // One job per event: handlers run after this read, one event at a time, in order.
    QMetaObject::invokeMethod(
        this,
        [this, event = std::move(*event)] {
            const auto subscribers = m_subscribers;  // handlers added meanwhile wait for the next event
            for (const auto &[key, handler] : subscribers)
                handler(event);
        },
        Qt::QueuedConnection);
}

void EventBus::handleAuthError(std::optional<QString> code, std::optional<QString> message)
{
    if (m_authErrorReceived)
        return;  // one recovery at a time
    m_authErrorReceived = true;
    QMetaObject::invokeMethod(
        this,
        [this, code = std::move(code), message = std::move(message)] {
            QCoro::Task<void> job = runAuthErrorJob(code, message);
            Q_UNUSED(job);  // runs on by itself
        },
        Qt::QueuedConnection);
}

QCoro::Task<void> EventBus::runAuthErrorJob(std::optional<QString> code, std::optional<QString> message)
{
    const QPointer<EventBus> self(this);
    const quint64 loop = m_loop;
    setConnected(false);
    if (code == u"AUTH_EXPIRED" || code == u"AUTH_REQUIRED") {
        const bool refreshed = refreshSession ? co_await refreshSession() : false;
        // A refresh that signed the user out has stopped the loop (and maybe a new
        // sign-in started another): nothing more to do here then.
        if (self && self->m_running && self->m_loop == loop)
            self->resumeAfterRefresh(refreshed);
    } else if (signOut) {
        co_await signOut(message.value_or(kSignedOutMessage));
    }
}

void EventBus::resumeAfterRefresh(bool refreshed)
{
    m_authErrorReceived = false;
    m_wait.stop();
    dropReply();  // a connection still open runs on the refused token
    setConnected(false);
    if (refreshed && m_unauthorizedInARow <= 1) {
        startAttempt();
        return;
    }
    // The session was kept without new tokens, or new tokens were refused again:
    // the normal back-off, and a new refresh if the token is still refused then.
    ++m_retryCount;
    m_wait.start(backoffDelay(m_retryCount, m_timing));
}

// The end of one attempt: the stream is marked down, then the loop waits.
void EventBus::endAttempt(const std::optional<QString> &error)
{
    if (error)
        qCCritical(lcSse, "SSE stream error: %s", qUtf8Printable(*error));
    if (!m_running)
        return;
    setConnected(false);
    if (m_authErrorReceived)
        return;  // the recovery starts the next attempt; no back-off

    if (m_timing.clock->nowMs() - m_attemptStartMs >= m_timing.longConnection.count())
        m_retryCount = 0;
    else
        ++m_retryCount;
    m_wait.start(backoffDelay(m_retryCount, m_timing));
}

// Lets go of the current reply without hearing from it again.
void EventBus::dropReply()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    QObject::disconnect(reply, nullptr, this, nullptr);
    if (!reply->isFinished())
        reply->abort();
    reply->deleteLater();
}

void EventBus::setConnected(bool connected)
{
    if (m_isConnected == connected)
        return;
    m_isConnected = connected;
    Q_EMIT isConnectedChanged();
}
