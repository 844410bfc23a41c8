#pragma once

// PasskeyService: one passkey ceremony. It turns the service's options into a
// request for the platform layer (passkeyplatform.h) and the platform's result
// into the credential body the service verifies. It knows nothing of the network
// or the session; AuthStore fetches the options, makes one PasskeyService per
// ceremony and sends the result.
//
// Before any device is asked, the relying party the service names must be the
// configured one (AppConfig::passkeyRelyingPartyID) or a registrable suffix of it
// ("corvanta.app" for "app.corvanta.app", never "app" or "co.in"); anything else
// fails with relyingPartyMismatch. The origin written into the client data is
// "https://" + the configured relying party id.
//
// Both ceremonies throw PasskeyError only.

#include "passkeyplatform.h"
#include "wiretypes.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <exception>
#include <optional>

class PasskeyError : public std::exception {
public:
    enum class Kind {
        MalformedOptions,  // payload: the option ("challenge", "user.id")
        Underlying,        // payload: the platform's own text
        Canceled,
        NoCredential,
        DomainVerificationPending,
        RelyingPartyMismatch,  // payload: the relying party the service asked for
    };

    static PasskeyError malformedOptions(QString option);
    static PasskeyError underlying(QString platformText);
    static PasskeyError canceled();
    static PasskeyError noCredential();
    static PasskeyError domainVerificationPending();
    static PasskeyError relyingPartyMismatch(QString requested);

    // A backend's failure, first match wins: cancelled; a text naming a domain the
    // app is not yet associated with; anything else with its own text.
    static PasskeyError fromPlatform(const PasskeyPlatformError &error);

    Kind kind() const { return m_kind; }
    const QString &payload() const { return m_payload; }
    // The user-facing text; the configured relying party id is read now.
    QString errorDescription() const;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    PasskeyError(Kind kind, QString payload);

    Kind m_kind;
    QString m_payload;
    QByteArray m_what;
};

class PasskeyService {
public:
    explicit PasskeyService(PasskeyPlatform &platform) : m_platform(platform) {}

    // Creates a passkey for the signed-in account.
    QCoro::Task<PasskeyRegistrationCredential> registerCredential(PasskeyCreationOptions options);
    // Signs in; `fallbackRelyingPartyId` is used when the options name none.
    QCoro::Task<PasskeyAssertionCredential> authenticate(PasskeyRequestOptions options, QString fallbackRelyingPartyId);

    // The ids of the descriptors that decode, in order; a descriptor whose id does
    // not decode is left out. nullopt when the option is absent or empty.
    template <class Descriptor>
    static std::optional<QList<QByteArray>> descriptorIds(const std::optional<QList<Descriptor>> &descriptors);

    // The relying party check above. Case-insensitive; IP addresses must be equal.
    static bool isPermittedRelyingParty(const QString &requested, const QString &configured);

private:
    PasskeyPlatform &m_platform;
};

// ---------------------------------------------------------------------------

std::optional<QByteArray> decodeDescriptorId(const QString &id);

template <class Descriptor>
std::optional<QList<QByteArray>> PasskeyService::descriptorIds(const std::optional<QList<Descriptor>> &descriptors)
{
    if (!descriptors || descriptors->isEmpty())
        return std::nullopt;
    QList<QByteArray> ids;
    for (const Descriptor &descriptor : *descriptors) {
        if (auto id = decodeDescriptorId(descriptor.id))
            ids.append(*id);
    }
    return ids;
}
