#include "markdownblockmodel.h"

#include "blockformat.h"
#include "blockmatch.h"
#include "conversationfinder.h"
#include "linkopener.h"
#include "markdownrichtext.h"
#include "palette.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QQmlEngine>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <type_traits>
#include <utility>
#include <variant>

namespace {

// A table has its header row's number of columns (the parser gives every
// body row that many cells).
qsizetype tableColumnCount(const MarkdownBlock::Table &table)
{
    return table.headers.size();
}

// Where `Block` stands among the alternatives of MarkdownBlock::Kind.
template <class Block, class Variant>
inline constexpr std::size_t alternativeIndex = 0;
template <class Block, class... Blocks>
inline constexpr std::size_t alternativeIndex<Block, std::variant<Blocks...>> = [] {
    constexpr bool same[] = {std::is_same_v<Block, Blocks>...};
    std::size_t index = 0;
    while (index < sizeof...(Blocks) && !same[index])
        ++index;
    return index;
}();
template <class Block>
constexpr bool kindIs(MarkdownBlockModel::Kind kind)
{
    return alternativeIndex<Block, MarkdownBlock::Kind> == std::size_t(kind);
}

// A Kind is the index of its block's alternative: the two lists stay in step
// or the build stops here.
static_assert(std::variant_size_v<MarkdownBlock::Kind> == MarkdownBlockModel::ThematicBreak + 1,
              "markdownblockmodel.h: a kind of MarkdownBlock with no Kind; add it to the enum, in its place");
static_assert(kindIs<MarkdownBlock::Heading>(MarkdownBlockModel::Heading), "Kind out of step with MarkdownBlock");
static_assert(kindIs<MarkdownBlock::ListItem>(MarkdownBlockModel::ListItem), "Kind out of step with MarkdownBlock");
static_assert(kindIs<MarkdownBlock::Code>(MarkdownBlockModel::Code), "Kind out of step with MarkdownBlock");
static_assert(kindIs<MarkdownBlock::Table>(MarkdownBlockModel::Table), "Kind out of step with MarkdownBlock");
static_assert(kindIs<MarkdownBlock::Paragraph>(MarkdownBlockModel::Paragraph), "Kind out of step with MarkdownBlock");
static_assert(kindIs<MarkdownBlock::Quote>(MarkdownBlockModel::Quote), "Kind out of step with MarkdownBlock");
static_assert(kindIs<MarkdownBlock::ThematicBreak>(MarkdownBlockModel::ThematicBreak),
              "Kind out of step with MarkdownBlock");

MarkdownBlockModel::Kind kindOf(const MarkdownBlock &block)
{
    return MarkdownBlockModel::Kind(block.kind.index());
}

// The longest block whose text is wrapped to guess its height.
constexpr qsizetype kMeasuredLength = 16 * 1024;

// The height of a block's inline text wrapped at `width`, as its view lays out
// the rich text: each inline run in its own font, a line as tall as its
// tallest run with the block's spacing between lines, rounded up.
qreal wrappedTextHeight(const QString &content, const BlockFont &font, qreal width)
{
    const auto fontOf = [](const InlineFont &inline_) {
        QFont made = QGuiApplication::font();
        if (inline_.monospace)
            made.setFamily(MarkdownView::monospaceFamily());
        made.setPixelSize(inline_.pixelSize);
        made.setWeight(QFont::Weight(inline_.weight));
        made.setItalic(inline_.italic);
        return made;
    };
    QString text;
    QList<QTextLayout::FormatRange> formats;
    for (const InlineRun &run : MarkdownView::inlineRuns(content)) {
        QTextLayout::FormatRange range;
        range.start = int(text.size());
        range.length = int(run.text.size());
        range.format.setFont(fontOf(MarkdownView::runFont(run, font.pixelSize, font.weight)));
        formats.append(range);
        text += run.text;
    }
    text.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(text, fontOf(InlineFont{font.pixelSize, font.weight}));
    layout.setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(false);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max<qreal>(width, 1));
        height += line.height() + font.lineSpacing;
    }
    layout.endLayout();
    return std::ceil(height);
}

