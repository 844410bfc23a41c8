#pragma once

// AuthStore: the signed-in session. Who the user is, which tokens the client
// sends, whether a sign-in runs, and the last account error.
//
// Everything runs on the main thread; the operations are QCoro tasks that await
// the network and the keychain. The session lives in four keychain items:
// "access_token", "refresh_token", "csrf_token" and "user_profile_json".
//
// Overlapping operations: a generation number changes whenever the session
// changes hands (a sign-out starts, a sign-out clears, a sign-in completes).
// An operation records it when it starts and applies a success only while it is
// unchanged, so nothing finishing late brings a signed-out session back or mixes
// one account's tokens with another's.
//
// Keychain writes of one operation are started together (QtKeychain runs jobs one
// at a time, in the order they were started), so another operation's writes never
// land between them.

#include "apiclient.h"
#include "passkeyplatform.h"
#include "passkeyprompt.h"
#include "timerclock.h"
#include "userprofile.h"
#include "wiretypes.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AuthStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AppState owns the auth store")
    Q_PROPERTY(SignedInUser currentUser READ currentUserForQml NOTIFY currentUserChanged FINAL)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY isAuthenticatedChanged)
    Q_PROPERTY(PasskeyPrompt *passkeyPrompt READ passkeyPrompt CONSTANT)
    // Said once after a sign-in whose session the keychain would not keep: the
    // user will have to sign in again next time, and why. Empty otherwise.
    Q_PROPERTY(QString sessionNotice READ sessionNotice NOTIFY sessionNoticeChanged)

