#include "markdownblockmodel.h"

#include "blockformat.h"
#include "linkopener.h"
#include "palette.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QUrl>

#include <algorithm>
#include <utility>
#include <numeric>

namespace {

qsizetype tableColumnCount(const MarkdownBlock::Table &table)
{
    qsizetype count = table.headers.size();
    for (const QStringList &row : table.rows)
        count = std::max(count, row.size());
    return count;
}

QStringList padded(QStringList cells, qsizetype count)
{
    while (cells.size() < count)
        cells.append(QString());
    return cells;
}

MarkdownBlockModel::Kind kindOf(const MarkdownBlock &block)
{
    return MarkdownBlockModel::Kind(block.kind.index());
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
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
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
    if (m_text == m_parser.text())
        return;
    const qsizetype first = m_parser.update(m_text);
    const QList<MarkdownBlock> &blocks = m_parser.blocks();
    const qsizetype oldCount = m_rows.size();
    const qsizetype newCount = blocks.size();

    // Rows that stay: report each run of changed rows once.
    const qsizetype common = std::min(oldCount, newCount);
    qsizetype runStart = -1;
    for (qsizetype row = first; row <= common; ++row) {
        const bool changed = row < common && !(m_rows[row] == blocks[row]);
        if (changed) {
            m_rows[row] = blocks[row];
            m_rendered[row] = Rendered();
            if (runStart < 0)
                runStart = row;
        } else if (runStart >= 0) {
            emit dataChanged(index(int(runStart)), index(int(row - 1)));
            runStart = -1;
        }
    }
    if (newCount < oldCount) {
        beginRemoveRows({}, int(newCount), int(oldCount - 1));
        m_rows.resize(newCount);
        m_rendered.resize(newCount);
        endRemoveRows();
    } else if (newCount > oldCount) {
        beginInsertRows({}, int(oldCount), int(newCount - 1));
        m_rows.append(blocks.sliced(oldCount));
        m_rendered.resize(newCount);
        endInsertRows();
    }
    if (newCount != oldCount)
        emit countChanged();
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
            emit dataChanged(index(runStart), index(row - 1), {LiveRole, RichTextRole, CellsRole, PlainTextRole});
            runStart = -1;
        }
    }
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
    emit colorsChanged();
    std::fill(m_rendered.begin(), m_rendered.end(), Rendered());
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size() - 1)), {RichTextRole, CellsRole});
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
        const qsizetype columns = tableColumnCount(*table);
        for (const QStringList &cells : table->rows) {
            QStringList rich;
            for (const QString &cell : padded(cells, columns))
                rich.append(MarkdownView::inlineText(cell, font.pixelSize, font.weight, m_colors, font.lineSpacing));
            r.cells.append(rich);
        }
    } else if (!std::holds_alternative<MarkdownBlock::Code>(block.kind) &&
               !std::holds_alternative<MarkdownBlock::ThematicBreak>(block.kind)) {
        r.richText = MarkdownView::inlineText(block.content, font.pixelSize, font.weight, m_colors, font.lineSpacing);
    }
    r.valid = true;
    return r;
}

bool MarkdownBlockModel::openLink(const QString &link)
{
    // Never a file or another scheme, whatever the text says.
    const std::optional<QUrl> url = links::webURL(link);
    if (!url) {
        qCWarning(lcMarkdownLinks, "link refused reason=not_web_url");
        Q_EMIT linkRefused(links::kRefusedMessage);
        return false;
    }
    if (!LinkOpener::instance()->openUrl(*url)) {
        qCWarning(lcMarkdownLinks, "link open failed host=%s", qPrintable(url->host()));
        Q_EMIT linkRefused(links::kFailedMessage);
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
        const qreal width = std::min(natural[order[i]], share);
        widths[order[i]] = width;
        remaining -= width;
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
            if (const auto *item = std::get_if<MarkdownBlock::ListItem>(&block.kind))
                return item->ordered ? QString::number(item->index) + u'.' : QStringLiteral("\u2022");
            return QString();
        case LangRole:
            if (const auto *code = std::get_if<MarkdownBlock::Code>(&block.kind))
                return code->lang.value_or(QString());
            return QString();
        case HeadersRole:
            if (const auto *table = std::get_if<MarkdownBlock::Table>(&block.kind))
                return padded(table->headers, tableColumnCount(*table));
            return QStringList();
        case CellsRole:
            return isLive(index.row()) ? rendered(index.row()).cells : QVariantList();
        case ColumnCountRole:
            if (const auto *table = std::get_if<MarkdownBlock::Table>(&block.kind))
                return int(tableColumnCount(*table));
            return 0;
        case RichTextRole:
            return isLive(index.row()) ? rendered(index.row()).richText : QString();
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
        {CellsRole, "cells"},
        {ColumnCountRole, "columnCount"},
        {RichTextRole, "richText"},
        {PlainTextRole, "plainText"},
        {FontSizeRole, "fontSize"},
        {FontWeightRole, "fontWeight"},
        {SpaceAboveRole, "spaceAbove"},
        {LiveRole, "live"},
    };
}
