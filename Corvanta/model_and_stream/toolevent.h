#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <optional>

// Which tool event type produced a tool event.
enum class ToolPhase { start, end, failed };

// The status of a tool call or a delegated run, as the chat shows it.
enum class ToolStatus { running, completed, failed, background };

QString rawValue(ToolStatus status);
// Exactly one of the four raw values, case-sensitive; anything else gives none.
std::optional<ToolStatus> toolStatusFromRaw(QStringView raw);

inline size_t qHash(ToolPhase phase, size_t seed = 0) noexcept
{
    return qHash(int(phase), seed);
}
inline size_t qHash(ToolStatus status, size_t seed = 0) noexcept
{
    return qHash(int(status), seed);
}

// One tool start, end or failure of the agent, as the transformer reads it.
struct ToolEvent {
    QString name{};     // the base name (the last "__" part of the raw name)
    QString rawName{};  // as the service sent it, or "unknown"
    ToolPhase phase = ToolPhase::start;
    ToolStatus status = ToolStatus::running;
    bool isBackground = false;  // the tool runs in the background (long-running)

    bool operator==(const ToolEvent &) const = default;
};
