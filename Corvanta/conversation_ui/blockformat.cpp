/*
 * Turns the data behind a conversation's blocks (tool statuses, verification reports, delegated
 * runs, files, artifacts, clarifying answers, links) into the words, icon names and colours to
 * show. The functions keep no changing state, so they can be called in any order. A report goes
 * from detailsText through claimLine to claimSymbol, and falls back to its own text when it can't
 * be read as findings or a summary. Pasted answers go from answerPairs to parseAnswerLine.
 * links::webURL leaves the decision on a link to LinkOpener, and both links::check and the choice
 * of a PDF preview follow it.
 */
#include "blockformat.h"

#include "linkopener.h"
#include "palette.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QTimeZone>
#include <QUrl>

#include <cmath>
#include <numbers>

namespace {

bool isHorizontalSpace(QChar c)
{
    // A tab is a control character in Unicode, not a space separator, so it is named on its own.
    // Line breaks don't match and survive the trimming; a no-break space does match and goes.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString stringOrEmpty(const QJsonObject &object, QLatin1StringView key)
{
    // A missing key yields an undefined value, which is no string either, so missing, null and
    // numeric values all end as empty text.
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

std::optional<QString> stringValue(const QJsonObject &object, QLatin1StringView key)
{
    // Unlike stringOrEmpty, this keeps "no such text" apart from "empty text", so a caller's
    // value_or falls back to another key only when the first holds no string at all.
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

}  // namespace

QString trimHorizontalSpace(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isHorizontalSpace(text[begin]))
        ++begin;
    // Testing against `begin` stops this loop on text that is all blanks: both ends then meet and
    // the slice is empty.
    while (end > begin && isHorizontalSpace(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

QString capitalizedWords(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool wordStart = true;
    for (const QChar c : text) {
        if (c.isSpace()) {
            out.append(c);
            wordStart = true;
            continue;
        }
        // Only white space starts a new word, so "NOT VERIFIED" becomes "Not Verified" but
        // "LOW-RISK" becomes "Low-risk". Converting through QString rather than QChar allows a
        // letter whose upper case is longer, such as "ß" to "SS".
        out.append(wordStart ? QString(c).toUpper() : QString(c).toLower());
        wordStart = false;
    }
    return out;
}

BlockGlyph toolStatusGlyph(ToolStatus status)
{
    switch (status) {
        case ToolStatus::running:
            return {QStringLiteral("circle.dotted"), Palette::accent()};
        case ToolStatus::completed:
            return {QStringLiteral("checkmark.circle.fill"), Palette::success()};
        case ToolStatus::failed:
            return {QStringLiteral("xmark.circle.fill"), Palette::danger()};
        case ToolStatus::background:
            return {QStringLiteral("hourglass"), Palette::accent()};
    }
    // Reached only by a value outside the enumerators, which then looks like a running tool.
    // Leaving out a default case lets compilers warn when a new status has no look yet.
    return {QStringLiteral("circle.dotted"), Palette::accent()};
}

// --- progress ----------------------------------------------------------------

double progress::referenceSeconds(const QDateTime &moment)
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    // Dividing as a double keeps the milliseconds: 1.5 seconds into 2001 UTC gives 1.5. Earlier
    // moments give negative numbers.
    return double(reference.msecsTo(moment)) / 1000.0;
}

double progress::pulseOpacity(double referenceSeconds, bool reduceMotion)
{
    if (reduceMotion)
        return 0.9;
    const double phase = std::fmod(referenceSeconds, 1.6) / 1.6;
    // Opacity runs between 0.4 and 1.0 in a cycle of 1.6 seconds: 0 s gives 0.4, 0.8 s (phase 0.5)
    // gives 1.0, and 1.6 s is back at 0.4. fmod keeps the sign of a negative time, and the
    // absolute value keeps the result in range then too.
    return 0.4 + 0.6 * std::abs(std::sin(std::numbers::pi * phase));
}

QString progress::accessibleLabel(const QString &text)
{
    return QCoreApplication::translate("Blocks", "Background work in progress: %1").arg(text);
}

// --- verification ------------------------------------------------------------

QString verification::statusIcon(const QString &status)
{
    // Statuses are compared exactly, case included: "Passed" would get the plain shield, like any
    // unknown status. statusTitle and statusColor compare the same way, so a new status needs a
    // place in all three.
    if (status == u"verifying")
        return QStringLiteral("shield.lefthalf.filled");
    if (status == u"passed")
        return QStringLiteral("checkmark.shield.fill");
    if (status == u"failed")
        return QStringLiteral("exclamationmark.shield.fill");
    if (status == u"unverified")
        return QStringLiteral("questionmark.diamond.fill");
    if (status == u"crashed")
        return QStringLiteral("xmark.shield.fill");
    return QStringLiteral("shield");
}

QString verification::statusTitle(const QString &status)
{
    if (status == u"verifying")
        return QCoreApplication::translate("Blocks", "Verifying artifact\u2026");
    if (status == u"passed")
        return QCoreApplication::translate("Blocks", "Verified");
    if (status == u"failed")
        return QCoreApplication::translate("Blocks", "Verification found issues");
    if (status == u"unverified")
        return QCoreApplication::translate("Blocks", "Could not be verified");
    // "failed" reports a check that found issues, while "crashed" asks for a retry; the two share
    // a colour, so the title and icon tell them apart.
    if (status == u"crashed")
        return QCoreApplication::translate("Blocks", "Verification failed \u2014 please retry");
    return QCoreApplication::translate("Blocks", "Verification");
}

QColor verification::statusColor(const QString &status)
{
    if (status == u"passed")
        return Palette::success();
    if (status == u"failed" || status == u"crashed")
        return Palette::danger();
    if (status == u"unverified")
        return Palette::warning();
    // Covers "verifying" and every status not named above.
    return Palette::accent();
}

QString verification::claimSymbol(const QString &upperStatus)
{
    // The lists hold upper-case words only, so the caller must convert first, as claimLine does.
    static const QStringList supported{"VERIFIED", "SUPPORTED", "PASS", "OK"};
    static const QStringList warned{"MISSING", "UNSUPPORTED", "UNVERIFIED", "WARN"};
    static const QStringList contradicted{"CONTRADICTED", "FAIL", "FALSE"};
    if (supported.contains(upperStatus))
        return QStringLiteral("\u2713");
    if (warned.contains(upperStatus))
        return QStringLiteral("\u26A0\uFE0E");
    if (contradicted.contains(upperStatus))
        return QStringLiteral("\u2717");
    return QStringLiteral("\u2022");
}

std::optional<QString> verification::claimLine(const QJsonObject &finding)
{
    const QString status = stringOrEmpty(finding, QLatin1StringView("status")).toUpper();
    const QString statement = stringValue(finding, QLatin1StringView("claim"))
                                  .value_or(stringOrEmpty(finding, QLatin1StringView("statement")));
    const QString explanation = stringValue(finding, QLatin1StringView("explanation"))
                                    .value_or(stringOrEmpty(finding, QLatin1StringView("reason")));
    // A status alone says nothing a reader can use, so such a finding gives no line and
    // detailsText leaves it out.
    if (statement.isEmpty() && explanation.isEmpty())
        return std::nullopt;

    QString line = claimSymbol(status) + u' ';
    if (!status.isEmpty())
        line += capitalizedWords(status) + QStringLiteral(": ");
    line += statement;
    // The dash only joins two texts. Status "ok", claim "Rent is monthly" and explanation "clause
    // 4" give "✓ Ok: Rent is monthly — clause 4"; without the claim the explanation directly
    // follows "Ok: ".
    if (!explanation.isEmpty())
        line += statement.isEmpty() ? explanation : QStringLiteral(" \u2014 ") + explanation;
    return line;
}

QString verification::detailsText(const QString &reportText)
{
    const QString trimmed = reportText.trimmed();
    if (trimmed.isEmpty())
        return QCoreApplication::translate("Blocks", "No detail provided.");

    // Cutting from the first opening brace to the last closing one drops any prose or code fence
    // around the JSON. Two objects side by side end up in one cut, fail to parse, and the report
    // is shown as it came.
    const qsizetype open = trimmed.indexOf(u'{');
    const qsizetype close = trimmed.lastIndexOf(u'}');
    if (open < 0 || close < 0 || open >= close)
        return trimmed;

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(trimmed.sliced(open, close - open + 1).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return trimmed;
    const QJsonObject object = document.object();

    const QJsonValue findings = object.value(QLatin1StringView("findings"));
    // One entry that is not an object rules out the whole array, and the summary is tried instead.
    // all_of is also true for an empty array, hence the separate emptiness test below.
    const bool findingsAreObjects =
        findings.isArray() && std::ranges::all_of(findings.toArray(), [](const QJsonValue &v) { return v.isObject(); });
    if (findingsAreObjects && !findings.toArray().isEmpty()) {
        QStringList lines;
        for (const QJsonValue &finding : findings.toArray()) {
            if (std::optional<QString> line = claimLine(finding.toObject()))
                lines.append(*line);
        }
        // When no finding had a statement or explanation, the raw report still shows something.
        return lines.isEmpty() ? trimmed : lines.join(QStringLiteral("\n\n"));
    }
    if (std::optional<QString> summary = stringValue(object, QLatin1StringView("summary")))
        return *summary;
    if (std::optional<QString> explanation = stringValue(object, QLatin1StringView("explanation")))
        return *explanation;
    return trimmed;
}

QString verification::passLabel(const QString &passType, const QString &verdict)
{
    // Passing both values to one arg call fills the places in a single pass, so a "%2" inside the
    // pass type stays as text.
    return QCoreApplication::translate("Blocks", "%1 check \u2014 %2")
        .arg(capitalizedWords(passType), verdict.toUpper());
}

bool verification::passIsPassing(const QString &verdict)
{
    // Case doesn't matter but the word must match whole: "pass" counts, "PASSED" does not.
    return verdict.toUpper() == u"PASS";
}

// --- delegated runs ----------------------------------------------------------

delegate::StatusLook delegate::statusLook(ToolStatus status)
{
    switch (status) {
        case ToolStatus::running:
            // Running is the one listed status with the flag set and no icon name. Background work
            // has the same WORKING badge but brings an icon.
            return {true, QString(), QCoreApplication::translate("Blocks", "WORKING"), Palette::accent()};
        case ToolStatus::completed:
            return {false, QStringLiteral("checkmark.circle.fill"), QCoreApplication::translate("Blocks", "DONE"),
                    Palette::success()};
        case ToolStatus::failed:
            return {false, QStringLiteral("exclamationmark.triangle.fill"),
                    QCoreApplication::translate("Blocks", "FAILED"), Palette::warning()};
        case ToolStatus::background:
            return {false, QStringLiteral("gearshape.2.fill"), QCoreApplication::translate("Blocks", "WORKING"),
                    Palette::accent()};
    }
    return {true, QString(), QCoreApplication::translate("Blocks", "WORKING"), Palette::accent()};
}

QString delegate::title(const QString &label)
{
    return label.isEmpty() ? QCoreApplication::translate("Blocks", "Working\u2026") : label;
}

QString delegate::summaryText(const QString &thinking, qsizetype toolCallCount)
{
    QString tools;
    if (toolCallCount > 0)
        tools = toolCallCount == 1 ? QCoreApplication::translate("Blocks", "%n tool call", "", int(toolCallCount))
                                   : QCoreApplication::translate("Blocks", "%n tool calls", "", int(toolCallCount));
    if (thinking.isEmpty())
        return tools;
    // Thinking with two calls gives "Reasoning · 2 tool calls", thinking alone "Reasoning", calls
    // alone just their count, and neither gives empty text.
    return tools.isEmpty() ? QCoreApplication::translate("Blocks", "Reasoning")
                           : QCoreApplication::translate("Blocks", "Reasoning \u00B7 %1").arg(tools);
}

QString delegate::startingNote()
{
    return QCoreApplication::translate("Blocks", "Starting up \u2014 reading the matter's documents\u2026");
}

bool delegate::showsStartingNote(const DelegateRun &run)
{
    // For a running run exactly one of this and showsReasoning is true: the note gives way with
    // the first thinking or tool call.
    return run.status == ToolStatus::running && run.thinking.isEmpty() && run.toolCalls.isEmpty();
}

bool delegate::showsReasoning(const DelegateRun &run)
{
    return !run.thinking.isEmpty() || !run.toolCalls.isEmpty();
}

bool delegate::collapsesOnStatusChange(ToolStatus from, ToolStatus to)
{
    // Only a real change counts, so a repeated "completed" does not collapse the block again.
    // Going to background collapses it as finishing does; going back to running leaves it alone.
    return from != to && to != ToolStatus::running;
}

QString delegate::accessibleLabel(const DelegateRun &run)
{
    return title(run.label) + QStringLiteral(" \u2014 ") + statusLook(run.status).badge;
}

// --- shared files ------------------------------------------------------------

QString filecard::iconName(const QString &fileType)
{
    const QString type = fileType.toLower();
    // Types are expected without a dot: "PDF" matches after lowering, ".pdf" gets the general
    // icon.
    if (type == u"xlsx" || type == u"xlsm" || type == u"csv" || type == u"tsv")
        return QStringLiteral("tablecells");
    if (type == u"docx" || type == u"doc" || type == u"md" || type == u"txt")
        return QStringLiteral("doc.text");
    if (type == u"pdf")
        return QStringLiteral("doc.richtext");
    return QStringLiteral("doc");
}

QString filecard::badgeText(const QString &fileType)
{
    return fileType.isEmpty() ? QCoreApplication::translate("Blocks", "FILE") : fileType.toUpper();
}

std::optional<QString> filecard::sizeText(qint64 bytes)
{
    // QString::asprintf formats like the C library in the "C" locale: no
    // grouping, a full stop as the decimal mark, whatever the user's locale.
    if (bytes < 1)
        return std::nullopt;
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    // Units step at 1024: 1023 gives "1023 B", 1536 gives "1.5 KB" and 5242880 gives "5.00 MB".
    // Megabytes are the largest unit, and zero or negative sizes give no text.
    if (bytes < 1024 * 1024)
        return QString::asprintf("%.1f KB", double(bytes) / 1024.0);
    return QString::asprintf("%.2f MB", double(bytes) / 1024.0 / 1024.0);
}

// --- artifacts ---------------------------------------------------------------

QString artifact::unverifiedWarning()
{
    return QCoreApplication::translate("Blocks", "Could not be verified \u2014 review before relying on it.");
}

bool artifact::isUnverified(const std::optional<QString> &verificationStatus)
{
    return verificationStatus && *verificationStatus == kUnverifiedStatus;
}

QString artifact::kindLabel(const QString &kind)
{
    return kind.toUpper();
}

QString artifact::subtitle(const ArtifactRef &artifact)
{
    // Tested before the kind, so the caution replaces the kind in the subtitle. An artifact
    // without any status does not count as unverified.
    if (isUnverified(artifact.verificationStatus))
        return QCoreApplication::translate("Blocks", "Generated document \u00B7 could not be verified");
    const QString kind = trimHorizontalSpace(artifact.kind);
    if (!kind.isEmpty())
        return QCoreApplication::translate("Blocks", "Generated %1").arg(kind);
    return QCoreApplication::translate("Blocks", "Generated document");
}

artifact::Preview artifact::preview(const ArtifactRef &artifact)
{
    // A PDF whose link is missing or refused falls through to its text content, if it has some,
    // and otherwise to the placeholder.
    if (artifact.kind == u"pdf" && artifact.pdfURL && links::webURL(*artifact.pdfURL))
        return Preview::pdf;
    if (artifact.fullContent && !artifact.fullContent->isEmpty())
        return Preview::markdown;
    return Preview::placeholder;
}

QString artifact::previewName(Preview preview)
{
    switch (preview) {
        case Preview::pdf:
            return QStringLiteral("pdf");
        case Preview::markdown:
            return QStringLiteral("markdown");
        case Preview::placeholder:
            break;
    }
    return QStringLiteral("placeholder");
}

// --- clarifying summaries ----------------------------------------------------

std::optional<clarifying::AnswerPair> clarifying::parseAnswerLine(const QString &line)
{
    const QString questionMark = QStringLiteral("?: ");
    // Tried before the plain colon because a question may hold one itself: "Scope: which lease?:
    // Both" splits into "Scope: which lease?" and "Both". The question mark is part of the
    // separator, so it is put back.
    if (const qsizetype at = line.indexOf(questionMark); at >= 0) {
        return AnswerPair{trimHorizontalSpace(QString(line.first(at) + u'?')),
                          trimHorizontalSpace(QStringView(line).sliced(at + questionMark.size()))};
    }
    const QString colon = QStringLiteral(": ");
    // The first colon followed by a space splits, so the answer may hold more of them: "Due: Note:
    // Friday" gives "Due" and "Note: Friday". A time such as "10:30" does not split.
    if (const qsizetype at = line.indexOf(colon); at >= 0) {
        return AnswerPair{trimHorizontalSpace(QStringView(line).first(at)),
                          trimHorizontalSpace(QStringView(line).sliced(at + colon.size()))};
    }
    return std::nullopt;
}

QList<clarifying::AnswerPair> clarifying::answerPairs(const QString &content)
{
    QList<AnswerPair> pairs;
    for (QStringView raw : QStringView(content).split(u'\n')) {
        const QString line = trimHorizontalSpace(raw);
        // The heading line is skipped by its opening words, whatever their case; with a colon and
        // more text in it, it would otherwise pass for an answer.
        if (line.isEmpty() || line.toLower().startsWith(QLatin1StringView("user answers to")))
            continue;
        if (std::optional<AnswerPair> pair = parseAnswerLine(line))
            pairs.append(*pair);
    }
    return pairs;
}

QString clarifying::questionTypeLabel(const QString &type)
{
    if (type == u"single_choice")
        return QCoreApplication::translate("Blocks", "SINGLE CHOICE");
    if (type == u"multi_choice")
        return QCoreApplication::translate("Blocks", "MULTI CHOICE");
    if (type == u"free_text")
        return QCoreApplication::translate("Blocks", "FREE TEXT");
    // An unknown type is shown as its own name in capitals, "date_range" as "DATE_RANGE".
    return type.toUpper();
}

// --- links -------------------------------------------------------------------

QString links::refusedMessage()
{
    return QCoreApplication::translate("Blocks", "This link can't be opened: it isn't a web address.");
}

std::optional<QUrl> links::webURL(const QString &link)
{
    // The text as it came: no trimming, no escaping, no resolution.
    const QUrl url(link, QUrl::StrictMode);
    // Strict parsing does not repair a malformed link, as Qt's tolerant mode would, so the check
    // judges the text as it was given.
    if (!LinkOpener::isAllowedLink(url))
        return std::nullopt;
    return url;
}

links::Check links::check(const std::optional<QString> &link)
{
    // No link at all is kept apart from a refused one; an empty text counts as a link and goes
    // through webURL.
    if (!link)
        return Check::absent;
    return webURL(*link) ? Check::openable : Check::refused;
}
