#pragma once

#include "updatercontroller.h"

#include <QObject>
#include <QQmlEngine>

// The one object the menu and the settings window use for updates: its
// `canCheckForUpdates` follows the updater's flag, each value delivered later on
// the main thread, so it reads false right after creation.
// `UpdaterManager::shared()` is the process's one manager and the QML singleton
// `UpdaterManager`.
class UpdaterManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(UpdaterController *controller READ controller CONSTANT)
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)

public:
    // The process's one manager, created on first use (on the main thread).
    static UpdaterManager *shared();
    static UpdaterManager *create(QQmlEngine *, QJSEngine *);
    // How many managers this process has made, ever.
    static int createdCount() { return s_created; }

    // Tests make their own; the application uses shared(). Not default-constructible,
    // so that QML asks create() for the shared one instead of making another.
    explicit UpdaterManager(QObject *parent);

    UpdaterController *controller() const { return m_controller; }
    bool canCheckForUpdates() const { return m_canCheckForUpdates; }

Q_SIGNALS:
    void canCheckForUpdatesChanged();

private:
    void deliver(bool value);

    UpdaterController *const m_controller;
    bool m_canCheckForUpdates = false;
    static inline int s_created = 0;
};
