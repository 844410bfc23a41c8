#include "icons.h"
#include "kit.h"
#include "qmlharness.h"

#include <QFile>
#include <QGuiApplication>
#include <QQuickImageProvider>
#include <QTest>

namespace {

// Share of the image's pixels that are drawn, and whether all drawn pixels carry `colour`.
struct Ink {
    double coverage = 0;
    bool onlyColour = true;
};

Ink inkOf(const QImage &image, const QColor &colour)
{
    Ink ink;
    int drawn = 0;
    const QImage plain = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            const QColor pixel = plain.pixelColor(x, y);
            if (pixel.alpha() < 128)
                continue;
            ++drawn;
            if (qAbs(pixel.red() - colour.red()) > 8 || qAbs(pixel.green() - colour.green()) > 8 ||
                qAbs(pixel.blue() - colour.blue()) > 8)
                ink.onlyColour = false;
        }
    }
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
        QVERIFY(names.contains(QStringLiteral("exclamationmark.triangle.fill")));
        QVERIFY(names.contains(QStringLiteral("BookOpen")));
        for (const QString &name : names) {
            const Icons::Glyph glyph = Icons::resolve(name);
            QVERIFY2(glyph.known, qPrintable(name));
            QVERIFY2(QFile::exists(Icons::resourcePath(glyph.lucide)), qPrintable(name + " -> " + glyph.lucide));
            const Ink ink = inkOf(Icons::render(name, QColor(0xC2, 0x08, 0x77), 48), QColor(0xC2, 0x08, 0x77));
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
        QTest::newRow("bundled Lucide name") << "book-open"
                                             << "book-open" << true;
        QTest::newRow("unknown") << "no.such.symbol"
                                 << "circle-dashed" << false;
        QTest::newRow("empty") << ""
                               << "circle-dashed" << false;
        QTest::newRow("Lucide but not bundled") << "rocket"
                                                << "circle-dashed" << false;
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
        int strongest = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                strongest = qMax(strongest, faded.pixelColor(x, y).alpha());
        QVERIFY(strongest > 100 && strongest < 140);
        const double thin = inkOf(Icons::render(QStringLiteral("xmark"), Qt::black, 32), Qt::black).coverage;
        const double bold = inkOf(Icons::render(QStringLiteral("xmark"), Qt::black, 32, 3), Qt::black).coverage;
        QVERIFY(bold > thin);
    }

    // The provider reads colour and size from the URL that Icons.url builds.
    void providerUrl()
    {
        const QUrl url = Icons::url(QStringLiteral("doc.text"), QColor(0, 74, 173), 20);
        QCOMPARE(url.scheme(), QStringLiteral("image"));
        QCOMPARE(url.host(), QStringLiteral("icons"));
        IconImageProvider provider;
        QSize size;
        const QString id = url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).mid(1);
        const QImage image = provider.requestImage(id, &size, QSize());
        QCOMPARE(size, QSize(20, 20));
        QVERIFY(inkOf(image, QColor(0, 74, 173)).onlyColour);
        QVERIFY(inkOf(image, QColor(0, 74, 173)).coverage > 0.05);
        QCOMPARE(provider.requestImage(id, &size, QSize(40, 40)).size(), QSize(40, 40));
    }

    // The Icon item draws through the provider in QML.
    void iconItem()
    {
        QmlHarness harness;
        installKit(harness.engine());
        QVERIFY2(harness.loadSource(R"(
            import Corvanta.Kit
            import QtQuick
            Rectangle {
                width: 64; height: 64; color: "white"
                Icon { objectName: "icon"; anchors.centerIn: parent; name: "sparkle"; size: 48; color: "#C20877" }
            })"),
                 qPrintable(harness.errors()));
        QQuickItem *icon = harness.find(QStringLiteral("icon"));
        QVERIFY(icon);
        QTRY_COMPARE(icon->property("status").toInt(), 1);  // Image.Ready
        const QImage shot = harness.window()->grabWindow().copy(8, 8, 48, 48);
        int magenta = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                magenta += shot.pixelColor(x, y).rgb() == QColor(0xC2, 0x08, 0x77).rgb();
        QVERIFY(magenta > 100);
        QCOMPARE(harness.window()->grabWindow().pixelColor(2, 2).rgb(), QColor(Qt::white).rgb());
    }
};

QTEST_MAIN(IconsTest)
#include "tst_icons.moc"
