#pragma once

#include "apiclient.h"
#include "apierror.h"

#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <type_traits>

// What became of a request a store made for the signed-in user: the reply, or
// the error's text for the store's banner, and whether the store may still act
// on it at all (it still exists and nobody signed out while it was waiting).
template <class Reply>
struct Outcome {
    std::optional<Reply> reply;
    QString failure;
    bool current = false;
};

template <>
struct Outcome<void> {
    bool ok = false;
    QString failure;
    bool current = false;
};

// Awaits `request` on behalf of `owner`:
//     const auto done = co_await outcomeOf(*m_api, this, Endpoints::listMatters<MattersList>(*m_api));
//     if (!done.current)
//         co_return;
//     if (done.reply) … else setLastError(done.failure);
// The request has started before this reads the sign-in epoch, which nothing
// in between can move. `api` is only touched again while `owner` lives.
template <class Reply>
QCoro::Task<Outcome<Reply>> outcomeOf(const APIClient &api, const QObject *owner, QCoro::Task<Reply> request)
{
    const QPointer<const QObject> guard(owner);
    const quint64 epoch = api.signInEpoch();
    Outcome<Reply> out;
    try {
        if constexpr (std::is_void_v<Reply>) {
            co_await std::move(request);
            out.ok = true;
        } else {
            out.reply = co_await std::move(request);
        }
    } catch (const std::exception &error) {
        out.failure = localizedDescription(error);
    }
    out.current = guard && api.isCurrentEpoch(epoch);
    co_return out;
}
