/*
 * Runs a small HTTP/1.x server on the loopback address that answers from registered handlers and
 * records the requests it gets. Bytes from a socket collect in its Connection until a whole
 * request can be parsed; that request is matched to a route, and the handler's Reply is written at
 * once, delayed, held for release, or turned into an event stream. A connection handles one
 * request at a time: while its busy flag is set, further requests wait in the buffer. Open streams
 * are kept in a shared list, so an event goes to all of them.
 */
#include "standinserver.h"

#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <utility>

namespace standin {

namespace {

// Applies while the blank line that ends the headers has not yet arrived; a longer buffer without
// it aborts the connection.
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
// Compared with the declared Content-Length, so an oversized request is cut off before its body is
// awaited.
constexpr qsizetype kMaxBodyBytes = 64 * 1024 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 409:
            return "Conflict";
        case 413:
            return "Payload Too Large";
        case 422:
            return "Unprocessable Entity";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// Frames bytes for chunked transfer: the size in hexadecimal, then the data. Ten bytes give "a", a
// line break, the data and another line break. The input must not be empty, since a chunk of size
// 0 ends the body.
QByteArray chunk(const QByteArray &bytes)
{
    return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
}

}  // namespace

// parseOne stores header names in lower case, so lowering the argument makes the lookup
// case-insensitive. The first of several equal headers wins. An absent header and an empty one
// both give an empty result; hasHeader tells them apart.
QByteArray Request::header(const QByteArray &name) const
{
    const QByteArray lower = name.toLower();
    for (const auto &[key, value] : headers)
        if (key == lower)
            return value;
    return {};
}

QList<QPair<QByteArray, QByteArray>> Request::clientHeaders() const
{
    // These names must be in lower case, because they are compared directly with the stored ones.
    static const QList<QByteArray> transport = {"host", "connection", "content-length", "accept-encoding",
                                                "accept-language"};
    QList<QPair<QByteArray, QByteArray>> out;
    for (const auto &h : headers)
        if (!transport.contains(h.first))
            out.append(h);
    return out;
}

bool Request::hasHeader(const QByteArray &name) const
{
    const QByteArray lower = name.toLower();
    for (const auto &h : headers)
        if (h.first == lower)
            return true;
    return false;
}

QString Request::queryValue(const QString &key) const
{
    for (const auto &[k, v] : query)
        if (k == key)
            return v;
    return {};
}

bool Request::hasQuery(const QString &key) const
{
    for (const auto &item : query)
        if (item.first == key)
            return true;
    return false;
}

// The pointer leads into this request's own list, so it is valid only while the request lives and
// its parts are unchanged.
const FormPart *Request::part(const QByteArray &name) const
{
    for (const auto &p : parts)
        if (p.name == name)
            return &p;
    return nullptr;
}

Reply Reply::json(const QByteArray &body, int status)
{
    Reply r;
    r.status = status;
    r.body = body;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return r;
}

Reply Reply::json(const QJsonDocument &doc, int status)
{
    return json(doc.toJson(QJsonDocument::Compact), status);
}

Reply Reply::raw(const QByteArray &body, const QByteArray &contentType, int status)
{
    Reply r;
    r.status = status;
    r.body = body;
    if (!contentType.isEmpty())
        r.headers.append(qMakePair(QByteArray("Content-Type"), contentType));
    return r;
}

Reply Reply::empty(int status)
{
    Reply r;
    r.status = status;
    return r;
}

// Nothing is ever written for this reply: dispatch marks the connection busy and leaves it open,
// so the client waits until it gives up.
Reply Reply::silence()
{
    Reply r;
    r.mode = Mode::Silence;
    return r;
}

Reply Reply::drop()
{
    Reply r;
    r.mode = Mode::Drop;
    return r;
}

Reply Reply::eventStream()
{
    Reply r;
    r.mode = Mode::EventStream;
    return r;
}

// This stream is sent without chunk framing, so closing the connection is what marks its end.
Reply Reply::eventStreamUntilClose()
{
    Reply r = eventStream();
    r.untilClose = true;
    return r;
}

// Appends without replacing, so a header set twice is sent twice.
Reply &Reply::withHeader(const QByteArray &name, const QByteArray &value)
{
    headers.append(qMakePair(name, value));
    return *this;
}

// Walks from delimiter to delimiter and cuts out the headers and data between them. Without a
// boundary the result is empty. A last part with no delimiter after it is dropped, while the parts
// before it are kept.
QList<FormPart> parseMultipart(const QByteArray &contentType, const QByteArray &body)
{
    QList<FormPart> parts;
    const int at = contentType.indexOf("boundary=");
    if (at < 0)
        return parts;
    // The 9 is the length of "boundary=". From boundary="abc"; x=1 the steps below leave abc, and
    // the delimiter becomes --abc.
    QByteArray boundary = contentType.mid(at + 9);
    if (const int semi = boundary.indexOf(';'); semi >= 0)
        boundary.truncate(semi);
    boundary = boundary.trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2)
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;

    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break;  // closing delimiter
        if (body.mid(pos, 2) == "\r\n")
            pos += 2;
        const qsizetype headerEnd = body.indexOf("\r\n\r\n", pos);
        if (headerEnd < 0)
            break;
        // The line break before a delimiter belongs to the delimiter, so searching for both
        // together keeps it out of the part's data.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headerEnd + 4);
        if (next < 0)
            break;
        FormPart part;
        for (const QByteArray &line : body.mid(pos, headerEnd - pos).split('\n')) {
            const QByteArray l = line.trimmed();
            const int colon = l.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = l.left(colon).trimmed().toLower();
            const QByteArray value = l.mid(colon + 1).trimmed();
            if (name == "content-type") {
                part.contentType = value;
            } else if (name == "content-disposition") {
                // name="..." and filename="..." with \" escapes
                auto param = [&value](const QByteArray &key, bool *found) {
                    const QByteArray needle = key + "=\"";
                    qsizetype i = 0;
                    while ((i = value.indexOf(needle, i)) >= 0) {
                        // The match must start a parameter: the text name=" also occurs inside
                        // filename=", where the letter e precedes it, and that hit is skipped.
                        if (i == 0 || value[i - 1] == ' ' || value[i - 1] == ';')
                            break;
                        i += needle.size();
                    }
                    *found = i >= 0;
                    if (i < 0)
                        return QByteArray();
                    QByteArray out;
                    for (qsizetype j = i + needle.size(); j < value.size(); ++j) {
                        if (value[j] == '\\' && j + 1 < value.size()) {
                            out += value[++j];
                        } else if (value[j] == '"') {
                            break;
                        } else {
                            out += value[j];
                        }
                    }
                    return out;
                };
                bool found = false;
                part.name = param("name", &found);
                // Overwrites found, so the test below depends on the filename alone. A part
                // without a name keeps an empty one.
                const QByteArray file = param("filename", &found);
                if (found)
                    part.fileName = QString::fromUtf8(file);
            }
        }
        part.data = body.mid(headerEnd + 4, next - headerEnd - 4);
        parts.append(part);
        // Steps over the line break, so that pos is again at the start of a delimiter, as the loop
        // expects.
        pos = next + 2;
    }
    return parts;
}

