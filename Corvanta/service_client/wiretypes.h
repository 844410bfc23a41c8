/*
 * Describes JSON bodies and replies as plain structs that carry their own mapping. A struct
 * declares its members with defaults and then lists them in a static `fields` tuple, which pairs a
 * JSON key with a pointer to the member; nested structs bring their own tuple, so the codec can
 * walk a whole body from its outermost type. Optional members tell a value that is not there from
 * one that is empty or zero. A new member needs both its declaration and an entry in `fields`, or
 * the codec is not told of it. Comparison is member by member throughout, and the few helper
 * methods derive texts from members without storing anything.
 */
#pragma once

// The bodies and replies of the service's endpoints (endpoints.h), each declared
// once for the JSON codec. Keys are the program's camelCase coding keys; the
// client's encoder and decoder turn them into the wire's snake_case.
//
// The records shared by lists and catalogues (Matter, VaultDocument, Announcement,
// ReferrerSummary, SkillCategory, SkillCard, StageResponse, HistoryMessage) belong to
// the data model; the replies that only wrap them are templates here
// (MattersListResponseOf<Matter> ...), and so are the endpoints that return them.

#include "json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <tuple>

// ---------------------------------------------------------------------------
// Accounts

// The signed-in user's profile as the service sends it (inside LoginResponse and
// ProfileUpdateResponse). Its stored form in the keychain and its form for QML are
// the accounts subsystem's (Corvanta/accounts/userprofile.h).
struct UserProfile {
    // The id and the email are plain members and the rest are optional, so code that reads a
    // profile must expect any of the others to be absent. A default-made profile has an empty id
    // and email.
    QString id = {};
    QString email = {};
    std::optional<QString> firstName = {};
    std::optional<QString> lastName = {};
    std::optional<QString> fullName = {};
    std::optional<QString> displayName = {};
    std::optional<QString> role = {};
    // Has three states: absent, false and true. Testing the optional itself asks whether a value
    // is present, so `if (isActive)` also passes for a present false; read the value with
    // `isActive == true`.
    std::optional<bool> isActive = {};
    std::optional<QString> companyName = {};
    std::optional<QString> userType = {};
    std::optional<QString> phone = {};
    std::optional<QString> designation = {};
    std::optional<QString> barCouncilId = {};
    // Absent means that no figure is known, which differs from a present 0.
    std::optional<qint64> yearsOfPractice = {};
    std::optional<QString> addressLine1 = {};
    std::optional<QString> addressLine2 = {};
    std::optional<QString> city = {};
    std::optional<QString> state = {};
    std::optional<QString> pincode = {};
    // An absent list and a present empty list are different values here and compare unequal.
    std::optional<QStringList> practiceAreas = {};
    std::optional<QDateTime> createdAt = {};
    std::optional<QDateTime> lastLogin = {};
    std::optional<QString> profilePictureUrl = {};

    // The initializer of a static member sees only the names declared above it, so this tuple has
    // to stay below the members. The compiler checks the member pointers but not the key texts: a
    // misspelt key still compiles.
    static constexpr auto fields = std::tuple{
        json::field("id", &UserProfile::id),
        json::field("email", &UserProfile::email),
        json::field("firstName", &UserProfile::firstName),
        json::field("lastName", &UserProfile::lastName),
        json::field("fullName", &UserProfile::fullName),
        json::field("displayName", &UserProfile::displayName),
        json::field("role", &UserProfile::role),
        json::field("isActive", &UserProfile::isActive),
        json::field("companyName", &UserProfile::companyName),
        json::field("userType", &UserProfile::userType),
        json::field("phone", &UserProfile::phone),
        json::field("designation", &UserProfile::designation),
        json::field("barCouncilId", &UserProfile::barCouncilId),
        json::field("yearsOfPractice", &UserProfile::yearsOfPractice),
        json::field("addressLine1", &UserProfile::addressLine1),
        json::field("addressLine2", &UserProfile::addressLine2),
        json::field("city", &UserProfile::city),
        json::field("state", &UserProfile::state),
        json::field("pincode", &UserProfile::pincode),
        json::field("practiceAreas", &UserProfile::practiceAreas),
        json::field("createdAt", &UserProfile::createdAt),
        json::field("lastLogin", &UserProfile::lastLogin),
        json::field("profilePictureUrl", &UserProfile::profilePictureUrl),
    };
    // For an optional text, absent and present but empty are unequal. Date members compare as
    // moments, so the same instant written in two zones is equal.
    bool operator==(const UserProfile &) const = default;

    // The name to show: fullName, else displayName (each only when not empty), else
    // the present ones of firstName and lastName joined by a blank (an empty one
    // counts), else nothing.
    std::optional<QString> resolvedDisplayName() const
    {
        // A present but empty fullName is passed over: fullName "" with displayName "Ann L." gives
        // "Ann L.".
        if (fullName && !fullName->isEmpty())
            return fullName;
        if (displayName && !displayName->isEmpty())
            return displayName;
        // The two name parts are tested for presence, not for content. With firstName "Ann" and no
        // lastName the result is "Ann"; with firstName "" and lastName "Lee" it is " Lee", blank
        // included.
        QString joined;
        if (firstName)
            joined = *firstName;
        // The blank goes in only when both parts are present: "Ann" and "Lee" give "Ann Lee",
        // while "Lee" alone stays "Lee" with no leading blank.
        if (lastName)
            joined = firstName ? joined + u' ' + *lastName : *lastName;
        // Reached with an empty text when neither part is present or when the one that is present
        // is empty. The caller then gets no value instead of an empty name.
        if (joined.isEmpty())
            return std::nullopt;
        return joined;
    }
};

