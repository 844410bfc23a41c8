/*
 * Creates the updater as the controller's child, so both die together.
 */
#include "updatercontroller.h"

UpdaterController::UpdaterController(QObject *parent)
    : QObject(parent), m_updater(new SoftwareUpdater(QStringLiteral(CORVANTA_VERSION), this))
{
}
