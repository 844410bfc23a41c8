// The chat list following its end: the follower on a list of its own, a
// long conversation opening at its end, a streamed answer followed, the
// reader scrolling away from it and coming back to the end by each way there
// is, and "Scroll to latest". The chat store is the real one, against the
// stand-in on loopback.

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
#include "listviewcalls.h"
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

class ChatViewFollowTest : public QObject, private chatview::Fixture {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { startCase(); }
    void init() { startTest(); }
    void cleanup() { finish(); }

    void listFollowsTheBottom()
    {
        QVERIFY2(harness->loadSource(kFollowerList), qPrintable(harness->errors()));
        QObject *root = harness->root();
        auto *list = qvariant_cast<QQuickItem *>(root->property("list"));
        auto *follower = qvariant_cast<ChatScrollFollower *>(root->property("follower"));
        QVERIFY(list && follower);
        const auto distanceToEnd = [&] {
            return list->property("originY").toDouble() + list->property("contentHeight").toDouble() +
                   list->property("bottomMargin").toDouble() - (list->property("contentY").toDouble() + list->height());
        };
        const auto addRow = [&](double h) { QMetaObject::invokeMethod(root, "addRow", Q_ARG(QVariant, h)); };
        const auto setHeight = [&](int row, double h) {
            QMetaObject::invokeMethod(root, "setHeight", Q_ARG(QVariant, row), Q_ARG(QVariant, h));
        };

        // New rows bring the end into view.
        for (int i = 0; i < 20; ++i)
            addRow(100);
        QVERIFY(QTest::qWaitFor([&] { return !follower->scrolling() && qAbs(distanceToEnd()) < 0.5; }, 10000));
        QVERIFY(follower->following());

        // The reader's scroll towards the start lets go of the end, however
        // small; back, they follow again once less than 80 px from the end.
        const double end = list->property("contentY").toDouble();
        follower->scrollBy(-1);
        QCOMPARE(follower->following(), false);
        QCOMPARE(list->property("contentY").toDouble(), end - 1);
        follower->scrollBy(1);
        QCOMPARE(follower->following(), true);
        follower->scrollBy(-200);
        follower->scrollBy(120);
        QCOMPARE(list->property("contentY").toDouble(), end - 80);
        QCOMPARE(follower->following(), false);
        follower->scrollBy(1);
        QCOMPARE(follower->following(), true);
        // A move that is not the reader's (the list's own) leaves a list that
        // follows at its end, and one that does not where it was put.
        list->setProperty("contentY", end - 300);
        QCOMPARE(follower->following(), true);
        QCOMPARE(list->property("contentY").toDouble(), end);
        follower->scrollBy(-30);
        list->setProperty("contentY", end);
        QCOMPARE(follower->following(), false);
        follower->scrollBy(1000);
        QCOMPARE(list->property("contentY").toDouble(), end);
        QCOMPARE(follower->following(), true);

        // Growth at the bottom stays pinned, without animation.
        const double heightBefore = list->property("contentHeight").toDouble();
        setHeight(19, 180);
        QVERIFY(QTest::qWaitFor([&] { return list->property("contentHeight").toDouble() > heightBefore; }, 10000));
        QVERIFY(qAbs(distanceToEnd()) < 0.5);
        QVERIFY(!follower->scrolling());

        const double grownEnd = list->property("contentY").toDouble();
        // Away from the end, growth leaves the list where the reader put it.
        follower->scrollBy(-300);
        QCOMPARE(list->property("contentY").toDouble(), grownEnd - 300);
        QVERIFY(!follower->following());
        setHeight(19, 260);
        harness->settle();
        QCOMPARE(list->property("contentY").toDouble(), grownEnd - 300);
        QVERIFY(!follower->following());

        // A new row scrolls to the end with an animation, even from far away.
        addRow(100);
        QVERIFY(QTest::qWaitFor([&] { return follower->scrolling(); }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return !follower->scrolling(); }, 10000));
        QVERIFY(qAbs(distanceToEnd()) < 0.5);
        QVERIFY(follower->following());

