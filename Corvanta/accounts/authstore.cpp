#include "authstore.h"

#include "devauth.h"
#include "endpoints.h"
#include "keychain.h"
#include "outcome.h"

#include <QCoroSignal>
#include <QLoggingCategory>
#include <QPointer>

#include <chrono>
#include <vector>

Q_LOGGING_CATEGORY(lcAuth, CORVANTA_APP_ID ".auth")

namespace {

constexpr auto kPlaceholderToken = "dev";

// Told when the logout request has ended, however it ended.
class LogoutWatch : public QObject {
    Q_OBJECT
public:
    bool ended = false;
Q_SIGNALS:
    void finished();
};

QCoro::Task<void> watchLogout(QCoro::Task<void> logout, QPointer<LogoutWatch> watch)
{
    try {
        co_await logout;
    } catch (...) {
        // The outcome of a logout never matters.
    }
    if (watch) {
        watch->ended = true;
        emit watch->finished();
    }
}

// Only the service's own refusal of the refresh token ends the session.
bool refusesRefreshToken(const APIError &error)
{
    return error.kind() == APIError::Kind::Unauthorized ||
           (error.kind() == APIError::Kind::HttpStatus && error.status() >= 400 && error.status() < 500);
}

// What a log line may say about a failed /api/auth/ request. Never its body, nor a
// text built from one: a refresh reply may quote the very token it refused.
QString loggableFailure(const APIError &error)
{
    switch (error.kind()) {
        case APIError::Kind::HttpStatus:
            return QStringLiteral("HTTP ") + QString::number(error.status());
        case APIError::Kind::Transport:
            return error.errorDescription();  // our own transport texts
        default:
            return QString::fromLatin1(error.what()).section(u':', 0, 0);
    }
}

QString loginErrorText(const APIError &error)
{
    if (error.kind() == APIError::Kind::Unauthorized || error.isHttpStatus(401))
        return AuthStore::incorrectCredentialsMessage();
    return error.errorDescription();
}

// The refreshed tokens: the reply's, else the refresh token that was sent, else
// the CSRF token in place now.
AuthTokens mergeTokens(const RefreshResponse &reply, const AuthTokens &sent, const std::optional<AuthTokens> &now)
{
    AuthTokens tokens{reply.accessToken, reply.refreshToken, reply.csrfToken};
    if (!tokens.refreshToken)
        tokens.refreshToken = sent.refreshToken;
    if (!tokens.csrfToken && now)
        tokens.csrfToken = now->csrfToken;
    return tokens;
}

// Note for the coroutines below: GCC 12 destroys a braced aggregate temporary
// twice when it is an argument inside a co_await expression
// (`co_await f(AuthTokens{...})`), so such values are built as named locals first.
QCoro::Task<void> awaitAll(std::vector<QCoro::Task<void>> tasks)
{
    for (auto &task : tasks)
        co_await task;
}

}  // namespace

AuthStore::AuthStore(APIClient &api, QObject *parent)
    : QObject(parent), keychain{&Keychain::save, &Keychain::load, &Keychain::remove}, m_api(api)
{
}

// ---------------------------------------------------------------------------
// Fields

void AuthStore::setCurrentTokens(const std::optional<AuthTokens> &tokens)
{
    const bool wasAuthenticated = isAuthenticated();
    const bool changed = m_currentTokens != tokens;
    m_currentTokens = tokens;
    if (changed)
        emit currentTokensChanged();
    updateAuthenticated(wasAuthenticated);
}

void AuthStore::setCurrentUser(const std::optional<UserProfile> &user)
{
    const bool wasAuthenticated = isAuthenticated();
    m_currentUser = user;
    emit currentUserChanged();
    updateAuthenticated(wasAuthenticated);
}

void AuthStore::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void AuthStore::setLastError(const std::optional<QString> &error)
{
    const bool changed = m_lastError != error;
    m_lastError = error;
    if (changed)
        emit lastErrorChanged();
}

