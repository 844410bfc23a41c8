#pragma once

#include <QColor>
#include <QQmlEngine>
#include <QQuickPaintedItem>

// The brand canvas pattern: a soft radial glow of the brand colours from near
// the top left and fourteen thin accent wave lines across the whole width,
// stronger when `dark`. It takes no input. QML uses it through
// BrandCanvasPattern, which binds `dark` to the palette.
class WavePattern : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)

public:
    static constexpr int kLines = 14;
    static constexpr int kSegments = 140;

    explicit WavePattern(QQuickItem *parent = nullptr);

    bool dark() const { return m_dark; }
    void setDark(bool dark);

    // Line i's base height, amplitude, points and peak opacity for an area of w × h.
    static qreal baseLine(int i, qreal h);
    static qreal amplitude(int i, qreal h);
    static QPointF point(int i, int s, qreal w, qreal h);
    static qreal lineOpacity(int i, bool dark);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void darkChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    bool m_dark = false;
};
