#include "oviastore.h"

#include "activechatstore.h"
#include "apiclient.h"
#include "devauth.h"
#include "endpoints.h"
#include "eventtransformer.h"
#include "optionalvariant.h"
#include "outcome.h"
#include "sessionliststore.h"
#include "skillrules.h"
#include "uniqueids.h"
#include "userdata.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>

namespace {

// A catalogue name as the list shows it: the catalogue's own names translate,
// anything else reads as it came.
QString shownText(const QString &name)
{
    return QCoreApplication::translate("OviaStore", name.toUtf8().constData());
}

}  // namespace

QList<SkillListRow> SkillListRow::rowsFor(const QList<SkillCategory> &catalog)
{
    QList<SkillListRow> rows;
    bool first = true;
    for (const SkillCategory &category : catalog) {
        SkillListRow caption;
        caption.isCaption = true;
        caption.isFirstCaption = first;
        caption.caption = shownText(category.name).toUpper();
        rows.append(caption);
        first = false;
        for (const SkillCard &skill : category.skills) {
            SkillListRow row;
            row.identifier = QStringLiteral("skill.") + QString::number(skill.id);
            row.title = shownText(skill.title);
            row.helperText = skill.helperText.value_or(QString());
            row.symbol = skills::rowSymbol(skill, category.name);
            row.isClickable = skill.isClickable;
            row.isReport = skills::isReportSkill(skill);
            row.skill = skill;
            rows.append(row);
        }
    }
    return rows;
}

namespace {

// The catalogue with each skill in its first place only: a skill's row is
// known by its id ("skill.<id>"), whichever category lists it again.
QList<SkillCategory> withoutRepeatedSkills(QList<SkillCategory> catalog)
{
    QSet<qint64> seen;
    qsizetype dropped = 0;
    for (SkillCategory &category : catalog) {
        QList<SkillCard> kept;
        for (const SkillCard &skill : std::as_const(category.skills)) {
            if (seen.contains(skill.id)) {
                ++dropped;
                continue;
            }
            seen.insert(skill.id);
            kept.append(skill);
        }
        category.skills = std::move(kept);
    }
    if (dropped > 0)
        logRepeatedIds(dropped, "skill");
    return catalog;
}

}  // namespace

OviaStore::OviaStore(APIClient *api, EventTransformer *transformer, QObject *parent) : QObject(parent), m_api(api)
{
    UserData::enroll(this);
    const QPointer<OviaStore> weak(this);
    m_subscription = transformer->subscribe([weak](const TransformedEvent &event) {
        if (weak)
            weak->onTransformedEvent(event);
    });
}

QList<SkillCategory> OviaStore::sampleCatalog()
{
    // Titles and category names stay in English here: they are also keys (the
    // report skill, each category's symbol). The rows translate them as shown.
    SkillCard report;
    report.id = 43;
    report.title = skills::kReportSkillTitle;  // also the key isReportSkill() matches
    report.description = tr("Tell us what went wrong");
    report.helperText = tr("Send a bug report straight to the Corvanta team");
    report.icon = QStringLiteral("flag");
    report.isClickable = true;

    SkillCard application;
    application.id = 8;
    application.title = QString::fromUtf8(QT_TRANSLATE_NOOP("OviaStore", "Court Application"));
    application.description = tr("Find the latest forms, rules, and filing requirements");
    application.helperText = tr("Research filing requirements for any court application");
    application.icon = QStringLiteral("Gavel");
    application.promptTemplate =
        tr("I need to file a court application. Find me the latest forms, rules, and filing requirements for ");
    application.isClickable = true;

    SkillCard draft;
    draft.id = 9;
    draft.title = QString::fromUtf8(QT_TRANSLATE_NOOP("OviaStore", "Draft Court Application"));
    draft.helperText = tr("Describe your situation and Corvanta will draft the application");
    draft.icon = QStringLiteral("FileText");
    draft.promptTemplate =
        tr("Draft a court application. Before you start, ask me the necessary details. Here's my situation: ");
    draft.isClickable = true;

    SkillCard judgments;
    judgments.id = 1;
    judgments.title = QString::fromUtf8(QT_TRANSLATE_NOOP("OviaStore", "Find Judgments"));
    judgments.helperText = tr("Search Indian case law on a specific issue");
    judgments.icon = QStringLiteral("Search");
    judgments.promptTemplate = tr("Find me Indian judgments on ");
    judgments.isClickable = true;

    return {
        SkillCategory{QString::fromUtf8(QT_TRANSLATE_NOOP("OviaStore", "Help & Support")), {report}},
        SkillCategory{QString::fromUtf8(QT_TRANSLATE_NOOP("OviaStore", "Court & Litigation")), {application, draft}},
        SkillCategory{QString::fromUtf8(QT_TRANSLATE_NOOP("OviaStore", "Legal Research")), {judgments}},
    };
}

