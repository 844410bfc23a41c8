#pragma once

// An optional value kept on the heap and shared by copies until one of them is
// changed. A chat message holds its large, rare parts (a verification, the
// clarifying questions) this way, so each of a long conversation's messages
// pays one pointer for them instead of their whole size.
//
// It reads like std::optional: `if (m.verification)`, `m.verification->status`,
// `*m.clarifyingQuestions`, `m.verification = run`, `m.verification = std::nullopt`.
// Reaching the value through a non-const message gives that message its own copy.
// Not for sharing between threads.

#include <memory>
#include <optional>
#include <utility>

template <class T>
class SharedOptional {
public:
    SharedOptional() = default;
    SharedOptional(std::nullopt_t) {}
    SharedOptional(const T &value) : m_value(std::make_shared<T>(value)) {}
    SharedOptional(T &&value) : m_value(std::make_shared<T>(std::move(value))) {}
    SharedOptional(const std::optional<T> &value)
    {
        if (value)
            m_value = std::make_shared<T>(*value);
    }

    SharedOptional &operator=(std::nullopt_t)
    {
        m_value.reset();
        return *this;
    }

    bool has_value() const { return m_value != nullptr; }
    explicit operator bool() const { return has_value(); }
    void reset() { m_value.reset(); }

    const T &operator*() const { return *m_value; }
    const T *operator->() const { return m_value.get(); }
    T &operator*()
    {
        detach();
        return *m_value;
    }
    T *operator->()
    {
        detach();
        return m_value.get();
    }

    friend bool operator==(const SharedOptional &a, const SharedOptional &b)
    {
        if (a.m_value == b.m_value)
            return true;
        return a.m_value && b.m_value && *a.m_value == *b.m_value;
    }
    friend bool operator==(const SharedOptional &a, const T &b) { return a.m_value && *a.m_value == b; }
    friend bool operator==(const SharedOptional &a, const std::optional<T> &b)
    {
        return a.has_value() == b.has_value() && (!b || *a.m_value == *b);
    }

private:
    void detach()
    {
        if (m_value && m_value.use_count() > 1)
            m_value = std::make_shared<T>(std::as_const(*m_value));
    }

    std::shared_ptr<T> m_value;
};
