#pragma once

#include "announcementstore.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>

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
};
