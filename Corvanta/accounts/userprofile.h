#pragma once

// The signed-in user's profile and its two JSON forms.
//
// The wire form is what the service sends inside LoginResponse and
// ProfileUpdateResponse: snake_case keys (converted by the client's decoder),
// dates as server date strings. It is decoded through `fields` like every wire
// type and never written.
//
// The stored form is what the auth store keeps in the keychain item
// "user_profile_json": the coding keys as they are (camelCase), dates as JSON
// numbers of seconds since 2001-01-01 00:00:00 UTC, absent fields left out.

#include "json.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

struct UserProfile {
    QString id;
    QString email;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> fullName;
    std::optional<QString> displayName;
    std::optional<QString> role;
    std::optional<bool> isActive;
    std::optional<QString> companyName;
    std::optional<QString> userType;
    std::optional<QString> phone;
    std::optional<QString> designation;
    std::optional<QString> barCouncilId;
    std::optional<qint64> yearsOfPractice;
    std::optional<QString> addressLine1;
    std::optional<QString> addressLine2;
    std::optional<QString> city;
    std::optional<QString> state;
    std::optional<QString> pincode;
    std::optional<QStringList> practiceAreas;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> lastLogin;
    std::optional<QString> profilePictureUrl;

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

    bool operator==(const UserProfile &) const = default;

    // The name to show: fullName, else displayName (each only when not empty),
    // else the present ones of firstName and lastName joined by a blank, else nothing.
    std::optional<QString> resolvedDisplayName() const;

    // For QML: the present fields under their coding keys (dates as QDateTime),
    // plus "resolvedDisplayName" when there is one.
    QVariantMap toVariantMap() const;
};

// The stored form. Encoding fails (nullopt) only for an invalid date.
std::optional<QByteArray> encodeStoredProfile(const UserProfile &profile);
// Throws json::DecodingError when the text is not a stored profile.
UserProfile decodeStoredProfile(const QByteArray &json);

// Seconds since 2001-01-01 00:00:00 UTC, the stored form's date number.
double storedDateSeconds(const QDateTime &date);
QDateTime dateFromStoredSeconds(double seconds);
