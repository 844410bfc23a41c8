/*
 * Plain structs that AuthStore passes to the account endpoint calls and gets back from them, each
 * pairing JSON keys with member pointers in its `fields` tuple. A sign-in reply becomes the
 * session's tokens and profile, a refresh reply is merged over the tokens already held, and the
 * profile replies update the current user. An empty optional carries meaning, and not the same one
 * in each struct.
 */
#pragma once

// Bodies and replies of the account endpoints under /api/auth/.

#include "json.h"
#include "userprofile.h"

#include <QString>
#include <QStringList>

#include <optional>

// POST /api/auth/login (and the reply of the passkey sign-in).
struct LoginRequest {
    QString email;
    QString password;
    // The member pointers need their members declared above this line. A new member needs an entry
    // here too: operator== picks it up by itself, the tuple does not.
    static constexpr auto fields = std::tuple{
        json::field("email", &LoginRequest::email),
        json::field("password", &LoginRequest::password),
    };
    bool operator==(const LoginRequest &) const = default;
};

struct LoginResponse {
    std::optional<QString> message;
    QString accessToken;
    // When empty, the sign-in deletes any stored refresh token instead of keeping the old one, and
    // the next AuthStore::refresh() ends the session.
    std::optional<QString> refreshToken;
    std::optional<QString> csrfToken;
    UserProfile user;
    static constexpr auto fields = std::tuple{
        json::field("message", &LoginResponse::message),
        json::field("accessToken", &LoginResponse::accessToken),
        json::field("refreshToken", &LoginResponse::refreshToken),
        json::field("csrfToken", &LoginResponse::csrfToken),
        json::field("user", &LoginResponse::user),
    };
    bool operator==(const LoginResponse &) const = default;
};

// POST /api/auth/refresh
struct RefreshRequest {
    QString refreshToken;
    static constexpr auto fields = std::tuple{json::field("refreshToken", &RefreshRequest::refreshToken)};
    bool operator==(const RefreshRequest &) const = default;
};

struct RefreshResponse {
    QString accessToken;
    // Empty here means keep: with R1 sent and C1 in place, a reply of only A2 gives the tokens A2,
    // R1, C1.
    std::optional<QString> refreshToken;
    std::optional<QString> csrfToken;
    static constexpr auto fields = std::tuple{
        json::field("accessToken", &RefreshResponse::accessToken),
        json::field("refreshToken", &RefreshResponse::refreshToken),
        json::field("csrfToken", &RefreshResponse::csrfToken),
    };
    bool operator==(const RefreshResponse &) const = default;
};

// PATCH /api/auth/profile. Each field has three states:
//   std::nullopt                      not sent (the key is left out)
//   std::optional<T>()  (see clear()) sent as JSON null, clearing the field
//   a value                           sent with that value
// The keys are snake_case already and pass the client's encoder unchanged.
struct ProfileUpdatePatch {
    template <class T>
    using Field = std::optional<std::optional<T>>;

    Field<QString> firstName;
    Field<QString> lastName;
    Field<QString> phone;
    Field<QString> companyName;
    Field<QString> designation;
    Field<QString> barCouncilId;
    Field<qint64> yearsOfPractice;
    Field<QString> addressLine1;
    Field<QString> addressLine2;
    Field<QString> city;
    Field<QString> state;
    Field<QString> pincode;
    // An empty list is a value, distinct from clear(), just as 0 is for yearsOfPractice.
    Field<QStringList> practiceAreas;

    // The value that sends a field as JSON null: `patch.phone = ProfileUpdatePatch::clear<QString>();`
    template <class T>
    static Field<T> clear()
    {
        // in_place fills the outer optional with an empty inner one. Field<T>() or std::nullopt
        // would leave the outer one empty, and the key would not be sent.
        return Field<T>(std::in_place);
    }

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
    // An unsent field and a cleared one compare unequal.
    bool operator==(const ProfileUpdatePatch &) const = default;
};

struct ProfileUpdateResponse {
    // Replaces the current profile whole, in memory and in the keychain; nothing is merged from
    // the patch.
    UserProfile user;
    static constexpr auto fields = std::tuple{json::field("user", &ProfileUpdateResponse::user)};
    bool operator==(const ProfileUpdateResponse &) const = default;
};

// POST /api/auth/profile/picture
struct ProfilePictureResponse {
    // Copied as it is into the current profile, so an empty value removes the picture URL held
    // there.
    std::optional<QString> profilePictureUrl;
    static constexpr auto fields = std::tuple{
        json::field("profilePictureUrl", &ProfilePictureResponse::profilePictureUrl),
    };
    bool operator==(const ProfilePictureResponse &) const = default;
};
