#pragma once

#include "livewindow.h"
#include "markdownblock.h"
#include "markdownrichtext.h"
#include "markdownstreamparser.h"
#include "markdowntablerowmodel.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <limits>
#include <optional>

// The live rows of a MarkdownBlockModel (see setLiveRange), for a view that
// makes items only for them: a long answer costs what is near the screen, not
// what it holds. Each row has the block model's roles, its `row` in the whole
// model among them. Rows come and go at the ends as the live range moves.
class MarkdownLiveBlocks : public LiveRowsModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A markdown block model makes its live rows")

public:
    explicit MarkdownLiveBlocks(MarkdownBlockModel *blocks);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    friend class MarkdownBlockModel;

    // What the block model tells its live rows; each is told to the views by
    // one loop (tell, where the order of a change is said). Rows `first` to
    // `last` of the block model changed these roles (none: every role):
    void rowsChanged(qsizetype first, qsizetype last, const QList<int> &roles = {});
    // The live range or the row count moved:
    void rangeChanged();
    // The block model inserts or removes blocks from here to endEdit; the
    // rows from `firstMoved` on have other numbers and places at its end.
    void beginEdit() { ++m_editing; }
    void endEdit(qsizetype firstMoved);
    void recordChanged(qsizetype first, qsizetype last, const QList<int> &roles);
    void tell();
    void placeWindow();

    MarkdownBlockModel *m_blocks;
    // The change itself, then what the views answer: that is the view's own
    // LiveWindow loop (rows made bring in the rows their heights uncover) seen
    // from here, so it has the same bound after the first pass.
    static constexpr int kPasses = 1 + LiveWindow::kPasses;
    int m_editing = 0;       // the block model is inserting or removing blocks
    bool m_telling = false;  // a pass of the loop is under way
    bool m_windowAsked = false;
    // Rows changed and not told yet, one range for each set of roles (none:
    // every role), in the order they were first asked.
    struct Changed {
        qsizetype first;
        qsizetype last;
        QList<int> roles;
    };
    QList<Changed> m_changed;
};

// The blocks of a markdown text for a view, one row per block. Setting a new
// text parses it once, on the next turn of the event loop; while an answer
// streams in, only the rows whose block changed report dataChanged, and rows
// are inserted or removed at the end: the model is never reset.
class MarkdownBlockModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QColor linkColor READ linkColor WRITE setLinkColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor codeBackground READ codeBackground WRITE setCodeBackground NOTIFY colorsChanged)
    Q_PROPERTY(QString monospaceFamily READ monospaceFamily CONSTANT)
    // The layout of the blocks one below the other, `spacing` apart: each
    // block's height as its view last measured it (setBlockHeight), or a guess
    // from its text and the width until it has been shown.
    Q_PROPERTY(MarkdownLiveBlocks *liveBlocks READ liveBlocks CONSTANT)
    Q_PROPERTY(qreal layoutWidth READ layoutWidth WRITE setLayoutWidth NOTIFY layoutWidthChanged)
    Q_PROPERTY(qreal spacing READ spacing CONSTANT)
    Q_PROPERTY(qreal contentHeight READ contentHeight NOTIFY contentHeightChanged)
    // The part of the layout within a screen of the visible part (setWindow):
    // a table makes the rows that lie in it. Unbounded until a view narrows it.
    Q_PROPERTY(qreal windowTop READ windowTop NOTIFY windowChanged)
    Q_PROPERTY(qreal windowBottom READ windowBottom NOTIFY windowChanged)
    // Find in the conversation: the matches of `findText` in the blocks' rich
    // text (paragraphs, headings, list items, quotes, table cells) are marked
    // in `findColor`, the one at `findCurrentOffset` of block
    // `findCurrentBlock` in `findCurrentColor`. Fenced code has no rich text:
    // its view lays the same marks over the plain code (FindMarks).
    Q_PROPERTY(QString findText READ findText WRITE setFindText NOTIFY findChanged)
    Q_PROPERTY(int findCurrentBlock READ findCurrentBlock WRITE setFindCurrentBlock NOTIFY findChanged)
    Q_PROPERTY(int findCurrentOffset READ findCurrentOffset WRITE setFindCurrentOffset NOTIFY findChanged)
    Q_PROPERTY(QColor findColor READ findColor WRITE setFindColor NOTIFY findChanged)
    Q_PROPERTY(QColor findCurrentColor READ findCurrentColor WRITE setFindCurrentColor NOTIFY findChanged)

