#pragma once

// The parts an export is written from (exportwalk.h gives them in order): a
// paragraph of a kind, made of runs of text with their styles.

#include "markdowninline.h"

#include <QList>
#include <QString>

#include <span>

namespace exportdoc {

// The kinds of paragraph.
enum class Para {
    title,      // the conversation's title
    secondary,  // the matter and the time of export
    speaker,    // "You · 14/03/2025 10:00"
    body,
    heading,  // an answer's heading, of a level from 1 to 6
    code,     // a code block: its text as it is
    quote,
    item,  // the text of a list item
};

// The styles of a run, flags: InlineRun's code, strong and emphasis, and these.
namespace run {
enum Style : quint8 {
    code = InlineRun::Code,
    strong = InlineRun::Strong,
    emphasis = InlineRun::Emphasis,
    secondary = 0x10,  // the grey of times and notes
    label = 0x20,      // the semibold of a small label
    link = 0x40,       // a link to the run's web address
    raised = 0x80,     // a mark set above the line ("2019<sup>1,2</sup>")
    lowered = 0x08,    // a mark set below it
};
// Every style, in the order writers nest them (outermost first).
inline constexpr Style kAll[] = {link, raised, lowered, secondary, label, strong, emphasis, code};
}  // namespace run

// A run of text with its styles and, with run::link, the web address it
// links to (encoded).
struct Span {
    QString text;
    quint8 styles = 0;
    QString href;
};
using Spans = QList<Span>;

// An open list, as the walk keeps them: a writer is told the lists open
// around each list or item it opens or closes, outermost first, the last
// being its own (its depth is their count less one).
struct OpenList {
    bool ordered = false;
    qint64 start = 0;  // a numbered list's first number, as written
    qint64 items = 0;  // its items so far, the open one among them
    // The number of its open item.
    qint64 number() const { return start + items - 1; }
};
using OpenLists = std::span<const OpenList>;

}  // namespace exportdoc
