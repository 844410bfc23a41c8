/*
 * Backs three QML objects: the dashboard's facts, the profile form and the billing form. The facts
 * only read their stores and pass change signals on. The two forms copy a store's values into
 * editable texts, send the difference as a patch from a save() coroutine, and then show the
 * outcome for a short while. Each form keeps a generation number that grows when its data starts
 * to belong to someone or something else; a save or timer that began under an older number gives
 * up without touching the form.
 */
#include "dashboardforms.h"

#include "linkopener.h"
#include "relativetime.h"

#include <QDateTime>
#include <QTimer>
#include <QVariantMap>

// ---------------------------------------------------------------------------
// DashboardFacts

DashboardFacts::DashboardFacts(QObject *parent) : QObject(parent) {}

namespace {

// Points `slot` at `store`: the old store's connections go, the new store's
// `changed` drives `notify`, and both signals tell the views.
template <class Store, class Changed>
void follow(DashboardFacts *facts, QPointer<Store> &slot, Store *store, Changed changed,
            void (DashboardFacts::*notify)())
{
    // Setting the same store again does nothing, which also keeps its signal from being connected
    // twice.
    if (slot == store)
        return;
    // A store that was destroyed already reads as null here, and Qt has dropped its connections by
    // itself.
    if (slot)
        QObject::disconnect(slot, nullptr, facts, nullptr);
    slot = store;
    if (store)
        QObject::connect(store, changed, facts, notify);
    // Comes after the slot and the connection are in place, since the views read the getters
    // straight from these signals.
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
}

std::optional<UserProfile> DashboardFacts::user() const
{
    return m_auth ? m_auth->currentUser() : std::nullopt;
}

const UsageValues &DashboardFacts::values() const
{
    // Static because a reference to it is returned; it stands in for as long as no usage store is
    // set.
    static const UsageValues none;
    return m_usage ? m_usage->values() : none;
}

dashboard::UsageFigures DashboardFacts::figures() const
{
    const UsageValues &v = values();
    // Positional, so a new or moved field in UsageFigures has to be matched here.
    return {v.hasSubscription, v.tokensGranted, v.creditsLimit, v.creditsUsed};
}

QString DashboardFacts::greeting() const
{
    return QStringLiteral("Welcome back, ") + dashboard::displayFirstName(dashboard::displayName(user()));
}

QString DashboardFacts::initials() const
{
    return dashboard::avatarInitials(dashboard::displayName(user()));
}

QString DashboardFacts::memberSinceChip() const
{
    const std::optional<UserProfile> profile = user();
    const std::optional<QString> since = profile ? dashboard::memberSinceText(profile->createdAt) : std::nullopt;
    return since ? QStringLiteral("Member since ") + *since : QString();
}

QString DashboardFacts::email() const
{
    const std::optional<UserProfile> profile = user();
    return profile ? profile->email : QString();
}

bool DashboardFacts::hasFirm() const
{
    const std::optional<UserProfile> profile = user();
    // An optional that holds an empty string counts as present here, while firm() gives the same
    // empty text for that and for no name at all.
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
    // The current time is passed in UTC on each read; the text is as old as the last
    // profileChanged.
    return QStringLiteral("Last active ") + relativeTimeText(profile->lastLogin, QDateTime::currentDateTimeUtc());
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
    // No user and no role both reach the helper as an empty role, and roleForeground does the
    // same, so the two colours come from the same entry.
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
    return profile ? dashboard::safeRemoteUrl(profile->profilePictureUrl).value_or(QUrl()) : QUrl();
}

QString DashboardFacts::planTitle() const
{
    if (!values().hasSubscription)
        return QStringLiteral("Corvanta Beta");
    // The dash is for a subscriber whose plan came without a name.
    return values().planName.value_or(QStringLiteral("\u2014"));
}

QString DashboardFacts::planPriceLine() const
{
    // Without a subscription the line stays empty, whatever the slug holds.
    return values().hasSubscription ? dashboard::planPriceLine(dashboard::pricing(values().planSlug)) : QString();
}

QString DashboardFacts::limitText() const
{
    const std::optional<qint64> limit = dashboard::usageLimit(figures());
    return limit ? QStringLiteral("\u00B7 of ") + QString::number(*limit) : QString();
}

QString DashboardFacts::reserveLine() const
{
    const qint64 topup = values().topupRemaining;
    // The test keeps out zero and negative amounts, so "+0" never shows; 40 gives "+40 top-up
    // tokens in reserve".
    return topup >= 1 ? u'+' + QString::number(topup) + QStringLiteral(" top-up tokens in reserve") : QString();
}

QString DashboardFacts::usedPercentText() const
{
    return QString::number(dashboard::usedPercent(figures())) + QStringLiteral("% used");
}

QString DashboardFacts::countsLine() const
{
    const UsageValues &v = values();
    return QString::number(v.messageCount) + QStringLiteral(" messages \u00B7 ") + QString::number(v.conversations) +
           QStringLiteral(" conversations \u00B7 ") + QString::number(v.documents) +
           QStringLiteral(" documents \u00B7 ") + QString::number(v.artifacts) + QStringLiteral(" artifacts");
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
    // The cap is an upper bound: of 7 sessions 5 are shown, of 2 sessions both.
    const qsizetype shown = m_showAllRecent ? sessions.size() : std::min<qsizetype>(sessions.size(), kRecentLimit);
    // One clock reading for the whole list keeps the ages of the rows comparable.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (qsizetype i = 0; i < shown; ++i) {
        const ChatSession &session = sessions[i];
        // The rows go out as maps, so these three keys are the names the QML delegate has to use;
        // a renamed key shows up there as an undefined value, not as a build error.
        out.append(QVariantMap{
            {QStringLiteral("id"), session.id},
            {QStringLiteral("title"), session.title},
            {QStringLiteral("time"), relativeTimeText(session.lastMessageAt, now)},
        });
    }
    return out;
}

