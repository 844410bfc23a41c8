/*
 * Feeds the dashboard views through read-only properties that are computed on demand, next to four
 * writable ones: the three stores and the show-all switch. The properties fall into groups by
 * signal: storesChanged for the store pointers, profileChanged for the header, usageChanged for
 * the tiles and recentChanged for the conversations. A store's change therefore refreshes its
 * whole group at once. Nothing computed is cached, so a new property only needs a getter and the
 * signal of the group whose data it reads.
 */
#pragma once

// The dashboard's facts, read by the views from the stores: the header
// (greeting, initials, chips, role badge, picture), the three tiles and the
// recent conversations.

#include "authstore.h"
#include "dashboardtext.h"
#include "sessionliststore.h"
#include "usagestore.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariantList>

// One of the recent conversations the dashboard lists.
struct RecentChat {
    // A plain value for QML: recentChats wraps one per row in a QVariant, so a row is a copy that
    // does not follow later changes of the session.
    Q_GADGET
    QML_VALUE_TYPE(recentChat)
    Q_PROPERTY(QString id MEMBER id FINAL)
    Q_PROPERTY(QString title MEMBER title FINAL)
    Q_PROPERTY(QString time MEMBER time FINAL)  // how long ago its last message came
public:
    // Q_GADGET leaves private access behind it, so `public:` has to come before the fields. Their
    // order matters too: recentChats fills them with designated initialisers, which must follow
    // the order of declaration.
    QString id{};
    QString title{};
    QString time{};
    // Compares all three fields, so two rows differ as soon as their age text does.
    bool operator==(const RecentChat &) const = default;
};

// Holds the three stores through guarded pointers and does not own them: a store that is destroyed
// reads as null, and the getters fall back to their answers for a missing store. Its own state is
// small, the show-all switch and the last picture problem with the user it belongs to.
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
    Q_PROPERTY(QUrl pictureUrl READ pictureUrl NOTIFY profileChanged)             // empty unless safe to load
    Q_PROPERTY(QString pictureProblem READ pictureProblem NOTIFY profileChanged)  // why an upload failed, or ""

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
    Q_PROPERTY(QVariantList recentChats READ recentChats NOTIFY recentChanged)  // a RecentChat each
    Q_PROPERTY(bool showMoreVisible READ showMoreVisible NOTIFY recentChanged)
    Q_PROPERTY(QString showMoreText READ showMoreText NOTIFY recentChanged)
    Q_PROPERTY(QString showMoreIcon READ showMoreIcon NOTIFY recentChanged)
    // Why the conversation list could not load, while it could not; empty otherwise.
    Q_PROPERTY(QString recentFailure READ recentFailure NOTIFY recentChanged)

public:
    // The number of rows in the short list. showMoreVisible and showMoreText use the same
    // constant, so the button's count always fits the rows left out.
    static constexpr int kRecentLimit = 5;

    explicit DashboardFacts(QObject *parent = nullptr);

    AuthStore *auth() const { return m_auth; }
    void setAuth(AuthStore *auth);
    UsageStore *usage() const { return m_usage; }
    void setUsage(UsageStore *usage);
    SessionListStore *sessionList() const { return m_sessionList; }
    void setSessionList(SessionListStore *sessionList);

    QString greeting() const;
    QString initials() const;
    // False without a store as well as without a signed-in user, since user() gives nothing in
    // both cases.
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
    QString pictureProblem() const;

    bool hasSubscription() const { return values().hasSubscription; }
    QString planTitle() const;
    QString planPriceLine() const;
    QString tokensUsed() const { return QString::number(values().creditsUsed); }
    // Asks the same helper with the same figures as limitText, so the flag and the text cannot
    // disagree.
    bool hasLimit() const { return dashboard::usageLimit(figures()).has_value(); }
    QString limitText() const;
    QString reserveLine() const;
    double usedFraction() const { return dashboard::usedFraction(figures()); }
    QString usedPercentText() const;
    QString countsLine() const;
    QString allowanceNote() const;
    QString nextPaymentDate() const { return dashboard::dayMonthText(values().periodEnd); }
    QString dueIn() const { return dashboard::dueInText(values().daysUntilReset); }
    // Prices the plan's slug without asking hasSubscription first, unlike planPriceLine.
    QString amountLine() const { return dashboard::nextPaymentAmountLine(dashboard::pricing(values().planSlug)); }

    bool showAllRecent() const { return m_showAllRecent; }
    void setShowAllRecent(bool value);
    // Goes through the setter, so recentChanged is sent and the rows, the button's text and its
    // icon change together.
    Q_INVOKABLE void toggleShowAllRecent() { setShowAllRecent(!m_showAllRecent); }
    QVariantList recentChats() const;
    bool showMoreVisible() const;
    QString recentFailure() const;
    // The failure's Retry: loads the conversation list again.
    Q_INVOKABLE void retryRecent();
    QString showMoreText() const;
    QString showMoreIcon() const;

    Q_INVOKABLE void openPricingPage() const;
    // Uploads a picked image as the profile picture (a local file URL). A failure
    // shows as pictureProblem, to the user who picked the image only.
    Q_INVOKABLE void uploadPicture(const QUrl &fileUrl);

Q_SIGNALS:
    // Sent when any one of the three stores is swapped; the signal of that store's group follows
    // it.
    void storesChanged();
    // Also sent when the picture problem changes, not only when the user does.
    void profileChanged();
    void usageChanged();
    // Covers the list itself and the show-all switch, because the shown rows depend on both.
    void recentChanged();

private:
    // The one way to the profile for the header's getters. It returns a copy, so a getter works on
    // one consistent profile even if the store changes afterwards.
    std::optional<UserProfile> user() const;
    // Returns a reference that is meant for use at once, not for keeping past a change of the
    // store.
    const UsageValues &values() const;
    dashboard::UsageFigures figures() const;
    // The user's id is passed in, not read after the await, because someone else may be signed in
    // by the time the upload ends.
    QCoro::Task<> upload(QString filePath, QString userId);
    void setPictureProblem(const QString &userId, const QString &text);

    QPointer<AuthStore> m_auth;
    QPointer<UsageStore> m_usage;
    QPointer<SessionListStore> m_sessionList;
    // Starts with the short list, and is not reset when another conversation list is set.
    bool m_showAllRecent = false;
    QString m_pictureProblemUser;  // whose upload failed
    // Empty while there is nothing to report, and cleared when a new upload starts.
    QString m_pictureProblem;
};