void AuthStore::updateAuthenticated(bool wasAuthenticated)
{
    if (isAuthenticated() != wasAuthenticated)
        emit isAuthenticatedChanged();
}

// ---------------------------------------------------------------------------
// The developer sign-in mode

UserProfile AuthStore::developerProfile()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    UserProfile profile;
    profile.id = QStringLiteral("dev-user");
    profile.email = QStringLiteral("dev@corvanta.local");
    profile.firstName = QStringLiteral("Dev");
    profile.lastName = QStringLiteral("User");
    profile.fullName = QStringLiteral("Dev User");
    profile.displayName = QStringLiteral("Dev");
    profile.role = QStringLiteral("admin");
    profile.isActive = true;
    profile.companyName = QStringLiteral("Kapoor & Mehta Advocates");
    profile.createdAt = now.addMSecs(-12'960'000'000);  // 150 days
    profile.lastLogin = now.addSecs(-300);
    return profile;
}

AuthTokens AuthStore::developerTokens()
{
    return AuthTokens{QString::fromLatin1(kPlaceholderToken), std::nullopt, QString::fromLatin1(kPlaceholderToken)};
}

// ---------------------------------------------------------------------------
// Restore

QCoro::Task<void> AuthStore::restoreSession()
{
    if (isDevAuthBypassEnabled()) {
        setCurrentTokens(developerTokens());
        setCurrentUser(developerProfile());
        co_return;
    }

    // After every wait below, the store may be gone (the app quit meanwhile):
    // `self` is checked before anything of it is touched.
    const QPointer<AuthStore> self(this);
    const KeychainAccess access = keychain;
    const quint64 generation = m_generation;
    if (const std::optional<QString> token = co_await access.load(kAccessTokenItem)) {
        const std::optional<QString> refresh = co_await access.load(kRefreshTokenItem);
        const std::optional<QString> csrf = co_await access.load(kCsrfTokenItem);
        if (!self || generation != m_generation)
            co_return;
        setCurrentTokens(AuthTokens{*token, refresh, csrf});
    }

    const std::optional<QString> stored = co_await access.load(kProfileItem);
    if (!self || !stored || generation != m_generation)
        co_return;
    try {
        setCurrentUser(decodeStoredProfile(stored->toUtf8()));
    } catch (const json::DecodingError &error) {
        qCWarning(lcAuth, "stored profile not restored: %s", qUtf8Printable(error.codingPath()));
    }
}

// ---------------------------------------------------------------------------
// Sign-in

void AuthStore::startLogin(const QString &email, const QString &password)
{
    login(email, password);
}

QCoro::Task<void> AuthStore::login(QString email, QString password)
{
    setLoading(true);
    setLastError(std::nullopt);
    const QPointer<AuthStore> self(this);
    const quint64 generation = m_generation;

    const LoginRequest body{email, password};
    std::optional<LoginResponse> reply;
    std::optional<QString> failure;
    try {
        reply = co_await Endpoints::login(m_api, body);
    } catch (const APIError &error) {
        failure = loginErrorText(error);
    } catch (const std::exception &error) {
        failure = localizedDescription(error);
    }
    if (!self)
        co_return;
    if (failure)
        setLastError(failure);

    if (!reply || generation != m_generation) {
        // Failed, or the session was ended (or replaced) while the reply was on its way.
        setLoading(false);
        co_return;
    }
    const AuthTokens tokens{reply->accessToken, reply->refreshToken, reply->csrfToken};
    co_await completeSignIn(tokens, reply->user);
}

