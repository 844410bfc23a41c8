#include "updatermanager.h"

#include <QCoreApplication>
#include <QJSEngine>

UpdaterManager::UpdaterManager(QObject *parent) : QObject(parent), m_controller(new UpdaterController(this))
{
    ++s_created;
    // The updater's flag, its present value and every change, each delivered on a
    // later turn of the main thread's event loop.
    SoftwareUpdater *updater = m_controller->updater();
    connect(updater, &SoftwareUpdater::canCheckForUpdatesChanged, this,
            [this, updater] { deliver(updater->canCheckForUpdates()); });
    deliver(updater->canCheckForUpdates());
}

void UpdaterManager::deliver(bool value)
{
    QMetaObject::invokeMethod(
        this,
        [this, value] {
            if (m_canCheckForUpdates == value)
                return;
            m_canCheckForUpdates = value;
            Q_EMIT canCheckForUpdatesChanged();
        },
        Qt::QueuedConnection);
}

UpdaterManager *UpdaterManager::shared()
{
    // Lives as long as the application object; never replaced.
    static UpdaterManager *const manager = new UpdaterManager(QCoreApplication::instance());
    return manager;
}

UpdaterManager *UpdaterManager::create(QQmlEngine *, QJSEngine *)
{
    UpdaterManager *manager = shared();
    QJSEngine::setObjectOwnership(manager, QJSEngine::CppOwnership);
    return manager;
}
