#pragma once

// The texts of the settings window's pages.

#include "userprofile.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace SettingsText {

inline const QString kNone = QStringLiteral("\u2014");
inline const QString kTestPhrase = QStringLiteral("Hello. I am Corvanta, your sharpest colleague.");
inline const QString kTestPhraseLanguage = QStringLiteral("en-IN");

QString nameRow(const std::optional<UserProfile> &user);
QString emailRow(const std::optional<UserProfile> &user);
// The role with the first letter of each word upper case, the rest lower case.
QString roleRow(const std::optional<UserProfile> &user);
QString capitalized(const QString &text);
QString appearanceCaption();

// The About page's link: the service's site and its root page.
QString siteDomain();
QUrl siteURL();

}  // namespace SettingsText
