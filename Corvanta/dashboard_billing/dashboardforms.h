/*
 * Declares the QML-facing objects that stand between the stores and the dashboard page. Values
 * flow two ways: DashboardFacts works out its texts on request from the stores it points to, while
 * the two forms keep their own editable texts and offer a save step that sends changes back. The
 * stores must be set from outside before there is anything to show, and they are held through weak
 * pointers, so the objects here don't own them. QML learns of changes through a few grouped
 * signals, each shared by many properties, so whoever changes the underlying data must emit the
 * group's signal or bindings stay stale.
 */
#pragma once

// The dashboard's view logic, one object per part of the page, created by the
// views with the stores they read:
//   DashboardFacts  the header (greeting, initials, chips, role badge, picture),
//                   the three tiles and the recent conversations
//   ProfileForm     the profile card's editable copy of the signed-in profile
//   BillingForm     the billing details card's editable copy of the store
// Each form follows the session: a new user (or none) empties it, so nothing of
// one user's form reaches the next.

#include "authstore.h"
#include "billingstore.h"
#include "dashboardtext.h"
#include "sessionliststore.h"
#include "usagestore.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariantList>

// The inline getters cache nothing: each read goes back to the store values and through the
// helpers in namespace dashboard. A new property therefore needs no field of its own, but it does
// need a NOTIFY signal that fires when its source moves.
class DashboardFacts : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AuthStore *auth READ auth WRITE setAuth NOTIFY storesChanged)
    Q_PROPERTY(UsageStore *usage READ usage WRITE setUsage NOTIFY storesChanged)
    Q_PROPERTY(SessionListStore *sessionList READ sessionList WRITE setSessionList NOTIFY storesChanged)

    // The header.
    Q_PROPERTY(QString greeting READ greeting NOTIFY profileChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY profileChanged)
    Q_PROPERTY(bool hasProfile READ hasProfile NOTIFY profileChanged)
    Q_PROPERTY(QString memberSinceChip READ memberSinceChip NOTIFY profileChanged)  // "" for none
    Q_PROPERTY(QString email READ email NOTIFY profileChanged)
    Q_PROPERTY(bool hasFirm READ hasFirm NOTIFY profileChanged)
    Q_PROPERTY(QString firm READ firm NOTIFY profileChanged)
    Q_PROPERTY(QString lastActiveChip READ lastActiveChip NOTIFY profileChanged)  // "" for none
    Q_PROPERTY(bool hasRole READ hasRole NOTIFY profileChanged)
    Q_PROPERTY(QString roleText READ roleText NOTIFY profileChanged)
    Q_PROPERTY(QColor roleBackground READ roleBackground NOTIFY profileChanged)
    Q_PROPERTY(QColor roleForeground READ roleForeground NOTIFY profileChanged)
    Q_PROPERTY(QUrl pictureUrl READ pictureUrl NOTIFY profileChanged)  // empty unless safe to load

    // The plan tile.
    Q_PROPERTY(bool hasSubscription READ hasSubscription NOTIFY usageChanged)
    Q_PROPERTY(QString planTitle READ planTitle NOTIFY usageChanged)
    Q_PROPERTY(QString planPriceLine READ planPriceLine NOTIFY usageChanged)
    // The usage tile.
    Q_PROPERTY(QString tokensUsed READ tokensUsed NOTIFY usageChanged)
    Q_PROPERTY(bool hasLimit READ hasLimit NOTIFY usageChanged)
    Q_PROPERTY(QString limitText READ limitText NOTIFY usageChanged)
    Q_PROPERTY(QString reserveLine READ reserveLine NOTIFY usageChanged)
    Q_PROPERTY(double usedFraction READ usedFraction NOTIFY usageChanged)
    Q_PROPERTY(QString usedPercentText READ usedPercentText NOTIFY usageChanged)
    Q_PROPERTY(QString countsLine READ countsLine NOTIFY usageChanged)
    Q_PROPERTY(QString allowanceNote READ allowanceNote NOTIFY usageChanged)  // styled: <b> only, rest escaped
    // The next-payment tile.
    Q_PROPERTY(QString nextPaymentDate READ nextPaymentDate NOTIFY usageChanged)
    Q_PROPERTY(QString dueIn READ dueIn NOTIFY usageChanged)
    Q_PROPERTY(QString amountLine READ amountLine NOTIFY usageChanged)

    // The recent conversations.
    Q_PROPERTY(bool showAllRecent READ showAllRecent WRITE setShowAllRecent NOTIFY recentChanged)
    Q_PROPERTY(QVariantList recentChats READ recentChats NOTIFY recentChanged)  // {id, title, time}
    Q_PROPERTY(bool showMoreVisible READ showMoreVisible NOTIFY recentChanged)
    Q_PROPERTY(QString showMoreText READ showMoreText NOTIFY recentChanged)
    Q_PROPERTY(QString showMoreIcon READ showMoreIcon NOTIFY recentChanged)

