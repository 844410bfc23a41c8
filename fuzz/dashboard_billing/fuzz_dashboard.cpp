// The dashboard's readers of outside input: the usage reply into the store's
// figures and the usage bar, invoice dates, the profile form's numbers and
// practice areas, GSTINs, and the referral code normaliser. The bar stays within
// 0…1; a normalised code normalises to itself. Seeds: the stand-in's data.
#include "dashboardtext.h"
#include "fuzzjson.h"
#include "referrals.h"
#include "usagestore.h"
#include "wiretypes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void readUsage(const QJsonValue &value)
{
    UsageResponse reply;
    try {
        reply = json::decode<UsageResponse>(value, json::KeyStrategy::SnakeCase);
    } catch (const json::DecodingError &) {
        return;
    }
    const UsageValues usage = UsageValues::fromResponse(reply);
    const dashboard::UsageFigures figures{usage.hasSubscription, usage.tokensGranted, usage.creditsLimit,
                                          usage.creditsUsed};
    const double used = dashboard::usedFraction(figures);
    if (!(used >= 0 && used <= 1))
        std::abort();
    (void)dashboard::usedPercent(figures);
    (void)dashboard::usageAllowanceNote(dashboard::usageLimit(figures), dashboard::hasPlanAllowance(figures),
                                        usage.planName);
    (void)dashboard::planPriceLine(dashboard::pricing(usage.planSlug));
}

void readTexts(const QString &text)
{
    (void)dashboard::invoiceDateText(text);
    (void)dashboard::wholeNumber(text);
    (void)dashboard::yearsOfPracticeValid(text);
    (void)dashboard::practiceAreas(text);
    (void)dashboard::normalizedGstin(text);
    (void)dashboard::avatarInitials(text);
    const QString code = referrals::normalizedCode(text);
    if (referrals::normalizedCode(code) != code)
        std::abort();
    (void)referrals::isValidCode(code);
    (void)referrals::codeWithoutPrefix(code);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    readTexts(QString::fromUtf8(bytes));
    if (const std::optional<QJsonValue> value = fuzzjson::parse(bytes))
        fuzzjson::forEachLevel(*value, [](const QJsonValue &level) {
            if (level.isString())
                readTexts(level.toString());
            else
                readUsage(level);
        });
    return 0;
}
