/*
 * Turns the state of three stores (signed-in user, usage figures, conversation list) into finished
 * texts, colours and flags for QML. A setter swaps its store in through follow, which ties the
 * store's change signal to one of the facts' own signals; QML then reads the properties again and
 * the getters work their answers out afresh. They reach the user and the usage through user() and
 * values(), which stand in for a store that is not set. The picture upload runs as a coroutine and
 * reports a failure through profileChanged like any other header fact.
 */
#include "dashboardfacts.h"

#include "linkopener.h"
#include "listbody.h"
#include "relativetime.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QVariantMap>

DashboardFacts::DashboardFacts(QObject *parent) : QObject(parent) {}

namespace {

// Points `slot` at `store`: the old store's connections go, the new store's
// `changed` drives `notify`, and both signals tell the views.
template <class Store, class Changed>
void follow(DashboardFacts *facts, QPointer<Store> &slot, Store *store, Changed changed,
            void (DashboardFacts::*notify)())
{
    if (slot == store)
        return;
    // The null signal and slot act as wildcards: every connection from the old store to `facts`
    // goes, also one a setter added beside this function. Left in place, the old store would go on
    // driving the views.
    if (slot)
        QObject::disconnect(slot, nullptr, facts, nullptr);
    slot = store;
    if (store)
        QObject::connect(store, changed, facts, notify);
    // The slot holds the new store by now, so a getter that runs in answer to these signals reads
    // from it.
    Q_EMIT facts->storesChanged();
    Q_EMIT(facts->*notify)();
}

}  // namespace

void DashboardFacts::setAuth(AuthStore *auth)
{
    follow(this, m_auth, auth, &AuthStore::currentUserChanged, &DashboardFacts::profileChanged);
}

void DashboardFacts::setUsage(UsageStore *usage)
{
    follow(this, m_usage, usage, &UsageStore::valuesChanged, &DashboardFacts::usageChanged);
}

void DashboardFacts::setSessionList(SessionListStore *sessionList)
{
    follow(this, m_sessionList, sessionList, &SessionListStore::sessionsChanged, &DashboardFacts::recentChanged);
    if (sessionList)
        connect(sessionList, &SessionListStore::listStateChanged, this, &DashboardFacts::recentChanged);
}

std::optional<UserProfile> DashboardFacts::user() const
{
    return m_auth ? m_auth->currentUser() : std::nullopt;
}

const UsageValues &DashboardFacts::values() const
{
    static const UsageValues none;
    return m_usage ? m_usage->values() : none;
}

dashboard::UsageFigures DashboardFacts::figures() const
{
    const UsageValues &v = values();
    // Filled by position: the order here has to match the order of the fields in UsageFigures.
    return {v.hasSubscription, v.tokensGranted, v.creditsLimit, v.creditsUsed};
}

QString DashboardFacts::greeting() const
{
    return tr("Welcome back, %1").arg(dashboard::displayFirstName(dashboard::displayName(user())));
}

QString DashboardFacts::initials() const
{
    return dashboard::avatarInitials(dashboard::displayName(user()));
}

QString DashboardFacts::memberSinceChip() const
{
    const std::optional<UserProfile> profile = user();
    // The chip ends up empty in two ways: no user, or a creation date memberSinceText makes
    // nothing of.
    const std::optional<QString> since = profile ? dashboard::memberSinceText(profile->createdAt) : std::nullopt;
    return since ? tr("Member since %1").arg(*since) : QString();
}

QString DashboardFacts::email() const
{
    const std::optional<UserProfile> profile = user();
    return profile ? profile->email : QString();
}

bool DashboardFacts::hasFirm() const
{
    const std::optional<UserProfile> profile = user();
    // Tests that a company name is present, not that it has text: a name that is set but empty
    // still counts.
    return profile && profile->companyName;
}