// The state of one client connection. It is deleted when its socket is destroyed, so a pointer to
// it must not be used after that.
struct Server::Connection {
    QTcpSocket *socket = nullptr;
    // Received bytes not yet parsed: part of a request, or further requests sent without waiting
    // for the reply.
    QByteArray buffer;
    bool busy = false;  // a reply is pending (delay or silence): later requests wait
};

Server::Server(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &Server::onNewConnection);
    // A default that can be replaced by registering the same method and pattern again.
    route("GET", QStringLiteral("/api/events"), [](const Request &) { return Reply::eventStream(); });
}

Server::~Server()
{
    m_server.close();
}

// Port 0 lets the system choose a free port, which port() and baseUrl() then report.
bool Server::listen(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

quint16 Server::port() const
{
    return m_server.serverPort();
}

QUrl Server::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

// Replaces a route with the same method and pattern and adds the new one at the end, where
// dispatch looks first. A later, broader pattern can therefore hide an earlier, more specific one.
void Server::route(const QByteArray &method, const QString &pattern, Handler handler)
{
    unroute(method, pattern);
    m_routes.append({method, pattern, std::move(handler)});
}

void Server::unroute(const QByteArray &method, const QString &pattern)
{
    // Patterns are compared as text, so /a/:id and /a/:key count as two routes.
    m_routes.removeIf([&](const Route &r) { return r.method == method && r.pattern == pattern; });
}

QList<Request> Server::requestsTo(const QString &path) const
{
    QList<Request> out;
    for (const auto &r : m_requests)
        if (r.path == path)
            out.append(r);
    return out;
}

int Server::openStreamCount() const
{
    int n = 0;
    // A closed stream stays in the list until closeStreams or dropStreams empties it, so both the
    // pointer and the state are checked.
    for (const auto &s : m_streams)
        if (s && s->state() == QAbstractSocket::ConnectedState)
            ++n;
    return n;
}

// A null id leaves out the id line, while an empty one that is not null still writes it. The data
// must be a single line, because only one "data: " prefix is added.
void Server::sendEvent(const QByteArray &id, const QByteArray &data)
{
    QByteArray text;
    if (!id.isNull())
        text += "id: " + id + "\n";
    text += "data: " + data + "\n\n";
    sendRaw(text);
}

void Server::sendRaw(const QByteArray &bytes)
{
    for (const auto &s : std::as_const(m_streams)) {
        if (s && s->state() == QAbstractSocket::ConnectedState) {
            // Each call becomes one chunk of its own on a chunked stream, while a stream that runs
            // until close gets the bare bytes.
            s->write(m_unchunkedStreams.contains(s.data()) ? bytes : chunk(bytes));
            s->flush();
        }
    }
}

void Server::closeStreams()
{
    // The list is emptied before any socket is touched, so code that runs because of a disconnect
    // no longer sees these streams.
    const auto streams = std::exchange(m_streams, {});
    for (const auto &s : streams) {
        if (!s)
            continue;
        // For a stream without chunks, closing is the end itself; any other needs the zero-size
        // chunk so that the client sees a complete body. disconnectFromHost still sends what is
        // waiting to be written.
        if (!m_unchunkedStreams.removeOne(s.data()))
            s->write("0\r\n\r\n");
        s->disconnectFromHost();
    }
}

// Ends the streams abruptly: no final chunk is sent and unsent data is discarded, so a client of a
// chunked stream sees its body cut short.
void Server::dropStreams()
{
    const auto streams = std::exchange(m_streams, {});
    m_unchunkedStreams.clear();
    for (const auto &s : streams)
        if (s)
            s->abort();
}

void Server::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        ++m_connectionsAccepted;
        auto *c = new Connection{socket, {}, false};
        // Accepted sockets start as children of m_server; now they belong to this object and are
        // destroyed with it at the latest.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, c] { onReadyRead(c); });
        // Deletion is deferred because abort can emit disconnected at once, while parseOne or
        // writeReply is still using the socket and its Connection.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // No context object: the server may be mid-destruction when its sockets go.
        connect(socket, &QObject::destroyed, [c] { delete c; });
    }
}

