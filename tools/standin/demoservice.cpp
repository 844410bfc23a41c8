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
        m_profile.insert("last_login", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
        return Reply::json(QJsonDocument(QJsonObject{
            {"message", "Signed in"},
            {"access_token", m_accessToken},
            {"refresh_token", m_refreshToken},
            {"csrf_token", newToken("demo-csrf-")},
            {"user", m_profile},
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

    // Profile editing: the patch's keys replace the profile's, null clears one.
    server->route("PATCH", QStringLiteral("/api/auth/profile"), [this](const Request &r) {
        if (!authorised(r))
            return unauthorised();
        static const QStringList editable = {
            "first_name",     "last_name",         "phone",         "company_name",  "designation",
            "bar_council_id", "years_of_practice", "address_line1", "address_line2", "city",
            "state",          "pincode",           "practice_areas"};
        const QJsonObject patch = r.json().object();
        for (auto it = patch.begin(); it != patch.end(); ++it) {
            if (!editable.contains(it.key()))
                return error(422, "invalid_field", "This field cannot be changed");
            if (it.value().isNull())
                m_profile.remove(it.key());
            else
                m_profile.insert(it.key(), it.value());
        }
        return Reply::json(QJsonDocument(QJsonObject{{"user", m_profile}}));
    });

    server->route("POST", QStringLiteral("/api/auth/profile/picture"), [this](const Request &r) {
        if (!authorised(r))
            return unauthorised();
        const standin::FormPart *file = r.part("file");
        if (!file || file->data.isEmpty())
            return error(400, "missing_file", "No picture was sent");
        if (!file->contentType.startsWith("image/"))
            return error(415, "unsupported_type", "The picture must be an image");
        m_picture = file->data;
        m_pictureType = file->contentType;
        const QString url =
            m_server->baseUrl().toString() + QStringLiteral("/api/auth/profile/picture/%1").arg(++m_pictureSerial);
        m_profile.insert("profile_picture_url", url);
        return Reply::json(QJsonDocument(QJsonObject{{"profile_picture_url", url}}));
    });

    // The picture itself, public like a CDN address.
    server->route("GET", QStringLiteral("/api/auth/profile/picture/:serial"), [this](const Request &r) {
        if (m_picture.isEmpty() || r.params.value("serial") != QString::number(m_pictureSerial))
            return error(404, "not_found", "No such picture");
        return Reply::raw(m_picture, m_pictureType);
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
        // Let the acknowledgement reach the client before the turn's events.
        QTimer::singleShot(50, this, [this, sessionId, turnId] { playScript("research-basic", sessionId, turnId); });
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

QJsonObject DemoService::initialProfile()
{
    return {
        {"id", "demo-user-1"},
        {"email", kEmail},
        {"first_name", "Aditi"},
        {"last_name", "Rao"},
        {"full_name", "Aditi Rao"},
        {"role", "member"},
        {"is_active", true},
        {"user_type", "advocate"},
        {"company_name", "Rao & Associates"},
        {"designation", "Advocate"},
        {"bar_council_id", "KAR/2114/2012"},
        {"years_of_practice", 13},
        {"city", "Bengaluru"},
        {"state", "Karnataka"},
        {"pincode", "560001"},
        {"practice_areas", QJsonArray{"Arbitration", "Commercial", "Indirect Tax"}},
        {"created_at", "2025-08-04T09:30:00Z"},
    };
}

// A script is JSON lines: {"delay_ms": N, "type": "...", "data": {...}}. The
// session and turn ids are filled in; each event gets an id like "1700000000000-3".
void DemoService::playScript(const QString &name, const QString &sessionId, const QString &turnId)
{
    QFile file(m_scripts.filePath(name + QStringLiteral(".jsonl")));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("corvanta-standin: no script %s", qPrintable(file.fileName()));
        return;
    }
    int at = 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QJsonObject step = QJsonDocument::fromJson(line).object();
        if (step.isEmpty())
            continue;
        at += step.value("delay_ms").toInt();
        QJsonObject envelope{{"type", step.value("type")}, {"data", step.value("data")}, {"session_id", sessionId}};
        if (!step.value("no_turn").toBool())
            envelope.insert("turn_id", turnId);
        QTimer::singleShot(at, this, [this, envelope] {
            const QByteArray id =
                QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + '-' + QByteArray::number(++m_eventSerial);
            m_server->sendEvent(id, QJsonDocument(envelope).toJson(QJsonDocument::Compact));
        });
    }
}