QString DashboardFacts::firm() const
{
    const std::optional<UserProfile> profile = user();
    return profile ? profile->companyName.value_or(QString()) : QString();
}

QString DashboardFacts::lastActiveChip() const
{
    const std::optional<UserProfile> profile = user();
    if (!profile || !profile->lastLogin)
        return {};
    // The age is measured when the property is read, and profileChanged is what makes the views
    // read it again; no timer moves it on.
    return tr("Last active %1").arg(relativeTimeText(profile->lastLogin, QDateTime::currentDateTimeUtc()));
}

bool DashboardFacts::hasRole() const
{
    const std::optional<UserProfile> profile = user();
    return profile && profile->role;
}

QString DashboardFacts::roleText() const
{
    const std::optional<UserProfile> profile = user();
    return profile ? profile->role.value_or(QString()).toUpper() : QString();
}

QColor DashboardFacts::roleBackground() const
{
    const std::optional<UserProfile> profile = user();
    return dashboard::roleBadgeColors(profile ? profile->role.value_or(QString()) : QString()).background;
}

QColor DashboardFacts::roleForeground() const
{
    const std::optional<UserProfile> profile = user();
    return dashboard::roleBadgeColors(profile ? profile->role.value_or(QString()) : QString()).foreground;
}

QUrl DashboardFacts::pictureUrl() const
{
    const std::optional<UserProfile> profile = user();
    // An address that safeRemoteUrl turns down ends as an empty QUrl, the same as no user.
    return profile ? dashboard::safeRemoteUrl(profile->profilePictureUrl).value_or(QUrl()) : QUrl();
}

QString DashboardFacts::planTitle() const
{
    if (!values().hasSubscription)
        return tr("Corvanta Beta");
    // A subscriber whose plan has no name sees a dash, so the beta title stays reserved for users
    // without a subscription.
    return values().planName.value_or(QStringLiteral("\u2014"));
}

QString DashboardFacts::planPriceLine() const
{
    return values().hasSubscription ? dashboard::planPriceLine(dashboard::pricing(values().planSlug)) : QString();
}

QString DashboardFacts::limitText() const
{
    const std::optional<qint64> limit = dashboard::usageLimit(figures());
    return limit ? tr("\u00B7 of %1").arg(*limit) : QString();
}

QString DashboardFacts::reserveLine() const
{
    const qint64 topup = values().topupRemaining;
    // Zero and below give no line; 250 gives "+250 top-up tokens in reserve".
    return topup >= 1 ? tr("+%1 top-up tokens in reserve").arg(topup) : QString();
}

QString DashboardFacts::usedPercentText() const
{
    // Only %1 is a placeholder, the second percent sign is printed: 42 gives "42% used".
    return tr("%1% used").arg(dashboard::usedPercent(figures()));
}

QString DashboardFacts::countsLine() const
{
    // Each count with its noun, one or many, in plain digits as the tile's
    // other numbers.
    const auto count = [](qint64 n, const QString &one, const QString &many) { return (n == 1 ? one : many).arg(n); };
    const UsageValues &v = values();
    // Zero takes the plural: counts of 1, 0, 3 and 2 read "1 message · 0 conversations · 3
    // documents · 2 artifacts".
    return QStringList{count(v.messageCount, tr("%1 message"), tr("%1 messages")),
                       count(v.conversations, tr("%1 conversation"), tr("%1 conversations")),
                       count(v.documents, tr("%1 document"), tr("%1 documents")),
                       count(v.artifacts, tr("%1 artifact"), tr("%1 artifacts"))}
        .join(QStringLiteral(" \u00B7 "));
}

QString DashboardFacts::allowanceNote() const
{
    const dashboard::UsageFigures f = figures();
    return dashboard::usageAllowanceNote(dashboard::usageLimit(f), dashboard::hasPlanAllowance(f), values().planName);
}

void DashboardFacts::setShowAllRecent(bool value)
{
    if (m_showAllRecent == value)
        return;
    m_showAllRecent = value;
    Q_EMIT recentChanged();
}

