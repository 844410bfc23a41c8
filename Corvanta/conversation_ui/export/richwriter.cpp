#include "richwriter.h"

#include "exportstyle.h"
#include "pagegeometry.h"
#include "richtext.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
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

// The characters written between two steps, outside tables.
constexpr qsizetype kStepCharacters = 32768;

// The characters written while a piece of a table waits to be cut at its
// page (tablepager.h, TablePager::cut): the rows a cut leaves go in before all that follows,
// which is laid out again, so it is kept short; a step for each table would
// lay out the whole document each time.
constexpr qsizetype kCutCharacters = 2048;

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

RichWriter::RichWriter(QTextCursor &cursor, Step step) : m_cursor(cursor), m_step(std::move(step)) {}

RichWriter::RichWriter(QTextCursor &cursor, OnPages, Step step)
    : m_cursor(cursor),
      m_step(std::move(step)),
      m_pager(std::in_place, *cursor.document()),
      m_scale(layoutScale(*cursor.document()))
{
}

void RichWriter::wrote(qsizetype characters)
{
    m_written += characters;
    if (m_written >= (m_waiting.isEmpty() ? kStepCharacters : kCutCharacters))
        endStep();
}

// A step, then the tables written since cut at their pages; again while a
// table has rows still to write, so that it is whole before what follows it
// is written.
void RichWriter::endStep()
{
    m_written = 0;
    // The loop ends: a cut always keeps a row on the page a piece starts (the
    // first row of a piece at a page's top, taller than the page or not), so a
    // piece moved whole to the next page keeps one there at the next cut, and
    // each cut that keeps one takes at least one more row of the table's rest
    // into the piece after it (tablepager.cpp, cutAtPage and cut). A cut that
    // moves the headings kept with a table to the next page writes no row,
    // once for each table: they then begin a page and are not moved again.
    do {
        if (m_stopped)
            return;
        if (m_step && !m_step()) {
            m_stopped = true;
            return;
        }
        if (m_pager && !m_waiting.isEmpty()) {
            // The cut begins at the first piece waiting: at its table, or the
            // header's above it, or (when it moves the table's first piece
            // to the next page) the headings kept above that.
            const TablePager::Piece &first = m_waiting.front();
            const int from = (first.header ? first.header : first.table)->firstPosition() - 1;
            m_movedFrom = m_movedFrom < 0 ? from : std::min(m_movedFrom, from);
            m_waiting = m_pager->cut(std::move(m_waiting));
        }
    } while (TablePager::rowsToWrite(m_waiting));
}

int RichWriter::takeMovedFrom()
{
    return std::exchange(m_movedFrom, -1);
}

