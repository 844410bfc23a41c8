#include "billingform.h"

BillingForm::BillingForm(QObject *parent) : QObject(parent) {}

void BillingForm::setStore(BillingStore *store)
{
    if (m_store == store)
        return;
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (store) {
        connect(store, &BillingStore::valuesChanged, this, &BillingForm::onStoreValues);
        connect(store, &BillingStore::wasReset, this, &BillingForm::onStoreReset);
        connect(store, &BillingStore::isSavingChanged, this, &BillingForm::formChanged);
        connect(store, &BillingStore::lastErrorChanged, this, &BillingForm::formChanged);
    }
    Q_EMIT storeChanged();
    loadFromStore();
}

void BillingForm::setFirmOrChambers(const QString &value)
{
    if (m_texts.firmOrChambers == value)
        return;
    m_texts.firmOrChambers = value;
    Q_EMIT formChanged();
}

void BillingForm::setBillingState(const QString &value)
{
    if (m_texts.billingState == value)
        return;
    m_texts.billingState = value;
    Q_EMIT formChanged();
}

void BillingForm::setGstin(const QString &value)
{
    const QString normalized = dashboard::normalizedGstin(value);
    if (m_texts.gstin == normalized) {
        if (normalized != value)
            Q_EMIT formChanged();  // the field shows the normalised text again
        return;
    }
    m_texts.gstin = normalized;
    Q_EMIT formChanged();
}

QStringList BillingForm::stateChoices()
{
    return QStringList{tr("Select state")} + dashboard::billingStateOptions();
}

int BillingForm::stateIndex() const
{
    if (m_texts.billingState.isEmpty())
        return 0;
    const qsizetype at = dashboard::billingStateOptions().indexOf(m_texts.billingState);
    return at < 0 ? -1 : int(at + 1);
}

void BillingForm::chooseState(int index)
{
    if (index <= 0)
        setBillingState(QString());
    else if (index <= dashboard::billingStateOptions().size())
        setBillingState(dashboard::billingStateOptions().at(index - 1));
}

bool BillingForm::hasChanges() const
{
    return m_store && dashboard::billingHasChanges(m_texts, m_store->values());
}

bool BillingForm::canSave() const
{
    if (!m_store)
        return false;
    if (!m_sent)
        return hasChanges() && !m_store->isSaving();
    // While a save is on its way: an edit it did not take, not already asked for.
    const dashboard::BillingValues values = m_store->values();
    return !m_queued && dashboard::billingPatch(m_texts, values) != dashboard::billingPatch(*m_sent, values);
}

QString BillingForm::saveTitle() const
{
    return m_store && m_store->isSaving() && !canSave() ? tr("Saving\u2026") : tr("Save changes");
}

QString BillingForm::lastError() const
{
    if (!m_store || !m_store->lastError())
        return {};
    // Corrected since the refusal: the error no longer speaks of what is there.
    if (m_refused && !(m_texts == *m_refused))
        return {};
    return *m_store->lastError();
}

namespace {

// The fields as a store's values fill them.
dashboard::BillingFormTexts textsOf(const dashboard::BillingValues &values)
{
    return {values.firmOrChambers.value_or(QString()), values.billingState.value_or(QString()),
            dashboard::normalizedGstin(values.gstin.value_or(QString()))};
}

}  // namespace

void BillingForm::loadFromStore()
{
    m_copied = m_store ? m_store->values() : dashboard::BillingValues{};
    m_texts = textsOf(m_copied);
    m_sent.reset();
    m_refused.reset();
    m_queued = false;
    Q_EMIT formChanged();
}

void BillingForm::follow(const std::function<bool(Field)> &untouched)
{
    const dashboard::BillingValues values = m_store->values();
    const dashboard::BillingFormTexts now = textsOf(values);
    for (const Field field : {&dashboard::BillingFormTexts::firmOrChambers, &dashboard::BillingFormTexts::billingState,
                              &dashboard::BillingFormTexts::gstin}) {
        if (untouched(field))
            m_texts.*field = now.*field;
    }
    m_copied = values;
    Q_EMIT formChanged();
}

void BillingForm::onStoreValues()
{
    // A field the user has not touched since it was filled follows the store; a
    // field being edited keeps what the user typed, and so does one edited while
    // a save runs (it shows the correction, not what the save sent).
    const dashboard::BillingFormTexts copied = textsOf(m_copied);
    follow([&](Field field) {
        return dashboard::trimBlanks(m_texts.*field) == copied.*field &&
               (!m_sent || m_texts.*field == (*m_sent).*field);
    });
}

void BillingForm::onStoreReset()
{
    ++m_generation;
    m_saved.clear();
    loadFromStore();
}

void BillingForm::startLoad()
{
    if (m_store)
        m_store->load();
}

QCoro::Task<> BillingForm::save()
{
    if (!m_store || !canSave())
        co_return;
    if (m_sent) {
        // The service takes one change at a time: this one goes when the one on its way has answered.
        m_queued = true;
        Q_EMIT formChanged();
        co_return;
    }
    const QPointer<BillingForm> self(this);
    const QPointer<BillingStore> store = m_store;
    const quint64 generation = m_generation;
    bool ok = false;
    do {
        m_queued = false;
        BillingDetailsPatch patch = dashboard::billingPatch(m_texts, store->values());
        m_sent = m_texts;
        m_refused.reset();
        m_saved.clear();
        Q_EMIT formChanged();
        ok = co_await store->save(std::move(patch));
        if (!self || !store || generation != m_generation || !m_sent)
            co_return;  // signed out, or the form was filled anew
        const dashboard::BillingFormTexts sent = *std::exchange(m_sent, std::nullopt);
        if (ok) {
            // The saved values, except in a field corrected while the save ran.
            follow([&](Field field) { return m_texts.*field == sent.*field; });
        } else {
            m_refused = sent;  // the store's error shows; the fields keep the edits
        }
        // Asked again meanwhile: the fields as they are now, if they still differ.
    } while (m_queued && hasChanges());
    m_queued = false;
    if (ok)
        m_saved.show(*store->clock, this, [this] { Q_EMIT formChanged(); });
    Q_EMIT formChanged();
}