QCoro::Task<void> AuthStore::completeSignIn(AuthTokens tokens, UserProfile user)
{
    ++m_generation;
    const quint64 generation = m_generation;
    setCurrentTokens(tokens);
    setCurrentUser(user);
    const QPointer<AuthStore> self(this);
    co_await persistSession(tokens, user);
    if (!self)
        co_return;
    // A keychain that refuses the items (no Secret Service, a locked or missing
    // keyring) only logs; read the token back so the user learns, once, that
    // the next start will ask them to sign in again.
    const std::optional<QString> kept = co_await keychain.load(kAccessTokenItem);
    if (!self)
        co_return;
    if (generation == m_generation && kept != tokens.accessToken) {
        qCWarning(lcAuth, "the keychain did not keep the session");
        setSessionNotice(sessionNotKeptText(Keychain::lastFailure()));
    }
    setLoading(false);
}

QString AuthStore::sessionNotKeptText(const QString &reason)
{
    QString text =
        tr("You're signed in, but Corvanta couldn't save your session in the system keyring, "
           "so you'll need to sign in again next time.");
    const QString why = reason.trimmed();
    if (!why.isEmpty())
        text += tr(" The keyring said: %1").arg(why) + (why.endsWith(u'.') ? QString() : QStringLiteral("."));
    return text;
}

void AuthStore::setSessionNotice(const QString &text)
{
    if (m_sessionNotice == text)
        return;
    m_sessionNotice = text;
    Q_EMIT sessionNoticeChanged();
}

// ---------------------------------------------------------------------------
// Keychain

QCoro::Task<void> AuthStore::persistSession(AuthTokens tokens, UserProfile user)
{
    co_await awaitAll(startSessionWrites(tokens, &user));
}

std::vector<QCoro::Task<void>> AuthStore::startSessionWrites(const AuthTokens &tokens, const UserProfile *user)
{
    // Started together, so they reach the keychain as one batch. The token items
    // are one set: a token this set lacks is deleted, never left from another.
    std::vector<QCoro::Task<void>> writes;
    writes.push_back(keychain.save(tokens.accessToken, kAccessTokenItem));
    if (tokens.refreshToken)
        writes.push_back(keychain.save(*tokens.refreshToken, kRefreshTokenItem));
    else
        writes.push_back(keychain.remove(kRefreshTokenItem));
    if (tokens.csrfToken)
        writes.push_back(keychain.save(*tokens.csrfToken, kCsrfTokenItem));
    else
        writes.push_back(keychain.remove(kCsrfTokenItem));
    if (user) {
        if (const std::optional<QByteArray> json = encodeStoredProfile(*user))
            writes.push_back(keychain.save(QString::fromUtf8(*json), kProfileItem));
        else
            qCWarning(lcAuth, "profile not stored: it holds an invalid date");
    }
    return writes;
}

std::vector<QCoro::Task<void>> AuthStore::startSessionDeletions(const KeychainAccess &keychain)
{
    std::vector<QCoro::Task<void>> deletions;
    for (const QString &item : {kAccessTokenItem, kRefreshTokenItem, kCsrfTokenItem, kProfileItem})
        deletions.push_back(keychain.remove(item));
    return deletions;
}

// ---------------------------------------------------------------------------
// Refresh

QCoro::Task<bool> AuthStore::refresh()
{
    if (isDevAuthBypassEnabled())
        co_return true;

    const std::optional<AuthTokens> tokens = m_currentTokens;
    if (!tokens || !tokens->refreshToken) {
        co_await signOut(sessionExpiredMessage());
        co_return false;
    }

    const QPointer<AuthStore> self(this);
    const quint64 generation = m_generation;
    const RefreshRequest body{*tokens->refreshToken};
    std::optional<RefreshResponse> reply;
    bool refused = false;
    try {
        reply = co_await Endpoints::refresh(m_api, body);
    } catch (const APIError &error) {
        refused = refusesRefreshToken(error);
        if (!refused)
            qCWarning(lcAuth, "token refresh failed, keeping the session: %s", qUtf8Printable(loggableFailure(error)));
    } catch (const std::exception &) {
        qCWarning(lcAuth, "token refresh failed, keeping the session: the request could not be made");
    }

    if (!self || generation != m_generation)
        co_return false;  // signed out or signed in anew meanwhile: this answer belongs to no session
    if (refused) {
        co_await signOut(sessionExpiredMessage());
        co_return false;
    }
    if (!reply)
        co_return false;

    const AuthTokens fresh = mergeTokens(*reply, *tokens, m_currentTokens);
    setCurrentTokens(fresh);
    co_await awaitAll(startSessionWrites(fresh, nullptr));
    co_return true;
}

