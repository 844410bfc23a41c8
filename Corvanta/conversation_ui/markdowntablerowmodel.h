#pragma once

#include "liverowsmodel.h"
#include "markdownblock.h"
#include "markdownrichtext.h"
#include "rowstack.h"

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <memory>
#include <optional>

class MarkdownBlockModel;

// The live body rows of one table block (see setLiveRange), for the table's
// view, which makes items only for them: a row each, with its place in the
// table and its cells as rich text with the find marks. The rows before and
// after the live ones are empty space of their last measured height
// (setRowHeight), or until shown of the height their text takes at the
// view's column widths (setColumnWidths), as their cells will set it. As the table
// streams in, a new live row is inserted and a live row that changed reports
// dataChanged alone; a find that changes the marks reports the live rows
// whose marks changed. The block model keeps one for each table block, as
// long as the block is a table.
class MarkdownTableRowModel : public LiveRowsModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A markdown block model makes the rows of its tables")
    Q_PROPERTY(int count READ count NOTIFY countChanged)                // all the body rows
    Q_PROPERTY(qreal heightAbove READ heightAbove NOTIFY spaceChanged)  // of the rows before the live ones
    Q_PROPERTY(qreal heightBelow READ heightBelow NOTIFY spaceChanged)  // of the rows after them
    // Each column's natural width, its padding included: its widest cell's
    // text (the header's among them) in the cells' fonts, measured from the
    // text of every row, made or not, so it never changes as rows scroll in.
    // While the table streams a column only widens; a new column count
    // measures again.
    Q_PROPERTY(QList<qreal> naturalWidths READ naturalWidths NOTIFY naturalWidthsChanged)

public:
    enum Role {
        CellsRole = Qt::UserRole + 1,  // the row's cells as rich text with the find marks
        RowRole,                       // the row's place among all the body rows
    };

    MarkdownTableRowModel(MarkdownBlockModel *blocks, qsizetype block);
    ~MarkdownTableRowModel() override;

    // Only the rows from `first` to `last` are live (none until a view says):
    // rows come and go at the ends.
    Q_INVOKABLE void setLiveRange(int first, int last);
    // The view measured a live row: returns by how much the row's height
    // changed from what the layout held for it (its estimate, or its last
    // measure), which moves the rows below it.
    Q_INVOKABLE qreal setRowHeight(int row, qreal height);
    // The widths the view gives the columns, padding included: a row not
    // shown takes the height its cells' text wraps to in them. A change
    // estimates every row not shown again (a height measured at other widths
    // no longer holds).
    void setColumnWidths(const QList<qreal> &widths);
    // From QML: a list of numbers (an array or a list the block model gave).
    Q_INVOKABLE void setColumnWidths(const QVariant &widths);
    // The height row `row` takes before it is shown: its tallest cell's text
    // wrapped at the column widths in the cells' fonts, with the cell's
    // padding above and below (the first measured row's height while the view
    // has given no widths).
    qreal estimatedHeight(qsizetype row) const;
    // The whole table's height before its view has measured it: a line of
    // the header's text with its padding, and every body row at its height
    // (measured, or estimated as above).
    qreal estimatedTableHeight() const;
    // The first row whose bottom is at or below `y`, from the top of the first
    // row (the last row when none is).
    Q_INVOKABLE int rowAt(qreal y) const;
    // Where the body starts within the table's block: the view places it
    // under the header row.
    Q_INVOKABLE void setBodyTop(qreal top) { m_bodyTop = top; }
    // Where body row `row` starts within the table's block.
    Q_INVOKABLE qreal rowTop(int row) const;
    int count() const { return int(m_source.size()); }
    qreal heightAbove() const { return m_above; }
    qreal heightBelow() const { return m_below; }
    QList<qreal> naturalWidths() const { return m_natural; }
    // The space around a cell's text, in pixels: the table's view lays its
    // cells out with these (MarkdownTableRowModel.CellPadding … in QML), and
    // the widths and estimates here count them, so the two cannot drift.
    enum Padding {
        CellPadding = 10,       // left and right of a cell's text
        CellPaddingTop = 9,     // above a body cell's text, the divider above the row included
        CellPaddingBottom = 8,  // below a body cell's text
        HeaderCellPadding = 8,  // above and below a header cell's text
    };
    Q_ENUM(Padding)
    static constexpr qreal kCellPadding = CellPadding;
    static constexpr qreal kCellPaddingTop = CellPaddingTop;
    static constexpr qreal kCellPaddingBottom = CellPaddingBottom;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();
    void spaceChanged();
    void naturalWidthsChanged();

private:
    friend class MarkdownBlockModel;
    class CellMeasure;
    // Moves the rows the view is given to the live ones.
    void showLiveRows();
    void leaving(qsizetype from, qsizetype to) override;
    // The live rows, as a first and a count within the rows there are.
    qsizetype liveStart() const { return std::clamp<qsizetype>(m_liveFirst, 0, m_source.size()); }
    qsizetype liveEnd() const { return std::clamp<qsizetype>(qsizetype(m_liveLast) + 1, liveStart(), m_source.size()); }
    qreal rowHeight(qsizetype row) const { return m_heights[row] >= 0 ? m_heights[row] : estimatedHeight(row); }
    // The space above and below the live rows changed.
    void updateSpace();
    // The text, the font or the widths changed: every row not shown is estimated again.
    void estimateAgain();
    // The table block as the parser gives it, and its cells' font.
    void setTable(const MarkdownBlock::Table &table, const BlockFont &font);
    // The body rows alone.
    void setRows(const QList<QStringList> &rows);
    // Widens the columns to the cells of rows `from` up to `to`, and of the
    // header row if `headers`.
    void widen(bool headers, qsizetype from, qsizetype to);
    // The block is gone or no longer a table: every row goes, and the rows
    // read the block model no more.
    void release();
    // The link colours changed: every cell is rendered again.
    void renderAgain();
    // The find text, colours or current match changed.
    void marksChanged();
    // A row's cells with the find marks, rendered first if need be.
    QStringList markedCells(qsizetype row) const;

    MarkdownBlockModel *m_blocks;  // null once released
    qsizetype m_block;
    QStringList m_headers;
    BlockFont m_font;
    QList<qreal> m_natural;
    QList<QStringList> m_source;
    mutable QList<QStringList> m_rich;                  // empty until rendered
    mutable QList<std::optional<QStringList>> m_shown;  // what the view was given, while live
    struct Cell {
        qsizetype row = -1, cell = -1, at = -1;
    };
    mutable std::optional<Cell> m_current;  // where the current match lies, once looked for
    int m_liveFirst = 0;
    int m_liveLast = -1;
    QList<qreal> m_heights;            // measured, or negative until the row is shown
    QList<qreal> m_widths;             // the view's column widths, none until it gives them
    mutable QList<qreal> m_estimates;  // each row's estimate at m_widths, negative until asked
    // Each cell's text width where it is one line of plain text, else negative.
    QList<QList<qreal>> m_plainWidths;
    bool m_holdSpace = false;                      // the table is being set: the space is summed at its end
    mutable std::unique_ptr<CellMeasure> m_cells;  // the body cells' fonts, made when first asked
    // Without column widths every row not shown takes one line of the cells'
    // font with the padding above and below (oneLineHeight), until the first
    // row is measured: then that row's height (m_estimate, 0 until then).
    bool m_measured = false;  // a row has been measured
    qreal m_estimate = 0;
    qreal oneLineHeight() const;
    RowStack m_stack{[this](qsizetype row) { return rowHeight(row); }};
    qreal m_bodyTop = 0;
    qreal m_above = 0;
    qreal m_below = 0;
};
