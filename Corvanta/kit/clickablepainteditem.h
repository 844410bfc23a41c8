#pragma once

// What the app's painted rows and buttons share: the pointer over them
// (`hovered`) and a click, a press and a release of the same button on the item
// (`clicked`); the icons they draw and their screen-reader side. Each subclass
// paints itself and says what a click does.

#include <QImage>
#include <QQmlEngine>
#include <QQuickPaintedItem>

class ClickablePaintedItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool hovered READ hovered NOTIFY hoveredChanged)

public:
    explicit ClickablePaintedItem(QQuickItem *parent = nullptr);

    bool hovered() const { return m_hovered; }

Q_SIGNALS:
    void hoveredChanged();

protected:
    virtual void clicked(Qt::MouseButton button) { Q_UNUSED(button) }

    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *data) override;
    void hoverEnterEvent(QHoverEvent *event) override;
    void hoverLeaveEvent(QHoverEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;

private:
    void setHovered(bool hovered);

    bool m_hovered = false;
    bool m_pressed = false;
};

// An icon as the kit draws it, at `size` logical pixels for a screen of `ratio`,
// kept once per look.
const QImage &paintedIcon(const QString &name, const QColor &colour, int size, qreal stroke, qreal ratio);

// A card as a Rectangle with `radius`, `fill` and a one-pixel `border` draws
// it, filling `box`: its corners and sides come from one small kept picture of
// the shape and its inside is one plain fill, so a card of any size costs
// about a fill of it.
void paintCard(QPainter *painter, const QRectF &box, qreal radius, const QColor &fill, const QColor &border,
               qreal ratio);

// The Accessible attached object of `item`, made now; the type is looked up in
// the QML context of the item or of the nearest item above it that has one.
// Null when QML has no such type here.
QObject *accessibleOf(QQuickItem *item);