// The body of a sign-in by password; the passkey sign-in uses PasskeyAuthVerifyBody instead. The
// password is held as ordinary text, so a printed or logged value of this struct would show it.
struct LoginRequest {
    QString email = {};
    QString password = {};
    static constexpr auto fields = std::tuple{
        json::field("email", &LoginRequest::email),
        json::field("password", &LoginRequest::password),
    };
    bool operator==(const LoginRequest &) const = default;
};

// The access token and the user are plain members, while the refresh and csrf tokens are optional.
// Code that sets up a session from this reply has to cope with an access token alone.
struct LoginResponse {
    std::optional<QString> message = {};
    QString accessToken = {};
    std::optional<QString> refreshToken = {};
    std::optional<QString> csrfToken = {};
    // Read through UserProfile::fields, so a key added to the profile is picked up here and in
    // ProfileUpdateResponse without a change to either.
    UserProfile user = {};
    static constexpr auto fields = std::tuple{
        json::field("message", &LoginResponse::message),
        json::field("accessToken", &LoginResponse::accessToken),
        json::field("refreshToken", &LoginResponse::refreshToken),
        json::field("csrfToken", &LoginResponse::csrfToken),
        json::field("user", &LoginResponse::user),
    };
    bool operator==(const LoginResponse &) const = default;
};

// The token is a plain text here although LoginResponse and RefreshResponse have it as an
// optional, so the caller has to check that it holds one before it builds this body.
struct RefreshRequest {
    QString refreshToken = {};
    static constexpr auto fields = std::tuple{json::field("refreshToken", &RefreshRequest::refreshToken)};
    bool operator==(const RefreshRequest &) const = default;
};

// Unlike LoginResponse this carries no user, so a refresh leaves the known profile as it is. The
// refresh and csrf tokens may be absent, and the caller then has to decide what becomes of the
// ones it already holds.
struct RefreshResponse {
    QString accessToken = {};
    std::optional<QString> refreshToken = {};
    std::optional<QString> csrfToken = {};
    static constexpr auto fields = std::tuple{
        json::field("accessToken", &RefreshResponse::accessToken),
        json::field("refreshToken", &RefreshResponse::refreshToken),
        json::field("csrfToken", &RefreshResponse::csrfToken),
    };
    bool operator==(const RefreshResponse &) const = default;
};

// Each field has three states: absent (left out), a null optional (sent as JSON null)
// and a value. The keys are declared in snake_case, which the encoder keeps.
struct ProfileUpdatePatch {
    // The outer optional says whether the field is in the patch at all, the inner one whether it
    // has a value. Assigning std::nullopt, or {}, empties the outer one and leaves the field out;
    // assigning std::optional<QString>{} fills the outer one with an empty inner one, which is
    // sent as null. The two look alike in code but ask for different things.
    template <class T>
    using Change = std::optional<std::optional<T>>;

    // Reading takes two checks: firstName.has_value() tells whether the field is in the patch, and
    // only then may *firstName be looked at, which is itself an optional.
    Change<QString> firstName = {};
    Change<QString> lastName = {};
    Change<QString> phone = {};
    Change<QString> companyName = {};
    Change<QString> designation = {};
    Change<QString> barCouncilId = {};
    // A present 0 is a value like any other and is sent as 0; it neither clears the field nor
    // leaves it out.
    Change<qint64> yearsOfPractice = {};
    Change<QString> addressLine1 = {};
    Change<QString> addressLine2 = {};
    Change<QString> city = {};
    Change<QString> state = {};
    Change<QString> pincode = {};
    // An empty list is a value too, so this field can say leave alone, null, an empty list or a
    // filled one.
    Change<QStringList> practiceAreas = {};

    // The members correspond to members of UserProfile, but that struct writes its keys in
    // camelCase: first_name here is firstName there. The email, role, fullName and displayName
    // have no counterpart here, so this patch cannot carry them. As resolvedDisplayName() prefers
    // fullName, a profile that has one shows the same name when its firstName alone changes.
    static constexpr auto fields = std::tuple{
        json::field("first_name", &ProfileUpdatePatch::firstName),
        json::field("last_name", &ProfileUpdatePatch::lastName),
        json::field("phone", &ProfileUpdatePatch::phone),
        json::field("company_name", &ProfileUpdatePatch::companyName),
        json::field("designation", &ProfileUpdatePatch::designation),
        json::field("bar_council_id", &ProfileUpdatePatch::barCouncilId),
        json::field("years_of_practice", &ProfileUpdatePatch::yearsOfPractice),
        json::field("address_line1", &ProfileUpdatePatch::addressLine1),
        json::field("address_line2", &ProfileUpdatePatch::addressLine2),
        json::field("city", &ProfileUpdatePatch::city),
        json::field("state", &ProfileUpdatePatch::state),
        json::field("pincode", &ProfileUpdatePatch::pincode),
        json::field("practice_areas", &ProfileUpdatePatch::practiceAreas),
    };
    // Left out and null compare unequal. Comparing with a default-made patch therefore tells
    // whether there is anything to send.
    bool operator==(const ProfileUpdatePatch &) const = default;
};

// Carries a complete profile, not just the fields that a ProfileUpdatePatch named, so a caller can
// replace its copy instead of merging the patch into it.
struct ProfileUpdateResponse {
    UserProfile user = {};
    static constexpr auto fields = std::tuple{json::field("user", &ProfileUpdateResponse::user)};
    bool operator==(const ProfileUpdateResponse &) const = default;
};

