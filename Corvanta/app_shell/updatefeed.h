#pragma once

// The update feed: a small JSON document at the "UpdateFeedURL" setting
// (default kDefaultFeedURL), https only (plain http only to a loopback address):
//
//     {"version": "0.2.0",
//      "release_notes": "Faster answers; matters in the sidebar.",
//      "download_url": "https://corvanta.app/download/linux"}
//
// `version` is dotted numbers compared numerically (0.10.0 is newer than 0.9.0);
// `download_url` must be https, and the window names its host next to the
// Download button, since the feed decides where that button leads;
// `release_notes` may be absent.

#include "json.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

#include <optional>
#include <tuple>

// The feed as it arrives.
struct UpdateFeed {
    QString version = {};
    std::optional<QString> releaseNotes = {};
    QString downloadUrl = {};
    static constexpr auto fields = std::tuple{
        json::field("version", &UpdateFeed::version),
        json::field("releaseNotes", &UpdateFeed::releaseNotes),
        json::field("downloadUrl", &UpdateFeed::downloadUrl),
    };
    bool operator==(const UpdateFeed &) const = default;
};

namespace UpdateFeedRules {

inline constexpr auto kDefaultFeedURL = "https://api.corvanta.app/desktop/linux/update.json";
inline constexpr qint64 kMaxFeedBytes = 64 * 1024;
inline constexpr int kTimeoutMs = 20'000;

// A dotted number version ("0.10.0", "1.2"); nullopt for anything else
// ("1.2-beta", "v1", "", "1..2").
std::optional<QVersionNumber> parseVersion(const QString &text);
// Whether `latest` is newer than the running build's version text. A release
// ("0.9.0", also with build data: "0.9.0+git5") is older than every higher
// version, a pre-release ("0.9.0-beta", "0.9.0~rc1") than its own release too.
// Any other text ("dev", "0.9.0rc1") cannot be compared: nothing is newer.
bool isNewer(const QVersionNumber &latest, const QString &running);
// remote::isAllowedUrl(): https with a host, or http to a loopback address.
bool isAllowedFeedURL(const QUrl &url);
// remote::isAllowedUrl() and https.
bool isAllowedDownloadURL(const QUrl &url);
// The feed URL the settings give: the default while the key is absent; nullopt
// when the stored value is not an allowed URL.
std::optional<QUrl> configuredFeedURL();
// Decodes and checks a feed body; throws std::runtime_error with the user's text.
UpdateFeed parseFeed(const QByteArray &body);
// "The update information from the server could not be read."
QString malformedText();

}  // namespace UpdateFeedRules
