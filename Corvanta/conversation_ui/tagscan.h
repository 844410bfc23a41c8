#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// The tag scan: what of an answer's tags a reader sees, before its blocks are
// read (markdownparser.h reads the blocks). Every function is pure and may run
// on any thread.
namespace MarkdownView {

// Whether a text is whole or still streaming in: while it streams, a section
// opened before the answer's own text whose closing tag has not come yet, and
// a tag still being written at the end, are held back.
enum class TextState { Complete, Streaming };
inline TextState textState(bool streaming)
{
    return streaming ? TextState::Streaming : TextState::Complete;
}

// The text a reader sees, before its blocks are read. Tags are read outside
// code: what a CommonMark reader takes for code (fenced blocks of backticks or
// tildes, indented blocks, code spans, also over several lines of a paragraph)
// and this app's own "```" blocks are left exactly as written, and a tag in
// code neither opens nor closes anything. Outside code:
//  - the tags of an element of HTML (any case, with or without attributes) go
//    and its words stay, as a browser shows them: the tags of a block element
//    (<p>, <li>, <td>, <div> …) and <br> keep the words on either side apart
//    with a space, never a line break, so that a table's line stays one line.
//    An opening tag that needs a closing tag and has none (a placeholder such
//    as "<address>" in a draft) stays as typed, and so does the tag of an
//    element that has no words (<img>, <input> …);
//  - a short <sup> or <sub> becomes raised or lowered characters where every
//    character has such a form, and otherwise stays as "<sup>…</sup>"
//    ("<sub>…</sub>"), written plainly, for the inline reader to raise; marks
//    written one after another become one mark, apart by commas;
//  - a tagged section "<name>…</name>" of a lower-case name that is no element
//    of HTML, without attributes, goes whole, over several lines too, up to
//    the first closing tag of its name outside code (the service's own notes,
//    such as <thinking>);
//  - while the text streams, a section still open before the answer's own
//    text has begun hides what follows it, and so does a tag still being
//    written at the very end; any other tag left open shows as typed until its
//    closing tag comes;
//  - other tags (upper-case names or attributes on a name that is no element
//    of HTML, stray closing tags of such names) stay.
// Then whitespace and line breaks are trimmed at both ends.
QString preprocess(QStringView raw, TextState state = TextState::Complete);

// Whether `name` is an element of HTML, current or obsolete, in any case.
bool isHtmlElement(QStringView name);

// Whether `name` is an inline element of HTML whose tags go without keeping
// the words around them apart (b, i, u, em, strong, sup, sub, s, del, ins,
// mark, small, span …), in any case.
bool isFormattingTag(QStringView name);

}  // namespace MarkdownView

// The scan's parts shared with MarkdownStreamParser, which scans again only
// the tail of a growing text.
namespace markdown_detail {

// Where code stands at the start of a raw line: the fences open (CommonMark's
// and this app's, which differ), and what decides whether an indented line is
// code.
struct CodeState {
    char16_t fence = 0;       // the open CommonMark fence's character, 0 when none is open
    qint32 fenceLength = 0;   // and its length
    bool appFence = false;    // this app's "```" block is open
    bool paragraph = false;   // the line before continues a paragraph: an indented line is none
    qint32 listContent = -1;  // the content column of the open list item, -1 when none
    bool afterBlank = false;  // the line before is blank
    bool blankSoFar = true;   // the raw text before holds only whitespace
    bool operator==(const CodeState &) const = default;
};

// Where the tag scan stands: at a line start, or within a long line, from
// which scanning again gives the same output.
struct TagScanState {
    qsizetype raw = 0;       // the next raw character to read
    qsizetype out = 0;       // the size of the output there
    CodeState code;          // code at the start of raw's line
    bool blankSoFar = true;  // the output holds only whitespace: the trimmed text starts later
    bool separate = false;   // a tag that went keeps the words on either side apart
    // Within a line: raw lies inside a paragraph's line that no longer text
    // can read otherwise, with no run of backticks before it left open.
    bool withinLine = false;
    CodeState after;      // then: code at the start of the next line
    bool single = false;  // then: the line is a paragraph of its own (a heading, a table's line)
};

// An opening tag with no closing tag in the text scanned so far (a section, or
// an element of HTML kept as typed), the name its closing tag is found by, and
// the scan's state at the start of a line at or before it.
struct OpenTag {
    TagScanState at;
    QString name;
};

// What a scan met that a longer text may decide otherwise.
struct TagScanRecord {
    // Where to scan again from, in order: raw line starts, and points along a
    // long line every kResumeStep characters where everything before is
    // decided for good (no tag read ran into the end of the text, no run of
    // backticks waits for its closing run).
    QList<TagScanState> lineStarts;
    QList<OpenTag> unclosed;  // tags still open, kept as text or hiding the rest
    // Opening tags of HTML that went because their closing tag follows, with
    // where it stands: a run of backticks that pairs anew may put it in code.
    QList<std::pair<TagScanState, qsizetype>> closedLater;
    bool hiddenForGood = false;  // streaming: the rest is held back by a section opened before the
                                 // answer's text, and only its closing tag can show more
};

// Copies raw[from.raw…] into `out` (truncated to from.out first) by the rule of
// MarkdownView::preprocess, without its trimming. Records what it met when
// `record` is given.
void stripTags(QStringView raw, TagScanState from, QString &out, MarkdownView::TextState state, TagScanRecord *record);

// The name a closing tag at text[at] ("</") is looked up by in
// OpenTag::name, and the end of the tag; an empty name when there is no
// closing tag there.
QString closingTagKey(QStringView text, qsizetype at, qsizetype *end = nullptr);

// The longest a tag may be: a longer one is no tag, and its characters stay
// text. It bounds the work each "<" can cost.
inline constexpr qsizetype kMaxTagLength = 1024;

// How far apart the scan's resume points within one line are: a long line
// streamed in pieces is scanned again from the last of them, not from its start.
inline constexpr qsizetype kResumeStep = 256;

bool isWhitespaceOrLineBreak(QChar c);  // what the preprocessing trims

}  // namespace markdown_detail
