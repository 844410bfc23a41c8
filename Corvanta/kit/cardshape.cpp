#include "cardshape.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>

#include <array>
#include <cmath>

namespace {

// The rim's pieces, in the order the root node holds them after the inside.
// (Named apart from QQuickItem's TransformOrigin, which the item's own code sees.)
enum Piece { TopLeftCorner, TopRightCorner, BottomRightCorner, BottomLeftCorner, TopSide, RightSide, BottomSide, LeftSide, PieceCount };

// The rounded outline of a card, taken at an inset from its outer edge: a
// negative inset lies outside it. A corner keeps its centre while the inset is
// within its radius; past that it is square.
struct Outline {
    qreal width;
    qreal height;
    qreal radius;
    int segments;  // per corner

    // The centre of corner `corner`'s arc at `inset`.
    QPointF centre(int corner, qreal inset) const
    {
        const qreal toCentre = std::max(radius, inset);
        return {corner == TopLeftCorner || corner == BottomLeftCorner ? toCentre : width - toCentre,
                corner == TopLeftCorner || corner == TopRightCorner ? toCentre : height - toCentre};
    }

    // Point `step` (0 … segments) along corner `corner`, clockwise from the
    // top left, at `inset`.
    QPointF at(int corner, int step, qreal inset) const
    {
        const qreal reach = std::max<qreal>(0, radius - inset);
        const qreal angle = M_PI + corner * M_PI_2 + step * M_PI_2 / segments;
        return centre(corner, inset) + QPointF(reach * std::cos(angle), reach * std::sin(angle));
    }
};

// One band of the rim: the inset where it starts and the colour there.
struct Level {
    qreal inset;
    QSGGeometry::ColoredPoint2D colour;  // premultiplied, position unset
};

QSGGeometry::ColoredPoint2D premultiplied(const QColor &colour)
{
    QSGGeometry::ColoredPoint2D point;
    const float alpha = colour.alphaF();
    point.set(0, 0, uchar(std::lround(colour.redF() * alpha * 255)), uchar(std::lround(colour.greenF() * alpha * 255)),
              uchar(std::lround(colour.blueF() * alpha * 255)), uchar(std::lround(alpha * 255)));
    return point;
}

// A strip of quads between `rows` lines of `columns` points each, filled row
// by row by `point(row, column)`. Fewer than two lines make it empty.
template <typename PointAt>
void fillStrip(QSGGeometry *geometry, int rows, int columns, PointAt point)
{
    if (rows < 2) {
        geometry->allocate(0, 0);
        return;
    }
    geometry->allocate(rows * columns, (rows - 1) * (columns - 1) * 6);
    auto *vertices = geometry->vertexDataAsColoredPoint2D();
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            vertices[row * columns + column] = point(row, column);
    quint16 *indices = geometry->indexDataAsUShort();
    for (int row = 0; row + 1 < rows; ++row) {
        for (int column = 0; column + 1 < columns; ++column) {
            const quint16 a = quint16(row * columns + column);
            const quint16 b = quint16(a + 1);
            const quint16 c = quint16(a + columns);
            const quint16 d = quint16(c + 1);
            for (quint16 index : {a, b, c, b, d, c})
                *indices++ = index;
        }
    }
}

QSGGeometryNode *newNode(const QSGGeometry::AttributeSet &attributes, QSGMaterial *material)
{
    auto *node = new QSGGeometryNode;
    auto *geometry = new QSGGeometry(attributes, 0, 0, QSGGeometry::UnsignedShortType);
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    node->setGeometry(geometry);
    node->setMaterial(material);
    node->setFlags(QSGNode::OwnsGeometry | QSGNode::OwnsMaterial);
    return node;
}

}  // namespace

