#pragma once

// A card's surface: a rounded rectangle filled with `color` inside a `borderWidth`
// line in `borderColor`, drawn as Qt Quick's own Rectangle of the same
// properties draws it: the border a whole number of logical pixels, rounded
// corners antialiased over one device pixel, square ones (radius 0) not
// antialiased, their edges on the device pixels whose centres they cover. Use
// it where a Rectangle would be the card under a row's or a column's content.
//
// The difference is in how it reaches the renderer. Qt Quick draws an
// antialiased Rectangle as one blended shape, and a blended shape the size of
// the card stops the renderer from batching anything drawn over it with the
// same thing on the next card: a list of cards costs a draw call per text and
// shape on each row. Here the inside is one opaque shape, drawn in the opaque
// pass, and the rim (the border and the antialiasing) is eight thin pieces
// (four corners, four sides) that lie outside the content's padding. The rows'
// texts and shapes then batch across the whole list, as a plain list's do.
//
// It is tuned for OpenGL drivers without a GPU, the machines this program is
// measured on: Mesa's llvmpipe rasterises on the processor in tiles and pays
// for a triangle in every tile it crosses, so the pieces are laid out for few
// triangles to run the card's width, and the time the cards save is largest
// there, where every draw call and every blended pixel costs the processor. The
// batching itself comes from Qt Quick's renderer, not from the driver: it draws
// opaque geometry in a pass of its own and merges the nodes of one material
// and state into one draw call, while a blended shape under other nodes keeps
// them from merging with their like on the next card. So the lists draw in
// fewer calls on any OpenGL driver, a GPU's included; there the triangles'
// layout costs nothing either way.
//
// The rounded rim is made for the window's pixel density and an item moved,
// not scaled or rotated: under a scale its antialiasing is wider or narrower
// than a pixel. Qt Quick's software renderer draws no such shapes: there the
// card is a Rectangle of the same properties, made inside the item.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QQuickItem>

class CardShape : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY borderColorChanged)
    Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth NOTIFY borderWidthChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit CardShape(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color);
    qreal borderWidth() const { return m_borderWidth; }
    void setBorderWidth(qreal width);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

Q_SIGNALS:
    void colorChanged();
    void borderColorChanged();
    void borderWidthChanged();
    void radiusChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void makeRectangle();
    void updateRectangle();

    QQuickItem *m_rectangle = nullptr;  // on the software renderer only
    QColor m_color = Qt::white;
    QColor m_borderColor = Qt::black;
    qreal m_borderWidth = 0;
    qreal m_radius = 0;
};