// Uses the same key as the profile's own profilePictureUrl. The reply brings this one text, not a
// profile, so the caller has to put it into the profile it holds.
struct ProfilePictureResponse {
    std::optional<QString> profilePictureUrl = {};
    static constexpr auto fields =
        std::tuple{json::field("profilePictureUrl", &ProfilePictureResponse::profilePictureUrl)};
    bool operator==(const ProfilePictureResponse &) const = default;
};

// ---------------------------------------------------------------------------
// Passkeys. Replies accept either form of each key (the decoder converts
// snake_case); the two verify bodies go out with KeyStrategy::Verbatim.

struct PasskeyCredentialInfo {
    // The one plain member of this struct and the one that identifies the passkey; the others may
    // be absent, so a list that shows passkeys needs a text to fall back on when nickname is.
    QString credentialId = {};
    std::optional<QString> nickname = {};
    // WebAuthn's hints on how to reach the authenticator, such as "usb" or "internal". They are
    // kept as free text, so a name the client does not know can still be held and passed on.
    std::optional<QStringList> transports = {};
    // In WebAuthn this identifies the model of the authenticator, not the single passkey, so
    // several entries may share it.
    std::optional<QString> aaguid = {};
    std::optional<QDateTime> createdAt = {};
    std::optional<QDateTime> lastUsed = {};
    static constexpr auto fields = std::tuple{
        json::field("credentialId", &PasskeyCredentialInfo::credentialId),
        json::field("nickname", &PasskeyCredentialInfo::nickname),
        json::field("transports", &PasskeyCredentialInfo::transports),
        json::field("aaguid", &PasskeyCredentialInfo::aaguid),
        json::field("createdAt", &PasskeyCredentialInfo::createdAt),
        json::field("lastUsed", &PasskeyCredentialInfo::lastUsed),
    };
    // Gives out a reference into this object, which ends with it: keep a copy when calling this on
    // a temporary. It is a method and not in `fields`, so it adds no "id" key to the JSON.
    const QString &id() const { return credentialId; }
    bool operator==(const PasskeyCredentialInfo &) const = default;
};

// The list comes inside an object, not as a bare array: {"credentials": []} is an account without
// passkeys.
struct PasskeyCredentialList {
    QList<PasskeyCredentialInfo> credentials = {};
    static constexpr auto fields = std::tuple{json::field("credentials", &PasskeyCredentialList::credentials)};
    bool operator==(const PasskeyCredentialList &) const = default;
};

// The body of the registration options request: "{}".
struct PasskeyEmptyBody {
    // With no pairs in the tuple there are no keys to write. The member still has to exist, so
    // that this type offers the codec the same `fields` as the other bodies.
    static constexpr auto fields = std::tuple{};
    bool operator==(const PasskeyEmptyBody &) const = default;
};

// A credential id that passkey options name (to exclude or to allow).
struct PasskeyCredentialDescriptor {
    QString id = {};  // base64url
    // In WebAuthn the type of a credential is "public-key".
    std::optional<QString> type = {};
    std::optional<QStringList> transports = {};
    static constexpr auto fields = std::tuple{
        json::field("id", &PasskeyCredentialDescriptor::id),
        json::field("type", &PasskeyCredentialDescriptor::type),
        json::field("transports", &PasskeyCredentialDescriptor::transports),
    };
    bool operator==(const PasskeyCredentialDescriptor &) const = default;
};

// What the service asks for when a passkey is to be made. It holds a part of WebAuthn's creation
// options: the relying party, the user, the challenge and the credentials to exclude. Others, such
// as the accepted algorithms or a timeout, have no member here, so whoever builds the platform's
// request cannot take them from this struct.
struct PasskeyCreationOptions {
    struct RP {
        // The domain the passkey is bound to. A later sign-in has to name the same one, or the
        // authenticator does not find the passkey; the name beside it is for display.
        QString id = {};
        std::optional<QString> name = {};
        static constexpr auto fields = std::tuple{json::field("id", &RP::id), json::field("name", &RP::name)};
        bool operator==(const RP &) const = default;
    };
    struct User {
        // WebAuthn's user handle in text form, an opaque value and not the account name. The
        // authenticator stores its bytes with the passkey and can return them at sign-in as
        // userHandle; `name` and `displayName` are what a person sees.
        QString id = {};
        QString name = {};
        std::optional<QString> displayName = {};
        static constexpr auto fields = std::tuple{
            json::field("id", &User::id),
            json::field("name", &User::name),
            json::field("displayName", &User::displayName),
        };
        bool operator==(const User &) const = default;
    };
    using Descriptor = PasskeyCredentialDescriptor;

    RP rp = {};
    User user = {};
    // The authenticator's answer repeats the challenge inside clientDataJSON, where the service
    // compares it, so its bytes have to reach the platform unchanged.
    QString challenge = {};
    // An authenticator that already holds one of these refuses to make a second passkey for the
    // account. An absent list and an empty one both exclude nothing, though they compare unequal.
    std::optional<QList<Descriptor>> excludeCredentials = {};
    static constexpr auto fields = std::tuple{
        json::field("rp", &PasskeyCreationOptions::rp),
        json::field("user", &PasskeyCreationOptions::user),
        json::field("challenge", &PasskeyCreationOptions::challenge),
        json::field("excludeCredentials", &PasskeyCreationOptions::excludeCredentials),
    };
    bool operator==(const PasskeyCreationOptions &) const = default;
};

// The first half of a registration: the options go to the authenticator, and
// PasskeyRegisterVerifyBody has a `handle` of its own in which this one goes back with the new
// credential.
struct PasskeyRegisterChallenge {
    QString handle = {};
    PasskeyCreationOptions options = {};
    static constexpr auto fields = std::tuple{
        json::field("handle", &PasskeyRegisterChallenge::handle),
        json::field("options", &PasskeyRegisterChallenge::options),
    };
    bool operator==(const PasskeyRegisterChallenge &) const = default;
};

