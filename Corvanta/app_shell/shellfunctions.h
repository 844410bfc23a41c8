#pragma once

#include "announcementstore.h"

#include <QDateTime>
#include <QObject>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>
#include <QVariant>

// The shell's texts and decisions for QML, as the singleton `Shell`.
class ShellFunctions : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Shell)
    QML_SINGLETON

public:
    explicit ShellFunctions(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE AnnouncementStyle announcementStyle(const QString &severity) const
    {
        return AnnouncementStyle::forSeverity(severity);
    }
    Q_INVOKABLE QString destinationTitle(int destination) const;
    Q_INVOKABLE QString screenIdentifier(int destination) const;
    Q_INVOKABLE QString rowTitle(const QString &title) const;
    Q_INVOKABLE QString deleteTitle(const QVariant &title) const;
    Q_INVOKABLE QString deleteMessage() const;
    Q_INVOKABLE QString displayName(const QVariant &resolvedName) const;
    Q_INVOKABLE QString initials(const QString &displayName) const;
    // Empty when there is no line.
    Q_INVOKABLE QString tokenLine(bool hasSubscription, qint64 totalRemaining, qint64 daysUntilReset) const;
    Q_INVOKABLE QString oviaToggleLabel(bool oviaHidden) const;
    Q_INVOKABLE QString oviaToggleHelp(bool oviaHidden) const;
    Q_INVOKABLE QString shortcutText(const QString &portable) const;
    // Sizes the main window for its screen (mainwindowsize.h).
    Q_INVOKABLE void fitMainWindow(QQuickWindow *window) const;
};
