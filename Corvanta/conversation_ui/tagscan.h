#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// The tag scan: what of an answer's tags a reader sees, before its blocks are
// read (markdownparser.h reads the blocks). Every function is pure and may run
// on any thread.
namespace MarkdownView {

// Whether a text is whole or still streaming in: while it streams, a section
// whose closing tag has not come yet, and a tag still being written at the
// end, are held back.
enum class TextState { Complete, Streaming };
inline TextState textState(bool streaming)
{
    return streaming ? TextState::Streaming : TextState::Complete;
}

// The text a reader sees, before its blocks are read: tags are read outside
// code (fenced blocks, and code spans that close on their line, are left
// exactly as written) and
//  - a formatting tag of HTML's inline elements (<b>, <u>, <sup>, <span
//    class="x">, </em> …, any case, with or without attributes) goes and its
//    words stay;
//  - a tagged section "<name>…</name>" of any other lower-case name, without
//    attributes, goes whole, over several lines too, up to the first closing
//    tag of its name (the service's own notes, such as <thinking>);
//  - while the text streams, a section still open at the start of a line, or
//    on the last line, hides what follows it, and so does a tag still being
//    written at the very end; once complete, an unclosed tag stays as text;
//  - other tags (upper-case or with attributes, stray closing tags) stay.
// Then whitespace and line breaks are trimmed at both ends.
QString preprocess(QStringView raw, TextState state = TextState::Complete);

// Whether `name` is an inline element of HTML whose words belong to the text
// (b, i, u, em, strong, sup, sub, s, del, ins, mark, small, span …), in any case.
bool isFormattingTag(QStringView name);

}  // namespace MarkdownView

// The scan's parts shared with MarkdownStreamParser, which scans again only
// the tail of a growing text.
namespace markdown_detail {

// Where the tag scan stands: at a line start, or at a section's opening tag.
// Resuming from a saved state gives the same output as scanning on.
struct TagScanState {
    qsizetype raw = 0;        // the next raw character to read
    qsizetype out = 0;        // the size of the output there
    bool inFence = false;     // inside a fenced code block
    bool blankSoFar = true;   // the output holds only whitespace: the trimmed text starts later
    bool afterBreak = false;  // the output's last character is a line feed
};

// A section's opening tag with no closing tag in the text scanned so far, and
// the scan's state at its "<".
struct OpenTag {
    TagScanState at;
    QString name;
};

// What a scan met that a longer text may decide otherwise.
struct TagScanRecord {
    QList<TagScanState> lineStarts;  // each raw line start reached outside a section, in order
    QList<OpenTag> unclosed;         // sections still open, kept as text or hiding the rest
    bool hiddenForGood = false;      // streaming: the rest is held back by a section opened at a
                                     // line start, and only its closing tag can show more
};

// Copies raw[from.raw…] into `out` (truncated to from.out first) by the rule of
// MarkdownView::preprocess, without its trimming. Records what it met when
// `record` is given.
void stripTags(QStringView raw, TagScanState from, QString &out, MarkdownView::TextState state, TagScanRecord *record);

// Whether a character is a lower-case tag name's first or following character.
inline bool isTagNameStart(QChar c)
{
    return c >= u'a' && c <= u'z';
}
inline bool isTagNameChar(QChar c)
{
    return isTagNameStart(c) || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
}

bool isWhitespaceOrLineBreak(QChar c);  // what the preprocessing trims

}  // namespace markdown_detail
