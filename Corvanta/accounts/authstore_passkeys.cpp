// AuthStore's passkey operations: list, register, sign in, delete.
//
// Registration and sign-in clear lastError when they start and leave a text for
// any failure of their steps, except a cancelled ceremony, which leaves none:
// PasskeyError's text, else APIError's, else the error's own description.

#include "appconfig.h"
#include "authstore.h"
#include "devauth.h"
#include "endpoints.h"
#include "outcome.h"
#include "passkeyprompt.h"
#include "passkeyservice.h"
#include "preferences.h"

namespace {

// The text a failed ceremony leaves; nullopt for a cancelled one.
std::optional<QString> passkeyFailureText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const PasskeyError &e) {
        if (e.kind() == PasskeyError::Kind::Canceled)
            return std::nullopt;
        return e.errorDescription();
    } catch (const std::exception &e) {
        return localizedDescription(e);
    } catch (...) {
        return localizedDescription(std::current_exception());
    }
}

}  // namespace

void AuthStore::setPasskeyPlatformFactory(PasskeyPlatformFactory factory)
{
    m_passkeyPlatformFactory = std::move(factory);
}

QCoro::Task<std::optional<QList<PasskeyCredentialInfo>>> AuthStore::listPasskeys()
{
    // The developer sign-in mode's placeholder tokens never go to a service.
    if (!m_currentTokens || isDevAuthBypassEnabled())
        co_return std::nullopt;
    try {
        PasskeyCredentialList list = co_await Endpoints::listPasskeys(m_api);
        co_return std::move(list.credentials);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<bool> AuthStore::registerPasskey(std::optional<QString> nickname)
{
    if (!m_currentTokens)
        co_return false;
    setLastError(std::nullopt);

    std::exception_ptr failure;
    try {
        const PasskeyRegisterChallenge challenge = co_await Endpoints::passkeyRegisterOptions(m_api);
        const std::shared_ptr<PasskeyPlatform> platform = m_passkeyPlatformFactory(*m_passkeyPrompt);
        PasskeyService service(*platform);
        PasskeyRegistrationCredential credential = co_await service.registerCredential(challenge.options);
        const PasskeyRegisterVerifyBody body{
            .handle = challenge.handle,
            .credential = std::move(credential),
            .nickname = std::move(nickname),
            .transports = std::nullopt,
        };
        co_await Endpoints::passkeyRegisterVerify(m_api, body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return true;
    if (auto text = passkeyFailureText(failure))
        setLastError(text);
    co_return false;
}

QCoro::Task<bool> AuthStore::signInWithPasskey(std::optional<QString> email)
{
    setLoading(true);
    setLastError(std::nullopt);
    const quint64 generation = m_generation;

    std::optional<LoginResponse> reply;
    try {
        const PasskeyAuthOptionsBody optionsBody{std::move(email)};
        const PasskeyAuthChallenge challenge = co_await Endpoints::passkeyAuthenticateOptions(m_api, optionsBody);
        const std::shared_ptr<PasskeyPlatform> platform = m_passkeyPlatformFactory(*m_passkeyPrompt);
        PasskeyService service(*platform);
        PasskeyAssertionCredential credential =
            co_await service.authenticate(challenge.options, AppConfig::passkeyRelyingPartyID());
        const PasskeyAuthVerifyBody body{.handle = challenge.handle, .credential = std::move(credential)};
        reply = co_await Endpoints::passkeyAuthenticateVerify(m_api, body);
    } catch (const APIError &error) {
        // Nobody is signed in yet: a refusal is a failed sign-in, not an expired session.
        if (error.kind() == APIError::Kind::Unauthorized || error.isHttpStatus(401))
            setLastError(passkeySignInRefusedMessage());
        else
            setLastError(error.errorDescription());
    } catch (...) {
        if (auto text = passkeyFailureText(std::current_exception()))
            setLastError(text);
    }

    if (!reply || generation != m_generation) {
        // Failed, or the session changed hands while the ceremony ran.
        setLoading(false);
        co_return false;
    }
    // Named, not a braced temporary: g++ 12 destroys such a temporary twice when it
    // is passed by value to a coroutine inside co_await.
    const AuthTokens tokens{reply->accessToken, reply->refreshToken, reply->csrfToken};
    co_await completeSignIn(tokens, reply->user);
    co_return true;
}

QCoro::Task<bool> AuthStore::deletePasskey(QString credentialId)
{
    const quint64 generation = m_generation;
    const auto done = co_await outcomeOf(m_api, this, Endpoints::deletePasskey(m_api, credentialId));
    // A failure that lands after the session ended is not shown to the next one.
    if (!done.ok && done.current && generation == m_generation)
        setLastError(done.failure);
    co_return done.ok;
}

void AuthStore::startPasskeySignIn(const QString &email)
{
    signInWithPasskey(email.isEmpty() ? std::nullopt : std::optional<QString>(email));
}

bool AuthStore::passkeysEnabled() const
{
    return Preferences::instance()->passkeysEnabled();
}
