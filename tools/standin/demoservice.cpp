#include "demoservice.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QUuid>

using standin::Reply;
using standin::Request;

namespace {

QString newToken(const char *prefix)
{
    return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::Id128);
}

Reply error(int status, const char *code, const char *message)
{
    return Reply::json(QJsonDocument(QJsonObject{{"error", code}, {"message", message}}), status);
}

}  // namespace

DemoService::DemoService(standin::Server *server, const QDir &scripts, QObject *parent)
    : QObject(parent), m_server(server), m_scripts(scripts)
{
    server->route("POST", QStringLiteral("/api/auth/login"), [this](const Request &r) {
        const QJsonObject body = r.json().object();
        if (body.value("email").toString() != QLatin1String(kEmail) ||
            body.value("password").toString() != QLatin1String(kPassword))
            return error(401, "invalid_credentials", "Invalid email or password");
        m_accessToken = newToken("demo-access-");
        m_refreshToken = newToken("demo-refresh-");
        return Reply::json(QJsonDocument(QJsonObject{
            {"message", "Signed in"},
            {"access_token", m_accessToken},
            {"refresh_token", m_refreshToken},
            {"csrf_token", newToken("demo-csrf-")},
            {"user", profile()},
        }));
    });

    server->route("POST", QStringLiteral("/api/auth/refresh"), [this](const Request &r) {
        if (m_refreshToken.isEmpty() || r.json().object().value("refresh_token").toString() != m_refreshToken)
            return error(401, "invalid_refresh_token", "Refresh token is invalid or expired");
        m_accessToken = newToken("demo-access-");
        return Reply::json(QJsonDocument(QJsonObject{{"access_token", m_accessToken}}));
    });

    server->route("POST", QStringLiteral("/api/auth/logout"), [this](const Request &) {
        m_accessToken.clear();
        m_refreshToken.clear();
        return Reply::empty(204);
    });

    server->route("GET", QStringLiteral("/api/events"), [this](const Request &r) {
        if (m_accessToken.isEmpty() || r.queryValue("access_token") != m_accessToken)
            return unauthorised();
        return Reply::eventStream();
    });

    server->route("POST", QStringLiteral("/api/research"), [this](const Request &r) {
        if (!authorised(r))
            return unauthorised();
        const QJsonObject body = r.json().object();
        QString sessionId = body.value("session_id").toString();
        if (sessionId.isEmpty())
            sessionId = QStringLiteral("demo-session-%1").arg(++m_sessionSerial);
        const QString turnId = QStringLiteral("demo-turn-%1").arg(++m_turnSerial);
        const QString script = scriptFor(body.value("message").toString());
        // Let the acknowledgement reach the client before the turn's events.
        QTimer::singleShot(50, this, [this, script, sessionId, turnId] { playScript(script, sessionId, turnId); });
        return Reply::json(QJsonDocument(QJsonObject{{"session_id", sessionId}, {"turn_id", turnId}}));
    });
}

bool DemoService::authorised(const Request &request) const
{
    return !m_accessToken.isEmpty() && request.header("authorization") == "Bearer " + m_accessToken.toUtf8();
}

Reply DemoService::unauthorised() const
{
    return error(401, "token_expired", "Access token is invalid or expired");
}

QJsonObject DemoService::profile() const
{
    return {
        {"id", "demo-user-1"},
        {"email", kEmail},
        {"first_name", "Aditi"},
        {"last_name", "Rao"},
        {"company_name", "Rao & Associates"},
        {"designation", "Advocate"},
        {"city", "Bengaluru"},
        {"state", "Karnataka"},
    };
}

// Which scripted turn answers a message: a word in it picks one, else the basic
// research turn.
QString DemoService::scriptFor(const QString &message)
{
    const QString text = message.toLower();
    if (text.contains(u"opinion") || text.contains(u"draft"))
        return QStringLiteral("research-opinion");
    if (text.contains(u"quash") || text.contains(u"clarify"))
        return QStringLiteral("research-clarify");
    return QStringLiteral("research-basic");
}

namespace {

// Text values "$TURN_ID" and "$SESSION_ID" anywhere in a script's data become the turn's ids.
QJsonValue fillIds(const QJsonValue &value, const QString &sessionId, const QString &turnId)
{
    if (value.isString()) {
        if (value.toString() == u"$TURN_ID")
            return turnId;
        if (value.toString() == u"$SESSION_ID")
            return sessionId;
        return value;
    }
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &element : value.toArray())
            out.append(fillIds(element, sessionId, turnId));
        return out;
    }
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            out.insert(it.key(), fillIds(it.value(), sessionId, turnId));
        return out;
    }
    return value;
}

}  // namespace

// A script is JSON lines: {"delay_ms": N, "type": "...", "data": {...}}, with
// optional "no_turn": true (no turn id) or "turn_prefix": "opinion::" (the turn id
// of a delegated run or a verification: the prefix and the turn's id). The
// session and turn ids are filled in; each event gets an id like "1700000000000-3".
void DemoService::playScript(const QString &name, const QString &sessionId, const QString &turnId)
{
    QFile file(m_scripts.filePath(name + QStringLiteral(".jsonl")));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("corvanta-standin: no script %s", qPrintable(file.fileName()));
        return;
    }
    QList<std::pair<int, QJsonObject>> steps;  // delay before the event, the envelope
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QJsonObject step = QJsonDocument::fromJson(line).object();
        if (step.isEmpty())
            continue;
        QJsonObject envelope{{"type", step.value("type")},
                             {"data", fillIds(step.value("data"), sessionId, turnId)},
                             {"session_id", sessionId}};
        if (!step.value("no_turn").toBool())
            envelope.insert("turn_id", step.value("turn_prefix").toString() + turnId);
        steps.append({step.value("delay_ms").toInt(), envelope});
    }
    playSteps(std::move(steps), 0);
}

// One step after another, so that the events keep their order however the
// timers fall.
void DemoService::playSteps(QList<std::pair<int, QJsonObject>> steps, qsizetype next)
{
    if (next >= steps.size())
        return;
    const int delay = steps[next].first;
    QTimer::singleShot(delay, Qt::PreciseTimer, this, [this, steps = std::move(steps), next]() mutable {
        const QByteArray id =
            QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + '-' + QByteArray::number(++m_eventSerial);
        m_server->sendEvent(id, QJsonDocument(steps[next].second).toJson(QJsonDocument::Compact));
        playSteps(std::move(steps), next + 1);
    });
}