// The new passkey as the authenticator returns it. It has the same outer shape as
// PasskeyAssertionCredential and differs in the inner Response: an attestation object here, a
// signature over authenticator data there.
struct PasskeyRegistrationCredential {
    struct Response {
        // The client data as an encoded text of the exact bytes the platform returned. Parsing it
        // and writing it out again could change those bytes, and the service's check depends on
        // their hash.
        QString clientDataJSON = {};
        QString attestationObject = {};
        // The key ends in capital JSON, as WebAuthn spells it. It reaches the service in that form
        // because the verify body is sent verbatim; a conversion to snake_case would alter it.
        static constexpr auto fields = std::tuple{
            json::field("clientDataJSON", &Response::clientDataJSON),
            json::field("attestationObject", &Response::attestationObject),
        };
        bool operator==(const Response &) const = default;
    };
    // In WebAuthn's JSON form `id` is the base64url text of the raw id, so this and rawId hold the
    // same text. Both are members because the format has both keys.
    QString id = {};
    QString rawId = {};
    // Already filled in, so a caller building a credential can leave it alone.
    QString type = QStringLiteral("public-key");
    Response response = {};
    // A plain map, so the member is there even when no extension reported anything, as WebAuthn's
    // JSON form expects. The values are texts; a result that is a boolean or an object has no
    // place in it.
    QMap<QString, QString> clientExtensionResults = {};
    static constexpr auto fields = std::tuple{
        json::field("id", &PasskeyRegistrationCredential::id),
        json::field("rawId", &PasskeyRegistrationCredential::rawId),
        json::field("type", &PasskeyRegistrationCredential::type),
        json::field("response", &PasskeyRegistrationCredential::response),
        json::field("clientExtensionResults", &PasskeyRegistrationCredential::clientExtensionResults),
    };
    bool operator==(const PasskeyRegistrationCredential &) const = default;
};

// The second half of a registration, joining the handle of the challenge with the authenticator's
// answer. The nickname is the user's own label and no part of the WebAuthn data. The transports
// stand beside the credential here, while WebAuthn's own JSON form has them inside the response.
struct PasskeyRegisterVerifyBody {
    QString handle = {};
    PasskeyRegistrationCredential credential = {};
    std::optional<QString> nickname = {};
    std::optional<QStringList> transports = {};
    static constexpr auto fields = std::tuple{
        json::field("handle", &PasskeyRegisterVerifyBody::handle),
        json::field("credential", &PasskeyRegisterVerifyBody::credential),
        json::field("nickname", &PasskeyRegisterVerifyBody::nickname),
        json::field("transports", &PasskeyRegisterVerifyBody::transports),
    };
    bool operator==(const PasskeyRegisterVerifyBody &) const = default;
};

// The message is optional, so a caller that shows it needs a text of its own for a reply without
// one.
struct PasskeyRegisterVerifyResponse {
    std::optional<QString> message = {};
    static constexpr auto fields = std::tuple{json::field("message", &PasskeyRegisterVerifyResponse::message)};
    bool operator==(const PasskeyRegisterVerifyResponse &) const = default;
};

// Starts a passkey sign-in. As the email is optional, the body can be made before the user has
// typed an address.
struct PasskeyAuthOptionsBody {
    std::optional<QString> email = {};
    static constexpr auto fields = std::tuple{json::field("email", &PasskeyAuthOptionsBody::email)};
    bool operator==(const PasskeyAuthOptionsBody &) const = default;
};

struct PasskeyRequestOptions {
    using Descriptor = PasskeyCredentialDescriptor;
    QString challenge = {};
    // Has to be the relying party id the passkey was registered under, which
    // PasskeyCreationOptions carries as rp.id. It is optional here and plain there, so a caller
    // has to handle its absence.
    std::optional<QString> rpId = {};
    // Narrows the sign-in to the named passkeys. In WebAuthn an absent or empty list lets the
    // authenticator offer the passkeys it has stored for the domain itself.
    std::optional<QList<Descriptor>> allowCredentials = {};
    // WebAuthn's values are "required", "preferred" and "discouraged", and it takes an absent one
    // as "preferred". The text is passed along here without a check.
    std::optional<QString> userVerification = {};
    static constexpr auto fields = std::tuple{
        json::field("challenge", &PasskeyRequestOptions::challenge),
        json::field("rpId", &PasskeyRequestOptions::rpId),
        json::field("allowCredentials", &PasskeyRequestOptions::allowCredentials),
        json::field("userVerification", &PasskeyRequestOptions::userVerification),
    };
    bool operator==(const PasskeyRequestOptions &) const = default;
};

// The sign-in counterpart of PasskeyRegisterChallenge: the handle belongs to these options and
// goes back in PasskeyAuthVerifyBody together with the assertion they led to.
struct PasskeyAuthChallenge {
    QString handle = {};
    PasskeyRequestOptions options = {};
    static constexpr auto fields = std::tuple{
        json::field("handle", &PasskeyAuthChallenge::handle),
        json::field("options", &PasskeyAuthChallenge::options),
    };
    bool operator==(const PasskeyAuthChallenge &) const = default;
};

