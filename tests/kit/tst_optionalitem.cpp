// The kit's OptionalItem: a part made only while it is active, at the place the
// OptionalItem holds among its parent's children, and let go when inactive,
// also by the part itself while it is being made or from a popup's `closed`.

#include "kit.h"
#include "qmlharness.h"

#include <QPointer>
#include <QQuickItem>
#include <QTest>

class OptionalItemTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QmlHarness> harness;

private Q_SLOTS:
    void init()
    {
        harness = std::make_unique<QmlHarness>();
        installKit(harness->engine());
    }

    void cleanup() { harness.reset(); }

    // Its item is made only while active, at the OptionalItem's place among the
    // column's children, reads the ids around it (a bound component), and is
    // gone from the column when inactive; a non-visual object is made and owned
    // the same way.
    void madeWhileActive()
    {
        QVERIFY2(harness->loadSource(R"(
pragma ComponentBehavior: Bound
import QtQuick
import Corvanta.Kit
Column {
    id: column
    property bool shows: false
    property int made: 0
    readonly property QtObject extra: extraSlot.object
    spacing: 10
    Rectangle { objectName: "first"; width: 10; height: 20 }
    OptionalItem {
        objectName: "slot"
        active: column.shows
        Rectangle {
            objectName: "optional"
            width: 10
            height: column.spacing * 3
            Component.onCompleted: column.made++
        }
    }
    Rectangle { objectName: "last"; width: 10; height: 7 }
    OptionalItem {
        id: extraSlot
        active: column.shows
        QtObject { objectName: "extra" }
    }
}
)"),
                 qPrintable(harness->errors()));
        QQuickItem *column = harness->root();
        QQuickItem *last = harness->find("last");
        QVERIFY(last);
        harness->settle();
        QVERIFY(!findItem(column, "optional"));
        QCOMPARE(column->property("extra").value<QObject *>(), nullptr);
        QCOMPARE(column->implicitHeight(), 20 + 10 + 7);

        column->setProperty("shows", true);
        QQuickItem *optional = findItem(column, "optional");
        QVERIFY(optional);
        QCOMPARE(optional->parentItem(), column);
        QCOMPARE(optional->height(), 30.0);
        QCOMPARE(column->property("made").toInt(), 1);
        auto *extra = column->property("extra").value<QObject *>();
        QVERIFY(extra);
        QCOMPARE(extra->objectName(), QStringLiteral("extra"));
        // In the place the OptionalItem holds, between the two rectangles.
        harness->settle();
        QCOMPARE(optional->y(), 30.0);
        QCOMPARE(last->y(), 70.0);
        QCOMPARE(column->implicitHeight(), 20 + 10 + 30 + 10 + 7);

        const QPointer<QQuickItem> gone = optional;
        column->setProperty("shows", false);
        QVERIFY(!findItem(column, "optional"));
        QCOMPARE(column->property("extra").value<QObject *>(), nullptr);
        QTRY_VERIFY(gone.isNull());
        harness->settle();
        QCOMPARE(last->y(), 30.0);
        QCOMPARE(column->implicitHeight(), 20 + 10 + 7);

        // Made again, once.
        column->setProperty("shows", true);
        QVERIFY(findItem(column, "optional"));
        QCOMPARE(column->property("made").toInt(), 2);
    }

    // An OptionalItem turned off by what it is making keeps nothing.
    void turnedOffWhileMade()
    {
        QVERIFY2(harness->loadSource(R"(
pragma ComponentBehavior: Bound
import QtQuick
import Corvanta.Kit
Column {
    id: column
    property bool shows: false
    property int made: 0
    readonly property QtObject made_: slot.object
    readonly property bool slotActive: slot.active
    OptionalItem {
        id: slot
        active: column.shows
        Rectangle {
            objectName: "optional"
            width: 10
            height: 10
            Component.onCompleted: {
                column.made++
                slot.active = false
            }
        }
    }
}
)"),
                 qPrintable(harness->errors()));
        QQuickItem *column = harness->root();
        column->setProperty("shows", true);
        QCOMPARE(column->property("made").toInt(), 1);
        QCOMPARE(column->property("made_").value<QObject *>(), nullptr);
        QVERIFY(!findItem(column, "optional"));
        QCOMPARE(column->property("slotActive").toBool(), false);
    }

    // A popup made by an OptionalItem may let itself go from its own `closed`
    // handler: it is gone once the signal is handled, and made anew next time.
    void popupLetGoWhenClosed()
    {
        QVERIFY2(harness->loadSource(R"(
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Corvanta.Kit
Item {
    id: root
    property int made: 0
    property int closings: 0
    readonly property QtObject popup: slot.object
    OptionalItem {
        id: slot
        active: false
        Popup {
            parent: root
            width: 40
            height: 40
            Component.onCompleted: root.made++
            onClosed: {
                slot.active = false
                root.closings++
            }
        }
    }
    function open() {
        slot.active = true
        const popup = slot.object as Popup
        popup.open()
    }
}
)"),
                 qPrintable(harness->errors()));
        QQuickItem *root = harness->root();
        QVERIFY(QMetaObject::invokeMethod(root, "open"));
        QPointer<QObject> popup = root->property("popup").value<QObject *>();
        QVERIFY(popup);
        QTRY_VERIFY(popup->property("opened").toBool());
        QVERIFY(QMetaObject::invokeMethod(popup, "close"));
        QTRY_COMPARE(root->property("closings").toInt(), 1);
        QCOMPARE(root->property("popup").value<QObject *>(), nullptr);
        QTRY_VERIFY(popup.isNull());

        QVERIFY(QMetaObject::invokeMethod(root, "open"));
        QCOMPARE(root->property("made").toInt(), 2);
        popup = root->property("popup").value<QObject *>();
        QVERIFY(popup);
        QTRY_VERIFY(popup->property("opened").toBool());
    }
};

QTEST_MAIN(OptionalItemTest)
#include "tst_optionalitem.moc"
