/*
 * Tests the icon code from name lookup to pixels on screen. Most checks draw an icon into a QImage
 * and measure it with inkOf(), which reduces a picture to a share of drawn pixels and a yes or no
 * on their colour. The lookup table test compares resolved names only, and the last test loads a
 * small QML scene and counts pixels in grabs of its window. The limits are loose shares and counts
 * rather than reference pictures, so small differences in antialiasing don't matter.
 */
#include "icons.h"
#include "kit.h"
#include "qmlharness.h"

#include <QFile>
#include <QGuiApplication>
#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

// Share of the image's pixels that are drawn, and whether all drawn pixels carry `colour`.
struct Ink {
    double coverage = 0;
    // Stays true when no pixel counts as drawn, so a blank image passes this check; pair it with
    // one on coverage.
    bool onlyColour = true;
};

Ink inkOf(const QImage &image, const QColor &colour)
{
    Ink ink;
    int drawn = 0;
    // ARGB32 stores colour that is not multiplied by alpha, so a half-transparent edge pixel is
    // compared by its own colour.
    const QImage plain = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            const QColor pixel = plain.pixelColor(x, y);
            // Fainter edge pixels count neither as ink nor against the colour. Premultiplied
            // storage rounds them too coarsely to judge: at alpha 10 one step of a channel is
            // about 25 of 255, far over the tolerance of 8 below.
            if (pixel.alpha() < 128)
                continue;
            ++drawn;
            if (qAbs(pixel.red() - colour.red()) > 8 || qAbs(pixel.green() - colour.green()) > 8 ||
                qAbs(pixel.blue() - colour.blue()) > 8)
                ink.onlyColour = false;
        }
    }
    // An image without pixels gives 0/0, which is NaN, and the callers' "greater than" checks then
    // fail.
    ink.coverage = double(drawn) / (plain.width() * plain.height());
    return ink;
}

}  // namespace

class IconsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every mapped name draws a bundled Lucide icon, in the colour asked for.
    void everyMappedNameIsBundled()
    {
        const QStringList names = Icons::mappedNames();
        // These two stand for the dotted and the catalogue style of name, and they keep the loop
        // from passing on an empty list.
        QVERIFY(names.contains(QStringLiteral("exclamationmark.triangle.fill")));
        QVERIFY(names.contains(QStringLiteral("BookOpen")));
        for (const QString &name : names) {
            const Icons::Glyph glyph = Icons::resolve(name);
            QVERIFY2(glyph.known, qPrintable(name));
            QVERIFY2(QFile::exists(Icons::resourcePath(glyph.lucide)), qPrintable(name + " -> " + glyph.lucide));
            const Ink ink = inkOf(Icons::render(name, QColor(0xC2, 0x08, 0x77), 48), QColor(0xC2, 0x08, 0x77));
            // At 48 × 48 there are 2304 pixels, so at least 47 must be drawn. This has to hold for
            // the colour check after it to mean anything.
            QVERIFY2(ink.coverage > 0.02, qPrintable(name));
            QVERIFY2(ink.onlyColour, qPrintable(name));
        }
    }

    void namesResolve_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("lucide");
        QTest::addColumn<bool>("known");
        QTest::newRow("symbol") << "sparkle"
                                << "sparkle" << true;
        QTest::newRow("dotted symbol") << "doc.text.magnifyingglass"
                                       << "file-search" << true;
        QTest::newRow("catalogue name") << "BarChart3"
                                        << "chart-column" << true;
        // A bundled Lucide name needs no mapping and resolves to itself.
        QTest::newRow("bundled Lucide name") << "book-open"
                                             << "book-open" << true;
        QTest::newRow("unknown") << "no.such.symbol"
                                 << "circle-dashed" << false;
        QTest::newRow("empty") << ""
                               << "circle-dashed" << false;
        // Being a real Lucide name is not enough: without a bundled file it counts as unknown.
        QTest::newRow("Lucide but not bundled") << "rocket"
                                                << "circle-dashed" << false;
        // A name shaped like a path gets the placeholder like any other unknown name.
        QTest::newRow("path escape") << "../../etc/passwd"
                                     << "circle-dashed" << false;
    }

    void namesResolve()
    {
        QFETCH(QString, name);
        QFETCH(QString, lucide);
        QFETCH(bool, known);
        const Icons::Glyph glyph = Icons::resolve(name);
        QCOMPARE(glyph.lucide, lucide);
        QCOMPARE(glyph.known, known);
    }

    // An unknown name draws the placeholder (never an empty square) and says so once.
    void unknownNameFallsBack()
    {
        // This must come before the render that logs the message, and the test fails if the
        // message never arrives. As the warning comes once per name, no earlier test may draw this
        // one.
        QTest::ignoreMessage(QtWarningMsg, "icon unknown name=made.up.icon");
        const QImage image = Icons::render(QStringLiteral("made.up.icon"), Qt::black, 32);
        QVERIFY(inkOf(image, Qt::black).coverage > 0.05);
        Icons::render(QStringLiteral("made.up.icon"), Qt::black, 32);  // no second line
    }

    // A solid icon is the filled body with the glyph cut out: more ink than the
    // outline, and a transparent hole in the middle of the check.
    void solidAndFilledStyles()
    {
        const QImage outline = Icons::render(QStringLiteral("checkmark.circle"), Qt::black, 48);
        const QImage solid = Icons::render(QStringLiteral("checkmark.circle.fill"), Qt::black, 48);
        QVERIFY(inkOf(solid, Qt::black).coverage > 2 * inkOf(outline, Qt::black).coverage);
        // Compares only whether both styles have ink at this point near the top, not how strong it
        // is.
        QCOMPARE(outline.pixelColor(24, 6).alpha() > 0, solid.pixelColor(24, 6).alpha() > 0);
        QCOMPARE(outline.pixelColor(36, 24).alpha(), 0);  // inside the ring, outline: empty
        QVERIFY(solid.pixelColor(36, 24).alpha() > 200);  // solid: filled
        QVERIFY(solid.pixelColor(21, 29).alpha() < 60);   // the check is cut out

        const QImage thumbs = Icons::render(QStringLiteral("hand.thumbsup"), Qt::black, 48);
        const QImage thumbsFilled = Icons::render(QStringLiteral("hand.thumbsup.fill"), Qt::black, 48);
        QVERIFY(inkOf(thumbsFilled, Qt::black).coverage > 1.5 * inkOf(thumbs, Qt::black).coverage);
    }

    // The colour's alpha fades the whole icon; a heavier stroke draws more ink.
    void alphaAndStroke()
    {
        const QImage faded = Icons::render(QStringLiteral("xmark"), QColor(0, 0, 0, 128), 32);
        // Edge pixels are weaker than the stroke's body, so the maximum is what shows the alpha
        // asked for.
        int strongest = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                strongest = qMax(strongest, faded.pixelColor(x, y).alpha());
        // Close to 128. Two strokes at that alpha blended one over the other would reach about 192
        // where they cross, and fail.
        QVERIFY(strongest > 100 && strongest < 140);
        const double thin = inkOf(Icons::render(QStringLiteral("xmark"), Qt::black, 32), Qt::black).coverage;
        const double bold = inkOf(Icons::render(QStringLiteral("xmark"), Qt::black, 32, 3), Qt::black).coverage;
        QVERIFY(bold > thin);
    }

    // A picture is drawn once for its name, colour, size and stroke, and kept.
    void picturesAreKept()
    {
        const QImage first = Icons::picture(QStringLiteral("doc.text"), QColor(0, 74, 173), 20, 2);
        QCOMPARE(first.size(), QSize(20, 20));
        QVERIFY(inkOf(first, QColor(0, 74, 173)).onlyColour);
        QVERIFY(inkOf(first, QColor(0, 74, 173)).coverage > 0.05);
        // Equal cache keys mean the same image data was handed out again, not an equal picture
        // drawn anew.
        QCOMPARE(Icons::picture(QStringLiteral("doc.text"), QColor(0, 74, 173), 20, 2).cacheKey(), first.cacheKey());
        QCOMPARE(first, Icons::render(QStringLiteral("doc.text"), QColor(0, 74, 173), 20, 2));
        // One step of blue, 173 to 172, must already give another picture.
        QVERIFY(Icons::picture(QStringLiteral("doc.text"), QColor(0, 74, 172), 20, 2).cacheKey() != first.cacheKey());
        QCOMPARE(Icons::picture(QStringLiteral("doc.text"), QColor(0, 74, 173), 40, 2).size(), QSize(40, 40));
        // A stroke cut to a whole number in the lookup would turn 2.5 into 2 and return the first
        // picture.
        QVERIFY(Icons::picture(QStringLiteral("doc.text"), QColor(0, 74, 173), 20, 2.5).cacheKey() != first.cacheKey());
    }

    // The Icon item draws its icon in its colour and follows a change of name
    // or colour; without a name it draws nothing. It is not in the
    // accessibility tree.
    void iconItem()
    {
        QmlHarness harness;
        installKit(harness.engine());
        QVERIFY2(harness.loadSource(R"(
            import Corvanta.Kit
            import QtQuick
            Rectangle {
                width: 64; height: 64; color: "white"
                Accessible.role: Accessible.Pane
                Accessible.name: "icon stage"
                Icon { objectName: "icon"; anchors.centerIn: parent; name: "sparkle"; size: 48; color: "#C20877" }
            })"),
                 qPrintable(harness.errors()));
        QQuickItem *icon = harness.find(QStringLiteral("icon"));
        QVERIFY(icon);
        QCOMPARE(icon->size(), QSizeF(48, 48));
        // Counts exact matches of a valid colour, so blended edge pixels are left out. An invalid
        // QColor() counts everything that isn't white, edges included.
        const auto pixelsOf = [&harness](const QColor &colour) {
            const QImage shot = harness.window()->grabWindow();
            int count = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    count += colour.isValid() ? shot.pixelColor(x, y).rgb() == colour.rgb()
                                              : shot.pixelColor(x, y).rgb() != QColor(Qt::white).rgb();
            return count;
        };
        const QColor magenta(0xC2, 0x08, 0x77);
        const QColor blue(0, 74, 173);
        // Each retry grabs a new frame, so the icon may appear later than the first one.
        QTRY_VERIFY(pixelsOf(magenta) > 100);
        // Only inside the icon's square.
        const QImage shot = harness.window()->grabWindow();
        // The 48 px icon centred in 64 px covers 8 to 55, so the lines at 2 and 61 lie in the
        // white margin on all four sides.
        for (int i = 0; i < 64; ++i)
            for (const QPoint outside : {QPoint(i, 2), QPoint(2, i), QPoint(i, 61), QPoint(61, i)})
                QCOMPARE(shot.pixelColor(outside).rgb(), QColor(Qt::white).rgb());

        icon->setProperty("color", blue);
        QTRY_VERIFY(pixelsOf(blue) > 100);
        QCOMPARE(pixelsOf(magenta), 0);
        // Taken once the icon is blue, so that only the change of name can alter the count.
        const int sparkle = pixelsOf(QColor());
        icon->setProperty("name", QStringLiteral("xmark"));
        QTRY_VERIFY(pixelsOf(QColor()) != sparkle);
        QVERIFY(pixelsOf(blue) > 20);
        icon->setProperty("name", QString());
        QTRY_COMPARE(pixelsOf(QColor()), 0);

        QAccessibleInterface *stage = QAccessible::queryAccessibleInterface(harness.root());
        QVERIFY(stage);
        // The stage has a role and a name of its own, so it can be queried, and a count of zero
        // shows that the icon adds no child to it.
        QCOMPARE(stage->childCount(), 0);
    }
};

QTEST_MAIN(IconsTest)
#include "tst_icons.moc"
