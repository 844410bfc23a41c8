#pragma once

// The agent that answers research requests; sent as the agent type of research
// requests and of the history and board queries.

#include <QString>

enum class AgentType { varo };

inline QString rawValue(AgentType)
{
    return QStringLiteral("varo");
}