QVariantList DashboardFacts::recentChats() const
{
    QVariantList out;
    if (!m_sessionList)
        return out;
    const QList<ChatSession> &sessions = m_sessionList->sessions();
    // With 12 sessions this is 5 until the switch is on, then 12; with 3 sessions it is 3 either
    // way, so the index below stays in range.
    const qsizetype shown = m_showAllRecent ? sessions.size() : std::min<qsizetype>(sessions.size(), kRecentLimit);
    // Taken once before the loop, so all rows measure their age from the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (qsizetype i = 0; i < shown; ++i) {
        const ChatSession &session = sessions[i];
        out.append(QVariant::fromValue(RecentChat{
            .id = session.id,
            .title = session.title,
            .time = relativeTimeText(session.lastMessageAt, now),
        }));
    }
    return out;
}

bool DashboardFacts::showMoreVisible() const
{
    return m_sessionList && m_sessionList->sessions().size() > kRecentLimit;
}

QString DashboardFacts::recentFailure() const
{
    // The failure's text alone does not decide: it shows only when lists::body, given the row
    // count, the listed flag and the failure, picks the failed state.
    if (!m_sessionList || lists::body(m_sessionList->sessions().size(), m_sessionList->isListed(),
                                      !m_sessionList->loadFailure().isEmpty()) != lists::Body::Failed)
        return {};
    return m_sessionList->loadFailure();
}

void DashboardFacts::retryRecent()
{
    if (m_sessionList)
        m_sessionList->reload();
}

QString DashboardFacts::showMoreText() const
{
    if (m_showAllRecent)
        return tr("Show less");
    const qsizetype count = m_sessionList ? m_sessionList->sessions().size() : 0;
    // Meant to be shown together with showMoreVisible, which ensures a count above the limit: 8
    // sessions give "Show 3 more".
    return tr("Show %1 more").arg(count - kRecentLimit);
}

QString DashboardFacts::showMoreIcon() const
{
    return m_showAllRecent ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down");
}

void DashboardFacts::openPricingPage() const
{
    LinkOpener::instance()->openUrl(dashboard::websitePage(QStringLiteral("/pricing")));
}

QString DashboardFacts::pictureProblem() const
{
    const std::optional<UserProfile> profile = user();
    // Tied to the user's id, so a problem kept from one user stays hidden while another is signed
    // in or nobody is.
    return profile && profile->id == m_pictureProblemUser ? m_pictureProblem : QString();
}

void DashboardFacts::setPictureProblem(const QString &userId, const QString &text)
{
    // Both members are set before the signal, because pictureProblem compares the id first.
    m_pictureProblemUser = userId;
    m_pictureProblem = text;
    Q_EMIT profileChanged();
}

void DashboardFacts::uploadPicture(const QUrl &fileUrl)
{
    const std::optional<UserProfile> profile = user();
    // A profile can only come from a set store, so passing this check also means that m_auth is
    // there for upload() to use.
    if (!profile || !fileUrl.isLocalFile())
        return;
    upload(fileUrl.toLocalFile(), profile->id);
}

// Takes its arguments by value: they must live on in the coroutine while it is suspended, after
// the caller's temporaries are gone.
QCoro::Task<> DashboardFacts::upload(QString filePath, QString userId)
{
    // This object or the store may be destroyed during the upload; the guarded pointers turn null
    // then, and nothing is touched after the await.
    const QPointer<DashboardFacts> self(this);
    const QPointer<AuthStore> auth = m_auth;
    // Clears the message of an earlier attempt before the new one starts.
    setPictureProblem(userId, {});
    const bool ok = co_await auth->uploadProfilePicture(filePath);
    // The store holds the failure's text; a failure for another user never shows.
    if (self && auth && !ok)
        setPictureProblem(userId, auth->lastErrorText());
}
