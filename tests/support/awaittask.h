#pragma once

// Runs QCoro tasks to completion inside a Qt Test, keeping their result or error.

#include <QCoreApplication>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>

#include <exception>
#include <memory>
#include <optional>
#include <variant>

namespace testing {

// Thrown by CO_VERIFY and CO_COMPARE, which work inside coroutines (where the
// QVERIFY family's plain return cannot be used); the failure is already recorded.
struct Failed : std::exception {
    const char *what() const noexcept override { return "check failed"; }
};

#define CO_VERIFY(condition)                                                                   \
    do {                                                                                       \
        if (!QTest::qVerify(static_cast<bool>(condition), #condition, "", __FILE__, __LINE__)) \
            throw testing::Failed();                                                           \
    } while (false)

#define CO_COMPARE(actual, expected)                                                    \
    do {                                                                                \
        if (!QTest::qCompare(actual, expected, #actual, #expected, __FILE__, __LINE__)) \
            throw testing::Failed();                                                    \
    } while (false)

// Runs the event loop until `predicate` holds, at most `timeoutMs`; whether it
// held. Unlike QTest::qWaitFor, which sleeps 10 ms after each pass of the loop,
// it sleeps only while no event is pending, so a step of many round trips (a
// Secret Service item is several D-Bus calls) takes the time the calls take.
template <class Predicate>
bool waitFor(Predicate predicate, int timeoutMs = 20000)
{
    if (predicate())
        return true;
    QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    // Wakes the loop at the deadline when nothing else does.
    QTimer alarm;
    alarm.setSingleShot(true);
    alarm.start(timeoutMs);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (predicate())
            return true;
    }
    return predicate();
}

// QTRY_VERIFY and QTRY_COMPARE for a state that an event brings: checked after
// each pass of the event loop rather than every 50 ms.
#define WAIT_VERIFY(condition)                                   \
    do {                                                         \
        (void)testing::waitFor([&] { return bool(condition); }); \
        QVERIFY(condition);                                      \
    } while (false)

#define WAIT_COMPARE(actual, expected)                                  \
    do {                                                                \
        (void)testing::waitFor([&] { return (actual) == (expected); }); \
        QCOMPARE(actual, expected);                                     \
    } while (false)

template <class T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};
using VoidOutcome = Outcome<std::monostate>;

template <class T>
QCoro::Task<void> settle(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out)
{
    try {
        out->value = co_await task;
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

inline QCoro::Task<void> settle(QCoro::Task<void> task, std::shared_ptr<VoidOutcome> out)
{
    try {
        co_await task;
        out->value = std::monostate{};
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

// Starts the task and returns where its outcome will land.
template <class T>
auto start(QCoro::Task<T> &&task)
{
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    auto out = std::make_shared<Outcome<Value>>();
    settle(std::move(task), out);
    return out;
}

// Runs the task with the event loop until it ends; rethrows its error.
template <class T>
T await(QCoro::Task<T> &&task, int timeoutMs = 20000)
{
    auto out = start(std::move(task));
    if (!waitFor([&] { return out->done; }, timeoutMs))
        throw std::runtime_error("task did not finish in time");
    if (out->error)
        std::rethrow_exception(out->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*out->value);
}

// The error a task ends with, as type E; fails the test when it ends otherwise.
template <class E, class T>
std::optional<E> awaitError(QCoro::Task<T> &&task)
{
    try {
        await(std::move(task));
    } catch (const E &e) {
        return e;
    } catch (const std::exception &e) {
        qWarning("unexpected error: %s", e.what());
        return std::nullopt;
    }
    qWarning("the task succeeded");
    return std::nullopt;
}

}  // namespace testing