// A block's height before its view has measured it, from its text and the
// width. Text is wrapped as its view will wrap it: a row of the chat made
// above the reader (PageUp into the answer before) is placed at about its
// true height, and growing or shrinking to it then would move the text the
// reader left.
qreal estimatedHeight(const MarkdownBlock &block, qreal width)
{
    const auto lines = [&] { return qreal(block.content.count(u'\n') + 1); };
    if (const auto *code = std::get_if<MarkdownBlock::Code>(&block.kind))
        return lines() * 17 + 24 + (code->lang ? 18 : 0);
    if (std::holds_alternative<MarkdownBlock::Table>(block.kind))
        return lines() * 30;
    if (std::holds_alternative<MarkdownBlock::ThematicBreak>(block.kind))
        return 13;
    const BlockFont font = MarkdownView::blockFont(block);
    // Without a width yet, or for a block longer than many screens, a guess
    // from its length: laying out all of such a block again at each piece
    // streamed would cost the reader's window far more than the guess's error.
    if (width <= 0 || block.content.size() > kMeasuredLength) {
        const qreal perLine = std::ceil(qreal(font.pixelSize) * 1.5);
        const qreal lineCount = std::max<qreal>(
            1, std::ceil(qreal(block.content.size()) * font.pixelSize * 0.5 / std::max<qreal>(1, width)));
        return font.spaceAbove + lineCount * perLine;
    }
    // The room the text has beside a list item's marker or a quote's bar.
    qreal textWidth = width;
    if (const auto *item = std::get_if<MarkdownBlock::ListItem>(&block.kind)) {
        QFont markerFont = QGuiApplication::font();
        markerFont.setPixelSize(font.pixelSize);
        markerFont.setWeight(QFont::Weight(font.weight));
        const QString marker = item->ordered ? QString::number(item->index) + u'.' : QStringLiteral("\u2022");
        textWidth -= qreal(item->depth) * 20 + QFontMetricsF(markerFont).horizontalAdvance(marker) + 8;
    } else if (std::holds_alternative<MarkdownBlock::Quote>(block.kind)) {
        textWidth -= 3 + 12;
    }
    return font.spaceAbove + wrappedTextHeight(block.content, font, textWidth);
}

Q_LOGGING_CATEGORY(lcMarkdownLinks, CORVANTA_APP_ID ".chat.links")

}  // namespace

MarkdownBlockModel::MarkdownBlockModel(QObject *parent) : QAbstractListModel(parent)
{
    m_colors.link = Palette::accent();
    m_colors.codeBackground = Palette::selectionBackground(false);
}

void MarkdownBlockModel::setText(const QString &text)
{
    setText(text, MarkdownView::TextState::Complete);
}

void MarkdownBlockModel::setText(const QString &text, MarkdownView::TextState state)
{
    if (text == m_text && state == m_textState)
        return;
    const bool textChanges = text != m_text;
    m_text = text;
    m_textState = state;
    if (textChanges)
        Q_EMIT textChanged();
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_refreshQueued = false;
            refreshBlocks();
        },
        Qt::QueuedConnection);
}

