// Tables in the chat: a long one scrolled up a step at a time, an answer's
// table at its height when made, and a wide one scrolled sideways by the
// wheel, a touchpad and its scroll bar. The chat store is the real one,
// against the stand-in on loopback.

#include "activechatstore.h"
#include "apiclient.h"
#include "blocks.h"
#include "chatsamples.h"
#include "chatscreenfixture.h"
#include "chatscrollfollower.h"
#include "chatviewfixture.h"
#include "composer.h"
#include "contrast.h"
#include "conversationui.h"
#include "eventbus.h"
#include "eventtransformer.h"
#include "gallerymain.h"
#include "jsonsettings.h"
#include "landed.h"
#include "markdownblockmodel.h"
#include "markdownparser.h"
#include "markdowntablerowmodel.h"
#include "messagebubble.h"
#include "oviastore.h"
#include "palette.h"
#include "qmlharness.h"
#include "standinfixture.h"
#include "tablewheel.h"
#include "testenv.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QJSValue>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <variant>
#include <vector>

using namespace chatview;

class ChatViewTablesTest : public QObject, private chatview::Fixture {
    Q_OBJECT

    // An earlier answer, then one whose wide table ends it, opened at the
    // conversation's end: the table is on screen.
    [[nodiscard]] bool openWideTableAnswer()
    {
        QString answer = wideTable(40, 6);
        answer += QStringLiteral("\nEach row is one provision.\n");
        QList<ChatMessage> messages = chatscreen::sampleConversation(4);
        messages.append(chatsamples::question("u9", "Compare the sections."));
        messages.append(ChatMessage{
            .id = "a9", .role = MessageRole::assistant, .content = answer, .createdAt = chatsamples::at(15, 44)});
        store->setMessages(messages);
        if (!loadChat(true, QSize(1100, 760))) {
            qWarning("%s", qPrintable(harness->errors()));
            return false;
        }
        QQuickItem *list = item("chat.messages");
        return QTest::qWaitFor([&] { return qAbs(distanceToEnd(list)) < 0.5; }, 10000);
    }

private Q_SLOTS:
    void initTestCase() { startCase(); }
    void init() { startTest(); }
    void cleanup() { finish(); }

