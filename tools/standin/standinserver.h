#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <functional>

class QTcpSocket;

namespace standin {

// One part of a multipart/form-data request body.
struct FormPart {
    QByteArray name;
    QString fileName;  // empty for a plain field
    QByteArray contentType;
    QByteArray data;
};

// One request exactly as the stand-in received it.
struct Request {
    QByteArray method;
    QString path;                                  // decoded path, no query
    QByteArray rawTarget;                          // request target as sent
    QList<QPair<QString, QString>> query;          // decoded, in order
    QList<QPair<QByteArray, QByteArray>> headers;  // names lower-cased, in order
    QByteArray body;
    QList<FormPart> parts;           // parsed multipart parts, if any
    QHash<QString, QString> params;  // ":name" segments of the matched route

    QByteArray header(const QByteArray &name) const;  // case-insensitive; first match
    // The headers the client chose, in order, without the ones its HTTP stack adds
    // for the connection (host, connection, content-length, accept-encoding/-language).
    QList<QPair<QByteArray, QByteArray>> clientHeaders() const;
    bool hasHeader(const QByteArray &name) const;
    QString queryValue(const QString &key) const;
    bool hasQuery(const QString &key) const;
    QJsonDocument json() const { return QJsonDocument::fromJson(body); }
    const FormPart *part(const QByteArray &name) const;
};

// What a handler answers.
struct Reply {
    enum class Mode { Normal, Silence, Drop, EventStream };

    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;
    bool heldByTest = false;  // waits for Server::releaseHeld(), however the server holds the others
    Mode mode = Mode::Normal;
    bool untilClose = false;  // an event stream whose body ends with the connection, not chunked

    static Reply json(const QByteArray &body, int status = 200);
    static Reply json(const QJsonDocument &doc, int status = 200);
    static Reply raw(const QByteArray &body, const QByteArray &contentType, int status = 200);
    static Reply empty(int status = 204);
    static Reply silence();  // never answers; the connection stays open
    static Reply drop();     // closes the connection without an answer
    static Reply eventStream();
    static Reply eventStreamUntilClose();  // no length, no chunks: the body ends when the connection closes
    Reply &after(int ms)
    {
        delayMs = ms;
        return *this;
    }
    // Sent when the test says (Server::releaseHeld()), not before: a test looks
    // at what happens while this reply is on its way.
    Reply &held()
    {
        heldByTest = true;
        return *this;
    }
    Reply &withHeader(const QByteArray &name, const QByteArray &value);
};

using Handler = std::function<Reply(const Request &)>;

// A small HTTP/1.1 server on loopback that speaks the research service's API
// as far as each test or the demo needs. Every request is recorded.
class Server : public QObject {
    Q_OBJECT
public:
    explicit Server(QObject *parent = nullptr);
    ~Server() override;

    bool listen(quint16 port = 0);  // 0 picks a free port
    quint16 port() const;
    QUrl baseUrl() const;  // http://127.0.0.1:<port>

    // Routes: method plus a path pattern where ":name" matches one segment and a
    // trailing "*" matches the rest. A later route for the same method and
    // pattern replaces the earlier one. Unrouted requests get a 404 JSON error.
    void route(const QByteArray &method, const QString &pattern, Handler handler);
    void unroute(const QByteArray &method, const QString &pattern);

    // The recorder.
    const QList<Request> &requests() const { return m_requests; }
    QList<Request> requestsTo(const QString &path) const;
    void clearRequests() { m_requests.clear(); }

    // The event stream (GET /api/events by default opens one).
    int openStreamCount() const;
    const QList<Request> &streamConnections() const { return m_streamRequests; }
    void sendEvent(const QByteArray &id, const QByteArray &data);  // "id:" and "data:" lines + blank line
    void sendRaw(const QByteArray &bytes);                         // written as one chunk, as it stands
    void closeStreams();                                           // ends the body (mid-event if so) and closes
    void dropStreams();                                            // aborts the connections

    int connectionCount() const { return m_connectionsAccepted; }

    // A delayed reply (Reply::after) waits on a system timer. While replies are
    // held, it waits instead until releaseHeld(): a test sees what happens
    // while a reply is on its way without waiting on the clock. A reply marked
    // Reply::held() always waits for releaseHeld().
    void holdDelayedReplies(bool hold) { m_holdDelayed = hold; }
    // The delays of the replies held now, in the order their requests came
    // (0 for one marked Reply::held()).
    QList<int> heldDelays() const;
    // Sends every held reply, in the order their requests came.
    void releaseHeld();
    // Sends the held reply at `index` of heldDelays() alone: a test of two
    // replies on their way decides which lands first.
    void releaseHeldAt(qsizetype index);

Q_SIGNALS:
    void requestReceived(const standin::Request &request);
    void streamOpened();

private:
    struct Route {
        QByteArray method;
        QString pattern;
        Handler handler;
    };
    struct Connection;

    void onNewConnection();
    void onReadyRead(Connection *c);
    bool parseOne(Connection *c);
    void dispatch(Connection *c, Request request, bool keepAlive);
    void writeReply(Connection *c, const Reply &reply, bool keepAlive);
    static bool matches(const QString &pattern, const QString &path, QHash<QString, QString> *params);

    QTcpServer m_server;
    QList<Route> m_routes;
    QList<Request> m_requests;
    QList<Request> m_streamRequests;
    QList<QPointer<QTcpSocket>> m_streams;
    QList<QTcpSocket *> m_unchunkedStreams;  // compared only, never dereferenced
    int m_connectionsAccepted = 0;
    struct Held {
        int delayMs = 0;
        std::function<void()> send;
    };
    bool m_holdDelayed = false;
    QList<Held> m_held;
};

QList<FormPart> parseMultipart(const QByteArray &contentType, const QByteArray &body);

}  // namespace standin