public:
    static constexpr int kRecentLimit = 5;

    explicit DashboardFacts(QObject *parent = nullptr);

    // Hands out the plain pointer from the QPointer, which is null before a store is set and again
    // once the store has been destroyed. Callers must test it at each use instead of keeping it.
    AuthStore *auth() const { return m_auth; }
    void setAuth(AuthStore *auth);
    UsageStore *usage() const { return m_usage; }
    void setUsage(UsageStore *usage);
    SessionListStore *sessionList() const { return m_sessionList; }
    void setSessionList(SessionListStore *sessionList);

    QString greeting() const;
    QString initials() const;
    // An empty optional means there is no profile to show. A profile whose fields are all blank
    // still counts as one.
    bool hasProfile() const { return user().has_value(); }
    QString memberSinceChip() const;
    QString email() const;
    bool hasFirm() const;
    QString firm() const;
    QString lastActiveChip() const;
    bool hasRole() const;
    QString roleText() const;
    QColor roleBackground() const;
    QColor roleForeground() const;
    QUrl pictureUrl() const;

    bool hasSubscription() const { return values().hasSubscription; }
    QString planTitle() const;
    QString planPriceLine() const;
    // Plain digits without grouping: 150000 reads "150000", whereas the rupee amounts and the
    // allowance note group theirs.
    QString tokensUsed() const { return QString::number(values().creditsUsed); }
    // Tells whether a limit exists, not whether it is above zero: a limit of 0 still gives true
    // here, while usedFraction() then stays at 0.
    bool hasLimit() const { return dashboard::usageLimit(figures()).has_value(); }
    QString limitText() const;
    QString reserveLine() const;
    // Capped at 1, so a bar bound to it can't grow past its track when more has been used than the
    // limit allows.
    double usedFraction() const { return dashboard::usedFraction(figures()); }
    QString usedPercentText() const;
    QString countsLine() const;
    QString allowanceNote() const;
    // Gives a dash when there is no period end or the date is invalid, so the tile keeps its line.
    QString nextPaymentDate() const { return dashboard::dayMonthText(values().periodEnd); }
    // Counts below 1 all read "today", so a reset date that has already passed never shows a
    // negative number of days.
    QString dueIn() const { return dashboard::dueInText(values().daysUntilReset); }
    // The amount comes from the fixed price table in pricing(), looked up by plan slug, and not
    // from a figure in the usage store. No slug, an unknown slug or a plan that costs nothing
    // gives an empty line.
    QString amountLine() const { return dashboard::nextPaymentAmountLine(dashboard::pricing(values().planSlug)); }

    bool showAllRecent() const { return m_showAllRecent; }
    void setShowAllRecent(bool value);
    // Goes through the setter rather than flipping the field, so a toggle and an assignment from
    // QML take the same path.
    Q_INVOKABLE void toggleShowAllRecent() { setShowAllRecent(!m_showAllRecent); }
    QVariantList recentChats() const;
    bool showMoreVisible() const;
    QString showMoreText() const;
    QString showMoreIcon() const;

    Q_INVOKABLE void openPricingPage() const;
    // Uploads a picked image as the profile picture (a local file URL).
    Q_INVOKABLE void uploadPicture(const QUrl &fileUrl);

Q_SIGNALS:
    // Covers the three store pointers themselves being replaced. The other three signals are about
    // the data read through them.
    void storesChanged();
    void profileChanged();
    void usageChanged();
    void recentChanged();

private:
    // Returned by value, so a getter works on its own copy of the profile, and "nobody signed in"
    // is an empty optional rather than a null pointer.
    std::optional<UserProfile> user() const;
    // Returns a reference, and the inline getters use it without any test, so it must have an
    // object to refer to even while m_usage is null. That object has to outlive the call; a local
    // one would dangle.
    const UsageValues &values() const;
    // Packs the usage values into the form that usageLimit(), usedFraction() and their relatives
    // take. Those functions then need no store and give the same answer for the same numbers.
    dashboard::UsageFigures figures() const;

    // A QPointer turns null by itself when its object is deleted, so a store that goes away before
    // this object leaves no dangling pointer behind.
    QPointer<AuthStore> m_auth;
    QPointer<UsageStore> m_usage;
    QPointer<SessionListStore> m_sessionList;
    bool m_showAllRecent = false;
};