void MarkdownBlockModel::refreshBlocks()
{
    if (m_text == m_parser.text() && m_textState == m_parser.state())
        return;
    const qsizetype parsedFrom = m_parser.update(m_text, m_textState);
    const QList<MarkdownBlock> &blocks = m_parser.blocks();
    const qsizetype oldCount = m_rows.size();
    const qsizetype newCount = blocks.size();
    // The rows before it are the parse's own blocks, unchanged.
    const qsizetype first = std::min({parsedFrom, oldCount, newCount});

    // Where the reader's eye rests, as a block and a place in it, to find it
    // again in the new layout. The views may place their window while the
    // blocks change (new views measure themselves): the eye is the one before.
    const qreal eye = m_eye;
    const bool eyeInside = std::isfinite(eye) && eye >= 0 && oldCount > 0;
    const qsizetype eyeRow = eyeInside ? (eye >= m_tops.end() ? oldCount : m_tops.rowAt(eye)) : -1;
    const qreal eyeOffset = eyeInside ? eye - m_tops.top(eyeRow) : 0;
    qsizetype eyeRowNow = eyeRow < first ? eyeRow : -1;
    m_refreshing = true;

    // Each new block continues the old block of its match, in order: its row,
    // its view and its measured height stay; the others come and go as rows
    // inserted and removed. A block the reader is in keeps its row whatever
    // comes or goes above it.
    const QList<qsizetype> from = blockmatch::matchBlocks(m_rows, blocks, first);

    m_live.beginEdit();
    qsizetype old = first;            // the next old block not dealt with, at row `row`
    qsizetype firstMoved = newCount;  // the first block that stays in another row
    qsizetype runStart = -1;
    const auto endRun = [&](qsizetype end) {
        if (runStart < 0)
            return;
        Q_EMIT dataChanged(index(int(runStart)), index(int(end - 1)));
        m_live.rowsChanged(runStart, end - 1);
        runStart = -1;
    };
    for (qsizetype row = first; row <= newCount; ++row) {
        const qsizetype match = row < newCount ? from[row] : oldCount;
        if (match < 0) {
            // New blocks, up to the next that continues an old one.
            qsizetype end = row + 1;
            while (end < newCount && from[end] < 0)
                ++end;
            endRun(row);
            insertBlocks(row, blocks.sliced(row, end - row));
            row = end - 1;
            continue;
        }
        if (match > old) {
            // Old blocks that nothing continues.
            endRun(row);
            if (eyeRow >= old && eyeRow < match)
                eyeRowNow = row;  // the reader's block went: the next one takes its place
            removeBlocks(row, match - old);
            old = match;
        }
        if (row == newCount)
            break;
        if (eyeRow == old)
            eyeRowNow = row;
        if (row != old)
            firstMoved = std::min(firstMoved, row);
        ++old;
        if (blockmatch::sameBlock(m_rows[row], blocks[row])) {
            // At most its place in the parse moved, told with the rows below.
            endRun(row);
            m_rows[row].position = blocks[row].position;
            continue;
        }
        m_rows[row] = blocks[row];
        m_rendered[row] = Rendered();
        syncTable(row);
        if (!isLive(row))
            m_heights[row] = -1;  // a live block's view measures it again
        m_guesses[row] = -1;
        if (runStart < 0)
            runStart = row;
    }
    endRun(newCount);
    Q_ASSERT(m_rows.size() == newCount);
    m_tops.resize(newCount);
    m_tops.changedFrom(first);
    if (firstMoved < newCount)
        Q_EMIT dataChanged(index(int(firstMoved)), index(int(newCount - 1)), {PositionRole, RowRole, TopRole});
    m_live.endEdit(firstMoved);
    heightsChangedFrom(first);
    if (newCount != oldCount)
        Q_EMIT countChanged();

    // The text under the reader's eye stays put: the list moves by what came,
    // went or changed above it, measured or not.
    m_refreshing = false;
    if (eyeInside) {
        // The reader's block gone, the next one starts where it started.
        const qreal eyeNow =
            eyeRowNow < 0 ? m_tops.end() + (eyeRow == oldCount ? eyeOffset : 0) : m_tops.top(eyeRowNow) + eyeOffset;
        if (eyeNow != eye) {
            m_eye = eyeNow;
            Q_EMIT movedUnderEye(eyeNow - eye);
        }
    }
}

void MarkdownBlockModel::insertBlocks(qsizetype at, const QList<MarkdownBlock> &blocks)
{
    const qsizetype count = blocks.size();
    if (count == 0)
        return;
    beginInsertRows({}, int(at), int(at + count - 1));
    m_rows.insert(at, count, MarkdownBlock());
    std::copy(blocks.begin(), blocks.end(), m_rows.begin() + at);
    m_rendered.insert(at, count, Rendered());
    m_heights.insert(at, count, -1);
    m_guesses.insert(at, count, -1);
    m_tables.insert(at, count, nullptr);
    m_tops.resize(m_rows.size());
    m_tops.changedFrom(at);
    // New blocks among the live ones are live; above them they move them down.
    const bool live = at >= m_liveFirst && at <= m_liveLast;
    if (at < m_liveFirst)
        m_liveFirst = int(std::min<qsizetype>(m_liveFirst + count, LiveWindow::ToTheEnd - 1));
    if (at <= m_liveLast && m_liveLast != LiveWindow::ToTheEnd)
        m_liveLast = int(std::min<qsizetype>(m_liveLast + count, LiveWindow::ToTheEnd - 1));
    renumberTables(at);
    for (qsizetype row = at; row < at + count; ++row)
        syncTable(row);
    endInsertRows();
    m_live.insertIntoList(at, count, live);
}

void MarkdownBlockModel::removeBlocks(qsizetype at, qsizetype count)
{
    if (count == 0)
        return;
    m_live.leaveList(at, count);
    for (qsizetype row = at; row < at + count; ++row)
        dropTable(row);
    beginRemoveRows({}, int(at), int(at + count - 1));
    m_rows.remove(at, count);
    m_rendered.remove(at, count);
    m_heights.remove(at, count);
    m_guesses.remove(at, count);
    m_tables.remove(at, count);
    m_tops.resize(m_rows.size());
    m_tops.changedFrom(at);
    const auto removedUpTo = [&](qsizetype row) { return std::clamp<qsizetype>(row - at, 0, count); };
    if (m_liveLast != LiveWindow::ToTheEnd)
        m_liveLast = int(m_liveLast - removedUpTo(qsizetype(m_liveLast) + 1));
    m_liveFirst = int(m_liveFirst - removedUpTo(m_liveFirst));
    renumberTables(at);
    endRemoveRows();
    m_live.removedFromList(at, count);
}

