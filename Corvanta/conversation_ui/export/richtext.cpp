/*
 * Turns the export's looks into Qt text formats and writes paragraphs and tables with them at a
 * cursor the caller holds. The writing builds up in steps: a block look gives a paragraph's
 * formats, each run's styles are laid over its text format, and the table code uses both for its
 * lead line and its cells. Nothing is remembered here between calls; what must last is stored in
 * the document as block properties. The keep-with-next mark set when a block format is made is
 * what the page-break code later walks up by, and that code also needs a page size set, since it
 * compares line positions in the layout.
 */
#include "richtext.h"

#include "pagegeometry.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>

namespace exportdoc {

namespace {

// Where a paragraph's first (or last) line starts, from the top of the document.
qreal lineTop(QAbstractTextDocumentLayout *layout, const QTextBlock &block, bool last)
{
    const QTextLayout *lines = block.layout();
    const qreal top = layout->blockBoundingRect(block).top();
    // The fallback for a paragraph with no lines laid out: its own top stands for both its first
    // and its last line.
    if (!lines || lines->lineCount() == 0)
        return top;
    // A line's y counts from its paragraph, so the paragraph's top is added to get a place in the
    // document.
    return top + lines->lineAt(last ? lines->lineCount() - 1 : 0).y();
}

}  // namespace

bool startPageWithKept(QTextDocument &document, QTextBlock kept)
{
    // Climbs to the first of the run: for a heading under a speaker line, both marked, `kept` ends
    // as the speaker line, so the break does not part them.
    while (kept.previous().isValid() && kept.previous().blockFormat().boolProperty(kKeepWithNextProperty))
        kept = kept.previous();
    const QTextBlock above = kept.previous();
    if (!above.isValid() || (kept.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore))
        return false;
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    const qreal pageHeight = document.pageSize().height();
    // The paragraph above may itself run over several pages, so its last line is what counts: only
    // if that shares a page with the first kept line is there something to break away from.
    if (pageOf(lineTop(layout, above, true), pageHeight) != pageOf(lineTop(layout, kept, false), pageHeight))
        return false;
    QTextBlockFormat format = kept.blockFormat();
    format.setPageBreakPolicy(format.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
    QTextCursor(kept).setBlockFormat(format);
    document.markContentsDirty(kept.position(), document.characterCount() - kept.position());
    return true;
}

QString inBlock(QStringView text)
{
    QString out = text.toString();
    // One character replaces one, so the text's length and the offsets in it stay as they were.
    out.replace(u'\n', QChar::LineSeparator);
    return out;
}

QTextCharFormat charFormat(const style::Block &look)
{
    QTextCharFormat format;
    format.setFontFamilies({style::familyName(look.family)});
    format.setFontPointSize(look.pointSize);
    format.setFontWeight(look.weight);
    // The usual text colour is left unset, so such text carries no foreground of its own.
    if (look.colour != style::kText)
        format.setForeground(QColor(look.colour));
    return format;
}

QTextBlockFormat blockFormat(const style::Block &look)
{
    QTextBlockFormat format;
    format.setTopMargin(look.top);
    format.setBottomMargin(look.bottom);
    if (look.left > 0)
        format.setLeftMargin(look.left);
    if (look.background)
        format.setBackground(QColor(*look.background));
    if (look.keepWithNext)
        format.setProperty(kKeepWithNextProperty, true);
    return format;
}

QTextCharFormat spanFormat(const QTextCharFormat &base, const Span &span)
{
    // Starts from the paragraph's format and lays the styles on in the order of run::kAll, so
    // where two of them set a family, colour or background, the later one wins.
    QTextCharFormat format = base;
    for (const run::Style style : run::kAll) {
        if (!(span.styles & style))
            continue;
        const style::Run look = style::runOf(style);
        if (look.script)
            format.setVerticalAlignment(look.script > 0 ? QTextCharFormat::AlignSuperScript
                                                        : QTextCharFormat::AlignSubScript);
        // The heavier weight wins: a run of 600 in a paragraph of 700 stays 700, so emphasis does
        // not make a heading lighter.
        if (look.weight)
            format.setFontWeight(std::max(*look.weight, format.fontWeight()));
        if (look.italic)
            format.setFontItalic(true);
        if (look.underline)
            format.setFontUnderline(true);
        if (look.family)
            format.setFontFamilies({style::familyName(*look.family)});
        if (look.colour)
            format.setForeground(QColor(*look.colour));
        if (look.background)
            format.setBackground(QColor(*look.background));
        // The target belongs to the span, not to the look, so it is set here by the style itself.
        if (style == run::link) {
            format.setAnchor(true);
            format.setAnchorHref(span.href);
        }
    }
    return format;
}

void insertSpans(QTextCursor &cursor, const Spans &spans, const QTextCharFormat &base)
{
    for (const Span &span : spans)
        cursor.insertText(inBlock(span.text), spanFormat(base, span));
}

void startBlock(QTextCursor &cursor, const QTextBlockFormat &block, const QTextCharFormat &chars)
{
    const QTextBlock current = cursor.block();
    // A length of 1 is the paragraph's separator alone, so it is empty. An empty list item counts
    // as written content and is not taken over.
    if (current == cursor.document()->firstBlock() && current.length() == 1 && !current.textList() &&
        !cursor.currentTable() && !current.blockFormat().hasProperty(kGoesOnProperty)) {
        cursor.setBlockFormat(block);
        // The block's character format is that of the empty paragraph itself; the cursor's, set
        // next, is what text inserted after this takes.
        cursor.setBlockCharFormat(chars);
        cursor.setCharFormat(chars);
        return;
    }
    cursor.insertBlock(block, chars);
}

// Changes the paragraph the cursor is in and inserts none, so the cursor must already stand on an
// empty one. The line height of 0 has to come in `format`; only the small text size is set here.
void setHiddenLine(QTextCursor &cursor, const QTextBlockFormat &format, const QTextCharFormat &chars)
{
    QTextCharFormat tiny = chars;
    tiny.setFontPointSize(kHiddenLinePointSize);
    cursor.setBlockFormat(format);
    cursor.setBlockCharFormat(tiny);
}

QTextTable *insertTable(QTextCursor &at, const TableCells &cells, TableLead lead)
{
    const QList<QList<Spans>> &rows = *cells.rows;
    // Without a header the widths alone tell how many columns there are, so a table without one
    // must come with widths.
    qsizetype columns = cells.header ? cells.header->size() : cells.widths.size();
    QList<QTextLength> widths = cells.widths;
    if (!cells.header && !widths.isEmpty()) {
        qsizetype filled = 1;
        for (const QList<Spans> &row : rows)
            filled = std::max(filled, row.size());
        // Folds the columns no row reaches into one. With widths 10, 20, 30, 40, 50 and rows of at
        // most 2 cells, `filled` is 2, the rest is 30 + 40 + 50 = 120, and the table gets 3
        // columns of 10, 20, 120. With 4 filled, one column is left over and there is nothing to
        // fold.
        if (filled + 1 < columns) {
            // The widths are of one unit (the pager's are fixed pixels): the
            // rest's is theirs summed, in that unit.
            const QTextLength::Type unit = widths.at(filled).type();
            qreal rest = 0;
            for (qsizetype c = filled; c < columns; ++c)
                rest += widths.at(c).rawValue();
            widths.resize(filled);
            widths.append(QTextLength(unit, rest));
            columns = filled + 1;
        }
    }
    QTextTableFormat format;
    if (!widths.isEmpty())
        format.setColumnWidthConstraints(widths);
    format.setTopMargin(0);
    format.setBottomMargin(0);
    format.setBorder(style::kTableBorder);
    format.setBorderBrush(QColor(style::kTableBorderColour));
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderCollapse(true);
    format.setCellPadding(style::kCellPadding);
    format.setCellSpacing(0);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    if (cells.header)
        format.setHeaderRowCount(1);
    const style::Block body = style::block(Para::body);
    if (lead == TableLead::paragraph) {
        startBlock(at, blockFormat(body), charFormat(body));
    } else {
        // No paragraph is added for these leads: the line the cursor stands on, such as the one
        // left after the table before, becomes the hidden line.
        QTextBlockFormat between;
        between.setLineHeight(0, QTextBlockFormat::FixedHeight);
        between.setTopMargin(0);
        between.setBottomMargin(0);
        if (lead == TableLead::newPage)
            between.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        setHiddenLine(at, between, charFormat(body));
    }
    const int headerRows = cells.header ? 1 : 0;
    at.beginEditBlock();
    QTextTable *made = at.insertTable(int(rows.size()) + headerRows, int(columns), format);
    const auto fill = [&](int r, const QList<Spans> &row, bool isHeader) {
        const QTextCharFormat chars = charFormat(style::cell(isHeader));
        // Cells past the last column are dropped; a shorter row leaves its last cells empty for
        // the merge below.
        for (qsizetype c = 0; c < std::min(row.size(), columns); ++c) {
            QTextCursor cell = made->cellAt(r, int(c)).firstCursorPosition();
            insertSpans(cell, row.at(c), chars);
        }
    };
    if (cells.header)
        fill(0, *cells.header, true);
    for (qsizetype r = 0; r < rows.size(); ++r)
        fill(int(r) + headerRows, rows.at(r), false);
    // From the last row up: a merge shifts the table's list of cells after
    // the row, which is short there.
    for (qsizetype r = rows.size() - 1; r >= 0; --r) {
        const qsizetype filled = rows.at(r).size();
        // A single missing cell needs no merge. In 5 columns, a row of 2 cells has its columns 2
        // to 4 merged into one cell, and an empty row becomes one cell across all 5.
        if (filled + 1 < columns)
            made->mergeCells(int(r) + headerRows, int(filled), 1, int(columns - filled));
    }
    at.endEditBlock();
    // The table's last position is still inside it; one further is the paragraph that a
    // QTextDocument keeps after each table, where the next piece or paragraph goes on.
    at.setPosition(made->lastPosition() + 1);
    return made;
}

}  // namespace exportdoc
