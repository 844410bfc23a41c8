// The texts the conversation blocks read out of service text: a verification
// pass's report (JSON findings inside prose) and a clarifying-answers message
// ("question?: answer" lines). Each input is the text itself and, when it is JSON
// lines (the stand-in's scripts), every string inside them. Each report gives
// some text; each answers message gives at most one pair per line.
#include "blockformat.h"
#include "fuzzjson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void readText(const QString &text)
{
    if (verification::detailsText(text).isEmpty())
        std::abort();
    if (clarifying::answerPairs(text).size() > text.count(u'\n') + 1)
        std::abort();
}

void readStrings(const QJsonValue &value)
{
    if (value.isString()) {
        readText(value.toString());
    } else if (value.isObject()) {
        for (const QJsonValue &member : value.toObject())
            readStrings(member);
    } else if (value.isArray()) {
        for (const QJsonValue &element : value.toArray())
            readStrings(element);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    readText(QString::fromUtf8(bytes));
    for (const QByteArray &line : bytes.split('\n')) {
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (document.isObject())
            readStrings(document.object());
    }
    return 0;
}
