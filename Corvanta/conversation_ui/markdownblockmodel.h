#pragma once

#include "markdownblock.h"
#include "markdowninline.h"
#include "markdownstreamparser.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>

#include <limits>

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

public:
    enum Kind { Heading, ListItem, Code, Table, Paragraph, Quote, ThematicBreak };
    Q_ENUM(Kind)

    enum Role {
        PositionRole = Qt::UserRole + 1,
        KindRole,
        ContentRole,
        LevelRole,    // heading level
        NumberRole,   // running number of a numbered item, 0 for a bullet
        MarkerRole,   // "1." or "•"
        LangRole,     // code label, empty when there is none
        HeadersRole,  // header cells, padded to the column count
        CellsRole,    // body rows as rich text, each padded to the column count
        ColumnCountRole,
        RichTextRole,   // the content with inline markdown, as rich text
        PlainTextRole,  // what a screen reader reads
        FontSizeRole,   // pixel size of the block's text
        FontWeightRole,
        SpaceAboveRole,  // extra space above the block
        LiveRole,        // the block is near the screen and has its view
    };

    explicit MarkdownBlockModel(QObject *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    int count() const { return int(m_rows.size()); }
    QColor linkColor() const { return m_colors.link; }
    void setLinkColor(const QColor &color);
    QColor codeBackground() const { return m_colors.codeBackground; }
    void setCodeBackground(const QColor &color);
    QString monospaceFamily() const;

    const QList<MarkdownBlock> &blocks() const { return m_rows; }

    // Parses the text now unless it is the text parsed last.
    Q_INVOKABLE void refreshBlocks();

    // Only the rows from `first` to `last` are live: a view shows those and keeps
    // the others as empty space of their last known height. Rows whose state
    // flips report dataChanged for LiveRole alone. All rows are live until a
    // view narrows the range.
    Q_INVOKABLE void setLiveRange(int first, int last);
    bool isLive(qsizetype row) const { return row >= m_liveFirst && row <= m_liveLast; }

    // Opens a link of the text with the default browser: only absolute http
    // and https links, through the one LinkOpener. Returns whether it opened;
    // when it did not, linkRefused says why.
    Q_INVOKABLE bool openLink(const QString &link);

    // Widths of table columns: their natural widths when they fit, otherwise
    // the narrow columns keep theirs and the wide ones share the rest evenly.
    QList<qreal> columnWidths(const QList<qreal> &natural, qreal available) const;
    Q_INVOKABLE QVariantList columnWidths(const QVariantList &natural, qreal available) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void textChanged();
    void countChanged();
    void colorsChanged();
    // A link of the text was not opened: the text for the reader.
    void linkRefused(const QString &message);

private:
    struct Rendered {
        bool valid = false;
        QString richText;
        QVariantList cells;
    };
    const Rendered &rendered(qsizetype row) const;
    void colorsDidChange();

    QString m_text;
    bool m_refreshQueued = false;
    MarkdownStreamParser m_parser;
    QList<MarkdownBlock> m_rows;
    mutable QList<Rendered> m_rendered;
    InlineColors m_colors;
    int m_liveFirst = 0;
    int m_liveLast = std::numeric_limits<int>::max();
};
