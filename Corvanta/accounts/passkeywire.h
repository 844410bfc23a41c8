#pragma once

// Bodies and replies of the passkey endpoints under /api/auth/webauthn/: the
// WebAuthn ceremony data in a reduced JSON form, byte values as base64url text.
//
// Replies are read with the client's decoder, so the service may send each key as
// written here or in snake_case ("credential_id", "exclude_credentials", "rp_id").
// The two verify bodies are written with the verbatim key strategy and keep the
// WebAuthn names ("rawId", "clientDataJSON", "clientExtensionResults" ...); the two
// options bodies go through the client's usual snake_case encoder. An absent
// optional is left out of a body; no body ever holds a JSON null.
//
//   GET    /api/auth/webauthn/credentials               -> PasskeyCredentialList
//   DELETE /api/auth/webauthn/credentials/<id>
//   POST   /api/auth/webauthn/register/options          PasskeyEmptyBody        -> PasskeyRegisterChallenge
//   POST   /api/auth/webauthn/register/verify           PasskeyRegisterVerifyBody (verbatim)
//                                                        -> PasskeyRegisterVerifyResponse
//   POST   /api/auth/webauthn/authenticate/options      PasskeyAuthOptionsBody  -> PasskeyAuthChallenge
//   POST   /api/auth/webauthn/authenticate/verify       PasskeyAuthVerifyBody (verbatim) -> LoginResponse

#include "json.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace PasskeyPaths {
inline constexpr auto kCredentials = "/api/auth/webauthn/credentials";
inline constexpr auto kRegisterOptions = "/api/auth/webauthn/register/options";
inline constexpr auto kRegisterVerify = "/api/auth/webauthn/register/verify";
inline constexpr auto kAuthenticateOptions = "/api/auth/webauthn/authenticate/options";
inline constexpr auto kAuthenticateVerify = "/api/auth/webauthn/authenticate/verify";
}  // namespace PasskeyPaths

// ---------------------------------------------------------------------------
// Replies

struct PasskeyCreationOptions {
    struct RP {
        QString id;                        // the relying party's domain; the passkey is made for it
        std::optional<QString> name = {};  // read, not used
        static constexpr auto fields = std::tuple{
            json::field("id", &RP::id),
            json::field("name", &RP::name),
        };
        bool operator==(const RP &) const = default;
    };
    struct User {
        QString id;  // base64url: the user handle stored with the passkey
        QString name;
        std::optional<QString> displayName = {};  // read, not used
        static constexpr auto fields = std::tuple{
            json::field("id", &User::id),
            json::field("name", &User::name),
            json::field("displayName", &User::displayName),
        };
        bool operator==(const User &) const = default;
    };
    struct Descriptor {
        QString id;                                  // base64url credential id
        std::optional<QString> type = {};            // read, not used
        std::optional<QStringList> transports = {};  // read, not used
        static constexpr auto fields = std::tuple{
            json::field("id", &Descriptor::id),
            json::field("type", &Descriptor::type),
            json::field("transports", &Descriptor::transports),
        };
        bool operator==(const Descriptor &) const = default;
    };

    RP rp;
    User user;
    QString challenge;  // base64url
    std::optional<QList<Descriptor>> excludeCredentials = {};

    static constexpr auto fields = std::tuple{
        json::field("rp", &PasskeyCreationOptions::rp),
        json::field("user", &PasskeyCreationOptions::user),
        json::field("challenge", &PasskeyCreationOptions::challenge),
        json::field("excludeCredentials", &PasskeyCreationOptions::excludeCredentials),
    };
    bool operator==(const PasskeyCreationOptions &) const = default;
};

// POST /api/auth/webauthn/register/options
struct PasskeyRegisterChallenge {
    QString handle;  // sent back unchanged in the verify body
    PasskeyCreationOptions options;
    static constexpr auto fields = std::tuple{
        json::field("handle", &PasskeyRegisterChallenge::handle),
        json::field("options", &PasskeyRegisterChallenge::options),
    };
    bool operator==(const PasskeyRegisterChallenge &) const = default;
};

struct PasskeyRequestOptions {
    // Same shape as PasskeyCreationOptions::Descriptor, kept a type of its own.
    struct Descriptor {
        QString id;  // base64url credential id
        std::optional<QString> type = {};
        std::optional<QStringList> transports = {};
        static constexpr auto fields = std::tuple{
            json::field("id", &Descriptor::id),
            json::field("type", &Descriptor::type),
            json::field("transports", &Descriptor::transports),
        };
        bool operator==(const Descriptor &) const = default;
    };

    QString challenge;                 // base64url
    std::optional<QString> rpId = {};  // absent: the configured relying party id
    std::optional<QList<Descriptor>> allowCredentials = {};
    std::optional<QString> userVerification = {};  // read, not applied

    static constexpr auto fields = std::tuple{
        json::field("challenge", &PasskeyRequestOptions::challenge),
        json::field("rpId", &PasskeyRequestOptions::rpId),
        json::field("allowCredentials", &PasskeyRequestOptions::allowCredentials),
        json::field("userVerification", &PasskeyRequestOptions::userVerification),
    };
    bool operator==(const PasskeyRequestOptions &) const = default;
};

// POST /api/auth/webauthn/authenticate/options
struct PasskeyAuthChallenge {
    QString handle;
    PasskeyRequestOptions options;
    static constexpr auto fields = std::tuple{
        json::field("handle", &PasskeyAuthChallenge::handle),
        json::field("options", &PasskeyAuthChallenge::options),
    };
    bool operator==(const PasskeyAuthChallenge &) const = default;
};

