#include "usagestore.h"

#include "apiclient.h"
#include "devauth.h"
#include "endpoints.h"
#include "eventtransformer.h"
#include "outcome.h"
#include "serverdate.h"
#include "userdata.h"

#include <QPointer>
#include <QTimer>

UsageValues UsageValues::fromResponse(const UsageResponse &reply)
{
    const auto date = [](const std::optional<QString> &text) -> std::optional<QDate> {
        return text ? parseCalendarDate(*text) : std::nullopt;
    };
    UsageValues values;
    values.creditsUsed = reply.creditsUsed;
    values.creditsLimit = reply.creditsLimit;
    values.percentUsed = reply.percentUsed;
    values.messageCount = reply.messageCount;
    values.daysUntilReset = reply.daysUntilReset;
    if (reply.stats) {
        values.conversations = reply.stats->conversations;
        values.documents = reply.stats->documents;
        values.artifacts = reply.stats->artifacts;
    }
    values.periodStart = date(reply.periodStart);
    values.periodEnd = date(reply.periodEnd);
    if (const auto &block = reply.subscription) {
        values.hasSubscription = block->hasSubscription;
        values.planSlug = block->planSlug;
        values.planName = block->planName;
        values.topupRemaining = block->topupRemaining;
        values.subscriptionRemaining = block->subscriptionRemaining;
        values.tokensGranted = block->tokensGranted;
        values.totalRemaining = block->totalRemaining;
    }
    return values;
}

UsageValues UsageValues::sample(const QDate &today, const UsageValues &previous)
{
    UsageValues values;
    values.creditsUsed = 976;
    values.creditsLimit = 1500;
    values.percentUsed = 65.1;
    values.messageCount = 34;
    values.daysUntilReset = 23;
    values.conversations = 34;
    values.documents = 12;
    values.artifacts = 8;
    values.hasSubscription = true;
    values.planSlug = QStringLiteral("professional");
    values.planName = QStringLiteral("Corvanta Professional");
    values.topupRemaining = 351;
    values.subscriptionRemaining = 524;
    values.periodStart = today.addDays(-7);
    values.periodEnd = today.addDays(23);
    values.tokensGranted = previous.tokensGranted;
    values.totalRemaining = previous.totalRemaining;
    return values;
}

UsageStore::UsageStore(APIClient *api, EventTransformer *transformer, QObject *parent) : QObject(parent), m_api(api)
{
    UserData::enroll(this);
    if (!transformer)
        return;
    const QPointer<UsageStore> weak(this);
    m_subscription = transformer->subscribe([weak](const TransformedEvent &event) {
        const bool refreshes = std::holds_alternative<varo::UsageShouldRefresh>(event.kind) ||
                               std::holds_alternative<varo::AssistantFinal>(event.kind);
        if (!refreshes || !weak)
            return;
        // A task of its own: the handler returns at once, and the timer's
        // context drops the refresh if the store is gone by then.
        QTimer::singleShot(0, weak.data(), [weak] {
            if (weak)
                weak->refresh();
        });
    });
}

QCoro::Task<> UsageStore::refresh()
{
    if (isDevAuthBypassEnabled()) {
        setValues(UsageValues::sample(QDate::currentDate(), m_values));
        co_return;
    }
    setLoading(true);
    setLastError(std::nullopt);

    const auto done = co_await outcomeOf(*m_api, this, Endpoints::usage(*m_api));
    if (!done.current)
        co_return;  // signed out meanwhile: this reply belongs to nobody
    if (done.reply)
        setValues(UsageValues::fromResponse(*done.reply));
    else
        setLastError(done.failure);
    setLoading(false);
}

void UsageStore::forgetUser()
{
    setValues(UsageValues{});
    setLoading(false);
    setLastError(std::nullopt);
}

void UsageStore::setValues(const UsageValues &values)
{
    if (m_values == values)
        return;
    m_values = values;
    Q_EMIT valuesChanged();
}

void UsageStore::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void UsageStore::setLastError(const std::optional<QString> &error)
{
    if (m_lastError == error)
        return;
    m_lastError = error;
    Q_EMIT lastErrorChanged();
}

QVariant UsageStore::creditsLimitValue() const
{
    return m_values.creditsLimit ? QVariant(*m_values.creditsLimit) : QVariant();
}
