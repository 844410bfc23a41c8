#pragma once

#include <QLoggingCategory>

// The update check's log: "<application id>.updates".
Q_DECLARE_LOGGING_CATEGORY(lcUpdates)
