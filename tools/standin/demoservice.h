#pragma once

#include "standinserver.h"

#include <QDir>
#include <QJsonObject>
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
    void playScript(const QString &name, const QString &sessionId, const QString &turnId);
    static QJsonObject initialProfile();

    standin::Server *m_server;
    QDir m_scripts;
    QString m_accessToken;
    QString m_refreshToken;
    QJsonObject m_profile = initialProfile();
    QByteArray m_picture;
    QByteArray m_pictureType;
    int m_pictureSerial = 0;
    qint64 m_eventSerial = 0;
    int m_sessionSerial = 0;
    int m_turnSerial = 0;
};
