#pragma once

// OviaStore: the side assistant's state, shared by the assistance pane, the
// report-mode banner and the chat screen: the skills catalogue (loaded once),
// the tips the event stream pushes, a prompt waiting for the chat's input, and
// report mode, in which the chat's next submission is filed as an issue report.
// Everything here belongs to the signed-in user: forgetUser() forgets it at sign-out,
// and a reply that lands after that is dropped.

#include "listbody.h"
#include "records.h"
#include "userissue.h"
#include "varoevent.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <QVariantList>

#include <optional>

class APIClient;
class ActiveChatStore;
class EventTransformer;
class SessionListStore;

// A tip as a QML value type (`oviaTip`): the tips list holds them, and a tip
// card declares `required property oviaTip tip`, so qmllint checks its fields.
struct OviaTipForeign {
    Q_GADGET
    QML_FOREIGN(OviaTip)
    QML_VALUE_TYPE(oviaTip)
};

// One row of the skills list: a category caption, or a skill under it.
struct SkillListRow {
    Q_GADGET
    QML_VALUE_TYPE(skillListRow)
    Q_PROPERTY(bool isCaption MEMBER isCaption CONSTANT FINAL)
    Q_PROPERTY(bool isFirstCaption MEMBER isFirstCaption CONSTANT FINAL)
    Q_PROPERTY(QString caption MEMBER caption CONSTANT FINAL)
    Q_PROPERTY(QString identifier MEMBER identifier CONSTANT FINAL)
    Q_PROPERTY(QString title MEMBER title CONSTANT FINAL)
    Q_PROPERTY(QString helperText MEMBER helperText CONSTANT FINAL)
    Q_PROPERTY(QString symbol MEMBER symbol CONSTANT FINAL)
    Q_PROPERTY(bool isClickable MEMBER isClickable CONSTANT FINAL)
    Q_PROPERTY(bool isReport MEMBER isReport CONSTANT FINAL)
public:
    bool isCaption = false;
    bool isFirstCaption = false;
    QString caption;     // the category's name in capitals (captions only)
    QString identifier;  // "skill." + the skill's id (skills only)
    QString title;
    QString helperText;  // "" when the skill has none
    QString symbol;
    bool isClickable = false;
    bool isReport = false;
    SkillCard skill;

    // Captions and rows in catalogue order.
    static QList<SkillListRow> rowsFor(const QList<SkillCategory> &catalog);
    bool operator==(const SkillListRow &) const = default;
};

class OviaStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AppState owns the side assistant's store")

    Q_PROPERTY(QVariantList tips READ tipsValue NOTIFY tipsChanged)
    Q_PROPERTY(QVariant currentTip READ currentTipValue NOTIFY currentTipChanged)
    Q_PROPERTY(bool hasCatalog READ hasCatalog NOTIFY catalogChanged)
    Q_PROPERTY(QVariantList skillRows READ skillRowsValue NOTIFY catalogChanged)
    Q_PROPERTY(bool catalogLoading READ catalogLoading NOTIFY catalogLoadingChanged)
    // The catalogue has come since sign-in (it may hold no skill).
    Q_PROPERTY(bool catalogListed READ catalogListed NOTIFY catalogStateChanged)
    // Why the latest load of the catalogue failed; empty unless it did. Unlike
    // lastError, dismissing an error leaves it: the catalogue still did not load.
    Q_PROPERTY(QString catalogFailure READ catalogFailure NOTIFY catalogStateChanged)
    // Why the last operation failed (loading the catalogue, filing a report);
    // empty when it did not. The pane shows a catalogue's failure while it has
    // none; the chat screen's alert shows a report's in report mode and calls
    // clearLastError() when it closes.
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)
    // A string, or null. The chat screen takes it into its input and writes null.
    Q_PROPERTY(QVariant pendingPrompt READ pendingPromptValue WRITE setPendingPromptValue NOTIFY pendingPromptChanged)
    Q_PROPERTY(bool reportMode READ reportMode WRITE setReportMode NOTIFY reportModeChanged)
    Q_PROPERTY(bool reportSubmitting READ reportSubmitting NOTIFY reportSubmittingChanged)
    // The text of a report that failed, for the chat's composer to take back.
    Q_PROPERTY(QString returnedDraft READ returnedDraft WRITE setReturnedDraft NOTIFY returnedDraftChanged)
    // True once a report has been filed, while the chat screen says so; the
    // screen writes false when its note goes, report mode turns it off too.
    Q_PROPERTY(bool reportSent READ reportSent WRITE setReportSent NOTIFY reportSentChanged)