public:
    enum Kind { Heading, ListItem, Code, Table, Paragraph, Quote, ThematicBreak };
    Q_ENUM(Kind)

    enum Role {
        PositionRole = Qt::UserRole + 1,  // the block's ordinal in the parse, also its id
        KindRole,                         // a Kind: which delegate draws the block
        ContentRole,                      // the block's text, inline markdown left in
        LevelRole,                        // heading level
        NumberRole,                       // running number of a numbered item, 0 for a bullet
        MarkerRole,                       // "1." or "•"
        LangRole,                         // code label, empty when there is none
        HeadersRole,                      // header cells as the reader sees them
        ColumnCountRole,                  // the table's width in cells: its header row's
        RichTextRole,                     // the content with inline markdown, as rich text; none for code
        PlainTextRole,                    // what a screen reader reads
        FontSizeRole,                     // pixel size of the block's text
        FontWeightRole,                   // weight of the block's text
        SpaceAboveRole,                   // extra space above the block
        LiveRole,                         // the block is near the screen and has its view
        RowRole,                          // the row, for the live rows
        TopRole,                          // where the block starts in the layout
        HeaderTextsRole,                  // header cells as rich text with the find marks
        DepthRole,                        // a list item's nesting, 0 in the outer list
        TableRowsRole,                    // a table's body rows for its view (MarkdownTableRowModel), else null
    };

    explicit MarkdownBlockModel(QObject *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    // The text and whether it is still streaming in (an answer being written):
    // what it holds back while streaming is in markdownparser.h.
    void setText(const QString &text, MarkdownView::TextState state);
    int count() const { return int(m_rows.size()); }
    QColor linkColor() const { return m_colors.link; }
    void setLinkColor(const QColor &color);
    QColor codeBackground() const { return m_colors.codeBackground; }
    void setCodeBackground(const QColor &color);
    QString monospaceFamily() const;

    const QList<MarkdownBlock> &blocks() const { return m_rows; }

    QString findText() const { return m_find.text; }
    void setFindText(const QString &text);
    int findCurrentBlock() const { return m_find.block; }
    void setFindCurrentBlock(int block);
    int findCurrentOffset() const { return m_find.offset; }
    void setFindCurrentOffset(int offset);
    QColor findColor() const { return m_find.match; }
    void setFindColor(const QColor &color);
    QColor findCurrentColor() const { return m_find.current; }
    void setFindCurrentColor(const QColor &color);
    // Whether there is a find text: then markFound marks its matches.
    bool finding() const { return !m_find.text.isEmpty(); }
    // A rendered text with the find text's matches marked, the one at
    // `current` (a place in its plain text, -1 for none) as the current match.
    QString markFound(const QString &richText, qsizetype current) const;

    MarkdownLiveBlocks *liveBlocks() { return &m_live; }
    qreal layoutWidth() const { return m_layoutWidth; }
    void setLayoutWidth(qreal width);
    static constexpr qreal kSpacing = 12;
    qreal spacing() const { return kSpacing; }
    qreal contentHeight() const { return m_contentHeight; }
    // A block's height: measured, or guessed until it is.
    Q_INVOKABLE qreal blockHeight(int row) const;
    // Where a block starts.
    Q_INVOKABLE qreal blockTop(int row) const;
    // Where a find match at `offset` of block `row`'s searched text starts:
    // in a table's body, the top of its row; elsewhere the block's top.
    Q_INVOKABLE qreal matchTop(int row, int offset) const;
    // The view measured a block: the blocks below it move.
    Q_INVOKABLE void setBlockHeight(int row, qreal height);
    // The first block whose bottom is at or below `y` (the last one when none is).
    Q_INVOKABLE int blockAt(qreal y) const;

    // Parses the text now unless it is the text parsed last.
    Q_INVOKABLE void refreshBlocks();
    // Whether a new text is changing the blocks: a block measured meanwhile
    // is counted in what movedUnderEye tells at its end.
    Q_INVOKABLE bool refreshing() const { return m_refreshing; }

    // Only the rows from `first` to `last` are live: a view shows those and keeps
    // the others as empty space of their last known height. Rows whose state
    // flips report dataChanged for LiveRole alone. All rows are live until a
    // view narrows the range.
    Q_INVOKABLE void setLiveRange(int first, int last);
    // The part of the layout a view shows, with a screen above and below,
    // and where in the layout the reader's eye rests (the middle of the
    // visible part). A new text keeps the text under the eye where it is:
    // movedUnderEye tells by how much the list scrolls for that.
    Q_INVOKABLE void setWindow(qreal top, qreal bottom, qreal eye);
    qreal windowTop() const { return m_windowTop; }
    qreal windowBottom() const { return m_windowBottom; }
    bool isLive(qsizetype row) const { return row >= m_liveFirst && row <= m_liveLast; }

    // Opens a link of the text with the default browser: only absolute http
    // and https links, through the one LinkOpener. Returns whether it opened;
    // a link that is not a web address is refused and linkRefused says why
    // (one no browser takes is the window's LinkOpener alert to tell).
    Q_INVOKABLE bool openLink(const QString &link);

    // Widths of table columns: their natural widths when they fit, otherwise
    // the narrow columns keep theirs and the wide ones share the rest evenly,
    // none narrower than kMinColumnWidth (or its natural width, if less): a
    // table of many columns is then wider than `available` and scrolls
    // sideways, rather than squeezing its cells over each other.
    static constexpr qreal kMinColumnWidth = 112;
    QList<qreal> columnWidths(const QList<qreal> &natural, qreal available) const;
    Q_INVOKABLE QVariantList columnWidths(const QVariantList &natural, qreal available) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void textChanged();
    void countChanged();
    void layoutWidthChanged();
    void contentHeightChanged();
    void windowChanged();
    void colorsChanged();
    void findChanged();
    // A new text moved the text under the reader's eye by `delta` in the
    // layout, as blocks came, went or changed above it: the view scrolls by as
    // much to keep it still.
    void movedUnderEye(qreal delta);
    // A link of the text was refused: the text for the reader.
    void linkRefused(const QString &message);

private:
    struct Rendered {
        bool valid = false;
        QString richText;
        QStringList headers;
    };
    const Rendered &rendered(qsizetype row) const;
    // A rendered text with the find marks of `row`.
    QString marked(const QString &richText, qsizetype row) const;
    // The find marks changed in rows `first` to `last`.
    void findMarksChanged(qsizetype first, qsizetype last);
    struct Find {
        QString text;
        int block = -1;
        int offset = -1;
        QColor match{0xff, 0xe5, 0x8f};
        QColor current{0xff, 0xb3, 0x3b};
    };
    Find m_find;
    void colorsDidChange();
    // Heights of `row` and below may have changed: the tops below it move.
    void heightsChangedFrom(qsizetype row);

    friend class MarkdownLiveBlocks;
    friend class MarkdownTableRowModel;

    // A table's cell as rich text, without marks.
    QString cellText(const QString &cell, qsizetype row) const;
    // Where the current find match lies in table block `row`: its body row,
    // its cell and its place there (-1 each when it is not in the body).
    MarkdownTableRowModel::Cell findCell(qsizetype row) const;
    // The same for a match at `offset` of the table's searched text.
    MarkdownTableRowModel::Cell findCell(qsizetype row, qsizetype offset) const;
    // New blocks at `at`, and old ones gone, with their rows: the rows after
    // them keep their views and measured heights.
    void insertBlocks(qsizetype at, const QList<MarkdownBlock> &blocks);
    void removeBlocks(qsizetype at, qsizetype count);
    // Each table's rows learn their block's row again, from `from` on.
    void renumberTables(qsizetype from);
    // Keeps the body rows of block `row` in step with the block.
    void syncTable(qsizetype row);
    void giveColumnWidths(MarkdownTableRowModel *table) const;
    // Block `row` is no longer a table: its body rows go.
    void dropTable(qsizetype row);

    QString m_text;
    MarkdownView::TextState m_textState = MarkdownView::TextState::Complete;
    bool m_refreshQueued = false;
    bool m_refreshing = false;
    MarkdownStreamParser m_parser;
    QList<MarkdownBlock> m_rows;
    mutable QList<Rendered> m_rendered;
    InlineColors m_colors;
    int m_liveFirst = 0;
    int m_liveLast = std::numeric_limits<int>::max();
    MarkdownLiveBlocks m_live{this};
    qreal m_layoutWidth = 0;
    QList<qreal> m_heights;          // measured, or negative until the block is shown
    mutable QList<qreal> m_guesses;  // each block's estimate at the layout width, negative until asked
    // A block with its spacing below; an empty block takes no place.
    RowStack m_tops{[this](qsizetype row) {
        const qreal height = blockHeight(int(row));
        return height > 0 ? height + kSpacing : 0;
    }};
    qreal m_contentHeight = 0;
    qreal m_windowTop = -std::numeric_limits<qreal>::infinity();
    qreal m_windowBottom = std::numeric_limits<qreal>::infinity();
    qreal m_eye = std::numeric_limits<qreal>::quiet_NaN();  // none until a view places the window
    QList<MarkdownTableRowModel *> m_tables;                // a table block's rows, null for other blocks
};
