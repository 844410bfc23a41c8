// StackedColumn, the column of a list row: its children placed as soon as one
// is added, shown, hidden or resized, with no polish between.

#include "conversationui.h"
#include "qmlharness.h"

#include <QQuickItem>
#include <QTest>

class StackedColumnTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QmlHarness> harness;

private Q_SLOTS:
    void init()
    {
        harness = std::make_unique<QmlHarness>();
        installConversationUi(harness->engine());
    }

    void cleanup() { harness.reset(); }

    // Its height follows its children at once; it skips hidden and empty
    // children as Column does, and places a Repeater's items in order.
    void placesAtOnce()
    {
        QVERIFY2(harness->loadSource(R"(
import QtQuick
import Corvanta.ConversationUi
StackedColumn {
    spacing: 10
    Rectangle { objectName: "first"; width: 10; height: 20 }
    Rectangle { width: 10; height: 50; visible: false }
    Item { width: 10; height: 0 }
    Repeater { model: 2; Rectangle { width: 10; height: 5 } }
    Rectangle { objectName: "last"; width: 10; height: 7 }
}
)"),
                 qPrintable(harness->errors()));
        QQuickItem *column = harness->root();
        QQuickItem *first = harness->find("first");
        QQuickItem *last = harness->find("last");
        QVERIFY(first && last);
        QCOMPARE(column->implicitHeight(), 20 + 10 + 5 + 10 + 5 + 10 + 7);
        QCOMPARE(last->y(), 20 + 10 + 5 + 10 + 5 + 10);
        // No event or polish between the change and the new height.
        first->setHeight(30);
        QCOMPARE(column->implicitHeight(), 77);
        QCOMPARE(last->y(), 70);
        first->setVisible(false);
        QCOMPARE(column->implicitHeight(), 5 + 10 + 5 + 10 + 7);
        QCOMPARE(last->y(), 30);
    }

    // An OptionalItem's item (a message row's optional parts) takes its place
    // and its height in the column as it is made, and gives them back as it goes.
    void placesAnOptionalItemAtOnce()
    {
        QVERIFY2(harness->loadSource(R"(
pragma ComponentBehavior: Bound
import QtQuick
import Corvanta.ConversationUi
import Corvanta.Kit
StackedColumn {
    id: column
    property bool shows: false
    spacing: 10
    Rectangle { objectName: "first"; width: 10; height: 20 }
    OptionalItem {
        active: column.shows
        Rectangle { objectName: "optional"; width: 10; height: column.spacing * 3 }
    }
    Rectangle { objectName: "last"; width: 10; height: 7 }
}
)"),
                 qPrintable(harness->errors()));
        QQuickItem *column = harness->root();
        QQuickItem *last = harness->find("last");
        QVERIFY(last);
        QCOMPARE(column->implicitHeight(), 20 + 10 + 7);

        column->setProperty("shows", true);
        QQuickItem *optional = findItem(column, "optional");
        QVERIFY(optional);
        QCOMPARE(column->implicitHeight(), 20 + 10 + 30 + 10 + 7);
        QCOMPARE(optional->y(), 30.0);
        QCOMPARE(last->y(), 70.0);

        column->setProperty("shows", false);
        QCOMPARE(column->implicitHeight(), 20 + 10 + 7);
        QCOMPARE(last->y(), 30.0);
    }
};

QTEST_MAIN(StackedColumnTest)
#include "tst_stackedcolumn.moc"
