#pragma once

// Passkeys on a USB security key through libfido2, with the app as the WebAuthn
// client: it writes the client data, hashes it for the key, and assembles the
// attestation object from what the key returns.
//
// Each ceremony opens the first key attached (with none, it fails at once with
// PasskeyPlatformTexts::noSecurityKey() and shows nothing), shows the app's dialog
// (PasskeyPrompt), asks for the key's PIN there when the key has one, and runs the
// blocking device call on a worker thread. The dialog's Cancel cancels the device
// call (fido_dev_cancel) and the ceremony ends as cancelled.
//
// Registration asks for a resident (discoverable) ES256 credential with the
// service's user id and account name, excluding the credentials the service
// lists. Sign-in allows the credentials the service lists, or any the key holds
// for the relying party; with several, the first the key returns is used.

#include "passkeyplatform.h"

class PasskeyPrompt;

class Fido2PasskeyPlatform final : public PasskeyPlatform {
public:
    explicit Fido2PasskeyPlatform(PasskeyPrompt &prompt);

    QCoro::Task<PasskeyCreationResult> createCredential(PasskeyCreationRequest request) override;
    QCoro::Task<PasskeyAssertionResult> getAssertion(PasskeyAssertionRequest request) override;

    // What a libfido2 result code means to the user: cancelled, or a text.
    static PasskeyPlatformError errorFor(int fidoCode);

private:
    PasskeyPrompt &m_prompt;
};
