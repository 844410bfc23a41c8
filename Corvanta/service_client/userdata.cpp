/*
 * Keeps one process-wide list of stores with their clearing callbacks, in registration order; the
 * public functions first sweep out entries whose store is gone.
 */
#include "userdata.h"

#include <QPointer>

#include <utility>
#include <vector>

namespace {

struct Entry {
    QPointer<QObject> store;
    std::function<void()> forget;
};

std::vector<Entry> &entries()
{
    static std::vector<Entry> list;
    return list;
}

void dropDestroyed()
{
    std::erase_if(entries(), [](const Entry &entry) { return entry.store.isNull(); });
}

}  // namespace

namespace UserData {

void add(QObject *store, std::function<void()> forget)
{
    dropDestroyed();
    entries().push_back(Entry{store, std::move(forget)});
}

void forgetAll()
{
    dropDestroyed();
    // A copy: a store's forgetUser() may make or destroy stores of its own.
    const std::vector<Entry> now = entries();
    // Tested again because an earlier callback may have destroyed this store, and the callback
    // from enroll() holds a plain pointer to it.
    for (const Entry &entry : now)
        if (entry.store)
            entry.forget();
}

QList<QObject *> stores()
{
    dropDestroyed();
    QList<QObject *> live;
    for (const Entry &entry : entries())
        live.append(entry.store.data());
    return live;
}

}  // namespace UserData