// One registered passkey of the signed-in user; its identity is credentialId.
struct PasskeyCredentialInfo {
    QString credentialId;  // also the last path segment of its DELETE
    std::optional<QString> nickname = {};
    std::optional<QStringList> transports = {};
    std::optional<QString> aaguid = {};  // as the service formats it; not interpreted
    std::optional<QDateTime> createdAt = {};
    std::optional<QDateTime> lastUsed = {};

    const QString &id() const { return credentialId; }

    static constexpr auto fields = std::tuple{
        json::field("credentialId", &PasskeyCredentialInfo::credentialId),
        json::field("nickname", &PasskeyCredentialInfo::nickname),
        json::field("transports", &PasskeyCredentialInfo::transports),
        json::field("aaguid", &PasskeyCredentialInfo::aaguid),
        json::field("createdAt", &PasskeyCredentialInfo::createdAt),
        json::field("lastUsed", &PasskeyCredentialInfo::lastUsed),
    };
};

// GET /api/auth/webauthn/credentials
struct PasskeyCredentialList {
    QList<PasskeyCredentialInfo> credentials;  // in the service's order
    static constexpr auto fields = std::tuple{json::field("credentials", &PasskeyCredentialList::credentials)};
};

// POST /api/auth/webauthn/register/verify
struct PasskeyRegisterVerifyResponse {
    std::optional<QString> message = {};  // read and ignored
    static constexpr auto fields = std::tuple{json::field("message", &PasskeyRegisterVerifyResponse::message)};
    bool operator==(const PasskeyRegisterVerifyResponse &) const = default;
};

// ---------------------------------------------------------------------------
// Bodies

// POST /api/auth/webauthn/register/options: {}
using PasskeyEmptyBody = json::Empty;

// POST /api/auth/webauthn/authenticate/options: {} or {"email": ...}
struct PasskeyAuthOptionsBody {
    std::optional<QString> email = {};
    static constexpr auto fields = std::tuple{json::field("email", &PasskeyAuthOptionsBody::email)};
    bool operator==(const PasskeyAuthOptionsBody &) const = default;
};

inline const QString kPublicKeyCredentialType = QStringLiteral("public-key");

struct PasskeyRegistrationCredential {
    struct Response {
        QString clientDataJSON;     // base64url
        QString attestationObject;  // base64url
        static constexpr auto fields = std::tuple{
            json::field("clientDataJSON", &Response::clientDataJSON),
            json::field("attestationObject", &Response::attestationObject),
        };
        bool operator==(const Response &) const = default;
    };

    QString id;     // base64url credential id
    QString rawId;  // the same value as id
    QString type = kPublicKeyCredentialType;
    Response response;
    QMap<QString, QString> clientExtensionResults;  // always empty: {}

    static constexpr auto fields = std::tuple{
        json::field("id", &PasskeyRegistrationCredential::id),
        json::field("rawId", &PasskeyRegistrationCredential::rawId),
        json::field("type", &PasskeyRegistrationCredential::type),
        json::field("response", &PasskeyRegistrationCredential::response),
        json::field("clientExtensionResults", &PasskeyRegistrationCredential::clientExtensionResults),
    };
    bool operator==(const PasskeyRegistrationCredential &) const = default;
};

// POST /api/auth/webauthn/register/verify (verbatim keys)
struct PasskeyRegisterVerifyBody {
    QString handle;
    PasskeyRegistrationCredential credential;
    std::optional<QString> nickname = {};
    std::optional<QStringList> transports = {};  // the registration leaves it absent
    static constexpr auto fields = std::tuple{
        json::field("handle", &PasskeyRegisterVerifyBody::handle),
        json::field("credential", &PasskeyRegisterVerifyBody::credential),
        json::field("nickname", &PasskeyRegisterVerifyBody::nickname),
        json::field("transports", &PasskeyRegisterVerifyBody::transports),
    };
    bool operator==(const PasskeyRegisterVerifyBody &) const = default;
};

struct PasskeyAssertionCredential {
    struct Response {
        QString clientDataJSON;                  // base64url
        QString authenticatorData;               // base64url
        QString signature;                       // base64url
        std::optional<QString> userHandle = {};  // base64url, when the authenticator returned one
        static constexpr auto fields = std::tuple{
            json::field("clientDataJSON", &Response::clientDataJSON),
            json::field("authenticatorData", &Response::authenticatorData),
            json::field("signature", &Response::signature),
            json::field("userHandle", &Response::userHandle),
        };
        bool operator==(const Response &) const = default;
    };

    QString id;
    QString rawId;
    QString type = kPublicKeyCredentialType;
    Response response;
    QMap<QString, QString> clientExtensionResults;  // always empty: {}

    static constexpr auto fields = std::tuple{
        json::field("id", &PasskeyAssertionCredential::id),
        json::field("rawId", &PasskeyAssertionCredential::rawId),
        json::field("type", &PasskeyAssertionCredential::type),
        json::field("response", &PasskeyAssertionCredential::response),
        json::field("clientExtensionResults", &PasskeyAssertionCredential::clientExtensionResults),
    };
    bool operator==(const PasskeyAssertionCredential &) const = default;
};

// POST /api/auth/webauthn/authenticate/verify (verbatim keys)
struct PasskeyAuthVerifyBody {
    QString handle;
    PasskeyAssertionCredential credential;
    static constexpr auto fields = std::tuple{
        json::field("handle", &PasskeyAuthVerifyBody::handle),
        json::field("credential", &PasskeyAuthVerifyBody::credential),
    };
    bool operator==(const PasskeyAuthVerifyBody &) const = default;
};
