#pragma once

// The texts and small decisions of the shell's views, kept out of QML so they
// can be tested: the sidebar's row and dialog texts, the user footer's name,
// initials and token line, the header's help texts.

#include <QString>

#include <optional>

namespace ShellText {

QString untitledChat();       // "Untitled chat"
QString deleteChatMessage();  // what deleting a conversation asks
QString signedIn();           // the account line without a name

// A conversation row's title: trimmed of white space and line breaks; empty
// means the row shows untitledChat().
QString rowTitle(const QString &title);
// The delete confirmation's title: Delete "<title as stored>"? with
// untitledChat() for an empty title or when nothing is pending.
QString deleteTitle(const std::optional<QString> &title);

// The footer's name: the profile's resolved name, else "Signed in".
QString displayName(const std::optional<QString> &resolvedName);
// The first letters of the first two words (split at blanks), upper-cased.
QString initials(const QString &displayName);
// The balance with "," between groups, grouped as the current locale groups.
QString tokenBalance(qint64 totalRemaining);
// "<balance> tokens left · resets in <n> day(s)", only with a subscription.
std::optional<QString> tokenLine(bool hasSubscription, qint64 totalRemaining, qint64 daysUntilReset);

// The assistance-pane toggle's label and help text.
QString oviaToggleLabel(bool oviaHidden);
QString oviaToggleHelp(bool oviaHidden);

// A shortcut as this platform writes it in help texts: "Ctrl+N".
QString shortcutText(const QString &portable);

}  // namespace ShellText