void Server::onReadyRead(Connection *c)
{
    c->buffer += c->socket->readAll();
    // One read may bring several requests. The loop answers them in order and stops at an
    // incomplete one or when a reply is pending.
    while (!c->busy && parseOne(c)) {
    }
}

// Parses one complete request from the buffer and dispatches it.
bool Server::parseOne(Connection *c)
{
    // Returning false for an incomplete request leaves the buffer untouched, so parsing starts
    // again from its first byte when more data arrives.
    QByteArray &buf = c->buffer;
    const qsizetype headerEnd = buf.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        if (buf.size() > kMaxHeaderBytes)
            c->socket->abort();
        return false;
    }
    const QList<QByteArray> lines = buf.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() < 3) {
        c->socket->abort();
        return false;
    }
    Request request;
    request.method = requestLine[0];
    request.rawTarget = requestLine[1];
    const QByteArray version = requestLine[2];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const int colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
    }

    qsizetype consumed = headerEnd + 4;
    if (request.header("transfer-encoding").toLower().contains("chunked")) {
        QByteArray body;
        qsizetype pos = consumed;
        for (;;) {
            const qsizetype lineEnd = buf.indexOf("\r\n", pos);
            if (lineEnd < 0)
                return false;
            bool ok = false;
            // The size is hexadecimal and anything after a semicolon is ignored: "1a;x=1" means 26
            // bytes.
            const qsizetype size = buf.mid(pos, lineEnd - pos).split(';').first().trimmed().toLongLong(&ok, 16);
            if (!ok) {
                c->socket->abort();
                return false;
            }
            // Waits for the data and the line break after it. For a chunk of 5 whose size line
            // ends at offset 1, that takes 1 + 2 + 5 + 2 = 10 bytes.
            if (buf.size() < lineEnd + 2 + size + 2)
                return false;
            if (size == 0) {
                pos = lineEnd + 4;
                break;
            }
            body += buf.mid(lineEnd + 2, size);
            pos = lineEnd + 2 + size + 2;
        }
        request.body = body;
        consumed = pos;
    } else {
        // A missing header converts to 0, which means a request without a body.
        const qsizetype length = request.header("content-length").toLongLong();
        if (length < 0 || length > kMaxBodyBytes) {
            c->socket->abort();
            return false;
        }
        if (buf.size() < consumed + length)
            return false;
        request.body = buf.mid(consumed, length);
        consumed += length;
    }
    // Removed before the dispatch, so that the buffer already starts at the next request when
    // processing resumes.
    buf.remove(0, consumed);

    const QByteArray target = request.rawTarget;
    const qsizetype q = target.indexOf('?');
    // The target is split at the question mark before decoding, so an encoded one stays in the
    // path: /a%3Fb?x=1 gives the path /a?b and the query x=1.
    request.path = QUrl::fromPercentEncoding(q < 0 ? target : target.left(q));
    if (q >= 0) {
        const QUrlQuery query(QString::fromUtf8(target.mid(q + 1)));
        for (const auto &[k, v] : query.queryItems(QUrl::FullyDecoded))
            request.query.append({k, v});
    }
    const QByteArray contentType = request.header("content-type");
    if (contentType.startsWith("multipart/form-data"))
        request.parts = parseMultipart(contentType, request.body);

    const QByteArray connection = request.header("connection").toLower();
    // HTTP/1.0 closes unless the client asks for keep-alive; other versions stay open unless it
    // asks for close.
    const bool keepAlive = version == "HTTP/1.0" ? connection == "keep-alive" : connection != "close";
    dispatch(c, std::move(request), keepAlive);
    return true;
}

