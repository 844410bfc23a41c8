#pragma once

// A passkey platform with scripted results, recording what it was asked. A
// script may throw PasskeyPlatformError. While `held`, a ceremony waits at the
// dialog, the way a person takes time there, until the test lets it go
// (release()): what shows meanwhile is checked for as long as the test needs.

#include "passkeyplatform.h"

#include <QCoroTimer>

#include <chrono>
#include <functional>

class FakePasskeyPlatform final : public PasskeyPlatform {
public:
    static PasskeyCreationResult cannedCreation()
    {
        return {.credentialId = QByteArray::fromHex("abcdef12345678fbff"),
                .clientDataJSON = QByteArray("{\"type\":\"webauthn.create\"}"),
                .attestationObject = QByteArray::fromHex("a363666d74646e6f6e65")};
    }
    static PasskeyAssertionResult cannedAssertion()
    {
        return {
            .credentialId = QByteArray::fromHex("abcdef12345678fbff"),
            .clientDataJSON = QByteArray("{\"type\":\"webauthn.get\"}"),
            .authenticatorData = QByteArray::fromHex("49960de5880e8c687434170f6476605b8fe4aeb9a28632c7995cf3ba831d9763"
                                                     "0500000001"),
            .signature = QByteArray::fromHex("3045022100fb"),
            .userHandle = QByteArray("user-42")};
    }

    std::function<PasskeyCreationResult(const PasskeyCreationRequest &)> onCreate = [](const auto &) {
        return cannedCreation();
    };
    std::function<PasskeyAssertionResult(const PasskeyAssertionRequest &)> onAssert = [](const auto &) {
        return cannedAssertion();
    };
    bool held = false;
    void release() { held = false; }

    QList<PasskeyCreationRequest> creations;
    QList<PasskeyAssertionRequest> assertions;

    QCoro::Task<PasskeyCreationResult> createCredential(PasskeyCreationRequest request) override
    {
        creations.append(request);
        if (held)
            co_await released();
        co_return onCreate(request);
    }

    QCoro::Task<PasskeyAssertionResult> getAssertion(PasskeyAssertionRequest request) override
    {
        assertions.append(request);
        if (held)
            co_await released();
        co_return onAssert(request);
    }

private:
    // Resumes once the test has let the ceremony go (looked at each millisecond).
    QCoro::Task<void> released()
    {
        while (held)
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    }
};
