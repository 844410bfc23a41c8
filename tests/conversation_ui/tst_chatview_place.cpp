// The reader's place while the chat changes under it: a final text that
// changes a long table, ends at the reader or changes what stands above the
// table being read, and a question asked while scrolled into an answer. The
// chat store is the real one, against the stand-in on loopback.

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

class ChatViewPlaceTest : public QObject, private chatview::Fixture {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { startCase(); }
    void init() { startTest(); }
    void cleanup() { finish(); }

    // A question asked while the reader is scrolled into a long answer: the
    // list goes to the new question and follows; the answer that comes shows
    // at the end; the reader scrolls back up to the question. Every change
    // settles in a few passes of the list, the table and the follower, as it
    // does for paragraphs.
    void questionAskedWhileScrolledIntoAnswer_data()
    {
        QTest::addColumn<bool>("table");
        QTest::addColumn<int>("rows");
        QTest::addColumn<ReaderInput>("input");
        QTest::addColumn<int>("steps");
        for (const bool table : {true, false}) {
            for (const int rows : {40, 200}) {
                const char *lines = table ? "table" : "paragraphs";
                QTest::addRow("%s of %d, wheel", lines, rows) << table << rows << ReaderInput::wheel << 3;
                QTest::addRow("%s of %d, PageUp", lines, rows) << table << rows << ReaderInput::pageUp << 2;
            }
        }
    }

    void questionAskedWhileScrolledIntoAnswer()
    {
        QFETCH(bool, table);
        QFETCH(int, rows);
        QFETCH(ReaderInput, input);
        QFETCH(int, steps);
        QList<ChatMessage> messages{
            chatsamples::question(QStringLiteral("u1"), QStringLiteral("Cheque bounce cases from Kerala?")),
            ChatMessage{.id = QStringLiteral("a1"),
                        .role = MessageRole::assistant,
                        .content = caseLines(table, rows),
                        .turnID = QStringLiteral("turn-0"),
                        .createdAt = chatsamples::at(15, 43)}};
        store->setMessages(messages);
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        QQuickItem *list = messageList();
        QTRY_VERIFY(following() && std::abs(distanceToEnd(list)) < 0.5);
        harness->settle();
        const PassGuard guard(list, follower());

        // Up into the answer: its text under the eye.
        for (int step = 0; step < steps; ++step) {
            const double before = distanceToEnd(list);
            scrollUp(input);
            QTRY_VERIFY(distanceToEnd(list) > before + 0.5 && !list->property("moving").toBool());
        }
        harness->settle();
        QVERIFY(!following());
        QQuickItem *eye = textInView(list);
        QVERIFY(eye && eye->objectName().startsWith(u"markdown.block."));
        if (table)
            QVERIFY(tableRowInView(list));

        // The question: the list goes to its end and follows it there.
        typeIntoInput(QStringLiteral("Which of them went to the Supreme Court?"));
        harness->key(Qt::Key_Return);
        QTRY_COMPARE(store->messages().size(), 3);
        QTRY_VERIFY2(following() && !follower()->scrolling() && std::abs(distanceToEnd(list)) < 0.5,
                     qPrintable(QStringLiteral("%1 from the end, following %2, scrolling %3; ")
                                    .arg(distanceToEnd(list))
                                    .arg(following())
                                    .arg(follower()->scrolling()) +
                                guard.report()));
        QVERIFY2(guard.ok(), qPrintable(guard.report()));
        QCOMPARE(rowAtFoot(list), 2);

        // The answer comes, as long as the last: its end shows.
        messages = store->messages();
        messages.append(ChatMessage{.id = QStringLiteral("a2"),
                                    .role = MessageRole::assistant,
                                    .content = caseLines(table, rows),
                                    .turnID = QStringLiteral("turn-1"),
                                    .createdAt = chatsamples::at(15, 47)});
        store->setMessages(messages);
        QTRY_VERIFY2(following() && !follower()->scrolling() && std::abs(distanceToEnd(list)) < 0.5,
                     qPrintable(QString::number(distanceToEnd(list))));
        harness->settle();
        QVERIFY2(guard.ok(), qPrintable(guard.report()));
        QCOMPARE(rowAtFoot(list), 3);

        // Page by page back up to the question: each page moves the list.
        list->forceActiveFocus(Qt::OtherFocusReason);
        const auto questionShown = [&] {
            QQuickItem *row = listview::itemAtIndex(list, 2);
            if (!row || !row->isVisible())
                return false;
            const double top = row->mapToItem(list, QPointF()).y();
            return top >= 0 && top + row->height() <= list->height();
        };
        for (int page = 0; page < 40 && !questionShown(); ++page) {
            const double before = distanceToEnd(list);
            harness->key(Qt::Key_PageUp);
            QTRY_VERIFY2(distanceToEnd(list) > before + 0.5, qPrintable(QStringLiteral("page %1").arg(page)));
            harness->settle();
        }
        QVERIFY(questionShown());
        QVERIFY2(guard.ok(), qPrintable(guard.report()));
        harness->screenshot(
            QStringLiteral("chat-asked-while-scrolled-%1-%2").arg(table ? "table" : "paragraphs").arg(rows));
    }

