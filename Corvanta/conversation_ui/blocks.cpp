/*
 * Turns message values into ready-to-draw view values for QML. The view functions are const and
 * keep nothing between calls: each asks the blockformat functions for texts, symbols and colours
 * and packs the answers into a struct or a list of variants. Tool lines under a message and those
 * inside a delegated run go through the same helper, so they look alike. The one piece of lasting
 * state is the reduce-motion flag, fed by the desktop setting until a caller sets it. Links pass a
 * web-address check before they reach the link opener.
 */
#include "blocks.h"

#include "blockformat.h"
#include "blockvalues.h"
#include "linkopener.h"
#include "toolcatalog.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>

namespace {

// A free function has no tr(), so the "Blocks" translation context is named by hand. Presence
// alone decides the wording: a link that is present but empty still gives "Download PDF".
QString linkTooltip(const std::optional<QString> &link, const QString &format)
{
    return link ? QCoreApplication::translate("Blocks", "Download %1").arg(format)
                : QCoreApplication::translate("Blocks", "%1 not available").arg(format);
}

}  // namespace

Blocks::Blocks(QObject *parent) : QObject(parent)
{
    // GNOME's animation switch, as the settings portal passes it on.
    auto *animations =
        new DesktopSetting(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), this);
    // Connected before read() below, so a value announced during the read is not missed. The
    // setting says whether animations are on, hence the negation: enable-animations false gives
    // reduce motion true. A value of another type than bool is ignored and leaves the flag as it
    // was.
    connect(animations, &DesktopSetting::valueChanged, this, [this](const QVariant &value) {
        if (value.metaType() == QMetaType::fromType<bool>())
            setDesktopReduceMotion(!value.toBool());
    });
    animations->read();
}

Blocks *Blocks::instance()
{
    // Built on the first call and owned by the application object, so call this only while that
    // object exists.
    static Blocks *blocks = new Blocks(QCoreApplication::instance());
    return blocks;
}

// The factory QML calls for the singleton. It hands out the same object as instance(), so C++ and
// QML share one reduce-motion state.
Blocks *Blocks::create(QQmlEngine *, QJSEngine *)
{
    Blocks *blocks = instance();
    // Without this the engine could take ownership and delete an object that the application
    // already owns.
    QJSEngine::setObjectOwnership(blocks, QJSEngine::CppOwnership);
    return blocks;
}

QString Blocks::phrase(const ToolCall &call)
{
    return ToolCatalog::phrase(call.name, call.rawName, call.status);
}

void Blocks::setReduceMotion(bool reduce)
{
    // Set before the comparison, so that setting the value already in force still stops the
    // desktop from changing it later.
    m_explicit = true;
    if (m_reduceMotion == reduce)
        return;
    m_reduceMotion = reduce;
    Q_EMIT reduceMotionChanged();
}

// The desktop's way in, which never sets m_explicit. If the desktop turns animations off, the flag
// becomes true; once setReduceMotion(false) is called it stays false, whatever the desktop reports
// next.
void Blocks::setDesktopReduceMotion(bool reduce)
{
    if (m_explicit || m_reduceMotion == reduce)
        return;
    m_reduceMotion = reduce;
    Q_EMIT reduceMotionChanged();
}

// --- thinking, tools and progress ------------------------------------------

namespace {

ToolLine toolLine(const ToolCall &call, bool withBackgroundNote)
{
    const BlockGlyph glyph = toolStatusGlyph(call.status);
    // Both conditions are needed: delegateView passes false, so a background call inside a
    // delegated run gets no note.
    const bool note = withBackgroundNote && call.status == ToolStatus::background;
    return ToolLine{
        .id = call.id,
        .symbol = glyph.symbol,
        .colour = glyph.colour,
        .phrase = Blocks::phrase(call),
        .note = note ? QCoreApplication::translate("Blocks", "\u00B7 running in background\u2026") : QString(),
    };
}

// Wraps each value in a QVariant, in order, so that QML can read the list. T must be a type
// QVariant can hold.
template <class T>
QVariantList variants(const QList<T> &values)
{
    QVariantList out;
    out.reserve(values.size());
    for (const T &value : values)
        out.append(QVariant::fromValue(value));
    return out;
}

}  // namespace

QVariantList Blocks::toolLines(const QVariant &calls, bool withBackgroundNote) const
{
    QVariantList lines;
    for (const ToolCall &call : blockvalues::readList<ToolCall>(calls))
        lines.append(QVariant::fromValue(toolLine(call, withBackgroundNote)));
    return lines;
}

double Blocks::pulseOpacity(bool reduceMotion) const
{
    // The phase comes from the wall clock and not from a per-dot start time, so dots asking at the
    // same moment get the same opacity. The argument decides about reduced motion here;
    // m_reduceMotion is not consulted.
    return progress::pulseOpacity(progress::referenceSeconds(QDateTime::currentDateTimeUtc()), reduceMotion);
}

QString Blocks::progressLabel(const QString &text) const
{
    return progress::accessibleLabel(text);
}

// --- verification ----------------------------------------------------------

