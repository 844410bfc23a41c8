#include "referralstore.h"

#include "apiclient.h"
#include "devauth.h"
#include "endpoints.h"
#include "eventtransformer.h"
#include "outcome.h"
#include "userdata.h"

#include <QPointer>
#include <QTimer>

ReferralStore::ReferralStore(APIClient *api, EventTransformer *transformer, QObject *parent)
    : QObject(parent), m_api(api)
{
    UserData::enroll(this);
    const QPointer<ReferralStore> weak(this);
    m_subscription = transformer->subscribe([weak](const TransformedEvent &event) {
        if (!std::holds_alternative<varo::ReferralsShouldRefresh>(event.kind) || !weak)
            return;
        QTimer::singleShot(0, weak.data(), [weak] {
            if (weak)
                weak->load();
        });
    });
}

void ReferralStore::setSummary(const std::optional<ReferrerSummary> &summary)
{
    if (m_summary == summary)
        return;
    m_summary = summary;
    Q_EMIT summaryChanged();
    if (summary)
        setLoadFailure(QString());
}

void ReferralStore::setLoadFailure(const QString &failure)
{
    if (m_loadFailure == failure)
        return;
    m_loadFailure = failure;
    Q_EMIT loadFailureChanged();
}

QCoro::Task<> ReferralStore::load()
{
    if (isDevAuthBypassEnabled())
        co_return;
    setLoading(true);

    const auto done = co_await outcomeOf(*m_api, this, Endpoints::referralSummary<ReferrerSummary>(*m_api));
    if (!done.current)
        co_return;
    if (done.reply) {
        setSummary(*done.reply);
        setLoadFailure(QString());
        setLastError(std::nullopt);  // the banner's problem is solved
    } else {
        setLastError(done.failure);
        setLoadFailure(done.failure.isEmpty() ? tr("Couldn't load your briefcase.") : done.failure);
    }
    setLoading(false);
}

QCoro::Task<RedeemOutcome> ReferralStore::redeem(QString code)
{
    RedeemBody body{.code = code};
    const auto done = co_await outcomeOf(*m_api, this, Endpoints::redeemReferralCode(*m_api, std::move(body)));
    if (done.reply) {
        if (done.current)
            co_await load();
        co_return RedeemOutcome::attached;
    }
    switch (done.httpStatus) {
        case 410:
            co_return RedeemOutcome::windowPassed;
        case 409:
            co_return RedeemOutcome::alreadyReferred;
        case 404:
        case 400:
            co_return RedeemOutcome::noMatch;
        default:
            co_return RedeemOutcome::notChecked;
    }
}

void ReferralStore::forgetUser()
{
    setSummary(std::nullopt);
    setLoading(false);
    setLastError(std::nullopt);
    setLoadFailure(QString());
    Q_EMIT wasReset();
}

void ReferralStore::setLoading(bool value)
{
    if (m_isLoading == value)
        return;
    m_isLoading = value;
    Q_EMIT isLoadingChanged();
}

void ReferralStore::setLastError(const std::optional<QString> &error)
{
    if (m_lastError == error)
        return;
    m_lastError = error;
    Q_EMIT lastErrorChanged();
}