CardShape::CardShape(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void CardShape::makeRectangle()
{
    QQmlEngine *engine = qmlEngine(this);
    if (m_rectangle || !engine)
        return;
    setFlag(ItemHasContents, false);
    // One component per engine, compiled once.
    const QString name = QStringLiteral("corvanta.cardShape.rectangle");
    auto *component = engine->findChild<QQmlComponent *>(name, Qt::FindDirectChildrenOnly);
    if (!component) {
        component = new QQmlComponent(engine, engine);
        component->setObjectName(name);
        component->setData("import QtQuick\nRectangle { anchors.fill: parent }", QUrl());
    }
    m_rectangle = qobject_cast<QQuickItem *>(component->beginCreate(qmlContext(this)));
    if (!m_rectangle)
        return;
    m_rectangle->setParent(this);
    m_rectangle->setParentItem(this);
    // Beneath whatever the card already holds.
    const QList<QQuickItem *> children = childItems();
    if (children.first() != m_rectangle)
        m_rectangle->stackBefore(children.first());
    updateRectangle();
    component->completeCreate();
}

void CardShape::updateRectangle()
{
    if (!m_rectangle)
        return;
    m_rectangle->setProperty("color", m_color);
    m_rectangle->setProperty("radius", m_radius);
    QQmlProperty::write(m_rectangle, QStringLiteral("border.width"), m_borderWidth);
    QQmlProperty::write(m_rectangle, QStringLiteral("border.color"), m_borderColor);
}

void CardShape::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
    updateRectangle();
    emit colorChanged();
}

void CardShape::setBorderColor(const QColor &color)
{
    if (color == m_borderColor)
        return;
    m_borderColor = color;
    update();
    updateRectangle();
    emit borderColorChanged();
}

void CardShape::setBorderWidth(qreal width)
{
    if (width == m_borderWidth)
        return;
    m_borderWidth = width;
    update();
    updateRectangle();
    emit borderWidthChanged();
}

void CardShape::setRadius(qreal radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    update();
    updateRectangle();
    emit radiusChanged();
}

void CardShape::itemChange(ItemChange change, const ItemChangeData &value)
{
    // The rim is one device pixel wide: another density needs another rim.
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        update();
    if (change == ItemSceneChange && value.window &&
        value.window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
        makeRectangle();
    QQuickItem::itemChange(change, value);
}

void CardShape::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    if (newGeometry.size() != oldGeometry.size())
        update();
    QQuickItem::geometryChange(newGeometry, oldGeometry);
}

