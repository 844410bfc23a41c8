#pragma once

#include "standinserver.h"

#include <QDir>
#include <QJsonObject>
#include <QList>
#include <QObject>

// The demo account served by corvanta-standin: sign-in, token refresh and
// scripted research turns played on the event stream. Each area of the app
// adds the endpoints it needs here.
class DemoService : public QObject {
    Q_OBJECT
public:
    static constexpr auto kEmail = "advocate@corvanta.demo";
    static constexpr auto kPassword = "corvanta-demo";

    DemoService(standin::Server *server, const QDir &scripts, QObject *parent = nullptr);

private:
    bool authorised(const standin::Request &request) const;
    standin::Reply unauthorised() const;
    static QString scriptFor(const QString &message);
    void playScript(const QString &name, const QString &sessionId, const QString &turnId);
    void playSteps(QList<std::pair<int, QJsonObject>> steps, qsizetype next);
    QJsonObject profile() const;

    standin::Server *m_server;
    QDir m_scripts;
    QString m_accessToken;
    QString m_refreshToken;
    qint64 m_eventSerial = 0;
    int m_sessionSerial = 0;
    int m_turnSerial = 0;
};
