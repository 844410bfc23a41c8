#pragma once

// The typed events of the research stream: what the event transformer makes of
// each raw stream event, and what every store that reacts to the stream reads.
// A `VaroEvent` is a std::variant of one small struct per case: switch on it
// with std::visit or std::get_if.

#include "chatmessage.h"
#include "toolevent.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// One tip of the side assistant.
struct OviaTip {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QVariant prompt READ promptValue)
    Q_PROPERTY(QDateTime createdAt MEMBER createdAt)
public:
    QString id{};
    QString kind{};  // "text" when the event names none
    QString text{};
    std::optional<QString> prompt{};  // a prompt the tip offers to load into the chat
    QDateTime createdAt{};

    QVariant promptValue() const { return detail::optionalToVariant(prompt); }
    bool operator==(const OviaTip &) const = default;
};

// The verification events of a generated answer.
namespace verification {
struct Started {
    QString verificationID{};
    QString parentTurnID{};  // the turn whose answer is verified
    bool operator==(const Started &) const = default;
};
struct PassStarted {
    QString verificationID{};
    QString passType{};
    bool operator==(const PassStarted &) const = default;
};
struct PassCompleted {
    QString verificationID{};
    VerificationPass pass{};
    bool operator==(const PassCompleted &) const = default;
};
struct Completed {
    QString verificationID{};
    QString overallVerdict{};
    std::optional<QString> intentVerdict{};
    std::optional<QString> sourceVerdict{};
    bool operator==(const Completed &) const = default;
};
struct FailedMaxRetries {
    QString verificationID{};
    bool operator==(const FailedMaxRetries &) const = default;
};
struct Crashed {
    QString verificationID{};
    bool operator==(const Crashed &) const = default;
};
}  // namespace verification

using VerificationEvent = std::variant<verification::Started, verification::PassStarted, verification::PassCompleted,
                                       verification::Completed, verification::FailedMaxRetries, verification::Crashed>;

// The cases of `VaroEvent`, one struct each, named after the case.
namespace varo {
struct AssistantDelta {
    QString content{};
};
struct AssistantFinal {
    QString content{};  // may be empty
};
struct Thinking {
    QString text{};
    bool isDelta = false;  // true: continues the text before; false: complete on its own
};
struct Tool {
    ToolEvent event{};
};
struct Progress {
    QString message{};
};
struct ArtifactReady {
    ArtifactRef artifact{};
};
struct ClarifyingQuestions {
    ClarifyingQuestionsBundle bundle{};
};
struct WorkflowFailed {
    QString message{};
};
struct ErrorEvent {
    QString message{};
};
struct Verification {
    VerificationEvent event{};
};
struct DelegateStart {
    QString scopeID{};  // the delegated run's turn id as received
    QString parentTurnID{};
    QString label{};
};
struct DelegateComplete {
    QString scopeID{};
};
struct DelegateThinking {
    QString scopeID{};
    QString text{};
    bool isDelta = false;
};
struct DelegateTool {
    QString scopeID{};
    ToolEvent event{};
};
struct DocumentShared {
    SharedFile file{};
};
struct IntakeThinking {
    qint64 documentID = 0;  // the number after "doc-intake-" in the turn id
    QString text{};
    bool isDelta = false;
};
struct IntakeStarted {
    QList<qint64> documentIDs{};
    QStringList filenames{};
};
struct DocumentProcessing {
    std::optional<qint64> documentID{};
    std::optional<QString> filename{};
    std::optional<QString> status{};
};
struct DocumentReady {
    std::optional<qint64> documentID{};
    std::optional<QString> filename{};
    std::optional<QString> documentType{};
    std::optional<qint64> partyCount{};
};
struct DocumentError {
    std::optional<qint64> documentID{};
    std::optional<QString> filename{};
    std::optional<QString> message{};
};
struct OviaTip {
    ::OviaTip tip{};
};
struct WorkflowStart {};
struct WorkflowComplete {};
struct UserWorkflowStart {};
struct UserWorkflowComplete {};
struct UsageShouldRefresh {};
struct MattersShouldRefresh {};
struct AnnouncementsShouldRefresh {};
struct ReferralsShouldRefresh {};
}  // namespace varo

using VaroEvent =
    std::variant<varo::AssistantDelta, varo::AssistantFinal, varo::Thinking, varo::Tool, varo::Progress,
                 varo::ArtifactReady, varo::ClarifyingQuestions, varo::WorkflowFailed, varo::ErrorEvent,
                 varo::Verification, varo::DelegateStart, varo::DelegateComplete, varo::DelegateThinking,
                 varo::DelegateTool, varo::DocumentShared, varo::IntakeThinking, varo::IntakeStarted,
                 varo::DocumentProcessing, varo::DocumentReady, varo::DocumentError, varo::OviaTip, varo::WorkflowStart,
                 varo::WorkflowComplete, varo::UserWorkflowStart, varo::UserWorkflowComplete, varo::UsageShouldRefresh,
                 varo::MattersShouldRefresh, varo::AnnouncementsShouldRefresh, varo::ReferralsShouldRefresh>;

// The case's name as the logs write it ("assistantDelta", "oviaTip", ...).
QString caseName(const VaroEvent &event);
QString caseName(const VerificationEvent &event);

// One raw stream event turned into its typed content.
struct TransformedEvent {
    std::optional<QString> sessionID{};
    std::optional<QString> turnID{};
    VaroEvent kind{};
};

// Helper for std::visit with a set of lambdas.
template <typename... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
template <typename... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;
