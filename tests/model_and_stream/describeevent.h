/*
 * Turns a typed event into a string that a test can compare in one go. The outer describe() takes
 * the case name, visits the variant for its payload and joins the two; a verification event
 * carries a variant of its own, which the other describe() handles. The text() overloads render
 * the small pieces. Nothing here keeps state. Tests compare with literal lines, so a new separator
 * or field order changes their expected text.
 */
#pragma once

// One line of text per typed event, for table tests: the case name and every
// payload field (an OviaTip's random id and arrival time left out).

#include "varoevent.h"

#include <QStringList>

namespace testing {

// The quotes keep a present but empty string, printed as "", apart from a missing one, printed as
// none.
inline QString text(const std::optional<QString> &value)
{
    return value ? QStringLiteral("\"%1\"").arg(*value) : QStringLiteral("none");
}
inline QString text(const std::optional<qint64> &value)
{
    return value ? QString::number(*value) : QStringLiteral("none");
}
// A plain integer passed to text() would pick this overload ahead of the optional one and print
// true or false, so ids that are not optional go through QString::number.
inline QString text(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
inline QString text(ToolPhase phase)
{
    return phase == ToolPhase::start ? QStringLiteral("start")
           : phase == ToolPhase::end ? QStringLiteral("end")
                                     : QStringLiteral("failed");
}
inline QString text(const ToolEvent &t)
{
    // One arg() call fills all the places, so a percent sign inside a name is not taken for a
    // placeholder. The background mark brings its own space, so a foreground tool ends at its
    // status.
    return QStringLiteral("%1/%2 %3 %4%5")
        .arg(t.name, t.rawName, text(t.phase), rawValue(t.status), t.isBackground ? QStringLiteral(" bg") : QString());
}

inline QString describe(const VerificationEvent &event)
{
    using namespace verification;
    // There is no catch-all here: an alternative added to VerificationEvent stops the build until
    // it gets a line of its own.
    return std::visit(
        Overloaded{
            [](const Started &e) {
                return QStringLiteral("started %1 parent=%2").arg(e.verificationID, e.parentTurnID);
            },
            [](const PassStarted &e) { return QStringLiteral("passStarted %1 %2").arg(e.verificationID, e.passType); },
            [](const PassCompleted &e) {
                return QStringLiteral("passCompleted %1 %2/%3/%4")
                    .arg(e.verificationID, e.pass.passType, e.pass.verdict, e.pass.reportText);
            },
            [](const Completed &e) {
                return QStringLiteral("completed %1 overall=%2 intent=%3 source=%4")
                    .arg(e.verificationID, e.overallVerdict, text(e.intentVerdict), text(e.sourceVerdict));
            },
            [](const FailedMaxRetries &e) { return QStringLiteral("failedMaxRetries %1").arg(e.verificationID); },
            [](const Crashed &e) { return QStringLiteral("crashed %1").arg(e.verificationID); },
        },
        event);
}

inline QString describe(const VaroEvent &event)
{
    const QString name = caseName(event);
    // Each branch must return exactly QString, since std::visit needs one result type. The
    // catch-all at the end gives the remaining events an empty payload, so a new case with fields
    // still compiles but shows only its name.
    const QString payload = std::visit(
        Overloaded{
            [](const varo::AssistantDelta &e) { return e.content; },
            [](const varo::AssistantFinal &e) { return e.content; },
            [](const varo::Thinking &e) { return e.text + u' ' + text(e.isDelta); },
            [](const varo::Tool &e) { return text(e.event); },
            [](const varo::Progress &e) { return e.message; },
            [](const varo::ArtifactReady &e) {
                const ArtifactRef &a = e.artifact;
                return QStringList{a.id,           a.title,         a.kind,
                                   text(a.url),    text(a.turnID),  text(a.fullContent),
                                   text(a.pdfURL), text(a.docxURL), text(a.verificationStatus)}
                    .join(u' ');
            },
            [](const varo::ClarifyingQuestions &e) {
                QStringList parts{e.bundle.context, text(e.bundle.dismissed)};
                // One bracketed group per question, its options joined by commas: options a and b
                // read "a,b" in the fourth place. Without questions the line ends after the
                // dismissed value.
                for (const ClarifyingQuestion &q : e.bundle.questions)
                    parts << QStringLiteral("[%1|%2|%3|%4|%5]")
                                 .arg(q.id, q.question, q.type, q.options.join(u','), text(q.allowOther));
                return parts.join(u' ');
            },
            [](const varo::WorkflowFailed &e) { return e.message; },
            [](const varo::ErrorEvent &e) { return e.message; },
            [](const varo::Verification &e) { return describe(e.event); },
            [](const varo::DelegateStart &e) {
                return QStringList{e.scopeID, e.parentTurnID, e.label}.join(u' ');
            },
            [](const varo::DelegateComplete &e) { return e.scopeID; },
            [](const varo::DelegateThinking &e) {
                return QStringList{e.scopeID, e.text, text(e.isDelta)}.join(u' ');
            },
            [](const varo::DelegateTool &e) { return e.scopeID + u' ' + text(e.event); },
            [](const varo::DocumentShared &e) {
                const SharedFile &f = e.file;
                return QStringList{
                    QString::number(f.id), f.filename, f.url, QString::number(f.fileSizeBytes), f.fileType,
                    text(f.turnID)}
                    .join(u' ');
            },
            [](const varo::IntakeThinking &e) {
                return QStringList{QString::number(e.documentID), e.text, text(e.isDelta)}.join(u' ');
            },
            [](const varo::IntakeStarted &e) {
                QStringList ids;
                for (qint64 id : e.documentIDs)
                    ids << QString::number(id);
                // Ids 3 and 4 with files a.pdf and b.pdf give "[3,4] [a.pdf,b.pdf]"; empty lists
                // still print "[] []".
                return QStringLiteral("[%1] [%2]").arg(ids.join(u','), e.filenames.join(u','));
            },
            [](const varo::DocumentProcessing &e) {
                return QStringList{text(e.documentID), text(e.filename), text(e.status)}.join(u' ');
            },
            [](const varo::DocumentReady &e) {
                return QStringList{text(e.documentID), text(e.filename), text(e.documentType), text(e.partyCount)}.join(
                    u' ');
            },
            [](const varo::DocumentError &e) {
                return QStringList{text(e.documentID), text(e.filename), text(e.message)}.join(u' ');
            },
            [](const varo::OviaTip &e) {
                return QStringList{e.tip.kind, e.tip.text, text(e.tip.prompt)}.join(u' ');
            },
            [](const auto &) { return QString(); },
        },
        event);
    // An empty payload adds no trailing space, so an assistantDelta without content reads just
    // "assistantDelta". Spaces inside a payload are kept as they came.
    return payload.isEmpty() ? name : name + u' ' + payload;
}

}  // namespace testing