        // "Scroll to latest" from the top.
        follower->scrollBy(-qInf());
        QCOMPARE(list->property("contentY").toDouble(), list->property("originY").toDouble() - 24);
        QVERIFY(!follower->following());
        follower->scrollToLatest();
        QVERIFY(follower->scrolling());
        QVERIFY(QTest::qWaitFor([&] { return !follower->scrolling(); }, 10000));
        QVERIFY(qAbs(distanceToEnd()) < 0.5);
        QVERIFY(follower->following());
    }

    // A long conversation in a list that gets its size after it is made
    // opens at its end, the follower making only rows there, each at the
    // list's width: none at no width (of no height, so as many as the spacing
    // fits in the list's height) and none at the conversation's start, made
    // only to be let go. Sized one side at a time, either way round, or both
    // at once.
    void longConversationMadeBeforeItsSizeMakesRowsAtItsEnd_data()
    {
        QTest::addColumn<QString>("sides");
        QTest::newRow("width, then height") << QStringLiteral("width, height");
        QTest::newRow("height, then width") << QStringLiteral("height, width");
        QTest::newRow("both at once") << QStringLiteral("both");
    }

    void longConversationMadeBeforeItsSizeMakesRowsAtItsEnd()
    {
        QFETCH(QString, sides);
        constexpr int kRows = 2000;
        QStringList texts;
        for (int i = 0; i < kRows; ++i)
            texts.append(QStringLiteral("message %1").arg(i));
        QStringListModel rows(texts);
        QVERIFY2(harness->loadSource(kSizedLaterList, {{"rows", QVariant::fromValue<QObject *>(&rows)}}),
                 qPrintable(harness->errors()));
        QObject *root = harness->root();
        auto *list = qvariant_cast<QQuickItem *>(root->property("list"));
        auto *follower = qvariant_cast<ChatScrollFollower *>(root->property("follower"));
        QVERIFY(list && follower);
        // What the list makes by itself while it has no size is not the
        // follower's: counted from the size on.
        root->setProperty("made", 0);
        root->setProperty("madeAtNoWidth", 0);
        root->setProperty("lowestMade", -1);

        for (const QString &side : sides.split(QStringLiteral(", "))) {
            if (side == QLatin1String("width"))
                list->setWidth(600);
            else if (side == QLatin1String("height"))
                list->setHeight(500);
            else
                list->setSize(QSizeF(600, 500));
        }
        QCOMPARE(list->size(), QSizeF(600, 500));
        harness->settle();

        const auto distanceToEnd = [&] {
            return list->property("originY").toDouble() + list->property("contentHeight").toDouble() +
                   list->property("bottomMargin").toDouble() - (list->property("contentY").toDouble() + list->height());
        };
        QVERIFY(follower->following());
        QVERIFY2(qAbs(distanceToEnd()) < 0.5, qPrintable(QString::number(distanceToEnd())));
        QCOMPARE(root->property("madeAtNoWidth").toInt(), 0);
        // 500 px shows seven or eight rows; the list keeps a few more made
        // beyond its edges.
        const int lowest = root->property("lowestMade").toInt();
        QVERIFY2(lowest > kRows - 30, qPrintable(QString::number(lowest)));
        QVERIFY2(root->property("made").toInt() < 30, qPrintable(root->property("made").toString()));
    }

    // A long conversation opens at its newest message, without scrolling there
    // through the conversation.
    void longConversationOpensAtItsEnd()
    {
        QList<ChatMessage> messages = chatscreen::sampleConversation(400);
        store->setMessages(messages);
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        auto *list = qobject_cast<QQuickItem *>(item("chat.messages"));
        QVERIFY(list);
        auto *follower = list->parentItem()->findChild<ChatScrollFollower *>();
        QVERIFY(follower);
        QVERIFY(!follower->scrolling());
        harness->settle();
        QVERIFY(!follower->scrolling());
        QVERIFY(harness->root()->property("following").toBool());
        QVERIFY(!item("chat.scrollToBottom")->isVisible() || item("chat.scrollToBottom")->opacity() < 1);
        // The row at the visible bottom is the last message.
        const auto bottomRow = [list] {
            return listview::indexAt(list, list->width() / 2,
                                     list->property("contentY").toDouble() + list->height() - 30);
        };
        QCOMPARE(bottomRow(), 399);
        // The rows made are those near the end: none is kept from the start of
        // the conversation (as a list's current row would be).
        const auto madeRows = [list] {
            QList<int> rows;
            for (QQuickItem *child : list->property("contentItem").value<QQuickItem *>()->childItems())
                if (const QVariant index = child->property("index"); index.isValid())
                    rows.append(index.toInt());
            std::sort(rows.begin(), rows.end());
            return rows;
        };
        const QList<int> made = madeRows();
        QVERIFY(!made.isEmpty());
        QVERIFY2(made.constFirst() > 350, qPrintable(QString::number(made.constFirst())));

        // Another conversation opened in the same screen (the list empties, then
        // fills) opens at its end too.
        store->setMessages({});
        harness->settle();
        messages.removeLast();
        store->setMessages(messages);
        harness->settle();
        QVERIFY(!follower->scrolling());
        QVERIFY(harness->root()->property("following").toBool());
        QCOMPARE(bottomRow(), 398);
    }

    // A streamed answer in the chat screen stays in view while the reader is at
    // the end; the button appears once the reader scrolls away and brings them back.
    void chatFollowsAStreamedAnswer()
    {
        QList<ChatMessage> messages = chatscreen::sampleConversation(12);
        store->setMessages(messages);
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        auto *list = qobject_cast<QQuickItem *>(item("chat.messages"));
        QQuickItem *button = item("chat.scrollToBottom");
        const auto atEnd = [&] { return harness->root()->property("following").toBool(); };
        QVERIFY(QTest::qWaitFor(atEnd, 10000));
        QVERIFY(QTest::qWaitFor([&] { return !shown(button); }, 10000));

        // The answer grows: still at the end.
        ChatMessage streaming{.id = "live", .role = MessageRole::assistant, .isStreaming = true};
        messages.append(streaming);
        store->setMessages(messages);
        for (int i = 0; i < 8; ++i) {
            messages.last().content += chatsamples::kAnswer.left(120) + QStringLiteral("\n\n");
            store->setMessages(messages);
            harness->settle();
        }
        QVERIFY(QTest::qWaitFor(atEnd, 10000));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(button), 10000);
        QVERIFY(!harness->root()->property("messageList").value<QQuickItem *>()->property("moving").toBool());

        // Scrolled up: streaming does not move the list, and the button shows.
        follower()->scrollBy(-400);
        const double away = list->property("contentY").toDouble();
        messages.last().content += chatsamples::kAnswer;
        store->setMessages(messages);
        harness->settle();
        QCOMPARE(list->property("contentY").toDouble(), away);
        // The button fades in: its opacity starts at 0 on the frame that shows it.
        QTRY_VERIFY_WITH_TIMEOUT(shown(button), 10000);
        harness->click(button);
        QVERIFY(QTest::qWaitFor(atEnd, 10000));
        QVERIFY(QTest::qWaitFor([&] { return !shown(button); }, 10000));
    }

    // Each of the reader's steps towards the start holds while an answer
    // streams in below, however small: a row comes after every step, and the
    // list stays where the reader put it (the end moves away from it).
    void readerScrollsAwayFromAStreamingAnswer_data()
    {
        QTest::addColumn<bool>("table");
        QTest::addColumn<ReaderInput>("input");
        QTest::addColumn<int>("steps");
        for (const bool table : {true, false}) {
            const char *lines = table ? "table" : "paragraphs";
            const auto row = [&](const char *input) -> QTestData & { return QTest::addRow("%s, %s", lines, input); };
            row("wheel") << table << ReaderInput::wheel << 10;
            row("touchpad") << table << ReaderInput::touchpad << 10;
            row("Up") << table << ReaderInput::up << 10;
            row("PageUp") << table << ReaderInput::pageUp << 3;
            row("Home") << table << ReaderInput::home << 1;
            row("Ctrl+Home") << table << ReaderInput::ctrlHome << 1;
            row("scroll bar") << table << ReaderInput::scrollBar << 3;
            row("drag") << table << ReaderInput::drag << 3;
        }
    }

    void readerScrollsAwayFromAStreamingAnswer()
    {
        QFETCH(bool, table);
        QFETCH(ReaderInput, input);
        QFETCH(int, steps);
        int rows = 200;
        QList<ChatMessage> messages = askedAndStreaming(caseLines(table, rows));
        store->setMessages(messages);
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        QQuickItem *list = messageList();
        QTRY_VERIFY(following() && std::abs(distanceToEnd(list)) < 0.5);
        QTRY_VERIFY(!shown(item("chat.scrollToBottom")));
        const QImage atEnd = harness->window()->grabWindow();

        for (int step = 0; step < steps; ++step) {
            const double before = distanceToEnd(list);
            scrollUp(input);
            // The list moves towards the start and lets go of the end.
            QTRY_VERIFY2(distanceToEnd(list) > before + 0.5,
                         qPrintable(QStringLiteral("step %1: %2 from the end").arg(step).arg(distanceToEnd(list))));
            QVERIFY2(!following(), qPrintable(QStringLiteral("step %1").arg(step)));
            const double moved = distanceToEnd(list);
            // The next row streams in; the list stays.
            rows += 2;
            messages.last().content = caseLines(table, rows);
            store->setMessages(messages);
            harness->settle();
            harness->settle();
            QVERIFY2(distanceToEnd(list) >= moved - 0.5,
                     qPrintable(QStringLiteral("step %1: pinned back to %2 from the end, was %3")
                                    .arg(step)
                                    .arg(distanceToEnd(list))
                                    .arg(moved)));
            QVERIFY(!following());
        }
        QTRY_VERIFY(shown(item("chat.scrollToBottom")));
        QVERIFY(harness->window()->grabWindow() != atEnd);
        harness->screenshot(QStringLiteral("chat-scrolled-away-%1-%2")
                                .arg(table ? "table" : "paragraphs")
                                .arg(QString::fromLatin1(QTest::currentDataTag()).section(u',', 1).trimmed()));
    }

    // The reader comes back to the end of a streaming answer, and the list
    // follows it again; short of the end's 80 px it does not.
    void readerComesBackToTheEnd_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("wheel") << "wheel";
        QTest::newRow("Down") << "Down";
        QTest::newRow("PageDown") << "PageDown";
        QTest::newRow("End") << "End";
        QTest::newRow("Ctrl+End") << "Ctrl+End";
        QTest::newRow("Scroll to latest") << "button";
        QTest::newRow("scroll bar") << "scroll bar";
    }

    void readerComesBackToTheEnd()
    {
        QFETCH(QString, way);
        int rows = 200;
        QList<ChatMessage> messages = askedAndStreaming(caseLines(true, rows));
        store->setMessages(messages);
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        QQuickItem *list = messageList();
        QTRY_VERIFY(following() && std::abs(distanceToEnd(list)) < 0.5);
        const auto stream = [&] {
            rows += 2;
            messages.last().content = caseLines(true, rows);
            store->setMessages(messages);
            harness->settle();
            harness->settle();
        };

        // Four notches up, and a row.
        for (int notch = 0; notch < 4; ++notch) {
            const double before = distanceToEnd(list);
            wheelOverList(QPoint(0, 120));
            QTRY_VERIFY(distanceToEnd(list) > before + 0.5 && !list->property("moving").toBool());
        }
        QVERIFY2(distanceToEnd(list) > 200, qPrintable(QString::number(distanceToEnd(list))));
        stream();
        QVERIFY(!following());

        // Back down, the way asked.
        list->forceActiveFocus(Qt::OtherFocusReason);
        if (way == u"wheel") {
            // Down notch by notch: the growth that came while away keeps the
            // list away until the reader is within 80 px of the end.
            for (int notch = 0; notch < 40 && distanceToEnd(list) >= 80; ++notch) {
                QVERIFY2(!following(), qPrintable(QString::number(distanceToEnd(list))));
                const double before = distanceToEnd(list);
                wheelOverList(QPoint(0, -120));
                QTRY_VERIFY(distanceToEnd(list) < before - 0.5);
            }
        } else if (way == u"Down" || way == u"PageDown") {
            for (int press = 0; press < 40 && distanceToEnd(list) >= 80; ++press) {
                QVERIFY(!following());
                harness->key(way == u"Down" ? Qt::Key_Down : Qt::Key_PageDown);
            }
        } else if (way == u"End" || way == u"Ctrl+End") {
            harness->key(Qt::Key_End, way == u"End" ? Qt::NoModifier : Qt::ControlModifier);
        } else if (way == u"button") {
            QTRY_VERIFY(shown(item("chat.scrollToBottom")));
            harness->click(item("chat.scrollToBottom"));
        } else {
            QQuickItem *bar = scrollBarOf(messageList());
            const QPointF handle = bar->mapToScene(
                QPointF(bar->width() / 2, bar->height() * (bar->property("visualPosition").toDouble() +
                                                           bar->property("visualSize").toDouble() / 2)));
            // To the foot of the track.
            dragInWindow(handle, QPointF(0, bar->mapToScene(QPointF(0, bar->height() - 2)).y() - handle.y()));
        }
        QTRY_VERIFY(following());
        QTRY_VERIFY(!follower()->scrolling());
        QVERIFY2(distanceToEnd(list) < 80, qPrintable(QString::number(distanceToEnd(list))));

        // Following again: each row streamed in shows at the bottom.
        for (int row = 0; row < 3; ++row) {
            stream();
            QTRY_VERIFY2(std::abs(distanceToEnd(list)) < 0.5, qPrintable(QString::number(distanceToEnd(list))));
            QVERIFY(following());
        }
        QTRY_VERIFY(!shown(item("chat.scrollToBottom")));
    }

    // A long conversation opened again on a small screen: every step of the
    // reader's towards the start moves what the screen shows, while the rows
    // above come in and are measured.
    void reopenedConversationScrolls_data()
    {
        QTest::addColumn<ReaderInput>("input");
        QTest::addColumn<int>("steps");
        QTest::newRow("wheel") << ReaderInput::wheel << 9;
        QTest::newRow("touchpad") << ReaderInput::touchpad << 9;
        QTest::newRow("Up") << ReaderInput::up << 9;
        QTest::newRow("PageUp") << ReaderInput::pageUp << 16;
        QTest::newRow("scroll bar") << ReaderInput::scrollBar << 4;
        QTest::newRow("drag") << ReaderInput::drag << 4;
    }

    void reopenedConversationScrolls()
    {
        QFETCH(ReaderInput, input);
        QFETCH(int, steps);
        // Answers with tables and lists between questions, as a saved
        // conversation comes back from the service.
        QFile file(QStringLiteral(CORVANTA_MARKDOWN_FIXTURES "/every-block.md"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString sample = QString::fromUtf8(file.readAll());
        // Short questions and answers of every length, the longest at the end.
        QList<ChatMessage> messages;
        for (int i = 0; i < 120; ++i) {
            QString answer = chatsamples::kAnswer.left(80 + (i * 37) % 400);
            if (i % 10 == 9)
                answer += QStringLiteral("\n\n") + sample;
            if (i >= 116)
                answer += QStringLiteral("\n\n") + heldCases();
            messages.append(chatsamples::question(QStringLiteral("u%1").arg(i), QStringLiteral("Question %1").arg(i)));
            messages.append(ChatMessage{.id = QStringLiteral("a%1").arg(i),
                                        .role = MessageRole::assistant,
                                        .content = answer,
                                        .turnID = QStringLiteral("turn-%1").arg(i),
                                        .createdAt = chatsamples::at(15, 43)});
        }
        store->setMessages(messages);
        QVERIFY2(loadChat(true, QSize(1366, 768)), qPrintable(harness->errors()));
        QQuickItem *list = messageList();
        QTRY_VERIFY2(following() && std::abs(distanceToEnd(list)) < 0.5,
                     qPrintable(QStringLiteral("%1 %2").arg(following()).arg(distanceToEnd(list))));
        harness->settle();

        QImage shownBefore = harness->window()->grabWindow();
        for (int step = 0; step < steps; ++step) {
            // The text under the eye moves down the screen (or leaves it).
            const QPointer<QQuickItem> text = textInView(list);
            QVERIFY(text);
            const double textY = text->mapToScene(QPointF()).y();
            const QString textName = text->objectName();  // a block's view may be given another block
            const auto moved = [&] {
                return !text || !text->isVisible() || text->objectName() != textName ||
                       text->mapToScene(QPointF()).y() > textY + 0.5;
            };
            scrollUp(input);
            QTRY_VERIFY2(moved(), qPrintable(QStringLiteral("step %1 moved nothing").arg(step)));
            QTRY_VERIFY(!list->property("moving").toBool());
            harness->settle();
            harness->settle();
            QVERIFY2(moved(), qPrintable(QStringLiteral("step %1: back to the end").arg(step)));
            // A page up moves the text in view down by about the page, as long
            // as it shows (a row the list makes above may still measure a few
            // pixels off what the list took it for).
            const double page = std::max(40.0, list->height() - 40);
            if (input == ReaderInput::pageUp && text && text->isVisible() && text->objectName() == textName &&
                text->mapToScene(QPointF()).y() < list->mapToScene(QPointF(0, list->height())).y())
                QVERIFY2(std::abs(text->mapToScene(QPointF()).y() - textY - page) < page / 10,
                         qPrintable(QStringLiteral("step %1 moved %2, not a page of %3")
                                        .arg(step)
                                        .arg(text->mapToScene(QPointF()).y() - textY)
                                        .arg(page)));
            QVERIFY(distanceToEnd(list) > 0.5);
            QVERIFY(!following());
            const QImage shown = harness->window()->grabWindow();
            QVERIFY2(shown != shownBefore, qPrintable(QStringLiteral("step %1 showed nothing new").arg(step)));
            shownBefore = shown;
        }
        harness->screenshot(
            QStringLiteral("chat-reopened-scrolled-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
    }

    // A long answer above a short last message: the reader comes back to the
    // end from inside the answer's table, or from the conversation's start,
    // where the list has not made the last message yet and estimates it from
    // the rows it has made. The list comes to rest at the end, following, in a
    // few passes, and the rows of the answer it keeps in view stay made.
    void readerComesBackPastALongAnswer_data()
    {
        QTest::addColumn<ReaderInput>("from");
        QTest::addColumn<QString>("way");
        for (const ReaderInput from : {ReaderInput::pageUp, ReaderInput::home}) {
            for (const char *way : {"End", "Scroll to latest", "PageDown"})
                QTest::addRow("%s, %s", from == ReaderInput::home ? "from the start" : "from the table", way)
                    << from << QString::fromLatin1(way);
        }
    }

    void readerComesBackPastALongAnswer()
    {
        QFETCH(ReaderInput, from);
        QFETCH(QString, way);
        store->setMessages({
            chatsamples::question(QStringLiteral("u1"), QStringLiteral("Cheque bounce cases from Kerala?")),
            ChatMessage{.id = QStringLiteral("a1"),
                        .role = MessageRole::assistant,
                        .content = caseLines(true, 200),
                        .turnID = QStringLiteral("turn-0"),
                        .createdAt = chatsamples::at(15, 43)},
            chatsamples::question(QStringLiteral("u2"), QStringLiteral("Which of them went to the Supreme Court?")),
            ChatMessage{.id = QStringLiteral("a2"),
                        .role = MessageRole::assistant,
                        .content = QStringLiteral("Two of them: Nos. 14 and 162."),
                        .turnID = QStringLiteral("turn-1"),
                        .createdAt = chatsamples::at(15, 47)},
        });
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        QQuickItem *list = messageList();
        QTRY_VERIFY(following() && std::abs(distanceToEnd(list)) < 0.5);
        harness->settle();
        const PassGuard guard(list, follower());

        // Away from the end: a few pages up into the table, or to the start.
        for (int step = 0; step < (from == ReaderInput::home ? 1 : 3); ++step) {
            const double before = distanceToEnd(list);
            scrollUp(from);
            QTRY_VERIFY(distanceToEnd(list) > before + 0.5 && !list->property("moving").toBool());
        }
        harness->settle();
        QVERIFY(!following());
        QVERIFY(tableRowInView(list));

        list->forceActiveFocus(Qt::OtherFocusReason);
        if (way == u"End") {
            harness->key(Qt::Key_End);
        } else if (way == u"Scroll to latest") {
            QTRY_VERIFY(shown(item("chat.scrollToBottom")));
            harness->click(item("chat.scrollToBottom"));
            // Past the rows the list has made, the scroll eases over the
            // last page of the way.
            QVERIFY(follower()->scrolling());
            QVERIFY2(distanceToEnd(list) <= list->height(), qPrintable(QString::number(distanceToEnd(list))));
        } else {
            for (int page = 0; page < 40 && !following(); ++page) {
                const double before = list->property("contentY").toDouble();
                harness->key(Qt::Key_PageDown);
                QTRY_VERIFY2(following() || list->property("contentY").toDouble() > before + 0.5,
                             qPrintable(QStringLiteral("page %1 moved nothing").arg(page)));
            }
        }
        QTRY_VERIFY2(
            following() && !follower()->scrolling() && std::abs(distanceToEnd(list)) < 0.5,
            qPrintable(QStringLiteral("%1 from the end, following %2; ").arg(distanceToEnd(list)).arg(following()) +
                       guard.report()));
        harness->settle();
        QVERIFY(std::abs(distanceToEnd(list)) < 0.5);
        QCOMPARE(rowAtFoot(list), 3);
        QVERIFY2(guard.ok(), qPrintable(guard.report()));
    }

    // The ListView methods called by name (listviewcalls.h) are those of Qt's
    // ListView (no build checks a name): a ListView has each of them, a
    // plain Flickable none.
    void followerCallsListViewMethodsThatExist()
    {
        QVERIFY2(harness->loadSource("import QtQuick\nItem {\n    property alias list: list\n"
                                     "    property alias flickable: flickable\n"
                                     "    ListView { id: list; anchors.fill: parent }\n"
                                     "    Flickable { id: flickable; anchors.fill: parent }\n}\n"),
                 qPrintable(harness->errors()));
        const QStringList missing = listview::missingMethods(harness->root()->property("list").value<QObject *>());
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
        QCOMPARE(listview::missingMethods(harness->root()->property("flickable").value<QObject *>()).size(), 5);
    }

    // "Scroll to latest" hands the keyboard to the composer as it goes: what
    // the reader types next lands in the draft, by mouse as by keyboard.
    void scrollToLatestLeavesTheKeyboardInTheComposer_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("clicked") << false;
        QTest::newRow("pressed with Space") << true;
    }

    void scrollToLatestLeavesTheKeyboardInTheComposer()
    {
        QFETCH(bool, byKeyboard);
        store->setMessages(chatscreen::sampleConversation(12));
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        QQuickItem *button = item("chat.scrollToBottom");
        QTRY_VERIFY(following());
        follower()->scrollBy(-400);
        QTRY_VERIFY(shown(button) && button->opacity() == 1.0);
        if (byKeyboard) {
            button->forceActiveFocus(Qt::TabFocusReason);
            harness->key(Qt::Key_Space);
        } else {
            harness->click(button);
        }
        QTRY_VERIFY(following());
        QTRY_VERIFY(!shown(button));
        QVERIFY2(focused() && focused()->objectName() == u"chat.input.text",
                 qPrintable(focused() ? focused()->objectName() : QStringLiteral("nothing")));
        harness->type(QStringLiteral("Next question"));
        QCOMPARE(draft(), QStringLiteral("Next question"));
    }
};

CORVANTA_TEST_MAIN_WITH_GALLERY(ChatViewFollowTest)
#include "tst_chatview_follow.moc"
