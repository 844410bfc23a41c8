#pragma once

// What the kit's `Icon` draws (use `Icon`, which tints it in the theme's text
// colour unless told): the named icon (see Icons) in `color`, `size` pixels
// square, its strokes thickened by `weight` as a heavier font weight would.
// The picture is drawn at the window's pixel density and fitted, centred, into
// the item.
//
// One item and one picture from Icons' kept drawings, with no image loading: a
// list row shows several icons, and its rows are made as they scroll in. An icon
// is decoration, outside the accessibility tree; the control that carries it
// has the name.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QImage>
#include <QQuickItem>

class IconGlyph : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(int weight READ weight WRITE setWeight NOTIFY weightChanged)

public:
    explicit IconGlyph(QQuickItem *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal size() const { return m_size; }
    void setSize(qreal size);
    int weight() const { return m_weight; }
    void setWeight(int weight);

    // The stroke width, in the icon's 24-unit grid, of a font weight.
    static qreal strokeWidth(int weight);

Q_SIGNALS:
    void nameChanged();
    void colorChanged();
    void sizeChanged();
    void weightChanged();

protected:
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    QString m_name;
    QColor m_color = Qt::black;
    qreal m_size = 16;
    int m_weight = 400;  // Font.Normal
    QImage m_picture;
    qreal m_pictureRatio = 1;  // the picture's pixels per unit of the item
    bool m_newPicture = false;
};
