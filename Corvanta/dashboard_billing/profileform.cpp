#include "profileform.h"

ProfileForm::ProfileForm(QObject *parent) : QObject(parent) {}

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
    if (id != m_loadedUserId)
        loadFromProfile();
    else
        Q_EMIT formChanged();  // hasChanges compares with the new profile
}

void ProfileForm::loadFromProfile()
{
    const std::optional<UserProfile> user = m_auth ? m_auth->currentUser() : std::nullopt;
    const std::optional<QString> id = user ? std::optional<QString>(user->id) : std::nullopt;
    if (id != m_loadedUserId) {
        // Another user: nothing of the previous one's save may land here.
        ++m_generation;
        m_isSaving = false;
        m_sending.reset();
        m_queued = false;
        m_saved.clear();
        m_saveProblem.clear();
    }
    m_loadedUserId = id;
    m_texts = dashboard::profileFormTexts(user);
    Q_EMIT formChanged();
}

QString ProfileForm::email() const
{
    const std::optional<UserProfile> &user = m_auth ? m_auth->currentUser() : std::nullopt;
    return user ? user->email : QStringLiteral("\u2014");
}

bool ProfileForm::hasChanges() const
{
    const std::optional<UserProfile> user = m_auth ? m_auth->currentUser() : std::nullopt;
    return dashboard::profilePatch(m_texts, user) != ProfileUpdatePatch{};
}

bool ProfileForm::canSave() const
{
    if (!yearsValid())
        return false;
    if (!m_isSaving)
        return hasChanges();
    // While a save is on its way: an edit it did not take, not already asked for.
    const std::optional<UserProfile> user = m_auth ? m_auth->currentUser() : std::nullopt;
    return !m_queued && m_sending &&
           dashboard::profilePatch(m_texts, user) != dashboard::profilePatch(*m_sending, user);
}

QString ProfileForm::saveTitle() const
{
    return m_isSaving && !canSave() ? tr("Saving\u2026") : tr("Save Changes");
}

QString ProfileForm::problemAfter(bool ok, const ProfileUpdatePatch &patch,
                                  const dashboard::ProfileFormTexts &sent) const
{
    if (!ok || !m_auth) {
        // The texts stay, so Save is offered again for the same changes.
        const QString error = m_auth ? m_auth->lastErrorText() : QString();
        return error.isEmpty() ? notSavedMessage() : error;
    }
    // Taken only when the returned profile holds what was sent.
    const ProfileUpdatePatch rest = dashboard::profilePatch(sent, m_auth->currentUser());
    bool kept = true;
    const auto check = [&](const auto &sentField, const auto &leftField) {
        if (sentField && leftField)
            kept = false;
    };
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
    return kept ? QString() : notKeptMessage();
}

QCoro::Task<> ProfileForm::save()
{
    if (!m_auth || !canSave())
        co_return;
    if (m_isSaving) {
        // The service takes one change at a time: this one goes when the one on its way has answered.
        m_queued = true;
        Q_EMIT formChanged();
        co_return;
    }
    m_isSaving = true;
    const QPointer<ProfileForm> self(this);
    const quint64 generation = m_generation;
    QString problem;
    do {
        m_queued = false;
        m_saved.clear();
        m_saveProblem.clear();
        // What this save sends; the fields may be edited again while it runs.
        const dashboard::ProfileFormTexts sent = m_texts;
        const QPointer<AuthStore> auth = m_auth;
        const ProfileUpdatePatch patch = dashboard::profilePatch(sent, auth->currentUser());
        m_sending = sent;
        Q_EMIT formChanged();
        const bool ok = co_await auth->updateProfile(patch);
        if (!self || generation != m_generation)
            co_return;
        problem = problemAfter(ok, patch, sent);
        // Asked again meanwhile: the fields as they are now, if they still differ.
    } while (m_queued && m_auth && yearsValid() && hasChanges());
    m_isSaving = false;
    m_sending.reset();
    m_queued = false;
    m_saveProblem = problem;
    if (problem.isEmpty())
        m_saved.show(*m_auth->clock, this, [this] { Q_EMIT formChanged(); });
    Q_EMIT formChanged();
}