void MarkdownBlockModel::renumberTables(qsizetype from)
{
    for (qsizetype row = from; row < m_tables.size(); ++row) {
        if (m_tables[row])
            m_tables[row]->m_block = row;
    }
}

void MarkdownBlockModel::syncTable(qsizetype row)
{
    const auto *table = std::get_if<MarkdownBlock::Table>(&m_rows[row].kind);
    if (!table) {
        dropTable(row);
        return;
    }
    if (!m_tables[row]) {
        m_tables[row] = new MarkdownTableRowModel(this, row);
        QQmlEngine::setObjectOwnership(m_tables[row], QQmlEngine::CppOwnership);
    }
    m_tables[row]->setTable(*table, MarkdownView::blockFont(m_rows[row]));
    giveColumnWidths(m_tables[row]);
}

// A table's view spans the layout's width and shares it out among the columns
// as columnWidths() does: its rows take the height their text wraps to in
// those widths from the start, not one line each until the view is made and
// gives them. A row view made above the reader (PageUp into the answer before)
// is then placed at about its true height, and growing to it later would push
// the text the reader left out of view.
void MarkdownBlockModel::giveColumnWidths(MarkdownTableRowModel *table) const
{
    if (table && m_layoutWidth > 0)
        table->setColumnWidths(columnWidths(table->naturalWidths(), m_layoutWidth));
}

void MarkdownBlockModel::dropTable(qsizetype row)
{
    if (MarkdownTableRowModel *rows = std::exchange(m_tables[row], nullptr)) {
        // Its view may still hold it until its own end: it has no rows from now on.
        rows->release();
        rows->deleteLater();
    }
}

void MarkdownBlockModel::setWindow(qreal top, qreal bottom, qreal eye)
{
    m_eye = eye;
    if (top == m_windowTop && bottom == m_windowBottom)
        return;
    m_windowTop = top;
    m_windowBottom = bottom;
    Q_EMIT windowChanged();
}

void MarkdownBlockModel::setLayoutWidth(qreal width)
{
    if (width == m_layoutWidth)
        return;
    m_layoutWidth = width;
    m_guesses.fill(-1);
    for (MarkdownTableRowModel *table : std::as_const(m_tables))
        giveColumnWidths(table);
    Q_EMIT layoutWidthChanged();
    heightsChangedFrom(0);  // the guesses change
}

qreal MarkdownBlockModel::blockHeight(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return 0;
    if (m_heights[row] >= 0)
        return m_heights[row];
    // A table's rows know their heights better than its text's line count.
    if (const MarkdownTableRowModel *rows = m_tables.value(row))
        return rows->estimatedTableHeight();
    // Kept until the block or the width changes: the layout asks again for
    // every block below one that its view measured.
    if (m_guesses[row] < 0)
        m_guesses[row] = estimatedHeight(m_rows[row], m_layoutWidth);
    return m_guesses[row];
}

qreal MarkdownBlockModel::blockTop(int row) const
{
    if (row < 0 || row > m_rows.size())
        return 0;
    return m_tops.top(row);
}

qreal MarkdownBlockModel::matchTop(int row, int offset) const
{
    if (row < 0 || row >= m_rows.size())
        return blockTop(row);
    const MarkdownTableRowModel *rows = m_tables.value(row);
    const MarkdownTableRowModel::Cell cell = rows ? findCell(row, offset) : MarkdownTableRowModel::Cell();
    // A row far from the screen has no view: its top comes from the heights
    // the rows keep, as the space the view leaves for it does.
    return blockTop(row) + (cell.row >= 0 ? rows->rowTop(int(cell.row)) : 0);
}

void MarkdownBlockModel::setBlockHeight(int row, qreal height)
{
    if (row < 0 || row >= m_rows.size() || height < 0 || m_heights[row] == height)
        return;
    // What the layout holds for the block, its spacing included: a table's
    // estimate follows its rows' heights, so it may be older than blockHeight().
    const qreal held = m_tops.top(row + 1) - m_tops.top(row);
    m_heights[row] = height;
    if (held != (height > 0 ? height + kSpacing : 0))
        heightsChangedFrom(row);
}

