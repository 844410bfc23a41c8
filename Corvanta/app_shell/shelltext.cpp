#include "shelltext.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QLocale>
#include <QStringList>

namespace ShellText {

QString rowTitle(const QString &title)
{
    return title.trimmed();
}

QString deleteTitle(const std::optional<QString> &title)
{
    const QString name = title && !title->isEmpty() ? *title : untitledChat();
    return QStringLiteral("Delete \"") + name + QStringLiteral("\"?");
}

QString displayName(const std::optional<QString> &resolvedName)
{
    return resolvedName ? *resolvedName : signedIn();
}

QString initials(const QString &displayName)
{
    const QStringList words = displayName.split(u' ', Qt::SkipEmptyParts);
    QString letters;
    for (qsizetype i = 0; i < words.size() && i < 2; ++i) {
        // The first character, a surrogate pair kept whole.
        const QString &word = words[i];
        letters += word.at(0).isHighSurrogate() && word.size() > 1 ? word.left(2) : word.left(1);
    }
    return letters.toUpper();
}

QString tokenBalance(qint64 totalRemaining)
{
    const QLocale locale;
    QString text = locale.toString(totalRemaining);
    const QString separator = locale.groupSeparator();
    if (!separator.isEmpty() && separator != u",")
        text.replace(separator, QStringLiteral(","));
    if (text.isEmpty())
        text = QString::number(totalRemaining);
    return text;
}

std::optional<QString> tokenLine(bool hasSubscription, qint64 totalRemaining, qint64 daysUntilReset)
{
    if (!hasSubscription)
        return std::nullopt;
    return daysUntilReset == 1 ? QCoreApplication::translate("ShellText", "%1 tokens left \u00B7 resets in %n day", "",
                                                             int(daysUntilReset))
                                     .arg(tokenBalance(totalRemaining))
                               : QCoreApplication::translate("ShellText", "%1 tokens left \u00B7 resets in %n days", "",
                                                             int(daysUntilReset))
                                     .arg(tokenBalance(totalRemaining));
}

QString untitledChat()
{
    return QCoreApplication::translate("ShellText", "Untitled chat");
}

QString deleteChatMessage()
{
    return QCoreApplication::translate("ShellText", "This permanently deletes the conversation. This can't be undone.");
}

QString signedIn()
{
    return QCoreApplication::translate("ShellText", "Signed in");
}

QString oviaToggleLabel(bool oviaHidden)
{
    return oviaHidden ? QCoreApplication::translate("ShellText", "Show Ovia")
                      : QCoreApplication::translate("ShellText", "Hide Ovia");
}

QString oviaToggleHelp(bool oviaHidden)
{
    const QString shortcut = shortcutText(QStringLiteral("Ctrl+Alt+I"));
    return oviaHidden ? QCoreApplication::translate("ShellText", "Show Ovia assistance pane (%1)").arg(shortcut)
                      : QCoreApplication::translate("ShellText", "Hide Ovia assistance pane (%1)").arg(shortcut);
}

QString shortcutText(const QString &portable)
{
    return QKeySequence(portable).toString(QKeySequence::NativeText);
}

}  // namespace ShellText
