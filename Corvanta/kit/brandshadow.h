#pragma once

#include <QQmlEngine>
#include <QQuickItem>

// A soft shadow under a rounded shape, drawn as stacked translucent outlines
// (the software renderer has no blur). Put it first, filling the shape it
// shadows; layer i grows by `innerSpread + i * step` on every side and is
// `offset` lower.
//
//     Item {
//         BrandShadow { anchors.fill: parent; radius: 12; offset: 3; strength: 0.02 }
//         Rectangle { anchors.fill: parent; radius: 12; color: Theme.controlBackground }
//     }
//
// The outlines are painted once into a small image of the corners and edges,
// shared by every shadow of the same look, and stretched to the shape's size:
// a shadow costs a few scene graph nodes whatever its size, where a rectangle
// per layer would keep a painter and a corner image each. Not in the
// accessibility tree.
class BrandShadow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY lookChanged)
    Q_PROPERTY(qreal offset READ offset WRITE setOffset NOTIFY lookChanged)
    Q_PROPERTY(int layers READ layers WRITE setLayers NOTIFY lookChanged)
    Q_PROPERTY(qreal step READ step WRITE setStep NOTIFY lookChanged)
    Q_PROPERTY(qreal innerSpread READ innerSpread WRITE setInnerSpread NOTIFY lookChanged)
    // Alpha of black in each layer.
    Q_PROPERTY(qreal strength READ strength WRITE setStrength NOTIFY lookChanged)

public:
    // What a shadow looks like at a size: everything its image depends on.
    struct Look {
        qreal radius = 12;  // as drawn: no more than half the shape's width or height
        qreal offset = 2;
        int layers = 3;
        qreal step = 1;
        qreal innerSpread = 1;
        qreal strength = 0.04;
        qreal devicePixelRatio = 1;

        // The widest layer's spread beyond the shape.
        qreal maxSpread() const;
        // How far the curved corners reach in from the shadow's outer edge.
        qreal corner() const { return maxSpread() + radius; }
        // The look without what its image does not depend on (the offset).
        Look imageKey() const
        {
            Look key = *this;
            key.offset = 0;
            return key;
        }
        bool operator==(const Look &) const = default;
    };
    // Width of the straight strip between the corners in a look's image.
    static constexpr qreal kStrip = 2;
    // A look's image in device pixels: square, each corner `corner` wide with
    // the strip between them.
    struct Cuts {
        int corner = 0;
        int strip = 0;
        int side = 0;
    };
    static Cuts imageCuts(const Look &look);

    explicit BrandShadow(QQuickItem *parent = nullptr);

    qreal radius() const { return m_look.radius; }
    void setRadius(qreal radius) { setLook(&Look::radius, radius); }
    qreal offset() const { return m_look.offset; }
    void setOffset(qreal offset) { setLook(&Look::offset, offset); }
    int layers() const { return m_look.layers; }
    void setLayers(int layers);
    qreal step() const { return m_look.step; }
    void setStep(qreal step) { setLook(&Look::step, step); }
    qreal innerSpread() const { return m_look.innerSpread; }
    void setInnerSpread(qreal spread) { setLook(&Look::innerSpread, spread); }
    qreal strength() const { return m_look.strength; }
    void setStrength(qreal strength) { setLook(&Look::strength, strength); }

    // The outlines of a look around a shape just wide and high enough for its
    // corners and a strip between them, in device pixels; shared while in use.
    static QImage image(const Look &look);

Q_SIGNALS:
    void lookChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void setLook(qreal Look::*field, qreal value);

    Look m_look;  // as set; the radius is clamped to the size when drawn
};
