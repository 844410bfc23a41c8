#pragma once

#include "apiclient.h"
#include "apierror.h"

#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <type_traits>

// What every outcome carries besides the reply: why the request failed, and
// whether the store may still act on it at all (it still exists and nobody
// signed out while it was waiting).
struct OutcomeState {
    QString failure;                          // the error's text, for the store's banner
    std::optional<APIError::Kind> errorKind;  // an APIError's kind; none for success or another error
    int httpStatus = 0;                       // an HttpStatus error's status, else 0
    bool current = false;
};

// What became of a request a store made for the signed-in user.
template <class Reply>
struct Outcome : OutcomeState {
    std::optional<Reply> reply;
};

template <>
struct Outcome<void> : OutcomeState {
    bool ok = false;
};

// Awaits `request` on behalf of `owner`:
//     const auto done = co_await outcomeOf(*m_api, this, Endpoints::listMatters<MattersList>(*m_api));
//     if (!done.current)
//         co_return;
//     if (done.reply) … else if (done.httpStatus == 404) … else setLastError(done.failure);
// This is the one place a store's continuation checks the sign-in epoch. The
// request has started before this reads the epoch, which nothing in between
// can move. Neither `owner` nor `api` is touched once it is gone.
template <class Reply>
QCoro::Task<Outcome<Reply>> outcomeOf(const APIClient &api, const QObject *owner, QCoro::Task<Reply> request)
{
    const QPointer<const QObject> guard(owner);
    const QPointer<const APIClient> client(&api);
    const quint64 epoch = api.signInEpoch();
    Outcome<Reply> out;
    try {
        if constexpr (std::is_void_v<Reply>) {
            co_await std::move(request);
            out.ok = true;
        } else {
            out.reply = co_await std::move(request);
        }
    } catch (const APIError &error) {
        out.failure = error.errorDescription();
        out.errorKind = error.kind();
        out.httpStatus = error.status();
    } catch (const std::exception &error) {
        out.failure = localizedDescription(error);
    }
    out.current = guard && client && client->isCurrentEpoch(epoch);
    co_return out;
}