struct PasskeyAssertionCredential {
    struct Response {
        QString clientDataJSON = {};
        QString authenticatorData = {};
        // In WebAuthn the signature covers authenticatorData followed by the SHA-256 hash of the
        // client data. The three texts must therefore come from the same answer; mixing two
        // attempts makes the check fail.
        QString signature = {};
        // Optional because an authenticator may leave it out when the request named the allowed
        // passkeys. When it is present it holds the bytes given as the user's id at registration.
        std::optional<QString> userHandle = {};
        static constexpr auto fields = std::tuple{
            json::field("clientDataJSON", &Response::clientDataJSON),
            json::field("authenticatorData", &Response::authenticatorData),
            json::field("signature", &Response::signature),
            json::field("userHandle", &Response::userHandle),
        };
        bool operator==(const Response &) const = default;
    };
    QString id = {};
    QString rawId = {};
    QString type = QStringLiteral("public-key");
    Response response = {};
    QMap<QString, QString> clientExtensionResults = {};
    static constexpr auto fields = std::tuple{
        json::field("id", &PasskeyAssertionCredential::id),
        json::field("rawId", &PasskeyAssertionCredential::rawId),
        json::field("type", &PasskeyAssertionCredential::type),
        json::field("response", &PasskeyAssertionCredential::response),
        json::field("clientExtensionResults", &PasskeyAssertionCredential::clientExtensionResults),
    };
    bool operator==(const PasskeyAssertionCredential &) const = default;
};

// Closes a passkey sign-in. It needs no nickname or transports, which belong to registration, so
// the handle and the assertion are all it carries.
struct PasskeyAuthVerifyBody {
    QString handle = {};
    PasskeyAssertionCredential credential = {};
    static constexpr auto fields = std::tuple{
        json::field("handle", &PasskeyAuthVerifyBody::handle),
        json::field("credential", &PasskeyAuthVerifyBody::credential),
    };
    bool operator==(const PasskeyAuthVerifyBody &) const = default;
};

// ---------------------------------------------------------------------------
// Research chat

// The body of POST /api/research, for a new question and for clarifying answers alike.
struct ResearchRequest {
    QString message = {};
    // Optional, so that a question can be asked before there is a session. ResearchAck has a
    // sessionId in which the service can name the one to continue with.
    std::optional<QString> sessionId = {};
    // A caller that does not choose an agent sends this one. The value is part of the request to
    // the service, so changing the default changes what such callers ask for.
    QString agentType = QStringLiteral("varo");
    // A plain flag, so it has a definite value in the body: a caller that does not set it asks
    // with false.
    bool verifierEnabled = false;
    static constexpr auto fields = std::tuple{
        json::field("message", &ResearchRequest::message),
        json::field("sessionId", &ResearchRequest::sessionId),
        json::field("agentType", &ResearchRequest::agentType),
        json::field("verifierEnabled", &ResearchRequest::verifierEnabled),
    };
    bool operator==(const ResearchRequest &) const = default;
};

// Both ids are optional here but plain texts in FeedbackRequest, so code that wants to rate an
// answer has to check that it got both before building that body.
struct ResearchAck {
    std::optional<QString> sessionId = {};
    std::optional<QString> turnId = {};
    static constexpr auto fields = std::tuple{
        json::field("sessionId", &ResearchAck::sessionId),
        json::field("turnId", &ResearchAck::turnId),
    };
    bool operator==(const ResearchAck &) const = default;
};

struct FeedbackRequest {
    QString sessionId = {};
    QString turnId = {};
    // Free text, not an enum, so the compiler does not catch a misspelt rating. An absent rating
    // can be told from an empty one.
    std::optional<QString> rating = {};
    static constexpr auto fields = std::tuple{
        json::field("sessionId", &FeedbackRequest::sessionId),
        json::field("turnId", &FeedbackRequest::turnId),
        json::field("rating", &FeedbackRequest::rating),
    };
    bool operator==(const FeedbackRequest &) const = default;
};

// The reply of GET /api/conversations/session/{id}, over the history row type.
template <class Message>
struct HistoryResponseOf {
    QList<Message> messages = {};
    static constexpr auto fields = std::tuple{json::field("messages", &HistoryResponseOf::messages)};
    // Needs a Message that can itself be compared. For a type without == this operator is deleted,
    // and the compiler complains where two replies are compared, not here. The same holds for the
    // other reply templates.
    bool operator==(const HistoryResponseOf &) const = default;
};

// Chats grouped under their matters, with the ones that belong to none set apart. BoardSession
// comes first because both groups hold lists of it. The total number of chats has to be summed
// over both: matters with 3 and 1 sessions and 2 unassigned ones make 6.
struct BoardResponse {
    struct BoardSession {
        QString sessionId = {};
        std::optional<QString> title = {};
        std::optional<QDateTime> lastMessageAt = {};
        // Absent when no count was given, which is not the same as a chat with 0 messages.
        std::optional<qint64> messageCount = {};
        static constexpr auto fields = std::tuple{
            json::field("sessionId", &BoardSession::sessionId),
            json::field("title", &BoardSession::title),
            json::field("lastMessageAt", &BoardSession::lastMessageAt),
            json::field("messageCount", &BoardSession::messageCount),
        };
        bool operator==(const BoardSession &) const = default;
    };
    struct BoardMatter {
        QString id = {};
        // The titles of matters and sessions are both optional, so a view needs a text to show for
        // either one when it has none.
        std::optional<QString> title = {};
        QList<BoardSession> sessions = {};
        static constexpr auto fields = std::tuple{
            json::field("id", &BoardMatter::id),
            json::field("title", &BoardMatter::title),
            json::field("sessions", &BoardMatter::sessions),
        };
        bool operator==(const BoardMatter &) const = default;
    };
    // The unassigned chats are wrapped in an object of their own: "unassigned": {"sessions":
    // [...]}, not an array directly under the key.
    struct BoardUnassigned {
        QList<BoardSession> sessions = {};
        static constexpr auto fields = std::tuple{json::field("sessions", &BoardUnassigned::sessions)};
        bool operator==(const BoardUnassigned &) const = default;
    };

