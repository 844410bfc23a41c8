#pragma once

// Inline markdown read into runs of styled text; markdownrichtext.h sets them.

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// One run of inline markdown: text with the styles the markup gave it.
struct InlineRun {
    enum Style : quint8 {
        Code = 1,
        Strong = 2,
        Emphasis = 4,
        Strikethrough = 8,  // recognised, shown without styling of its own
        Raised = 16,        // a mark set above the line: "2019<sup>1,2</sup>"
        Lowered = 32,       // a mark set below it
    };
    QString text;
    quint8 styles = 0;
    QString link;  // the link target, empty when the run is no link

    bool has(Style style) const { return styles & style; }
    bool operator==(const InlineRun &) const = default;
};

// A link or an image of inline markdown where it stands: from its "[", "!["
// or "<" to its end, with its target and the text it shows.
struct InlineLink {
    qsizetype begin = 0;
    qsizetype end = 0;
    QString target;
    QString text;
    bool image = false;
};

namespace MarkdownView {

// CommonMark inline syntax (code spans, emphasis, strong emphasis,
// strikethrough, links, images, autolinks, escapes, entity references) with all
// whitespace kept, and the raised and lowered marks the tag scan writes
// ("<sup>1,2</sup>", "<sub>ij</sub>": those exact tags, on one line, around
// text with no "<"). Adjacent runs with the same styles are merged. Rejects text
// that is not valid UTF-16 (an unpaired surrogate).
std::optional<QList<InlineRun>> parseInline(QStringView text);

// The outermost links and images parseInline reads in `text`, in order; none
// when it rejects the text.
QList<InlineLink> inlineLinks(QStringView text);

// parseInline, or the whole text as one plain run when it is rejected.
QList<InlineRun> inlineRuns(QStringView text);

// The text a reader sees, without markup: what a screen reader reads. A raised
// mark reads "^(1,2)" and a lowered one "_(ij)", never joined to the number
// before it.
QString inlinePlainText(QStringView text);

}  // namespace MarkdownView
