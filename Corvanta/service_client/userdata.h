#pragma once

// UserData: the stores that hold a signed-in user's data, and the one way they
// forget it. A store that keeps anything of the user (lists, figures, drafts,
// files, notifications) registers itself when it is made, and has one method,
// forgetUser(), that leaves it as a fresh store is: empty, no error, nothing
// in flight that could still write into it.
//
//     MatterStore::MatterStore(…)
//     {
//         UserData::enroll(this);  // calls forgetUser() at every sign-out
//     }
//
// At the end of every sign-out the shell calls forgetAll() once, after moving
// the client's sign-in epoch on (outcome.h), so no reply of the old session
// reaches a store afterwards. A store leaves the list when it is destroyed.
// There is one list per process: every live store is in it, whoever made it.

#include <QList>
#include <QObject>

#include <functional>

namespace UserData {

// Registers `store`; `forget` is called at every forgetAll() while it lives.
void add(QObject *store, std::function<void()> forget);

// Registers `store`, whose forgetUser() forgets its user's data.
template <typename Store>
void enroll(Store *store)
{
    add(store, [store] { store->forgetUser(); });
}

// Calls the forgetUser() of every live registered store, in the order they
// registered.
void forgetAll();

// The live registered stores, in the order they registered.
QList<QObject *> stores();

}  // namespace UserData
