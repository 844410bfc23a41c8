#pragma once

// UsageStore: the signed-in account's token usage in the current period, its
// activity counts, its plan and its token balances, from GET /api/account/usage.
// Refreshed after a sign-in, each time the dashboard comes on screen, and on the
// stream's final answers and token warnings. In the developer sign-in mode it
// serves fixed sample values and sends nothing. forgetUser() empties it at
// sign-out.

#include <QCoroTask>
#include <QDate>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <optional>

class APIClient;
class EventTransformer;
struct UsageResponse;

// Every figure of the store; one refresh changes them together.
struct UsageValues {
    qint64 creditsUsed = 0;
    std::optional<qint64> creditsLimit;
    std::optional<double> percentUsed;
    qint64 messageCount = 0;
    qint64 daysUntilReset = 0;
    std::optional<QDate> periodStart;
    std::optional<QDate> periodEnd;
    qint64 conversations = 0;
    qint64 documents = 0;
    qint64 artifacts = 0;
    bool hasSubscription = false;
    std::optional<QString> planSlug;
    std::optional<QString> planName;
    qint64 topupRemaining = 0;
    qint64 subscriptionRemaining = 0;
    qint64 tokensGranted = 0;
    qint64 totalRemaining = 0;

    bool operator==(const UsageValues &) const = default;

    // The reply's values; the period dates are calendar dates, nullopt when absent or not "yyyy-MM-dd".
    static UsageValues fromResponse(const UsageResponse &reply);
    // The developer sign-in mode's sample, around `today`; keeps `previous`'s
    // tokensGranted and totalRemaining.
    static UsageValues sample(const QDate &today, const UsageValues &previous);
};

class UsageStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AppState owns the usage store")

    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)
    // The counts reach QML as numbers (exact below 2^53): QML's tools know no
    // 64-bit integer type.
    Q_PROPERTY(double creditsUsed READ creditsUsed NOTIFY valuesChanged)
    Q_PROPERTY(QVariant creditsLimit READ creditsLimitValue NOTIFY valuesChanged)
    Q_PROPERTY(double messageCount READ messageCount NOTIFY valuesChanged)
    Q_PROPERTY(double daysUntilReset READ daysUntilReset NOTIFY valuesChanged)
    Q_PROPERTY(bool hasSubscription READ hasSubscription NOTIFY valuesChanged)
    Q_PROPERTY(double totalRemaining READ totalRemaining NOTIFY valuesChanged)
    Q_PROPERTY(QUuid subscription READ subscription CONSTANT)

public:
    static constexpr auto kPath = "/api/account/usage";

    // Without a transformer the store registers for no events.
    explicit UsageStore(APIClient *api, EventTransformer *transformer = nullptr, QObject *parent = nullptr);

    const UsageValues &values() const { return m_values; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    Q_INVOKABLE void clearLastError() { setLastError(std::nullopt); }
    QUuid subscription() const { return m_subscription.value_or(QUuid()); }

    qint64 creditsUsed() const { return m_values.creditsUsed; }
    qint64 messageCount() const { return m_values.messageCount; }
    qint64 daysUntilReset() const { return m_values.daysUntilReset; }
    bool hasSubscription() const { return m_values.hasSubscription; }
    qint64 totalRemaining() const { return m_values.totalRemaining; }

    // Never throws: the outcome is in the values, isLoading and lastError.
    QCoro::Task<> refresh();
    Q_INVOKABLE void startRefresh() { refresh(); }

    // Sign-out: back to the values after creation, nothing loading, no error.
    void forgetUser();

Q_SIGNALS:
    void valuesChanged();
    void isLoadingChanged();
    void lastErrorChanged();

private:
    void setValues(const UsageValues &values);
    void setLoading(bool loading);
    void setLastError(const std::optional<QString> &error);
    QString lastErrorText() const { return m_lastError.value_or(QString()); }
    QVariant creditsLimitValue() const;

    APIClient *m_api;
    UsageValues m_values;
    bool m_isLoading = false;
    std::optional<QString> m_lastError;
    std::optional<QUuid> m_subscription;
};
