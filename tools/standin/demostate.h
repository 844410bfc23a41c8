#pragma once

#include "standinserver.h"

#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// What the areas of the demo account share: the server they route on, the
// signed-in session, and the data two or more areas read or change. Data that
// only one area uses stays in that area's routes file.
namespace demo {

using standin::Reply;
using standin::Request;
using Handler = std::function<Reply(const Request &)>;

// A JSON error body, {"error": code, "message": message}.
Reply error(int status, const char *code, const char *message);
Reply json(const QJsonObject &object, int status = 200);
Reply json(const QJsonArray &array);

// A moment in the past, as the service writes dates.
QString ago(int days, int hours = 0, int minutes = 0);
QString newToken(const char *prefix);
// The index of the first object in array whose key has value, or -1.
int indexOf(const QJsonArray &array, const QString &key, const QString &value);

// The demo account while the stand-in runs. Also the context of the areas'
// timers, so that none fires after the account is gone.
class State : public QObject {
public:
    State(standin::Server *server, const QDir &scripts);

    // Routes a handler anyone may call.
    void route(const QByteArray &method, const QString &pattern, Handler handler);
    // Routes a handler that answers 401 unless the request carries the access token.
    void routeSignedIn(const QByteArray &method, const QString &pattern, Handler handler);
    bool authorised(const Request &request) const;
    // `pattern` ("m-%1") with the next number of `counter` whose id `taken` does not hold.
    static QString newId(int &counter, const QString &pattern, const std::function<bool(const QString &)> &taken);
    Reply unauthorised() const;

    // An address on the stand-in, for links in replies.
    QString url(const QString &path) const;
    // An area's data, data/<area>.json, read when the stand-in starts. Text values
    // "$ago 4d 2h 50m" become that moment before now, and "$url /path" an address on
    // the stand-in.
    QJsonObject load(const QString &area) const;

    standin::Server *server() const { return m_server; }
    const QDir &scripts() const { return m_scripts; }

    // The signed-in session: empty until sign-in, cleared at sign-out.
    QString accessToken;
    QString refreshToken;

    // Ids handed out for new records. Each counter only goes up, and newId() skips
    // a number whose id the data already holds, so no id is handed out twice.
    int serial = 100;
    int sessionSerial = 0;
    int turnSerial = 0;
    qint64 eventSerial = 0;
    // Sends a heartbeat event on the stream every 20 s.
    QTimer heartbeat;
    // Scales the delays of scripted events.
    double pace = 1.0;

    QJsonArray matters;
    QJsonArray sessions;                 // session_id, title, matter_id, last_message_at, message_count
    QHash<QString, QJsonArray> history;  // session id -> messages
    QJsonArray vault;
    QHash<QString, QByteArray> uploads;  // vault id -> the bytes of a document attached in a chat

private:
    standin::Server *m_server;
    QDir m_scripts;
};

}  // namespace demo
