// The kit's keyboard helpers: a scrolling page follows the focus (and does not
// without FocusInView), a list's delegates are walked in the order they are
// laid out whatever order they were made in, the tooltip is dark in the dark
// theme and goes when a click or a dialog takes the focus. (What a screen
// reader hears of the kit's controls is tst_accessibletruth's.)

#include "focusinview.h"
#include "kit.h"
#include "palette.h"
#include "qmlharness.h"

#include <QFont>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QStringListModel>
#include <QTest>

namespace {

// A page of twelve buttons, three of them side by side, in a view 200 high.
const QByteArray kPage = R"(
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
Flickable {
    id: page
    property bool follows: true
    objectName: "page"
    width: 300
    height: 200
    contentWidth: width
    contentHeight: column.height
    clip: true
    FocusInView.enabled: page.follows
    Column {
        id: column
        spacing: 20
        Repeater {
            model: 9
            Button { required property int index; objectName: "button." + index; text: "Button " + index; Accessible.name: text }
        }
        Row {
            Repeater {
                model: 3
                Button { required property int index; objectName: "row." + index; text: "Row " + index; Accessible.name: text }
            }
        }
    }
}
)";

// A list whose rows are made in the order the test adds them.
const QByteArray kList = R"(
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
ListView {
    required property var rows
    width: 300
    height: 400
    model: rows
    FocusInView.enabled: true
    delegate: Button { required property string edit; objectName: edit; text: edit; width: 300; Accessible.name: text }
}
)";

// A long list whose rows are reused as it scrolls; rows 30 high in a view
// 200 high, so the row at an edge is often only partly in view.
const QByteArray kReusedList = R"(
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
ListView {
    width: 300
    height: 200
    clip: true
    reuseItems: true
    model: 300
    FocusInView.enabled: true
    delegate: Button {
        required property int index
        objectName: "row." + index
        text: "Row " + index
        width: 300
        height: 30
        Accessible.name: text
    }
}
)";

// Rows 80 high, each holding a small button near its top: the row, not only
// the button, comes into view.
const QByteArray kRowsWithButtons = R"(
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
ListView {
    width: 300
    height: 200
    clip: true
    reuseItems: true
    model: 100
    FocusInView.enabled: true
    delegate: Rectangle {
        required property int index
        objectName: "row." + index
        width: 300
        height: 80
        Button {
            objectName: "button." + parent.index
            y: 10
            height: 24
            text: "Open " + parent.index
            Accessible.name: text
        }
    }
}
)";

// Moves the pointer off to `away` in `window`, then back onto `button` at
// `on` (in the button's own coordinates), as a person does to see its tip
// again.
void pointBackAt(QQuickWindow *window, QQuickItem *button, QPoint away, QPointF on = QPointF(12, 12))
{
    QTest::mouseMove(window, away);
    QTest::mouseMove(window, button->mapToScene(on).toPoint());
}

}  // namespace

class FocusInViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QGuiApplication::setFont(QFont(QStringLiteral("Inter"))); }
    void init() { Palette::instance()->setAppearance(QStringLiteral("light")); }

    // The least move that shows a span, within the content's ends.
    void positionShowing_data()
    {
        QTest::addColumn<qreal>("current");
        QTest::addColumn<qreal>("start");
        QTest::addColumn<qreal>("end");
        QTest::addColumn<qreal>("expected");
        // A view of 100 over content from 0 to 500 (positions 0 to 400).
        QTest::newRow("already shown") << 50.0 << 60.0 << 140.0 << 50.0;
        QTest::newRow("below") << 0.0 << 180.0 << 220.0 << 120.0;
        QTest::newRow("above") << 300.0 << 100.0 << 130.0 << 100.0;
        QTest::newRow("taller than the view shows its start") << 0.0 << 200.0 << 350.0 << 200.0;
        QTest::newRow("past the end stops at the end") << 0.0 << 480.0 << 520.0 << 400.0;
        QTest::newRow("before the start stops at the start") << 200.0 << -10.0 << 20.0 << 0.0;
    }
    void positionShowing()
    {
        QFETCH(qreal, current);
        QFETCH(qreal, start);
        QFETCH(qreal, end);
        QFETCH(qreal, expected);
        QCOMPARE(FocusInView::positionShowing(current, 100, start, end, 0, 400), expected);
    }

    // Tab through a page taller than its view: each control comes into view,
    // and Shift+Tab back to the first scrolls back up. Without the helper the
    // focus leaves the visible part.
    void pageFollowsTheFocus_data()
    {
        QTest::addColumn<bool>("follows");
        QTest::newRow("with FocusInView") << true;
        QTest::newRow("without") << false;
    }
    void pageFollowsTheFocus()
    {
        QFETCH(bool, follows);
        QmlHarness harness;
        installKit(harness.engine());
        QVERIFY2(harness.loadSource(kPage, {{QStringLiteral("follows"), follows}}, QSize(300, 200)),
                 qPrintable(harness.errors()));
        bool allShown = true;
        harness.find(QStringLiteral("button.0"))->forceActiveFocus(Qt::TabFocusReason);
        for (int i = 1; i < 12; ++i) {
            harness.tabWalk(1);
            allShown = allShown && insideVisiblePart(harness.window()->activeFocusItem());
        }
        QCOMPARE(allShown, follows);
        if (!follows)
            return;
        QCOMPARE(describeStop(harness.window()->activeFocusItem()), QStringLiteral("row.2 | Button | Row 2"));
        harness.tabWalk(11, true);
        QCOMPARE(harness.window()->activeFocusItem()->objectName(), QStringLiteral("button.0"));
        QCOMPARE(harness.root()->property("contentY").toReal(), 0.0);
    }

    // Rows added above and between the ones on screen are walked top to bottom.
    void listWalkedInLayoutOrder()
    {
        QStringListModel rows({QStringLiteral("b"), QStringLiteral("d")});
        QmlHarness harness;
        installKit(harness.engine());
        QVERIFY2(harness.loadSource(kList, {{QStringLiteral("rows"), QVariant::fromValue(&rows)}}, QSize(300, 400)),
                 qPrintable(harness.errors()));
        rows.insertRows(0, 1);
        rows.setData(rows.index(0), QStringLiteral("a"));
        rows.insertRows(2, 1);
        rows.setData(rows.index(2), QStringLiteral("c"));
        // The new rows are made and laid out on the view's next polish, and put
        // in order after it: wait for that, not for a time (a slow build may not
        // have drawn a frame yet).
        const auto rowsInChildOrder = [&harness] {
            QStringList names;
            const auto *content = harness.root()->property("contentItem").value<QQuickItem *>();
            for (const QQuickItem *child : content->childItems())
                if (child->inherits("QQuickAbstractButton"))
                    names.append(child->objectName());
            return names;
        };
        QTRY_COMPARE(rowsInChildOrder(), (QStringList{"a", "b", "c", "d"}));
        QCOMPARE(harness.tabWalk(4),
                 (QStringList{"a | Button | a", "b | Button | b", "c | Button | c", "d | Button | d"}));
        QCOMPARE(harness.tabWalk(3, true), (QStringList{"c | Button | c", "b | Button | b", "a | Button | a"}));
    }

    // Tab down a long list of reused rows and Shift+Tab back up: every step
    // lands on the next (previous) row, which lies wholly in view, also where
    // the row was only partly shown or the view reused a row scrolled away.
    void reusedRowsWalkedBothWays_data()
    {
        QTest::addColumn<int>("startAt");  // where the list is scrolled before the walk, in pixels
        QTest::newRow("from the top") << 0;
        QTest::newRow("from a half row") << 15;
        QTest::newRow("from far down") << 4000 + 7;
    }
    void reusedRowsWalkedBothWays()
    {
        QFETCH(int, startAt);
        QmlHarness harness;
        installKit(harness.engine());
        QVERIFY2(harness.loadSource(kReusedList, {}, QSize(300, 200)), qPrintable(harness.errors()));
        QQuickItem *list = harness.root();
        list->setProperty("contentY", startAt);
        harness.settle();
        const int first = startAt / 30 + 1;  // the first row wholly in view
        harness.find(QStringLiteral("row.%1").arg(first))->forceActiveFocus(Qt::TabFocusReason);
        harness.settle();
        const auto check = [&](int row) {
            QQuickItem *focused = harness.window()->activeFocusItem();
            return focused && focused->objectName() == QStringLiteral("row.%1").arg(row) && insideVisiblePart(focused);
        };
        QVERIFY2(check(first), qPrintable(describeStop(harness.window()->activeFocusItem())));
        for (int row = first + 1; row <= first + 40; ++row) {
            harness.tabWalk(1);
            QVERIFY2(check(row), qPrintable(QStringLiteral("Tab to row %1: %2, contentY %3")
                                                .arg(row)
                                                .arg(describeStop(harness.window()->activeFocusItem()))
                                                .arg(list->property("contentY").toReal())));
        }
        for (int row = first + 39; row >= std::max(0, first - 20); --row) {
            harness.tabWalk(1, true);
            QVERIFY2(check(row), qPrintable(QStringLiteral("Shift+Tab to row %1: %2, contentY %3")
                                                .arg(row)
                                                .arg(describeStop(harness.window()->activeFocusItem()))
                                                .arg(list->property("contentY").toReal())));
        }
    }

    // A control of a row brings its whole row into view, walking either way.
    void rowOfAFocusedControlComesWhole()
    {
        QmlHarness harness;
        installKit(harness.engine());
        QVERIFY2(harness.loadSource(kRowsWithButtons, {}, QSize(300, 200)), qPrintable(harness.errors()));
        harness.find(QStringLiteral("button.0"))->forceActiveFocus(Qt::TabFocusReason);
        harness.settle();
        const auto rowOf = [](QQuickItem *item) { return item ? item->parentItem() : nullptr; };
        for (int i = 1; i <= 20; ++i) {
            harness.tabWalk(1);
            QQuickItem *focused = harness.window()->activeFocusItem();
            QCOMPARE(focused->objectName(), QStringLiteral("button.%1").arg(i));
            QVERIFY2(insideVisiblePart(rowOf(focused)), qPrintable(focused->objectName()));
        }
        for (int i = 19; i >= 0; --i) {
            harness.tabWalk(1, true);
            QQuickItem *focused = harness.window()->activeFocusItem();
            QCOMPARE(focused->objectName(), QStringLiteral("button.%1").arg(i));
            QVERIFY2(insideVisiblePart(rowOf(focused)), qPrintable(focused->objectName()));
        }
    }

    // The tooltip draws in the theme's colours.
    void tooltipFollowsTheTheme()
    {
        qputenv("QT_QUICK_CONTROLS_HOVER_ENABLED", "1");
        QmlHarness harness;
        installKit(harness.engine());
        QVERIFY2(harness.loadSource(R"(
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
Item {
    width: 400
    height: 300
    Button {
        id: download
        objectName: "download"
        text: "Download"
        focusPolicy: Qt.NoFocus
        onClicked: dialog.open()
        KitToolTip { text: "Download"; shown: download.hovered; delay: 0 }
    }
    Dialog {
        id: dialog
        objectName: "dialog"
        modal: true
        focus: true
        x: 100
        y: 100
        width: 200
        height: 100
        TextField { objectName: "field"; focus: true }
    }
}
)",
                                    {}, QSize(400, 300)),
                 qPrintable(harness.errors()));
        QQuickItem *button = harness.find(QStringLiteral("download"));
        QTest::mouseMove(harness.window(), button->mapToScene(QPointF(10, 10)).toPoint());
        const auto tip = [&]() -> QQuickItem * {
            QQuickItem *found = nullptr;
            const std::function<void(QQuickItem *)> look = [&](QQuickItem *item) {
                if (item->isVisible() && item->inherits("QQuickText") &&
                    item->property("text").toString() == QStringLiteral("Download") && item->parentItem() &&
                    item->parentItem()->inherits("QQuickPopupItem"))
                    found = item;
                for (QQuickItem *child : item->childItems())
                    look(child);
            };
            look(harness.window()->contentItem());
            return found;
        };
        QTRY_VERIFY(tip());
        for (const char *appearance : {"light", "dark"}) {
            Palette::instance()->setAppearance(QLatin1StringView(appearance));
            harness.settle();
            const QColor ink = tip()->property("color").value<QColor>();
            QCOMPARE(ink.rgba(), Palette::instance()->textPrimary().rgba());
            QQuickItem *background = tip()->parentItem()->property("background").value<QQuickItem *>();
            QVERIFY(background);
            QCOMPARE(background->property("color").value<QColor>().rgba(),
                     Palette::instance()->controlBackground().rgba());
            QVERIFY(!harness.screenshot(QStringLiteral("tooltip-") + QLatin1StringView(appearance)).isEmpty());
        }
        Palette::instance()->setAppearance(QStringLiteral("light"));

        // A click that opens a dialog takes the tip away, even from a button
        // that takes no focus itself (like the vault's row buttons); it comes
        // back once the pointer has left and returned.
        QObject *dialog = harness.root()->findChild<QObject *>(QStringLiteral("dialog"));
        QVERIFY(dialog);
        harness.click(button);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QTRY_COMPARE(shownToolTip(harness.window()), QString());
        harness.settle();
        QCOMPARE(shownToolTip(harness.window()), QString());
        QMetaObject::invokeMethod(dialog, "close");
        QTRY_VERIFY(!dialog->property("visible").toBool());
        pointBackAt(harness.window(), button, QPoint(380, 280));
        QTRY_COMPARE(shownToolTip(harness.window()), QStringLiteral("Download"));

        // A dialog opened from the keyboard while the pointer rests on the
        // button takes it away too.
        QMetaObject::invokeMethod(dialog, "open");
        QTRY_COMPARE(shownToolTip(harness.window()), QString());
    }

    // A kit button's tooltip goes when the save dialog opens over it from the
    // keyboard (a shortcut) while the pointer rests on the button, and does not
    // show over the dialog when the pointer comes back to the button.
    void tooltipGoesUnderTheSaveDialog()
    {
        qputenv("QT_QUICK_CONTROLS_HOVER_ENABLED", "1");
        QmlHarness harness;
        installKit(harness.engine());
        QVERIFY2(harness.loadSource(R"(
import Corvanta.Kit
import QtQuick
Item {
    id: root
    required property list<string> filters
    width: 900
    height: 700
    KitSecondaryButton {
        id: search
        objectName: "search"
        x: 10
        y: 10
        title: "Search"
        tooltip: "Find a conversation or matter, Ctrl+K"
    }
    KitSaveDialog {
        id: save
        dialogName: "saveDialog"
        title: "Export Conversation"
        acceptLabel: "Export"
        nameFilters: root.filters
    }
    Shortcut {
        sequence: "Ctrl+Shift+E"
        onActivated: save.ask("file:/tmp/Research.pdf", "file:/tmp")
    }
}
)",
                                    {{QStringLiteral("filters"), QStringList{"PDF (*.pdf)", "Markdown (*.md)"}}},
                                    QSize(900, 700)),
                 qPrintable(harness.errors()));
        QQuickItem *button = harness.find(QStringLiteral("search"));
        QTest::mouseMove(harness.window(), button->mapToScene(QPointF(10, 10)).toPoint());
        QTRY_COMPARE(shownToolTip(harness.window()), QStringLiteral("Find a conversation or matter, Ctrl+K"));
        QCOMPARE(toolTipsMade(harness.window()), 1);
        harness.key(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        QObject *dialog = harness.root()->findChild<QObject *>(QStringLiteral("saveDialog"));
        QTRY_VERIFY(dialog && dialog->property("visible").toBool());
        harness.settle();
        QTRY_COMPARE(shownToolTip(harness.window()), QString());
        // The pointer reaches the button beside the dialog again: still no tip
        // over the dialog while it holds the keyboard, and the tip again once
        // it has closed.
        QTRY_COMPARE(toolTipsMade(harness.window()), 0);
        pointBackAt(harness.window(), button, QPoint(880, 680), QPointF(14, 12));
        QTRY_VERIFY(button->property("hovered").toBool());
        harness.settle();
        QVERIFY(!harness.screenshot(QStringLiteral("tooltip-save-dialog")).isEmpty());
        QCOMPARE(toolTipsMade(harness.window()), 0);  // none shown, none waiting out its delay
        QMetaObject::invokeMethod(dialog, "reject");
        QTRY_VERIFY(!dialog->property("visible").toBool());
        pointBackAt(harness.window(), button, QPoint(880, 680));
        QTRY_COMPARE(shownToolTip(harness.window()), QStringLiteral("Find a conversation or matter, Ctrl+K"));
    }
};

QTEST_MAIN(FocusInViewTest)
#include "tst_focusinview.moc"
