/*
 * Builds fixed chat messages from constants, so two runs compare or draw the same content. Callers
 * choose the message ids, and the turn id of the assistant messages; the answer texts stay the
 * same. The times come from one helper and rise from 15:41 for a question through 15:43 to 15:45,
 * so the samples read as one conversation in order. Everything is inline, which lets several test
 * sources include the header without clashing definitions.
 */
#pragma once

// Messages of a research conversation with every block, for the chat screen's
// tests and screenshots.

#include "chatmessage.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace chatsamples {

// The time is in the machine's local zone: the hour and minute read the same everywhere, but the
// instant they stand for differs between zones.
inline QDateTime at(int hour, int minute)
{
    return QDateTime(QDate(2025, 3, 14), QTime(hour, minute));
}

inline ChatMessage question(const QString &id, const QString &text, const QDateTime &when = at(15, 41))
{
    return ChatMessage{.id = id, .role = MessageRole::user, .content = text, .createdAt = when};
}

// Mixes bold, italic and a numbered list in one text. The blank line after item 3 matters: without
// it Markdown would read the closing question as a continuation of that item.
inline const QString kAnswer = QStringLiteral(
    "**Anticipatory bail** is now governed by Section 482 of the Bharatiya Nagarik Suraksha Sanhita, 2023 (BNSS), "
    "which replaced Section 438 of the Code of Criminal Procedure, 1973.\n\n"
    "1. **Forum.** The application lies to the Court of Session or the High Court.\n"
    "2. **No fixed time limit.** In *Sushila Aggarwal v. State (NCT of Delhi)*, (2020) 5 SCC 1, a Constitution "
    "Bench held that protection need not ordinarily be limited to a fixed period.\n"
    "3. **Conditions.** The court may impose the conditions listed in the section.\n\n"
    "Would you like a draft application for a particular Sessions Court?");

// An assistant message with every block of the card.
inline ChatMessage fullAnswer(const QString &id, const QString &turnID)
{
    ChatMessage m{
        .id = id, .role = MessageRole::assistant, .content = kAnswer, .turnID = turnID, .createdAt = at(15, 43)};
    m.thinking = {QStringLiteral("The question concerns anticipatory bail under the BNSS.")};
    // One call is completed and one still running, so both states are present in a single message.
    m.toolCalls = {
        ToolCall{.id = "t1",
                 .name = "unified_judgment_search",
                 .rawName = "legal__unified_judgment_search",
                 .status = ToolStatus::completed},
        ToolCall{.id = "t2",
                 .name = "semantic_search_central_acts",
                 .rawName = "legal__semantic_search_central_acts",
                 .status = ToolStatus::running},
    };
    m.liveProgress = QStringLiteral("Checking the cited judgments");
    m.artifacts = {
        ArtifactRef{.id = "a1",
                    .title = "Opinion on anticipatory bail",
                    .kind = "markdown",
                    .fullContent = QStringLiteral("# Opinion\n\nProtection may last until the end of trial."),
                    .pdfURL = QStringLiteral("https://files.example.com/a1.pdf")}};
    m.verification = VerificationRun{
        .verificationId = "v1",
        .status = "passed",
        .overallVerdict = QStringLiteral("PASS"),
        .passes = {VerificationPass{.passType = "intent", .verdict = "PASS", .reportText = "Answers the question."},
                   VerificationPass{.passType = "source", .verdict = "PASS", .reportText = "Citations check out."}}};
    // The delegate run carries the message's own turn id as its parent, so the two stay linked
    // whatever id the caller passes.
    m.delegateRuns = {DelegateRun{.id = "d1",
                                  .parentTurnID = turnID,
                                  .label = QStringLiteral("Check the Sessions Court practice"),
                                  .status = ToolStatus::completed,
                                  .thinking = QStringLiteral("Bengaluru practice directions reviewed.")}};
    // 1536000 bytes is 1500 × 1024, so a size label reads differently in units of 1000 and of
    // 1024.
    m.sharedFiles = {SharedFile{.id = 42,
                                .filename = QStringLiteral("Sushila_Aggarwal_2020.pdf"),
                                .url = QStringLiteral("https://files.example.com/42"),
                                .fileSizeBytes = 1536000,
                                .fileType = QStringLiteral("pdf")}};
    m.rating = QStringLiteral("up");
    return m;
}

inline ChatMessage clarifying(const QString &id, const QString &turnID)
{
    ChatMessage m{.id = id,
                  .role = MessageRole::assistant,
                  .content = QStringLiteral("A few questions first."),
                  .turnID = turnID,
                  .createdAt = at(15, 45)};
    // A single question with two options, plus the context text; the message's ordinary content
    // stays set beside the bundle.
    m.clarifyingQuestions = ClarifyingQuestionsBundle{
        .questions = {ClarifyingQuestion{.id = "q1",
                                         .question = QStringLiteral("Which court will hear the petition?"),
                                         .type = "single_select",
                                         .options = {"Supreme Court", "High Court"}}},
        .context = QStringLiteral("So the answer fits your forum.")};
    return m;
}

}  // namespace chatsamples