void RichWriter::finish()
{
    while (!m_waiting.isEmpty() && !m_stopped)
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

// Qt lays a table's columns out in whole pixels: it rounds each column's
// width to the nearest pixel and carries what that added or took on to the
// next column, where it can come to more than a pixel either way; and a table
// whose columns come to more than its room is laid out again with its words
// broken anywhere. So a table on pages has columns of whole pixels, fixed
// widths that Qt takes as they are, together no wider than its room.
//
// The room for a table's columns on a page `pageWidth` wide, in whole
// pixels: the page less the table's border and its outer cells' collapsed
// borders at each side, each rounded up to a whole pixel. `scale` is what
// the layout makes of a length set in a format (layoutScale()).
qreal columnsRoom(qreal pageWidth, qreal scale)
{
    return std::floor(pageWidth - 4 * std::ceil(style::kTableBorder * scale));
}

// What a column needs on a page, in whole pixels of the layout, its cell's
// padding and half a border at each side included: its widest word (a run
// of text with no place to break a line in it) and its longest cell on one
// line.
struct ColumnNeed {
    qreal word = 0;
    qreal line = 0;
};

// The widths of the cells' text in the document's fonts, as the layout
// measures them.
class CellMeasure {
public:
    CellMeasure(const QTextDocument &document, qreal scale)
        : m_device(document.documentLayout()->paintDevice()), m_font(document.defaultFont()), m_scale(scale)
    {
    }

    // Widens `need` to the cell's.
    void add(const Spans &cell, bool header, ColumnNeed &need)
    {
        // A cell's padding and half a border on each side, as the layout
        // scales them.
        const qreal edges = (2 * style::kCellPadding + style::kTableBorder) * m_scale;
        qreal line = 0;
        for (const Span &span : cell) {
            const QFontMetricsF &metrics = metricsOf(span, header);
            const QString text = inBlock(span.text);
            line += metrics.horizontalAdvance(text);
            QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
            qsizetype from = 0;
            for (qsizetype to = breaks.toNextBoundary(); to >= 0; to = breaks.toNextBoundary()) {
                const QString word = text.sliced(from, to - from).trimmed();
                need.word = std::max(need.word, std::ceil(metrics.horizontalAdvance(word) + edges));
                from = to;
            }
        }
        need.line = std::max(need.line, std::ceil(line + edges));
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
    qreal m_scale;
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

// The widths of columns of those `needs` in `room`, in whole pixels (as
// fixed widths that the layout's `scale` makes them): each at least its
// widest word (or, where the words do not fit side by side, its share of the
// room by them). What is left goes to the columns whose longest cell would
// wrap, a like share each, the column that needs least first, so short cells
// stay on a line and long ones take the rest; what is left then goes to all
// by their longest cell.
QList<QTextLength> widthsFor(const QList<ColumnNeed> &needs, qreal room, qreal scale)
{
    qreal words = 0;
    for (const ColumnNeed &need : needs)
        words += need.word;
    QList<qreal> widths;
    for (const ColumnNeed &need : needs)
        widths.append(words > room ? std::max(1.0, std::floor(need.word * room / words)) : need.word);
    qreal left = std::max(room - words, 0.0);
    QList<qsizetype> byGrowth;
    for (qsizetype c = 0; c < needs.size(); ++c)
        byGrowth.append(c);
    const auto growth = [&](qsizetype c) { return std::max(std::min(needs.at(c).line, room) - needs.at(c).word, 0.0); };
    std::stable_sort(byGrowth.begin(), byGrowth.end(), [&](qsizetype a, qsizetype b) { return growth(a) < growth(b); });
    for (qsizetype i = 0; i < byGrowth.size() && left > 0; ++i) {
        const qsizetype c = byGrowth.at(i);
        const qreal given = std::min(growth(c), std::floor(left / qreal(byGrowth.size() - i)));
        widths[c] += given;
        left -= given;
    }
    qreal total = 0;
    for (const qreal width : std::as_const(widths))
        total += width;
    for (qreal &width : widths) {
        const qreal given = std::floor(left * width / total);
        width += given;
    }
    QList<QTextLength> lengths;
    for (const qreal width : std::as_const(widths))
        lengths.append(QTextLength(QTextLength::FixedLength, width / scale));
    return lengths;
}

// A table's columns as it goes on pages: all in one table where their widest
// words fit side by side on a page `pageWidth` wide, else in groups that each
// fit beside the first column, which each group repeats, so that a row is
// known by it wherever it is read (`scale`: the document's layoutScale()).
// Measuring a long table's cells takes a
// while: `measured` is told the characters of each row measured, and stops
// the work (none is returned) by returning false.
QList<TablePager::Table> columnGroups(const QTextDocument &document, qreal scale, const QList<Spans> &header,
                                      const QList<QList<Spans>> &rows, const std::function<bool(qsizetype)> &measured)
{
    CellMeasure measure(document, scale);
    const qsizetype count = header.size();
    QList<ColumnNeed> needs(count);
    for (qsizetype c = 0; c < count; ++c)
        measure.add(header.at(c), true, needs[c]);
    for (const QList<Spans> &row : rows) {
        qsizetype characters = 1;
        for (qsizetype c = 0; c < std::min(row.size(), count); ++c) {
            measure.add(row.at(c), false, needs[c]);
            for (const Span &span : row.at(c))
                characters += span.text.size();
        }
        if (!measured(characters))
            return {};
    }
    const qreal room = columnsRoom(document.pageSize().width(), scale);
    QList<QList<qsizetype>> groups{{0}};
    qreal words = needs.at(0).word;
    for (qsizetype c = 1; c < count; ++c) {
        if (groups.last().size() > 1 && words + needs.at(c).word > room) {
            groups.append(QList<qsizetype>{0});
            words = needs.at(0).word;
        }
        groups.last().append(c);
        words += needs.at(c).word;
    }
    QList<TablePager::Table> tables;
    for (const QList<qsizetype> &group : std::as_const(groups)) {
        TablePager::Table table;
        QList<ColumnNeed> own;
        for (const qsizetype c : group) {
            own.append(needs.at(c));
            table.header.append(header.at(c));
        }
        table.widths = widthsFor(own, room, scale);
        const bool all = group.size() == count;
        table.rows.reserve(rows.size());
        for (const QList<Spans> &row : rows)
            table.rows.append(all ? row : cellsIn(row, group));
        tables.append(std::move(table));
    }
    return tables;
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

// On pages, each group of the table's columns goes to the pager, which
// writes its first piece; a table with more rows is cut and written whole
// (a step for each piece) before what follows it.
void RichWriter::closeTable()
{
    const QList<Spans> header = std::exchange(m_header, {});
    const QList<QList<Spans>> rows = std::exchange(m_rows, {});
    if (m_stopped || header.isEmpty())
        return;
    if (!m_pager) {
        insertTable(m_cursor, {&header, &rows, {}}, TableLead::paragraph);
        return;
    }
    QList<TablePager::Table> groups =
        columnGroups(*m_cursor.document(), m_scale, header, rows, [this](qsizetype characters) {
            wrote(characters);
            return !m_stopped;
        });
    for (TablePager::Table &group : groups) {
        if (m_stopped)
            return;
        m_waiting = m_pager->write(m_cursor, std::move(group), std::move(m_waiting));
        if (TablePager::rowsToWrite(m_waiting))
            endStep();
    }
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