    QList<BoardMatter> matters = {};
    // A plain member, so its list of sessions can be walked without a check first; without any it
    // is empty.
    BoardUnassigned unassigned = {};
    static constexpr auto fields = std::tuple{
        json::field("matters", &BoardResponse::matters),
        json::field("unassigned", &BoardResponse::unassigned),
    };
    bool operator==(const BoardResponse &) const = default;
};

// ---------------------------------------------------------------------------
// Announcements

template <class Announcement>
struct AnnouncementsResponseOf {
    // The rows may stand under "announcements" or "active", and both are optional. Nothing here
    // merges the two, so the reader has to choose; a present empty list says there are none, while
    // an absent one says that the key brought nothing.
    std::optional<QList<Announcement>> announcements = {};
    std::optional<QList<Announcement>> active = {};
    static constexpr auto fields = std::tuple{
        json::field("announcements", &AnnouncementsResponseOf::announcements),
        json::field("active", &AnnouncementsResponseOf::active),
    };
    bool operator==(const AnnouncementsResponseOf &) const = default;
};

// ---------------------------------------------------------------------------
// Matters and vault

template <class Matter>
struct MattersListResponseOf {
    QList<Matter> matters = {};
    static constexpr auto fields = std::tuple{json::field("matters", &MattersListResponseOf::matters)};
    bool operator==(const MattersListResponseOf &) const = default;
};

// The new matter comes back as one object under "matter", with whatever the service filled in.
// MatterCreateRequest has no id, so the caller takes the id from here.
template <class Matter>
struct MatterCreateResponseOf {
    Matter matter = {};
    static constexpr auto fields = std::tuple{json::field("matter", &MatterCreateResponseOf::matter)};
    bool operator==(const MatterCreateResponseOf &) const = default;
};

struct MatterCreateRequest {
    QString title = {};
    // A matter needs a title alone; the practice area and the client's name may stay absent, which
    // differs from sending an empty text.
    std::optional<QString> practiceArea = {};
    std::optional<QString> clientName = {};
    static constexpr auto fields = std::tuple{
        json::field("title", &MatterCreateRequest::title),
        json::field("practiceArea", &MatterCreateRequest::practiceArea),
        json::field("clientName", &MatterCreateRequest::clientName),
    };
    bool operator==(const MatterCreateRequest &) const = default;
};

// The title is a plain text, so unlike the fields of ProfileUpdatePatch it cannot be left out or
// set to null.
struct MatterRenamePatch {
    QString title = {};
    static constexpr auto fields = std::tuple{json::field("title", &MatterRenamePatch::title)};
    bool operator==(const MatterRenamePatch &) const = default;
};

// Names one of the two matters in a merge, the source. The target is not in the body, so mixing up
// the two is not something this type can catch.
struct MatterMergeRequest {
    QString sourceMatterId = {};
    static constexpr auto fields = std::tuple{json::field("sourceMatterId", &MatterMergeRequest::sourceMatterId)};
    bool operator==(const MatterMergeRequest &) const = default;
};

// Takes several chats at once, by the ids that BoardSession gives as sessionId.
struct MatterAssignRequest {
    QStringList sessionIds = {};
    static constexpr auto fields = std::tuple{json::field("sessionIds", &MatterAssignRequest::sessionIds)};
    bool operator==(const MatterAssignRequest &) const = default;
};

// The reply of GET /api/vault/files: the documents under the key "files".
template <class Document>
struct VaultListResponseOf {
    // The member has a different name from its key. Only the text "files" below ties it to the
    // reply, so the member can be renamed freely but the key cannot.
    QList<Document> rows = {};
    static constexpr auto fields = std::tuple{json::field("files", &VaultListResponseOf::rows)};
    bool operator==(const VaultListResponseOf &) const = default;
};

// ---------------------------------------------------------------------------
// Usage, billing, invoices, referrals

struct UsageResponse {
    // The counters are plain and start at 0. Whether the service sent any figures is told by the
    // optional `stats` member that holds this block.
    struct UsageStats {
        qint64 conversations = 0;
        qint64 documents = 0;
        qint64 artifacts = 0;
        static constexpr auto fields = std::tuple{
            json::field("conversations", &UsageStats::conversations),
            json::field("documents", &UsageStats::documents),
            json::field("artifacts", &UsageStats::artifacts),
        };
        bool operator==(const UsageStats &) const = default;
    };
    // The account's plan and token balance.
    struct SubscriptionBlock {
        // The figures below default to 0, so look at this flag before showing them: zeros without
        // a subscription do not mean that a balance has been used up.
        bool hasSubscription = false;
        qint64 subscriptionRemaining = 0;
        qint64 subscriptionUsed = 0;
        qint64 tokensGranted = 0;
        qint64 topupRemaining = 0;
        // A figure of its own, not worked out here: nothing adds subscriptionRemaining and
        // topupRemaining or checks that they match it.
        qint64 totalRemaining = 0;
        // Belongs to the subscription. UsageResponse has another percentUsed one level up, an
        // optional one, and the two are read from different places in the reply.
        double percentUsed = 0;
        std::optional<QString> planSlug = {};
        std::optional<QString> planName = {};
        static constexpr auto fields = std::tuple{
            json::field("hasSubscription", &SubscriptionBlock::hasSubscription),
            json::field("subscriptionRemaining", &SubscriptionBlock::subscriptionRemaining),
            json::field("subscriptionUsed", &SubscriptionBlock::subscriptionUsed),
            json::field("tokensGranted", &SubscriptionBlock::tokensGranted),
            json::field("topupRemaining", &SubscriptionBlock::topupRemaining),
            json::field("totalRemaining", &SubscriptionBlock::totalRemaining),
            json::field("percentUsed", &SubscriptionBlock::percentUsed),
            json::field("planSlug", &SubscriptionBlock::planSlug),
            json::field("planName", &SubscriptionBlock::planName),
        };
        bool operator==(const SubscriptionBlock &) const = default;
    };