public:
    // The sign-in's own messages, in the user's language.
    static QString sessionExpiredMessage() { return tr("Session expired \u2014 please sign in again."); }
    static QString incorrectCredentialsMessage() { return tr("Incorrect email or password."); }
    static QString passkeySignInRefusedMessage()
    {
        return tr("This passkey wasn't accepted. Try again, or sign in with your password.");
    }
    static constexpr std::chrono::milliseconds kLogoutTimeout{2000};

    // The keychain item names.
    static inline const QString kAccessTokenItem = QStringLiteral("access_token");
    static inline const QString kRefreshTokenItem = QStringLiteral("refresh_token");
    static inline const QString kCsrfTokenItem = QStringLiteral("csrf_token");
    static inline const QString kProfileItem = QStringLiteral("user_profile_json");

    // The keychain operations the store uses: the real Keychain functions. Tests
    // wrap them to watch which items are touched and in what order.
    struct KeychainAccess {
        std::function<QCoro::Task<void>(QString value, QString account)> save;
        std::function<QCoro::Task<std::optional<QString>>(QString account)> load;
        std::function<QCoro::Task<void>(QString account)> remove;
    };

    explicit AuthStore(APIClient &api, QObject *parent = nullptr);

    APIClient &api() const { return m_api; }
    KeychainAccess keychain;
    // The clock the logout's time limit runs on; tests hand in a manual one.
    TimerClock *clock = &TimerClock::system();

    const std::optional<UserProfile> &currentUser() const { return m_currentUser; }
    const std::optional<AuthTokens> &currentTokens() const { return m_currentTokens; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    Q_INVOKABLE void clearLastError() { setLastError(std::nullopt); }
    // Both tokens and profile are present.
    bool isAuthenticated() const { return m_currentTokens && m_currentUser; }

    // Run at the very start of every sign-out (AppState disconnects the event stream).
    const std::function<void()> &onSignOut() const { return m_onSignOut; }
    void setOnSignOut(std::function<void()> callback) { m_onSignOut = std::move(callback); }

    // Tokens and profile from the keychain; in the developer sign-in mode the
    // built-in developer and placeholder tokens, without touching the keychain.
    QCoro::Task<void> restoreSession();
    // Password sign-in; the outcome is left in isAuthenticated, lastError, isLoading.
    QCoro::Task<void> login(QString email, QString password);
    // New tokens from the refresh token. True when usable tokens are in place.
    // Only a 4xx answer ends the session; a network failure or a server error
    // keeps it and answers false.
    QCoro::Task<bool> refresh();
    // Ends the session: onSignOut, the server's logout (at most 2 s), clears the
    // fields (then signedOut), the keychain items, then shows `message` as lastError.
    QCoro::Task<void> signOut(std::optional<QString> message = std::nullopt);
    // Writes tokens and profile to the keychain. A token the set lacks is deleted.
    QCoro::Task<void> persistSession(AuthTokens tokens, UserProfile user);

    // Profile editing; true when the service accepted the change. A failure's text
    // goes to lastError, unless the session ended while it was on its way.
    QCoro::Task<bool> updateProfile(ProfileUpdatePatch patch);
    QCoro::Task<bool> uploadProfilePicture(QString filePath);

    // Passkeys (authstore_passkeys.cpp). None of them throws: a failure ends in the
    // result and, where noted, in lastError.
    //
    // The account's passkeys, in the service's order. nullopt while signed out, in
    // the developer sign-in mode (nothing is sent), or when the list could not be
    // loaded, which is not the same as having none; lastError is not touched.
    QCoro::Task<std::optional<QList<PasskeyCredentialInfo>>> listPasskeys();
    // Creates a passkey for the signed-in account; true when the service accepted
    // it. Clears lastError, then leaves the failure's text there (none for a
    // cancelled dialog). Signed out: false, nothing sent, lastError untouched.
    QCoro::Task<bool> registerPasskey(std::optional<QString> nickname = std::nullopt);
    // Signs in with a passkey, narrowed to `email` when given; true when signed in,
    // exactly as after a password sign-in. Loading for the whole ceremony; errors
    // as for registerPasskey.
    QCoro::Task<bool> signInWithPasskey(std::optional<QString> email = std::nullopt);
    // Deletes one passkey; true when the service did. A failure's text goes to
    // lastError (unless the session ended meanwhile); a success leaves it as it was.
    QCoro::Task<bool> deletePasskey(QString credentialId);

    // The dialog of the security key ceremonies: every screen that starts one shows
    // it (SecurityKeyDialog.qml).
    PasskeyPrompt *passkeyPrompt() const { return m_passkeyPrompt; }
    // The platform layer each ceremony gets; tests hand in a scripted one.
    using PasskeyPlatformFactory = std::function<std::shared_ptr<PasskeyPlatform>(PasskeyPrompt &)>;
    void setPasskeyPlatformFactory(PasskeyPlatformFactory factory);
    // AppConfig's "PasskeysEnabled", read now, for the screens.
    Q_INVOKABLE bool passkeysEnabled() const;

    // Fire-and-forget entry points for QML.
    Q_INVOKABLE void startLogin(const QString &email, const QString &password);
    Q_INVOKABLE void startSignOut();
    // Passkey sign-in from the sign-in screen: an empty text passes no e-mail.
    Q_INVOKABLE void startPasskeySignIn(const QString &email);

    SignedInUser currentUserForQml() const { return SignedInUser::of(m_currentUser); }
    QString lastErrorText() const { return m_lastError.value_or(QString()); }
    QString sessionNotice() const { return m_sessionNotice; }
    Q_INVOKABLE void dismissSessionNotice() { setSessionNotice(QString()); }
    // The notice for a session the keychain did not keep, with its reason.
    static QString sessionNotKeptText(const QString &reason);

    // The developer sign-in mode's profile and tokens.
    static UserProfile developerProfile();
    static AuthTokens developerTokens();

    // Setters with the publishing rules: tokens, flag and text notify only on a
    // change; the profile notifies on every write.
    void setCurrentTokens(const std::optional<AuthTokens> &tokens);
    void setCurrentUser(const std::optional<UserProfile> &user);
    void setLoading(bool loading);
    void setLastError(const std::optional<QString> &error);

Q_SIGNALS:
    void currentUserChanged();
    void currentTokensChanged();
    void isLoadingChanged();
    void lastErrorChanged();
    void isAuthenticatedChanged();
    void sessionNoticeChanged();
    // A sign-out has cleared the session's fields: once per signOut(), whether or
    // not anyone was signed in.
    void signedOut();

private:
    // Sign-in completion: tokens, profile, keychain, not loading.
    QCoro::Task<void> completeSignIn(AuthTokens tokens, UserProfile user);
    // The keychain writes of a session (the profile item only when `user` is given),
    // and the deletion of the four items, each started at once as one batch.
    std::vector<QCoro::Task<void>> startSessionWrites(const AuthTokens &tokens, const UserProfile *user);
    static std::vector<QCoro::Task<void>> startSessionDeletions(const KeychainAccess &keychain);
    QCoro::Task<void> raceLogout();
    void updateAuthenticated(bool wasAuthenticated);
    void setSessionNotice(const QString &text);

    APIClient &m_api;
    std::optional<UserProfile> m_currentUser;
    std::optional<AuthTokens> m_currentTokens;
    bool m_isLoading = false;
    std::optional<QString> m_lastError;
    QString m_sessionNotice;
    std::function<void()> m_onSignOut;
    quint64 m_generation = 0;
    PasskeyPrompt *const m_passkeyPrompt = new PasskeyPrompt(this);
    PasskeyPlatformFactory m_passkeyPlatformFactory = [](PasskeyPrompt &prompt) {
        return std::shared_ptr<PasskeyPlatform>(makePasskeyPlatform(prompt));
    };
};
