#pragma once

// The texts, symbols and colours of the blocks under an assistant message:
// thinking, tool lines and progress, the verification card, delegated runs,
// shared files, artifacts and the clarifying-questions summaries. Pure
// functions of the values they are given; the QML blocks show their results.

#include "chatmessage.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// A symbol name (drawn through Icons) and its tint.
struct BlockGlyph {
    Q_GADGET
    QML_VALUE_TYPE(blockGlyph)
    Q_PROPERTY(QString symbol MEMBER symbol FINAL)
    Q_PROPERTY(QColor colour MEMBER colour FINAL)
public:
    QString symbol;
    QColor colour;
    bool operator==(const BlockGlyph &) const = default;
};

// Removes spaces, tabs and the other Unicode space characters from both ends;
// line breaks and other control characters stay.
QString trimHorizontalSpace(QStringView text);

// Each word (delimited by white space) with its first letter upper case and
// the rest lower case: "intent" gives "Intent", "UNSUPPORTED" gives "Unsupported".
QString capitalizedWords(const QString &text);

// The glyph of a tool line or a delegated run's tool line.
BlockGlyph toolStatusGlyph(ToolStatus status);

namespace progress {
// Seconds since 1 January 2001 00:00:00 UTC, the clock the pulse runs on.
double referenceSeconds(const QDateTime &moment);
// The progress dot's opacity at a moment: 0.9 with reduced motion, else
// 0.4 + 0.6 × |sin(π × phase)| over a 1.6 s cycle.
double pulseOpacity(double referenceSeconds, bool reduceMotion);
// The accessible label of the whole progress line.
QString accessibleLabel(const QString &text);
}  // namespace progress

namespace verification {
QString statusIcon(const QString &status);
QString statusTitle(const QString &status);
QColor statusColor(const QString &status);
// The symbol that opens a finding's line, by its upper-cased status.
QString claimSymbol(const QString &upperStatus);
// One finding as a line, or nothing when it has neither statement nor explanation.
std::optional<QString> claimLine(const QJsonObject &finding);
// The readable text of a pass's report: its findings, summary or explanation
// when it carries a JSON object, else the report itself, trimmed.
QString detailsText(const QString &reportText);
// "Intent check — PASS".
QString passLabel(const QString &passType, const QString &verdict);
bool passIsPassing(const QString &verdict);
}  // namespace verification

namespace delegate {
struct StatusLook {
    bool spinner = false;  // the indeterminate indicator instead of a symbol
    QString symbol;        // empty with the spinner
    QString badge;         // "WORKING", "DONE", "FAILED"
    QColor tint;
    bool operator==(const StatusLook &) const = default;
};
StatusLook statusLook(ToolStatus status);
// The run's label, or "Working…" when it is empty.
QString title(const QString &label);
// "Reasoning · 3 tool calls", "Reasoning", "1 tool call".
QString summaryText(const QString &thinking, qsizetype toolCallCount);
bool showsStartingNote(const DelegateRun &run);
bool showsReasoning(const DelegateRun &run);
// The reasoning section closes when the status changes to anything but running.
bool collapsesOnStatusChange(ToolStatus from, ToolStatus to);
QString accessibleLabel(const DelegateRun &run);
// The note under a run that has started and shows nothing yet.
QString startingNote();
}  // namespace delegate

namespace filecard {
// The symbol for a file type (an extension, any case).
QString iconName(const QString &fileType);
// The type upper-cased, or "FILE" when there is none.
QString badgeText(const QString &fileType);
// "1023 B", "1.5 KB", "1.00 MB"; nothing below one byte. Never localised.
std::optional<QString> sizeText(qint64 bytes);
}  // namespace filecard

namespace artifact {
inline const QString kUnverifiedStatus = QStringLiteral("UNVERIFIED_MAX_RETRIES");
QString unverifiedWarning();

// Exactly "UNVERIFIED_MAX_RETRIES", case-sensitive.
bool isUnverified(const std::optional<QString> &verificationStatus);
// The kind as the card shows it: upper case, Unicode rules, no locale.
QString kindLabel(const QString &kind);
// The viewer's second header line.
QString subtitle(const ArtifactRef &artifact);

enum class Preview { pdf, markdown, placeholder };
// What the viewer shows: the PDF view only for the kind "pdf" with a web link
// to the PDF, else the markdown page when there is text, else the placeholder.
Preview preview(const ArtifactRef &artifact);
QString previewName(Preview preview);  // "pdf", "markdown", "placeholder"
}  // namespace artifact

namespace clarifying {
struct AnswerPair {
    Q_GADGET
    QML_VALUE_TYPE(answerPair)
    Q_PROPERTY(QString question MEMBER question FINAL)
    Q_PROPERTY(QString answer MEMBER answer FINAL)
public:
    QString question;
    QString answer;
    bool operator==(const AnswerPair &) const = default;
};
// The question-and-answer pairs of an answers message, in order.
QList<AnswerPair> answerPairs(const QString &content);
// One trimmed line as a pair: split at the first "?: " (the question keeps its
// "?"), else at the first ": "; nothing when neither occurs.
std::optional<AnswerPair> parseAnswerLine(const QString &line);
// The small label under a question in the summary.
QString questionTypeLabel(const QString &type);
}  // namespace clarifying

namespace links {
// What pressing a download or open button does with a link from the service.
enum class Check { absent, refused, openable };
Check check(const std::optional<QString> &link);
// The link as a URL when it is an absolute http or https URL with a host.
std::optional<QUrl> webURL(const QString &link);
// What the user is told when a link is refused.
QString refusedMessage();
}  // namespace links