    // "yyyy-MM-dd" texts; the usage store reads them with parseCalendarDate, and a
    // text that does not parse gives no date rather than failing the reply.
    std::optional<QString> periodStart = {};
    std::optional<QString> periodEnd = {};
    qint64 daysUntilReset = 0;
    qint64 creditsUsed = 0;
    // Absent means that no limit was given, which must not be read as a limit of 0. Code that
    // divides creditsUsed by it has to rule out both cases first.
    std::optional<qint64> creditsLimit = {};
    std::optional<double> percentUsed = {};
    qint64 messageCount = 0;
    std::optional<UsageStats> stats = {};
    // Two different answers are possible: the block may be absent, or it may be present with
    // hasSubscription false. The first says nothing about the plan, the second says that there is
    // none.
    std::optional<SubscriptionBlock> subscription = {};
    static constexpr auto fields = std::tuple{
        json::field("periodStart", &UsageResponse::periodStart),
        json::field("periodEnd", &UsageResponse::periodEnd),
        json::field("daysUntilReset", &UsageResponse::daysUntilReset),
        json::field("creditsUsed", &UsageResponse::creditsUsed),
        json::field("creditsLimit", &UsageResponse::creditsLimit),
        json::field("percentUsed", &UsageResponse::percentUsed),
        json::field("messageCount", &UsageResponse::messageCount),
        json::field("stats", &UsageResponse::stats),
        json::field("subscription", &UsageResponse::subscription),
    };
    bool operator==(const UsageResponse &) const = default;
};

// One invoice or refund; the reply of GET /api/account/invoices is a list of these.
struct InvoiceRow {
    QString kind = {};
    QString invoiceNumber = {};
    QString invoiceDate = {};  // "yyyy-MM-dd", kept as text
    QString description = {};
    // The sign is part of the amount, so adding rows up gives the net sum: an invoice of 1500 and
    // a refund of -500 make 1000.
    qint64 amountInr = 0;  // whole rupees, negative for refunds
    QString status = {};
    // Absent for a row that has no document to open, so check it before offering a download.
    std::optional<QString> pdfUrl = {};
    static constexpr auto fields = std::tuple{
        json::field("kind", &InvoiceRow::kind),
        json::field("invoiceNumber", &InvoiceRow::invoiceNumber),
        json::field("invoiceDate", &InvoiceRow::invoiceDate),
        json::field("description", &InvoiceRow::description),
        json::field("amountInr", &InvoiceRow::amountInr),
        json::field("status", &InvoiceRow::status),
        json::field("pdfUrl", &InvoiceRow::pdfUrl),
    };
    // Joins the kind and the number, so that an invoice and a refund with the same number stay
    // apart: "invoice" and "12" give "invoice-12", "refund" and "12" give "refund-12". It is built
    // anew at each call and is no key of the JSON.
    QString id() const { return kind + u'-' + invoiceNumber; }
    bool operator==(const InvoiceRow &) const = default;
};

// Three states per field: absent (left out, the service keeps its value), null
// (the service clears it) and a value.
struct BillingDetailsPatch {
    // The same double optional as ProfileUpdatePatch::Change: std::nullopt leaves the field out,
    // while a std::optional<QString>{} put into it is sent as null. The keys are in camelCase
    // here, so the encoder turns billingState into billing_state.
    std::optional<std::optional<QString>> billingState = {};
    std::optional<std::optional<QString>> gstin = {};
    std::optional<std::optional<QString>> firmOrChambers = {};
    static constexpr auto fields = std::tuple{
        json::field("billingState", &BillingDetailsPatch::billingState),
        json::field("gstin", &BillingDetailsPatch::gstin),
        json::field("firmOrChambers", &BillingDetailsPatch::firmOrChambers),
    };
    bool operator==(const BillingDetailsPatch &) const = default;
};

// Reading needs just one optional per field, since the difference between leaving a value alone
// and clearing it matters only when sending.
struct BillingDetailsResponse {
    std::optional<QString> billingState = {};
    std::optional<QString> gstin = {};
    std::optional<QString> firmOrChambers = {};
    // Appears in the reply but not in BillingDetailsPatch, so it cannot be changed through that
    // body.
    bool hasSeenPrompt = false;
    static constexpr auto fields = std::tuple{
        json::field("billingState", &BillingDetailsResponse::billingState),
        json::field("gstin", &BillingDetailsResponse::gstin),
        json::field("firmOrChambers", &BillingDetailsResponse::firmOrChambers),
        json::field("hasSeenPrompt", &BillingDetailsResponse::hasSeenPrompt),
    };
    bool operator==(const BillingDetailsResponse &) const = default;
};

struct RedeemBody {
    QString code = {};
    static constexpr auto fields = std::tuple{json::field("code", &RedeemBody::code)};
    bool operator==(const RedeemBody &) const = default;
};

struct RedeemResp {
    // A text and optional, so a caller has to handle both an absent status and one it does not
    // know.
    std::optional<QString> status = {};
    static constexpr auto fields = std::tuple{json::field("status", &RedeemResp::status)};
    bool operator==(const RedeemResp &) const = default;
};

// ---------------------------------------------------------------------------
// Voice

