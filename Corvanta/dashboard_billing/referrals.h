#pragma once

// The referrals screen's texts and decisions. Its two view objects have files
// of their own: ReferralFacts (referralfacts.h), what the referral card shows
// and its share actions, and ReferralCodeForm (referralcodeform.h), the
// attach-a-referrer widget.

#include "referralstore.h"

#include <QString>
#include <QUrl>

namespace referrals {

// Upper-cased (fully: "ß" becomes "SS"), letters and numbers of any script and
// "-" kept, everything else dropped, then cut to 11 characters.
QString normalizedCode(const QString &raw);
// Exactly "VARO-" and six of A-Z and 0-9.
bool isValidCode(const QString &code);
// The code as the card shows it after its "VARO-" prefix: every "VARO-" removed.
QString codeWithoutPrefix(const QString &code);
// The invite message: four lines, an empty line, then the invite link with the
// code percent-encoded.
QString inviteMessage(const QString &code);
// A new message without recipient, its subject and body encoded as query values.
QUrl inviteMail(const QString &code);
QString progressPillText(const ReferrerSummary &summary);
double progressValue(const ReferrerSummary &summary);
QString outcomeText(RedeemOutcome outcome);  // "" for attached

// What the retroactive code field says of text that is not a code.
QString invalidCodeText();

}  // namespace referrals
