#pragma once

// One row of the vault's list, drawn in C++ as one card: the kind tile, the
// title, the calendar and date, the note of a download-only document, the
// status and source pills, and three small buttons (preview, download,
// delete). The row is one painted item with its three buttons as light child
// items, so a screenful of rows costs about what a screenful of plain texts
// does; the row also draws its buttons, which only take the pointer, the
// focus and the screen reader. The row reads its document from the screen's rows (VaultScreen) by
// index; it answers the screen reader as a list item named by the title, and
// each button as a button named for what it acts on ("Delete “Lease deed”").

#include "clickablepainteditem.h"
#include "records.h"
#include "vaultscreen.h"

#include <QPointer>
#include <QQmlEngine>
#include <QQuickPaintedItem>
#include <QTextLayout>

#include <memory>

class DocumentRowItem;

// A one-line text laid out once and shared by every row that shows it: the
// kinds, dates and pills repeat from row to row.
struct RowLabel {
    QTextLayout layout;
    qreal width = 0;   // its natural width
    qreal height = 0;  // its line's height, leading included
};

// A row's button: its icon on a faint accent square while hovered or focused
// by the keyboard, the square ringed while focused (drawn by its row, see
// paintOn). A click, Space or Return acts; Tab reaches it.
class DocumentRowButton : public ClickablePaintedItem {
    Q_OBJECT
    QML_ANONYMOUS

public:
    DocumentRowButton(VaultScreen::RowAction action, DocumentRowItem *row);

    VaultScreen::RowAction action() const { return m_action; }
    // "Preview “Lease deed”": the tooltip and the accessible name.
    QString help() const { return m_help; }
    void setHelp(const QString &help);

    // Draws the button where it lies in its row, on the row's painter.
    void paintOn(QPainter *painter) const;
    void paint(QPainter *) override {}  // the row draws it: the button has no contents of its own

protected:
    void clicked(Qt::MouseButton button) override;
    void keyPressEvent(QKeyEvent *event) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private Q_SLOTS:
    void act();

private:
    void showTip();

    VaultScreen::RowAction m_action;
    DocumentRowItem *m_row;
    QString m_help;
    QObject *m_accessible = nullptr;
};

class DocumentRowItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged REQUIRED)
    Q_PROPERTY(VaultScreen *screen READ screen WRITE setScreen NOTIFY screenChanged)
    Q_PROPERTY(QString title READ title NOTIFY rowChanged)
    // Why the document is offered for download only; empty when it can be previewed.
    Q_PROPERTY(QString downloadOnlyReason READ downloadOnlyReason NOTIFY rowChanged)

public:
    explicit DocumentRowItem(QQuickItem *parent = nullptr);

    int index() const { return m_index; }
    void setIndex(int index);
    VaultScreen *screen() const { return m_screen; }
    void setScreen(VaultScreen *screen);
    QString title() const { return m_document.title; }
    QString downloadOnlyReason() const { return m_reason; }

    // What the screen reader hears after the title: "PDF, 7 Mar 2025, Ready,
    // Upload", then why it is download only, when it is.
    static QString accessibleDescription(const VaultDocument &document);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void indexChanged();
    void screenChanged();
    void rowChanged();

protected:
    void componentComplete() override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void hoverEnterEvent(QHoverEvent *event) override;
    void hoverLeaveEvent(QHoverEvent *event) override;

private:
    friend class DocumentRowButton;
    void load();
    void rowsChanged(const QModelIndex &top, const QModelIndex &bottom);
    void layOut();
    void act(VaultScreen::RowAction action);

    int m_index = -1;
    QPointer<VaultScreen> m_screen;
    QMetaObject::Connection m_rowsConnection;
    bool m_loaded = false;
    bool m_hovered = false;
    QObject *m_accessible = nullptr;
    VaultDocument m_document;
    QString m_kind;
    QString m_date;
    VaultPill m_status;
    VaultPill m_source;
    QString m_reason;
    DocumentRowButton *m_buttons[3] = {};  // made with the row

    // Laid out for the current width.
    qreal m_contentHeight = 36;
    QTextLayout m_title, m_note;
    std::shared_ptr<const RowLabel> m_dateText;
    QImage m_tilePicture, m_statusPicture, m_sourcePicture;  // shared with every row that shows the same
    qreal m_pictureRatio = 0;                                // the screen's pixel ratio they were drawn for
    qreal m_columnTop = 0, m_noteTop = 0, m_pillsX = 0;
};
