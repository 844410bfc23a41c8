#pragma once

// ReferralStore: the signed-in user's referral summary (their own code, the
// progress towards the reward, whether they have a referrer) from GET
// /api/referrals/me, and attaching a referrer through POST
// /api/referrals/redeem-code. Loaded by the main shell's start-up, by the
// referrals screen, after a successful redeem and on the stream's
// "briefcase_tier_completed". forgetUser() empties it at sign-out.

#include "records.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUuid>

#include <optional>

class APIClient;
class EventTransformer;

// How attaching a referrer ended.
enum class RedeemOutcome {
    attached,         // the service accepted the code
    windowPassed,     // 410: the seven days after signing up are over
    alreadyReferred,  // 409: a referrer is already on file
    noMatch,          // 404 or 400: no one has that code
    notChecked,       // anything else (no connection, session, a service fault): try again later
};

class ReferralStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AppState owns the referral store")

    Q_PROPERTY(bool hasSummary READ hasSummary NOTIFY summaryChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)
    // Why the latest load failed; empty unless it did. Unlike lastError,
    // dismissing the banner leaves it: the summary still did not load.
    Q_PROPERTY(QString loadFailure READ loadFailure NOTIFY loadFailureChanged)
    Q_PROPERTY(QUuid subscription READ subscription CONSTANT)

public:
    static constexpr auto kSummaryPath = "/api/referrals/me";
    static constexpr auto kRedeemPath = "/api/referrals/redeem-code";

    ReferralStore(APIClient *api, EventTransformer *transformer, QObject *parent = nullptr);

    const std::optional<ReferrerSummary> &summary() const { return m_summary; }
    bool hasSummary() const { return m_summary.has_value(); }
    bool isLoading() const { return m_isLoading; }
    QString loadFailure() const { return m_loadFailure; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    QUuid subscription() const { return m_subscription; }

    // Also the developer sign-in mode's sample data.
    void setSummary(const std::optional<ReferrerSummary> &summary);
    Q_INVOKABLE void clearLastError() { setLastError(std::nullopt); }

    // Never throws. A success replaces the summary and clears an earlier error;
    // a failure keeps the summary. Does nothing in the developer sign-in mode.
    QCoro::Task<> load();
    Q_INVOKABLE void startLoad() { load(); }
    // Sends the code as given; on success reloads the summary once.
    QCoro::Task<RedeemOutcome> redeem(QString code);

    // Sign-out: no summary, nothing loading, no error.
    void forgetUser();

Q_SIGNALS:
    void summaryChanged();
    void isLoadingChanged();
    void lastErrorChanged();
    void loadFailureChanged();
    // Emptied at sign-out; the attach form drops what it holds.
    void wasReset();

private:
    void setLoading(bool value);
    void setLastError(const std::optional<QString> &error);
    void setLoadFailure(const QString &failure);
    QString lastErrorText() const { return m_lastError.value_or(QString()); }

    APIClient *m_api;
    std::optional<ReferrerSummary> m_summary;
    bool m_isLoading = false;
    std::optional<QString> m_lastError;
    QString m_loadFailure;
    QUuid m_subscription;
};
