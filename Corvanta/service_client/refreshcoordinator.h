#pragma once

#include <QCoroTask>

#include <functional>
#include <memory>

// Holds the one token refresh in flight, so that every request that meets a 401
// while a refresh runs waits for that refresh instead of starting its own.
//
// Everything runs on the main thread's event loop, so no lock is needed: the
// first caller starts the refresher and keeps the task; callers that arrive while
// it runs await the same task and receive the same answer; only the starter clears
// the slot, after the answer arrived. A caller that comes later starts a new one.
class RefreshCoordinator {
public:
    using Refresher = std::function<QCoro::Task<bool>()>;

    QCoro::Task<bool> refresh(Refresher refresher);
    bool isRefreshing() const { return m_inFlight != nullptr; }

private:
    std::shared_ptr<QCoro::Task<bool>> m_inFlight;
};
