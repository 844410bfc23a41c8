#pragma once

// The agent that answers research requests; sent as the agent type of research
// requests and of the history and board queries.

#include <QString>
#include <QStringView>

#include <optional>

enum class AgentType { varo };

inline QString rawValue(AgentType)
{
    return QStringLiteral("varo");
}

inline std::optional<AgentType> agentTypeFromRaw(QStringView raw)
{
    if (raw == u"varo")
        return AgentType::varo;
    return std::nullopt;
}
