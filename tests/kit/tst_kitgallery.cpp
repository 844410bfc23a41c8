#include "brandshadow.h"
#include "contrast.h"
#include "gallerymain.h"
#include "handdrivenanimations.h"
#include "kit.h"
#include "meshbackground.h"
#include "palette.h"
#include "qmlharness.h"
#include "wavepattern.h"

#include <QAccessible>
#include <QFont>
#include <QGuiApplication>
#include <QSGImageNode>
#include <QScopeGuard>
#include <QStyleHints>
#include <QTest>

namespace {

// A shadow that tells which texture its pieces were given at the last frame.
class ProbeShadow : public BrandShadow {
    Q_OBJECT

public:
    QSGTexture *texture = nullptr;

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override
    {
        QSGNode *node = BrandShadow::updatePaintNode(oldNode, data);
        texture = node ? static_cast<QSGImageNode *>(node->firstChild())->texture() : nullptr;
        return node;
    }
};

bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor &a, const QColor &b)
{
    return a.name() + QStringLiteral(" vs ") + b.name();
}

// Longer than an error banner's entrance (its slide, fade and growth take 220 ms).
constexpr int ErrorBannerEntranceMs = 400;

// Both of the gallery's banners have slid in, faded in and grown to their height.
bool bannersArrived(const QmlHarness &harness)
{
    for (const char *name : {"bannerWithRetry", "bannerPlain"}) {
        QQuickItem *banner = harness.find(QString::fromLatin1(name));
        QQuickItem *strip = banner ? findItem(banner, QStringLiteral("errorBanner")) : nullptr;
        if (!strip || strip->opacity() < 1.0 || strip->y() != 8 || banner->height() != strip->height() + 8)
            return false;
    }
    return true;
}

// The grounds the kit's errors and focus rings are drawn on, in each
// appearance: a sheet, a control, a text view, and the window's background
// at each colour of its mesh.
void groundsData()
{
    QTest::addColumn<QString>("appearance");
    QTest::addColumn<QColor>("ground");
    for (const bool dark : {false, true}) {
        const char *look = dark ? "dark" : "light";
        QList<std::pair<QString, QColor>> grounds{{"sheet", Palette::surface(dark)},
                                                  {"control", Palette::controlBackground(dark)},
                                                  {"text view", Palette::textBackground(dark)}};
        for (int i = 0; i < 4; ++i)
            grounds.append({QStringLiteral("window %1").arg(i), MeshBackground::meshColour(i, dark)});
        for (const auto &[name, colour] : grounds)
            QTest::addRow("%s on the %s", look, qPrintable(name)) << QString::fromLatin1(look) << colour;
    }
}

// Hover as on a desktop (the offscreen platform has no hover effects) until
// the returned guard goes.
auto desktopHover()
{
    QStyleHints *hints = QGuiApplication::styleHints();
    const bool before = hints->useHoverEffects();
    hints->setUseHoverEffects(true);
    return qScopeGuard([hints, before] { hints->setUseHoverEffects(before); });
}

}  // namespace

class KitGalleryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QGuiApplication::setFont(QFont(QStringLiteral("Inter"))); }

    void init() { Palette::instance()->setAppearance(QStringLiteral("light")); }

    void cleanup() { m_harness.reset(); }

    // A screenshot waits until the error banners stand still: not while one
    // slides away or slides in, again once it has gone or arrived.
    void errorBannersAtRestOnlyWhenStill()
    {
        QVERIFY(openGallery());
        QQuickWindow *window = m_harness->window();
        QVERIFY(errorBannersAtRest(window));  // both have arrived
        QQuickItem *plain = m_harness->find(QStringLiteral("bannerPlain"));
        QVERIFY(plain);
        plain->setProperty("message", QString());
        QVERIFY(!errorBannersAtRest(window));  // sliding away
        QTRY_VERIFY(!findItem(plain, QStringLiteral("errorBanner")));
        QVERIFY(errorBannersAtRest(window));
        plain->setProperty("message", QStringLiteral("Incorrect email or password."));
        QVERIFY(!errorBannersAtRest(window));  // sliding in
        QTRY_VERIFY(errorBannersAtRest(window));
        QVERIFY(bannersArrived(*m_harness));
    }

    // Enter and the keypad's Enter press a focused button as Space does, a
    // kit button or any other; a check box ignores them (Enter goes on to the
    // sheet around it); a sheet's Enter presses its default button while that
    // is enabled, and Escape gives the focus back to what opened the sheet.
    void enterPressesButtons_data()
    {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected");  // the presses recorded, in order
        const int ret = int(Qt::Key_Return), enter = int(Qt::Key_Enter), space = int(Qt::Key_Space);
        QTest::newRow("primary, Return") << "primary" << ret << "primary";
        QTest::newRow("primary, keypad Enter") << "primary" << enter << "primary";
        QTest::newRow("primary, Space") << "primary" << space << "primary";
        QTest::newRow("secondary, Return") << "secondary" << ret << "secondary";
        QTest::newRow("plain button, Return") << "plain" << ret << "plain";
        QTest::newRow("check box, Return") << "check" << ret << "";
        QTest::newRow("sheet field, Return") << "field" << ret << "save";
        QTest::newRow("sheet field, keypad Enter") << "field" << enter << "save";
        QTest::newRow("sheet field, Return, Save disabled") << "field-blocked" << ret << "";
        QTest::newRow("sheet Cancel, Return") << "cancel" << ret << "cancel";
    }
    void enterPressesButtons()
    {
        QFETCH(QString, focused);
        QFETCH(int, key);
        QFETCH(QString, expected);
        QmlHarness harness;
        installKit(harness.engine());
        QVERIFY2(harness.loadSource(R"(
            import Corvanta.Kit
            import QtQuick
            import QtQuick.Controls.Basic
            import QtQuick.Layouts
            Item {
                id: root
                property string presses: ""
                property bool saveEnabled: true
                Column {
                    KitPrimaryButton { objectName: "primary"; title: "Primary"; onClicked: root.presses += "primary" }
                    KitSecondaryButton { objectName: "secondary"; title: "Secondary"; onClicked: root.presses += "secondary" }
                    Button { objectName: "plain"; text: "Plain"; onClicked: root.presses += "plain" }
                    CheckBox { objectName: "check"; text: "Check"; onToggled: root.presses += "check" }
                    KitSecondaryButton { objectName: "opener"; title: "Open"; onClicked: sheet.open() }
                }
                KitSheet {
                    id: sheet
                    objectName: "sheet"
                    heading: "A sheet"
                    defaultButton: save
                    BrandTextField { objectName: "field"; Layout.fillWidth: true; focus: true; Accessible.name: "Field" }
                    buttons: [
                        KitSecondaryButton { objectName: "cancel"; title: "Cancel"; onClicked: { root.presses += "cancel"; sheet.close() } },
                        KitPrimaryButton {
                            id: save; objectName: "save"; title: "Save"; enabled: saveEnabled
                            onClicked: { root.presses += "save"; sheet.close() }
                        }
                    ]
                }
            })"),
                 qPrintable(harness.errors()));
        QQuickItem *opener = harness.find(QStringLiteral("opener"));
        const bool inSheet = focused.startsWith(u"field") || focused == u"cancel";
        if (inSheet) {
            harness.root()->setProperty("saveEnabled", focused != u"field-blocked");
            opener->forceActiveFocus(Qt::TabFocusReason);
            harness.key(Qt::Key_Space);
            QTRY_VERIFY(harness.find(QStringLiteral("field"))->hasActiveFocus());
            if (focused == u"cancel")
                harness.find(QStringLiteral("cancel"))->forceActiveFocus(Qt::TabFocusReason);
        } else {
            harness.find(focused)->forceActiveFocus(Qt::TabFocusReason);
        }
        QTest::keyClick(harness.window(), Qt::Key(key),
                        key == int(Qt::Key_Enter) ? Qt::KeypadModifier : Qt::NoModifier);
        harness.settle();
        QCOMPARE(harness.root()->property("presses").toString(), expected);
        if (!inSheet)
            return;
        auto *sheet = harness.root()->findChild<QObject *>(QStringLiteral("sheet"));
        if (expected.isEmpty()) {
            QVERIFY(sheet->property("visible").toBool());
            harness.key(Qt::Key_Escape);
        }
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QTRY_VERIFY2(opener->hasActiveFocus(), qPrintable(describeStop(harness.window()->activeFocusItem())));
    }

    // The kit's inline error: hidden without a text; with one, the text in the
    // palette's danger text colour on either appearance, wrapped to its width, and
    // one alert for a screen reader named by the heading and the text (the
    // lines inside are not read a second time).
    void inlineError_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<bool>("boxed");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("name");  // what a screen reader hears
        const QString text = QStringLiteral("A GSTIN has 15 characters");
        for (const char *appearance : {"light", "dark"}) {
            QTest::addRow("under a field, %s", appearance)
                << QString::fromLatin1(appearance) << false << QString() << text;
            QTest::addRow("in a card, %s", appearance)
                << QString::fromLatin1(appearance) << true << QStringLiteral("Couldn't save.")
                << QStringLiteral("Couldn't save. ") + text;
        }
    }
    void inlineError()
    {
        QFETCH(QString, appearance);
        QFETCH(bool, boxed);
        QFETCH(QString, heading);
        QFETCH(QString, name);
        Palette::instance()->setAppearance(appearance);
        QmlHarness harness;
        installKit(harness.engine());
        QVERIFY2(harness.loadSource(R"(
            import Corvanta.Kit
            import QtQuick
            Rectangle {
                color: Theme.textBackground
                KitInlineError { objectName: "error"; x: 20; y: 20; width: 260 }
            })",
                                    {}, QSize(300, 200)),
                 qPrintable(harness.errors()));
        QQuickItem *error = harness.find(QStringLiteral("error"));
        QVERIFY(error);
        error->setProperty("boxed", boxed);
        error->setProperty("heading", heading);
        harness.settle();
        QVERIFY(!error->isVisible());

        error->setProperty("text", QStringLiteral("A GSTIN has 15 characters"));
        harness.settle();
        QVERIFY(error->isVisible());
        QAccessibleInterface *alert = QAccessible::queryAccessibleInterface(error);
        QVERIFY(alert);
        QCOMPARE(alert->role(), QAccessible::AlertMessage);
        QCOMPARE(alert->text(QAccessible::Name), name);
        for (int i = 0; i < alert->childCount(); ++i)
            QVERIFY2(alert->child(i)->text(QAccessible::Name).isEmpty(),
                     qPrintable(alert->child(i)->text(QAccessible::Name)));

        // The text's own pixels: the most strongly coloured one is the palette's danger colour.
        QQuickItem *message = nullptr;
        const QList<QQuickItem *> texts = error->findChildren<QQuickItem *>();
        for (QQuickItem *item : texts)
            if (item->inherits("QQuickText") && item->property("text").toString() == u"A GSTIN has 15 characters")
                message = item;
        QVERIFY(message);
        const QImage shot = harness.window()->grabWindow();
        const qreal ratio = shot.devicePixelRatio();
        const QRectF area = message->mapRectToScene(QRectF(0, 0, message->implicitWidth(), message->height()));
        QColor strongest;
        int strongestRed = -1;
        for (int y = int(area.top() * ratio); y < int(area.bottom() * ratio); ++y)
            for (int x = int(area.left() * ratio); x < int(area.right() * ratio); ++x) {
                const QColor pixel = shot.pixelColor(x, y);
                const int red = pixel.red() - (pixel.green() + pixel.blue()) / 2;
                if (red > strongestRed) {
                    strongestRed = red;
                    strongest = pixel;
                }
            }
        const QColor danger = Palette::toneText(Palette::danger(), appearance == u"dark");
        QVERIFY2(near(strongest, danger, 12), qPrintable(describe(strongest, danger)));

        // A longer failure wraps inside its width instead of running past it.
        const qreal oneLine = error->height();
        error->setProperty("text",
                           QStringLiteral("The service could not be reached. Check the connection and try again."));
        harness.settle();
        QVERIFY2(error->height() > oneLine, qPrintable(QString::number(error->height())));
        QVERIFY(message->width() <= error->width());
        QVERIFY(!harness.screenshot(QStringLiteral("inline-error-%1-%2").arg(boxed ? "boxed" : "plain", appearance))
                     .isEmpty());
    }

    // Every error text of the kit reads at 4.5:1 at least on what it is drawn
    // on, measured on the drawn pixels by the colour of its strokes: an inline
    // error under a field (the referral code), one boxed in a card with its
    // heading (the GSTIN), a field's own hint, and the error banner's text and
    // its "Retry".
    void errorTextsRead_data() { groundsData(); }
    void errorTextsRead()
    {
        QFETCH(QString, appearance);
        QFETCH(QColor, ground);
        Palette::instance()->setAppearance(appearance);
        QmlHarness harness;
        {
            // The banner's entrance, run on the test's own clock rather than waited out.
            HandDrivenAnimations clock;
            installKit(harness.engine());
            QVERIFY2(harness.loadSource(R"(
                import Corvanta.Kit
                import QtQuick
                Rectangle {
                    required property color ground
                    color: ground
                    Column {
                        x: 20; y: 20; width: 400; spacing: 16
                        KitInlineError { width: 400; text: "Referral codes have 8 letters or digits" }
                        KitInlineError { width: 400; boxed: true; heading: "Could not save."; text: "A GSTIN has 15 characters" }
                        BrandTextField { objectName: "field"; width: 400; implicitHeight: 60; label: "GSTIN"
                                         hint: "Check the GSTIN"; invalid: true }
                        ErrorBanner { objectName: "banner"; message: "Could not load invoices."; retry: () => {} }
                    }
                })",
                                        {{QStringLiteral("ground"), ground}}, QSize(440, 360)),
                     qPrintable(harness.errors()));
            clock.advanceBy(ErrorBannerEntranceMs);
        }
        QCOMPARE(stripsIn(harness.root()), 1);
        QVERIFY(harness.settle());
        const QImage shot(harness.screenshot(
            QStringLiteral("error-texts-%1").arg(QString::fromLatin1(QTest::currentDataTag())).replace(u' ', u'-')));
        QVERIFY(!shot.isNull());
        const auto textShowing = [&harness](const QString &text) -> QQuickItem * {
            for (QQuickItem *item : harness.root()->findChildren<QQuickItem *>())
                if (item->inherits("QQuickText") && item->property("text").toString() == text && item->isVisible())
                    return item;
            return nullptr;
        };
        QQuickItem *retry = harness.find(QStringLiteral("errorBanner.retry"));
        QVERIFY(retry);
        const QList<std::pair<QString, QQuickItem *>> texts{
            {"inline error", textShowing(QStringLiteral("Referral codes have 8 letters or digits"))},
            {"boxed heading", textShowing(QStringLiteral("Could not save."))},
            {"boxed error", textShowing(QStringLiteral("A GSTIN has 15 characters"))},
            {"field hint", harness.find(QStringLiteral("field.hint"))},
            {"banner title", harness.find(QStringLiteral("errorBanner.title"))},
            {"banner message", harness.find(QStringLiteral("errorBanner.message"))},
            {"banner Retry", qvariant_cast<QQuickItem *>(retry->property("contentItem"))}};
        for (const auto &[name, text] : texts) {
            QVERIFY2(text, qPrintable(name));
            const double ratio = shownContrast(shot, text, 0.05);
            qInfo("%s: %.2f:1", qPrintable(name), ratio);
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 at %2:1").arg(name).arg(ratio, 0, 'f', 2)));
        }
    }

    // The kit's focus ring (1.5 px) stands out from what is around it at 3:1
    // at least, as drawn, in either appearance.
    void focusRingIsSeen_data() { groundsData(); }
    void focusRingIsSeen()
    {
        QFETCH(QString, appearance);
        QFETCH(QColor, ground);
        Palette::instance()->setAppearance(appearance);
        QmlHarness harness;
        installKit(harness.engine());
        QVERIFY2(harness.loadSource(R"(
            import Corvanta.Kit
            import QtQuick
            Rectangle {
                required property color ground
                color: ground
                Item {
                    objectName: "control"
                    x: 40; y: 40; width: 120; height: 40
                    KitFocusRing { shown: true; radius: 6 }
                }
            })",
                                    {{QStringLiteral("ground"), ground}}, QSize(200, 120)),
                 qPrintable(harness.errors()));
        QVERIFY(harness.settle());
        const QImage shot = harness.window()->grabWindow();
        QQuickItem *control = harness.find(QStringLiteral("control"));
        QVERIFY(control);
        // Across the ring's left and top edges, away from the corners: the
        // line's fully covered pixels against the ground on both sides.
        const QRectF box = control->mapRectToScene(control->boundingRect());
        for (const QRectF &across :
             {QRectF(box.left() - 3, box.top() + 12, 7, 16), QRectF(box.left() + 20, box.top() - 3, 60, 7)}) {
            const double ratio = shownContrast(shot, across, 0.5);
            qInfo("the ring at %.2f:1", ratio);
            QVERIFY2(ratio >= 3.0, qPrintable(QString::number(ratio, 'f', 2)));
        }
    }

    // Tab to the error banner's "Retry", then to its close button: each draws
    // the kit's focus ring, a line all around it that stands out from the
    // banner at 3:1 at least, as drawn, in either appearance and on every ground
    // a banner sits on.
    void bannerButtonsShowFocus_data() { groundsData(); }
    void bannerButtonsShowFocus()
    {
        QFETCH(QString, appearance);
        QFETCH(QColor, ground);
        Palette::instance()->setAppearance(appearance);
        QmlHarness harness;
        {
            // The banner's entrance, run on the test's own clock rather than waited out.
            HandDrivenAnimations clock;
            installKit(harness.engine());
            QVERIFY2(harness.loadSource(R"(
                import Corvanta.Kit
                import QtQuick
                Rectangle {
                    required property color ground
                    color: ground
                    Item { objectName: "before"; focus: true; activeFocusOnTab: true }
                    ErrorBanner { y: 20; width: 440; message: "Could not load invoices."; retry: () => {} }
                })",
                                        {{QStringLiteral("ground"), ground}}, QSize(440, 120)),
                     qPrintable(harness.errors()));
            clock.advanceBy(ErrorBannerEntranceMs);
        }
        QCOMPARE(stripsIn(harness.root()), 1);
        harness.find(QStringLiteral("before"))->forceActiveFocus();
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        const QImage unfocused(harness.screenshot(QStringLiteral("banner-focus-%1-none").arg(tag)));
        QVERIFY(!unfocused.isNull());

        const QList<std::pair<QString, QString>> buttons{{"errorBanner.retry", "Retry"},
                                                         {"errorBanner.dismiss", "Dismiss"}};
        for (const auto &[name, label] : buttons) {
            QCOMPARE(harness.tabWalk(1), QStringList{name + QStringLiteral(" | Button | ") + label});
            const QImage focused(harness.screenshot(QStringLiteral("banner-focus-%1-%2").arg(tag, label)));
            QVERIFY(!focused.isNull());
            QCOMPARE(focused.size(), unfocused.size());
            // The pixels around the button that the focus changed, each against
            // the banner's own pixel there before: the ring's fully covered
            // pixels make a line at least as long as the button's edge.
            QQuickItem *button = harness.find(name);
            QVERIFY(button);
            const qreal scale = focused.devicePixelRatio();
            const QRectF box = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
            const QRect around =
                QRect(QPoint(qFloor((box.left() - 6) * scale), qFloor((box.top() - 6) * scale)),
                      QPoint(qCeil((box.right() + 6) * scale) - 1, qCeil((box.bottom() + 6) * scale) - 1))
                    .intersected(focused.rect());
            int changed = 0;
            int seen = 0;
            for (int y = around.top(); y <= around.bottom(); ++y)
                for (int x = around.left(); x <= around.right(); ++x) {
                    const QColor now = focused.pixelColor(x, y);
                    const QColor was = unfocused.pixelColor(x, y);
                    if (now == was)
                        continue;
                    ++changed;
                    if (contrast::ratio(now, was) >= 3.0)
                        ++seen;
                }
            const int edge = qRound(2 * (box.width() + box.height()) * scale);
            qInfo("%s: %d pixels changed, %d of them at 3:1 (its edge %d)", qPrintable(label), changed, seen, edge);
            QVERIFY2(seen >= edge, qPrintable(QStringLiteral("%1 shows its focus in %2 pixels at 3:1, %3 changed")
                                                  .arg(label)
                                                  .arg(seen)
                                                  .arg(changed)));
        }
    }

    // Every button of the kit answers the same way: the screen reader hears
    // its name (the accessible name, else the text, else the tooltip) and its
    // role, Tab shows its focus ring around it, Return and Space press it, and
    // hovering shows its tooltip. (Qt 6.4 reports a link's role as a button's.)
    void buttonSet_data()
    {
        QTest::addColumn<QString>("button");   // a declaration, named "b"
        QTest::addColumn<QString>("stop");     // describeStop() of the focused button
        QTest::addColumn<QString>("tooltip");  // shown on hover; empty: none
        QTest::newRow("primary") << R"(KitPrimaryButton { title: "Next" })"
                                 << "b | Button | Next"
                                 << "";
        QTest::newRow("secondary, destructive") << R"(KitSecondaryButton { title: "Delete"; destructive: true })"
                                                << "b | Button | Delete"
                                                << "";
        QTest::newRow("alert answer") << R"(KitAlertButton { text: "Cancel"; width: 200 })"
                                      << "b | Button | Cancel"
                                      << "";
        QTest::newRow("small") << R"(KitSmallButton { text: "Open"; iconName: "eye"; tooltip: "Open the draft" })"
                               << "b | Button | Open"
                               << "Open the draft";
        QTest::newRow("icon, named by its tooltip")
            << R"(KitIconButton { iconName: "xmark"; tooltip: "Close <b>now</b>" })"
            << "b | Button | Close <b>now</b>"
            << "Close <b>now</b>";
        QTest::newRow("round, named apart from its tooltip")
            << R"(KitRoundButton { iconName: "paperclip"; tooltip: "Wait for Corvanta to finish"; accessibleName: "Attach a document" })"
            << "b | Button | Attach a document"
            << "Wait for Corvanta to finish";
        QTest::newRow("row") << R"(KitRowButton { iconName: "trash"; tooltip: "Delete “Lease deed”" })"
                             << "b | Button | Delete “Lease deed”"
                             << "Delete “Lease deed”";
        QTest::newRow("link") << R"(KitLinkButton { text: "Back to home" })"
                              << "b | Button | Back to home"
                              << "";
        QTest::newRow("link, emphasis") << R"(KitLinkButton { text: "see policy"; emphasis: true })"
                                        << "b | Button | see policy"
                                        << "";
    }
    void buttonSet()
    {
        QFETCH(QString, button);
        QFETCH(QString, stop);
        QFETCH(QString, tooltip);
        const auto restore = desktopHover();
        QmlHarness harness;
        installKit(harness.engine());
        const QString source =
            QStringLiteral(R"(
            import Corvanta.Kit
            import QtQuick
            Item {
                id: root
                property int presses: 0
                Item { objectName: "before"; focus: true; activeFocusOnTab: true }
                %1
            })")
                .arg(button.chopped(1) +
                     QStringLiteral("; objectName: \"b\"; x: 40; y: 40; onClicked: root.presses += 1 }"));
        QVERIFY2(harness.loadSource(source.toUtf8(), {}, QSize(320, 160)), qPrintable(harness.errors()));
        QQuickItem *b = harness.find(QStringLiteral("b"));
        QVERIFY(b);

        harness.find(QStringLiteral("before"))->forceActiveFocus();
        QCOMPARE(harness.tabWalk(1), QStringList{stop});
        QQuickItem *ring = harness.find(QStringLiteral("b.focusRing"));
        QVERIFY2(ring, "the button has no focus ring");
        QVERIFY(ring->isVisible());
        const QRectF ringBox = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
        const QRectF box = b->mapRectToScene(QRectF(0, 0, b->width(), b->height()));
        QVERIFY2(ringBox.contains(box.adjusted(1, 1, -1, -1)), "the ring does not go around the button");

        harness.key(Qt::Key_Return);
        harness.key(Qt::Key_Space);
        QTRY_COMPARE(harness.root()->property("presses").toInt(), 2);

        // A click presses it without a ring.
        harness.find(QStringLiteral("before"))->forceActiveFocus();
        QVERIFY(!ring->isVisible());
        harness.click(b);
        QTRY_COMPARE(harness.root()->property("presses").toInt(), 3);
        QVERIFY(!ring->isVisible());

        if (tooltip.isEmpty())
            return;
        // The click put the tooltip away until the pointer leaves and comes back.
        QTest::mouseMove(harness.window(), QPoint(2, 2));
        harness.settle();
        QTest::mouseMove(harness.window(), box.center().toPoint());
        QTRY_COMPARE_WITH_TIMEOUT(shownToolTip(harness.window()), tooltip, 5000);
    }

    // A row button lies bare on its row until it is lit: hovered, or focused
    // by the keyboard, it stands on a faint accent wash, under its icon, which
    // turns to the accent.
    void rowButtonWash()
    {
        const auto restore = desktopHover();
        QmlHarness harness;
        installKit(harness.engine());
        QVERIFY2(harness.loadSource(R"(
            import Corvanta.Kit
            import QtQuick
            Rectangle {
                color: "white"
                Item { objectName: "before"; focus: true; activeFocusOnTab: true }
                KitRowButton { objectName: "b"; x: 40; y: 40; iconName: "trash"; tooltip: "Delete" }
            })",
                                    {}, QSize(120, 120)),
                 qPrintable(harness.errors()));
        // The button's 26 × 26 square at (40, 40); its 12 px icon in the middle.
        const auto washed = [&harness] { return harness.window()->grabWindow().pixelColor(44, 53); };
        const auto accentInIcon = [&harness] {
            const QImage icon = harness.window()->grabWindow().copy(47, 47, 12, 12);
            for (int y = 0; y < icon.height(); ++y)
                for (int x = 0; x < icon.width(); ++x)
                    if (icon.pixelColor(x, y).rgb() == Palette::accent().rgb())
                        return true;
            return false;
        };
        const QColor white(Qt::white);
        QTRY_VERIFY(!harness.window()->grabWindow().isNull());
        QCOMPARE(washed().rgb(), white.rgb());
        QVERIFY(!accentInIcon());

        QTest::mouseMove(harness.window(), QPoint(53, 53));
        QTRY_VERIFY(washed().rgb() != white.rgb());
        const QColor wash = washed();
        QVERIFY2(wash.blue() > wash.red() && wash.red() > 200, qPrintable(wash.name()));
        QVERIFY(accentInIcon());

        QTest::mouseMove(harness.window(), QPoint(2, 2));
        QTRY_COMPARE(washed().rgb(), white.rgb());

        harness.find(QStringLiteral("before"))->forceActiveFocus();
        harness.tabWalk(1);
        QTRY_VERIFY(washed().rgb() != white.rgb());
        QVERIFY(accentInIcon());
    }

    // On a screen of twice the pixels the shadow's image holds the same
    // outlines at twice the size, so it is as dark over the same area.
    void shadowImageAtTwiceThePixels()
    {
        BrandShadow::Look look;
        look.radius = 12;
        look.layers = 4;
        look.step = 1.5;
        look.strength = 0.2;
        // The darkness of the top left `side` × `side` pixels: a corner.
        const auto darkness = [](const QImage &image, int side) {
            double sum = 0;
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    sum += image.pixelColor(x, y).alphaF();
            return sum;
        };
        const int corner = int(look.corner());
        const QImage single = BrandShadow::image(look);
        look.devicePixelRatio = 2;
        const QImage twice = BrandShadow::image(look);
        QVERIFY(qAbs(twice.width() - 2 * single.width()) <= 2);
        QCOMPARE(twice.width(), twice.height());
        const double expected = 4 * darkness(single, corner);
        QVERIFY(expected > 0);
        QVERIFY2(qAbs(darkness(twice, 2 * corner) - expected) <= 0.05 * expected,
                 qPrintable(QStringLiteral("%1 vs %2").arg(darkness(twice, 2 * corner)).arg(expected)));
    }

    // Every shadow of one look in a window draws from one texture, whatever
    // its size; another look has its own, and a shadow given the other look
    // takes that one. A texture outlives the shadow that made it while others
    // draw from it.
    void shadowsOfOneLookShareTheirTexture()
    {
        qmlRegisterType<ProbeShadow>("Corvanta.Probe", 1, 0, "ProbeShadow");
        QmlHarness harness;
        installKit(harness.engine());
        QVERIFY2(harness.loadSource(R"(
import QtQuick
import Corvanta.Probe
Rectangle {
    color: "white"
    property alias first: first
    property alias second: second
    property alias other: other
    ProbeShadow { id: first; x: 20; y: 20; width: 120; height: 60; radius: 12; offset: 3; strength: 0.02 }
    ProbeShadow { id: second; x: 20; y: 120; width: 300; height: 90; radius: 12; offset: 3; strength: 0.02 }
    ProbeShadow { id: other; x: 360; y: 20; width: 120; height: 60; radius: 12; offset: 3; strength: 0.06 }
}
)",
                                    {}, QSize(520, 240)),
                 qPrintable(harness.errors()));
        harness.settle();
        QVERIFY(!harness.window()->grabWindow().isNull());
        auto *first = qobject_cast<ProbeShadow *>(harness.root()->property("first").value<QQuickItem *>());
        auto *second = qobject_cast<ProbeShadow *>(harness.root()->property("second").value<QQuickItem *>());
        auto *other = qobject_cast<ProbeShadow *>(harness.root()->property("other").value<QQuickItem *>());
        QVERIFY(first && second && other);
        QVERIFY(first->texture);
        QCOMPARE(second->texture, first->texture);
        QVERIFY(other->texture);
        QVERIFY(other->texture != first->texture);

        second->setStrength(0.06);
        harness.settle();
        QVERIFY(!harness.window()->grabWindow().isNull());
        QCOMPARE(second->texture, other->texture);

        // The shadow that made the texture goes; the one still drawing from it keeps it.
        delete other;
        harness.settle();
        const QImage shot = harness.window()->grabWindow();
        QVERIFY(!shot.isNull());
        QVERIFY(second->texture);
        // Its shadow is still drawn below it: darker than the page.
        QVERIFY(shot.pixelColor(170, 212).lightness() < 255);
    }

    void shadowLooksLikeStackedOutlines_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("look");
        QTest::addColumn<int>("tolerance");  // per colour channel
        const QString card = QStringLiteral("radius: 12; offset: 3; strength: 0.2");
        QTest::newRow("answer card") << QSize(220, 90) << card << 4;
        QTest::newRow("question bubble") << QSize(160, 40) << "radius: 10; offset: 2; innerSpread: 0; strength: 0.25"
                                         << 4;
        QTest::newRow("deep, wide steps")
            << QSize(200, 120) << "radius: 12; offset: 16; layers: 6; step: 2; innerSpread: 0; strength: 0.1" << 4;
        // Rectangles and the shadow both put these half-pixel layers on whole
        // pixels, not always the same way: a layer's edge may fall a pixel
        // apart (one layer's strength is 38).
        QTest::newRow("half-pixel steps")
            << QSize(200, 100) << "radius: 12; offset: 5; layers: 4; step: 1.5; innerSpread: 0; strength: 0.15" << 40;
        QTest::newRow("round button") << QSize(44, 44) << "radius: 22; offset: 2; strength: 0.3" << 4;
        QTest::newRow("above its shape") << QSize(220, 60) << "radius: 12; offset: -2; strength: 0.2" << 4;
        QTest::newRow("radius over half the height") << QSize(200, 16) << "radius: 12; offset: 1; strength: 0.25" << 4;
        QTest::newRow("square corners") << QSize(120, 60) << "radius: 0; offset: 2; strength: 0.25" << 4;
    }

    // The shadow is drawn from one small image of its corners and edges; it
    // must look as the translucent rounded rectangles it stands for would,
    // stacked one per layer, at any size.
    void shadowLooksLikeStackedOutlines()
    {
        QFETCH(QSize, size);
        QFETCH(QString, look);
        QFETCH(int, tolerance);
        const QString qml = QStringLiteral(R"(
import QtQuick
import Corvanta.Kit
Rectangle {
    color: "white"
    BrandShadow { id: shadow; x: 40; y: 40; width: %1; height: %2; %3 }
    Item {
        x: 340; y: 40; width: %1; height: %2
        Repeater {
            model: shadow.layers
            Rectangle {
                required property int index
                readonly property real spread: shadow.innerSpread + index * shadow.step
                x: -spread
                y: shadow.offset - spread
                width: parent.width + 2 * spread
                height: parent.height + 2 * spread
                radius: shadow.radius + spread
                color: Qt.rgba(0, 0, 0, shadow.strength)
            }
        }
    }
})")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(look);
        QmlHarness harness;
        installKit(harness.engine());
        QVERIFY2(harness.loadSource(qml.toUtf8(), {}, QSize(640, 240)), qPrintable(harness.errors()));
        harness.settle();
        const QImage shot = harness.window()->grabWindow();
        int differing = 0;
        QString first;
        double oursDark = 0;
        double referenceDark = 0;
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 300; ++x) {
                const QColor ours = shot.pixelColor(x, y);
                const QColor reference = shot.pixelColor(x + 300, y);
                oursDark += 255 - ours.red();
                referenceDark += 255 - reference.red();
                if (!near(ours, reference, tolerance)) {
                    if (differing++ == 0)
                        first = QStringLiteral("(%1, %2): %3").arg(x).arg(y).arg(describe(ours, reference));
                }
            }
        }
        if (differing)
            harness.screenshot(QStringLiteral("kit-shadow-") + QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 pixels differ, first at %2").arg(differing).arg(first)));
        QVERIFY2(qAbs(oursDark - referenceDark) <= 0.02 * referenceDark,
                 qPrintable(QStringLiteral("darkness %1 vs %2").arg(oursDark).arg(referenceDark)));
        // And there is a shadow: below the shape's bottom edge, in the middle.
        QVERIFY(shot.pixelColor(40 + size.width() / 2, 40 + size.height()).lightness() < 255 || look.contains(u'-'));
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }

    // The whole gallery in both appearances, for a person to look at; the
    // background's corners carry the mesh colours.
    void screenshots()
    {
        QFETCH(QString, appearance);
        Palette::instance()->setAppearance(appearance);
        const bool dark = appearance == QLatin1String("dark");
        QVERIFY(openGallery());
        const QString path = m_harness->screenshot(QStringLiteral("kit-gallery-") + appearance);
        QVERIFY(!path.isEmpty());

        // The pattern is faint at the bottom right; the glow sits at the top left.
        const QImage shot = m_harness->window()->grabWindow();
        const QColor bottomRight = shot.pixelColor(shot.width() - 2, shot.height() - 2);
        QVERIFY2(near(bottomRight, MeshBackground::meshColour(3, dark), 6),
                 qPrintable(describe(bottomRight, MeshBackground::meshColour(3, dark))));
    }

    void windowBackgroundCorners_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // Alone, the background shows mesh colour 1 at the top left, colour 3 at the
    // other top and bottom corners, colour 4 at the middle of the right edge.
    void windowBackgroundCorners()
    {
        QFETCH(bool, dark);
        QmlHarness harness;
        installKit(harness.engine());
        QVERIFY2(harness.loadSource(QByteArray("import Corvanta.Kit\nimport QtQuick\nMeshBackground { width: 400; "
                                               "height: 300; dark: ") +
                                    (dark ? "true" : "false") + " }"),
                 qPrintable(harness.errors()));
        const QImage shot = harness.window()->grabWindow();
        const QColor topLeft = shot.pixelColor(0, 0);
        QVERIFY2(near(topLeft, MeshBackground::meshColour(1, dark)),
                 qPrintable(describe(topLeft, MeshBackground::meshColour(1, dark))));
        QVERIFY(near(shot.pixelColor(399, 0), MeshBackground::meshColour(3, dark)));
        QVERIFY(near(shot.pixelColor(399, 299), MeshBackground::meshColour(3, dark)));
        QVERIFY(near(shot.pixelColor(200, 299), MeshBackground::meshColour(1, dark)));
        QVERIFY(near(shot.pixelColor(399, 150), MeshBackground::meshColour(4, dark)));
        QVERIFY(near(shot.pixelColor(200, 150), MeshBackground::meshColour(3, dark)));
        if (dark)
            QVERIFY(near(topLeft, QColor::fromRgbF(0.07f, 0.17f, 0.33f)));
        else
            QVERIFY(near(topLeft, QColor::fromRgbF(0.76f, 0.82f, 0.91f)));
    }

    void backgroundScreenshots_data() { screenshots_data(); }

    // The main window's backdrop at its default size: mesh, glow and waves.
    void backgroundScreenshots()
    {
        QFETCH(QString, appearance);
        Palette::instance()->setAppearance(appearance);
        QmlHarness harness;
        installKit(harness.engine());
        QVERIFY2(harness.loadSource("import Corvanta.Kit\nimport QtQuick\nItem {\n"
                                    "  WindowBackground { anchors.fill: parent }\n"
                                    "  BrandCanvasPattern { anchors.fill: parent }\n}",
                                    {}, QSize(1440, 900)),
                 qPrintable(harness.errors()));
        QVERIFY(!harness.screenshot(QStringLiteral("window-background-") + appearance).isEmpty());

        // The glow tints the mesh towards the accent around its centre.
        const QImage shot = harness.window()->grabWindow();
        const bool dark = appearance == QLatin1String("dark");
        const QColor glowed = shot.pixelColor(int(0.18 * 1440), int(0.22 * 900) + 20);
        const QColor mesh = MeshBackground::colourAt(0.18, 0.22 + 20.0 / 900, dark);
        QVERIFY2(glowed.blue() - glowed.red() > mesh.blue() - mesh.red(), qPrintable(describe(glowed, mesh)));
    }

    // The lines: the first lies on the top edge, the last below the bottom one,
    // and the opacities fall from the first to the last.
    void wavePatternGeometry()
    {
        const qreal w = 1000;
        const qreal h = 800;
        QCOMPARE(WavePattern::point(0, 0, w, h), QPointF(-60, 0));
        QCOMPARE(WavePattern::point(13, 0, w, h).y(), 1.08 * h);
        QCOMPARE(WavePattern::point(5, WavePattern::kSegments, w, h).x(), w + 60);
        QVERIFY(qAbs(WavePattern::amplitude(0, h) - 0.06 * h) < 1e-9);
        QVERIFY(qAbs(WavePattern::amplitude(13, h) - 0.022 * h) < 1e-9);
        for (int s = 0; s <= WavePattern::kSegments; ++s)
            QVERIFY(WavePattern::point(13, s, w, h).y() > h);  // never visible
        QCOMPARE(WavePattern::lineOpacity(0, false), 0.08);
        QCOMPARE(WavePattern::lineOpacity(0, true), 0.14);
        QVERIFY(qAbs(WavePattern::lineOpacity(13, true) - 0.14 * 0.55) < 1e-12);
        // Doubling the width keeps the crests: the wave is a function of u alone.
        QCOMPARE(WavePattern::point(3, 70, 2 * w, h).y(), WavePattern::point(3, 70, w, h).y());
    }

    // Clicks pass through the pattern to what lies beneath it.
    void patternTakesNoClicks()
    {
        QVERIFY(openGallery());
        QQuickItem *pattern = m_harness->find(QStringLiteral("canvasPattern"));
        QVERIFY(pattern);
        QCOMPARE(pattern->acceptedMouseButtons(), Qt::NoButton);
        QTest::mouseClick(m_harness->window(), Qt::LeftButton, Qt::NoModifier, QPoint(700, 840));
        QTRY_COMPARE(m_harness->root()->property("backgroundClicks").toInt(), 1);
    }

    void bannerLayout()
    {
        QVERIFY(openGallery());
        QQuickItem *withRetry = m_harness->find(QStringLiteral("bannerWithRetry"));
        QQuickItem *plain = m_harness->find(QStringLiteral("bannerPlain"));
        QVERIFY(withRetry && plain);
        QVERIFY(findItem(withRetry, QStringLiteral("errorBanner.retry"))->isVisible());
        QVERIFY(!findItem(plain, QStringLiteral("errorBanner.retry"))->isVisible());

        // A long message stops after three lines; one line keeps the banner low (10 above and below).
        auto *message = findItem(withRetry, QStringLiteral("errorBanner.message"));
        QCOMPARE(message->property("lineCount").toInt(), 3);
        QVERIFY(message->property("truncated").toBool());
        QQuickItem *plainStrip = findItem(plain, QStringLiteral("errorBanner"));
        auto *plainMessage = findItem(plain, QStringLiteral("errorBanner.message"));
        QCOMPARE(plainMessage->property("lineCount").toInt(), 1);
        QCOMPARE(plainMessage->mapToItem(plainStrip, QPointF(0, plainMessage->height())).y() + 10,
                 plainStrip->height());
        QCOMPARE(plainStrip->x(), 32.0);
        QCOMPARE(plainStrip->y(), 8.0);
        QCOMPARE(plainStrip->width(), plain->width() - 64);
        QCOMPARE(plainStrip->property("color").value<QColor>(), Palette::dangerTint());
    }

    // Buttons call their actions; the banner stays while the caller keeps its error.
    void bannerActions()
    {
        QVERIFY(openGallery());
        QQuickItem *banner = m_harness->find(QStringLiteral("bannerWithRetry"));
        m_harness->click(findItem(banner, QStringLiteral("errorBanner.retry")));
        m_harness->click(findItem(banner, QStringLiteral("errorBanner.dismiss")));
        QCOMPARE(m_harness->root()->property("retries").toInt(), 1);
        QCOMPARE(m_harness->root()->property("dismissals").toInt(), 1);
        QVERIFY(banner->isVisible());

        // Clearing the message takes it away, sliding up; a new message brings it back.
        banner->setProperty("message", QString());
        QTRY_COMPARE(banner->implicitHeight(), 0.0);
        QVERIFY(!banner->isVisible());
        banner->setProperty("message", QStringLiteral("Network unavailable."));
        QTRY_VERIFY(banner->implicitHeight() > 30);
        QVERIFY(banner->isVisible());
    }

    void componentSizes()
    {
        QVERIFY(openGallery());
        QQuickItem *plainPill = m_harness->find(QStringLiteral("pillPlain"));
        QQuickItem *iconPill = m_harness->find(QStringLiteral("pillIcon"));
        // No icon: text plus 8 on each side; with an icon: 9 + 4 more before the text.
        const auto textWidth = [](QQuickItem *pill) {
            for (QQuickItem *child : pill->findChildren<QQuickItem *>())
                if (child->inherits("QQuickText"))
                    return child->width();
            return -1.0;
        };
        QCOMPARE(plainPill->width(), textWidth(plainPill) + 16);
        QCOMPARE(iconPill->width(), textWidth(iconPill) + 16 + 9 + 4);

        QQuickItem *card = m_harness->find(QStringLiteral("card"));
        QQuickItem *content = m_harness->find(QStringLiteral("cardContent"));
        QCOMPARE(card->width(), m_harness->root()->width() - 64);  // the full width offered
        const QPointF contentAt = content->mapToItem(card, QPointF(0, 0));
        QCOMPARE(contentAt, QPointF(16, 16));
        QCOMPARE(card->height(), content->height() + 32);

        QQuickItem *primary = m_harness->find(QStringLiteral("primary"));
        QQuickItem *full = m_harness->find(QStringLiteral("primaryFull"));
        QVERIFY(primary->width() < 120);
        QCOMPARE(full->width(), card->width());
        QCOMPARE(m_harness->find(QStringLiteral("divider"))->height(), 1.0);
        QCOMPARE(m_harness->find(QStringLiteral("divider"))->width(), card->width());

        QCOMPARE(m_harness->find(QStringLiteral("destructive"))->property("tint").value<QColor>(), Palette::danger());
        QCOMPARE(m_harness->find(QStringLiteral("secondary"))->property("tint").value<QColor>(), Palette::accent());

        m_harness->click(primary);
        QCOMPARE(m_harness->root()->property("primaryClicks").toInt(), 1);
    }

    void fieldBorder_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<QColor>("ring");  // the field's top edge; the row below it too when 2 px wide
        QTest::addColumn<int>("width");
        const QColor separator(230, 230, 230);  // 10 % black on white
        QTest::newRow("idle") << "plain" << false << separator << 1;
        QTest::newRow("focused") << "plain" << true << Palette::accent() << 2;
        QTest::newRow("invalid") << "invalid" << false << Palette::danger() << 1;
        QTest::newRow("invalid, focused") << "invalid" << true << Palette::danger() << 2;
        QTest::newRow("own ring, idle") << "ringed" << false << separator << 1;
        QTest::newRow("own ring, focused") << "ringed" << true << Palette::highlight() << 2;
    }

    // The field's border: thin until it has focus, then a 2 px ring; red while invalid.
    void fieldBorder()
    {
        QFETCH(QString, field);
        QFETCH(bool, focused);
        QFETCH(QColor, ring);
        QFETCH(int, width);
        QmlHarness harness;
        installKit(harness.engine());
        const QByteArray qml = R"(
            import Corvanta.Kit
            import QtQuick
            Rectangle {
                color: "white"
                Column {
                    x: 20; y: 20; spacing: 20
                    BrandTextField { objectName: "plain"; width: 200; implicitHeight: 34 }
                    BrandTextField { objectName: "invalid"; width: 200; implicitHeight: 34; invalid: true }
                    BrandTextField { objectName: "ringed"; width: 200; implicitHeight: 34; ringColour: Theme.highlight }
                }
            })";
        QVERIFY2(harness.loadSource(qml, {}, QSize(240, 200)), qPrintable(harness.errors()));
        QQuickItem *item = harness.find(field);
        QVERIFY(item);
        if (focused)
            harness.click(item);
        harness.settle();
        QCOMPARE(item->hasActiveFocus(), focused);
        const QImage shot = harness.window()->grabWindow();
        const QPoint top = item->mapToScene(QPointF(item->width() / 2, 0)).toPoint();
        const QColor edge = shot.pixelColor(top);
        const QColor below = shot.pixelColor(top + QPoint(0, 1));
        QVERIFY2(near(edge, ring), qPrintable(describe(edge, ring)));
        const QColor second = width == 2 ? ring : QColor(Qt::white);
        QVERIFY2(near(below, second), qPrintable(describe(below, second)));
    }

    void sheet_data() { screenshots_data(); }

    // A sheet: the heading, then its content, then the buttons in a row, all
    // 24 from the panel's edges. A click outside leaves it open; Escape closes it.
    void sheet()
    {
        QFETCH(QString, appearance);
        QmlHarness harness;
        QObject *sheet = openPopup(harness, appearance, R"(
                KitSheet {
                    objectName: "popup"
                    heading: "Rename matter"
                    onClosed: root.closes += 1
                    BrandTextField {
                        objectName: "sheet.field"
                        Layout.fillWidth: true
                        implicitHeight: 34
                        text: "Sharma Textiles — MSA dispute"
                        focus: true
                        Accessible.name: "Matter title"
                    }
                    buttons: [
                        KitSecondaryButton { objectName: "sheet.cancel"; title: "Cancel" },
                        Item { Layout.fillWidth: true },
                        KitPrimaryButton { objectName: "sheet.save"; title: "Save" }
                    ]
                })",
                                   QSize(760, 420));
        QVERIFY(sheet);
        QVERIFY(sheet->property("visible").toBool());
        QCOMPARE(sheet->property("width").toReal(), 480.0);
        auto *panel = sheet->property("contentItem").value<QQuickItem *>();
        const auto rect = [panel](const char *name) {
            QQuickItem *item = findItem(panel, QString::fromLatin1(name));
            return item ? item->mapRectToItem(panel, QRectF(0, 0, item->width(), item->height())) : QRectF();
        };
        const QRectF field = rect("sheet.field");
        const QRectF cancel = rect("sheet.cancel");
        const QRectF save = rect("sheet.save");
        QCOMPARE(field.left(), 24.0);
        QCOMPARE(field.right(), panel->width() - 24);
        QVERIFY(field.top() > 24 + 17);  // below the heading
        QCOMPARE(cancel.left(), 24.0);
        QCOMPARE(save.right(), panel->width() - 24);
        QCOMPARE(save.bottom(), panel->height() - 24);
        QCOMPARE(cancel.top(), save.top());
        QVERIFY(harness.find(QStringLiteral("sheet.field"))->hasActiveFocus());

        QTest::mouseClick(harness.window(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        harness.settle();
        QVERIFY(sheet->property("visible").toBool());
        harness.key(Qt::Key_Escape);
        QTRY_COMPARE(harness.root()->property("closes").toInt(), 1);
        QVERIFY(!sheet->property("visible").toBool());
    }

    void alert_data() { screenshots_data(); }

    // An alert: the named heading and message, the answers stacked at the full
    // width; the answers act, and Escape or a click outside closes it.
    void alert()
    {
        QFETCH(QString, appearance);
        QmlHarness harness;
        QObject *alert = openPopup(harness, appearance, R"(
                KitAlert {
                    objectName: "popup"
                    heading: "Delete “Anticipatory bail under section 438”?"
                    headingText.objectName: "alert.heading"
                    message: "This permanently deletes the conversation."
                    messageText.objectName: "alert.message"
                    onClosed: root.closes += 1
                    KitAlertButton { objectName: "alert.delete"; text: "Delete Chat"; destructive: true; onClicked: root.deletes += 1 }
                    KitAlertButton { objectName: "alert.cancel"; text: "Cancel" }
                })",
                                   QSize(560, 360));
        QVERIFY(alert);
        QVERIFY(!harness.screenshot(QStringLiteral("kit-alert-") + appearance).isEmpty());

        QCOMPARE(harness.find(QStringLiteral("alert.heading"))->property("text").toString(),
                 alert->property("heading").toString());
        QCOMPARE(harness.find(QStringLiteral("alert.message"))->property("text").toString(),
                 alert->property("message").toString());
        QQuickItem *message = harness.find(QStringLiteral("alert.message"));
        QQuickItem *confirm = harness.find(QStringLiteral("alert.delete"));
        QQuickItem *cancel = harness.find(QStringLiteral("alert.cancel"));
        QCOMPARE(confirm->width(), message->width());
        QCOMPARE(cancel->width(), message->width());
        QVERIFY(cancel->mapToScene({0, 0}).y() >= confirm->mapToScene({0, confirm->height()}).y());

        harness.key(Qt::Key_Escape);
        QTRY_COMPARE(harness.root()->property("closes").toInt(), 1);
        QVERIFY(QMetaObject::invokeMethod(alert, "open"));
        harness.settle();
        harness.click(confirm);
        QCOMPARE(harness.root()->property("deletes").toInt(), 1);
        QTest::mouseClick(harness.window(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QTRY_COMPARE(harness.root()->property("closes").toInt(), 2);
    }

    // An alert opens with the focus on its default answer, which a screen
    // reader hears by name, and Enter (Return or the keypad's) presses it: a
    // notice's "OK", the answer named `defaultButton`, else the first that is
    // not destructive. After Tab, Enter presses the focused answer.
    void alertEnterPressesTheDefault_data()
    {
        QTest::addColumn<QByteArray>("answers");
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("pressed");
        const QByteArray two = R"(
            KitAlertButton { id: first; objectName: "alert.first"; text: "Copy Link"; onClicked: root.pressed = objectName }
            KitAlertButton { id: second; objectName: "alert.second"; text: "OK"; onClicked: root.pressed = objectName })";
        QTest::newRow("first answer, Return") << two << 0 << int(Qt::Key_Return) << "alert.first";
        QTest::newRow("first answer, keypad Enter") << two << 0 << int(Qt::Key_Enter) << "alert.first";
        QTest::newRow("named default") << two + "\ndefaultButton: second" << 0 << int(Qt::Key_Return) << "alert.second";
        QTest::newRow("after Tab, the focused one") << two << 1 << int(Qt::Key_Return) << "alert.second";
        const QByteArray destructiveFirst = R"(
            KitAlertButton { objectName: "alert.delete"; text: "Delete Chat"; destructive: true; onClicked: root.pressed = objectName }
            KitAlertButton { objectName: "alert.cancel"; text: "Cancel"; onClicked: root.pressed = objectName })";
        QTest::newRow("destructive first, Return") << destructiveFirst << 0 << int(Qt::Key_Return) << "alert.cancel";
        QTest::newRow("destructive first, keypad Enter")
            << destructiveFirst << 0 << int(Qt::Key_Enter) << "alert.cancel";
        QTest::newRow("destructive, after Tab to it") << destructiveFirst << 1 << int(Qt::Key_Return) << "alert.delete";
        QTest::newRow("notice's OK") << QByteArray("notice: true; onDismissed: root.pressed = \"alert.ok\"") << 0
                                     << int(Qt::Key_Return) << "alert.ok";
    }
    void alertEnterPressesTheDefault()
    {
        QFETCH(QByteArray, answers);
        QFETCH(int, tabs);
        QFETCH(int, key);
        QFETCH(QString, pressed);
        QmlHarness harness;
        QObject *alert = openPopup(harness, QStringLiteral("light"),
                                   "property string pressed\n"
                                   "KitAlert { objectName: \"popup\"; heading: \"Couldn't open the link\"; "
                                   "message: \"No application opens it.\"\n" +
                                       answers + "\n}",
                                   QSize(560, 360));
        QVERIFY(alert);
        QQuickItem *focus = harness.window()->activeFocusItem();
        QVERIFY(focus);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(focus);
        QVERIFY2(face && !face->text(QAccessible::Name).isEmpty(), qPrintable(describeStop(focus)));
        QCOMPARE(face->role(), QAccessible::Button);
        for (int i = 0; i < tabs; ++i)
            harness.key(Qt::Key_Tab);
        harness.key(Qt::Key(key));
        QTRY_COMPARE(harness.root()->property("pressed").toString(), pressed);
    }

    // The frame of a sheet that opens with no field to focus has the focus: a
    // screen reader hears the sheet's heading, where Qt Quick names it nothing.
    void sheetFrameIsNamed()
    {
        QmlHarness harness;
        QObject *sheet = openPopup(harness, QStringLiteral("light"), R"(
                KitSheet {
                    objectName: "popup"
                    heading: "Merge “Sharma Textiles” into…"
                    KitText { text: "No other active matters to merge into." }
                })",
                                   QSize(560, 360));
        QVERIFY(sheet);
        QQuickItem *focus = harness.window()->activeFocusItem();
        QVERIFY(focus && focus->inherits("QQuickPopupItem"));
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(focus);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::Dialog);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Merge “Sharma Textiles” into…"));
    }

    void galleryBanners_data() { screenshots_data(); }

    // The banners alone, large, to check their fill, border and type.
    void galleryBanners()
    {
        QFETCH(QString, appearance);
        QmlHarness harness;
        installKit(harness.engine());
        Palette::instance()->setAppearance(appearance);
        {
            // Both strips' entrance, run on the test's own clock.
            HandDrivenAnimations clock;
            QVERIFY2(harness.loadSource(QByteArray(R"(
                import Corvanta.Kit
                import QtQuick
                import QtQuick.Layouts
                Rectangle {
                    width: 560; height: 220
                    color: Theme.dark ? "#1A1C24" : "#F7F7FA"
                    ColumnLayout {
                        anchors.fill: parent
                        ErrorBanner { message: "Could not load invoices. The server answered 503."; retry: () => {} }
                        ErrorBanner { message: "Conversation not found. It may have been deleted or belongs to another account." }
                        Item { Layout.fillHeight: true }
                    }
                })"),
                                        {}, QSize(560, 220)),
                     qPrintable(harness.errors()));
            clock.advanceBy(ErrorBannerEntranceMs);
        }
        QCOMPARE(stripsIn(harness.root()), 2);
        QVERIFY(!harness.screenshot(QStringLiteral("error-banner-") + appearance).isEmpty());
    }