void MarkdownBlockModel::heightsChangedFrom(qsizetype row)
{
    const qsizetype count = m_rows.size();
    m_tops.resize(count);
    m_tops.changedFrom(row);
    const qreal end = m_tops.end();
    const qreal height = end > 0 ? end - kSpacing : 0;
    if (row + 1 < count)
        m_live.rowsChanged(row + 1, count - 1, {TopRole});
    if (height != m_contentHeight) {
        m_contentHeight = height;
        Q_EMIT contentHeightChanged();
    }
}

int MarkdownBlockModel::blockAt(qreal y) const
{
    // Each bottom lies, with its spacing, just above the next top.
    return int(m_tops.rowAt(y));
}

void MarkdownBlockModel::setLiveRange(int first, int last)
{
    if (first == m_liveFirst && last == m_liveLast)
        return;
    const int oldFirst = std::exchange(m_liveFirst, first);
    const int oldLast = std::exchange(m_liveLast, last);
    const auto wasLive = [&](int row) { return row >= oldFirst && row <= oldLast; };
    const int from = std::max(0, std::min(oldFirst, first));
    const int to = std::min(int(m_rows.size()) - 1, std::max(oldLast, last));
    int runStart = -1;
    for (int row = from; row <= to + 1; ++row) {
        const bool flipped = row <= to && wasLive(row) != isLive(row);
        if (flipped && !isLive(row))
            m_rendered[row] = Rendered();  // rendered again when it comes back
        if (flipped && runStart < 0) {
            runStart = row;
        } else if (!flipped && runStart >= 0) {
            Q_EMIT dataChanged(index(runStart), index(row - 1),
                               {LiveRole, RichTextRole, HeaderTextsRole, PlainTextRole, TableRowsRole});
            runStart = -1;
        }
    }
    m_live.rangeChanged();
}

void MarkdownBlockModel::setLinkColor(const QColor &color)
{
    if (color == m_colors.link)
        return;
    m_colors.link = color;
    colorsDidChange();
}

void MarkdownBlockModel::setCodeBackground(const QColor &color)
{
    if (color == m_colors.codeBackground)
        return;
    m_colors.codeBackground = color;
    colorsDidChange();
}

void MarkdownBlockModel::colorsDidChange()
{
    Q_EMIT colorsChanged();
    std::fill(m_rendered.begin(), m_rendered.end(), Rendered());
    for (MarkdownTableRowModel *table : std::as_const(m_tables)) {
        if (table)
            table->renderAgain();
    }
    if (!m_rows.isEmpty()) {
        Q_EMIT dataChanged(index(0), index(int(m_rows.size() - 1)), {RichTextRole, HeaderTextsRole});
        m_live.rowsChanged(0, m_rows.size() - 1, {RichTextRole, HeaderTextsRole});
    }
}

QString MarkdownBlockModel::monospaceFamily() const
{
    return MarkdownView::monospaceFamily();
}

const MarkdownBlockModel::Rendered &MarkdownBlockModel::rendered(qsizetype row) const
{
    Rendered &r = m_rendered[row];
    if (r.valid)
        return r;
    const MarkdownBlock &block = m_rows[row];
    const BlockFont font = MarkdownView::blockFont(block);
    if (const auto *table = std::get_if<MarkdownBlock::Table>(&block.kind)) {
        // The body rows are rendered a row at a time, as their views need them.
        for (const QString &header : table->headers)
            r.headers.append(cellText(header, row));
    } else if (!std::holds_alternative<MarkdownBlock::Code>(block.kind) &&
               !std::holds_alternative<MarkdownBlock::ThematicBreak>(block.kind)) {
        r.richText = MarkdownView::inlineText(block.content, font.pixelSize, font.weight, m_colors, font.lineSpacing);
    }
    r.valid = true;
    return r;
}

QString MarkdownBlockModel::cellText(const QString &cell, qsizetype row) const
{
    const BlockFont font = MarkdownView::blockFont(m_rows[row]);
    return MarkdownView::inlineText(cell, font.pixelSize, font.weight, m_colors, font.lineSpacing);
}

MarkdownTableRowModel::Cell MarkdownBlockModel::findCell(qsizetype row) const
{
    if (row != m_find.block || m_find.text.isEmpty())
        return {};
    return findCell(row, m_find.offset);
}