bool Server::matches(const QString &pattern, const QString &path, QHash<QString, QString> *params)
{
    const QStringList want = pattern.split(u'/');
    const QStringList have = path.split(u'/');
    for (qsizetype i = 0; i < want.size(); ++i) {
        if (want[i] == u"*" && i == want.size() - 1)
            return true;
        if (i >= have.size())
            return false;
        if (want[i].startsWith(u':')) {
            if (have[i].isEmpty())
                return false;
            params->insert(want[i].mid(1), have[i]);
        } else if (want[i] != have[i]) {
            return false;
        }
    }
    return want.size() == have.size();
}

void Server::dispatch(Connection *c, Request request, bool keepAlive)
{
    Reply reply = Reply::json(QByteArrayLiteral(R"({"error":"not_found","message":"No such endpoint"})"), 404);
    // The newest matching route wins.
    for (auto it = m_routes.crbegin(); it != m_routes.crend(); ++it) {
        QHash<QString, QString> params;
        if (it->method == request.method && matches(it->pattern, request.path, &params)) {
            request.params = params;
            reply = it->handler(request);
            break;
        }
    }
    // Recorded after the handler ran, so the entry includes the route's params; requests without a
    // route are recorded too.
    m_requests.append(request);
    if (reply.mode == Reply::Mode::EventStream)
        m_streamRequests.append(request);
    emit requestReceived(request);

    if (reply.delayMs > 0 || reply.heldByTest || reply.mode == Reply::Mode::Silence) {
        c->busy = true;
        if (reply.mode == Reply::Mode::Silence)
            return;
        QPointer<QTcpSocket> socket = c->socket;
        std::function<void()> send = [this, c, socket, reply, keepAlive] {
            // The socket may be gone by the time the reply is due, and its Connection with it, so
            // this check must come before any use of c.
            if (!socket)
                return;
            // Cleared before writing, because writeReply sets it again when the reply opens a
            // stream.
            c->busy = false;
            writeReply(c, reply, keepAlive);
            // Picks up requests that arrived during the wait; no new readyRead may come for bytes
            // already in the buffer.
            if (socket && socket->state() == QAbstractSocket::ConnectedState)
                onReadyRead(c);
        };
        if (m_holdDelayed || reply.heldByTest)
            m_held.append({reply.delayMs, std::move(send)});
        else
            QTimer::singleShot(reply.delayMs, this, std::move(send));
        return;
    }
    writeReply(c, reply, keepAlive);
}

