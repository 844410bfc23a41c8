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
    : QObject(parent), m_baseURL(std::move(baseURL)), m_tokens(std::move(tokens)), m_timing(timing)
{
    m_network.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    m_network.setCache(nullptr);
    m_wait.setSingleShot(true);
    QObject::connect(&m_wait, &QTimer::timeout, this, &EventBus::startAttempt);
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
    m_authErrorReceived = false;
    if (m_running || isDevAuthBypassEnabled())
        return;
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
    setConnected(false);
    m_lastEventID.reset();
    m_retryCount = 0;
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
    if (!m_running)
        return;
    const std::optional<AuthTokens> tokens = m_tokens ? m_tokens() : std::nullopt;
    if (m_authErrorReceived || !tokens) {
        m_wait.start(m_timing.authWait);
        return;
    }

    m_attemptClock.start();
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
// anything else ends the attempt without reading the body. False when the
// attempt is over.
bool EventBus::checkStatus()
{
    if (m_statusChecked)
        return true;
    const QVariant statusAttribute = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid())
        return true;  // no headers yet
    const int status = statusAttribute.toInt();
    if (status >= 300 && status < 400 && m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid())
        return true;  // followed (same origin only) or refused in finished()
    m_statusChecked = true;
    if (status < 200 || status > 299) {
        qCCritical(lcSse, "SSE bad response status=%ld", long(status));
        dropReply();
        endAttempt(TransportError::badServerResponse().localizedDescription());
        return false;
    }
    setConnected(true);
    qCInfo(lcSse, "SSE connected status=%ld", long(status));
    return true;
}

void EventBus::onReadyRead()
{
    if (!checkStatus() || !m_statusChecked)
        return;  // bytes before a status are read once it is known
    m_lines.feed(m_reply->readAll(), [this](const SSEDataLine &line) { takeDataLine(line); });
}

void EventBus::onFinished()
{
    const QNetworkReply::NetworkError error = m_reply->error();
    if (!checkStatus())
        return;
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
    const auto sink = [this](const SSEDataLine &line) { takeDataLine(line); };
    m_lines.feed(m_reply->readAll(), sink);
    m_lines.finish(sink);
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
    setConnected(false);
    if (code == u"AUTH_EXPIRED" || code == u"AUTH_REQUIRED") {
        if (!refreshSession)
            co_return;
        const bool refreshed = co_await refreshSession();
        if (self && refreshed)
            self->m_authErrorReceived = false;
        // A failed refresh has signed the user out, which disconnects the bus.
    } else if (signOut) {
        co_await signOut(message.value_or(kSignedOutMessage));
    }
}

// The end of one attempt: the stream is marked down, then the loop waits.
void EventBus::endAttempt(const std::optional<QString> &error)
{
    if (error)
        qCCritical(lcSse, "SSE stream error: %s", qUtf8Printable(*error));
    if (!m_running)
        return;
    setConnected(false);
    if (m_authErrorReceived) {
        startAttempt();  // waits for the error to be dealt with; no back-off
        return;
    }
    if (m_attemptClock.elapsed() >= m_timing.longConnection.count())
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
