#include "contrast.h"
#include "kit.h"
#include "meshbackground.h"
#include "palette.h"
#include "qmlharness.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>

// A stand-in for the desktop's settings portal: answers Read for the colour
// scheme (wrapped twice, as older portals do) and announces changes.
class FakePortal : public QObject {
    Q_OBJECT
public:
    uint scheme = 0;
};

class FakePortalSettings : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit FakePortalSettings(FakePortal *portal) : QDBusAbstractAdaptor(portal), m_portal(portal) {}

public Q_SLOTS:
    QDBusVariant Read(const QString &ns, const QString &key)
    {
        if (ns != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme"))
            return QDBusVariant(QVariant(QString()));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(m_portal->scheme))));
    }

private:
    FakePortal *m_portal;
};

class PaletteTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Palette::instance()->setAppearance(QStringLiteral("light")); }

    void fixedColours_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("accent") << "accent" << QColor(0x00, 0x4A, 0xAD);
        QTest::newRow("accentDeep") << "accentDeep" << QColor(0x00, 0x33, 0x80);
        QTest::newRow("highlight") << "highlight" << QColor(0xC2, 0x08, 0x77);
        QTest::newRow("success") << "success" << QColor(0x16, 0xA3, 0x4A);
        QTest::newRow("warning") << "warning" << QColor(0xCA, 0x8A, 0x04);
        QTest::newRow("danger") << "danger" << QColor(0xDC, 0x26, 0x26);
        QTest::newRow("accentTint") << "accentTint" << QColor(0x00, 0x4A, 0xAD, 26);
        QTest::newRow("successTint") << "successTint" << QColor(0x16, 0xA3, 0x4A, 26);
        QTest::newRow("warningTint") << "warningTint" << QColor(0xCA, 0x8A, 0x04, 26);
        QTest::newRow("dangerTint") << "dangerTint" << QColor(0xDC, 0x26, 0x26, 26);
    }

    // Brand and status colours and their tints are the same in both appearances.
    void fixedColours()
    {
        QFETCH(QString, name);
        QFETCH(QColor, expected);
        Palette *palette = Palette::instance();
        for (const char *appearance : {"light", "dark"}) {
            palette->setAppearance(QString::fromLatin1(appearance));
            const QColor colour = palette->property(name.toLatin1()).value<QColor>();
            QCOMPARE(colour.rgb(), expected.rgb());
            QCOMPARE(qRound(colour.alphaF() * 255), expected.alpha());
        }
    }

    void adaptiveColours_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("light");
        QTest::addColumn<QColor>("dark");
        QTest::newRow("surface") << "surface" << QColor::fromRgbF(0.86f, 0.89f, 0.94f)
                                 << QColor::fromRgbF(0.10f, 0.11f, 0.14f);
        QTest::newRow("accentWash") << "accentWash" << QColor(0x00, 0x4A, 0xAD, 26) << QColor(0x00, 0x4A, 0xAD, 64);
        QTest::newRow("highlightWash") << "highlightWash" << QColor(0xC2, 0x08, 0x77, 26)
                                       << QColor(0xC2, 0x08, 0x77, 64);
        QTest::newRow("successWash") << "successWash" << QColor(0x16, 0xA3, 0x4A, 26) << QColor(0x16, 0xA3, 0x4A, 64);
        QTest::newRow("warningWash") << "warningWash" << QColor(0xCA, 0x8A, 0x04, 26) << QColor(0xCA, 0x8A, 0x04, 64);
        QTest::newRow("dangerWash") << "dangerWash" << QColor(0xDC, 0x26, 0x26, 26) << QColor(0xDC, 0x26, 0x26, 64);
        QTest::newRow("textBackground") << "textBackground" << QColor(0xFF, 0xFF, 0xFF) << QColor(0x1E, 0x1E, 0x1E);
    }

    void adaptiveColours()
    {
        QFETCH(QString, name);
        QFETCH(QColor, light);
        QFETCH(QColor, dark);
        Palette *palette = Palette::instance();
        palette->setAppearance(QStringLiteral("light"));
        QColor colour = palette->property(name.toLatin1()).value<QColor>();
        QCOMPARE(colour.rgb(), light.rgb());
        QCOMPARE(qRound(colour.alphaF() * 255), light.alpha());
        palette->setAppearance(QStringLiteral("dark"));
        colour = palette->property(name.toLatin1()).value<QColor>();
        QCOMPARE(colour.rgb(), dark.rgb());
        QCOMPARE(qRound(colour.alphaF() * 255), dark.alpha());
    }

    // Text and surfaces must contrast with the window: dark text on light, light text on dark.
    void systemColoursFollowAppearance()
    {
        QVERIFY(Palette::textPrimary(false).lightness() < 64);
        QVERIFY(Palette::textPrimary(true).lightness() > 192);
        QVERIFY(Palette::controlBackground(false).lightness() > 192);
        QVERIFY(Palette::controlBackground(true).lightness() < 64);
        QCOMPARE_NE(Palette::separator(false), Palette::separator(true));
        QCOMPARE_NE(Palette::selectionBackground(false), Palette::selectionBackground(true));
    }

    void appearanceDecidesDark()
    {
        Palette *palette = Palette::instance();
        QSignalSpy darkChanged(palette, &Palette::darkChanged);
        palette->setAppearance(QStringLiteral("dark"));
        QVERIFY(palette->dark());
        QCOMPARE(darkChanged.count(), 1);
        palette->setAppearance(QStringLiteral("dark"));
        QCOMPARE(darkChanged.count(), 1);
        palette->setAppearance(QStringLiteral("light"));
        QVERIFY(!palette->dark());
        QCOMPARE(darkChanged.count(), 2);
    }

    // Without a portal the window palette decides; a dark application palette makes the system dark.
    void systemFollowsWindowPalette()
    {
        Palette *palette = Palette::instance();
        const QPalette original = QGuiApplication::palette();
        palette->setAppearance(QStringLiteral("system"));
        QVERIFY(!palette->dark());
        QPalette darkPalette = original;
        darkPalette.setColor(QPalette::Window, QColor(30, 30, 30));
        QGuiApplication::setPalette(darkPalette);
        QTRY_VERIFY(palette->dark());
        palette->setAppearance(QStringLiteral("light"));
        QVERIFY(!palette->dark());
        palette->setAppearance(QStringLiteral("anything"));
        QVERIFY(palette->dark());
        QGuiApplication::setPalette(original);
        QTRY_VERIFY(!palette->dark());
    }

    // With "system", the desktop's colour scheme from the portal decides: read at
    // start and followed on every change; "no preference" falls back to the window palette.
    void systemFollowsPortal()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs a D-Bus session bus (tools/test.sh provides one)");
        Palette *palette = Palette::instance();
        palette->setAppearance(QStringLiteral("system"));
        QVERIFY(!palette->dark());

        QDBusConnection desktop = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("desktop"));
        FakePortal portal;
        new FakePortalSettings(&portal);
        portal.scheme = 1;
        QVERIFY(desktop.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal));
        QVERIFY(desktop.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

        palette->readPortal();
        QTRY_VERIFY(palette->dark());

        const auto announce = [&desktop](uint scheme) {
            QDBusMessage changed = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                              QStringLiteral("org.freedesktop.portal.Settings"),
                                                              QStringLiteral("SettingChanged"));
            changed << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
                    << QVariant::fromValue(QDBusVariant(QVariant(scheme)));
            return desktop.send(changed);
        };
        QVERIFY(announce(2));
        QTRY_VERIFY(!palette->dark());
        QVERIFY(announce(1));
        QTRY_VERIFY(palette->dark());
        palette->setAppearance(QStringLiteral("light"));  // the setting wins over the desktop
        QVERIFY(!palette->dark());
        palette->setAppearance(QStringLiteral("system"));
        QVERIFY(palette->dark());
        QVERIFY(announce(0));
        QTRY_VERIFY(!palette->dark());

        desktop.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        QDBusConnection::disconnectFromBus(desktop.name());
    }

    void tones_data()
    {
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QColor>("lightColour");
        QTest::addColumn<QColor>("darkColour");
        QTest::addColumn<QColor>("lightWash");
        QTest::addColumn<QColor>("darkWash");
        // The text is the tone's own colour only where that reads on its wash.
        QTest::newRow("success") << "success" << QColor(20, 110, 55) << QColor(74, 222, 128)
                                 << QColor(0x16, 0xA3, 0x4A, 26) << QColor(0x16, 0xA3, 0x4A, 64);
        QTest::newRow("danger") << "danger" << QColor(153, 27, 27) << QColor(252, 130, 130)
                                << QColor(0xDC, 0x26, 0x26, 26) << QColor(0xDC, 0x26, 0x26, 64);
        QTest::newRow("highlight") << "highlight" << QColor(170, 10, 105) << QColor(244, 143, 199)
                                   << QColor(0xC2, 0x08, 0x77, 26) << QColor(0xC2, 0x08, 0x77, 64);
        QTest::newRow("accent") << "accent" << Palette::accent() << QColor(138, 180, 248)
                                << QColor(0x00, 0x4A, 0xAD, 26) << QColor(0x00, 0x4A, 0xAD, 64);
        const auto neutral = [](const char *tone) {
            QTest::newRow(tone) << tone << Palette::textSecondary(false) << Palette::textSecondary(true)
                                << Palette::selectionBackground(false) << Palette::selectionBackground(true);
        };
        neutral("neutral");
        neutral("");
        neutral("Success");  // tones are lower case
        neutral("warning");  // not a pill tone
    }

    // A pill's colours from its tone, in QML, following the appearance.
    void tones()
    {
        QFETCH(QString, tone);
        QFETCH(QColor, lightColour);
        QFETCH(QColor, darkColour);
        QFETCH(QColor, lightWash);
        QFETCH(QColor, darkWash);
        QmlHarness harness;
        installKit(harness.engine());
        QVERIFY2(harness.loadSource(R"(
            import QtQuick
            import Corvanta.Kit
            Item {
                property string tone
                property color colour: Theme.toneColour(tone, Theme.dark)
                property color wash: Theme.toneWash(tone, Theme.dark)
            })",
                                    {{QStringLiteral("tone"), tone}}),
                 qPrintable(harness.errors()));
        const auto rgba = [&harness](const char *name) {
            const QColor colour = harness.root()->property(name).value<QColor>();
            return std::pair(colour.rgb(), qRound(colour.alphaF() * 255));
        };
        QCOMPARE(rgba("colour"), std::pair(lightColour.rgb(), lightColour.alpha()));
        QCOMPARE(rgba("wash"), std::pair(lightWash.rgb(), lightWash.alpha()));
        Palette::instance()->setAppearance(QStringLiteral("dark"));
        QCOMPARE(rgba("colour"), std::pair(darkColour.rgb(), darkColour.alpha()));
        QCOMPARE(rgba("wash"), std::pair(darkWash.rgb(), darkWash.alpha()));
    }

    // Every text colour of the palette reads on what it is drawn on, in both
    // appearances, by the contrast ratio of WCAG 2.1 (4.5:1 for text): text on
    // the panels and the window, a tone's text on its wash (over a pill's glass)
    // and on the panels, white labels on the filled buttons.
    void contrast_data()
    {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QList<QColor>>("under");  // the layers below the text, the bottom one first
        QTest::addColumn<double>("least");
        for (const bool dark : {false, true}) {
            const char *look = dark ? "dark" : "light";
            // The panels text sits on: sheets, cards and rows, text views, the
            // window's background at each colour of its mesh, a selected row.
            QList<std::pair<QString, QColor>> panels{{"surface", Palette::surface(dark)},
                                                     {"control", Palette::controlBackground(dark)},
                                                     {"textBackground", Palette::textBackground(dark)}};
            for (int i = 0; i < 4; ++i)
                panels.append({QStringLiteral("window %1").arg(i), MeshBackground::meshColour(i, dark)});
            const QList<std::pair<QString, QColor>> texts{{"primary", Palette::textPrimary(dark)},
                                                          {"secondary", Palette::textSecondary(dark)},
                                                          {"tertiary", Palette::textTertiary(dark)}};
            for (const auto &[textName, text] : texts)
                for (const auto &[panelName, panel] : panels)
                    QTest::addRow("%s %s on %s", look, qPrintable(textName), qPrintable(panelName))
                        << text << QList<QColor>{panel} << 4.5;
            QTest::addRow("%s secondary on selection", look)
                << Palette::textSecondary(dark) << QList<QColor>{Palette::selectionBackground(dark)} << 4.5;

            // A pill: the panel, the glass, the tone's wash, the tone's text.
            const QColor glass = dark ? QColor::fromRgbF(1, 1, 1, 0.06f) : QColor::fromRgbF(1, 1, 1, 0.5f);
            for (const char *tone : {"accent", "highlight", "success", "danger", "neutral"}) {
                for (const auto &[panelName, panel] : panels.first(2)) {
                    QTest::addRow("%s %s pill on %s", look, tone, qPrintable(panelName))
                        << Palette::toneColour(QString::fromLatin1(tone), dark)
                        << QList<QColor>{panel, glass, Palette::toneWash(QString::fromLatin1(tone), dark)} << 4.5;
                }
            }
            // The response mode switch: the chosen segment's tone on its wash,
            // straight on the control background (no glass).
            for (const char *tone : {"highlight", "success"})
                QTest::addRow("%s %s segment on control", look, tone)
                    << Palette::toneColour(QString::fromLatin1(tone), dark)
                    << QList<QColor>{Palette::controlBackground(dark),
                                     Palette::toneWash(QString::fromLatin1(tone), dark)}
                    << 4.5;
            const QList<std::pair<QString, QColor>> toneTexts{
                {"accent", Palette::toneText(Palette::accent(), dark)},
                {"highlight", Palette::toneText(Palette::highlight(), dark)},
                {"success", Palette::toneText(Palette::success(), dark)},
                {"warning", Palette::toneText(Palette::warning(), dark)},
                {"danger", Palette::toneText(Palette::danger(), dark)}};
            for (const auto &[toneName, text] : toneTexts) {
                for (const auto &[panelName, panel] : panels.first(2))
                    QTest::addRow("%s %s text on %s", look, qPrintable(toneName), qPrintable(panelName))
                        << text << QList<QColor>{panel} << 4.5;
            }
            // The chosen row of the sidebar: its title and its time, on the
            // accent's wash over the side pane, over each colour of the window.
            for (int i = 0; i < 4; ++i)
                for (const auto &[textName, text] : QList<std::pair<QString, QColor>>{
                         {"title", Palette::chosenRowText(dark)}, {"time", Palette::chosenRowDetail(dark)}})
                    QTest::addRow("%s chosen row's %s on window %d", look, qPrintable(textName), i)
                        << text
                        << QList<QColor>{MeshBackground::meshColour(i, dark),
                                         Palette::withAlpha(Palette::surface(dark), 0.35),
                                         Palette::wash(Palette::accent(), dark)}
                        << 4.5;
            // A status shown as text on the window (the software update's
            // error): the tone's text colour, over each colour of the window.
            for (int i = 0; i < 4; ++i)
                QTest::addRow("%s danger text on window %d", look, i)
                    << Palette::toneText(Palette::danger(), dark) << QList<QColor>{MeshBackground::meshColour(i, dark)}
                    << 4.5;
            // A destructive bordered button's label on the danger wash over a
            // sheet, at rest, under the pointer and held down ("Delete matter").
            for (const double wash : {0.10, 0.15, 0.22})
                QTest::addRow("%s danger button label on its %.2f wash over a sheet", look, wash)
                    << Palette::toneText(Palette::danger(), dark)
                    << QList<QColor>{Palette::surface(dark), Palette::withAlpha(Palette::danger(), wash)} << 4.5;

            // The filled buttons' white labels (a destructive alert's on danger).
            for (const auto &[fillName, fill] : QList<std::pair<QString, QColor>>{{"accent", Palette::accent()},
                                                                                  {"accentDeep", Palette::accentDeep()},
                                                                                  {"danger", Palette::danger()}})
                QTest::addRow("%s white on %s", look, qPrintable(fillName))
                    << QColor(Qt::white) << QList<QColor>{Palette::surface(dark), fill} << 4.5;
        }
    }
    void contrast()
    {
        QFETCH(QColor, text);
        QFETCH(QList<QColor>, under);
        QFETCH(double, least);
        QColor background = under.first();
        for (const QColor &layer : under.mid(1))
            background = contrast::over(layer, background);
        const QColor seen = contrast::over(text, background);
        const double ratio = contrast::ratio(seen, background);
        QVERIFY2(
            ratio >= least,
            qPrintable(QStringLiteral("%1 on %2: %3:1").arg(seen.name(), background.name()).arg(ratio, 0, 'f', 2)));
    }

    // QML sees the palette as the singleton Theme, whatever the order of the
    // imports, and recolours on a change.
    void qmlSingleton()
    {
        QmlHarness harness;
        installKit(harness.engine());
        QVERIFY2(harness.loadSource(R"(
            import QtQuick
            import Corvanta.Kit
            Rectangle {
                objectName: "box"
                width: 10; height: 10
                color: Theme.surface
                property bool dark: Theme.dark
            })"),
                 qPrintable(harness.errors()));
        QQuickItem *box = harness.find(QStringLiteral("box"));
        QVERIFY(box);
        QCOMPARE(box->property("color").value<QColor>(), Palette::surface(false));
        Palette::instance()->setAppearance(QStringLiteral("dark"));
        QCOMPARE(box->property("color").value<QColor>(), Palette::surface(true));
        QCOMPARE(box->property("dark").toBool(), true);
    }
};

QTEST_MAIN(PaletteTest)
#include "tst_palette.moc"
