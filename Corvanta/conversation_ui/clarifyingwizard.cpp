/*
 * Steps the user through a bundle of questions one at a time and keeps an answer per question id
 * until they are handed over. The current question is looked up from the index on each call, and
 * the text, option and button getters derive what they return from it and the stored responses, so
 * nothing is cached. The choosing, ticking and typing operations write to the current question's
 * response, then emit stateChanged so that bound properties are read again. Moving on requires an
 * answer, while going back does not. On the last question the answers are gathered in question
 * order and emitted.
 */
#include "clarifyingwizard.h"

#include "blockvalues.h"

#include <QCoreApplication>

namespace {
const QString kSingle = QStringLiteral("single_select");
const QString kMulti = QStringLiteral("multi_select");
}  // namespace

ClarifyingWizard::ClarifyingWizard(QObject *parent) : QObject(parent) {}

void ClarifyingWizard::setBundle(const ClarifyingQuestionsBundle &bundle)
{
    // The answers belong to the questions by id and stay; an index left outside
    // a shorter list shows no question until the user goes back.
    if (bundle == m_bundle)
        return;
    m_bundle = bundle;
    // Both signals are needed: count and context notify through bundleChanged, while the
    // properties of the current question notify through stateChanged.
    Q_EMIT bundleChanged();
    Q_EMIT stateChanged();
}

void ClarifyingWizard::setBundleValue(const QVariant &value)
{
    setBundle(blockvalues::read<ClarifyingQuestionsBundle>(value));
}

void ClarifyingWizard::setTurnID(const QString &turnID)
{
    if (turnID == m_turnID)
        return;
    m_turnID = turnID;
    Q_EMIT turnIDChanged();
}

// Null when the index is outside the questions, as with an empty bundle. The pointer refers into
// m_bundle, so it must not be kept across setBundle().
const ClarifyingQuestion *ClarifyingWizard::current() const
{
    if (m_currentIndex < 0 || m_currentIndex >= count())
        return nullptr;
    return &m_bundle.questions[m_currentIndex];
}

const ClarifyingQuestionResponse *ClarifyingWizard::currentResponseIfAny() const
{
    const ClarifyingQuestion *question = current();
    if (!question)
        return nullptr;
    const auto it = m_responses.constFind(question->id);
    return it == m_responses.constEnd() ? nullptr : &it.value();
}

// Requires a current question, since the pointer is used unchecked; callers test answerable()
// first. The reference points into the hash, so use it before anything else is inserted or
// removed.
ClarifyingQuestionResponse &ClarifyingWizard::currentResponse()
{
    const QString id = current()->id;
    auto it = m_responses.find(id);
    if (it == m_responses.end())
        it = m_responses.insert(id, ClarifyingQuestionResponse{.id = id});
    return it.value();
}

bool ClarifyingWizard::answerable() const
{
    const ClarifyingQuestion *question = current();
    return question && (question->type == kSingle || question->type == kMulti);
}

bool ClarifyingWizard::isMulti() const
{
    const ClarifyingQuestion *question = current();
    return question && question->type == kMulti;
}

bool ClarifyingWizard::showsContext() const
{
    return m_currentIndex == 0 && !m_bundle.context.isEmpty();
}

QString ClarifyingWizard::progressText() const
{
    return QCoreApplication::translate("ClarifyingWizard", "Question %1 of %2").arg(m_currentIndex + 1).arg(count());
}

QString ClarifyingWizard::percentText() const
{
    if (count() == 0)
        return QString();
    // The integer part, exactly: 1 of 3 reads 33%.
    return QString::number(qint64(m_currentIndex + 1) * 100 / count()) + u'%';
}

double ClarifyingWizard::progress() const
{
    // Counts the question on screen as done, so the first of four gives 0.25 and the last gives
    // 1.0 before anything is submitted.
    return count() == 0 ? 0.0 : double(m_currentIndex + 1) / double(count());
}

QString ClarifyingWizard::questionText() const
{
    const ClarifyingQuestion *question = current();
    return question ? question->question : QString();
}

QString ClarifyingWizard::kind() const
{
    const ClarifyingQuestion *question = current();
    if (!question)
        return QString();
    if (question->type == kSingle)
        return QStringLiteral("single");
    if (question->type == kMulti)
        return QStringLiteral("multi");
    return QStringLiteral("unsupported");
}

QString ClarifyingWizard::unsupportedText() const
{
    const ClarifyingQuestion *question = current();
    return question
               ? QCoreApplication::translate("ClarifyingWizard", "Unsupported question type: %1").arg(question->type)
               : QString();
}

QStringList ClarifyingWizard::options() const
{
    const ClarifyingQuestion *question = current();
    return question ? question->options : QStringList();
}

bool ClarifyingWizard::allowOther() const
{
    const ClarifyingQuestion *question = current();
    return question && question->allowOther;
}

QVariantList ClarifyingWizard::optionChosen() const
{
    QVariantList chosen;
    const ClarifyingQuestionResponse *response = currentResponseIfAny();
    for (const QString &option : options()) {
        bool on = false;
        if (response) {
            // Options are matched by their text, not their index. A single select looks at the
            // first selected entry only.
            on = isMulti() ? response->selected.contains(option)
                           : !response->selected.isEmpty() && response->selected.first() == option;
        }
        chosen.append(on);
    }
    return chosen;
}

