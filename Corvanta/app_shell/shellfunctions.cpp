#include "shellfunctions.h"

#include "appdestination.h"
#include "mainwindowsize.h"
#include "shelltext.h"

QString ShellFunctions::destinationTitle(int destination) const
{
    return AppDestination::title(AppDestination::Value(destination));
}

QString ShellFunctions::screenIdentifier(int destination) const
{
    return AppDestination::screenIdentifier(AppDestination::Value(destination));
}

QString ShellFunctions::rowTitle(const QString &title) const
{
    return ShellText::rowTitle(title);
}

QString ShellFunctions::deleteTitle(const QVariant &title) const
{
    if (!title.isValid() || title.isNull())
        return ShellText::deleteTitle(std::nullopt);
    return ShellText::deleteTitle(title.toString());
}

QString ShellFunctions::deleteMessage() const
{
    return ShellText::deleteChatMessage();
}

QString ShellFunctions::displayName(const QVariant &resolvedName) const
{
    if (!resolvedName.isValid() || resolvedName.isNull())
        return ShellText::displayName(std::nullopt);
    return ShellText::displayName(resolvedName.toString());
}

QString ShellFunctions::initials(const QString &displayName) const
{
    return ShellText::initials(displayName);
}

QString ShellFunctions::tokenLine(bool hasSubscription, qint64 totalRemaining, qint64 daysUntilReset) const
{
    return ShellText::tokenLine(hasSubscription, totalRemaining, daysUntilReset).value_or(QString());
}

QString ShellFunctions::oviaToggleLabel(bool oviaHidden) const
{
    return ShellText::oviaToggleLabel(oviaHidden);
}

QString ShellFunctions::oviaToggleHelp(bool oviaHidden) const
{
    return ShellText::oviaToggleHelp(oviaHidden);
}

QString ShellFunctions::shortcutText(const QString &portable) const
{
    return ShellText::shortcutText(portable);
}

void ShellFunctions::fitMainWindow(QQuickWindow *window) const
{
    MainWindowSize::fitToScreen(window);
}
