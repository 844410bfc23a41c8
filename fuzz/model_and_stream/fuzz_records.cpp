// Arbitrary bytes into the tolerant readers, the record decoders and every reply
// type of the service: matters, vault, billing, referrals, the assistant,
// announcements, sign-in and voice. Any input either decodes or raises
// json::DecodingError; nothing else may happen. Seeds: the stand-in's data.
#include "chatmessage.h"
#include "fuzzjson.h"
#include "jsonvalues.h"
#include "records.h"
#include "wiretypes.h"

#include <cstddef>
#include <cstdint>

using fuzzjson::decodeAs;

namespace {

void decodeReplies(const QJsonValue &value)
{
    // matters and the board
    decodeAs<Matter>(value);
    decodeAs<MattersListResponseOf<Matter>>(value);
    decodeAs<MatterCreateResponseOf<Matter>>(value);
    decodeAs<BoardResponse>(value);
    decodeAs<ChatSession>(value);
    // vault
    decodeAs<VaultDocument>(value);
    decodeAs<QList<VaultDocument>>(value);
    decodeAs<VaultListResponseOf<VaultDocument>>(value);
    decodeAs<StageResponse>(value);
    // billing and referrals
    decodeAs<UsageResponse>(value);
    decodeAs<QList<InvoiceRow>>(value);
    decodeAs<BillingDetailsResponse>(value);
    decodeAs<ReferrerSummary>(value);
    decodeAs<RedeemResp>(value);
    // the assistant
    decodeAs<QList<SkillCategory>>(value);
    decodeAs<UserIssueResult>(value);
    decodeAs<ClarifyingQuestion>(value);
    // announcements
    decodeAs<Announcement>(value);
    decodeAs<AnnouncementsResponseOf<Announcement>>(value);
    // sign-in and the profile
    decodeAs<LoginResponse>(value);
    decodeAs<RefreshResponse>(value);
    decodeAs<ProfileUpdateResponse>(value);
    decodeAs<ProfilePictureResponse>(value);
    decodeAs<PasskeyCredentialList>(value);
    decodeAs<PasskeyRegisterChallenge>(value);
    decodeAs<PasskeyRegisterVerifyResponse>(value);
    decodeAs<PasskeyAuthChallenge>(value);
    // research and voice
    decodeAs<ResearchAck>(value);
    decodeAs<TranscribeResponse>(value);
    decodeAs<AnyDecodable, false>(value);
    (void)anyToInt(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QJsonValue> value = fuzzjson::parse(bytes);
    if (!value) {
        // Not JSON: still a text the string helpers must survive.
        const QString text = QString::fromUtf8(bytes);
        (void)parseDecimalInt64(text);
        (void)leadingGraphemes(text, 80);
        return 0;
    }
    fuzzjson::forEachLevel(*value, decodeReplies);
    return 0;
}
