#include "uniqueids.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLists, CORVANTA_APP_ID ".lists")

void logRepeatedIds(qsizetype count, const char *what)
{
    qCWarning(lcLists, "The %s list repeated an id: dropped %lld later row(s)", what, qlonglong(count));
}
