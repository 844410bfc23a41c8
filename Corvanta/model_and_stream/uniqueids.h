#pragma once

// A list the service sends may hold an id twice. Where such a list is taken
// in, the first row with an id wins and the others are dropped, with one log
// line that says how many went (never which: ids and titles are user data).

#include <QList>
#include <QSet>

#include <type_traits>
#include <utility>

// Logs the one line for `count` rows dropped from the list named `what`.
void logRepeatedIds(qsizetype count, const char *what);

// Drops every row of `rows` whose id (`idOf`) an earlier row has; returns how many went.
template <class T, class IdOf>
qsizetype dropRepeatedIds(QList<T> &rows, IdOf idOf, const char *what)
{
    using Id = std::decay_t<std::invoke_result_t<IdOf, const T &>>;
    QSet<Id> seen;
    seen.reserve(rows.size());
    qsizetype kept = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const qsizetype before = seen.size();
        seen.insert(idOf(std::as_const(rows)[i]));
        if (seen.size() == before)
            continue;
        if (kept != i)
            rows[kept] = std::move(rows[i]);
        ++kept;
    }
    const qsizetype dropped = rows.size() - kept;
    if (dropped > 0) {
        rows.resize(kept);
        logRepeatedIds(dropped, what);
    }
    return dropped;
}