// ---------------------------------------------------------------------------
// Sign-out

void AuthStore::startSignOut()
{
    signOut();
}

QCoro::Task<void> AuthStore::signOut(std::optional<QString> message)
{
    // The store may be destroyed while this waits (the app quits during a
    // sign-out): nothing of it is touched after a wait unless `self` says it is
    // still there. The keychain items are deleted all the same, with the
    // functions copied here, so a sign-out never leaves the session behind.
    const QPointer<AuthStore> self(this);
    const KeychainAccess access = keychain;
    ++m_generation;
    if (m_onSignOut)
        m_onSignOut();

    // The developer mode's session is not the keychain's: leave the real items and
    // the service alone.
    const bool developerMode = isDevAuthBypassEnabled();
    if (m_currentTokens && !developerMode)
        co_await raceLogout();

    if (self) {
        ++m_generation;
        setCurrentTokens(std::nullopt);
        setCurrentUser(std::nullopt);
        setSessionNotice(QString());
        emit signedOut();
    }
    if (!developerMode)
        co_await awaitAll(startSessionDeletions(access));
    if (self)
        setLastError(message);
}

QCoro::Task<void> AuthStore::raceLogout()
{
    // The logout goes out with the tokens still in place and never asks for a
    // refresh (the client exempts its path: a sign-out may run inside the refresh
    // in flight). Whatever ends first, the answer or the time limit, ends the
    // wait; the outcome is dropped.
    LogoutWatch watch;
    watchLogout(Endpoints::logout(m_api), &watch);
    if (watch.ended)
        co_return;
    ClockTimer limit(*clock);
    QObject::connect(&limit, &ClockTimer::timeout, &watch, &LogoutWatch::finished);
    limit.start(kLogoutTimeout);
    co_await qCoro(&watch, &LogoutWatch::finished);
}

// ---------------------------------------------------------------------------
// Profile

QCoro::Task<bool> AuthStore::updateProfile(ProfileUpdatePatch patch)
{
    if (!m_currentTokens)
        co_return false;
    const quint64 generation = m_generation;
    const auto done = co_await outcomeOf(m_api, this, Endpoints::updateProfile(m_api, patch));
    // An answer for a session that has ended, success or failure, touches nothing.
    // The tokens as they stand now: a refresh may have replaced them meanwhile.
    if (!done.current || generation != m_generation || !m_currentTokens)
        co_return false;
    if (!done.reply) {
        setLastError(done.failure);
        co_return false;
    }
    setCurrentUser(done.reply->user);
    co_await persistSession(*m_currentTokens, done.reply->user);
    co_return true;
}

QCoro::Task<bool> AuthStore::uploadProfilePicture(QString filePath)
{
    if (!m_currentTokens)
        co_return false;
    const quint64 generation = m_generation;
    const auto done = co_await outcomeOf(m_api, this, Endpoints::uploadProfilePicture(m_api, filePath));
    if (!done.current || generation != m_generation || !m_currentTokens)
        co_return false;
    if (!done.reply) {
        setLastError(done.failure);
        co_return false;
    }
    if (m_currentUser) {
        UserProfile user = *m_currentUser;
        user.profilePictureUrl = done.reply->profilePictureUrl;
        setCurrentUser(user);
        co_await persistSession(*m_currentTokens, user);
    }
    co_return true;
}

#include "authstore.moc"