bool DashboardFacts::showMoreVisible() const
{
    // Exactly 5 sessions need no button, as the short list shows them all already. The answer does
    // not depend on the switch, so the button stays to offer "Show less".
    return m_sessionList && m_sessionList->sessions().size() > kRecentLimit;
}

QString DashboardFacts::showMoreText() const
{
    if (m_showAllRecent)
        return QStringLiteral("Show less");
    const qsizetype count = m_sessionList ? m_sessionList->sessions().size() : 0;
    // Counts the hidden rows, 7 sessions giving "Show 2 more". It is a sensible number only while
    // showMoreVisible is true.
    return QStringLiteral("Show ") + QString::number(count - kRecentLimit) + QStringLiteral(" more");
}

QString DashboardFacts::showMoreIcon() const
{
    return m_showAllRecent ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down");
}

void DashboardFacts::openPricingPage() const
{
    LinkOpener::instance()->openUrl(dashboard::websitePage(QStringLiteral("/pricing")));
}

void DashboardFacts::uploadPicture(const QUrl &fileUrl)
{
    if (!m_auth || !fileUrl.isLocalFile())
        return;
    m_auth->uploadProfilePicture(fileUrl.toLocalFile());
}

// ---------------------------------------------------------------------------
// ProfileForm

ProfileForm::ProfileForm(QObject *parent) : QObject(parent) {}

// Moves the form to another store: the old one's connections go first, so a late change there
// cannot reload the form. The texts are then filled from the new store, or from no user when it is
// null.
void ProfileForm::setAuth(AuthStore *auth)
{
    if (m_auth == auth)
        return;
    if (m_auth)
        disconnect(m_auth, nullptr, this, nullptr);
    m_auth = auth;
    if (auth)
        connect(auth, &AuthStore::currentUserChanged, this, &ProfileForm::onUserChanged);
    Q_EMIT authChanged();
    loadFromProfile();
}

// One setter for all the text fields, with a pointer to member choosing the field. The check for
// an equal value keeps a text that QML writes back unchanged from setting off another round of
// formChanged.
void ProfileForm::setText(QString dashboard::ProfileFormTexts::*field, const QString &value)
{
    if (m_texts.*field == value)
        return;
    m_texts.*field = value;
    Q_EMIT formChanged();
}

void ProfileForm::onUserChanged()
{
    // A change of the user (sign-out included) reloads the form; an update of the
    // same user's profile (after a save) keeps what is typed.
    const std::optional<UserProfile> &user = m_auth ? m_auth->currentUser() : std::nullopt;
    const std::optional<QString> id = user ? std::optional<QString>(user->id) : std::nullopt;
    // Both ids are optionals, so signing out (an id against none) counts as a change, and a
    // repeated signal while signed out does not.
    if (id != m_loadedUserId)
        loadFromProfile();
    else
        Q_EMIT formChanged();  // hasChanges compares with the new profile
}

// Fills the texts from the current user and overwrites whatever was typed. The save state is
// dropped only when the user differs from the one loaded before; onUserChanged relies on the id
// remembered here to tell the two cases apart.
void ProfileForm::loadFromProfile()
{
    const std::optional<UserProfile> user = m_auth ? m_auth->currentUser() : std::nullopt;
    const std::optional<QString> id = user ? std::optional<QString>(user->id) : std::nullopt;
    // Has to run before m_loadedUserId is updated below, or the comparison would never find a
    // difference.
    if (id != m_loadedUserId) {
        // Another user: nothing of the previous one's save may land here.
        ++m_generation;
        m_isSaving = false;
        m_saveFeedback.clear();
        m_saveProblem.clear();
    }
    m_loadedUserId = id;
    m_texts = dashboard::profileFormTexts(user);
    Q_EMIT formChanged();
}

