#include "demoservice.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QTimer>
#include <QUuid>
#include <QtEndian>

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

Reply json(const QJsonObject &object, int status = 200)
{
    return Reply::json(QJsonDocument(object), status);
}

Reply json(const QJsonArray &array)
{
    return Reply::json(QJsonDocument(array));
}

// A moment in the past, as the service writes dates.
QString ago(int days, int hours = 0, int minutes = 0)
{
    const QDateTime at = QDateTime::currentDateTimeUtc().addDays(-days).addSecs(-(hours * 3600 + minutes * 60));
    return at.toString(Qt::ISODateWithMs);
}

QString base64url(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString randomChallenge()
{
    return base64url(QUuid::createUuid().toRfc4122() + QUuid::createUuid().toRfc4122());
}

int indexOf(const QJsonArray &array, const QString &key, const QString &value)
{
    for (qsizetype i = 0; i < array.size(); ++i)
        if (array.at(i).toObject().value(key).toString() == value)
            return int(i);
    return -1;
}

}  // namespace

DemoService::DemoService(standin::Server *server, const QDir &scripts, QObject *parent)
    : QObject(parent), m_server(server), m_scripts(scripts)
{
    seed();
    routeAccounts();
    routePasskeys();
    routeChat();
    routeMatters();
    routeVault();
    routeAccountInformation();
    routeAssistance();
    routeVoice();
}

