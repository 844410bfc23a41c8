/*
 * Keeps the last billing values the service reported and tells listeners when they change. Loading
 * and saving both raise a flag, wait for the request's outcome and pass a reply through one
 * function that replaces all the values. Each setter stores first and signals only on a real
 * change, so handlers read the new state.
 */
#include "billingstore.h"

#include "apiclient.h"
#include "devauth.h"
#include "endpoints.h"
#include "outcome.h"
#include "userdata.h"

#include <QPointer>

BillingStore::BillingStore(APIClient *api, QObject *parent) : QObject(parent), m_api(api)
{
    UserData::enroll(this);
}

QCoro::Task<> BillingStore::load()
{
    if (isDevAuthBypassEnabled()) {
        setValues({QStringLiteral("Maharashtra"), std::nullopt, kSampleFirm});
        setHasSeenPrompt(false);
        co_return;
    }
    setLoading(true);
    setLastError(std::nullopt);

    const auto done = co_await outcomeOf(*m_api, this, Endpoints::billingDetails(*m_api));
    // Leaves every member as it stands, the loading flag too; forgetUser() lowers the flags
    // itself.
    if (!done.current)
        co_return;
    if (done.reply)
        apply(*done.reply);
    else
        setLastError(done.failure);
    setLoading(false);
}

QCoro::Task<bool> BillingStore::save(BillingDetailsPatch patch)
{
    if (isDevAuthBypassEnabled()) {
        dashboard::BillingValues values = m_values;
        // The outer optional says whether the patch names the field; a null inside it clears the
        // value.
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

    // The request consumes this copy; `patch` itself is still needed after the wait, to compare
    // with the reply.
    BillingDetailsPatch body = patch;
    const auto done = co_await outcomeOf(*m_api, this, Endpoints::saveBillingDetails(*m_api, std::move(body)));
    if (!done.current)
        co_return false;
    if (!done.reply) {
        setLastError(done.failure);
        setSaving(false);
        co_return false;
    }
    // Must come before the check below, which reads m_values. A field the service left unchanged
    // thus shows its stored value, with the error beside it.
    apply(*done.reply);
    const bool kept = dashboard::billingReplyHolds(patch, m_values);
    if (kept)
        setLastSaveSucceeded(true);
    else
        setLastError(notKeptMessage());
    // Lowered last, so a handler of isSavingChanged already finds the values and the error in
    // place.
    setSaving(false);
    co_return kept;
}

void BillingStore::forgetUser()
{
    setValues({});
    setHasSeenPrompt(false);
    setLoading(false);
    setSaving(false);
    setLastError(std::nullopt);
    setLastSaveSucceeded(false);
    // Comes after the emptying: BillingForm refills its fields from this store on the signal, and
    // earlier would copy the old user's values.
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
