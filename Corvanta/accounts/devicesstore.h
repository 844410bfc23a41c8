#pragma once

// The devices signed in to the user's account. Created once by AppState with
// the shared client; nothing loads it yet, so it stays empty at run time.

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <optional>

class APIClient;

struct SignedInDevice {
    QString id;
    std::optional<QString> userAgent;
    std::optional<QString> ipAddress;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> lastUsed;
    std::optional<QDateTime> expiresAt;

    bool operator==(const SignedInDevice &) const = default;
};

class DevicesStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList devices READ devicesForQml NOTIFY devicesChanged)
    Q_PROPERTY(int totalFilteredOut READ totalFilteredOut NOTIFY totalFilteredOutChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)

public:
    explicit DevicesStore(APIClient &api, QObject *parent = nullptr);

    APIClient &api() const { return m_api; }

    const QList<SignedInDevice> &devices() const { return m_devices; }
    int totalFilteredOut() const { return m_totalFilteredOut; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    Q_INVOKABLE void clearLastError() { setLastError(std::nullopt); }

    // Each setter notifies only when the value changes.
    void setDevices(const QList<SignedInDevice> &devices);
    // Sign-out (UserData): no device, count or error of the signed-in user is kept.
    void forgetUser();
    void setTotalFilteredOut(int count);
    void setLoading(bool loading);
    void setLastError(const std::optional<QString> &error);

    QVariantList devicesForQml() const;
    QString lastErrorText() const { return m_lastError.value_or(QString()); }

Q_SIGNALS:
    void devicesChanged();
    void totalFilteredOutChanged();
    void isLoadingChanged();
    void lastErrorChanged();

private:
    APIClient &m_api;
    QList<SignedInDevice> m_devices;
    int m_totalFilteredOut = 0;
    bool m_isLoading = false;
    std::optional<QString> m_lastError;
};
