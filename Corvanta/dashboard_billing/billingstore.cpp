#include "billingstore.h"

#include "apiclient.h"
#include "devauth.h"
#include "endpoints.h"

#include <QPointer>

BillingStore::BillingStore(APIClient *api, QObject *parent) : QObject(parent), m_api(api) {}

QCoro::Task<> BillingStore::load()
{
    if (isDevAuthBypassEnabled()) {
        setValues({QStringLiteral("Maharashtra"), std::nullopt, kSampleFirm});
        setHasSeenPrompt(false);
        co_return;
    }
    setLoading(true);
    setLastError(std::nullopt);

    const QPointer<BillingStore> self(this);
    APIClient *api = m_api;
    const quint64 epoch = api->signInEpoch();
    std::optional<BillingDetailsResponse> reply;
    QString failure;
    try {
        reply = co_await Endpoints::billingDetails(*api);
    } catch (const std::exception &error) {
        failure = localizedDescription(error);
    }
    if (!self || !api->isCurrentEpoch(epoch))
        co_return;
    if (reply)
        apply(*reply);
    else
        setLastError(failure);
    setLoading(false);
}

QCoro::Task<bool> BillingStore::save(BillingDetailsPatch patch)
{
    if (isDevAuthBypassEnabled()) {
        dashboard::BillingValues values = m_values;
        if (patch.billingState)
            values.billingState = *patch.billingState;
        if (patch.gstin)
            values.gstin = *patch.gstin;
        if (patch.firmOrChambers)
            values.firmOrChambers = *patch.firmOrChambers;
        setValues(values);
        setHasSeenPrompt(true);
        setLastSaveSucceeded(true);
        co_return true;
    }
    setSaving(true);
    setLastError(std::nullopt);
    setLastSaveSucceeded(false);

    const QPointer<BillingStore> self(this);
    APIClient *api = m_api;
    const quint64 epoch = api->signInEpoch();
    std::optional<BillingDetailsResponse> reply;
    QString failure;
    try {
        BillingDetailsPatch body = patch;
        reply = co_await Endpoints::saveBillingDetails(*api, std::move(body));
    } catch (const std::exception &error) {
        failure = localizedDescription(error);
    }
    if (!self || !api->isCurrentEpoch(epoch))
        co_return false;
    if (!reply) {
        setLastError(failure);
        setSaving(false);
        co_return false;
    }
    apply(*reply);
    const bool kept = dashboard::billingReplyHolds(patch, m_values);
    if (kept)
        setLastSaveSucceeded(true);
    else
        setLastError(kNotKeptMessage);
    setSaving(false);
    co_return kept;
}

void BillingStore::resetUserData()
{
    setValues({});
    setHasSeenPrompt(false);
    setLoading(false);
    setSaving(false);
    setLastError(std::nullopt);
    setLastSaveSucceeded(false);
    Q_EMIT wasReset();
}

void BillingStore::apply(const BillingDetailsResponse &reply)
{
    setValues({reply.billingState, reply.gstin, reply.firmOrChambers});
    setHasSeenPrompt(reply.hasSeenPrompt);
}

void BillingStore::setValues(const dashboard::BillingValues &values)
{
    if (m_values == values)
        return;
    m_values = values;
    Q_EMIT valuesChanged();
}

#define BILLING_SETTER(Name, member, signal) \
    void BillingStore::Name(bool value)      \
    {                                        \
        if (member == value)                 \
            return;                          \
        member = value;                      \
        Q_EMIT signal();                     \
    }
BILLING_SETTER(setHasSeenPrompt, m_hasSeenPrompt, hasSeenPromptChanged)
BILLING_SETTER(setLoading, m_isLoading, isLoadingChanged)
BILLING_SETTER(setSaving, m_isSaving, isSavingChanged)
BILLING_SETTER(setLastSaveSucceeded, m_lastSaveSucceeded, lastSaveSucceededChanged)
#undef BILLING_SETTER

void BillingStore::setLastError(const std::optional<QString> &error)
{
    if (m_lastError == error)
        return;
    m_lastError = error;
    Q_EMIT lastErrorChanged();
}
