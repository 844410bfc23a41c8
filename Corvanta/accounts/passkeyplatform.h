#pragma once

// The platform layer under PasskeyService: what a WebAuthn client does with an
// authenticator, in byte values, with one small abstract class so that the
// backends can be swapped:
//
//   Fido2PasskeyPlatform        a USB security key through libfido2 (built when
//                               libfido2 is found); the app acts as the WebAuthn
//                               client and shows its own "touch your key" dialog
//   UnavailablePasskeyPlatform  no device support built, or no key attached: every
//                               ceremony ends at once with a clear text
//   (tests)                     a fake with scripted results
//
// makePasskeyPlatform() picks the backend for one ceremony.
//
// A backend reports failures by throwing PasskeyPlatformError; PasskeyService maps
// them to PasskeyError (cancelled, domain not yet verified, anything else).

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

class PasskeyPrompt;

// What a registration asks of the authenticator.
struct PasskeyCreationRequest {
    QString relyingPartyId;
    QString origin;  // the origin that goes into clientDataJSON
    QByteArray challenge;
    QString userName;
    QByteArray userId;
    // nullopt: no list is set; a list (possibly empty) is set as given.
    std::optional<QList<QByteArray>> excludedCredentials;
    bool operator==(const PasskeyCreationRequest &) const = default;
};

struct PasskeyCreationResult {
    QByteArray credentialId;
    QByteArray clientDataJSON;
    std::optional<QByteArray> attestationObject;  // CBOR
    bool operator==(const PasskeyCreationResult &) const = default;
};

// What a sign-in asks of the authenticator.
struct PasskeyAssertionRequest {
    QString relyingPartyId;
    QString origin;
    QByteArray challenge;
    std::optional<QList<QByteArray>> allowedCredentials;  // nullopt: any credential for the relying party
    bool operator==(const PasskeyAssertionRequest &) const = default;
};

struct PasskeyAssertionResult {
    QByteArray credentialId;
    QByteArray clientDataJSON;
    QByteArray authenticatorData;
    QByteArray signature;
    std::optional<QByteArray> userHandle;
    bool operator==(const PasskeyAssertionResult &) const = default;
};

// A backend's failure: the user cancelled, or anything else with its own text.
class PasskeyPlatformError : public std::exception {
public:
    enum class Code { Canceled, Failed };

    static PasskeyPlatformError canceled();
    static PasskeyPlatformError failed(QString localizedDescription);

    Code code() const { return m_code; }
    bool isCanceled() const { return m_code == Code::Canceled; }
    const QString &localizedDescription() const { return m_text; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    PasskeyPlatformError(Code code, QString text);

    Code m_code;
    QString m_text;
    QByteArray m_what;
};

class PasskeyPlatform {
public:
    virtual ~PasskeyPlatform() = default;

    // Both run on the main thread (blocking device work goes elsewhere) and throw
    // PasskeyPlatformError.
    virtual QCoro::Task<PasskeyCreationResult> createCredential(PasskeyCreationRequest request) = 0;
    virtual QCoro::Task<PasskeyAssertionResult> getAssertion(PasskeyAssertionRequest request) = 0;
};

// Every ceremony fails at once with `reason`, asking nothing of any device.
class UnavailablePasskeyPlatform final : public PasskeyPlatform {
public:
    explicit UnavailablePasskeyPlatform(QString reason) : m_reason(std::move(reason)) {}

    QCoro::Task<PasskeyCreationResult> createCredential(PasskeyCreationRequest request) override;
    QCoro::Task<PasskeyAssertionResult> getAssertion(PasskeyAssertionRequest request) override;

    const QString &reason() const { return m_reason; }

private:
    QString m_reason;
};

namespace PasskeyPlatformTexts {
QString notBuilt();       // this build has no security key support
QString noSecurityKey();  // no key is plugged in
}  // namespace PasskeyPlatformTexts

// True when this build can talk to security keys.
bool hasSecurityKeySupport();

// The backend for one ceremony: the security key backend when it is built and a
// key is attached, else the unavailable one with the reason.
std::unique_ptr<PasskeyPlatform> makePasskeyPlatform(PasskeyPrompt &prompt);
