#include "richwriter.h"

#include "exportstyle.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QtMath>

#include <utility>

namespace exportdoc {

namespace {

// Qt marks every item of a text list dirty each time one joins it, so a list
// costs the square of its length to build; a numbered list runs on past this
// many items as paragraphs indented as its items, numbered in their text, and
// a bulleted one in a new list of the same look.
constexpr qint64 kMaxTextListItems = 500;

// Whether a numbered list's items are numbered in their text: Qt's text
// lists number from 1 (the HTML they are copied as too), so a list that
// starts at any other number, or runs on past kMaxTextListItems, is
// paragraphs indented as its items, each with its number in its text.
bool numberedInText(const OpenList &list)
{
    return list.ordered && (list.start != 1 || list.items > kMaxTextListItems);
}

// A table is written in pieces of this many rows, each a table of its own
// under the one before: Qt lays out and paints a table whole, and merges a
// row's missing cells into one at a cost that grows with its table, so a
// table of a few thousand rows in one piece would cost the square of its
// length. The first piece has the header row; on pages, the header row is
// written again at the top of each page the table goes on to
// (RichWriter::cutAtPage).
constexpr qsizetype kRowsPerPiece = 48;

// The characters written between two steps, outside tables.
constexpr qsizetype kStepCharacters = 32768;

// Line breaks inside one paragraph stay line breaks, not new paragraphs.
QString inBlock(QStringView text)
{
    QString out = text.toString();
    out.replace(u'\n', QChar::LineSeparator);
    return out;
}

QTextCharFormat charFormat(const style::Block &look)
{
    QTextCharFormat format;
    format.setFontFamilies({style::familyName(look.family)});
    format.setFontPointSize(look.pointSize);
    format.setFontWeight(look.weight);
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

// The format of a run: its paragraph's, changed by each of its styles.
QTextCharFormat spanFormat(const QTextCharFormat &base, const Span &span)
{
    QTextCharFormat format = base;
    for (const run::Style style : run::kAll) {
        if (!(span.styles & style))
            continue;
        const style::Run look = style::runOf(style);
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

// Starts a new block at the end, or reuses the document's first one while it is empty.
void startBlock(QTextCursor &cursor, const QTextBlockFormat &block, const QTextCharFormat &chars)
{
    const QTextBlock current = cursor.block();
    if (current == cursor.document()->firstBlock() && current.length() == 1 && !current.textList() &&
        !cursor.currentTable()) {
        cursor.setBlockFormat(block);
        cursor.setBlockCharFormat(chars);
        cursor.setCharFormat(chars);
        return;
    }
    cursor.insertBlock(block, chars);
}

QTextListFormat::Style bulletStyle(int depth)
{
    switch (style::bullet(depth)) {
        case style::Bullet::disc:
            return QTextListFormat::ListDisc;
        case style::Bullet::circle:
            return QTextListFormat::ListCircle;
        case style::Bullet::square:
            return QTextListFormat::ListSquare;
    }
    return QTextListFormat::ListDisc;
}

}  // namespace

qreal pageStride(qreal pageHeight)
{
    return std::floor(pageHeight * 64) / 64;
}

int pageOf(qreal top, qreal pageHeight)
{
    return qFloor((top + kPageEdge) / pageStride(pageHeight));
}

RichWriter::RichWriter(QTextCursor &cursor, Step step) : m_cursor(cursor), m_step(std::move(step)) {}

void RichWriter::wrote(qsizetype characters)
{
    m_written += characters;
    if (m_written >= kStepCharacters)
        endStep();
}

void RichWriter::endStep()
{
    m_written = 0;
    if (m_step && !m_step())
        m_stopped = true;
}

void RichWriter::paragraph(Para kind, int level, const Spans &spans)
{
    if (m_stopped)
        return;
    qsizetype characters = 1;
    for (const Span &span : spans)
        characters += span.text.size();
    if (kind == Para::item && !m_textLists.isEmpty()) {
        item(spans);
        wrote(characters);
        return;
    }
    const style::Block look = style::block(kind, level);
    QTextBlockFormat block = blockFormat(look);
    switch (kind) {
        case Para::title:
        case Para::heading:
            block.setHeadingLevel(level);
            break;
        case Para::quote:
            block.setProperty(QTextFormat::BlockQuoteLevel, 1);
            break;
        case Para::code:
            block.setNonBreakableLines(true);
            break;
        case Para::secondary:
        case Para::speaker:
        case Para::body:
        case Para::item:
            break;
    }
    const QTextCharFormat chars = charFormat(look);
    startBlock(m_cursor, block, chars);
    insertSpans(m_cursor, spans, chars);
    wrote(characters);
}

void RichWriter::openList(OpenLists lists)
{
    m_textLists.resize(qsizetype(lists.size()) - 1);
    m_textLists.append(nullptr);
}

void RichWriter::closeList(OpenLists lists)
{
    m_textLists.resize(qsizetype(lists.size()) - 1);
}

void RichWriter::openItem(OpenLists lists)
{
    m_item = lists.back();
}

// An item of the list at the depth of the last open one.
void RichWriter::item(const Spans &spans)
{
    const int depth = int(m_textLists.size()) - 1;
    QTextList *&list = m_textLists.last();
    const style::Block look = style::block(Para::item);
    const QTextCharFormat chars = charFormat(look);
    QTextBlockFormat block = blockFormat(look);
    if (numberedInText(m_item)) {
        // The number hangs before the indent, where a list's number stands.
        const QString number = QString::number(m_item.number()) + QStringLiteral(". ");
        block.setIndent(depth + 1);
        block.setTextIndent(-QFontMetricsF(chars.font()).horizontalAdvance(number));
        startBlock(m_cursor, block, chars);
        m_cursor.insertText(number, chars);
        list = nullptr;
        insertSpans(m_cursor, spans, chars);
        return;
    }
    startBlock(m_cursor, block, chars);
    if (list && list->count() < kMaxTextListItems) {
        list->add(m_cursor.block());
    } else {
        QTextListFormat format;
        format.setStyle(m_item.ordered ? QTextListFormat::ListDecimal : bulletStyle(depth));
        format.setIndent(depth + 1);
        list = m_cursor.createList(format);
    }
    insertSpans(m_cursor, spans, chars);
}

void RichWriter::openTable(const QList<Spans> &header)
{
    m_header = header;
    m_rows.clear();
    m_pieces = 0;
}

// The cells a row lacks are one cell that spans the rest of its piece.
void RichWriter::tableRow(const QList<Spans> &cells, qsizetype)
{
    if (m_stopped || m_header.isEmpty())
        return;
    m_rows.append(cells);
    if (m_rows.size() >= kRowsPerPiece) {
        writePiece(false);
        endStep();
    }
}

void RichWriter::closeTable()
{
    if (!m_stopped && !m_header.isEmpty()) {
        if (m_pieces == 0 || !m_rows.isEmpty())
            writePiece(true);
        // On pages, the last piece (also one a full piece of rows wrote) is
        // laid out and cut at a page too, and the rows it leaves written under
        // the header on the next page.
        while (m_placed.table && !m_stopped) {
            endStep();
            if (m_stopped)
                break;
            cutAtPage();
            if (m_rows.isEmpty() && m_headNext == HeadNext::no)
                break;
            writePiece(true);
        }
    }
    m_header.clear();
    m_rows.clear();
    m_widths.clear();
    m_placed = {};
    m_headNext = HeadNext::no;
}

// The widths of the columns of a table in more than one piece, the same in
// each piece so that their columns line up: each column's share of the
// width follows the longest text in it among the header and the first
// piece's rows, within bounds.
QList<QTextLength> RichWriter::pieceWidths() const
{
    QList<qreal> weights(m_header.size(), 0);
    const auto measure = [&weights](const QList<Spans> &cells) {
        for (qsizetype c = 0; c < std::min(cells.size(), weights.size()); ++c) {
            qsizetype length = 0;
            for (const Span &span : cells.at(c))
                length += span.text.size();
            weights[c] = std::max(weights[c], qreal(length));
        }
    };
    measure(m_header);
    for (const QList<Spans> &cells : m_rows)
        measure(cells);
    qreal total = 0;
    for (qreal &weight : weights) {
        weight = std::clamp<qreal>(weight, 4, 40);
        total += weight;
    }
    QList<QTextLength> widths;
    for (const qreal weight : weights)
        widths.append(QTextLength(QTextLength::PercentageLength, 100 * weight / total));
    return widths;
}

// The next piece of the table, of the rows not yet written. The first has the
// header row. On pages, each piece of a table in pieces is looked at once it
// is laid out, and cut where a page begins (cutAtPage): the rows it leaves go
// in the next piece, under the header row on the next page.
void RichWriter::writePiece(bool last)
{
    cutAtPage();
    const bool first = m_pieces == 0;
    if (first && !last)
        m_widths = pieceWidths();
    const HeadNext head = std::exchange(m_headNext, HeadNext::no);
    if (head != HeadNext::no) {
        QList<QList<Spans>> rows = std::exchange(m_rows, {});
        insertPiece(true, head == HeadNext::onNewPage);
        m_rows = std::move(rows);
    }
    // At most a piece's rows: with those a page left they may be more.
    QList<QList<Spans>> later;
    if (m_rows.size() > kRowsPerPiece) {
        later = m_rows.sliced(kRowsPerPiece);
        m_rows.resize(kRowsPerPiece);
    }
    const QList<QList<Spans>> rows = m_rows;
    QTextTable *made = insertPiece(first, false);
    m_rows = std::move(later);
    if (m_step && m_cursor.document()->pageSize().height() > 0 && !m_widths.isEmpty())
        m_placed = {made, rows, first, head != HeadNext::no};
}

// The last piece written, laid out, that runs over the end of the page it
// starts on is cut there: its rows from the first that is not wholly on that
// page are taken out, to go before the rows not yet written, under the header
// row at the top of the next page. A piece no row of which fits on its page
// goes there whole. So each page of a long table starts with its header, and
// each row is on one page (but a row taller than a page).
void RichWriter::cutAtPage()
{
    const Placed placed = std::exchange(m_placed, {});
    QTextTable *piece = placed.table;
    if (!piece)
        return;
    QTextDocument *document = m_cursor.document();
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    const qreal pageHeight = document->pageSize().height();
    // The page the piece starts on: that of the end of what is above it, or
    // the one the line above it begins.
    const QTextBlock above = piece->firstCursorPosition().block().previous();
    const int page = pageOf(layout->blockBoundingRect(above).top() - (placed.newPage ? 0 : 1), pageHeight);
    if (pageOf(layout->frameBoundingRect(piece).bottom() - 1, pageHeight) == page)
        return;
    const int rows = piece->rows();
    const int columns = piece->columns();
    const int headerRows = placed.headed ? 1 : 0;
    int cut = rows;
    for (int r = 0; r < rows && cut == rows; ++r) {
        for (int c = 0; c < columns;) {
            const QTextTableCell cell = piece->cellAt(r, c);
            const QTextBlock last = cell.lastCursorPosition().block();
            const QTextLayout *lines = last.layout();
            qreal top = layout->blockBoundingRect(last).top();
            if (lines && lines->lineCount() > 0)
                top += lines->lineAt(lines->lineCount() - 1).y();
            if (pageOf(top, pageHeight) != page) {
                cut = r;
                break;
            }
            c += std::max(1, cell.columnSpan());
        }
    }
    if (cut == rows)
        return;
    if (cut <= headerRows) {
        // Not one of its rows fits on the page: it goes to the next whole,
        // or, when it already begins a page, its first row is taller than a
        // page and stays.
        if (placed.newPage)
            return;
        cut = headerRows;
    }
    bool onNext = false;
    if (cut == headerRows) {
        // All its rows go, and the table with them.
        piece->removeRows(0, rows);
    } else {
        // What is left may end a little into the next page (its last row's
        // padding and border): the header goes there, on its own. Where it
        // ends is read before the rows go, from the rows as they are laid
        // out: below the text of its last row as the table is below the text
        // of the last row it has now.
        const auto textBottom = [&](int r) {
            qreal bottom = 0;
            for (int c = 0; c < columns;) {
                const QTextTableCell cell = piece->cellAt(r, c);
                bottom = std::max(bottom, layout->blockBoundingRect(cell.lastCursorPosition().block()).bottom());
                c += std::max(1, cell.columnSpan());
            }
            return bottom;
        };
        const qreal below = layout->frameBoundingRect(piece).bottom() - textBottom(rows - 1);
        onNext = pageOf(textBottom(cut - 1) + below, pageHeight) > page;
        piece->removeRows(cut, rows - cut);
    }
    m_cursor.movePosition(QTextCursor::End);
    m_rows = placed.rows.mid(cut - headerRows) + m_rows;
    m_headNext = onNext ? HeadNext::here : HeadNext::onNewPage;
}

// A piece of the table is made in one change: cell by cell, Qt would take in
// each cell's text as a change of its own. A row's missing cells are one
// cell that spans them. A table in one piece has the widths Qt gives its
// columns; in more, each piece has the same. A piece `headed` has the header
// row first; one that begins a `newPage` starts the next page.
QTextTable *RichWriter::insertPiece(bool headed, bool newPage)
{
    qsizetype columns = m_header.size();
    const bool first = m_pieces++ == 0;
    QList<QTextLength> widths = m_widths;
    if (!headed && !widths.isEmpty()) {
        // A later piece has the columns its rows fill and one for the rest,
        // as wide as the columns it stands for: a row of one cell under a
        // wide header costs one cell and the rest, not the header's width.
        qsizetype filled = 1;
        for (const QList<Spans> &cells : std::as_const(m_rows))
            filled = std::max(filled, cells.size());
        if (filled + 1 < columns) {
            qreal rest = 0;
            for (qsizetype c = filled; c < columns; ++c)
                rest += widths.at(c).rawValue();
            widths.resize(filled);
            widths.append(QTextLength(QTextLength::PercentageLength, rest));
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
    if (headed)
        format.setHeaderRowCount(1);
    const style::Block body = style::block(Para::body);
    if (first) {
        startBlock(m_cursor, blockFormat(body), charFormat(body));
    } else {
        // The piece goes right under the one before: the line between them
        // has no height.
        QTextBlockFormat between;
        between.setLineHeight(0, QTextBlockFormat::FixedHeight);
        between.setTopMargin(0);
        between.setBottomMargin(0);
        if (newPage)
            between.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCharFormat tiny = charFormat(body);
        tiny.setFontPointSize(0.5);
        m_cursor.setBlockFormat(between);
        m_cursor.setBlockCharFormat(tiny);
    }
    const qsizetype headerRows = headed ? 1 : 0;
    m_cursor.beginEditBlock();
    QTextTable *made = m_cursor.insertTable(int(m_rows.size() + headerRows), int(columns), format);
    const auto fill = [&](qsizetype r, const QList<Spans> &cells, bool header) {
        const QTextCharFormat chars = charFormat(style::cell(header));
        for (qsizetype c = 0; c < std::min(cells.size(), columns); ++c) {
            QTextCursor cell = made->cellAt(int(r), int(c)).firstCursorPosition();
            insertSpans(cell, cells.at(c), chars);
        }
    };
    if (headed)
        fill(0, m_header, true);
    for (qsizetype r = 0; r < m_rows.size(); ++r)
        fill(r + headerRows, m_rows.at(r), false);
    for (qsizetype r = 0; r < m_rows.size(); ++r) {
        const qsizetype filled = m_rows.at(r).size();
        if (filled + 1 < columns)
            made->mergeCells(int(r + headerRows), int(filled), 1, int(columns - filled));
    }
    m_cursor.endEditBlock();
    m_cursor.movePosition(QTextCursor::End);
    m_rows.clear();
    return made;
}

void RichWriter::rule()
{
    if (m_stopped)
        return;
    const style::Block body = style::block(Para::body);
    QTextBlockFormat rule = blockFormat(body);
    rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
    startBlock(m_cursor, rule, charFormat(body));
}

}  // namespace exportdoc