bool ClarifyingWizard::otherChosen() const
{
    const ClarifyingQuestionResponse *response = currentResponseIfAny();
    if (!response || !response->other)
        return false;
    // In a multi select "Other" can stand beside ticked options; in a single select a selected
    // option takes precedence over it.
    return isMulti() || response->selected.isEmpty();
}

QString ClarifyingWizard::otherText() const
{
    const ClarifyingQuestionResponse *response = currentResponseIfAny();
    return response && response->other ? *response->other : QString();
}

bool ClarifyingWizard::isAnswered() const
{
    const ClarifyingQuestionResponse *response = currentResponseIfAny();
    if (!response || !answerable())
        return false;
    // Free text of spaces alone does not count as an answer, but a selected option is enough even
    // while the "Other" text is blank.
    return !response->selected.isEmpty() || (response->other && !response->other->trimmed().isEmpty());
}

QString ClarifyingWizard::primaryTitle() const
{
    return isLast() ? QCoreApplication::translate("ClarifyingWizard", "Submit")
                    : QCoreApplication::translate("ClarifyingWizard", "Next");
}

QString ClarifyingWizard::primaryIcon() const
{
    return isLast() ? QStringLiteral("checkmark") : QStringLiteral("chevron.right");
}

QList<ClarifyingQuestionResponse> ClarifyingWizard::collectedResponses() const
{
    QList<ClarifyingQuestionResponse> out;
    // Walks the questions because a QHash has no useful order. Questions without a stored response
    // are skipped, and responses whose id is not in the present bundle are left out.
    for (const ClarifyingQuestion &question : m_bundle.questions) {
        const auto it = m_responses.constFind(question.id);
        if (it != m_responses.constEnd())
            out.append(it.value());
    }
    return out;
}

void ClarifyingWizard::chooseOption(int index)
{
    const ClarifyingQuestion *question = current();
    if (!answerable() || index < 0 || index >= question->options.size())
        return;
    // Replaces the whole response, so the earlier option and any "Other" text are dropped
    // together.
    m_responses.insert(
        question->id,
        ClarifyingQuestionResponse{.id = question->id, .selected = {question->options[index]}, .other = std::nullopt});
    Q_EMIT stateChanged();
}

void ClarifyingWizard::chooseOther()
{
    if (!answerable())
        return;
    ClarifyingQuestionResponse &response = currentResponse();
    response.selected.clear();
    // A present but empty string means "Other" is chosen with nothing typed yet; text already
    // there is kept when it is chosen again.
    response.other = response.other.value_or(QString());
    Q_EMIT stateChanged();
}

void ClarifyingWizard::setOptionTicked(int index, bool ticked)
{
    const ClarifyingQuestion *question = current();
    if (!answerable() || index < 0 || index >= question->options.size())
        return;
    const QString option = question->options[index];
    ClarifyingQuestionResponse &response = currentResponse();
    if (ticked) {
        // Keeps each option in the list once, in the order of ticking, however often it is ticked.
        if (!response.selected.contains(option))
            response.selected.append(option);
    } else {
        response.selected.removeAll(option);
    }
    Q_EMIT stateChanged();
}

void ClarifyingWizard::setOtherTicked(bool ticked)
{
    if (!answerable())
        return;
    ClarifyingQuestionResponse &response = currentResponse();
    // Ticking starts with empty text, and unticking discards what was typed.
    if (ticked)
        response.other = QString();
    else
        response.other.reset();
    Q_EMIT stateChanged();
}

void ClarifyingWizard::setOtherText(const QString &text)
{
    if (!answerable())
        return;
    ClarifyingQuestionResponse &response = currentResponse();
    // An absent "Other" differs from an empty text, so setting "" for the first time is still
    // stored and signalled.
    if (response.other == text)
        return;
    response.other = text;
    Q_EMIT stateChanged();
}

void ClarifyingWizard::primary()
{
    if (!primaryEnabled())
        return;
    if (isLast()) {
        submit();
        return;
    }
    // Stays within the questions: primaryEnabled() needs a current question, and the last one has
    // returned above.
    ++m_currentIndex;
    Q_EMIT stateChanged();
}

void ClarifyingWizard::back()
{
    if (m_currentIndex == 0)
        return;
    --m_currentIndex;
    Q_EMIT stateChanged();
}

void ClarifyingWizard::submit()
{
    if (m_submitting)
        return;
    // Set before the signals, so a slot that calls submit() again returns at once and the answers
    // go out a single time.
    m_submitting = true;
    if (m_turnID.isEmpty())
        m_closed = true;
    Q_EMIT stateChanged();
    Q_EMIT submitted(blockvalues::toList(collectedResponses()));
}

void ClarifyingWizard::cancel()
{
    // Only a wizard without a turn id closes itself, and it signals that change once; cancelled is
    // emitted on every call.
    if (m_turnID.isEmpty() && !m_closed) {
        m_closed = true;
        Q_EMIT stateChanged();
    }
    Q_EMIT cancelled();
}
