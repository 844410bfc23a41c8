#pragma once

// Lists a service may send, as the ids of their rows, for the tests of every
// model that takes such a list in. Each case takes a model from `before` to
// `after`, where `after` repeats ids while it also moves, removes and adds
// rows. The model must then hold `expected`: each id once, at the place of its
// first row (whose texts it shows), with one log line when `dropped` > 0.

#include <QAbstractItemModel>
#include <QList>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QTest>

namespace repeatedids {

// One case: a list a model holds, the list that replaces it, what it must then
// hold and how many rows the model drops.
struct Case {
    const char *name;
    QStringList before;
    QStringList after;
    QStringList expected;
    int dropped;
};

inline QList<Case> cases()
{
    const auto ids = [](const char *text) { return QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts); };
    const auto c = [&](const char *name, const char *before, const char *after, const char *expected, int dropped) {
        return Case{name, ids(before), ids(after), ids(expected), dropped};
    };
    return {
        c("a first list with repeats", "", "a b a c b", "a b c", 2),
        c("a repeat next to its first", "a b", "a a b", "a b", 1),
        c("moved and removed with repeats", "a b c d e", "d a d c a", "d a c", 2),
        c("a new id twice", "a b", "b x a x", "b x a", 1),
        c("reversed, the last repeating the first", "a b c d", "d c b a d", "d c b a", 1),
        c("one id over and over", "a b", "b b b", "b", 2),
        c("moved, no repeat", "a b c d e", "e b c a d", "e b c a d", 0),
        c("new ones between repeats", "a b c", "a x a y c x", "a x y c", 2),
        c("emptied", "a b", "", "", 0),
    };
}

inline void addCases()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("dropped");
    for (const Case &c : cases())
        QTest::newRow(c.name) << c.before << c.after << c.expected << c.dropped;
}

// The titles the tests give the rows of `after`: each id with its place in the
// list ("b@1"); the ones `expected` shows are those of each id's first place.
inline QString titleAt(const QStringList &after, qsizetype i)
{
    return after[i] + u'@' + QString::number(i);
}
inline QStringList expectedTitles(const QStringList &expected, const QStringList &after)
{
    QStringList out;
    for (const QString &id : expected)
        out.append(titleAt(after, after.indexOf(id)));
    return out;
}

// The ids of a model's rows, read through `role`.
inline QStringList idsOf(const QAbstractItemModel &model, int role)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(model.index(row, 0).data(role).toString());
    return out;
}

// A persistent index on each row, to check after an update that every kept
// row still points at its own id (its view kept it) and every removed one at nothing.
inline QList<QPersistentModelIndex> pinRows(const QAbstractItemModel &model)
{
    QList<QPersistentModelIndex> pins;
    for (int row = 0; row < model.rowCount(); ++row)
        pins.append(QPersistentModelIndex(model.index(row, 0)));
    return pins;
}

inline bool pinsFollowed(const QList<QPersistentModelIndex> &pins, const QStringList &pinnedIds,
                         const QStringList &expected, int role)
{
    for (qsizetype i = 0; i < pins.size(); ++i) {
        const bool kept = expected.contains(pinnedIds[i]);
        if (pins[i].isValid() != kept || (kept && pins[i].data(role).toString() != pinnedIds[i]))
            return false;
    }
    return true;
}

}  // namespace repeatedids