QString ProfileForm::email() const
{
    const std::optional<UserProfile> &user = m_auth ? m_auth->currentUser() : std::nullopt;
    // Read from the profile directly and not from the texts, as the email is not part of what the
    // form edits.
    return user ? user->email : QStringLiteral("\u2014");
}

bool ProfileForm::hasChanges() const
{
    const std::optional<UserProfile> user = m_auth ? m_auth->currentUser() : std::nullopt;
    // There is no separate flag for edits: the form has changes as long as the patch against the
    // current profile is not an empty one. This is why formChanged must also be sent when only the
    // profile moves.
    return dashboard::profilePatch(m_texts, user) != ProfileUpdatePatch{};
}

QString ProfileForm::saveTitle() const
{
    return m_isSaving ? QStringLiteral("Saving\u2026") : QStringLiteral("Save Changes");
}

// Sets the three parts of the save state together with a single signal, so the views do not see a
// new flag next to an old message.
void ProfileForm::setSaving(bool saving, const QString &feedback, const QString &problem)
{
    m_isSaving = saving;
    m_saveFeedback = feedback;
    m_saveProblem = problem;
    Q_EMIT formChanged();
}

// Sends the edits and checks the answer. The work is split by one await, during which the form may
// be destroyed, the store may go away or another user may sign in; what follows the await has to
// allow for all three.
QCoro::Task<> ProfileForm::save()
{
    if (!m_auth || !canSave())
        co_return;
    // Set before the request goes out, so the button reads "Saving…" while it is under way.
    setSaving(true);
    const QPointer<ProfileForm> self(this);
    const QPointer<AuthStore> auth = m_auth;
    // loadFromProfile raises the number for a different user, so comparing it after the await
    // tells whether this save still belongs to the user on screen.
    const quint64 generation = m_generation;
    // Kept in a local because the check after the save needs to know which fields were sent.
    const ProfileUpdatePatch patch = dashboard::profilePatch(m_texts, auth->currentUser());
    const bool ok = co_await auth->updateProfile(patch);
    // The null test has to come first: m_generation is a member and cannot be read once the form
    // is gone.
    if (!self || generation != m_generation)
        co_return;
    if (!ok) {
        setSaving(false);  // the store holds the error; the texts stay for another try
        co_return;
    }
    // "Saved" only when the returned profile holds what was sent.
    const std::optional<UserProfile> user = auth ? auth->currentUser() : std::nullopt;
    // Built again from the texts, now against the profile after the save: a field that is still in
    // this patch is one where text and profile differ.
    const ProfileUpdatePatch rest = dashboard::profilePatch(m_texts, user);
    bool kept = true;
    // A field fails only when it is in both patches. If city was sent and the profile still has
    // the old city, `rest` has it too and kept turns false; a field that was not sent cannot fail,
    // even if it differs now.
    const auto check = [&](const auto &sent, const auto &left) {
        if (sent && left)
            kept = false;
    };
    // Written out field by field, so a field added to ProfileUpdatePatch needs its own line here
    // or its loss goes unnoticed.
    check(patch.firstName, rest.firstName);
    check(patch.lastName, rest.lastName);
    check(patch.phone, rest.phone);
    check(patch.companyName, rest.companyName);
    check(patch.designation, rest.designation);
    check(patch.barCouncilId, rest.barCouncilId);
    check(patch.yearsOfPractice, rest.yearsOfPractice);
    check(patch.addressLine1, rest.addressLine1);
    check(patch.city, rest.city);
    check(patch.state, rest.state);
    check(patch.pincode, rest.pincode);
    check(patch.practiceAreas, rest.practiceAreas);
    if (!kept) {
        // The texts are left as typed, so the user can see what was not taken over and try again.
        setSaving(false, {}, kNotKeptMessage);
        co_return;
    }
    setSaving(true, QStringLiteral("Saved"));
    // With `this` as the context object Qt drops the call if the form is destroyed first; the
    // generation test covers a change of user in the meantime.
    QTimer::singleShot(kFeedbackMs, this, [this, generation] {
        if (generation == m_generation)
            setSaving(false);
    });
}

// ---------------------------------------------------------------------------
// BillingForm

BillingForm::BillingForm(QObject *parent) : QObject(parent) {}

// Swaps the store and refills the fields from the new one, with empty texts for null. Unsaved
// edits are overwritten.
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
        // saveTitle and canSave ask the store whether it is saving, so its signal is passed on as
        // a change of the form.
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

