#pragma once

// The voice's log category, "<application id>.voice".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcVoice)
