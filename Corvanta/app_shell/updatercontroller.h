#pragma once

#include "softwareupdater.h"

#include <QObject>
#include <QQmlEngine>

// Owns the software updater for the life of the process.
class UpdaterController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The update controller belongs to the updater manager")
    Q_PROPERTY(SoftwareUpdater *updater READ updater CONSTANT)

public:
    // Created with its updater already started (its feed URL read).
    explicit UpdaterController(QObject *parent = nullptr);
    SoftwareUpdater *updater() const { return m_updater; }

private:
    SoftwareUpdater *const m_updater;
};