// Stores the normalised text and not the typed one, so the field, the comparison with the store
// and the patch all work on the same form of the number.
void BillingForm::setGstin(const QString &value)
{
    const QString normalized = dashboard::normalizedGstin(value);
    if (m_texts.gstin == normalized) {
        // The stored text does not change here, but the input field still shows what was typed.
        // Without the signal the binding would not be read again and the two would stay apart.
        if (normalized != value)
            Q_EMIT formChanged();  // the field shows the normalised text again
        return;
    }
    m_texts.gstin = normalized;
    Q_EMIT formChanged();
}

QStringList BillingForm::stateChoices()
{
    // The prompt takes row 0 and moves each state down by one; stateIndex and chooseState both
    // count on that offset.
    return QStringList{QStringLiteral("Select state")} + dashboard::billingStateOptions();
}

int BillingForm::stateIndex() const
{
    if (m_texts.billingState.isEmpty())
        return 0;
    const qsizetype at = dashboard::billingStateOptions().indexOf(m_texts.billingState);
    // The third state, at 2 in the options, is row 3. A stored state the options do not have gives
    // -1, no selection, and the text itself stays untouched.
    return at < 0 ? -1 : int(at + 1);
}

void BillingForm::chooseState(int index)
{
    // The prompt row and negative indexes clear the state. Row 3 picks option 2, and an index past
    // the last row is ignored.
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
    // hasChanges is false without a store, so the order of the two tests is what protects the
    // pointer on the right.
    return hasChanges() && !m_store->isSaving();
}

QString BillingForm::saveTitle() const
{
    return m_store && m_store->isSaving() ? QStringLiteral("Saving\u2026") : QStringLiteral("Save changes");
}

// Fills all three fields from the store, with an absent value as empty text, and remembers the
// values as m_copied. That copy is the baseline by which onStoreValues later tells an untouched
// field from an edited one.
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
        // If the field was filled with "Old Firm" and still says so, a new "New Firm" from the
        // store replaces it; if the user made it "Old Firm LLP", it stays. An absent value
        // compares as empty text, so an empty field that was filled from nothing follows too.
        if (comparable == copied.value_or(QString()))
            field = now.value_or(QString());
    };
    follow(m_texts.firmOrChambers, dashboard::trimBlanks(m_texts.firmOrChambers), m_copied.firmOrChambers,
           values.firmOrChambers);
    follow(m_texts.billingState, dashboard::trimBlanks(m_texts.billingState), m_copied.billingState,
           values.billingState);
    // The field went through normalizedGstin but m_copied has the store's raw value; upper-casing
    // it lets a value stored in lower case still match an untouched field.
    const std::optional<QString> copiedGstin =
        m_copied.gstin ? std::optional<QString>(m_copied.gstin->toUpper()) : std::nullopt;
    follow(m_texts.gstin, dashboard::trimBlanks(m_texts.gstin), copiedGstin, values.gstin);
    // Follow may have put the store's raw text in, so it is normalised again; a text that was kept
    // is in that form already.
    m_texts.gstin = dashboard::normalizedGstin(m_texts.gstin);
    // Must come after the comparisons, which need the old baseline. It moves on for edited fields
    // as well, so an edit that ends up equal to the store's new value counts as untouched from
    // then on.
    m_copied = values;
    Q_EMIT formChanged();
}

void BillingForm::onStoreReset()
{
    // Raised first, so that a save still waiting for its answer and a pending feedback timer both
    // find themselves outdated.
    ++m_generation;
    m_saveFeedback.clear();
    loadFromStore();
}

void BillingForm::startLoad()
{
    if (m_store)
        m_store->load();
}

// Sends the changed billing fields and, on success, refills the form from the store. Its result is
// used only if form, store and generation are all still the same ones after the await.
QCoro::Task<> BillingForm::save()
{
    if (!m_store || !canSave())
        co_return;
    const QPointer<BillingForm> self(this);
    const QPointer<BillingStore> store = m_store;
    const quint64 generation = m_generation;
    BillingDetailsPatch patch = dashboard::billingPatch(m_texts, store->values());
    // Takes an earlier "Saved" off before the new request, so it cannot be read as the answer to
    // this one.
    m_saveFeedback.clear();
    Q_EMIT formChanged();
    const bool ok = co_await store->save(std::move(patch));
    // A reset during the save has already reloaded the form, so the old answer must not overwrite
    // it or announce a success.
    if (!self || !store || generation != m_generation)
        co_return;
    if (!ok) {
        Q_EMIT formChanged();  // the store's error shows; the fields keep the edits
        co_return;
    }
    // Shows the values as the store has them now and makes them the new baseline, which is what
    // hasChanges and later store updates are measured against.
    loadFromStore();
    m_saveFeedback = QStringLiteral("Saved");
    Q_EMIT formChanged();
    QTimer::singleShot(kFeedbackMs, this, [this, generation] {
        // After a reset the message is gone already, and one set since then would belong to a
        // newer save.
        if (generation != m_generation)
            return;
        m_saveFeedback.clear();
        Q_EMIT formChanged();
    });
}
