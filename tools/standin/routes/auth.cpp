// Sign-in, tokens, the profile and its picture, passkeys.
#include "demoservice.h"
#include "demostate.h"

#include <QUuid>

namespace demo {

namespace {

// Keeps the demo account's single session, its profile and its passkeys. Password and passkey
// sign-in both end in signIn(), which puts new tokens in the shared State; refresh replaces the
// access token alone, and logout empties both. Profile, picture and passkeys sit in one Account
// shared by the handlers, so a change made by one request shows in later ones and is lost when the
// process ends. Registering or using a passkey takes two calls: options hands out a handle and a
// challenge, then verify receives the credential.
QString base64url(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Two random UUIDs of 16 bytes each make 32 bytes, which come out as 43 characters of base64url
// without padding.
QString randomChallenge()
{
    return base64url(QUuid::createUuid().toRfc4122() + QUuid::createUuid().toRfc4122());
}

// Data that only this area uses, which is why it is not in State. The handlers hold it through a
// shared pointer, so it lives as long as they do.
struct Account {
    QJsonObject profile;
    QByteArray picture;
    QJsonArray passkeys;
};

// Replaces both tokens, as State has room for one session: a second sign-in takes the place of the
// first. The caller must have checked the credentials already.
Reply signIn(State &demo, Account &account)
{
    demo.accessToken = newToken("demo-access-");
    demo.refreshToken = newToken("demo-refresh-");
    // Set before the profile is copied into the reply, so that the client sees the time of this
    // sign-in and not of the one before.
    account.profile.insert("last_login", ago(0));
    return json(QJsonObject{
        {"message", "Signed in"},
        {"access_token", demo.accessToken},
        {"refresh_token", demo.refreshToken},
        {"csrf_token", newToken("demo-csrf-")},
        {"user", account.profile},
    });
}

}  // namespace

void auth(State &demo)
{
    const QJsonObject data = demo.load(QStringLiteral("auth"));
    // The picture starts empty, so its address answers 404 until one is uploaded.
    const auto account = std::make_shared<Account>(
        Account{data.value("profile").toObject(), QByteArray(), data.value("passkeys").toArray()});

    demo.route("POST", QStringLiteral("/api/auth/login"), [&demo, account](const Request &r) {
        const QJsonObject body = r.json().object();
        if (body.value("email").toString() != QLatin1String(DemoService::kEmail) ||
            body.value("password").toString() != QLatin1String(DemoService::kPassword))
            return error(401, "invalid_credentials", "Invalid email or password");
        return signIn(demo, *account);
    });

    demo.route("POST", QStringLiteral("/api/auth/refresh"), [&demo](const Request &r) {
        // The test for an empty token matters after logout: a request without refresh_token reads
        // as an empty string, which would otherwise equal the cleared token.
        if (demo.refreshToken.isEmpty() || r.json().object().value("refresh_token").toString() != demo.refreshToken)
            return error(401, "invalid_refresh_token", "Refresh token is invalid or expired");
        // The refresh token stays as it is, so the client can use it again for the next refresh.
        demo.accessToken = newToken("demo-access-");
        return json(QJsonObject{{"access_token", demo.accessToken}});
    });

    demo.route("POST", QStringLiteral("/api/auth/logout"), [&demo](const Request &) {
        // Empty means signed out. The refresh handler and the event stream both test for that
        // before they compare tokens.
        demo.accessToken.clear();
        demo.refreshToken.clear();
        return Reply::empty(204);
    });

    demo.routeSignedIn("PATCH", QStringLiteral("/api/auth/profile"), [account](const Request &r) {
        const QJsonObject patch = r.json().object();
        // A null removes the field, another value overwrites it, and fields the patch does not
        // name stay as they were.
        for (auto it = patch.begin(); it != patch.end(); ++it) {
            if (it.value().isNull())
                account->profile.remove(it.key());
            else
                account->profile.insert(it.key(), it.value());
        }
        // The full name is the first and last names, as the service keeps it.
        if (patch.contains("first_name") || patch.contains("last_name")) {
            // Built from the merged profile and not from the patch, so changing one name keeps the
            // other: with "Asha" stored, a last_name of " K " gives "Asha K". This runs after the
            // merge and so overrides a full_name sent in the same patch.
            QStringList names;
            for (const char *key : {"first_name", "last_name"})
                if (const QString name = account->profile.value(key).toString().trimmed(); !name.isEmpty())
                    names.append(name);
            if (names.isEmpty())
                account->profile.remove("full_name");
            else
                account->profile.insert("full_name", names.join(u' '));
        }
        return json(QJsonObject{{"user", account->profile}});
    });

    demo.routeSignedIn("POST", QStringLiteral("/api/auth/profile/picture"), [&demo, account](const Request &r) {
        const standin::FormPart *file = r.part("file");
        if (!file || file->data.isEmpty())
            return error(400, "missing_file", "Attach a picture as the form field \"file\"");
        // Only the latest picture is kept, in memory.
        account->picture = file->data;
        // The new number gives each upload its own address, so a client that caches pictures by
        // address loads the new one.
        const QString address = demo.url(QStringLiteral("/media/profile-picture-%1").arg(++demo.serial));
        account->profile.insert("profile_picture_url", address);
        return json(QJsonObject{{"profile_picture_url", address}});
    });

    // The uploaded picture, public like a CDN link.
    demo.route("GET", QStringLiteral("/media/:name"), [account](const Request &) {
        // The name in the address is not looked at: an older picture address serves the latest
        // upload too.
        if (account->picture.isEmpty())
            return error(404, "not_found", "No picture");
        return Reply::raw(account->picture, "image/png");
    });

    // Passkeys

    demo.routeSignedIn("GET", QStringLiteral("/api/auth/webauthn/credentials"), [account](const Request &) {
        return json(QJsonObject{{"credentials", account->passkeys}});
    });

    demo.routeSignedIn("DELETE", QStringLiteral("/api/auth/webauthn/credentials/:id"), [account](const Request &r) {
        const int at = indexOf(account->passkeys, "credential_id", r.params.value("id"));
        if (at < 0)
            return error(404, "not_found", "No such passkey");
        // Passkey sign-in searches this same array, so the removed passkey stops working at once.
        account->passkeys.removeAt(at);
        return Reply::empty(204);
    });

    demo.routeSignedIn("POST", QStringLiteral("/api/auth/webauthn/register/options"), [account](const Request &) {
        // Lists the passkeys already registered, so that an authenticator holding one of them
        // declines to make a second for this account.
        QJsonArray exclude;
        for (const QJsonValue &p : std::as_const(account->passkeys))
            exclude.append(QJsonObject{{"id", p.toObject().value("credential_id")}, {"type", "public-key"}});
        return json(QJsonObject{
            {"handle", newToken("reg-")},
            {"options",
             QJsonObject{
                 {"rp", QJsonObject{{"id", "corvanta.app"}, {"name", "Corvanta"}}},
                 {"user",
                  QJsonObject{
                      {"id", base64url("demo-user-1")}, {"name", DemoService::kEmail}, {"displayName", "Aditi Rao"}}},
                 {"challenge", randomChallenge()},
                 {"excludeCredentials", exclude},
             }},
        });
    });

    demo.routeSignedIn("POST", QStringLiteral("/api/auth/webauthn/register/verify"), [account](const Request &r) {
        const QJsonObject body = r.json().object();
        const QJsonObject credential = body.value("credential").toObject();
        if (body.value("handle").toString().isEmpty() || credential.value("rawId").toString().isEmpty())
            return error(400, "invalid_credential", "The passkey could not be verified");
        // rawId is stored as credential_id, the key that sign-in, deletion and both options
        // replies use to find or name the passkey. Without a list of transports, "internal" is
        // assumed.
        QJsonObject stored{{"credential_id", credential.value("rawId")},
                           {"transports", body.value("transports").isArray() ? body.value("transports")
                                                                             : QJsonValue(QJsonArray{"internal"})},
                           {"created_at", ago(0)}};
        // Stored only when sent, so a passkey without a nickname has no such key at all.
        if (body.contains("nickname"))
            stored.insert("nickname", body.value("nickname"));
        account->passkeys.append(stored);
        return json(QJsonObject{{"message", "Passkey registered"}});
    });

    demo.route("POST", QStringLiteral("/api/auth/webauthn/authenticate/options"), [account](const Request &r) {
        const QString email = r.json().object().value("email").toString();
        QJsonArray allow;
        // Without an email the passkeys are offered as well, for a sign-in that starts with no
        // address typed. Another email gets an empty list, not an error.
        if (email.isEmpty() || email == QLatin1String(DemoService::kEmail))
            for (const QJsonValue &p : std::as_const(account->passkeys))
                allow.append(QJsonObject{{"id", p.toObject().value("credential_id")}, {"type", "public-key"}});
        // The keys here are in snake case (allow_credentials), unlike the camel case of the
        // registration options (excludeCredentials), so the two replies cannot share a builder.
        return json(QJsonObject{
            {"handle", newToken("auth-")},
            {"options", QJsonObject{{"challenge", randomChallenge()},
                                    {"rp_id", "corvanta.app"},
                                    {"allow_credentials", allow},
                                    {"user_verification", "preferred"}}},
        });
    });

    demo.route("POST", QStringLiteral("/api/auth/webauthn/authenticate/verify"), [&demo, account](const Request &r) {
        const QJsonObject credential = r.json().object().value("credential").toObject();
        if (indexOf(account->passkeys, "credential_id", credential.value("rawId").toString()) < 0)
            return error(401, "unknown_credential", "This passkey is not registered");
        return signIn(demo, *account);
    });
}

}  // namespace demo
