#include "richwriter.h"

#include "exportstyle.h"

#include <QColor>
#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

namespace exportdoc {

namespace {

// Qt marks every item of a text list dirty each time one joins it, so a list
// costs the square of its length to build; a numbered list runs on past this
// many items as paragraphs indented as its items, numbered in their text, and
// a bulleted one in a new list of the same look.
constexpr qint64 kMaxTextListItems = 500;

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

RichWriter::RichWriter(QTextCursor &cursor) : m_cursor(cursor) {}

void RichWriter::paragraph(Para kind, int level, const Spans &spans)
{
    if (kind == Para::item && !m_lists.isEmpty()) {
        item(spans);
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
}

void RichWriter::openList(bool ordered, qint64 start)
{
    m_lists.append({ordered, start, 0, nullptr});
}

void RichWriter::closeList()
{
    if (!m_lists.isEmpty())
        m_lists.removeLast();
}

void RichWriter::item(const Spans &spans)
{
    OpenList &open = m_lists.last();
    const int depth = int(m_lists.size()) - 1;
    const style::Block look = style::block(Para::item);
    const QTextCharFormat chars = charFormat(look);
    QTextBlockFormat block = blockFormat(look);
    const qint64 number = open.start + open.items;
    ++open.items;
    if (open.ordered && open.items > kMaxTextListItems) {
        block.setIndent(depth + 1);
        startBlock(m_cursor, block, chars);
        m_cursor.insertText(QString::number(number) + QStringLiteral(". "), chars);
        open.list = nullptr;
        insertSpans(m_cursor, spans, chars);
        return;
    }
    startBlock(m_cursor, block, chars);
    if (open.list && open.list->count() < kMaxTextListItems) {
        open.list->add(m_cursor.block());
    } else {
        QTextListFormat format;
        format.setStyle(open.ordered ? QTextListFormat::ListDecimal : bulletStyle(depth));
        format.setIndent(depth + 1);
        open.list = m_cursor.createList(format);
    }
    insertSpans(m_cursor, spans, chars);
}

void RichWriter::openTable(const QList<Spans> &header)
{
    m_table = {header};
}

void RichWriter::tableRow(const QList<Spans> &cells)
{
    m_table.append(cells);
}

// The table is made at its end, in one change: cell by cell, Qt would take
// in each cell's text as a change of its own, at a cost that grows with the
// table.
void RichWriter::closeTable()
{
    const qsizetype columns = m_table.value(0).size();
    if (columns == 0)
        return;
    const style::Block body = style::block(Para::body);
    startBlock(m_cursor, blockFormat(body), charFormat(body));
    QTextTableFormat format;
    format.setBorder(style::kTableBorder);
    format.setBorderBrush(QColor(style::kTableBorderColour));
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderCollapse(true);
    format.setCellPadding(style::kCellPadding);
    format.setCellSpacing(0);
    format.setHeaderRowCount(1);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    m_cursor.beginEditBlock();
    QTextTable *made = m_cursor.insertTable(int(m_table.size()), int(columns), format);
    for (qsizetype r = 0; r < m_table.size(); ++r) {
        const QTextCharFormat chars = charFormat(style::cell(r == 0));
        const QList<Spans> &row = m_table.at(r);
        for (qsizetype c = 0; c < std::min(row.size(), columns); ++c) {
            QTextCursor cell = made->cellAt(int(r), int(c)).firstCursorPosition();
            insertSpans(cell, row.at(c), chars);
        }
    }
    m_cursor.endEditBlock();
    m_cursor.movePosition(QTextCursor::End);
    m_table.clear();
}

void RichWriter::rule()
{
    const style::Block body = style::block(Para::body);
    QTextBlockFormat rule = blockFormat(body);
    rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
    startBlock(m_cursor, rule, charFormat(body));
}

}  // namespace exportdoc