MarkdownTableRowModel::Cell MarkdownBlockModel::findCell(qsizetype row, qsizetype offset) const
{
    // From the match's place in the table's searched text
    // (ConversationFinder::blockText: the header line, then a line a row,
    // cells apart by a tab).
    MarkdownTableRowModel::Cell found;
    const auto *table = std::get_if<MarkdownBlock::Table>(&m_rows[row].kind);
    if (!table || offset < 0)
        return found;
    const auto lineLength = [](const QStringList &line) {
        qsizetype length = std::max<qsizetype>(line.size() - 1, 0);
        for (const QString &cell : line)
            length += MarkdownView::inlinePlainText(cell).size();
        return length;
    };
    qsizetype lineStart = lineLength(table->headers) + 1;
    for (qsizetype r = 0; r < table->rows.size(); ++r) {
        const qsizetype length = lineLength(table->rows[r]);
        if (offset < lineStart + length) {
            qsizetype cellStart = lineStart;
            for (qsizetype c = 0; c < table->rows[r].size(); ++c) {
                const qsizetype cellLength = MarkdownView::inlinePlainText(table->rows[r][c]).size();
                if (offset >= cellStart && offset < cellStart + cellLength)
                    return {r, c, offset - cellStart};
                cellStart += cellLength + 1;
            }
            return found;
        }
        lineStart += length + 1;
    }
    return found;
}

bool MarkdownBlockModel::openLink(const QString &link)
{
    // Never a file or another scheme, whatever the text says.
    const std::optional<QUrl> url = links::webURL(link);
    if (!url) {
        qCWarning(lcMarkdownLinks, "link refused reason=not_web_url");
        Q_EMIT linkRefused(links::refusedMessage());
        return false;
    }
    if (!LinkOpener::instance()->openUrl(*url)) {
        qCWarning(lcMarkdownLinks, "link open failed host=%s", qPrintable(url->host()));
        return false;
    }
    return true;
}

QList<qreal> MarkdownBlockModel::columnWidths(const QList<qreal> &natural, qreal available) const
{
    const qreal total = std::accumulate(natural.begin(), natural.end(), qreal(0));
    if (total <= available || natural.isEmpty())
        return natural;
    QList<qsizetype> order(natural.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return natural[a] < natural[b]; });
    QList<qreal> widths(natural.size());
    qreal remaining = std::max<qreal>(0, available);
    for (qsizetype i = 0; i < order.size(); ++i) {
        const qreal share = remaining / qreal(order.size() - i);
        const qreal least = std::min(natural[order[i]], kMinColumnWidth);
        const qreal width = std::max(least, std::min(natural[order[i]], share));
        widths[order[i]] = width;
        remaining = std::max<qreal>(0, remaining - width);
    }
    return widths;
}

QVariantList MarkdownBlockModel::columnWidths(const QVariantList &natural, qreal available) const
{
    QList<qreal> widths;
    for (const QVariant &width : natural)
        widths.append(width.toReal());
    QVariantList result;
    for (const qreal width : columnWidths(widths, available))
        result.append(width);
    return result;
}

int MarkdownBlockModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MarkdownBlockModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const MarkdownBlock &block = m_rows[index.row()];
    switch (role) {
        case PositionRole:
            return block.position;
        case KindRole:
            return int(kindOf(block));
        case ContentRole:
            return block.content;
        case LevelRole:
            if (const auto *heading = std::get_if<MarkdownBlock::Heading>(&block.kind))
                return heading->level;
            return 0;
        case NumberRole:
            if (const auto *item = std::get_if<MarkdownBlock::ListItem>(&block.kind))
                return item->index;
            return 0;
        case MarkerRole:
            if (const auto *item = std::get_if<MarkdownBlock::ListItem>(&block.kind)) {
                if (item->ordered)
                    return QString::number(item->index) + u'.';
                // A bullet, a white bullet and a square by depth, as in the exports.
                static constexpr char16_t bullets[] = {u'\u2022', u'\u25E6', u'\u25AA'};
                return QString(QChar(bullets[item->depth % 3]));
            }
            return QString();
        case DepthRole:
            if (const auto *item = std::get_if<MarkdownBlock::ListItem>(&block.kind))
                return item->depth;
            return 0;
        case LangRole:
            if (const auto *code = std::get_if<MarkdownBlock::Code>(&block.kind))
                return code->lang.value_or(QString());
            return QString();
        case HeadersRole:
            if (const auto *table = std::get_if<MarkdownBlock::Table>(&block.kind)) {
                QStringList headers;
                for (const QString &header : table->headers)
                    headers.append(MarkdownView::inlinePlainText(header));
                return headers;
            }
            return QStringList();
        case HeaderTextsRole: {
            if (!isLive(index.row()))
                return QStringList();
            QStringList headers = rendered(index.row()).headers;
            if (m_find.text.isEmpty())
                return headers;
            // The header line opens the table's searched text (see below).
            const auto *table = std::get_if<MarkdownBlock::Table>(&block.kind);
            const bool current = table && index.row() == m_find.block && m_find.offset >= 0;
            qsizetype cellStart = 0;
            for (qsizetype c = 0; c < headers.size(); ++c) {
                const qsizetype length =
                    table && c < table->headers.size() ? MarkdownView::inlinePlainText(table->headers[c]).size() : 0;
                const bool here = current && m_find.offset >= cellStart && m_find.offset < cellStart + length;
                headers[c] = ConversationFinder::markRichText(
                    headers[c], m_find.text, here ? int(m_find.offset - cellStart) : -1, m_find.match, m_find.current);
                cellStart += length + 1;
            }
            return headers;
        }
        case TableRowsRole:
            return QVariant::fromValue<QObject *>(m_tables[index.row()]);
        case ColumnCountRole:
            if (const auto *table = std::get_if<MarkdownBlock::Table>(&block.kind))
                return int(tableColumnCount(*table));
            return 0;
        case RichTextRole:
            if (!isLive(index.row()))
                return QString();
            if (std::holds_alternative<MarkdownBlock::Code>(block.kind))
                return QString();  // shown as plain text, its find marks laid over it (FindMarks)
            return marked(rendered(index.row()).richText, index.row());
        case PlainTextRole:
            if (!isLive(index.row()))
                return QString();
            switch (kindOf(block)) {
                case Code:
                case Table:
                case ThematicBreak:
                    return block.content;
                default:
                    return MarkdownView::inlinePlainText(block.content);
            }
        case FontSizeRole:
            return MarkdownView::blockFont(block).pixelSize;
        case FontWeightRole:
            return MarkdownView::blockFont(block).weight;
        case SpaceAboveRole:
            return MarkdownView::blockFont(block).spaceAbove;
        case LiveRole:
            return isLive(index.row());
        case RowRole:
            return index.row();
        case TopRole:
            return blockTop(index.row());
        default:
            return {};
    }
}