QSGNode *CardShape::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    const qreal w = width();
    const qreal h = height();
    if (w <= 0 || h <= 0) {
        delete old;
        return nullptr;
    }
    QSGNode *root = old;
    if (!root) {
        root = new QSGNode;
        root->appendChildNode(newNode(QSGGeometry::defaultAttributes_Point2D(), new QSGFlatColorMaterial));
        for (int piece = 0; piece < PieceCount; ++piece)
            root->appendChildNode(newNode(QSGGeometry::defaultAttributes_ColoredPoint2D(), new QSGVertexColorMaterial));
    }

    // As Qt Quick's Rectangle draws itself: rounded corners are antialiased;
    // square ones (radius 0) are not, and each edge then takes the device
    // pixels whose centres lie inside it. The border is a whole number of
    // logical pixels, as the Rectangle's pixel-aligned border is.
    const qreal limit = std::min(w, h) / 2;
    const qreal radius = std::clamp<qreal>(m_radius, 0, limit);
    const bool antialiased = radius > 0;
    const qreal border = std::min<qreal>(std::round(std::clamp<qreal>(m_borderWidth, 0, limit)), limit);
    const Outline outline{w, h, radius, std::max(1, int(std::ceil(radius * M_PI / 6)))};

    // The bands from outside in: transparent to the border colour across the
    // outer edge, the border, the border colour to the fill across the inner
    // edge. Antialiased, each edge runs over half a device pixel either side
    // of it, and a border thinner than a device pixel peaks in its middle;
    // otherwise the border is one band in its colour, and the fill starts
    // where it ends.
    const auto fill = premultiplied(m_color);
    const auto line = premultiplied(m_borderColor);
    std::array<Level, 4> levels;
    int levelCount = 0;
    if (antialiased) {
        const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1;
        const qreal half = 0.5 / ratio;
        levels[levelCount++] = {-half, premultiplied(Qt::transparent)};
        if (border > 0) {
            const qreal middle = border / 2;
            levels[levelCount++] = {std::min(half, middle), line};
            levels[levelCount++] = {std::max(border - half, middle), line};
        }
        levels[levelCount++] = {std::min(border + half, limit), fill};
    } else if (border > 0) {
        levels[levelCount++] = {0, line};
        levels[levelCount++] = {border, line};
    }
    const qreal inside = levelCount > 0 ? levels[levelCount - 1].inset : 0;

    auto *insideNode = static_cast<QSGGeometryNode *>(root->firstChild());
    auto *material = static_cast<QSGFlatColorMaterial *>(insideNode->material());
    if (material->color() != m_color) {
        material->setColor(m_color);
        insideNode->markDirty(QSGNode::DirtyMaterial);
    }
    // The inside: a fan in each corner, one rectangle between the corners
    // from top to bottom, and one down each side between them. A software
    // rasteriser pays for each triangle in every tile it crosses, so only two
    // of them run the card's width.
    QSGGeometry *geometry = insideNode->geometry();
    const int arc = outline.segments + 1;
    geometry->allocate(4 * (arc + 1), 3 * (4 * outline.segments + 6));
    auto *points = geometry->vertexDataAsPoint2D();
    const auto arcPoint = [&](int corner, int step) { return quint16(corner * (arc + 1) + step); };
    const auto centrePoint = [&](int corner) { return quint16(corner * (arc + 1) + arc); };
    for (int corner = 0; corner < 4; ++corner) {
        for (int step = 0; step < arc; ++step) {
            const QPointF at = outline.at(corner, step, inside);
            points[arcPoint(corner, step)].set(float(at.x()), float(at.y()));
        }
        const QPointF middle = outline.centre(corner, inside);
        points[centrePoint(corner)].set(float(middle.x()), float(middle.y()));
    }
    quint16 *indices = geometry->indexDataAsUShort();
    const auto triangle = [&](quint16 a, quint16 b, quint16 c) {
        *indices++ = a;
        *indices++ = b;
        *indices++ = c;
    };
    const auto rectangle = [&](quint16 a, quint16 b, quint16 c, quint16 d) {
        triangle(a, b, c);
        triangle(a, c, d);
    };
    for (int corner = 0; corner < 4; ++corner)
        for (int step = 0; step < outline.segments; ++step)
            triangle(centrePoint(corner), arcPoint(corner, step), arcPoint(corner, step + 1));
    const int last = outline.segments;
    rectangle(arcPoint(TopLeftCorner, last), arcPoint(TopRightCorner, 0), arcPoint(BottomRightCorner, last),
              arcPoint(BottomLeftCorner, 0));
    rectangle(arcPoint(TopLeftCorner, 0), centrePoint(TopLeftCorner), centrePoint(BottomLeftCorner),
              arcPoint(BottomLeftCorner, last));
    rectangle(centrePoint(TopRightCorner), arcPoint(TopRightCorner, last), arcPoint(BottomRightCorner, 0),
              centrePoint(BottomRightCorner));
    insideNode->markDirty(QSGNode::DirtyGeometry);

    // The rim: each corner's bands along its arc, then each side's between the
    // corners it joins. Each piece is a node of its own, so that none spans the
    // content inside the card's padding.
    QSGNode *pieceNode = insideNode->nextSibling();
    for (int piece = 0; piece < PieceCount; ++piece, pieceNode = pieceNode->nextSibling()) {
        auto *node = static_cast<QSGGeometryNode *>(pieceNode);
        const auto point = [&](int level, const QPointF &at) {
            auto vertex = levels[level].colour;
            vertex.x = float(at.x());
            vertex.y = float(at.y());
            return vertex;
        };
        if (piece < TopSide) {
            fillStrip(node->geometry(), levelCount, outline.segments + 1, [&](int level, int step) {
                return point(level, outline.at(piece, step, levels[level].inset));
            });
        } else {
            // A side runs from the end of the corner before it to the start of the next.
            const int from = piece - TopSide;
            const int to = (from + 1) % 4;
            fillStrip(node->geometry(), levelCount, 2, [&](int level, int end) {
                const qreal inset = levels[level].inset;
                return point(level, end == 0 ? outline.at(from, outline.segments, inset) : outline.at(to, 0, inset));
            });
        }
        node->markDirty(QSGNode::DirtyGeometry);
    }
    return root;
}
