// The one keyed list model, driven by arbitrary bytes: whole lists with
// repeated ids (as the service may send them) and single edits, in any order.
// Qt's model tester (fatal mode) checks every signal the model sends against
// its rows; after each step the model must hold exactly what a plain list,
// changed by the same rules, holds: a new list less its later repeats, in its
// order; a single edit only where its row and key allow it.
#include "keyedlistmodel.h"

#include <QAbstractItemModelTester>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct Row {
    QString id;
    int value = 0;
    bool operator==(const Row &) const = default;
};

// Few ids, so lists repeat them; a value that changes without its id.
Row rowOf(uint8_t byte)
{
    return Row{QString(QChar(u'a' + (byte & 0x0f))), byte >> 4};
}

struct Input {
    const uint8_t *data;
    size_t size;
    size_t at = 0;
    bool done() const { return at >= size; }
    uint8_t next() { return at < size ? data[at++] : 0; }
};

QList<Row> firstOfEachId(const QList<Row> &rows)
{
    QList<Row> out;
    for (const Row &row : rows) {
        const bool seen = std::any_of(out.cbegin(), out.cend(), [&](const Row &r) { return r.id == row.id; });
        if (!seen)
            out.append(row);
    }
    return out;
}

qsizetype indexOf(const QList<Row> &rows, const QString &id)
{
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows[i].id == id)
            return i;
    return -1;
}

void check(bool ok)
{
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    KeyedListModel<Row> model("fuzz row", {{"id", [](const Row &r) { return QVariant(r.id); }},
                                           {"value", [](const Row &r) { return QVariant(r.value); }}});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QList<Row> expected;
    Input in{data, size};
    while (!in.done()) {
        const uint8_t op = in.next();
        switch (op % 6) {
            case 0:
            case 1: {  // a whole list
                QList<Row> list;
                for (int count = in.next() % 24; count > 0 && !in.done(); --count)
                    list.append(rowOf(in.next()));
                const QList<Row> wanted = firstOfEachId(list);
                check(model.sync(list) == (wanted != expected));
                expected = wanted;
                break;
            }
            case 2: {  // insert
                const int at = int(in.next() % 20) - 2;
                const Row row = rowOf(in.next());
                const bool fits = at >= 0 && at <= expected.size() && indexOf(expected, row.id) < 0;
                check(model.insert(at, row) == fits);
                if (fits)
                    expected.insert(at, row);
                break;
            }
            case 3: {  // remove
                const int at = int(in.next() % 20) - 2;
                const bool fits = at >= 0 && at < expected.size();
                check(model.removeAt(at) == fits);
                if (fits)
                    expected.removeAt(at);
                break;
            }
            case 4: {  // move
                const int from = int(in.next() % 20) - 2;
                const int to = int(in.next() % 20) - 2;
                const bool fits = from != to && from >= 0 && to >= 0 && from < expected.size() && to < expected.size();
                check(model.move(from, to) == fits);
                if (fits)
                    expected.move(from, to);
                break;
            }
            case 5: {  // change one row's value, or try to give it another id
                const int at = int(in.next() % 20) - 2;
                const Row row = rowOf(in.next());
                const bool fits = at >= 0 && at < expected.size() && expected[at].id == row.id && expected[at] != row;
                check(model.replace(at, row) == fits);
                if (fits)
                    expected[at] = row;
                break;
            }
        }
        check(model.values() == expected);
        check(model.rowCount() == expected.size());
        for (int row = 0; row < model.rowCount(); ++row)
            check(model.index(row, 0).data(Qt::UserRole).toString() == expected[row].id);
    }
    return 0;
}
