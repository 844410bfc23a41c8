// Arbitrary bytes as the update feed and as version texts. A feed either fails
// with the user's text (std::runtime_error) or holds a version whose normalised
// text reads back the same, and an https download link with a host. Seeds: the
// stand-in's data.
#include "fuzzjson.h"
#include "updatefeed.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace {

void readFeed(const QByteArray &body)
{
    try {
        const UpdateFeed feed = UpdateFeedRules::parseFeed(body);
        const auto version = UpdateFeedRules::parseVersion(feed.version);
        // "0.0.0" normalises to the null version, whose text is empty.
        if (!version || (!version->isNull() && UpdateFeedRules::parseVersion(version->toString()) != version))
            std::abort();
        const QUrl link(feed.downloadUrl, QUrl::StrictMode);
        if (link.scheme().compare(u"https", Qt::CaseInsensitive) != 0 || link.host().isEmpty())
            std::abort();
    } catch (const std::runtime_error &) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    (void)UpdateFeedRules::parseVersion(text);
    (void)UpdateFeedRules::isAllowedFeedURL(QUrl(text));

    readFeed(bytes);
    if (const std::optional<QJsonValue> value = fuzzjson::parse(bytes))
        fuzzjson::forEachLevel(*value, [](const QJsonValue &level) {
            if (level.isObject())
                readFeed(json::toBytes(level));
        });
    return 0;
}