void OviaStore::onTransformedEvent(const TransformedEvent &event)
{
    // A tip counts whatever conversation is open.
    const auto *tip = std::get_if<varo::OviaTip>(&event.kind);
    if (!tip)
        return;
    m_tips.append(tip->tip);
    Q_EMIT tipsChanged();
    setCurrentTip(tip->tip);
}

void OviaStore::setTips(QList<OviaTip> tips)
{
    if (tips == m_tips)
        return;
    m_tips = std::move(tips);
    Q_EMIT tipsChanged();
}

void OviaStore::setCurrentTip(std::optional<OviaTip> tip)
{
    if (tip == m_currentTip)
        return;
    m_currentTip = std::move(tip);
    Q_EMIT currentTipChanged();
}

void OviaStore::setCatalog(QList<SkillCategory> catalog)
{
    if (catalog == m_catalog)
        return;
    m_catalog = std::move(catalog);
    m_skillRows = SkillListRow::rowsFor(m_catalog);
    Q_EMIT catalogChanged();
}

void OviaStore::setCatalogState(bool listed, const QString &failure)
{
    if (m_catalogState.set(listed, failure))
        Q_EMIT catalogStateChanged();
}

void OviaStore::setCatalogLoading(bool loading)
{
    if (loading == m_catalogLoading)
        return;
    m_catalogLoading = loading;
    Q_EMIT catalogLoadingChanged();
}

void OviaStore::setPendingPrompt(std::optional<QString> prompt)
{
    if (prompt == m_pendingPrompt)
        return;
    m_pendingPrompt = std::move(prompt);
    Q_EMIT pendingPromptChanged();
}

void OviaStore::setReportMode(bool on)
{
    if (on != m_reportMode) {
        m_reportMode = on;
        Q_EMIT reportModeChanged();
    }
    if (on) {
        setReportSent(false);
    } else {
        setReportSubmitting(false);
        setLastError(std::nullopt);
    }
}

void OviaStore::setReportSubmitting(bool submitting)
{
    if (submitting == m_reportSubmitting)
        return;
    m_reportSubmitting = submitting;
    Q_EMIT reportSubmittingChanged();
}

void OviaStore::setLastError(std::optional<QString> text)
{
    if (text == m_lastError)
        return;
    m_lastError = std::move(text);
    Q_EMIT lastErrorChanged();
}

void OviaStore::setReturnedDraft(const QString &text)
{
    if (text == m_returnedDraft)
        return;
    m_returnedDraft = text;
    Q_EMIT returnedDraftChanged();
}

void OviaStore::setReportSent(bool sent)
{
    if (sent == m_reportSent)
        return;
    m_reportSent = sent;
    Q_EMIT reportSentChanged();
}

