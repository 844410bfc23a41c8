#include "billingform.h"

#include <QTimer>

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
    return QStringList{QStringLiteral("Select state")} + dashboard::billingStateOptions();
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
    return hasChanges() && !m_store->isSaving();
}

QString BillingForm::saveTitle() const
{
    return m_store && m_store->isSaving() ? QStringLiteral("Saving\u2026") : QStringLiteral("Save changes");
}

void BillingForm::loadFromStore()
{
    const dashboard::BillingValues values = m_store ? m_store->values() : dashboard::BillingValues{};
    m_copied = values;
    m_texts.firmOrChambers = values.firmOrChambers.value_or(QString());
    m_texts.billingState = values.billingState.value_or(QString());
    m_texts.gstin = dashboard::normalizedGstin(values.gstin.value_or(QString()));
    Q_EMIT formChanged();
}

void BillingForm::onStoreValues()
{
    // A field the user has not touched since it was filled follows the store; a
    // field being edited keeps what the user typed.
    const dashboard::BillingValues values = m_store->values();
    const auto follow = [](QString &field, const QString &comparable, const std::optional<QString> &copied,
                           const std::optional<QString> &now) {
        if (comparable == copied.value_or(QString()))
            field = now.value_or(QString());
    };
    follow(m_texts.firmOrChambers, dashboard::trimBlanks(m_texts.firmOrChambers), m_copied.firmOrChambers,
           values.firmOrChambers);
    follow(m_texts.billingState, dashboard::trimBlanks(m_texts.billingState), m_copied.billingState,
           values.billingState);
    const std::optional<QString> copiedGstin =
        m_copied.gstin ? std::optional<QString>(m_copied.gstin->toUpper()) : std::nullopt;
    follow(m_texts.gstin, dashboard::trimBlanks(m_texts.gstin), copiedGstin, values.gstin);
    m_texts.gstin = dashboard::normalizedGstin(m_texts.gstin);
    m_copied = values;
    Q_EMIT formChanged();
}

void BillingForm::onStoreReset()
{
    ++m_generation;
    m_saveFeedback.clear();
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
    const QPointer<BillingForm> self(this);
    const QPointer<BillingStore> store = m_store;
    const quint64 generation = m_generation;
    BillingDetailsPatch patch = dashboard::billingPatch(m_texts, store->values());
    m_saveFeedback.clear();
    Q_EMIT formChanged();
    const bool ok = co_await store->save(std::move(patch));
    if (!self || !store || generation != m_generation)
        co_return;
    if (!ok) {
        Q_EMIT formChanged();  // the store's error shows; the fields keep the edits
        co_return;
    }
    loadFromStore();
    m_saveFeedback = QStringLiteral("Saved");
    Q_EMIT formChanged();
    QTimer::singleShot(kFeedbackMs, this, [this, generation] {
        if (generation != m_generation)
            return;
        m_saveFeedback.clear();
        Q_EMIT formChanged();
    });
}