QHash<int, QByteArray> MarkdownBlockModel::roleNames() const
{
    return {
        {PositionRole, "position"},
        {KindRole, "kind"},
        {ContentRole, "content"},
        {LevelRole, "level"},
        {NumberRole, "number"},
        {MarkerRole, "marker"},
        {LangRole, "lang"},
        {HeadersRole, "headers"},
        {ColumnCountRole, "columnCount"},
        {RichTextRole, "richText"},
        {PlainTextRole, "plainText"},
        {FontSizeRole, "fontSize"},
        {FontWeightRole, "fontWeight"},
        {SpaceAboveRole, "spaceAbove"},
        {LiveRole, "live"},
        {RowRole, "row"},
        {TopRole, "blockTop"},
        {HeaderTextsRole, "headerTexts"},
        {DepthRole, "depth"},
        {TableRowsRole, "tableRows"},
    };
}

// --- The live rows ---------------------------------------------------------------------

MarkdownLiveBlocks::MarkdownLiveBlocks(MarkdownBlockModel *blocks) : LiveRowsModel(blocks), m_blocks(blocks) {}

QVariant MarkdownLiveBlocks::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // A text that lost blocks takes their live rows away just after: until
    // then (as the rows go, to whoever reads them on the way) they hold nothing.
    const int block = int(windowFirst()) + index.row();
    if (block >= m_blocks->count())
        return {};
    return m_blocks->data(m_blocks->index(block), role);
}

QHash<int, QByteArray> MarkdownLiveBlocks::roleNames() const
{
    return m_blocks->roleNames();
}

void MarkdownLiveBlocks::rowsChanged(qsizetype first, qsizetype last, const QList<int> &roles)
{
    recordChanged(first, last, roles);
    tell();
}

void MarkdownLiveBlocks::rangeChanged()
{
    m_windowAsked = true;
    tell();
}

void MarkdownLiveBlocks::endEdit(qsizetype firstMoved)
{
    --m_editing;
    m_windowAsked = true;
    // The rows that moved are told first, then those that changed meanwhile.
    if (firstMoved < m_blocks->count())
        m_changed.prepend(
            {firstMoved,
             m_blocks->count() - 1,
             {MarkdownBlockModel::RowRole, MarkdownBlockModel::TopRole, MarkdownBlockModel::PositionRole}});
    tell();
}

void MarkdownLiveBlocks::recordChanged(qsizetype first, qsizetype last, const QList<int> &roles)
{
    if (first > last)
        return;
    const auto same = std::find_if(m_changed.begin(), m_changed.end(),
                                   [&](const Changed &changed) { return changed.roles == roles; });
    if (same == m_changed.end()) {
        m_changed.append({first, last, roles});
    } else {
        same->first = std::min(same->first, first);
        same->last = std::max(same->last, last);
    }
}

