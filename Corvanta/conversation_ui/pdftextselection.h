#pragma once

// The selected text of a PDF preview: one stretch of one page's text, between
// an anchor and a cursor (positions between characters, as in a text field),
// found from the points pressed and dragged over the page or moved with the
// keys, and where it is drawn, for the view to mark it.
//
//     PdfTextSelection { id: selection; source: pdfSource }
//     // a press and a drag on a page, in the page's points
//     selection.press(page, point); selection.drag(point)
//     // Shift+arrows, Ctrl+A, Ctrl+C
//     selection.extend(Qt.Key_Right); selection.selectAll(-1); selection.copy()
//
// A point off the text stands for the nearest place on the nearest line (a
// line's start left of it, its end right of it), or for the page's start or
// end above or below all its text. Qt PDF finds the characters (its text and
// their boxes, pdfpages.h); a line's end is one step for the keys, and copied
// as "\n". A new document forgets the selection.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQmlEngine>
#include <QRectF>
#include <QString>

#include "pdfpages.h"
#include "pdfsource.h"

class PdfTextSelection : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(PdfSource *source READ source WRITE setSource NOTIFY sourceChanged)
    // The page the selection is on and the keys act on: the page last pressed
    // or selected in, the first at the start.
    Q_PROPERTY(int page READ page NOTIFY selectionChanged)
    // The selected text, its lines ending in "\n"; empty with nothing selected.
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY selectionChanged)
    // Where the selected text is drawn on its page, in points from its top
    // left: a band along each line.
    Q_PROPERTY(QList<QRectF> boxes READ boxes NOTIFY selectionChanged)

public:
    explicit PdfTextSelection(QObject *parent = nullptr);

    PdfSource *source() const { return m_source; }
    void setSource(PdfSource *source);
    int page() const { return m_page; }
    QString selectedText() const { return m_selectedText; }
    QList<QRectF> boxes() const { return m_boxes; }

    // A press at `point` (in points) on `page`: nothing selected, the anchor
    // and the cursor at the point.
    Q_INVOKABLE void press(int page, QPointF point);
    // The pointer moved to `point` (in points on the pressed page; it may be
    // off the page): the text from the anchor to there is selected.
    Q_INVOKABLE void drag(QPointF point);
    // The whole text of `page`, or of the current page for -1.
    Q_INVOKABLE void selectAll(int page = -1);
    // Moves the cursor a character (Left, Right) or a line (Up, Down) and
    // selects from the anchor to it; false for any other key.
    Q_INVOKABLE bool extend(int key);
    Q_INVOKABLE void clear();
    // Puts the selected text on the clipboard; nothing with nothing selected.
    Q_INVOKABLE void copy() const;
    // The page's whole text, lines ending in "\n" (for a screen reader).
    Q_INVOKABLE QString pageText(int page);

Q_SIGNALS:
    void sourceChanged();
    void selectionChanged();

private:
    struct PageText {
        QString text;         // as Qt PDF gives it, lines ending in "\r\n"
        int count = 0;        // its characters
        QRectF area;          // around every drawn character
        QRectF lastBox;       // the last drawn character's box
        QList<QRectF> lines;  // a band along each line
        bool read = false;
    };
    // Whether a document is shown; it is the source's current one.
    bool hasDocument();
    const PageText &pageTextOf(int page);
    // The position between characters nearest to `point` on `page`: before
    // the character under it, or after it past its middle; -1 off the text.
    int positionAt(int page, QPointF point);
    int positionOnText(int page, QPointF point);
    void documentChanged();
    void select(int page, int anchor, int cursor);

    QPointer<PdfSource> m_source;
    std::shared_ptr<PdfPages> m_pages;  // the document the selection is in
    QHash<int, PageText> m_texts;
    int m_page = 0;
    // The two ends, as character positions on the page; -1 before any.
    int m_anchor = -1;
    int m_cursor = -1;
    QString m_selectedText;
    QList<QRectF> m_boxes;
};
