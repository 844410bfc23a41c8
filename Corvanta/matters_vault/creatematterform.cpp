#include "creatematterform.h"

#define SETTER(Name, member, signal)                  \
    void CreateMatterForm::Name(const QString &value) \
    {                                                 \
        if (member == value)                          \
            return;                                   \
        member = value;                               \
        Q_EMIT signal();                              \
    }

SETTER(setTitle, m_title, titleChanged)
SETTER(setPracticeArea, m_practiceArea, practiceAreaChanged)
SETTER(setClientName, m_clientName, clientNameChanged)
SETTER(setFailure, m_failure, failureChanged)
#undef SETTER

void CreateMatterForm::setStore(MatterStore *store)
{
    if (m_store == store)
        return;
    m_store = store;
    Q_EMIT storeChanged();
}

void CreateMatterForm::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
}

void CreateMatterForm::setIsSubmitting(bool value)
{
    if (m_isSubmitting == value)
        return;
    m_isSubmitting = value;
    Q_EMIT isSubmittingChanged();
}

QString CreateMatterForm::submitLabel() const
{
    return m_isSubmitting ? tr("Creating\u2026") : tr("Create");
}

void CreateMatterForm::present()
{
    if (m_shown)
        return;
    ++m_presentation;
    setPracticeArea({});
    setClientName({});
    setIsSubmitting(false);
    setFailure({});
    setShown(true);
}

void CreateMatterForm::close()
{
    setShown(false);
    setTitle({});
}

QCoro::Task<> CreateMatterForm::submitTask()
{
    if (m_title.isEmpty() || m_isSubmitting || !m_store)
        co_return;
    setIsSubmitting(true);
    setFailure({});
    const QPointer<CreateMatterForm> self(this);
    const quint64 presentation = m_presentation;
    const auto optional = [](const QString &text) { return text.isEmpty() ? std::nullopt : std::optional(text); };
    // Named first: GCC 12 mishandles temporaries inside a co_await expression.
    QString title = m_title;
    std::optional<QString> practiceArea = optional(m_practiceArea);
    std::optional<QString> clientName = optional(m_clientName);
    auto create = m_store->create(std::move(title), std::move(practiceArea), std::move(clientName));
    const bool created = co_await std::move(create);
    if (!self || presentation != m_presentation)
        co_return;  // a newer presentation owns the sheet now
    setIsSubmitting(false);
    if (created) {
        close();
    } else if (m_store) {
        // The sheet stays open with what the user typed, and says why.
        setFailure(m_store->lastError().value_or(tr("The matter could not be created.")));
    }
}