// One change of the blocks, from the block model to the views' last word on
// it, in this order:
//  1. The block model records what changed: rows of its blocks and the roles
//     that changed in them (rowsChanged), or a live range or a row count that
//     moved (rangeChanged). While it inserts or removes blocks (beginEdit to
//     endEdit) the live rows among them come and go with them at once
//     (insertIntoList, leaveList, removedFromList); the rest waits here for
//     the end of the edit.
//  2. A pass of the loop first tells the rows that changed and are in the
//     window, in the order they were asked (at the end of an edit, the rows
//     that moved before those that changed), then moves the window to the
//     live range, rows coming and going at its ends. A view told of a change
//     of a row it shows keeps that row's item; the rows the move brings in
//     are read anew.
//  3. The views answer within that pass: views made for new rows measure their
//     blocks, which moves the blocks below them and the live range. What they
//     ask is recorded as in 1, never told from within the pass that caused
//     it: the next pass takes it.
//  4. The loop ends with a pass that leaves nothing asked. It takes at most
//     kPasses; what is asked after the last waits for the next change.
void MarkdownLiveBlocks::tell()
{
    if (m_telling || m_editing > 0)
        return;
    m_telling = true;
    for (int pass = 0; pass < kPasses && (m_windowAsked || !m_changed.isEmpty()); ++pass) {
        for (const Changed &changed : std::exchange(m_changed, {})) {
            const qsizetype from = std::max(changed.first, windowFirst());
            const qsizetype to = std::min(changed.last, windowFirst() + windowCount() - 1);
            if (from <= to)
                Q_EMIT dataChanged(index(int(from - windowFirst())), index(int(to - windowFirst())), changed.roles);
        }
        if (std::exchange(m_windowAsked, false))
            placeWindow();
    }
    m_telling = false;
}

void MarkdownLiveBlocks::placeWindow()
{
    const int count = m_blocks->count();
    const int first = std::clamp(m_blocks->m_liveFirst, 0, count);
    const int last = std::min(m_blocks->m_liveLast, count - 1);
    moveWindow(first, std::max(first, last + 1));
}

QString MarkdownBlockModel::marked(const QString &richText, qsizetype row) const
{
    return markFound(richText, row == m_find.block ? m_find.offset : -1);
}

QString MarkdownBlockModel::markFound(const QString &richText, qsizetype current) const
{
    if (m_find.text.isEmpty())
        return richText;
    return ConversationFinder::markRichText(richText, m_find.text, int(current), m_find.match, m_find.current);
}

void MarkdownBlockModel::findMarksChanged(qsizetype first, qsizetype last)
{
    first = std::max<qsizetype>(first, 0);
    last = std::min<qsizetype>(last, m_rows.size() - 1);
    if (first > last)
        return;
    Q_EMIT dataChanged(index(int(first)), index(int(last)), {RichTextRole, HeaderTextsRole});
    m_live.rowsChanged(first, last, {RichTextRole, HeaderTextsRole});
    for (qsizetype row = first; row <= last; ++row) {
        if (m_tables[row])
            m_tables[row]->marksChanged();
    }
}

void MarkdownBlockModel::setFindText(const QString &text)
{
    if (m_find.text == text)
        return;
    m_find.text = text;
    Q_EMIT findChanged();
    findMarksChanged(0, m_rows.size() - 1);
}

void MarkdownBlockModel::setFindCurrentBlock(int block)
{
    if (m_find.block == block)
        return;
    const int before = std::exchange(m_find.block, block);
    Q_EMIT findChanged();
    if (m_find.text.isEmpty())
        return;
    findMarksChanged(before, before);
    findMarksChanged(block, block);
}

void MarkdownBlockModel::setFindCurrentOffset(int offset)
{
    if (m_find.offset == offset)
        return;
    m_find.offset = offset;
    Q_EMIT findChanged();
    if (!m_find.text.isEmpty())
        findMarksChanged(m_find.block, m_find.block);
}

void MarkdownBlockModel::setFindColor(const QColor &color)
{
    if (m_find.match == color)
        return;
    m_find.match = color;
    Q_EMIT findChanged();
    if (!m_find.text.isEmpty())
        findMarksChanged(0, m_rows.size() - 1);
}

void MarkdownBlockModel::setFindCurrentColor(const QColor &color)
{
    if (m_find.current == color)
        return;
    m_find.current = color;
    Q_EMIT findChanged();
    if (!m_find.text.isEmpty())
        findMarksChanged(m_find.block, m_find.block);
}
