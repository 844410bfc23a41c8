#include "shelltext.h"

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
    const QString name = title && !title->isEmpty() ? *title : kUntitledChat;
    return QStringLiteral("Delete \"") + name + QStringLiteral("\"?");
}

QString displayName(const std::optional<QString> &resolvedName)
{
    return resolvedName ? *resolvedName : kSignedIn;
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
    return tokenBalance(totalRemaining) + QStringLiteral(" tokens left \u00B7 resets in ") +
           QString::number(daysUntilReset) + (daysUntilReset == 1 ? QStringLiteral(" day") : QStringLiteral(" days"));
}

QString oviaToggleLabel(bool oviaHidden)
{
    return oviaHidden ? QStringLiteral("Show Ovia") : QStringLiteral("Hide Ovia");
}

QString oviaToggleHelp(bool oviaHidden)
{
    return (oviaHidden ? QStringLiteral("Show Ovia assistance pane (")
                       : QStringLiteral("Hide Ovia assistance pane (")) +
           shortcutText(QStringLiteral("Ctrl+Alt+I")) + u')';
}

QString shortcutText(const QString &portable)
{
    return QKeySequence(portable).toString(QKeySequence::NativeText);
}

}  // namespace ShellText