void DemoService::routeSignedIn(const QByteArray &method, const QString &pattern, Handler handler)
{
    m_server->route(method, pattern, [this, handler = std::move(handler)](const Request &r) {
        if (!authorised(r))
            return unauthorised();
        return handler(r);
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

QString DemoService::url(const QString &path) const
{
    return m_server->baseUrl().toString() + path;
}

// ---------------------------------------------------------------------------
// The demo account's data

void DemoService::seed()
{
    m_profile = {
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
        {"phone", "+91 98450 12345"},
        {"bar_council_id", "KAR/1123/2014"},
        {"years_of_practice", 10},
        {"address_line1", "No. 14, 2nd Floor, Lavelle Road"},
        {"city", "Bengaluru"},
        {"state", "Karnataka"},
        {"pincode", "560001"},
        {"practice_areas", QJsonArray{"Criminal", "Tax", "Civil", "Arbitration"}},
        {"created_at", ago(400)},
        {"last_login", ago(1, 3)},
    };

    m_passkeys = {QJsonObject{
        {"credential_id", "ZGVtby1jcmVkZW50aWFsLTE"},
        {"nickname", "MacBook Pro Touch ID"},
        {"transports", QJsonArray{"internal"}},
        {"aaguid", "adce0002-35bc-c60a-648b-0b25f1f05503"},
        {"created_at", ago(90)},
        {"last_used", ago(1, 3)},
    }};

    m_matters = {
        QJsonObject{{"id", "m-101"},
                    {"title", "Sharma v. State of Maharashtra: anticipatory bail"},
                    {"practice_area", "Criminal"},
                    {"client_name", "Rohit Sharma"},
                    {"case_number", "ABA 1423/2024"},
                    {"status", "active"},
                    {"created_at", ago(21)}},
        QJsonObject{{"id", "m-102"},
                    {"title", "Mehta Textiles: GST show-cause notice"},
                    {"practice_area", "Tax"},
                    {"client_name", "Mehta Textiles Pvt. Ltd."},
                    {"case_number", "DGGI/BZU/SCN/311/2024"},
                    {"status", "active"},
                    {"created_at", ago(14)}},
        QJsonObject{{"id", "m-103"},
                    {"title", "Kapoor family partition suit"},
                    {"practice_area", "Civil"},
                    {"client_name", "Anita Kapoor"},
                    {"case_number", "OS 512/2023"},
                    {"status", "active"},
                    {"created_at", ago(60)}},
        QJsonObject{{"id", "m-104"},
                    {"title", "Infra Builders: Section 34 challenge"},
                    {"practice_area", "Arbitration"},
                    {"client_name", "Infra Builders Ltd."},
                    {"case_number", "Com.AP 88/2024"},
                    {"status", "on_hold"},
                    {"created_at", ago(45)}},
    };

    struct Conversation {
        const char *id;
        const char *matter;
        const char *title;
        int daysAgo;
        const char *question;
        const char *answer;
    };
    const Conversation conversations[] = {
        {"demo-session-a1", "m-101", "Anticipatory bail under Section 482 BNSS: grounds and precedents", 0,
         "What are the grounds for anticipatory bail under Section 482 of the BNSS, and which Supreme Court "
         "precedents should I cite for a first-time accused in a cheating case?",
         "**Anticipatory bail** under Section 482 of the Bharatiya Nagarik Suraksha Sanhita, 2023 (formerly "
         "Section 438 CrPC) may be sought from the Sessions Court or the High Court.\n\n"
         "Grounds the court weighs:\n\n"
         "1. The nature and gravity of the accusation.\n"
         "2. The antecedents of the applicant, including any earlier conviction.\n"
         "3. The possibility of the applicant fleeing from justice.\n"
         "4. Whether the accusation is made to injure or humiliate the applicant.\n\n"
         "Precedents: *Gurbaksh Singh Sibbia v. State of Punjab* (1980) 2 SCC 565 and *Sushila Aggarwal v. "
         "State (NCT of Delhi)* (2020) 5 SCC 1, which holds that protection need not be limited in time."},
        {"demo-session-a2", "m-102", "Reply to GST show-cause notice under Section 74 CGST Act", 1,
         "Draft the outline of a reply to a show-cause notice under Section 74 of the CGST Act alleging "
         "wrongful availment of input tax credit.",
         "An outline of the reply:\n\n"
         "- **Preliminary objections**: the notice does not show fraud, wilful misstatement or suppression, "
         "so the extended period of Section 74 cannot be invoked.\n"
         "- **On merits**: the supplier's invoices, e-way bills and payment through banking channels prove "
         "genuine receipt of goods (Section 16(2)).\n"
         "- **Penalty**: no penalty under Section 74 without intent to evade.\n\n"
         "Rely on *Suncraft Energy v. Assistant Commissioner* (Calcutta HC, 2023)."},
        {"demo-session-a3", "m-103", "Limitation for a partition suit", 3,
         "What is the limitation period for a suit for partition of joint family property?",
         "A suit for partition is governed by **Article 110** of the Limitation Act, 1963: twelve years from "
         "when the exclusion becomes known to the plaintiff. Until there is an ouster, possession of one "
         "co-sharer is possession of all."},
        {"demo-session-a4", "m-104", "Scope of patent illegality under Section 34", 6,
         "How far can a court interfere with a domestic award for patent illegality under Section 34(2A)?",
         "After the 2015 amendment, *patent illegality* must appear on the face of the award. Following "
         "*Ssangyong Engineering v. NHAI* (2019) 15 SCC 131, a mere erroneous application of law or "
         "re-appreciation of evidence is not a ground."},
        {"demo-session-u1", nullptr, "Section 138 NI Act complaint or civil recovery?", 2,
         "My client holds a dishonoured cheque for Rs 8 lakh. Should we file under Section 138 of the NI Act or "
         "a summary suit?",
         "Both remedies can run together. A complaint under **Section 138** must be filed within one month of "
         "the cause of action (15 days after the demand notice). A summary suit under **Order XXXVII CPC** "
         "recovers the money with interest."},
        {"demo-session-u2", nullptr, "RERA complaint for delayed possession in Karnataka", 9,
         "Can a homebuyer claim interest for delayed possession under RERA in Karnataka?",
         "Yes. Under **Section 18** of the Real Estate (Regulation and Development) Act, 2016 an allottee who "
         "stays in the project is entitled to interest for every month of delay, at the rate prescribed by "
         "the Karnataka rules (SBI MCLR plus 2%)."},
        {"demo-session-u3", nullptr, "Puttaswamy on the right to privacy", 16,
         "Summarise the holding in K.S. Puttaswamy v. Union of India (2017).",
         "A nine-judge bench held that **privacy is a fundamental right** under Article 21 and Part III of "
         "the Constitution, overruling *M.P. Sharma* and *Kharak Singh* to that extent. Any restriction must "
         "meet legality, legitimate aim and proportionality."},
    };
    for (const Conversation &c : conversations) {
        const QString created = ago(c.daysAgo, 2);
        const QString answered = ago(c.daysAgo, 1, 58);
        QJsonObject session{
            {"session_id", c.id}, {"title", c.title}, {"last_message_at", answered}, {"message_count", 2}};
        if (c.matter)
            session.insert("matter_id", c.matter);
        m_sessions.append(session);
        const QString turn = QString::fromLatin1(c.id) + QStringLiteral("-t1");
        m_history.insert(QString::fromLatin1(c.id), QJsonArray{
                                                        QJsonObject{{"id", turn + "-q"},
                                                                    {"role", "user"},
                                                                    {"content", c.question},
                                                                    {"turn_id", turn},
                                                                    {"agent_type", "varo"},
                                                                    {"created_at", created}},
                                                        QJsonObject{{"id", turn + "-a"},
                                                                    {"role", "assistant"},
                                                                    {"content", c.answer},
                                                                    {"turn_id", turn},
                                                                    {"agent_type", "varo"},
                                                                    {"created_at", answered},
                                                                    {"feedback_rating", QJsonValue::Null}},
                                                    });
    }

    // A conversation that has every kind of stored row: a shared document, an
    // answer, its generated draft, clarifying questions and the answers to them.
    {
        const QString id = QStringLiteral("demo-session-a5");
        const QString t1 = id + "-t1", t2 = id + "-t2", t3 = id + "-t3";
        m_sessions.append(QJsonObject{{"session_id", id},
                                      {"title", "SLP against the partition decree of the Karnataka High Court"},
                                      {"matter_id", "m-103"},
                                      {"last_message_at", ago(4, 1)},
                                      {"message_count", 7}});
        const auto row = [](const QString &rowId, const char *role, const QString &turn, const QString &created) {
            return QJsonObject{
                {"id", rowId}, {"role", role}, {"turn_id", turn}, {"agent_type", "varo"}, {"created_at", created}};
        };
        QJsonObject question = row(t1 + "-q", "user", t1, ago(4, 3));
        question.insert("content", "Prepare an SLP against the High Court's judgment in RSA 1186/2019 dismissing our "
                                   "second appeal in the partition suit.");
        QJsonObject shared = row(t1 + "-d", "assistant", t1, ago(4, 3));
        shared.insert("content_type", "document_shared");
        shared.insert("metadata", QJsonObject{{"document_id", 4107},
                                              {"filename", "KHC_RSA_1186_2019_judgment.pdf"},
                                              {"url", url("/files/KHC_RSA_1186_2019_judgment.pdf")},
                                              {"file_size_bytes", 184320},
                                              {"file_type", "pdf"}});
        QJsonObject answer = row(t1 + "-a", "assistant", t1, ago(4, 2, 50));
        answer.insert("content", "The draft SLP (Civil) is ready. It raises two questions of law: whether the High "
                                 "Court could reverse concurrent findings on the ouster of a co-sharer in a second "
                                 "appeal under Section 100 CPC, and whether Article 110 of the Limitation Act was "
                                 "misapplied.");
        QJsonObject draft = row(t1 + "-art", "assistant", t1, ago(4, 2, 50));
        draft.insert("content_type", "artifact");
        draft.insert("metadata", QJsonObject{{"artifact_id", "demo-slp-draft-1"},
                                             {"title", "SLP (Civil) against RSA 1186/2019"},
                                             {"content_format", "markdown"},
                                             {"full_content", "# IN THE SUPREME COURT OF INDIA\n\n"
                                                              "**CIVIL APPELLATE JURISDICTION**\n\n"
                                                              "Special Leave Petition (Civil) No. ____ of 2025"},
                                             {"docx_url", url("/files/slp-draft-1.docx")}});
        QJsonObject asked = row(t2 + "-a", "assistant", t2, ago(4, 2, 40));
        asked.insert("content", "Two details before I settle the prayer.");
        asked.insert("content_type", "clarifying_questions");
        asked.insert("metadata",
                     QJsonObject{{"context", "Two details before I settle the prayer."},
                                 {"questions",
                                  QJsonArray{QJsonObject{{"id", "q1"},
                                                         {"question", "Was the SLP filed within 90 days?"},
                                                         {"type", "single_select"},
                                                         {"options", QJsonArray{"Yes", "No, condonation is needed"}},
                                                         {"allow_other", false}},
                                             QJsonObject{{"id", "q2"},
                                                         {"question", "Which interim reliefs?"},
                                                         {"type", "multi_select"},
                                                         {"options", QJsonArray{"Stay of the decree",
                                                                                "Status quo on possession"}},
                                                         {"allow_other", true}}}}});
        QJsonObject answers = row(t3 + "-q", "user", t3, ago(4, 2, 30));
        answers.insert("content", "User answers to clarifying questions:\nWas the SLP filed within 90 days?: No, "
                                  "condonation is needed\nWhich interim reliefs?: Status quo on possession");
        answers.insert("content_type", "clarifying_answers");
        QJsonObject final = row(t3 + "-a", "assistant", t3, ago(4, 1));
        final.insert("content", "I have added an application for condonation of a 41-day delay and a prayer for "
                                "status quo on possession pending the petition.");
        final.insert("feedback_rating", "up");
        m_history.insert(id, QJsonArray{question, shared, answer, draft, asked, answers, final});
    }

    struct Document {
        const char *id;
        const char *fileName;
        const char *title;
        const char *source;
        const char *matter;
        int daysAgo;
        qint64 size;
        const char *summary;
    };
    const Document documents[] = {
        {"v-201", "Bail Application - Sharma.pdf", "Bail application (draft)", "upload", "m-101", 20, 184320,
         "Application for anticipatory bail before the Sessions Court, Mumbai."},
        {"v-202", "FIR 217 of 2024 - Andheri PS.pdf", "FIR No. 217 of 2024", "upload", "m-101", 21, 96256,
         "FIR alleging cheating under Sections 318 and 61 of the BNS."},
        {"v-203", "Show Cause Notice - Mehta Textiles.pdf", "Show-cause notice under Section 74", "upload", "m-102", 13,
         412672, "Notice demanding Rs 1.2 crore of input tax credit with interest and penalty."},
        {"v-204", "Reply to SCN - Section 74.pdf", "Draft reply to show-cause notice", "artifact", "m-102", 1, 65536,
         "Reply on limitation, genuineness of supplies and penalty."},
        {"v-205", "Partition Deed 1998 (scan).pdf", "Partition deed of 1998", "upload", "m-103", 58, 2097152,
         "Registered deed partitioning the Jayanagar property between three brothers."},
        {"v-206", "Research Memo - Patent Illegality.pdf", "Research memo: patent illegality", "artifact", "m-104", 6,
         73728, "Memo on Section 34(2A) after Ssangyong Engineering v. NHAI."},
    };
    for (const Document &d : documents)
        m_vault.append(QJsonObject{
            {"id", d.id},
            {"original_filename", d.fileName},
            {"title", d.title},
            {"status", "ready"},
            {"source", d.source},
            {"file_size_bytes", d.size},
            {"mime_type", "application/pdf"},
            {"created_at", ago(d.daysAgo, 4)},
            {"summary", d.summary},
            {"matter_id", d.matter},
        });

    const QJsonObject announcement{
        {"id", "ann-bnss-citations"},
        {"title", "New criminal laws in answers"},
        {"message",
         "Varo now cites the BNSS, BNS and BSA alongside the CrPC, IPC and Evidence Act for events "
         "after 1 July 2024."},
        {"level", "info"},
        {"dismissed", false},
    };
    m_announcements = {announcement};

    m_billing = {
        {"billing_state", "Karnataka"},
        {"gstin", "29AAPFR1234M1Z5"},
        {"firm_or_chambers", "Rao & Associates"},
        {"has_seen_prompt", true},
    };
    m_referrals = {
        {"code", "ADITI7Q2"}, {"qualified_count", 2},  {"six_month_count", 1},
        {"total_count", 3},   {"unlocked", false},     {"unlocked_at", QJsonValue::Null},
        {"required", 3},      {"has_referrer", false},
    };
}

// ---------------------------------------------------------------------------
// Accounts

Reply DemoService::signIn()
{
    m_accessToken = newToken("demo-access-");
    m_refreshToken = newToken("demo-refresh-");
    m_profile.insert("last_login", ago(0));
    return json(QJsonObject{
        {"message", "Signed in"},
        {"access_token", m_accessToken},
        {"refresh_token", m_refreshToken},
        {"csrf_token", newToken("demo-csrf-")},
        {"user", m_profile},
    });
}

void DemoService::routeAccounts()
{
    m_server->route("POST", QStringLiteral("/api/auth/login"), [this](const Request &r) {
        const QJsonObject body = r.json().object();
        if (body.value("email").toString() != QLatin1String(kEmail) ||
            body.value("password").toString() != QLatin1String(kPassword))
            return error(401, "invalid_credentials", "Invalid email or password");
        return signIn();
    });

    m_server->route("POST", QStringLiteral("/api/auth/refresh"), [this](const Request &r) {
        if (m_refreshToken.isEmpty() || r.json().object().value("refresh_token").toString() != m_refreshToken)
            return error(401, "invalid_refresh_token", "Refresh token is invalid or expired");
        m_accessToken = newToken("demo-access-");
        return json(QJsonObject{{"access_token", m_accessToken}});
    });

    m_server->route("POST", QStringLiteral("/api/auth/logout"), [this](const Request &) {
        m_accessToken.clear();
        m_refreshToken.clear();
        return Reply::empty(204);
    });

    routeSignedIn("PATCH", QStringLiteral("/api/auth/profile"), [this](const Request &r) {
        const QJsonObject patch = r.json().object();
        for (auto it = patch.begin(); it != patch.end(); ++it) {
            if (it.value().isNull())
                m_profile.remove(it.key());
            else
                m_profile.insert(it.key(), it.value());
        }
        return json(QJsonObject{{"user", m_profile}});
    });

    routeSignedIn("POST", QStringLiteral("/api/auth/profile/picture"), [this](const Request &r) {
        const standin::FormPart *file = r.part("file");
        if (!file || file->data.isEmpty())
            return error(400, "missing_file", "Attach a picture as the form field \"file\"");
        m_picture = file->data;
        const QString address = url(QStringLiteral("/media/profile-picture-%1").arg(++m_serial));
        m_profile.insert("profile_picture_url", address);
        return json(QJsonObject{{"profile_picture_url", address}});
    });

    // The uploaded picture, public like a CDN link.
    m_server->route("GET", QStringLiteral("/media/:name"), [this](const Request &) {
        if (m_picture.isEmpty())
            return error(404, "not_found", "No picture");
        return Reply::raw(m_picture, "image/png");
    });
}

void DemoService::routePasskeys()
{
    routeSignedIn("GET", QStringLiteral("/api/auth/webauthn/credentials"), [this](const Request &) {
        return json(QJsonObject{{"credentials", m_passkeys}});
    });

    routeSignedIn("DELETE", QStringLiteral("/api/auth/webauthn/credentials/:id"), [this](const Request &r) {
        const int at = indexOf(m_passkeys, "credential_id", r.params.value("id"));
        if (at < 0)
            return error(404, "not_found", "No such passkey");
        m_passkeys.removeAt(at);
        return Reply::empty(204);
    });

    routeSignedIn("POST", QStringLiteral("/api/auth/webauthn/register/options"), [this](const Request &) {
        QJsonArray exclude;
        for (const QJsonValue &p : std::as_const(m_passkeys))
            exclude.append(QJsonObject{{"id", p.toObject().value("credential_id")}, {"type", "public-key"}});
        return json(QJsonObject{
            {"handle", newToken("reg-")},
            {"options",
             QJsonObject{
                 {"rp", QJsonObject{{"id", "corvanta.app"}, {"name", "Corvanta"}}},
                 {"user",
                  QJsonObject{{"id", base64url("demo-user-1")}, {"name", kEmail}, {"displayName", "Aditi Rao"}}},
                 {"challenge", randomChallenge()},
                 {"excludeCredentials", exclude},
             }},
        });
    });

    routeSignedIn("POST", QStringLiteral("/api/auth/webauthn/register/verify"), [this](const Request &r) {
        const QJsonObject body = r.json().object();
        const QJsonObject credential = body.value("credential").toObject();
        if (body.value("handle").toString().isEmpty() || credential.value("rawId").toString().isEmpty())
            return error(400, "invalid_credential", "The passkey could not be verified");
        QJsonObject stored{{"credential_id", credential.value("rawId")},
                           {"transports", body.value("transports").isArray() ? body.value("transports")
                                                                             : QJsonValue(QJsonArray{"internal"})},
                           {"created_at", ago(0)}};
        if (body.contains("nickname"))
            stored.insert("nickname", body.value("nickname"));
        m_passkeys.append(stored);
        return json(QJsonObject{{"message", "Passkey registered"}});
    });

    m_server->route("POST", QStringLiteral("/api/auth/webauthn/authenticate/options"), [this](const Request &r) {
        const QString email = r.json().object().value("email").toString();
        QJsonArray allow;
        if (email.isEmpty() || email == QLatin1String(kEmail))
            for (const QJsonValue &p : std::as_const(m_passkeys))
                allow.append(QJsonObject{{"id", p.toObject().value("credential_id")}, {"type", "public-key"}});
        return json(QJsonObject{
            {"handle", newToken("auth-")},
            {"options", QJsonObject{{"challenge", randomChallenge()},
                                    {"rp_id", "corvanta.app"},
                                    {"allow_credentials", allow},
                                    {"user_verification", "preferred"}}},
        });
    });

    m_server->route("POST", QStringLiteral("/api/auth/webauthn/authenticate/verify"), [this](const Request &r) {
        const QJsonObject credential = r.json().object().value("credential").toObject();
        if (indexOf(m_passkeys, "credential_id", credential.value("rawId").toString()) < 0)
            return error(401, "unknown_credential", "This passkey is not registered");
        return signIn();
    });
}

// ---------------------------------------------------------------------------
// Research chat and the conversation list

QJsonObject DemoService::boardSession(const QJsonObject &session) const
{
    QJsonObject out = session;
    out.remove("matter_id");
    return out;
}

void DemoService::routeChat()
{
    m_server->route("GET", QStringLiteral("/api/events"), [this](const Request &r) {
        if (m_accessToken.isEmpty() || r.queryValue("access_token") != m_accessToken)
            return unauthorised();
        return Reply::eventStream();
    });

    routeSignedIn("POST", QStringLiteral("/api/research"), [this](const Request &r) {
        const QJsonObject body = r.json().object();
        QString sessionId = body.value("session_id").toString();
        const QString message = body.value("message").toString();
        if (sessionId.isEmpty()) {
            sessionId = QStringLiteral("demo-session-%1").arg(++m_sessionSerial);
            m_sessions.prepend(QJsonObject{{"session_id", sessionId},
                                           {"title", message.left(80)},
                                           {"last_message_at", ago(0)},
                                           {"message_count", 0}});
        }
        const QString turnId = QStringLiteral("demo-turn-%1").arg(++m_turnSerial);
        QJsonArray &history = m_history[sessionId];
        history.append(QJsonObject{{"id", turnId + "-q"},
                                   {"role", "user"},
                                   {"content", message},
                                   {"turn_id", turnId},
                                   {"agent_type", "varo"},
                                   {"created_at", ago(0)}});
        if (const int at = indexOf(m_sessions, "session_id", sessionId); at >= 0) {
            QJsonObject session = m_sessions.at(at).toObject();
            session.insert("message_count", history.size());
            session.insert("last_message_at", ago(0));
            m_sessions.replace(at, session);
        }
        // Let the acknowledgement reach the client before the turn's events.
        const QString script = scriptFor(message);
        QTimer::singleShot(50, this, [this, script, sessionId, turnId] { playScript(script, sessionId, turnId); });
        return json(QJsonObject{{"session_id", sessionId}, {"turn_id", turnId}});
    });

    routeSignedIn("GET", QStringLiteral("/api/conversations/session/:id"), [this](const Request &r) {
        const QString id = r.params.value("id");
        if (!m_history.contains(id))
            return error(404, "not_found", "Conversation not found");
        return json(QJsonObject{{"session_id", id}, {"messages", m_history.value(id)}});
    });

    routeSignedIn("DELETE", QStringLiteral("/api/conversations/session/:id"), [this](const Request &r) {
        const QString id = r.params.value("id");
        const int at = indexOf(m_sessions, "session_id", id);
        if (at < 0)
            return error(404, "not_found", "Conversation not found");
        m_sessions.removeAt(at);
        m_history.remove(id);
        return Reply::empty(204);
    });

    routeSignedIn("POST", QStringLiteral("/api/feedback"), [this](const Request &r) {
        const QJsonObject body = r.json().object();
        QJsonArray &history = m_history[body.value("session_id").toString()];
        for (qsizetype i = 0; i < history.size(); ++i) {
            QJsonObject row = history.at(i).toObject();
            if (row.value("turn_id") == body.value("turn_id") && row.value("role") == QLatin1String("assistant")) {
                row.insert("feedback_rating", body.contains("rating") ? body.value("rating") : QJsonValue());
                history.replace(i, row);
            }
        }
        return Reply::empty(204);
    });

    routeSignedIn("POST", QStringLiteral("/api/documents/stage"), [this](const Request &r) {
        const standin::FormPart *file = r.part("file");
        if (!file)
            return error(400, "missing_file", "Attach the document as the form field \"file\"");
        const standin::FormPart *session = r.part("session_id");
        const QString sessionId =
            session ? QString::fromUtf8(session->data) : QStringLiteral("demo-session-%1").arg(++m_sessionSerial);
        const qint64 stagingId = ++m_serial;
        const QString fileName = file->fileName;
        QTimer::singleShot(0, this, [this, sessionId, stagingId, fileName] { playIntake(sessionId, stagingId, fileName); });
        return json(QJsonObject{
            {"staging_id", stagingId},
            {"session_id", sessionId},
            {"original_filename", file->fileName},
            {"file_size_bytes", file->data.size()},
            {"content_type", QString::fromLatin1(file->contentType)},
        });
    });

    routeSignedIn("GET", QStringLiteral("/api/matters/board"), [this](const Request &r) {
        const int limit = r.hasQuery("unassigned_limit") ? r.queryValue("unassigned_limit").toInt() : 200;
        QJsonArray matters;
        for (const QJsonValue &m : std::as_const(m_matters)) {
            const QJsonObject matter = m.toObject();
            QJsonArray sessions;
            for (const QJsonValue &s : std::as_const(m_sessions))
                if (s.toObject().value("matter_id") == matter.value("id"))
                    sessions.append(boardSession(s.toObject()));
            matters.append(
                QJsonObject{{"id", matter.value("id")}, {"title", matter.value("title")}, {"sessions", sessions}});
        }
        QJsonArray unassigned;
        for (const QJsonValue &s : std::as_const(m_sessions))
            if (!s.toObject().contains("matter_id") && unassigned.size() < limit)
                unassigned.append(boardSession(s.toObject()));
        return json(QJsonObject{{"matters", matters}, {"unassigned", QJsonObject{{"sessions", unassigned}}}});
    });

    routeSignedIn("GET", QStringLiteral("/api/announcements/active"), [this](const Request &) {
        QJsonArray active;
        for (const QJsonValue &a : std::as_const(m_announcements))
            if (!a.toObject().value("dismissed").toBool())
                active.append(a);
        return json(QJsonObject{{"announcements", active}, {"active", active}});
    });

    routeSignedIn("POST", QStringLiteral("/api/announcements/:id/dismiss"), [this](const Request &r) {
        const int at = indexOf(m_announcements, "id", r.params.value("id"));
        if (at < 0)
            return error(404, "not_found", "No such announcement");
        QJsonObject a = m_announcements.at(at).toObject();
        a.insert("dismissed", true);
        m_announcements.replace(at, a);
        return Reply::empty(204);
    });
}

// ---------------------------------------------------------------------------
// Matters

void DemoService::routeMatters()
{
    routeSignedIn("GET", QStringLiteral("/api/matters"), [this](const Request &) {
        return json(QJsonObject{{"matters", m_matters}});
    });

    routeSignedIn("POST", QStringLiteral("/api/matters"), [this](const Request &r) {
        const QJsonObject body = r.json().object();
        const QString title = body.value("title").toString().trimmed();
        if (title.isEmpty())
            return error(422, "invalid_title", "A matter needs a title");
        QJsonObject matter{{"id", QStringLiteral("m-%1").arg(++m_serial)},
                           {"title", title},
                           {"status", "active"},
                           {"created_at", ago(0)}};
        for (const char *key : {"practice_area", "client_name"})
            if (body.value(key).isString())
                matter.insert(key, body.value(key));
        m_matters.prepend(matter);
        return json(QJsonObject{{"matter", matter}}, 201);
    });

    routeSignedIn("PUT", QStringLiteral("/api/matters/:id"), [this](const Request &r) {
        const int at = indexOf(m_matters, "id", r.params.value("id"));
        if (at < 0)
            return error(404, "not_found", "Matter not found");
        QJsonObject matter = m_matters.at(at).toObject();
        matter.insert("title", r.json().object().value("title"));
        m_matters.replace(at, matter);
        return json(QJsonObject{{"matter", matter}});
    });

    routeSignedIn("DELETE", QStringLiteral("/api/matters/:id"), [this](const Request &r) {
        const QString id = r.params.value("id");
        const int at = indexOf(m_matters, "id", id);
        if (at < 0)
            return error(404, "not_found", "Matter not found");
        m_matters.removeAt(at);
        for (qsizetype i = 0; i < m_sessions.size(); ++i) {
            QJsonObject s = m_sessions.at(i).toObject();
            if (s.value("matter_id") == id) {
                s.remove("matter_id");
                m_sessions.replace(i, s);
            }
        }
        return Reply::empty(204);
    });

    routeSignedIn("POST", QStringLiteral("/api/matters/:id/merge"), [this](const Request &r) {
        const QString into = r.params.value("id");
        const QString source = r.json().object().value("source_matter_id").toString();
        const int from = indexOf(m_matters, "id", source);
        if (indexOf(m_matters, "id", into) < 0 || from < 0 || source == into)
            return error(404, "not_found", "Matter not found");
        m_matters.removeAt(from);
        for (qsizetype i = 0; i < m_sessions.size(); ++i) {
            QJsonObject s = m_sessions.at(i).toObject();
            if (s.value("matter_id") == source) {
                s.insert("matter_id", into);
                m_sessions.replace(i, s);
            }
        }
        return Reply::empty(204);
    });

    routeSignedIn("POST", QStringLiteral("/api/matters/:id/sessions"), [this](const Request &r) {
        const QString matter = r.params.value("id");
        if (indexOf(m_matters, "id", matter) < 0)
            return error(404, "not_found", "Matter not found");
        for (const QJsonValue &id : r.json().object().value("session_ids").toArray()) {
            const int at = indexOf(m_sessions, "session_id", id.toString());
            if (at < 0)
                continue;
            QJsonObject s = m_sessions.at(at).toObject();
            s.insert("matter_id", matter);
            m_sessions.replace(at, s);
        }
        return Reply::empty(204);
    });

    routeSignedIn("DELETE", QStringLiteral("/api/matters/:id/sessions/:session"), [this](const Request &r) {
        const int at = indexOf(m_sessions, "session_id", r.params.value("session"));
        if (at < 0)
            return error(404, "not_found", "Conversation not found");
        QJsonObject s = m_sessions.at(at).toObject();
        s.remove("matter_id");
        m_sessions.replace(at, s);
        return Reply::empty(204);
    });
}

// ---------------------------------------------------------------------------
// Vault

void DemoService::routeVault()
{
    routeSignedIn("GET", QStringLiteral("/api/vault/files"), [this](const Request &) {
        return json(QJsonObject{{"files", m_vault}, {"total", m_vault.size()}});
    });

    routeSignedIn("DELETE", QStringLiteral("/api/vault/files/:id"), [this](const Request &r) {
        const int at = indexOf(m_vault, "id", r.params.value("id"));
        if (at < 0)
            return error(404, "not_found", "Document not found");
        m_vault.removeAt(at);
        return Reply::empty(204);
    });

    routeSignedIn("GET", QStringLiteral("/api/vault/files/:id/content"), [this](const Request &r) {
        const int at = indexOf(m_vault, "id", r.params.value("id"));
        if (at < 0)
            return error(404, "not_found", "Document not found");
        const QJsonObject doc = m_vault.at(at).toObject();
        const QString name = doc.value("original_filename").toString();
        return Reply::raw(samplePdf(doc.value("title").toString(),
                                    {doc.value("summary").toString(), QString(),
                                     QStringLiteral("Sample document served by the Corvanta stand-in.")}),
                          "application/pdf")
            .withHeader("Content-Disposition", "inline; filename=\"" + name.toUtf8() + "\"");
    });
}

// ---------------------------------------------------------------------------
// Usage, billing, invoices, referrals

void DemoService::routeAccountInformation()
{
    routeSignedIn("GET", QStringLiteral("/api/account/usage"), [this](const Request &) {
        const QDate today = QDate::currentDate();
        const QDate start(today.year(), today.month(), 1);
        const QDate end = start.addMonths(1).addDays(-1);
        const qint64 granted = 2'000'000;
        const qint64 used = 760'000;
        return json(QJsonObject{
            {"period_start", start.toString(Qt::ISODate)},
            {"period_end", end.toString(Qt::ISODate)},
            {"days_until_reset", today.daysTo(end) + 1},
            {"credits_used", used},
            {"credits_limit", granted},
            {"percent_used", 38.0},
            {"message_count", 142 + m_turnSerial},
            {"stats",
             QJsonObject{{"conversations", m_sessions.size()}, {"documents", m_vault.size()}, {"artifacts", 2}}},
            {"subscription", QJsonObject{{"has_subscription", true},
                                         {"subscription_remaining", granted - used},
                                         {"subscription_used", used},
                                         {"tokens_granted", granted},
                                         {"topup_remaining", 250'000},
                                         {"total_remaining", granted - used + 250'000},
                                         {"percent_used", 38.0},
                                         {"plan_slug", "professional"},
                                         {"plan_name", "Professional"}}},
        });
    });

    routeSignedIn("GET", QStringLiteral("/api/account/invoices"), [this](const Request &r) {
        const QDate today = QDate::currentDate();
        struct Invoice {
            const char *kind;
            const char *number;
            int monthsAgo;
            const char *description;
            int amount;
            const char *status;
        };
        const Invoice invoices[] = {
            {"subscription", "CVT/2025-26/00412", 0, "Professional plan, monthly (incl. 18% GST)", 5899, "paid"},
            {"topup", "CVT/2025-26/00377", 1, "Token top-up, 2,50,000 tokens (incl. 18% GST)", 1769, "paid"},
            {"subscription", "CVT/2025-26/00298", 1, "Professional plan, monthly (incl. 18% GST)", 5899, "paid"},
            {"refund", "CVT/2025-26/CN-014", 2, "Refund of duplicate top-up", -1769, "refunded"},
            {"subscription", "CVT/2025-26/00187", 2, "Professional plan, monthly (incl. 18% GST)", 5899, "paid"},
        };
        const int limit = r.hasQuery("limit") ? r.queryValue("limit").toInt() : 50;
        QJsonArray rows;
        for (const Invoice &i : invoices) {
            if (rows.size() >= limit)
                break;
            const QString number = QString::fromLatin1(i.number);
            rows.append(QJsonObject{
                {"kind", i.kind},
                {"invoice_number", number},
                {"invoice_date", QDate(today.year(), today.month(), 1).addMonths(-i.monthsAgo).toString(Qt::ISODate)},
                {"description", i.description},
                {"amount_inr", i.amount},
                {"status", i.status},
                {"pdf_url", url(QStringLiteral("/media/invoices/") + QString(number).replace(u'/', u'-') + ".pdf")},
            });
        }
        return json(rows);
    });

    m_server->route("GET", QStringLiteral("/media/invoices/:name"), [](const Request &r) {
        return Reply::raw(samplePdf(QStringLiteral("Tax invoice ") + r.params.value("name"),
                                    {QStringLiteral("Corvanta Legal Research Pvt. Ltd., Bengaluru"),
                                     QStringLiteral("GSTIN 29AAHCC1234F1Z9"), QString(),
                                     QStringLiteral("Billed to: Rao & Associates, GSTIN 29AAPFR1234M1Z5")}),
                          "application/pdf");
    });

    routeSignedIn("GET", QStringLiteral("/api/account/billing-details"),
                  [this](const Request &) { return json(m_billing); });

    routeSignedIn("PATCH", QStringLiteral("/api/account/billing-details"), [this](const Request &r) {
        const QJsonObject patch = r.json().object();
        const QString gstin = patch.value("gstin").toString();
        if (!gstin.isEmpty() && gstin.size() != 15)
            return error(422, "invalid_gstin", "A GSTIN has 15 characters");
        for (const char *key : {"billing_state", "gstin", "firm_or_chambers"})
            if (patch.value(key).isString())
                m_billing.insert(key, patch.value(key));
        m_billing.insert("has_seen_prompt", true);
        return json(m_billing);
    });

    routeSignedIn("GET", QStringLiteral("/api/referrals/me"), [this](const Request &) { return json(m_referrals); });

    routeSignedIn("POST", QStringLiteral("/api/referrals/redeem-code"), [this](const Request &r) {
        const QString code = r.json().object().value("code").toString().trimmed().toUpper();
        if (code.isEmpty())
            return error(422, "invalid_code", "Enter a referral code");
        if (code == m_referrals.value("code").toString())
            return error(400, "own_code", "You cannot use your own referral code");
        if (m_referrals.value("has_referrer").toBool())
            return error(409, "already_referred", "A referrer is already on file");
        m_referrals.insert("has_referrer", true);
        return json(QJsonObject{{"status", "redeemed"}});
    });
}

// ---------------------------------------------------------------------------
// Assistance and issue reports

void DemoService::routeAssistance()
{
    routeSignedIn("GET", QStringLiteral("/api/skills-catalog"), [](const Request &) {
        const auto skill = [](int id, const char *title, const char *description, const char *helper, const char *icon,
                              const char *prompt) {
            return QJsonObject{{"id", id},
                               {"title", title},
                               {"description", description},
                               {"helper_text", helper},
                               {"icon", icon},
                               {"prompt_template", prompt},
                               {"is_clickable", true}};
        };
        return json(QJsonArray{
            QJsonObject{
                {"name", "Research"},
                {"skills",
                 QJsonArray{
                     skill(1, "Case law search", "Find Supreme Court and High Court judgments.",
                           "Name the issue and the court.", "search",
                           "Find recent judgments on [issue] from [court], with citations."),
                     skill(2, "Explain a provision", "A plain account of a section and its cases.",
                           "Give the Act and the section.", "book-open",
                           "Explain Section [number] of the [Act] with leading cases."),
                     skill(3, "Old law to new law", "Map IPC, CrPC and Evidence Act sections.", "Give the old section.",
                           "scale", "What is the BNS, BNSS or BSA equivalent of [old section]?"),
                 }}},
            QJsonObject{{"name", "Drafting"},
                        {"skills",
                         QJsonArray{
                             skill(4, "Legal notice", "A notice under Section 138 NI Act or for recovery.",
                                   "Add the parties and amounts.", "file-text",
                                   "Draft a legal notice to [party] demanding [amount] for [reason]."),
                             skill(5, "Bail application", "Regular or anticipatory bail.", "Add the FIR details.",
                                   "gavel", "Draft an anticipatory bail application for [client] in FIR [number]."),
                         }}},
            QJsonObject{{"name", "Review"},
                        {"skills",
                         QJsonArray{
                             skill(6, "Contract risk review", "Flag one-sided clauses and missing terms.",
                                   "Upload the contract first.", "file-check",
                                   "Review the attached contract for risks to [party]."),
                         }}},
        });
    });

    routeSignedIn("POST", QStringLiteral("/api/user-issues"), [this](const Request &r) {
        if (r.json().object().value("description").toString().trimmed().isEmpty())
            return error(422, "invalid_description", "Describe the issue");
        return json(QJsonObject{{"status", "received"}, {"id", ++m_serial}, {"reported_at", ago(0)}}, 201);
    });
}

// ---------------------------------------------------------------------------
// Voice

void DemoService::routeVoice()
{
    routeSignedIn("POST", QStringLiteral("/api/voice/transcribe"), [](const Request &r) {
        if (!r.part("audio"))
            return error(400, "missing_audio", "Attach the recording as the form field \"audio\"");
        return json(QJsonObject{
            {"formatted_prompt", "What are the grounds for anticipatory bail under Section 482 of the BNSS?"},
            {"raw_transcript", "what are the grounds for anticipatory bail under section four eighty two of bnss"},
        });
    });

    routeSignedIn("POST", QStringLiteral("/api/voice/speak"), [](const Request &r) {
        QString text = r.json().object().value("text").toString().simplified().left(500);
        const int ms = int(qBound(400, int(text.size()) * 60, 8000));
        return Reply::raw(silentWav(ms), "audio/wav").withHeader("X-Spoken-Text", text.toUtf8());
    });
}

// ---------------------------------------------------------------------------
// The research script player

// Which scripted turn answers a message: a word in it picks one, else the basic
// research turn.
QString DemoService::scriptFor(const QString &message)
{
    const QString text = message.toLower();
    if (text.contains(u"slp") || text.contains(u"special leave"))
        return QStringLiteral("research-slp");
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
    const int delay = int(steps[next].first * m_pace);
    QTimer::singleShot(delay, Qt::PreciseTimer, this, [this, steps = std::move(steps), next]() mutable {
        record(steps[next].second);
        sendEnvelope(steps[next].second);
        playSteps(std::move(steps), next + 1);
    });
}

void DemoService::sendEnvelope(const QJsonObject &envelope)
{
    const QByteArray id =
        QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + '-' + QByteArray::number(++m_eventSerial);
    m_server->sendEvent(id, QJsonDocument(envelope).toJson(QJsonDocument::Compact));
}

// What a played turn leaves in its conversation's history, as the service stores
// it: the final answer, and the rows of artifacts, shared documents and questions.
void DemoService::record(const QJsonObject &envelope)
{
    const QString type = envelope.value("type").toString();
    const QJsonObject data = envelope.value("data").toObject();
    const QString sessionId = envelope.value("session_id").toString();
    const QString turnId = envelope.value("turn_id").toString();
    if (sessionId.isEmpty() || turnId.isEmpty() || turnId.contains(u"::"))
        return;
    QJsonObject row{{"id", QStringLiteral("%1-r%2").arg(turnId).arg(++m_serial)},
                    {"role", "assistant"},
                    {"turn_id", turnId},
                    {"agent_type", "varo"},
                    {"created_at", ago(0)}};
    if (type == u"message" && !data.value("delta").toBool()) {
        row.insert("content", data.value("content").toString());
    } else if (type == u"artifact_ready") {
        row.insert("content_type", "artifact");
        row.insert("metadata", QJsonObject{{"artifact_id", data.value("artifact_id")},
                                           {"title", data.value("title")},
                                           {"content_format", data.value("content_type")},
                                           {"full_content", data.value("content")},
                                           {"pdf_url", data.value("pdf_url")},
                                           {"docx_url", data.value("docx_url")}});
    } else if (type == u"document_shared") {
        row.insert("content_type", "document_shared");
        row.insert("metadata", data);
    } else if (type == u"clarifying_questions") {
        row.insert("content", data.value("context").toString());
        row.insert("content_type", "clarifying_questions");
        row.insert("metadata", data);
    } else {
        return;
    }
    m_history[sessionId].append(row);
    if (const int at = indexOf(m_sessions, "session_id", sessionId); at >= 0) {
        QJsonObject session = m_sessions.at(at).toObject();
        session.insert("message_count", m_history.value(sessionId).size());
        session.insert("last_message_at", ago(0));
        m_sessions.replace(at, session);
    }
}

// The service reads a staged document and reports it on the stream: intake
// started, extraction, its reasoning in pieces, then what it found.
void DemoService::playIntake(const QString &sessionId, qint64 documentId, const QString &fileName)
{
    const QString name = fileName.toLower();
    QString type = QStringLiteral("legal_document");
    QJsonArray parties;
    if (name.contains(u"sale")) {
        type = QStringLiteral("sale_deed");
        parties = {"Vendor", "Purchaser"};
    } else if (name.contains(u"lease") || name.contains(u"rent")) {
        type = QStringLiteral("lease_deed");
        parties = {"Lessor", "Lessee"};
    } else if (name.contains(u"order") || name.contains(u"judgment")) {
        type = QStringLiteral("court_order");
        parties = {"Appellant", "Respondent"};
    } else if (name.contains(u"fir")) {
        type = QStringLiteral("first_information_report");
        parties = {"Complainant"};
    }
    const QString doc = QString::number(documentId);
    const auto envelope = [&](const char *eventType, const QString &turn, const QJsonObject &data) {
        return QJsonObject{{"type", eventType}, {"session_id", sessionId}, {"turn_id", turn}, {"data", data}};
    };
    QJsonObject ready{{"document_id", documentId}, {"filename", fileName}};
    QJsonObject metadata{{"document_type", type}};
    if (!parties.isEmpty())
        metadata.insert("parties", parties);
    ready.insert("metadata", metadata);
    QList<std::pair<int, QJsonObject>> steps{
        {300, envelope("intake_started", "stage-" + doc,
                       {{"document_ids", QJsonArray{documentId}}, {"filenames", QJsonArray{fileName}}})},
        {200, envelope("document_processing", "doc-" + doc,
                       {{"document_id", documentId}, {"filename", fileName}, {"status", "extracting"}})},
        {400, envelope("thinking", "doc-intake-" + doc,
                       {{"message", "Reading " + fileName + ": identifying the instrument and its parties. "},
                        {"delta", true}})},
        {300, envelope("thinking", "doc-intake-" + doc,
                       {{"message", "Recitals, schedule of property and execution clauses found."}, {"delta", true}})},
        {400, envelope("document_ready", "doc-" + doc, ready)},
    };
    playSteps(std::move(steps), 0);
}

// ---------------------------------------------------------------------------
// Sample files

QByteArray DemoService::samplePdf(const QString &title, const QStringList &lines)
{
    const auto escape = [](const QString &text) {
        QByteArray out;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u == u'(' || u == u')' || u == u'\\')
                out += '\\';
            out += (u >= 0x20 && u < 0x7f) ? char(u) : '-';
        }
        return out;
    };
    QByteArray content = "BT /F1 18 Tf 72 770 Td (" + escape(title) + ") Tj /F1 11 Tf";
    for (const QString &line : lines)
        content += " 0 -22 Td (" + escape(line) + ") Tj";
    content += " ET";

    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

QByteArray DemoService::silentWav(int milliseconds)
{
    constexpr quint32 rate = 22050;
    const quint32 samples = rate * quint32(milliseconds) / 1000;
    const quint32 dataBytes = samples * 2;
    QByteArray wav;
    const auto u32 = [&wav](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    const auto u16 = [&wav](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    wav += "RIFF";
    u32(36 + dataBytes);
    wav += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav += "data";
    u32(dataBytes);
    wav.append(QByteArray(qsizetype(dataBytes), '\0'));
    return wav;
}
