#pragma once

// The deployment configuration, which may sit in either settings file
// (jsonsettings.h): each value read afresh on every call, with a built-in
// default. The user's settings, "PasskeysEnabled" among them, are Preferences'
// (preferences.h).
//
//   apiBaseURL             "APIBaseURL": the standard domain, then the suite. Only
//                          https with a host, or http to a loopback address, is taken;
//                          anything else is passed over with a log line.
//   passkeyRelyingPartyID  "PasskeyRelyingPartyID": the standard domain, then the
//                          suite; a non-empty text.

#include <QString>
#include <QUrl>

namespace AppConfig {

inline constexpr auto kBuiltInAPIBaseURL = "https://api.corvanta.app";
inline constexpr auto kBuiltInSiteDomain = "corvanta.app";

QUrl apiBaseURL();

// The base URL with where it came from, for the sign-in screen.
struct BaseURLSetting {
    QUrl url;                 // the one in use
    bool configured = false;  // taken from a settings file rather than built in
    // The first configured value passed over: as shown, the reason and the file.
    QString refusedValue;
    QString refusedReason;
    QString refusedFile;
};
BaseURLSetting apiBaseURLSetting();
QString passkeyRelyingPartyID();

}  // namespace AppConfig