// The fields are kept as typed, including the numeric and list ones, so half-finished input such
// as "1a" survives until it is corrected. Conversion and comparison with the stored profile are
// left to the functions in dashboardtext. All properties but auth share formChanged, because one
// keystroke can alter hasChanges, yearsValid and canSave together.
class ProfileForm : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AuthStore *auth READ auth WRITE setAuth NOTIFY authChanged)
    Q_PROPERTY(QString firstName READ firstName WRITE setFirstName NOTIFY formChanged)
    Q_PROPERTY(QString lastName READ lastName WRITE setLastName NOTIFY formChanged)
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY formChanged)
    Q_PROPERTY(QString companyName READ companyName WRITE setCompanyName NOTIFY formChanged)
    Q_PROPERTY(QString designation READ designation WRITE setDesignation NOTIFY formChanged)
    Q_PROPERTY(QString barCouncilId READ barCouncilId WRITE setBarCouncilId NOTIFY formChanged)
    Q_PROPERTY(QString yearsOfPractice READ yearsOfPractice WRITE setYearsOfPractice NOTIFY formChanged)
    Q_PROPERTY(QString addressLine1 READ addressLine1 WRITE setAddressLine1 NOTIFY formChanged)
    Q_PROPERTY(QString city READ city WRITE setCity NOTIFY formChanged)
    Q_PROPERTY(QString state READ state WRITE setState NOTIFY formChanged)
    Q_PROPERTY(QString pincode READ pincode WRITE setPincode NOTIFY formChanged)
    Q_PROPERTY(QString practiceAreasRaw READ practiceAreasRaw WRITE setPracticeAreasRaw NOTIFY formChanged)

    Q_PROPERTY(QString email READ email NOTIFY formChanged)
    Q_PROPERTY(bool hasChanges READ hasChanges NOTIFY formChanged)
    Q_PROPERTY(bool yearsValid READ yearsValid NOTIFY formChanged)
    Q_PROPERTY(QString yearsHint READ yearsHint NOTIFY formChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY formChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY formChanged)
    Q_PROPERTY(QString saveTitle READ saveTitle NOTIFY formChanged)
    Q_PROPERTY(QString saveFeedback READ saveFeedback NOTIFY formChanged)  // "Saved" for 2 s, else ""
    Q_PROPERTY(QString saveProblem READ saveProblem NOTIFY formChanged)    // the reply lacked a change

public:
    // The inline keyword lets the header define this object while the whole program still shares a
    // single copy.
    static inline const QString kYearsHint = QStringLiteral("Enter a whole number of years.");
    static inline const QString kNotKeptMessage =
        QStringLiteral("Some changes weren't saved. Check the fields and save again.");
    static constexpr int kFeedbackMs = 2000;

    explicit ProfileForm(QObject *parent = nullptr);

    AuthStore *auth() const { return m_auth; }
    void setAuth(AuthStore *auth);

    // Gives the twelve texts as one value, the shape in which profilePatch() takes them.
    const dashboard::ProfileFormTexts &texts() const { return m_texts; }
// Writes one getter and setter pair per field. The getter's name must equal the member's name in
// ProfileFormTexts, since the macro uses it both to read m_texts and to form the member pointer; a
// mismatch fails to compile. A new field needs a line here, a Q_PROPERTY and handling in
// profileFormTexts() and profilePatch().
#define PROFILE_TEXT(getter, setter)                          \
    QString getter() const                                    \
    {                                                         \
        return m_texts.getter;                                \
    }                                                         \
    void setter(const QString &value)                         \
    {                                                         \
        setText(&dashboard::ProfileFormTexts::getter, value); \
    }
    PROFILE_TEXT(firstName, setFirstName)
    PROFILE_TEXT(lastName, setLastName)
    PROFILE_TEXT(phone, setPhone)
    PROFILE_TEXT(companyName, setCompanyName)
    PROFILE_TEXT(designation, setDesignation)
    PROFILE_TEXT(barCouncilId, setBarCouncilId)
    PROFILE_TEXT(yearsOfPractice, setYearsOfPractice)
    PROFILE_TEXT(addressLine1, setAddressLine1)
    PROFILE_TEXT(city, setCity)
    PROFILE_TEXT(state, setState)
    PROFILE_TEXT(pincode, setPincode)
    PROFILE_TEXT(practiceAreasRaw, setPracticeAreasRaw)
