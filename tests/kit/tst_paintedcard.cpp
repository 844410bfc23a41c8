/*
 * Compares what paintCard draws, pixel by pixel, with two references: the same card painted whole
 * as two rounded rectangles, and a Rectangle rendered by the scene graph. Painted pictures come
 * from one helper that fixes background, antialiasing and pixel ratio, so only the drawing itself
 * can differ. The two pictures are then reduced to their worst channel difference and its
 * position, which is held against a tolerance and printed on failure.
 */
#include "clickablepainteditem.h"
#include "qmlharness.h"

#include <QGuiApplication>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>

namespace {

// The largest difference of any channel between two pictures of one size, and where.
struct Difference {
    int most = 0;
    // In device pixels; stays at 0,0 when the pictures are equal.
    QPoint at;
};

// Walks the size of `a`, so `b` must be at least as large. Of several equally large differences
// the first in row order is kept, since only a strictly larger one replaces it.
Difference differenceOf(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    Difference out;
    for (int row = 0; row < x.height(); ++row) {
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row), q = y.pixel(column, row);
            const int d = std::max({qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q)),
                                    qAbs(qAlpha(p) - qAlpha(q))});
            if (d > out.most)
                out = {d, QPoint(column, row)};
        }
    }
    return out;
}

// The same colour as '#dbe4f1' in the QML below; the two must change together.
const QColor kBackground(219, 228, 241);

// A picture of `size` logical pixels at `ratio`, over the background, with
// `paint` drawing in logical pixels.
template <class Paint>
QImage pictureOf(QSize size, qreal ratio, Paint paint)
{
    // The image is sized in device pixels: 300 x 60 at 1.5 gives 450 x 90. The ratio has to be set
    // before the painter starts, so that `paint` can keep to logical units.
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(kBackground);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    // Ended by hand because the return may move the image away before the painter's destructor
    // runs.
    painter.end();
    return image;
}

}  // namespace

class PaintedCardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Pieced together from its corners and sides, a card of any size looks as
    // the whole shape painted at that size does.
    void piecesMakeTheWholeShape_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("border");
        const QColor light(255, 255, 255), lightLine(0, 0, 0, 26);
        const QColor dark(30, 30, 30), darkLine(255, 255, 255, 26);
        QTest::newRow("row, light") << QSize(936, 56) << 12.0 << 1.0 << light << lightLine;
        QTest::newRow("row, dark") << QSize(936, 56) << 12.0 << 1.0 << dark << darkLine;
        QTest::newRow("tall row, twice the pixels") << QSize(600, 90) << 12.0 << 2.0 << light << lightLine;
        QTest::newRow("one and a half the pixels") << QSize(300, 60) << 12.0 << 1.5 << dark << darkLine;
        // 6 x 1.25 is 7.5 device pixels, so the corner ends inside a pixel.
        QTest::newRow("a corner of part pixels") << QSize(120, 32) << 6.0 << 1.25 << light << lightLine;
        QTest::newRow("small radius") << QSize(120, 30) << 6.0 << 1.0 << light << QColor(0, 74, 173);
        // Two corners of 12 leave exactly 1 of the 25 pixels between them.
        QTest::newRow("just the corners and one middle") << QSize(25, 25) << 12.0 << 1.0 << light << lightLine;
        // Two corners of 12 need 24, more than either side has; the reference shrinks its radius
        // to min(12, 10, 9) = 9.
        QTest::newRow("smaller than its corners") << QSize(20, 18) << 12.0 << 1.0 << light << lightLine;
    }
    void piecesMakeTheWholeShape()
    {
        QFETCH(QSize, size);
        QFETCH(qreal, radius);
        QFETCH(qreal, ratio);
        QFETCH(QColor, fill);
        QFETCH(QColor, border);
        const QImage pieced = pictureOf(size, ratio, [&](QPainter &painter) {
            paintCard(&painter, QRectF(QPointF(0, 0), size), radius, fill, border, ratio);
        });
        const QImage whole = pictureOf(size, ratio, [&](QPainter &painter) {
            const QRectF box(QPointF(0, 0), size);
            const qreal r = std::min({radius, box.width() / 2, box.height() / 2});
            painter.setPen(Qt::NoPen);
            // The border colour fills the whole shape, then the opaque fill covers all but a ring
            // one logical pixel wide. The inner radius is one less so that both arcs share a
            // centre.
            painter.setBrush(border);
            painter.drawRoundedRect(box, r, r);
            painter.setBrush(fill);
            painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), r - 1, r - 1);
        });
        const Difference difference = differenceOf(pieced, whole);
        QVERIFY2(difference.most <= 2,
                 qPrintable(
                     QStringLiteral("%1 at %2,%3").arg(difference.most).arg(difference.at.x()).arg(difference.at.y())));
    }

    // The card looks as the Rectangle with the same radius, colour and border
    // that the scene graph draws.
    void looksAsTheRectangle()
    {
        QmlHarness harness;
        QVERIFY2(harness.loadSource("import QtQuick\n"
                                    "Rectangle {\n"
                                    "    color: '#dbe4f1'\n"
                                    "    Rectangle {\n"
                                    "        x: 10; y: 10; width: 400; height: 64; radius: 12\n"
                                    "        color: '#ffffff'; border.width: 1; border.color: '#1a000000'\n"
                                    "    }\n"
                                    "}",
                                    {}, QSize(420, 84)),
                 qPrintable(harness.errors()));
        // The window's own ratio is used, so that the painted picture has as many pixels as the
        // grabbed one.
        const qreal ratio = harness.window()->effectiveDevicePixelRatio();
        QImage drawn = harness.window()->grabWindow();
        QVERIFY(!drawn.isNull());
        drawn.setDevicePixelRatio(1);
        const QImage painted = pictureOf(QSize(420, 84), ratio, [&](QPainter &painter) {
            paintCard(&painter, QRectF(10, 10, 400, 64), 12, QColor(255, 255, 255), QColor(0, 0, 0, 26), ratio);
        });
        // Must come before differenceOf, which does not check sizes itself.
        QCOMPARE(drawn.size(), painted.size());
        const Difference difference = differenceOf(drawn, painted);
        // Looser than the 2 allowed above, as here two different renderers smooth the edges.
        QVERIFY2(difference.most <= 8,
                 qPrintable(
                     QStringLiteral("%1 at %2,%3").arg(difference.most).arg(difference.at.x()).arg(difference.at.y())));
    }
};

QTEST_MAIN(PaintedCardTest)
#include "tst_paintedcard.moc"