struct TranscribeResponse {
    // Two versions of the same recording's text, each optional. Nothing here falls back from one
    // to the other, so the caller chooses which to use and what to do when both are absent.
    std::optional<QString> formattedPrompt = {};
    std::optional<QString> rawTranscript = {};
    static constexpr auto fields = std::tuple{
        json::field("formattedPrompt", &TranscribeResponse::formattedPrompt),
        json::field("rawTranscript", &TranscribeResponse::rawTranscript),
    };
    bool operator==(const TranscribeResponse &) const = default;
};

// The body of POST /api/voice/speak (sent with APIClient::postForData).
struct SpeakRequest {
    QString text = {};
    // Optional, so a text can be spoken that belongs to no turn of a chat.
    std::optional<QString> turnId = {};
    static constexpr auto fields = std::tuple{
        json::field("text", &SpeakRequest::text),
        json::field("turnId", &SpeakRequest::turnId),
    };
    bool operator==(const SpeakRequest &) const = default;
};

// ---------------------------------------------------------------------------
// Issue reports

struct UserIssueBody {
    // Describes the surroundings of a report in four blocks. They are plain members, so a report
    // has all four even when a caller fills in none, and unset texts are then empty.
    struct Context {
        struct AppMeta {
            QString release = {};
            // A build that does not set this reports as production, so test builds have to set it
            // to be told apart.
            QString env = QStringLiteral("production");
            static constexpr auto fields =
                std::tuple{json::field("release", &AppMeta::release), json::field("env", &AppMeta::env)};
            bool operator==(const AppMeta &) const = default;
        };
        struct OSMeta {
            QString version = {};
            QString locale = {};
            QString timezone = {};
            static constexpr auto fields = std::tuple{
                json::field("version", &OSMeta::version),
                json::field("locale", &OSMeta::locale),
                json::field("timezone", &OSMeta::timezone),
            };
            bool operator==(const OSMeta &) const = default;
        };
        struct Viewport {
            double w = 0;
            double h = 0;
            // Starts at 1 while w and h start at 0, so a viewport nobody filled in reads as 0 by 0
            // at a factor of 1.
            double dpr = 1;
            static constexpr auto fields = std::tuple{
                json::field("w", &Viewport::w),
                json::field("h", &Viewport::h),
                json::field("dpr", &Viewport::dpr),
            };
            bool operator==(const Viewport &) const = default;
        };
        // What was open when the report was made. The session and matter also have members in
        // UserIssueBody itself; nothing copies one to the other, so a caller that wants both
        // places filled has to set both.
        struct Active {
            std::optional<QString> sessionId = {};
            std::optional<QString> matterId = {};
            // A number, as is documentId in the report, while the session and matter ids are
            // texts.
            std::optional<qint64> lastDocId = {};
            static constexpr auto fields = std::tuple{
                json::field("sessionId", &Active::sessionId),
                json::field("matterId", &Active::matterId),
                json::field("lastDocId", &Active::lastDocId),
            };
            bool operator==(const Active &) const = default;
        };

        AppMeta app = {};
        OSMeta os = {};
        Viewport viewport = {};
        Active active = {};
        static constexpr auto fields = std::tuple{
            json::field("app", &Context::app),
            json::field("os", &Context::os),
            json::field("viewport", &Context::viewport),
            json::field("active", &Context::active),
        };
        bool operator==(const Context &) const = default;
    };

    QString description = {};
    // The category may be absent, but the severity below has a default, so a report that sets
    // neither goes out as "normal" without a category.
    std::optional<QString> category = {};
    QString severity = QStringLiteral("normal");
    std::optional<QString> sessionId = {};
    std::optional<QString> turnId = {};
    std::optional<QString> matterId = {};
    std::optional<qint64> documentId = {};
    std::optional<QString> agentType = {};
    std::optional<QString> pagePath = {};
    // This id and the three after it are independent of each other: any of them may be absent
    // while the others are set, and a report is complete without them.
    std::optional<QString> sentryReplayId = {};
    std::optional<QString> sentryEventId = {};
    std::optional<QString> posthogSessionId = {};
    std::optional<QString> requestId = {};
    Context context = {};
    // UserIssueBody writes sessionId and matterId at this level, and Active writes keys of the
    // same names inside context; the nesting keeps them apart.
    static constexpr auto fields = std::tuple{
        json::field("description", &UserIssueBody::description),
        json::field("category", &UserIssueBody::category),
        json::field("severity", &UserIssueBody::severity),
        json::field("sessionId", &UserIssueBody::sessionId),
        json::field("turnId", &UserIssueBody::turnId),
        json::field("matterId", &UserIssueBody::matterId),
        json::field("documentId", &UserIssueBody::documentId),
        json::field("agentType", &UserIssueBody::agentType),
        json::field("pagePath", &UserIssueBody::pagePath),
        json::field("sentryReplayId", &UserIssueBody::sentryReplayId),
        json::field("sentryEventId", &UserIssueBody::sentryEventId),
        json::field("posthogSessionId", &UserIssueBody::posthogSessionId),
        json::field("requestId", &UserIssueBody::requestId),
        json::field("context", &UserIssueBody::context),
    };
    bool operator==(const UserIssueBody &) const = default;
};

struct UserIssueResult {
    QString status = {};
    // Stays 0 until a reply fills it in, so a default-made result carries no usable report number.
    qint64 id = 0;
    QString reportedAt = {};  // text, not read as a date
    static constexpr auto fields = std::tuple{
        json::field("status", &UserIssueResult::status),
        json::field("id", &UserIssueResult::id),
        json::field("reportedAt", &UserIssueResult::reportedAt),
    };
    bool operator==(const UserIssueResult &) const = default;
};
