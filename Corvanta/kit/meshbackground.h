#pragma once

#include <QColor>
#include <QQmlEngine>
#include <QQuickPaintedItem>

// The window background: a 3 × 3 mesh of soft blue-greys that turns deep navy
// when `dark`. Painted, so it works with the software renderer. QML uses it
// through WindowBackground, which binds `dark` to the palette.
class MeshBackground : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)

public:
    explicit MeshBackground(QQuickItem *parent = nullptr);

    bool dark() const { return m_dark; }
    void setDark(bool dark);

    // Mesh colour 1 to 4 for an appearance.
    static QColor meshColour(int index, bool dark);
    // The colour of the mesh at the unit point (x, y).
    static QColor colourAt(qreal x, qreal y, bool dark);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void darkChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    bool m_dark = false;
};
