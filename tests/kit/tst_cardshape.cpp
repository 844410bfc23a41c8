#include "kit.h"
#include "qmlharness.h"
#include "testenv.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

// A CardShape against Qt Quick's own Rectangle of the same
// properties, side by side in one window, at every device pixel ratio of the
// table. Run offscreen on the software renderer (where the card is such a
// Rectangle) and under Xvfb on OpenGL (where it is drawn in pieces). A process
// draws at one ratio (QT_SCALE_FACTOR), so a row at another ratio runs in a
// child process of this program at its own.
class CardShapeTest : public QObject {
    Q_OBJECT
    static constexpr const char *kChildVariable = "CORVANTA_CARDSHAPE_CHILD";

private Q_SLOTS:
    void looksLikeARectangle_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QRectF>("place");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<qreal>("border");
        for (const qreal ratio : {1.0, 1.25, 1.5, 2.0, 3.0}) {
            const auto row = [ratio](const char *name) { return &(QTest::addRow("%s at %g", name, ratio) << ratio); };
            *row("a vault row") << QRectF(10, 10, 300, 56) << 12.0 << 1.0;
            *row("between pixels") << QRectF(10.3, 10.6, 300.5, 57.2) << 12.0 << 1.0;
            *row("small radius") << QRectF(10.5, 10.25, 250, 40) << 6.0 << 1.0;
            *row("thick border") << QRectF(10, 10, 200, 60) << 12.0 << 2.0;
            *row("no border") << QRectF(10, 10, 200, 60) << 12.0 << 0.0;
            *row("fractional border") << QRectF(10, 10, 200, 60) << 12.0 << 1.4;
            // Square corners: a Rectangle without a radius is not antialiased.
            *row("square corners") << QRectF(10, 10, 200, 60) << 0.0 << 1.0;
            *row("square corners between pixels") << QRectF(10.3, 10.6, 200.5, 57.2) << 0.0 << 1.0;
            *row("square corners, no border") << QRectF(10.3, 10.6, 200.5, 57.2) << 0.0 << 0.0;
        }
    }
    void looksLikeARectangle()
    {
        QFETCH(qreal, ratio);
        QFETCH(QRectF, place);
        QFETCH(qreal, radius);
        QFETCH(qreal, border);
        if (!qFuzzyCompare(ratio, qGuiApp->devicePixelRatio())) {
            // Drawn by a child at the row's ratio; in a child, only its own row runs.
            QVERIFY2(!qEnvironmentVariableIsSet(kChildVariable), "a child ran a row of another ratio");
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(ratio));
            environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("looksLikeARectangle:") + QString::fromUtf8(QTest::currentDataTag())});
            QVERIFY(child.waitForFinished(120000));
            const QByteArray output = child.readAll();
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
            QVERIFY2(output.contains("PASS   : CardShapeTest::looksLikeARectangle("), output.constData());
            return;
        }
        QmlHarness harness;
        installKit(harness.engine());
        QVERIFY2(harness.loadSource(R"(
            import Corvanta.Kit
            import QtQuick
            Rectangle {
                id: stage
                property rect place
                property real radius
                property real border
                property color fill: "#ffffff"
                width: 700; height: 100; color: "#f4f4f6"
                Rectangle {
                    x: stage.place.x; y: stage.place.y; width: stage.place.width; height: stage.place.height
                    radius: stage.radius; color: stage.fill
                    border.width: stage.border; border.color: "#d0d0d8"
                    Rectangle { x: 20; y: 20; width: 6; height: 6; color: "#c20877" }
                }
                CardShape {
                    objectName: "card"
                    x: stage.place.x + 352; y: stage.place.y; width: stage.place.width; height: stage.place.height
                    radius: stage.radius; color: stage.fill
                    borderWidth: stage.border; borderColor: "#d0d0d8"
                    // What the card holds lies over it.
                    Rectangle { x: 20; y: 20; width: 6; height: 6; color: "#c20877" }
                }
            })",
                                    {{QStringLiteral("place"), place},
                                     {QStringLiteral("radius"), radius},
                                     {QStringLiteral("border"), border}},
                                    QSize(700, 100)),
                 qPrintable(harness.errors()));
        const bool software = harness.window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
        // Where the two differ, and by how much: the inside of each card and the
        // background around it match exactly; an edge pixel may differ by a few
        // steps, as the antialiasing's triangles are laid out differently.
        const auto compare = [&](const QColor &fill) {
            const QImage shot = harness.window()->grabWindow().convertToFormat(QImage::Format_RGB32);
            // Kept to be looked at: the Rectangle on the left, the card on the right.
            const QString name = QStringLiteral("cardshape-%1-%2.png")
                                     .arg(software ? QStringLiteral("software") : QStringLiteral("opengl"),
                                          QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'-'));
            shot.save(QDir(testenv::outputDir()).filePath(name));
            // The window's ratio: a grab on the software renderer says 1 whatever it is.
            const qreal ratio = harness.window()->effectiveDevicePixelRatio();
            const int offset = qRound(352 * ratio);
            int largest = 0;
            for (int y = 0; y < shot.height(); ++y) {
                for (int x = 0; x + offset < shot.width() && x < offset; ++x) {
                    const QColor a = shot.pixelColor(x, y);
                    const QColor b = shot.pixelColor(x + offset, y);
                    const int difference =
                        qMax(qMax(qAbs(a.red() - b.red()), qAbs(a.green() - b.green())), qAbs(a.blue() - b.blue()));
                    if (difference == 0)
                        continue;
                    // Only on the outline: a pixel within two of the card's edges or corners.
                    const QPointF at((x + 0.5) / ratio - place.x(), (y + 0.5) / ratio - place.y());
                    const qreal r = qMax(radius, 0.0);
                    const QPointF nearest(qBound(r, at.x(), place.width() - r), qBound(r, at.y(), place.height() - r));
                    const qreal fromCorner = QLineF(at, nearest).length();
                    const bool inCorner =
                        at.x() < r || at.x() > place.width() - r || at.y() < r || at.y() > place.height() - r;
                    const qreal fromEdge = qMin(qMin(qAbs(at.x()), qAbs(at.x() - place.width())),
                                                qMin(qAbs(at.y()), qAbs(at.y() - place.height())));
                    const qreal fromOutline = inCorner && r > 0 ? qAbs(fromCorner - r) : fromEdge;
                    if (fromOutline > border + 2)
                        return QStringLiteral("(%1, %2) differs by %3 away from the outline")
                            .arg(x)
                            .arg(y)
                            .arg(difference);
                    largest = qMax(largest, difference);
                }
            }
            if (software ? largest != 0 : largest > 12)
                return QStringLiteral("an edge pixel differs by %1").arg(largest);
            // The card is drawn at all, in its fill.
            const QPoint middle(qRound((place.center().x() + 352) * ratio), qRound(place.center().y() * ratio));
            if (shot.pixelColor(middle).rgb() != fill.rgb())
                return QStringLiteral("the card's middle is %1").arg(shot.pixelColor(middle).name());
            const QPoint held(qRound((place.x() + 352 + 23) * ratio), qRound((place.y() + 23) * ratio));
            if (shot.pixelColor(held).rgb() != QColor(0xc2, 0x08, 0x77).rgb())
                return QStringLiteral("what the card holds is %1").arg(shot.pixelColor(held).name());
            return QString();
        };
        QTRY_COMPARE(compare(QColor(0xff, 0xff, 0xff)), QString());
        // A change of fill reaches the card.
        const QColor sand(0xf3, 0xe9, 0xd2);
        harness.root()->setProperty("fill", sand);
        QTRY_COMPARE(compare(sand), QString());
    }
};

QTEST_MAIN(CardShapeTest)
#include "tst_cardshape.moc"