QCoro::Task<> OviaStore::loadCatalog()
{
    if (!m_catalog.isEmpty() || m_catalogLoading)
        co_return;
    if (isDevAuthBypassEnabled()) {
        setCatalog(sampleCatalog());
        setCatalogState(true, QString());
        co_return;
    }
    setCatalogLoading(true);
    setLastError(std::nullopt);

    auto done = co_await outcomeOf(*m_api, this, Endpoints::skillsCatalog<QList<SkillCategory>>(*m_api));
    if (!done.current)
        co_return;
    if (done.reply) {
        setCatalog(withoutRepeatedSkills(std::move(*done.reply)));
        setCatalogState(true, QString());
    } else {
        setLastError(done.failure);
        setCatalogState(m_catalogState.listed, done.failure.isEmpty() ? tr("Couldn't load the skills.") : done.failure);
    }
    setCatalogLoading(false);
}

void OviaStore::dismissTip(const QString &id)
{
    if (m_tips.removeIf([&id](const OviaTip &tip) { return tip.id == id; }) > 0)
        Q_EMIT tipsChanged();
    if (m_currentTip && m_currentTip->id == id)
        setCurrentTip(std::nullopt);
}

void OviaStore::insertTip(int index)
{
    if (index < 0 || index >= m_tips.size())
        return;
    const OviaTip tip = m_tips.at(index);
    setPendingPrompt(tip.prompt.value_or(QString()));
    dismissTip(tip.id);
}

void OviaStore::chooseSkill(int row)
{
    if (row < 0 || row >= m_skillRows.size())
        return;
    const SkillListRow &chosen = m_skillRows.at(row);
    if (chosen.isCaption || !chosen.isClickable)
        return;
    if (chosen.isReport)
        setReportMode(true);
    else
        setPendingPrompt(skills::promptFor(chosen.skill));
}

QCoro::Task<> OviaStore::submitReport(UserIssueAPI::SubmitInput input)
{
    if (input.description.trimmed().isEmpty())
        co_return;
    setReportSubmitting(true);
    setLastError(std::nullopt);

    const QString description = input.description;
    const auto done = co_await outcomeOf(*m_api, this, UserIssueAPI::submit(std::move(input), *m_api));
    if (!done.current)
        co_return;
    if (done.reply) {
        setReportMode(false);
        setReportSent(true);
        co_return;
    }
    if (done.httpStatus == 429)
        setLastError(rateLimitedText());
    else if (done.errorKind && !done.failure.isEmpty())
        setLastError(done.failure);
    else
        setLastError(genericReportFailure());
    setReportSubmitting(false);
    // The user's words are not lost: they go back to the composer.
    setReturnedDraft(description);
}

void OviaStore::submitChatReport(const QString &text, QObject *chat, QObject *sessions)
{
    const auto *chatStore = qobject_cast<const ActiveChatStore *>(chat);
    if (!chatStore)
        return;
    const auto *sessionList = qobject_cast<const SessionListStore *>(sessions);
    submitReport(
        UserIssueAPI::inputFromChat(text, *chatStore, sessionList ? sessionList->sessions() : QList<ChatSession>()));
}

void OviaStore::forgetUser()
{
    setTips({});
    setCurrentTip(std::nullopt);
    setCatalog({});
    setCatalogState(false, QString());
    setCatalogLoading(false);
    setLastError(std::nullopt);
    setPendingPrompt(std::nullopt);
    setReportMode(false);
    setReportSent(false);
    setReturnedDraft(QString());
}

QVariantList OviaStore::tipsValue() const
{
    QVariantList values;
    values.reserve(m_tips.size());
    for (const OviaTip &tip : m_tips)
        values.append(QVariant::fromValue(tip));
    return values;
}

QVariant OviaStore::currentTipValue() const
{
    return m_currentTip ? QVariant::fromValue(*m_currentTip) : QVariant();
}

QVariantList OviaStore::skillRowsValue() const
{
    QVariantList values;
    values.reserve(m_skillRows.size());
    for (const SkillListRow &row : m_skillRows)
        values.append(QVariant::fromValue(row));
    return values;
}

QVariant OviaStore::pendingPromptValue() const
{
    return detail::optionalToVariant(m_pendingPrompt);
}

void OviaStore::setPendingPromptValue(const QVariant &value)
{
    setPendingPrompt(detail::optionalText(value));
}
