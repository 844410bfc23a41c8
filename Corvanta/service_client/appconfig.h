#pragma once

// The three configuration values that are not user preferences, each read afresh
// on every call from the JSON settings (jsonsettings.h), with a built-in default:
//
//   apiBaseURL             "APIBaseURL": the standard domain, then the suite. Only
//                          https with a host, or http to a loopback address, is taken;
//                          anything else is passed over with a log line.
//   passkeyRelyingPartyID  "PasskeyRelyingPartyID": the standard domain, then the
//                          suite; a non-empty text.
//   passkeysEnabled        "PasskeysEnabled": the standard domain only; a Boolean, or
//                          the number 0 or 1; anything else (the text "false") is true.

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
bool passkeysEnabled();

// The application id: the keychain's service, the logging prefix, the suite's name.
QString applicationId();

}  // namespace AppConfig