    // An answer streams a long table; its final text changes the table: moves
    // it down by blocks put before it, turns it into another kind of block,
    // removes it, leaves its header line alone, grows or shrinks it, in one
    // change or several. With the reader following at the end or scrolled
    // into the table, the view shows each new text, the table's rows made only
    // in the block that is the table in it, and the models' signals stay in
    // step with their rows.
    void finalTextChangesALongTable_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("finals");
        QTest::addColumn<bool>("scrolled");
        const QString header = QStringLiteral("| No. | Case | Court | Year |");
        const QString paragraph = QStringLiteral("These cases were decided on Section 138 of the Act.\n\n");
        const QString heading = QStringLiteral("## Cases from Kerala\n\n");
        const QString list = QStringLiteral("- reported\n- unreported\n\n");
        for (const int rows : {40, 200}) {
            const QString table = caseLines(true, rows);
            const QList<std::pair<const char *, QStringList>> changes{
                {"moved down by a paragraph", {paragraph + table}},
                {"moved down by a heading", {heading + table}},
                {"moved down by blocks", {heading + paragraph + list + table}},
                {"turned into paragraphs", {caseLines(false, rows)}},
                {"removed", {QStringLiteral("No reported case matches the question.")}},
                {"header line alone", {header}},
                {"grown", {caseLines(true, rows + 30)}},
                {"shrunk", {caseLines(true, rows / 4)}},
                {"in several changes",
                 {paragraph + table, heading + paragraph + caseLines(true, rows / 2), header, list + table,
                  caseLines(false, 3) + table}},
            };
            for (const auto &[name, finals] : changes) {
                for (const bool scrolled : {false, true})
                    QTest::addRow("%d rows, %s, %s", rows, name, scrolled ? "scrolled into it" : "following")
                        << rows << finals << scrolled;
            }
        }
    }

    void finalTextChangesALongTable()
    {
        QFETCH(int, rows);
        QFETCH(QStringList, finals);
        QFETCH(bool, scrolled);
        QList<ChatMessage> messages = askedAndStreaming(caseLines(true, rows - 2));
        store->setMessages(messages);
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        QQuickItem *list = messageList();
        QTRY_VERIFY(following() && std::abs(distanceToEnd(list)) < 0.5);
        messages.last().content = caseLines(true, rows);
        store->setMessages(messages);
        harness->settle();
        QTRY_VERIFY(following() && std::abs(distanceToEnd(list)) < 0.5);
        auto *answer = qobject_cast<QQuickItem *>(item("chat.bubble.answer"));
        QVERIFY(answer);
        auto *blocks = answer->property("blocks").value<MarkdownBlockModel *>();
        QVERIFY(blocks);
        QTRY_COMPARE(blocks->count(), 1);
        if (scrolled) {
            for (int notch = 0; notch < 3; ++notch) {
                const double before = distanceToEnd(list);
                wheelOverList(QPoint(0, 120));
                QTRY_VERIFY(distanceToEnd(list) > before + 0.5 && !list->property("moving").toBool());
            }
            harness->settle();
            QVERIFY(!following());
            QVERIFY(tableRowInView(list));
        }
        // Qt's checks of a model's signals against its rows, on the block
        // model, its live blocks and each table's rows.
        std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
        const auto test = [&](QAbstractItemModel *model) {
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                model, QAbstractItemModelTester::FailureReportingMode::QtTest));
        };
        test(blocks);
        test(blocks->liveBlocks());
        for (MarkdownTableRowModel *table : blocks->findChildren<MarkdownTableRowModel *>())
            test(table);

        bool atEnd = false;
        for (qsizetype change = 0; change < finals.size(); ++change) {
            const QString step = QStringLiteral("change %1").arg(change);
            messages.last().content = finals[change];
            messages.last().isStreaming = change + 1 < finals.size();
            store->setMessages(messages);
            const QList<MarkdownBlock> expected = MarkdownView::parseBlocks(MarkdownView::preprocess(finals[change]));
            QTRY_VERIFY2(blocks->blocks() == expected, qPrintable(step));
            harness->settle();
            harness->settle();
            if (QTest::currentTestFailed())
                return;
            // Each block's view is of the block's kind; a table's rows are
            // made in the block that is the table, with its rows' text.
            const std::function<void(QQuickItem *, int)> walk = [&](QQuickItem *item, int block) {
                for (QQuickItem *child : item->childItems()) {
                    const QString name = child->objectName();
                    int inBlock = block;
                    if (name.startsWith(u"markdown.block.") && child->isVisible()) {
                        inBlock = name.section(u'.', 2).toInt();
                        QVERIFY2(inBlock < expected.size(), qPrintable(step + u' ' + name));
                        QCOMPARE(child->property("kind").toInt(), int(expected[inBlock].kind.index()));
                    } else if (name.startsWith(u"markdown.tableRow.") && child->isVisible()) {
                        QVERIFY2(block >= 0, qPrintable(step + u' ' + name));
                        const auto *table = std::get_if<MarkdownBlock::Table>(&expected[block].kind);
                        QVERIFY2(table, qPrintable(step + u' ' + name));
                        const int row = name.section(u'.', 2).toInt();
                        QVERIFY2(row < table->rows.size(), qPrintable(step + u' ' + name));
                        const QStringList cells = child->property("cells").toStringList();
                        QCOMPARE(cells.size(), table->rows[row].size());
                        QVERIFY2(cells[1].contains(table->rows[row][1]), qPrintable(step + u' ' + cells[1]));
                    }
                    walk(child, inBlock);
                    if (QTest::currentTestFailed())
                        return;
                }
            };
            walk(answer, -1);
            if (QTest::currentTestFailed())
                return;
            for (MarkdownTableRowModel *table : blocks->findChildren<MarkdownTableRowModel *>()) {
                if (std::none_of(testers.begin(), testers.end(), [&](const auto &t) { return t->model() == table; }))
                    test(table);
            }
            // A text that fits the list leaves nothing to scroll, and one that
            // ends at the reader's place or above it brings its end to them:
            // the reader is at the end, and follows it from there.
            atEnd = atEnd ||
                    list->property("contentHeight").toDouble() + list->property("topMargin").toDouble() +
                            list->property("bottomMargin").toDouble() <=
                        list->height() + 0.5 ||
                    std::abs(distanceToShownEnd(list)) < 0.5;
            if (!scrolled || atEnd)
                QTRY_VERIFY2(following() && std::abs(distanceToShownEnd(list)) < 0.5, qPrintable(step));
            else
                QVERIFY2(!following(), qPrintable(step));
        }
        harness->screenshot(QStringLiteral("chat-final-text-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
    }

    // The reader scrolls up into a long answer as it streams, by one to three
    // notches; its final text is short enough for its end to come up to the
    // reader: the whole conversation fits the list, or, after earlier answers,
    // still fills it and ends in view. Either way the reader is at the end:
    // the list follows it, and "Scroll to latest" goes.
    void finalTextThatEndsAtTheReaderFollows_data()
    {
        QTest::addColumn<int>("earlier");  // messages before the question
        QTest::addColumn<int>("rows");     // of the streaming answer's table
        QTest::addColumn<int>("notches");
        QTest::addColumn<QString>("final");
        QTest::newRow("a sentence") << 0 << 200 << 3 << QStringLiteral("No reported case matches the question.");
        QTest::newRow("a short table") << 0 << 200 << 3 << caseLines(true, 4);
        for (const int notches : {1, 2, 3}) {
            for (const int rows : {2, 30})
                QTest::addRow("after earlier answers, 120 rows to %d, %d notches up", rows, notches)
                    << 6 << 120 << notches << caseLines(true, rows);
        }
    }
    void finalTextThatEndsAtTheReaderFollows()
    {
        QFETCH(int, earlier);
        QFETCH(int, rows);
        QFETCH(int, notches);
        QFETCH(QString, final);
        QList<ChatMessage> messages =
            chatscreen::sampleConversation(earlier) + askedAndStreaming(caseLines(true, rows));
        store->setMessages(messages);
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        QQuickItem *list = messageList();
        QTRY_VERIFY(following() && std::abs(distanceToEnd(list)) < 0.5);
        harness->settle();
        for (int notch = 0; notch < notches; ++notch) {
            const double before = distanceToEnd(list);
            wheelOverList(QPoint(0, 120));
            QTRY_VERIFY(distanceToEnd(list) > before + 0.5 && !list->property("moving").toBool());
        }
        QVERIFY(!following());
        QTRY_VERIFY(shown(item("chat.scrollToBottom")));

        messages.last().content = final;
        messages.last().isStreaming = false;
        store->setMessages(messages);
        QTRY_VERIFY2(following(), qPrintable(QStringLiteral("%1 px from the end").arg(distanceToShownEnd(list))));
        QTRY_VERIFY(!shown(item("chat.scrollToBottom")));
        harness->settle();
        QVERIFY2(std::abs(distanceToShownEnd(list)) < 0.5, qPrintable(QString::number(distanceToShownEnd(list))));
        QVERIFY(showsEnd());
        if (earlier == 0)
            QCOMPARE(list->property("contentY").toDouble(),
                     list->property("originY").toDouble() - list->property("topMargin").toDouble());
        else
            QVERIFY2(distanceToEnd(list) > -0.5, "the conversation no longer fills the list");
        // Following: what streams in next shows at the end.
        messages.append(chatsamples::question(QStringLiteral("u2"), QStringLiteral("And from Goa?")));
        messages.append(ChatMessage{.id = QStringLiteral("live2"),
                                    .role = MessageRole::assistant,
                                    .content = caseLines(true, 60),
                                    .isStreaming = true});
        store->setMessages(messages);
        QTRY_VERIFY2(following() && !follower()->scrolling() && std::abs(distanceToEnd(list)) < 0.5,
                     qPrintable(QString::number(distanceToEnd(list))));
    }

    // The reader is scrolled into a long table while it streams; the final
    // text adds, removes or changes blocks above it (and completes the
    // table). The table row under the reader's eye is the same row at the
    // same place afterwards, its view never made again, and the models'
    // signals stay in step with their rows.
    void finalTextAboveTheTableKeepsTheReadersRow_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("depth");  // the table row the reader scrolls up to, under the eye
        QTest::addColumn<QString>("above");
        QTest::addColumn<QString>("finalAbove");
        const QString heading = QStringLiteral("## Cases from Kerala\n\n");
        const QString paragraph = QStringLiteral("These cases were decided on Section 138 of the Act.\n\n");
        const QString longParagraph = QStringLiteral(
            "These cases were decided on Section 138 of the Negotiable Instruments Act, 1881, by the High Court "
            "of Kerala and the courts below it, between 1951 and 2019; each was a complaint of a dishonoured "
            "cheque, and each turned on the notice, its service and the fifteen days that follow it.\n\n");
        const QString list = QStringLiteral("- reported\n- unreported\n\n");
        const QList<std::tuple<const char *, QString, QString>> changes{
            {"a heading added", QString(), heading},
            {"a paragraph added", QString(), paragraph},
            {"blocks added", paragraph, heading + paragraph + list + longParagraph},
            {"a heading removed", heading + paragraph, paragraph},
            {"blocks removed", heading + longParagraph + list, QString()},
            {"a paragraph changed", paragraph, longParagraph},
            {"blocks changed and added", paragraph + list, heading + longParagraph + QStringLiteral("- reported\n\n")},
        };
        for (const auto &[rows, depths] : {std::pair{40, QList<int>{24, 10}}, std::pair{160, QList<int>{120, 41}}}) {
            for (const int depth : depths) {
                for (const auto &[name, above, finalAbove] : changes)
                    QTest::addRow("%d rows, row %d in view, %s", rows, depth, name)
                        << rows << depth << above << finalAbove;
            }
        }
    }

    void finalTextAboveTheTableKeepsTheReadersRow()
    {
        QFETCH(int, rows);
        QFETCH(int, depth);
        QFETCH(QString, above);
        QFETCH(QString, finalAbove);
        QList<ChatMessage> messages = askedAndStreaming(above + caseLines(true, rows - 2));
        store->setMessages(messages);
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        QQuickItem *list = messageList();
        QTRY_VERIFY(following() && std::abs(distanceToEnd(list)) < 0.5);
        harness->settle();

        // Up with the wheel until the row is under the eye.
        const auto rowInView = [&] {
            QQuickItem *row = tableRowInView(list);
            return row ? row->objectName().section(u'.', 2).toInt() : -1;
        };
        for (int notch = 0; notch < 200 && (notch == 0 || rowInView() < 0 || rowInView() > depth); ++notch) {
            const double before = distanceToEnd(list);
            wheelOverList(QPoint(0, 120));
            QTRY_VERIFY(distanceToEnd(list) > before + 0.5 && !list->property("moving").toBool());
        }
        harness->settle();
        QVERIFY(!following());
        const PassGuard guard(list, follower());
        QPointer<QQuickItem> eye = tableRowInView(list);
        QVERIFY(eye);
        const QString name = eye->objectName();
        QVERIFY2(std::abs(rowInView() - depth) < 8, qPrintable(name));
        const double eyeY = eye->mapToScene(QPointF()).y();
        const QString eyeText = eye->property("cells").toStringList().value(1);

        auto *answer = qobject_cast<QQuickItem *>(item("chat.bubble.answer"));
        QVERIFY(answer);
        auto *blocks = answer->property("blocks").value<MarkdownBlockModel *>();
        QVERIFY(blocks);
        std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
        for (QAbstractItemModel *model : std::initializer_list<QAbstractItemModel *>{blocks, blocks->liveBlocks()})
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                model, QAbstractItemModelTester::FailureReportingMode::QtTest));
        for (MarkdownTableRowModel *table : blocks->findChildren<MarkdownTableRowModel *>())
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                table, QAbstractItemModelTester::FailureReportingMode::QtTest));

        const QString final = finalAbove + caseLines(true, rows);
        messages.last().content = final;
        messages.last().isStreaming = false;
        store->setMessages(messages);
        QTRY_VERIFY(blocks->blocks() == MarkdownView::parseBlocks(MarkdownView::preprocess(final)));
        harness->settle();
        harness->settle();
        if (QTest::currentTestFailed())
            return;

        // The same row, the same view, at the same place, still under the eye.
        const QString what = QStringLiteral("%1 (%2) at %3").arg(name, eyeText).arg(eyeY);
        QVERIFY2(eye, qPrintable(what + QStringLiteral(": its view was made again")));
        QCOMPARE(eye->objectName(), name);
        QCOMPARE(eye->property("cells").toStringList().value(1), eyeText);
        QVERIFY2(std::abs(eye->mapToScene(QPointF()).y() - eyeY) < 1,
                 qPrintable(what + QStringLiteral(" moved to %1").arg(eye->mapToScene(QPointF()).y())));
        QCOMPARE(tableRowInView(list), eye.data());
        QVERIFY(!following());
        QVERIFY2(guard.ok(), qPrintable(guard.report()));
    }
};

CORVANTA_TEST_MAIN_WITH_GALLERY(ChatViewPlaceTest)
#include "tst_chatview_place.moc"
