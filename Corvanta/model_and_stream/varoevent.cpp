#include "varoevent.h"

#include <array>

QString caseName(const VaroEvent &event)
{
    static constexpr std::array<const char *, std::variant_size_v<VaroEvent>> names{
        "assistantDelta",
        "assistantFinal",
        "thinking",
        "tool",
        "progress",
        "artifactReady",
        "clarifyingQuestions",
        "workflowFailed",
        "errorEvent",
        "verification",
        "delegateStart",
        "delegateComplete",
        "delegateThinking",
        "delegateTool",
        "documentShared",
        "intakeThinking",
        "intakeStarted",
        "documentProcessing",
        "documentReady",
        "documentError",
        "oviaTip",
        "workflowStart",
        "workflowComplete",
        "userWorkflowStart",
        "userWorkflowComplete",
        "usageShouldRefresh",
        "mattersShouldRefresh",
        "announcementsShouldRefresh",
        "referralsShouldRefresh",
    };
    return QString::fromLatin1(names[event.index()]);
}

QString caseName(const VerificationEvent &event)
{
    static constexpr std::array<const char *, std::variant_size_v<VerificationEvent>> names{
        "started", "passStarted", "passCompleted", "completed", "failedMaxRetries", "crashed"};
    return QString::fromLatin1(names[event.index()]);
}