    // From the end of a long table in a narrow chat, each step of the reader's
    // towards the start moves the rows on screen by the step, and by nothing
    // else, while the rows above come in and are measured.
    void longTableScrollsUpByTheStep_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("estimatesOff");  // the rows not shown guessed at other widths
        QTest::newRow("Up") << "Up" << false;
        QTest::newRow("touchpad") << "touchpad" << false;
        QTest::newRow("Up, estimates off") << "Up" << true;
        QTest::newRow("touchpad, estimates off") << "touchpad" << true;
    }

    void longTableScrollsUpByTheStep()
    {
        QFETCH(QString, way);
        QFETCH(bool, estimatesOff);
        store->setMessages(
            {chatsamples::question(QStringLiteral("u1"), QStringLiteral("Cheque bounce cases from Kerala?")),
             ChatMessage{.id = QStringLiteral("a1"),
                         .role = MessageRole::assistant,
                         .content = varyingCases(800),
                         .turnID = QStringLiteral("turn-1"),
                         .createdAt = chatsamples::at(15, 43)}});
        QVERIFY2(loadChat(true, QSize(760, 640)), qPrintable(harness->errors()));
        QQuickItem *list = messageList();
        QTRY_VERIFY2(following() && std::abs(distanceToEnd(list)) < 0.5,
                     qPrintable(QString::number(distanceToEnd(list))));
        harness->settle();
        if (estimatesOff) {
            // Every row not shown is guessed at columns 40 px narrower than
            // the view's: each one measures shorter than the table held it.
            QQuickItem *table = item("markdown.block.0")->property("item").value<QQuickItem *>();
            QVERIFY(table);
            auto *rows = table->property("rows").value<MarkdownTableRowModel *>();
            QVERIFY(rows);
            QList<qreal> widths;
            for (const QVariant &width : table->property("columnWidths").value<QJSValue>().toVariant().toList())
                widths.append(width.toReal() - 40);
            QCOMPARE(widths.size(), 3);
            rows->setColumnWidths(widths);
            harness->settle();
        }
        list->forceActiveFocus(Qt::OtherFocusReason);

        // Up scrolls by 40 px; the touchpad's strokes by the distance of their
        // drag: the first one's, the same each time.
        double step = way == u"Up" ? 40 : 0;
        QStringList wrong;
        for (int press = 0; press < 160; ++press) {
            const QPointer<QQuickItem> row = tableRowInView(list);
            QVERIFY2(row, qPrintable(QStringLiteral("step %1: no table row in view").arg(press)));
            const QString name = row->objectName();
            const double before = row->mapToScene(QPointF()).y();
            if (way == u"Up") {
                QTest::keyClick(harness->window(), Qt::Key_Up);
            } else {
                scrollUp(ReaderInput::touchpad);
            }
            QTRY_VERIFY(row && row->mapToScene(QPointF()).y() > before + 0.5);
            QTRY_VERIFY(!list->property("moving").toBool());
            harness->settle();
            harness->settle();
            QVERIFY2(row && row->objectName() == name,
                     qPrintable(QStringLiteral("step %1: %2 let go").arg(press).arg(name)));
            const double moved = row->mapToScene(QPointF()).y() - before;
            if (step == 0)
                step = moved;
            if (std::abs(moved - step) > 0.5)
                wrong.append(QStringLiteral("step %1 at %2 moved %3").arg(press).arg(name).arg(moved));
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 of 160 steps of %2 px: ").arg(wrong.size()).arg(step) +
                                             wrong.mid(0, 8).join(QStringLiteral("; "))));
        harness->screenshot(QStringLiteral("chat-long-table-scrolled-%1").arg(way));
    }

    // An answer with a table, made in a scrolled list away from the screen
    // (where the list makes the next row, before it places it), has its
    // height when made, before its blocks have views: the list places
    // the row by that height, and a row that grew once it came near the
    // screen and made its table would push what the reader sees down it.
    void tableAnswerHasItsHeightWhenMade_data()
    {
        QTest::addColumn<QString>("content");
        QTest::newRow("a 1-row table") << caseLines(true, 1);
        QTest::newRow("a 97-row table") << caseLines(true, 97);
        QTest::newRow("a 200-row table") << caseLines(true, 200);
        QTest::newRow("text, a table, text")
            << QStringLiteral("The cases:\n\n") + caseLines(true, 40) + QStringLiteral("\nAll were appealed.");
        QTest::newRow("two tables") << caseLines(true, 30) + QStringLiteral("\nAnd later:\n\n") + caseLines(true, 60);
    }

    void tableAnswerHasItsHeightWhenMade()
    {
        QFETCH(QString, content);
        QVERIFY2(harness->loadSource("import QtQuick\nFlickable { contentHeight: 100000 }", {}, QSize(960, 700)),
                 qPrintable(harness->errors()));
        auto *rows = harness->root()->property("contentItem").value<QQuickItem *>();
        QVERIFY(rows);
        QQmlComponent component(&harness->engine());
        component.setData("import Corvanta.ConversationUi\nMessageBubbleView { width: 900 }", QUrl());
        const ChatMessage message{
            .id = "a1", .role = MessageRole::assistant, .content = content, .turnID = QStringLiteral("t1")};
        // Made in the list, as a list view makes its rows, far below the screen.
        std::unique_ptr<QQuickItem> view(
            qobject_cast<QQuickItem *>(component.beginCreate(harness->engine().rootContext())));
        QVERIFY2(view, qPrintable(component.errorString()));
        component.setInitialProperties(view.get(), {{"message", QVariant::fromValue(message)},
                                                    {"chat", QVariant::fromValue<QObject *>(store.get())}});
        view->setParentItem(rows);
        view->setY(50000);
        component.completeCreate();
        harness->settle();
        QVERIFY2(!findItem(view.get(), "markdown.tableRow.0"), "the table's rows were made far from the screen");
        const qreal made = view->implicitHeight();
        QVERIFY(made > 100);
        // Placed on the screen, it makes its blocks there: its table's first rows.
        view->setY(0);
        QTRY_VERIFY(findItem(view.get(), "markdown.tableRow.0"));
        harness->settle();
        // Its text's blocks are estimated until made: within a line of text
        // (a cell that wraps at the columns' widths, a paragraph's last line).
        QVERIFY2(
            std::abs(view->implicitHeight() - made) <= 20,
            qPrintable(QStringLiteral("made %1 px high, %2 px once laid out").arg(made).arg(view->implicitHeight())));
    }

    // A table of 64 columns is wider than its card: its columns keep their
    // widths, no cell over another, and it scrolls sideways inside the card,
    // clipped to it, by a sideways wheel, Shift with the wheel and its scroll
    // bar, while the plain wheel over it still scrolls the conversation.
    void wideTableScrollsSideways_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }

    void wideTableScrollsSideways()
    {
        QFETCH(QString, appearance);
        Palette::instance()->setAppearance(appearance);
        QString answer = wideTable(64, 4);
        for (int p = 0; p < 12; ++p)
            answer +=
                QStringLiteral("\nA paragraph after the table, so that the conversation is taller than its view.\n");
        store->setMessages(
            {chatsamples::question("u1", "Compare the sections."),
             ChatMessage{
                 .id = "a1", .role = MessageRole::assistant, .content = answer, .createdAt = chatsamples::at(15, 43)}});
        QVERIFY2(loadChat(true, QSize(1100, 760)), qPrintable(harness->errors()));
        auto *list = item("chat.messages");
        // The reader's own place near the start: the list no longer follows its end.
        follower()->release();
        list->setProperty("contentY", list->property("originY").toDouble() - 24);
        harness->settle();

        const auto sceneBox = [](QQuickItem *at) {
            return at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
        };
        QQuickItem *card = item("chat.bubble.answer");
        QQuickItem *scroller = item("markdown.tableScroller");
        QQuickItem *bar = item("markdown.tableScrollBar");
        QVERIFY(card && scroller && bar);
        // The table is wider than the card and clipped to it.
        const double contentWidth = scroller->property("contentWidth").toDouble();
        QVERIFY2(contentWidth > scroller->width() * 2, qPrintable(QString::number(contentWidth)));
        QVERIFY(scroller->clip());
        const QRectF cardBox = sceneBox(card);
        QVERIFY2(cardBox.adjusted(-0.5, -0.5, 0.5, 0.5).contains(sceneBox(scroller)),
                 "the table reaches past its card");
        QVERIFY(bar->isVisible());
        QVERIFY(cardBox.adjusted(-0.5, -0.5, 0.5, 0.5).contains(sceneBox(bar)));
        QAccessibleInterface *barAccessible = QAccessible::queryAccessibleInterface(bar);
        QVERIFY(barAccessible);
        QCOMPARE(barAccessible->text(QAccessible::Name), QStringLiteral("Scroll the table sideways"));

        // Every cell of a row lies beside the one before, its text inside it.
        QQuickItem *tableRow = item("markdown.tableRow.0");
        QVERIFY(tableRow);
        QList<QQuickItem *> cells = tableRow->childItems();
        cells.removeIf([](QQuickItem *child) { return child->childItems().isEmpty(); });  // the Repeater
        QCOMPARE(cells.size(), 64);
        std::sort(cells.begin(), cells.end(), [](QQuickItem *a, QQuickItem *b) { return a->x() < b->x(); });
        for (qsizetype c = 0; c < cells.size(); ++c) {
            QQuickItem *text = cells[c]->childItems().constLast();
            QVERIFY(text->width() > 0);
            QVERIFY2(text->property("contentWidth").toDouble() <= text->width() + 0.5,
                     qPrintable(QStringLiteral("cell %1's text is wider than its cell").arg(c)));
            if (c > 0)
                QVERIFY2(cells[c]->x() >= cells[c - 1]->x() + cells[c - 1]->width() - 0.5,
                         qPrintable(QStringLiteral("cell %1 lies over cell %2").arg(c).arg(c - 1)));
        }
        QVERIFY(!harness->screenshot(QStringLiteral("chat-wide-table-%1").arg(appearance)).isEmpty());

        const auto wheel = [&](QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            const QPoint at = sceneBox(scroller).center().toPoint();
            QWheelEvent event(at, harness->window()->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers,
                              Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(harness->window(), &event);
        };
        const auto contentX = [&] { return scroller->property("contentX").toDouble(); };
        // A sideways turn, then Shift with the wheel, move the table, not the list.
        const double listY = list->property("contentY").toDouble();
        wheel(QPoint(-120, 0));
        QTRY_VERIFY(contentX() > 0);
        QCOMPARE(list->property("contentY").toDouble(), listY);
        const double turned = contentX();
        wheel(QPoint(0, -120), Qt::ShiftModifier);
        QTRY_VERIFY(contentX() > turned);
        QCOMPARE(list->property("contentY").toDouble(), listY);
        // The plain wheel scrolls the conversation and leaves the table where it is.
        const double shifted = contentX();
        wheel(QPoint(0, -120));
        QTRY_VERIFY(list->property("contentY").toDouble() > listY);
        QCOMPARE(contentX(), shifted);
        // Dragging the scroll bar's handle to its end shows the table's last column.
        const QRectF barBox = sceneBox(bar);
        const double barY = barBox.center().y();
        const double handleX = barBox.left() + barBox.width() * bar->property("position").toDouble() + 2;
        QTest::mousePress(harness->window(), Qt::LeftButton, {}, QPoint(int(handleX), int(barY)));
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(harness->window(), QPoint(int(handleX + step * barBox.width() / 10), int(barY)));
        QTest::mouseRelease(harness->window(), Qt::LeftButton, {}, QPoint(int(barBox.right() - 1), int(barY)));
        QTRY_VERIFY(qAbs(contentX() - (contentWidth - scroller->width())) < 0.5);
    }

    // A turn of the wheel or a touchpad's swipe over a table wider than its
    // message goes by its main direction: a mostly vertical swipe scrolls the
    // conversation however much it drifts sideways, and lets go of its end; a
    // mostly sideways one, a sideways turn of the wheel, or Shift with the
    // wheel, scrolls the table and leaves the conversation where it is.
    void wheelOverWideTable_data()
    {
        // Each step of a touchpad's swipe (a list of Qt's scrolls by a swipe's
        // pixels only once it runs at least twice as far up or down as sideways,
        // over text as over a table); none for a mouse's wheel.
        QTest::addColumn<QPoint>("pixels");
        QTest::addColumn<QPoint>("tail");   // the swipe's last step, as the fingers slow
        QTest::addColumn<QPoint>("angle");  // a mouse's one notch
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("sideways");  // the table moves, the conversation stays
        const QPoint none;
        const Qt::KeyboardModifiers plain = Qt::NoModifier;
        QTest::newRow("swipe up, straight") << QPoint(0, 24) << none << none << plain << false;
        QTest::newRow("swipe up, 1 px sideways") << QPoint(1, 24) << none << none << plain << false;
        QTest::newRow("swipe up, 3 px sideways") << QPoint(-3, 24) << none << none << plain << false;
        QTest::newRow("swipe up, 8 px sideways") << QPoint(8, 24) << none << none << plain << false;
        QTest::newRow("swipe up, 8 px the other way") << QPoint(-8, 24) << none << none << plain << false;
        QTest::newRow("swipe up, its end sideways") << QPoint(1, 24) << QPoint(-3, 0) << none << plain << false;
        QTest::newRow("swipe sideways, straight") << QPoint(-16, 0) << none << none << plain << true;
        QTest::newRow("swipe sideways, 3 px up") << QPoint(-16, 3) << none << none << plain << true;
        QTest::newRow("swipe sideways, 8 px up") << QPoint(-12, 8) << none << none << plain << true;
        QTest::newRow("swipe sideways, its end up") << QPoint(-16, 0) << QPoint(0, 2) << none << plain << true;
        QTest::newRow("wheel up") << none << none << QPoint(0, 120) << plain << false;
        QTest::newRow("wheel sideways") << none << none << QPoint(-120, 0) << plain << true;
        QTest::newRow("Shift with the wheel")
            << none << none << QPoint(0, -120) << Qt::KeyboardModifiers(Qt::ShiftModifier) << true;
        QTest::newRow("Shift with the wheel, turned sideways by the system")
            << none << none << QPoint(-120, 0) << Qt::KeyboardModifiers(Qt::ShiftModifier) << true;
    }

    void wheelOverWideTable()
    {
        QFETCH(QPoint, pixels);
        QFETCH(QPoint, tail);
        QFETCH(QPoint, angle);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, sideways);
        QVERIFY(openWideTableAnswer());
        QQuickItem *list = item("chat.messages");
        QVERIFY(following());

        QQuickItem *scroller = item("markdown.tableScroller");
        QVERIFY(scroller);
        QVERIFY(scroller->property("contentWidth").toDouble() > scroller->width() * 1.5);
        const QRectF tableBox = scroller->mapRectToScene(QRectF(0, 0, scroller->width(), scroller->height()));
        const QPoint at = tableBox.center().toPoint();
        QVERIFY2(list->mapRectToScene(QRectF(0, 0, list->width(), list->height())).contains(at),
                 "the table is not on screen at the conversation's end");
        const auto contentX = [&] { return scroller->property("contentX").toDouble(); };
        const auto contentY = [&] { return list->property("contentY").toDouble(); };
        QCOMPARE(contentX(), 0.0);
        const double listY = contentY();

        const auto send = [&](QPoint stepPixels, QPoint stepAngle, Qt::ScrollPhase phase) {
            QWheelEvent event(at, harness->window()->mapToGlobal(at), stepPixels, stepAngle, Qt::NoButton, modifiers,
                              phase, false,
                              pixels.isNull() ? Qt::MouseEventNotSynthesized : Qt::MouseEventSynthesizedBySystem);
            wheelTime += 16;
            event.setTimestamp(wheelTime);
            QGuiApplication::sendEvent(harness->window(), &event);
        };
        if (pixels.isNull()) {
            send(QPoint(), angle, Qt::NoScrollPhase);
        } else {
            // A swipe as the system sends it: its start, its steps (with the
            // angle a notch's share of each), and its end.
            send(QPoint(), QPoint(), Qt::ScrollBegin);
            for (int step = 0; step < 6; ++step)
                send(pixels, pixels * 2, Qt::ScrollUpdate);
            if (!tail.isNull())
                send(tail, tail * 2, Qt::ScrollUpdate);
            send(QPoint(), QPoint(), Qt::ScrollEnd);
        }

        if (sideways) {
            QTRY_VERIFY(contentX() > 0);
            // A sentinel behind the turn: the conversation has had its chance to move.
            QVERIFY(harness->settle());
            QCOMPARE(contentY(), listY);
            QVERIFY2(following(), "a sideways scroll of the table let go of the conversation's end");
        } else {
            QTRY_VERIFY2(contentY() < listY - 8,
                         qPrintable(QStringLiteral("the conversation moved %1 px").arg(listY - contentY())));
            QVERIFY(harness->settle());
            QCOMPARE(contentX(), 0.0);
            QVERIFY2(!following(), "the reader's scroll up did not let go of the conversation's end");
        }
    }

    // A touchpad on a system that sends no phases: its swipe comes as turns
    // close together by their timestamps, and the swipe's direction so far
    // decides each of them, however much a turn drifts on its own; turns
    // further apart than the gap decide alone.
    void phaselessWheelOverWideTable_data()
    {
        QTest::addColumn<QList<QPoint>>("turns");
        QTest::addColumn<quint64>("apart");  // between the turns' timestamps
        QTest::addColumn<bool>("sideways");  // the table moves, the conversation stays
        // Up, with four of twelve turns more sideways than up taken alone.
        const QList<QPoint> driftingUp{{-1, 12}, {-2, 10}, {-6, 3}, {-1, 12}, {-7, 2}, {0, 14},
                                       {-5, 4},  {-1, 9},  {-8, 1}, {0, 8},   {-2, 6}, {-1, 5}};
        QTest::newRow("a swipe up that drifts, turns 16 ms apart") << driftingUp << quint64(16) << false;
        QTest::newRow("a swipe up that drifts, turns just inside the gap")
            << driftingUp << quint64(tablewheel::kPhaselessGapMs - 1) << false;
        QTest::newRow("a sideways swipe that drifts up")
            << QList<QPoint>{{-12, 1}, {-10, 2}, {-2, 6}, {-9, 0}, {-3, 4}, {-11, 1}} << quint64(16) << true;
        QTest::newRow("single sideways turns a gap apart")
            << QList<QPoint>{{-9, 2}, {-9, 3}} << quint64(tablewheel::kPhaselessGapMs) << true;
    }

    void phaselessWheelOverWideTable()
    {
        QFETCH(QList<QPoint>, turns);
        QFETCH(quint64, apart);
        QFETCH(bool, sideways);
        QVERIFY(openWideTableAnswer());
        QQuickItem *list = item("chat.messages");
        QQuickItem *scroller = item("markdown.tableScroller");
        QVERIFY(scroller);
        const QPoint at =
            scroller->mapRectToScene(QRectF(0, 0, scroller->width(), scroller->height())).center().toPoint();
        QVERIFY(list->mapRectToScene(QRectF(0, 0, list->width(), list->height())).contains(at));
        const auto contentX = [&] { return scroller->property("contentX").toDouble(); };
        const auto contentY = [&] { return list->property("contentY").toDouble(); };
        const double listY = contentY();

        for (const QPoint &turn : turns) {
            QWheelEvent event(at, harness->window()->mapToGlobal(at), turn, turn * 2, Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false, Qt::MouseEventSynthesizedBySystem);
            wheelTime += apart;
            event.setTimestamp(wheelTime);
            QGuiApplication::sendEvent(harness->window(), &event);
        }
        // What the table scrolled, and the conversation, all by the turns themselves.
        double across = 0;
        for (const QPoint &turn : turns)
            across -= turn.x();
        QVERIFY(harness->settle());
        if (sideways) {
            QTRY_COMPARE(contentX(), across);
            QCOMPARE(contentY(), listY);
        } else {
            // Slow turns move it less (the list's own reading of the wheel's speed).
            QTRY_VERIFY(contentY() < listY);
            QVERIFY(harness->settle());
            QVERIFY2(contentX() == 0.0, qPrintable(QStringLiteral("the table moved %1 px sideways").arg(contentX())));
        }
    }
};

CORVANTA_TEST_MAIN_WITH_GALLERY(ChatViewTablesTest)
#include "tst_chatview_tables.moc"
