#include "toolevent.h"

QString rawValue(ToolStatus status)
{
    switch (status) {
        case ToolStatus::running:
            return QStringLiteral("running");
        case ToolStatus::completed:
            return QStringLiteral("completed");
        case ToolStatus::failed:
            return QStringLiteral("failed");
        case ToolStatus::background:
            return QStringLiteral("background");
    }
    return {};
}

std::optional<ToolStatus> toolStatusFromRaw(QStringView raw)
{
    for (ToolStatus s : {ToolStatus::running, ToolStatus::completed, ToolStatus::failed, ToolStatus::background})
        if (raw == rawValue(s))
            return s;
    return std::nullopt;
}