public:
    static QString starterPrompt()
    {
        return tr("Summarise the key issues in the documents I've shared and suggest next steps.");
    }
    static QString rateLimitedText()
    {
        return tr("You've filed several reports already — please wait an hour before sending more.");
    }
    static QString genericReportFailure() { return tr("Could not file the report. Please try again."); }

    OviaStore(APIClient *api, EventTransformer *transformer, QObject *parent = nullptr);

    // The catalogue of the developer sign-in mode.
    static QList<SkillCategory> sampleCatalog();

    const QList<OviaTip> &tips() const { return m_tips; }
    void setTips(QList<OviaTip> tips);
    const std::optional<OviaTip> &currentTip() const { return m_currentTip; }
    void setCurrentTip(std::optional<OviaTip> tip);
    const QList<SkillCategory> &catalog() const { return m_catalog; }
    void setCatalog(QList<SkillCategory> catalog);
    bool hasCatalog() const { return !m_catalog.isEmpty(); }
    bool catalogLoading() const { return m_catalogLoading; }
    bool catalogListed() const { return m_catalogState.listed; }
    QString catalogFailure() const { return m_catalogState.loadFailure; }
    const std::optional<QString> &pendingPrompt() const { return m_pendingPrompt; }
    void setPendingPrompt(std::optional<QString> prompt);
    bool reportMode() const { return m_reportMode; }
    // Switching off also clears the report's progress flag and lastError; switching
    // on clears the note of the last report sent.
    void setReportMode(bool on);
    bool reportSubmitting() const { return m_reportSubmitting; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    void setLastError(std::optional<QString> text);
    QString lastErrorText() const { return m_lastError.value_or(QString()); }
    Q_INVOKABLE void clearLastError() { setLastError(std::nullopt); }
    const QString &returnedDraft() const { return m_returnedDraft; }
    void setReturnedDraft(const QString &text);
    bool reportSent() const { return m_reportSent; }
    void setReportSent(bool sent);
    QUuid subscription() const { return m_subscription; }

    // Loads the catalogue unless one is loaded or loading; never throws.
    QCoro::Task<> loadCatalog();
    // Removes every tip with `id`, and the current tip when it has that id.
    Q_INVOKABLE void dismissTip(const QString &id);
    // Files one issue report; a blank description sends nothing. Never throws.
    QCoro::Task<> submitReport(UserIssueAPI::SubmitInput input);

    // Forgets everything of the signed-in user (at sign-out).
    void forgetUser();

    // For QML: each starts its work and returns at once.
    Q_INVOKABLE void startLoadCatalog() { loadCatalog(); }
    // The starter button: the starter prompt goes to the chat.
    Q_INVOKABLE void useStarterPrompt() { setPendingPrompt(starterPrompt()); }
    // A tip's Insert: its prompt goes to the chat and the tip goes away.
    Q_INVOKABLE void insertTip(int index);
    // A click on a clickable row of skillRows: report mode for the report
    // skill, else the skill's prompt goes to the chat.
    Q_INVOKABLE void chooseSkill(int row);
    // The chat screen's submission in report mode.
    Q_INVOKABLE void submitChatReport(const QString &text, QObject *chat, QObject *sessions);

Q_SIGNALS:
    void tipsChanged();
    void currentTipChanged();
    void catalogChanged();
    void catalogLoadingChanged();
    void catalogStateChanged();
    void pendingPromptChanged();
    void reportModeChanged();
    void reportSubmittingChanged();
    void lastErrorChanged();
    void returnedDraftChanged();
    void reportSentChanged();

private:
    void onTransformedEvent(const TransformedEvent &event);
    void setCatalogLoading(bool loading);
    void setCatalogState(bool listed, const QString &failure);
    void setReportSubmitting(bool submitting);

    QVariantList tipsValue() const;
    QVariant currentTipValue() const;
    QVariantList skillRowsValue() const;
    QVariant pendingPromptValue() const;
    void setPendingPromptValue(const QVariant &value);

    QList<OviaTip> m_tips;
    std::optional<OviaTip> m_currentTip;
    QList<SkillCategory> m_catalog;
    QList<SkillListRow> m_skillRows;  // follows m_catalog
    bool m_catalogLoading = false;
    lists::State m_catalogState;
    std::optional<QString> m_pendingPrompt;
    bool m_reportMode = false;
    bool m_reportSubmitting = false;
    std::optional<QString> m_lastError;
    QString m_returnedDraft;
    bool m_reportSent = false;
    APIClient *m_api;
    QUuid m_subscription;
};