VerificationView Blocks::verificationView(const VerificationRun &run) const
{
    // A pass has two looks: a passing verdict borrows the glyph of a completed tool, and every
    // other verdict that of a failed one.
    QVariantList passes;
    for (const VerificationPass &pass : run.passes) {
        const bool passing = verification::passIsPassing(pass.verdict);
        const BlockGlyph glyph = toolStatusGlyph(passing ? ToolStatus::completed : ToolStatus::failed);
        passes.append(QVariant::fromValue(VerificationPassLine{
            .label = verification::passLabel(pass.passType, pass.verdict),
            .passing = passing,
            .symbol = glyph.symbol,
            .colour = glyph.colour,
            .details = verification::detailsText(pass.reportText),
        }));
    }
    return VerificationView{
        .icon = verification::statusIcon(run.status),
        .title = verification::statusTitle(run.status),
        .colour = verification::statusColor(run.status),
        .verifying = run.status == u"verifying",
        .passes = passes,
    };
}

// --- delegated runs --------------------------------------------------------

DelegateView Blocks::delegateView(const DelegateRun &run) const
{
    const delegate::StatusLook look = delegate::statusLook(run.status);
    QVariantList tools;
    for (const ToolCall &call : run.toolCalls)
        tools.append(QVariant::fromValue(toolLine(call, false)));
    // The status goes out as its raw string, so QML can keep the previous one and hand both to
    // delegateCollapses.
    return DelegateView{
        .title = delegate::title(run.label),
        .badge = look.badge,
        .tint = look.tint,
        .spinner = look.spinner,
        .symbol = look.symbol,
        .startingNote = delegate::showsStartingNote(run) ? delegate::startingNote() : QString(),
        .showsReasoning = delegate::showsReasoning(run),
        .summary = delegate::summaryText(run.thinking, run.toolCalls.size()),
        .thinking = run.thinking,
        .tools = tools,
        .accessibleName = delegate::accessibleLabel(run),
        .status = rawValue(run.status),
    };
}

bool Blocks::delegateCollapses(const QString &from, const QString &to) const
{
    // A string that names no known status gives nothing, and the answer is then false: the section
    // stays as it is.
    const std::optional<ToolStatus> a = toolStatusFromRaw(from);
    const std::optional<ToolStatus> b = toolStatusFromRaw(to);
    return a && b && delegate::collapsesOnStatusChange(*a, *b);
}

// --- shared files ----------------------------------------------------------

FileView Blocks::fileView(const SharedFile &file) const
{
    // A size of 0 bytes has no text, so hasSize is false and size is empty.
    const std::optional<QString> size = filecard::sizeText(file.fileSizeBytes);
    return FileView{
        .id = file.id,
        .filename = file.filename,
        .url = file.url,
        .icon = filecard::iconName(file.fileType),
        .badge = filecard::badgeText(file.fileType),
        .size = size.value_or(QString()),
        .hasSize = size.has_value(),
        .accessibleName = tr("Shared file %1").arg(file.filename),
        .downloadTooltip = tr("Download %1").arg(file.filename),
    };
}

// --- artifacts ---------------------------------------------------------------

ArtifactView Blocks::artifactView(const ArtifactRef &a) const
{
    const bool unverified = artifact::isUnverified(a.verificationStatus);
    // hasPdf and hasDocx say only that a link is present, not that it can be opened; openLink
    // checks that on the press. hasCopy is stricter and needs text that is not empty.
    return ArtifactView{
        .id = a.id,
        .title = a.title,
        .kind = artifact::kindLabel(a.kind),
        .unverified = unverified,
        .warning = unverified ? artifact::unverifiedWarning() : QString(),
        .hasPdf = a.pdfURL.has_value(),
        .hasDocx = a.docxURL.has_value(),
        .pdfURL = a.pdfURL.value_or(QString()),
        .docxURL = a.docxURL.value_or(QString()),
        .pdfTooltip = linkTooltip(a.pdfURL, QStringLiteral("PDF")),
        .docxTooltip = linkTooltip(a.docxURL, QStringLiteral("DOCX")),
        .openTooltip = tr("Preview %1").arg(a.title),
        .subtitle = artifact::subtitle(a),
        .preview = artifact::previewName(artifact::preview(a)),
        .fullContent = a.fullContent.value_or(QString()),
        .hasCopy = a.fullContent && !a.fullContent->isEmpty(),
    };
}

// --- clarifying summaries ----------------------------------------------------

QuestionsSummaryView Blocks::questionsSummary(const ClarifyingQuestionsBundle &bundle) const
{
    QVariantList questions;
    for (const ClarifyingQuestion &q : bundle.questions)
        questions.append(QVariant::fromValue(
            QuestionLine{.id = q.id, .question = q.question, .typeLabel = clarifying::questionTypeLabel(q.type)}));
    return QuestionsSummaryView{.context = bundle.context, .questions = questions};
}

QVariantList Blocks::answerPairs(const QString &content) const
{
    return variants(clarifying::answerPairs(content));
}

// --- actions -----------------------------------------------------------------

void Blocks::copyText(const QString &text) const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

QString Blocks::openLink(const QVariant &value) const
{
    // Undefined arrives from QML as an invalid variant and null as a null one. Both end here,
    // before toString() could turn them into an empty link and bring up the refusal message.
    if (!value.isValid() || value.isNull())
        return {};
    const QString link = value.toString();
    const std::optional<QUrl> url = links::webURL(link);
    if (!url) {
        // The log gets a reason but not the refused link itself.
        qCWarning(lcBlocks, "link refused reason=not_web_url");
        return links::refusedMessage();
    }
    // A failed opening is logged by host alone, which keeps the path and query out of the log. It
    // still returns the empty string, so an empty result means "not refused", not "opened".
    if (!LinkOpener::instance()->openUrl(*url))
        qCWarning(lcBlocks, "link open failed host=%s", qPrintable(url->host()));
    return {};
}