#undef PROFILE_TEXT

    QString email() const;
    bool hasChanges() const;
    // An empty text is valid, as it stands for "no value". "12" and "+7" pass; "12.5" and "ten"
    // don't.
    bool yearsValid() const
    {
        return dashboard::yearsOfPracticeValid(m_texts.yearsOfPractice);
    }
    // Derived from yearsValid() instead of being stored, so the hint and the blocked save can't
    // disagree.
    QString yearsHint() const
    {
        return yearsValid() ? QString() : kYearsHint;
    }
    // The years test matters because profilePatch() leaves an unreadable number out of the patch:
    // without it, the other fields would be saved and the years silently skipped. The last test
    // keeps a second save from being offered while one is under way.
    bool canSave() const
    {
        return hasChanges() && yearsValid() && !m_isSaving;
    }
    bool isSaving() const
    {
        return m_isSaving;
    }
    QString saveTitle() const;
    QString saveFeedback() const
    {
        return m_saveFeedback;
    }
    QString saveProblem() const
    {
        return m_saveProblem;
    }

    // Copies the signed-in profile into the form (all empty without one).
    Q_INVOKABLE void loadFromProfile();
    QCoro::Task<> save();
    // A plain void entry point for QML. The returned task is dropped on purpose: a QCoro task
    // starts at once and its coroutine runs on after the task object is gone.
    Q_INVOKABLE void startSave()
    {
        save();
    }

Q_SIGNALS:
    void authChanged();
    void formChanged();

private:
    // The member pointer picks the field, so all twelve setters share one path for storing a text
    // and announcing it.
    void setText(QString dashboard::ProfileFormTexts::*field, const QString &value);
    void onUserChanged();
    // Calling it with the flag alone passes empty texts for both the feedback and the problem.
    void setSaving(bool saving, const QString &feedback = {}, const QString &problem = {});

    QPointer<AuthStore> m_auth;
    // Empty means no user at all, which stays distinct from a user whose id is an empty string.
    std::optional<QString> m_loadedUserId;
    dashboard::ProfileFormTexts m_texts;
    bool m_isSaving = false;
    QString m_saveFeedback;
    QString m_saveProblem;
    quint64 m_generation = 0;  // moves on whenever the form is reloaded for another user
};

// Works like ProfileForm for three fields, but also keeps the store's values as they were when
// last copied, so the fields, that copy and the store's present state are three separate things.
class BillingForm : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(BillingStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QString firmOrChambers READ firmOrChambers WRITE setFirmOrChambers NOTIFY formChanged)
    Q_PROPERTY(QString billingState READ billingState WRITE setBillingState NOTIFY formChanged)
    Q_PROPERTY(QString gstin READ gstin WRITE setGstin NOTIFY formChanged)
    // "Select state" first, then the 36 names.
    Q_PROPERTY(QStringList stateChoices READ stateChoices CONSTANT)
    // The picker's index: 0 for no state, -1 for a state the list lacks.
    Q_PROPERTY(int stateIndex READ stateIndex NOTIFY formChanged)
    Q_PROPERTY(bool hasChanges READ hasChanges NOTIFY formChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY formChanged)
    Q_PROPERTY(QString saveTitle READ saveTitle NOTIFY formChanged)
    Q_PROPERTY(QString saveFeedback READ saveFeedback NOTIFY formChanged)

public:
    static constexpr int kFeedbackMs = 2000;

    explicit BillingForm(QObject *parent = nullptr);

    BillingStore *store() const { return m_store; }
    void setStore(BillingStore *store);

    // The three fields as one value, ready for billingPatch().
    const dashboard::BillingFormTexts &texts() const { return m_texts; }
    QString firmOrChambers() const { return m_texts.firmOrChambers; }
    void setFirmOrChambers(const QString &value);
    QString billingState() const { return m_texts.billingState; }
    void setBillingState(const QString &value);
    QString gstin() const { return m_texts.gstin; }
    void setGstin(const QString &value);  // upper-cased, at most 15 characters
    static QStringList stateChoices();
    // The leading "Select state" entry shifts the names by one: "Andhra Pradesh", first in
    // billingStateOptions(), has index 1. Keeping -1 apart from 0 stops an unlisted state from
    // looking like none chosen.
    int stateIndex() const;
    Q_INVOKABLE void chooseState(int index);

    bool hasChanges() const;
    bool canSave() const;
    QString saveTitle() const;
    QString saveFeedback() const { return m_saveFeedback; }

    // Copies the store's three values into the fields, whatever they hold.
    Q_INVOKABLE void loadFromStore();
    Q_INVOKABLE void startLoad();
    QCoro::Task<> save();
    // Drops the task as ProfileForm::startSave() does; the coroutine carries on by itself.
    Q_INVOKABLE void startSave() { save(); }

Q_SIGNALS:
    void storeChanged();
    void formChanged();

private:
    void onStoreValues();
    void onStoreReset();

    QPointer<BillingStore> m_store;
    dashboard::BillingFormTexts m_texts;
    // Holds optionals, so a missing value stays distinct from an empty text, which the plain
    // strings in m_texts can't express.
    dashboard::BillingValues m_copied;  // the store's values the fields were last filled from
    QString m_saveFeedback;
    quint64 m_generation = 0;  // moves on when the store is reset at sign-out
};
