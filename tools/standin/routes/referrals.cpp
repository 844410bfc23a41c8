// The account's referral code and redeeming someone else's.
#include "demostate.h"

#include <QSet>

namespace demo {

void referrals(State &demo)
{
    const QJsonObject data = demo.load(QStringLiteral("referrals"));
    // Shared by both handlers, which outlive this function, so a redeemed code shows in the next
    // GET.
    const auto referrals = std::make_shared<QJsonObject>(data.value("referrals").toObject());
    // The codes of the colleagues who could have referred the demo advocate.
    QSet<QString> known;
    for (const QJsonValue &code : data.value("known_codes").toArray())
        known.insert(code.toString());

    demo.routeSignedIn("GET", QStringLiteral("/api/referrals/me"),
                       [referrals](const Request &) { return json(*referrals); });

    demo.routeSignedIn("POST", QStringLiteral("/api/referrals/redeem-code"), [referrals, known](const Request &r) {
        // The input is trimmed and upper-cased, so " ab12 " is looked up as "AB12". The codes in
        // the data must be upper case to match.
        const QString code = r.json().object().value("code").toString().trimmed().toUpper();
        if (code.isEmpty())
            return error(422, "invalid_code", "Enter a referral code");
        if (code == referrals->value("code").toString())
            return error(400, "own_code", "You cannot use your own referral code");
        // The order of the checks decides the answer: an unknown code gives 404 even when a
        // referrer is already on file, and only a known one reaches the 409.
        if (!known.contains(code))
            return error(404, "not_found", "No referral code matches");
        if (referrals->value("has_referrer").toBool())
            return error(409, "already_referred", "A referrer is already on file");
        referrals->insert("has_referrer", true);
        return json(QJsonObject{{"status", "redeemed"}});
    });
}

}  // namespace demo