private:
    // The kit's gallery, loaded only for the tests that look at it (most load
    // a component of their own), with its banners arrived; false when it
    // did not load.
    bool openGallery()
    {
        m_harness = std::make_unique<QmlHarness>();
        installKit(m_harness->engine());
        // The banners' entrance, run on the test's own clock rather than waited out.
        HandDrivenAnimations clock;
        if (!m_harness->load(QUrl::fromLocalFile(QStringLiteral(QT_TESTCASE_SOURCEDIR "/KitGallery.qml")), {},
                             QSize(760, 860))) {
            qWarning("%s", qPrintable(m_harness->errors()));
            return false;
        }
        clock.advanceBy(ErrorBannerEntranceMs);
        return bannersArrived(*m_harness);
    }

    // How many error banner strips at or below `item` have finished sliding in.
    static int stripsIn(QQuickItem *item)
    {
        int in = item->objectName() == QLatin1String("errorBanner") && qFuzzyCompare(item->opacity(), 1) &&
                 qFuzzyCompare(item->y(), 8) && qFuzzyCompare(item->parentItem()->height(), item->height() + 8);
        for (QQuickItem *child : item->childItems())
            in += stripsIn(child);
        return in;
    }

    // Loads `popup` (named "popup") over the surface in the appearance given and
    // opens it; the root counts its closes and deletes. Null when it failed.
    static QObject *openPopup(QmlHarness &harness, const QString &appearance, const QByteArray &popup, QSize size)
    {
        Palette::instance()->setAppearance(appearance);
        installKit(harness.engine());
        const QByteArray qml =
            "import Corvanta.Kit\nimport QtQuick\nimport QtQuick.Layouts\n"
            "Rectangle { id: root; property int closes: 0; property int deletes: 0; "
            "color: Theme.surface\n" +
            popup + "\n}";
        if (!harness.loadSource(qml, {}, size)) {
            qWarning("%s", qPrintable(harness.errors()));
            return nullptr;
        }
        QObject *opened = harness.root()->findChild<QObject *>(QStringLiteral("popup"));
        if (!opened || !QMetaObject::invokeMethod(opened, "open"))
            return nullptr;
        // Open once its entrance has run.
        if (!QTest::qWaitFor([opened] { return opened->property("opened").toBool(); }))
            return nullptr;
        harness.settle();
        return opened;
    }

    std::unique_ptr<QmlHarness> m_harness;
};

CORVANTA_TEST_MAIN_WITH_GALLERY(KitGalleryTest)
#include "tst_kitgallery.moc"
