#include "richwriter.h"

#include "exportstyle.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QtMath>

#include <map>
#include <utility>

namespace exportdoc {

namespace {

// Qt marks every item of a text list dirty each time one joins it, so a list
// costs the square of its length to build; a numbered list runs on past this
// many items as paragraphs indented as its items, numbered in their text, and
// a bulleted one in a new list of the same look.
constexpr qint64 kMaxTextListItems = 500;

// Whether a numbered list's items are numbered in their text: Qt's text
// lists number from 1, so a list that starts at any other number, or runs
// on past kMaxTextListItems, is paragraphs indented as its items, each with
// its number in its text.
bool numberedInText(const OpenList &list)
{
    return list.ordered && (list.start != 1 || list.items > kMaxTextListItems);
}

// On pages, a table is written in pieces of at most this many rows, each a
// table of its own under the one before: Qt lays out a table whole, each time
// a row joins it, so a table of a few thousand rows in one piece would cost
// the square of its length; and a piece is cut at its page once laid out
// (RichWriter::cutAtPage).
constexpr qsizetype kRowsPerPiece = 48;

// The characters written between two steps, outside tables.
constexpr qsizetype kStepCharacters = 32768;

// The characters written after a table of one piece before the step that
// lets it be cut at its page: the rows a cut leaves go in before all that
// follows, which is laid out again, so it is kept short; a step for each
// table would lay out the whole document each time.
constexpr qsizetype kPlaceCharacters = 2048;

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

// Starts a new block at the end, or reuses the document's first one while it
// is empty (but the line a document going on from another starts with).
void startBlock(QTextCursor &cursor, const QTextBlockFormat &block, const QTextCharFormat &chars)
{
    const QTextBlock current = cursor.block();
    if (current == cursor.document()->firstBlock() && current.length() == 1 && !current.textList() &&
        !cursor.currentTable() && !current.blockFormat().hasProperty(kGoesOnProperty)) {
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

RichWriter::RichWriter(QTextCursor &cursor, Paging paging, Step step)
    : m_cursor(cursor), m_paging(paging), m_step(std::move(step))
{
    Q_ASSERT(paging == Paging::none || m_step);
}

void RichWriter::wrote(qsizetype characters)
{
    m_written += characters;
    if (m_written >= (m_unplaced.isEmpty() ? kStepCharacters : kPlaceCharacters))
        endStep();
}

void RichWriter::endStep()
{
    m_written = 0;
    if (!m_step || m_stopped)
        return;
    if (!m_step())
        m_stopped = true;
    // What the tables placed now write is laid out at the next step, which a
    // piece of a table takes before it is cut.
    else
        placeWritten();
}

void RichWriter::finish()
{
    while (!m_unplaced.isEmpty() && !m_stopped)
        endStep();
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

namespace {

// What a column needs on a page, in the layout's pixels, its cell's padding
// and borders included: its widest word (a run of text with no place to break
// a line in it) and its longest cell on one line.
struct ColumnNeed {
    qreal word = 0;
    qreal line = 0;
};

// The widths of the cells' text in the document's fonts, as the layout
// measures them.
class CellMeasure {
public:
    explicit CellMeasure(const QTextDocument &document)
        : m_device(document.documentLayout()->paintDevice()), m_font(document.defaultFont())
    {
    }

    // Widens `need` to the cell's.
    void add(const Spans &cell, bool header, ColumnNeed &need)
    {
        // A cell's padding on each side, and its borders.
        const qreal edges = 2 * style::kCellPadding + 2 * style::kTableBorder;
        qreal line = 0;
        for (const Span &span : cell) {
            const QFontMetricsF &metrics = metricsOf(span, header);
            const QString text = inBlock(span.text);
            line += metrics.horizontalAdvance(text);
            QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
            qsizetype from = 0;
            for (qsizetype to = breaks.toNextBoundary(); to >= 0; to = breaks.toNextBoundary()) {
                const QString word = text.sliced(from, to - from).trimmed();
                need.word = std::max(need.word, metrics.horizontalAdvance(word) + edges);
                from = to;
            }
        }
        need.line = std::max(need.line, line + edges);
    }

private:
    const QFontMetricsF &metricsOf(const Span &span, bool header)
    {
        const int key = span.styles << 1 | (header ? 1 : 0);
        auto found = m_metrics.find(key);
        if (found == m_metrics.end()) {
            const QFont font = spanFormat(charFormat(style::cell(header)), span).font().resolve(m_font);
            found = m_metrics.emplace(key, m_device ? QFontMetricsF(font, m_device) : QFontMetricsF(font)).first;
        }
        return found->second;
    }

    QPaintDevice *m_device;
    QFont m_font;
    std::map<int, QFontMetricsF> m_metrics;
};

// The cells of `row` in `columns` (in order), up to the first it lacks.
QList<Spans> cellsIn(const QList<Spans> &row, const QList<qsizetype> &columns)
{
    QList<Spans> cells;
    for (const qsizetype c : columns) {
        if (c >= row.size())
            break;
        cells.append(row.at(c));
    }
    return cells;
}

// The widths of columns of those `needs` in a table `room` wide for its
// columns: each at least its widest word (or, where the words do not fit side
// by side, its share of the room by them). What is left goes to the columns
// whose longest cell would wrap, a like share each, the column that needs
// least first, so short cells stay on a line and long ones take the rest;
// what is left then goes to all by their longest cell.
QList<QTextLength> widthsFor(const QList<ColumnNeed> &needs, qreal room)
{
    qreal words = 0;
    for (const ColumnNeed &need : needs)
        words += need.word;
    QList<qreal> widths;
    for (const ColumnNeed &need : needs)
        widths.append(words > room ? need.word * room / words : need.word);
    qreal left = std::max(room - words, 0.0);
    QList<qsizetype> byGrowth;
    for (qsizetype c = 0; c < needs.size(); ++c)
        byGrowth.append(c);
    const auto growth = [&](qsizetype c) { return std::max(std::min(needs.at(c).line, room) - needs.at(c).word, 0.0); };
    std::stable_sort(byGrowth.begin(), byGrowth.end(), [&](qsizetype a, qsizetype b) { return growth(a) < growth(b); });
    for (qsizetype i = 0; i < byGrowth.size() && left > 0; ++i) {
        const qsizetype c = byGrowth.at(i);
        const qreal given = std::min(growth(c), left / qreal(byGrowth.size() - i));
        widths[c] += given;
        left -= given;
    }
    qreal total = 0;
    for (const qreal width : std::as_const(widths))
        total += width;
    QList<QTextLength> lengths;
    for (const qreal width : std::as_const(widths))
        lengths.append(QTextLength(QTextLength::PercentageLength, 100 * (width + left * width / total) / room));
    return lengths;
}

}  // namespace

void RichWriter::openTable(const QList<Spans> &header)
{
    m_header = header;
    m_rows.clear();
}

void RichWriter::tableRow(const QList<Spans> &cells, qsizetype)
{
    if (!m_stopped && !m_header.isEmpty())
        m_rows.append(cells);
}

void RichWriter::closeTable()
{
    if (!m_stopped && !m_header.isEmpty()) {
        if (m_paging == Paging::none) {
            insertPiece(m_cursor, &m_header, m_rows, {}, Start::table);
        } else {
            const QList<Columns> groups = columnGroups();
            for (const Columns &columns : groups) {
                if (m_stopped)
                    break;
                writeOnPages(columns);
            }
        }
    }
    m_header.clear();
    m_rows.clear();
}

// The columns of the open table as it goes on pages: all in one table where
// their widest words fit side by side on the page, else in groups that each
// fit beside the first column, which each group repeats, so that a row is
// known by it wherever it is read. Measuring a long table's cells takes a
// while: it is a step at times.
QList<RichWriter::Columns> RichWriter::columnGroups()
{
    const QTextDocument &document = *m_cursor.document();
    CellMeasure measure(document);
    const qsizetype count = m_header.size();
    QList<ColumnNeed> needs(count);
    for (qsizetype c = 0; c < count; ++c)
        measure.add(m_header.at(c), true, needs[c]);
    for (const Row &row : std::as_const(m_rows)) {
        qsizetype characters = 1;
        for (qsizetype c = 0; c < std::min(row.size(), count); ++c) {
            measure.add(row.at(c), false, needs[c]);
            for (const Span &span : row.at(c))
                characters += span.text.size();
        }
        wrote(characters);
        if (m_stopped)
            return {};
    }
    // The room for a table's columns: the page's width less the borders
    // between and beside them.
    const qreal pageWidth = document.pageSize().width();
    const auto room = [&](qsizetype columns) { return pageWidth - style::kTableBorder * qreal(columns + 1); };
    QList<QList<qsizetype>> groups{{0}};
    qreal words = needs.at(0).word;
    for (qsizetype c = 1; c < count; ++c) {
        if (groups.last().size() > 1 && words + needs.at(c).word > room(groups.last().size() + 1)) {
            groups.append(QList<qsizetype>{0});
            words = needs.at(0).word;
        }
        groups.last().append(c);
        words += needs.at(c).word;
    }
    QList<Columns> written;
    for (const QList<qsizetype> &group : std::as_const(groups)) {
        QList<ColumnNeed> own;
        QList<Spans> header;
        for (const qsizetype c : group) {
            own.append(needs.at(c));
            header.append(m_header.at(c));
        }
        written.append({group, header, widthsFor(own, room(group.size()))});
    }
    return written;
}

// The open table's rows in `columns`, on pages: a piece of at most
// kRowsPerPiece rows at a time, each cut at its page, the rows a page leaves
// going first into the next piece. A table of one piece is cut at the next
// step (placeWritten): a step lays the whole document out again, so one for
// each short table would cost the square of the document's length.
void RichWriter::writeOnPages(const Columns &columns)
{
    QList<Row> rows;
    rows.reserve(m_rows.size());
    for (const Row &row : std::as_const(m_rows))
        rows.append(columns.indexes.size() == m_header.size() ? row : cellsIn(row, columns.indexes));
    if (rows.size() <= kRowsPerPiece) {
        Piece piece = insertPieces(m_cursor, columns, rows, Start::table);
        m_unplaced.append({piece, rows, columns});
        return;
    }
    writeRows(m_cursor, columns, std::move(rows), Start::table, 0);
}

// Writes `rows` at `at` in pieces, the first beginning as `start` says, each
// cut at its page once a step lays it out (`page`: the page of the end of
// what is before them).
void RichWriter::writeRows(QTextCursor &at, const Columns &columns, QList<Row> rows, Start start, int page)
{
    qsizetype next = 0;
    QList<Row> left;
    do {
        QList<Row> piece = std::move(left);
        const qsizetype more = std::min(kRowsPerPiece - piece.size(), rows.size() - next);
        if (more > 0) {
            piece.append(rows.sliced(next, more));
            next += more;
        }
        const Piece written = insertPieces(at, columns, piece, start);
        endStep();
        if (m_stopped)
            return;
        Left cut = cutAtPage(written, piece, start, page);
        left = std::move(cut.rows);
        start = cut.next;
    } while (!m_stopped && (!left.isEmpty() || next < rows.size()));
}

// The tables of one piece written since the last step, now laid out, cut at
// their pages in order, the rows each leaves written right after it. Rows
// that fit on the next page (as high as they were in the piece) go there
// without a step; the tables after them are measured after the next step, as
// they have moved. Whether it wrote any.
bool RichWriter::placeWritten()
{
    QList<Unplaced> unplaced = std::exchange(m_unplaced, {});
    const qreal pageHeight = m_cursor.document()->pageSize().height();
    for (qsizetype i = 0; i < unplaced.size() && !m_stopped; ++i) {
        const Unplaced &table = unplaced.at(i);
        // The line after it, where the rows it leaves go.
        QTextCursor after(m_cursor.document());
        after.setPosition(table.piece.table->lastPosition() + 1);
        int page = 0;
        Left cut = cutAtPage(table.piece, table.rows, Start::table, page);
        if (cut.rows.isEmpty())
            continue;
        if (cut.next == Start::newPage && cut.height > 0 && cut.height + kPageEdge < pageStride(pageHeight)) {
            insertPieces(after, table.columns, cut.rows, Start::newPage);
            m_unplaced = unplaced.sliced(i + 1);
            return true;
        }
        writeRows(after, table.columns, std::move(cut.rows), cut.next, page);
    }
    return false;
}

// A piece of rows written at `at`, beginning as `start` says: under a table
// of the header (`columns`') when it begins a page's part of the table, with
// the header as its first row when it begins the table.
RichWriter::Piece RichWriter::insertPieces(QTextCursor &at, const Columns &columns, const QList<Row> &rows, Start start)
{
    Piece piece;
    if (start == Start::newPage || start == Start::underHeader)
        piece.header = insertPiece(at, &columns.header, {}, columns.widths, start);
    piece.headerRow = start == Start::table;
    piece.table = insertPiece(at, piece.headerRow ? &columns.header : nullptr, rows, columns.widths,
                              piece.header ? Start::follows : start);
    return piece;
}

namespace {

// Where the text of a row of a table ends: the foot of its lowest cell's last
// paragraph.
qreal textBottom(QAbstractTextDocumentLayout *layout, QTextTable *table, int row)
{
    qreal bottom = 0;
    for (int c = 0; c < table->columns();) {
        const QTextTableCell cell = table->cellAt(row, c);
        bottom = std::max(bottom, layout->blockBoundingRect(cell.lastCursorPosition().block()).bottom());
        c += std::max(1, cell.columnSpan());
    }
    return bottom;
}

// Where the last line of a row of a table starts.
qreal lastLineTop(QAbstractTextDocumentLayout *layout, QTextTable *table, int row)
{
    qreal top = 0;
    for (int c = 0; c < table->columns();) {
        const QTextTableCell cell = table->cellAt(row, c);
        const QTextBlock last = cell.lastCursorPosition().block();
        const QTextLayout *lines = last.layout();
        qreal lineTop = layout->blockBoundingRect(last).top();
        if (lines && lines->lineCount() > 0)
            lineTop += lines->lineAt(lines->lineCount() - 1).y();
        top = std::max(top, lineTop);
        c += std::max(1, cell.columnSpan());
    }
    return top;
}

}  // namespace

// A piece laid out keeps the rows that end on its page: the page of the piece
// before when it follows it, else the one it starts on. The rest go to the
// next piece, at the top of the next page under the header (or all of them,
// and the piece with them, when not one fits there). A row ends on a page when
// its foot (its text's, then its padding and border) is above the page's end,
// so the piece ends on its page and the next page break starts the next one:
// where a piece ran over the end of the page, a page break would start the
// page after next. A piece that starts a page keeps its first row, which is
// taller than a page.
RichWriter::Left RichWriter::cutAtPage(const Piece &piece, const QList<Row> &rows, Start start, int &page)
{
    QTextDocument *document = m_cursor.document();
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    const qreal pageHeight = document->pageSize().height();
    QTextTable *table = piece.table;
    const int headerRows = piece.headerRow ? 1 : 0;
    const int count = table->rows();
    if (count <= headerRows)
        return {};
    // How far below its text a row ends (its padding and border), as the
    // last row does, and one border more: the layout takes a table to end a
    // border's width below the foot of the frame it gives (a table given to
    // end 0.7 px above a page's end had what follows put two pages on).
    const qreal below =
        layout->frameBoundingRect(table).bottom() - textBottom(layout, table, count - 1) + style::kTableBorder;
    const qreal top = layout->frameBoundingRect(piece.header ? piece.header : table).top();
    if (start != Start::follows)
        page = pageOf(top, pageHeight);
    const bool startsPage = top - pageStride(pageHeight) * page <= below + kPageEdge;
    int kept = 0;
    while (kept < count && pageOf(textBottom(layout, table, kept) + below, pageHeight) == page)
        ++kept;
    if (kept == count)
        return {};
    if (kept <= headerRows) {
        if (!startsPage) {
            table->removeRows(0, count);
            if (piece.header)
                piece.header->removeRows(0, 1);
            return {rows, Start::newPage};
        }
        kept = headerRows + 1;
    }
    // Where the piece ends once cut, and the page its last text is on: a row
    // taller than a page may end just over a page's end, and a page break
    // after it would leave that page blank, so the next piece follows it.
    const qreal end = textBottom(layout, table, kept - 1) + below;
    const int lastPage = pageOf(lastLineTop(layout, table, kept - 1), pageHeight);
    page = pageOf(end, pageHeight);
    // The height of the rows it leaves, with the header row, as laid out here.
    const qreal height = textBottom(layout, table, count - 1) - textBottom(layout, table, kept - 1) +
                         (headerRows > 0 ? textBottom(layout, table, 0) + below - top : 0);
    if (kept < count)
        table->removeRows(kept, count - kept);
    const QList<Row> left = rows.sliced(kept - headerRows);
    if (left.isEmpty())
        return {};
    return {left, page == lastPage ? Start::newPage : Start::underHeader, headerRows > 0 ? height : 0};
}

// A piece of a table, made in one change: cell by cell, Qt would take in each
// cell's text as a change of its own. It has the `header` row first, if
// given. A row's missing cells are one cell that spans them. `widths` are its
// columns' (none: as Qt makes them); a piece without the header has the
// columns its rows fill and one for the rest, as wide as the columns it
// stands for, so a row of one cell under a wide header costs one cell and the
// rest, not the header's width.
QTextTable *RichWriter::insertPiece(QTextCursor &at, const QList<Spans> *header, const QList<Row> &rows,
                                    const QList<QTextLength> &widths, Start start)
{
    qsizetype columns = header ? header->size() : widths.size();
    QList<QTextLength> own = widths;
    if (!header && !widths.isEmpty()) {
        columns = widths.size();
        qsizetype filled = 1;
        for (const Row &cells : rows)
            filled = std::max(filled, cells.size());
        if (filled + 1 < columns) {
            qreal rest = 0;
            for (qsizetype c = filled; c < columns; ++c)
                rest += widths.at(c).rawValue();
            own.resize(filled);
            own.append(QTextLength(QTextLength::PercentageLength, rest));
            columns = filled + 1;
        }
    }
    QTextTableFormat format;
    if (!own.isEmpty())
        format.setColumnWidthConstraints(own);
    format.setTopMargin(0);
    format.setBottomMargin(0);
    format.setBorder(style::kTableBorder);
    format.setBorderBrush(QColor(style::kTableBorderColour));
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderCollapse(true);
    format.setCellPadding(style::kCellPadding);
    format.setCellSpacing(0);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    if (header)
        format.setHeaderRowCount(1);
    const style::Block body = style::block(Para::body);
    if (start == Start::table) {
        startBlock(at, blockFormat(body), charFormat(body));
    } else {
        // The piece goes right under the one before, or at the top of the
        // next page: the line before it has no height.
        QTextBlockFormat between;
        between.setLineHeight(0, QTextBlockFormat::FixedHeight);
        between.setTopMargin(0);
        between.setBottomMargin(0);
        if (start == Start::newPage)
            between.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCharFormat tiny = charFormat(body);
        tiny.setFontPointSize(0.5);
        at.setBlockFormat(between);
        at.setBlockCharFormat(tiny);
    }
    const int headerRows = header ? 1 : 0;
    at.beginEditBlock();
    QTextTable *made = at.insertTable(int(rows.size()) + headerRows, int(columns), format);
    const auto fill = [&](int r, const QList<Spans> &cells, bool isHeader) {
        const QTextCharFormat chars = charFormat(style::cell(isHeader));
        for (qsizetype c = 0; c < std::min(cells.size(), columns); ++c) {
            QTextCursor cell = made->cellAt(r, int(c)).firstCursorPosition();
            insertSpans(cell, cells.at(c), chars);
        }
    };
    if (header)
        fill(0, *header, true);
    for (qsizetype r = 0; r < rows.size(); ++r)
        fill(int(r) + headerRows, rows.at(r), false);
    // From the last row up: a merge shifts the table's list of cells after
    // the row, which is short there.
    for (qsizetype r = rows.size() - 1; r >= 0; --r) {
        const qsizetype filled = rows.at(r).size();
        if (filled + 1 < columns)
            made->mergeCells(int(r) + headerRows, int(filled), 1, int(columns - filled));
    }
    at.endEditBlock();
    // On the line after it.
    at.setPosition(made->lastPosition() + 1);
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
