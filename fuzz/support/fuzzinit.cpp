// Every fuzz target runs with the logs off: a reader's log line per input would
// drown libFuzzer's own output.
#include <QLoggingCategory>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    return 0;
}
