#pragma once

#include "standinserver.h"

#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>

// The demo account served by corvanta-standin: sign-in, token refresh, scripted
// research turns on the event stream, and every endpoint of the service with
// plausible data for an advocate in Bengaluru (matters, conversations, vault
// documents, usage on an INR plan, invoices, referrals, skills). Each area of the
// app extends its part here.
class DemoService : public QObject {
    Q_OBJECT
public:
    static constexpr auto kEmail = "advocate@corvanta.demo";
    static constexpr auto kPassword = "corvanta-demo";

    DemoService(standin::Server *server, const QDir &scripts, QObject *parent = nullptr);

    // A one-page PDF with a title and lines of text (ASCII), for vault previews.
    static QByteArray samplePdf(const QString &title, const QStringList &lines);
    // Silence as a WAV file, for read-aloud.
    static QByteArray silentWav(int milliseconds);

    // Scales the delays of scripted events (tests play turns at a fraction of real time).
    void setPace(double factor) { m_pace = factor; }

private:
    using Handler = std::function<standin::Reply(const standin::Request &)>;

    // Routes a handler that answers 401 unless the request carries the demo's access token.
    void routeSignedIn(const QByteArray &method, const QString &pattern, Handler handler);

    void routeAccounts();
    void routePasskeys();
    void routeChat();
    void routeMatters();
    void routeVault();
    void routeAccountInformation();
    void routeAssistance();
    void routeVoice();
    void seed();

    bool authorised(const standin::Request &request) const;
    standin::Reply unauthorised() const;
    standin::Reply signIn();
    static QString scriptFor(const QString &message);
    void playScript(const QString &name, const QString &sessionId, const QString &turnId);
    void playSteps(QList<std::pair<int, QJsonObject>> steps, qsizetype next);
    void sendEnvelope(const QJsonObject &envelope);
    void record(const QJsonObject &envelope);
    void playIntake(const QString &sessionId, qint64 documentId, const QString &fileName);
    QJsonObject boardSession(const QJsonObject &session) const;
    QString url(const QString &path) const;

    standin::Server *m_server;
    QDir m_scripts;
    QString m_accessToken;
    QString m_refreshToken;
    qint64 m_eventSerial = 0;
    int m_sessionSerial = 0;
    int m_turnSerial = 0;
    int m_serial = 100;
    double m_pace = 1.0;

    QJsonObject m_profile;
    QByteArray m_picture;
    QJsonArray m_passkeys;
    QJsonArray m_matters;
    QJsonArray m_sessions;                 // session_id, title, matter_id, last_message_at, message_count
    QHash<QString, QJsonArray> m_history;  // session id -> messages
    QJsonArray m_vault;
    QJsonArray m_announcements;
    QJsonObject m_billing;
    QJsonObject m_referrals;
};
