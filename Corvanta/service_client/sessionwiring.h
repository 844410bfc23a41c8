#pragma once

// How the signed-in session is plugged into the client: AppState calls this once,
// right after creating the client and the auth store, before any request. This is
// the one place that wiring is written.
//
// `Store` is the auth store, a QObject with
//     std::optional<AuthTokens> currentTokens() const;
//     QCoro::Task<bool> refresh();                          // never throws
//     QCoro::Task<void> signOut(std::optional<QString> message);
//
//   authProvider       returns the store's current tokens; it holds the store, so the store
//                      lives as long as the client may ask (its owner clears the callbacks)
//   tokenRefresher     calls store->refresh() through a weak reference; false once the store is gone
//   onSessionReplaced  queues a sign-out with the service's message on the main thread, through
//                      a weak reference; the request that noticed does not wait for it

#include "apiclient.h"

#include <QMetaObject>
#include <QPointer>

#include <memory>

namespace detail {

template <class Store>
QCoro::Task<bool> refreshThrough(QPointer<Store> store)
{
    if (!store)
        co_return false;
    co_return co_await store->refresh();
}

}  // namespace detail

template <class Store>
void connectSession(APIClient &api, const std::shared_ptr<Store> &store)
{
    api.authProvider = [store]() -> std::optional<AuthTokens> { return store->currentTokens(); };
    const QPointer<Store> weak(store.get());
    api.tokenRefresher = [weak] { return detail::refreshThrough(weak); };
    api.onSessionReplaced = [weak](const QString &message) {
        if (!weak)
            return;
        QMetaObject::invokeMethod(
            weak.data(),
            [weak, message] {
                if (weak)
                    weak->signOut(message);
            },
            Qt::QueuedConnection);
    };
}
