#pragma once

// What the app knows about the research agent's tools: a status phrase for each
// known tool in each state, and the tools that run in the background.

#include "toolevent.h"

#include <QSet>
#include <QString>

namespace ToolCatalog {

// The raw name reduced to its last "__"-separated part ("mcp__legal__read_judgment"
// gives "read_judgment"); a name without a non-empty part is returned unchanged.
QString baseToolName(const QString &rawName);

// The phrase for a known tool (exact name) in the given status; the fallback,
// unchanged, for any other name. Background counts as running.
QString phrase(const QString &name, const QString &fallback, ToolStatus status);

// The five tools the agent starts in the background.
const QSet<QString> &longRunningTools();

}  // namespace ToolCatalog
