#include "refreshcoordinator.h"

namespace {

// The refresher as a task that cannot fail: an exception counts as a refused refresh.
QCoro::Task<bool> runRefresher(RefreshCoordinator::Refresher refresher)
{
    try {
        co_return co_await refresher();
    } catch (...) {
        co_return false;
    }
}

}  // namespace

QCoro::Task<bool> RefreshCoordinator::refresh(Refresher refresher)
{
    if (m_inFlight) {
        // Join: hold the task so it outlives the starter clearing the slot.
        const std::shared_ptr<QCoro::Task<bool>> joined = m_inFlight;
        co_return co_await *joined;
    }
    auto task = std::make_shared<QCoro::Task<bool>>(runRefresher(std::move(refresher)));
    m_inFlight = task;
    const bool result = co_await *task;
    if (m_inFlight == task)
        m_inFlight.reset();
    co_return result;
}
