#pragma once

// Runs a QCoro task to its end inside a Qt Test. Unlike QCoro::waitFor (0.8),
// a task that throws ends the wait and the error reaches the caller.

#include <QCoroTask>
#include <QTest>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace testing {

template <class T>
struct Outcome {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool done = false;
};

template <class T>
QCoro::Task<void> settle(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            out->value = true;
        } else {
            out->value = co_await task;
        }
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

template <class T>
T await(QCoro::Task<T> &&task, int timeoutMs = 20000)
{
    auto out = std::make_shared<Outcome<T>>();
    settle(std::move(task), out);
    if (!QTest::qWaitFor([&] { return out->done; }, timeoutMs))
        throw std::runtime_error("the task did not finish in time");
    if (out->error)
        std::rethrow_exception(out->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*out->value);
}

}  // namespace testing
