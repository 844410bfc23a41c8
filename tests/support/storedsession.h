#pragma once

// The session the app keeps in the keychain (its tokens and the stored
// profile), for tests that start the whole app signed out. Header only: only
// tests that link the accounts layer include it.

#include "authstore.h"
#include "keychain.h"

#include <QStringList>

namespace storedsession {

inline const QStringList kItems{AuthStore::kAccessTokenItem, AuthStore::kRefreshTokenItem,
                                AuthStore::kCsrfTokenItem, AuthStore::kProfileItem};

// Removes every item of the stored session from the keychain.
inline void clear()
{
    for (const QString &item : kItems)
        QCoro::waitFor(Keychain::remove(item));
}

}  // namespace storedsession