// Lists the delays in the order of the held replies, so a position here is the index that
// releaseHeldAt expects.
QList<int> Server::heldDelays() const
{
    QList<int> delays;
    for (const Held &held : m_held)
        delays.append(held.delayMs);
    return delays;
}

void Server::releaseHeld()
{
    // Sending can resume a connection and lead to newly held replies; those go into the emptied
    // list and wait for the next release.
    const QList<Held> held = std::exchange(m_held, {});
    for (const Held &reply : held)
        reply.send();
}

void Server::releaseHeldAt(qsizetype index)
{
    Q_ASSERT(index >= 0 && index < m_held.size());
    // Taken out before sending, which moves the later replies down by one index.
    const Held held = m_held.takeAt(index);
    held.send();
}

void Server::writeReply(Connection *c, const Reply &reply, bool keepAlive)
{
    QTcpSocket *socket = c->socket;
    switch (reply.mode) {
        case Reply::Mode::Drop:
            socket->abort();
            return;
        case Reply::Mode::Silence:
            return;
        case Reply::Mode::EventStream: {
            QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n";
            head += reply.untilClose ? "Connection: close\r\n" : "Transfer-Encoding: chunked\r\n";
            if (reply.untilClose) {
                m_unchunkedStreams.append(socket);
                // The list holds plain pointers, so an entry must go with its socket; a later
                // socket at the same address could otherwise pass for an unchunked stream.
                connect(socket, &QObject::destroyed, this, [this, socket] { m_unchunkedStreams.removeOne(socket); });
            }
            for (const auto &[k, v] : reply.headers)
                head += k + ": " + v + "\r\n";
            socket->write(head + "\r\n");
            socket->flush();
            c->busy = true;  // the connection now belongs to the stream
            m_streams.append(socket);
            emit streamOpened();
            return;
        }
        case Reply::Mode::Normal:
            break;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    for (const auto &[k, v] : reply.headers)
        head += k + ": " + v + "\r\n";
    // Computed from the body here, so handlers need not set it. The client relies on it to find
    // the end of the reply on a connection that stays open.
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    socket->write(head + "\r\n" + reply.body);
    if (!keepAlive)
        socket->disconnectFromHost();
}

}  // namespace standin
