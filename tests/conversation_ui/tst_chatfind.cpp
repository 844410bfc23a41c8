// The find bar on the chat screen: opening it, the count and the keys (Return,
// Shift+Return, F3, Shift+F3, Escape), the search waiting for a pause in
// typing, a match far up a 10,000-message conversation scrolled into view and
// marked in its block, a match deep in a long table scrolled to its row and
// marked there, marks only near the screen, fenced code marked and
// still shown (and read) as its code, the marks cleared on close, and the
// bar's keyboard and screen-reader names. Screenshots in light and dark.

#include "activechatstore.h"
#include "chatsamples.h"
#include "chatscreenfixture.h"
#include "conversationfinder.h"
#include "conversationui.h"
#include "eventbus.h"
#include "eventtransformer.h"
#include "handdrivenanimations.h"
#include "listviewcalls.h"
#include "markdownblockmodel.h"
#include "palette.h"
#include "qmlharness.h"
#include "standinfixture.h"
#include "testenv.h"

#include <QAccessible>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// An answer whose citation sits in its fourth block, in bold.
const QString kCitedAnswer = QStringLiteral(
    "## Sexual harassment at the workplace\n\n"
    "The guidelines came before the statute.\n\n"
    "- They bind every employer.\n"
    "- A complaints committee is required.\n\n"
    "See **Vishaka v. State of Rajasthan**, (1997) 6 SCC 241, for the guidelines.");

}  // namespace

class ChatFindTest : public QObject, private chatscreen::Fixture {
    Q_OBJECT

    QQuickItem *view() const { return harness->root()->property("view").value<QQuickItem *>(); }
    ConversationFinder *finder() const { return view()->property("finder").value<ConversationFinder *>(); }
    QQuickItem *list() const { return findItem(harness->root(), "chat.messages"); }
    QQuickItem *item(const QString &name) const { return findItem(harness->root(), name); }

    bool load(const QList<ChatMessage> &messages, QSize size = QSize(1000, 760))
    {
        // Connected, so the composer takes the focus back when the bar closes.
        if (!connectBus())
            return false;
        store->setMessages(messages);
        return loadChat(false, size);
    }
    void openFind()
    {
        QMetaObject::invokeMethod(view(), "openFind");
        harness->settle();
    }
    // A question and an answer of `markdown`, then a search for `query` that
    // finds it once, in the answer: `block` is the answer's block that holds it
    // (on failure the test has failed and `block` is left null).
    void findTheOneMatch(const QString &markdown, const QString &query, QQuickItem *&block)
    {
        block = nullptr;
        QList<ChatMessage> messages{
            chatsamples::question("u1", "Which provision?"),
            ChatMessage{
                .id = "a1", .role = MessageRole::assistant, .content = markdown, .createdAt = chatsamples::at(15, 43)},
        };
        QVERIFY2(load(messages), qPrintable(harness->errors()));
        harness->settle();
        openFind();
        type(query);
        QCOMPARE(finder()->count(), 1);
        QCOMPARE(finder()->currentRow(), 1);
        QQuickItem *answer = findItem(rowItem(1), "chat.bubble.answer");
        QVERIFY(answer);
        block = findItem(answer, QStringLiteral("markdown.block.%1").arg(finder()->currentBlock()));
        QVERIFY(block);
    }
    // The bar's pause in typing before it searches, in milliseconds.
    int searchPause() const { return item("chat.findBar")->property("searchPause").toInt(); }
    // Types `text` into the focused field, then lets the pause in typing pass.
    void type(const QString &text)
    {
        HandDrivenAnimations clock;  // the bar's pause runs on it
        for (QChar c : text)
            QTest::keyClick(harness->window(), c.toLatin1());
        clock.advanceBy(searchPause() + 16);
        harness->settle();
    }
    // The plain text a text item shows (its document's, lines apart by '\n').
    static QString shownText(QQuickItem *text)
    {
        auto *document = text->property("textDocument").value<QQuickTextDocument *>();
        return document ? document->textDocument()->toPlainText() : QString();
    }
    // The marks laid over a plain text item's document, as "offset+length:#colour".
    static QStringList laidMarks(QQuickItem *text)
    {
        QStringList out;
        auto *document = text->property("textDocument").value<QQuickTextDocument *>();
        if (!document)
            return out;
        for (QTextBlock line = document->textDocument()->begin(); line.isValid(); line = line.next())
            for (const QTextLayout::FormatRange &range : line.layout()->formats())
                if (range.format.background().style() != Qt::NoBrush)
                    out.append(QStringLiteral("%1+%2:%3")
                                   .arg(line.position() + range.start)
                                   .arg(range.length)
                                   .arg(range.format.background().color().name()));
        return out;
    }
    // The first text item at or below `from`.
    static QQuickItem *textItemIn(QQuickItem *from)
    {
        QList<QQuickItem *> pending{from};
        while (!pending.isEmpty()) {
            QQuickItem *at = pending.takeFirst();
            if (at->inherits("QQuickTextEdit") && at->isVisible())
                return at;
            pending.append(at->childItems());
        }
        return nullptr;
    }
    QQuickItem *rowItem(int row) const { return listview::itemAtIndex(list(), row); }
    // Whether the list shows some of row `row`.
    bool rowOnScreen(int row) const
    {
        QQuickItem *r = rowItem(row);
        if (!r || !r->isVisible())
            return false;
        const qreal top = list()->property("contentY").toReal();
        return r->y() + r->height() > top && r->y() < top + list()->height();
    }

private Q_SLOTS:
    void initTestCase() { QGuiApplication::setFont(QFont(QStringLiteral("Inter"))); }

    void init() { start(); }
    void cleanup() { finish(); }

    // The list opens at its end; the one match, 8,766 messages up, comes on
    // screen with its block marked as the current match; Escape closes the bar,
    // clears the marks and gives the focus back to the composer.
    void farMatchInTenThousandMessages()
    {
        QList<ChatMessage> messages = chatscreen::sampleConversation(10000);
        messages[1233].content = kCitedAnswer;
        QVERIFY2(load(messages), qPrintable(harness->errors()));
        harness->settle();
        QVERIFY(!rowOnScreen(1233));
        openFind();
        QCOMPARE(item("chat.findBar")->isVisible(), true);
        QQuickItem *focus = harness->window()->activeFocusItem();
        QVERIFY(focus && focus->objectName() == QStringLiteral("chat.find.field"));
        type("vishaka v");
        QCOMPARE(finder()->count(), 1);
        QCOMPARE(item("chat.find.status")->property("text").toString(), QStringLiteral("1 of 1"));
        QCOMPARE(finder()->currentRow(), 1233);
        QCOMPARE(finder()->currentBlock(), 4);
        QTRY_VERIFY(rowOnScreen(1233));
        // The block with the match is inside the list's visible part.
        QQuickItem *answer = findItem(rowItem(1233), "chat.bubble.answer");
        QVERIFY(answer);
        auto *blocks = answer->findChild<MarkdownBlockModel *>();
        QVERIFY(blocks);
        QCOMPARE(blocks->findText(), QStringLiteral("vishaka v"));
        const QString rich = blocks->index(4).data(MarkdownBlockModel::RichTextRole).toString();
        QVERIFY2(rich.contains(QStringLiteral("background-color:#ffb33b")), qPrintable(rich));
        QQuickItem *block = findItem(answer, "markdown.block.4");
        QVERIFY(block);
        QVERIFY(insideVisiblePart(block));
        QVERIFY(!harness->screenshot("chat-find-far-match-light").isEmpty());

        harness->key(Qt::Key_Escape);
        harness->settle();
        QVERIFY(!item("chat.findBar")->isVisible());
        QCOMPARE(finder()->count(), 0);
        QCOMPARE(blocks->findText(), QString());
        QVERIFY(!blocks->index(4).data(MarkdownBlockModel::RichTextRole).toString().contains("background-color"));
        QVERIFY2(view()->property("inputFocused").toBool(),
                 qPrintable(describeStop(harness->window()->activeFocusItem())));
    }

    // The keys walk the matches and wrap; each step scrolls to its message.
    // The bar is made when find first opens; closed and opened again, it
    // still holds its text and marks the same matches.
    void barKeepsItsTextWhenOpenedAgain()
    {
        QList<ChatMessage> messages = chatscreen::sampleConversation(40);
        messages[31].content = QStringLiteral("**Section 34** IPC: common intention.");
        messages[37].content = QStringLiteral("Is *Section 34* relevant?");
        QVERIFY2(load(messages), qPrintable(harness->errors()));
        harness->settle();
        QVERIFY(!item("chat.findBar"));
        openFind();
        QVERIFY(item("chat.findBar") && item("chat.findBar")->isVisible());
        type("section 34");
        QCOMPARE(finder()->count(), 2);

        harness->key(Qt::Key_Escape);
        harness->settle();
        QVERIFY(!item("chat.findBar")->isVisible());
        QCOMPARE(finder()->count(), 0);

        openFind();
        QVERIFY(item("chat.findBar")->isVisible());
        QCOMPARE(item("chat.find.field")->property("text").toString(), QStringLiteral("section 34"));
        QCOMPARE(finder()->query(), QStringLiteral("section 34"));
        QCOMPARE(finder()->count(), 2);
        QCOMPARE(item("chat.find.status")->property("text").toString(), QStringLiteral("1 of 2"));
        QQuickItem *focus = harness->window()->activeFocusItem();
        QVERIFY(focus && focus->objectName() == QStringLiteral("chat.find.field"));
    }

    void keysWalkTheMatches_data()
    {
        QTest::addColumn<QList<int>>("keys");  // key, modifier pairs
        QTest::addColumn<QStringList>("statuses");
        const int shift = int(Qt::ShiftModifier);
        QTest::newRow("Return forward and round") << QList<int>{Qt::Key_Return, 0, Qt::Key_Return, 0, Qt::Key_Return, 0}
                                                  << QStringList{"2 of 3", "3 of 3", "1 of 3"};
        QTest::newRow("Shift+Return back and round")
            << QList<int>{Qt::Key_Return, shift, Qt::Key_Return, shift} << QStringList{"3 of 3", "2 of 3"};
        QTest::newRow("F3 and Shift+F3") << QList<int>{Qt::Key_F3, 0, Qt::Key_F3, 0, Qt::Key_F3, shift}
                                         << QStringList{"2 of 3", "3 of 3", "2 of 3"};
        QTest::newRow("Enter") << QList<int>{Qt::Key_Enter, 0} << QStringList{"2 of 3"};
    }
    void keysWalkTheMatches()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QStringList, statuses);
        QList<ChatMessage> messages = chatscreen::sampleConversation(600);
        messages[10].content = QStringLiteral("Is *Section 34* relevant?");
        messages[301].content = QStringLiteral("**Section 34** IPC: common intention.");
        messages[599].content = QStringLiteral("| Act | Provision |\n|---|---|\n| IPC | Section 34 |");
        QVERIFY2(load(messages), qPrintable(harness->errors()));
        harness->settle();
        openFind();
        type("section 34");
        QCOMPARE(item("chat.find.status")->property("text").toString(), QStringLiteral("1 of 3"));
        QTRY_VERIFY(rowOnScreen(10));
        const QList<int> rows{10, 301, 599};
        for (qsizetype i = 0; i < statuses.size(); ++i) {
            harness->key(Qt::Key(keys.at(2 * i)), Qt::KeyboardModifiers(keys.at(2 * i + 1)));
            harness->settle();
            QCOMPARE(item("chat.find.status")->property("text").toString(), statuses.at(i));
            const int row = rows.at(statuses.at(i).left(1).toInt() - 1);
            QCOMPARE(finder()->currentRow(), row);
            QTRY_VERIFY2(rowOnScreen(row), qPrintable(QString::number(row)));
        }
    }

    // A match deep in a long table, reached by typing or by a step from the
    // question: the list scrolls to the match's row (not the table's top),
    // whose cells are made with the current match marked, inside the
    // visible part of the list.
    void stepsToARowDeepInALongTable_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("key");  // the step from the question's match; 0 none
        QTest::newRow("typed") << QStringLiteral("Which cases?") << 0;
        QTest::newRow("Return from the question")
            << QStringLiteral("Is Rao v. Union among them?") << int(Qt::Key_Return);
        QTest::newRow("F3 from the question") << QStringLiteral("Is Rao v. Union among them?") << int(Qt::Key_F3);
    }
    void stepsToARowDeepInALongTable()
    {
        QFETCH(QString, question);
        QFETCH(int, key);
        QString table = QStringLiteral("| Case | Year | Court |\n|---|---|---|\n");
        for (int row = 0; row < 300; ++row)
            table += row == 250 ? QStringLiteral("| Rao v. Union | 1998 | Supreme Court |\n")
                                : QStringLiteral("| Case %1 | %2 | High Court |\n").arg(row).arg(1950 + row % 70);
        QList<ChatMessage> messages{
            chatsamples::question("u1", question),
            ChatMessage{
                .id = "a1", .role = MessageRole::assistant, .content = table, .createdAt = chatsamples::at(15, 43)},
        };
        QVERIFY2(load(messages), qPrintable(harness->errors()));
        harness->settle();
        openFind();
        type("rao v");
        if (key) {
            QCOMPARE(finder()->count(), 2);
            QCOMPARE(finder()->currentRow(), 0);
            QTRY_VERIFY(rowOnScreen(0));
            harness->key(Qt::Key(key));
            harness->settle();
        } else {
            QCOMPARE(finder()->count(), 1);
        }
        QCOMPARE(finder()->currentRow(), 1);
        QCOMPARE(finder()->currentBlock(), 0);
        QQuickItem *answer = findItem(rowItem(1), "chat.bubble.answer");
        QVERIFY(answer);
        QQuickItem *row = nullptr;
        QTRY_VERIFY((row = findItem(answer, "markdown.tableRow.250")));
        // The cell that holds the match: its rich text has the current mark.
        const auto markedCell = [&]() -> QQuickItem * {
            QList<QQuickItem *> pending{row};
            while (!pending.isEmpty()) {
                QQuickItem *at = pending.takeFirst();
                if (at->inherits("QQuickTextEdit") &&
                    at->property("text").toString().contains(QStringLiteral("background-color:#ffb33b")))
                    return at;
                pending.append(at->childItems());
            }
            return nullptr;
        };
        QTRY_VERIFY(markedCell());
        QQuickItem *cell = markedCell();
        QCOMPARE(shownText(cell), QStringLiteral("Rao v. Union"));
        QVERIFY2(insideVisiblePart(cell), qPrintable(QStringLiteral("cell at %1 in the list, shown from %2")
                                                         .arg(cell->mapToItem(list(), QPointF()).y())
                                                         .arg(list()->property("contentY").toReal())));
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        QVERIFY(!harness->screenshot("chat-find-table-row-" + tag).isEmpty());
    }

    // Typing waits for no search: each key only changes the field, and the
    // search (count, marks, scroll) runs once typing pauses. Return runs a
    // search that waits at once; closing the bar drops it.
    void searchWaitsForAPauseInTyping()
    {
        QList<ChatMessage> messages = chatscreen::sampleConversation(40);
        messages[31].content = QStringLiteral("**Section 34** IPC: common intention.");
        messages[37].content = QStringLiteral("Is *Section 34* relevant?");
        QVERIFY2(load(messages), qPrintable(harness->errors()));
        harness->settle();
        openFind();
        HandDrivenAnimations clock;
        const int pause = searchPause();
        QVERIFY(pause > 0);
        for (QChar c : QStringLiteral("section 34")) {
            QTest::keyClick(harness->window(), c.toLatin1());
            clock.advanceBy(pause / 2);
            QCOMPARE(finder()->query(), QString());
            QCOMPARE(finder()->count(), 0);
        }
        QCOMPARE(item("chat.find.field")->property("text").toString(), QStringLiteral("section 34"));
        QCOMPARE(item("chat.find.status")->property("text").toString(), QString());
        clock.advanceBy(pause);
        harness->settle();
        QCOMPARE(finder()->query(), QStringLiteral("section 34"));
        QCOMPARE(finder()->count(), 2);
        QCOMPARE(item("chat.find.status")->property("text").toString(), QStringLiteral("1 of 2"));

        // A key typed, then Return before the pause: the search runs now and
        // shows its first match rather than stepping past it.
        QTest::keyClick(harness->window(), Qt::Key_Backspace);
        QCOMPARE(finder()->query(), QStringLiteral("section 34"));
        harness->key(Qt::Key_Return);
        harness->settle();
        QCOMPARE(finder()->query(), QStringLiteral("section 3"));
        QCOMPARE(item("chat.find.status")->property("text").toString(), QStringLiteral("1 of 2"));
        harness->key(Qt::Key_Return);
        QCOMPARE(item("chat.find.status")->property("text").toString(), QStringLiteral("2 of 2"));

        // A key, then Escape: the waiting search never runs on the closed bar.
        QTest::keyClick(harness->window(), 'x');
        harness->key(Qt::Key_Escape);
        clock.advanceBy(2 * pause);
        harness->settle();
        QCOMPARE(finder()->query(), QString());
        QCOMPARE(finder()->count(), 0);
    }

    // In a long answer only the blocks near the screen carry marks; walking
    // to a match far down the answer scrolls to its block, which is marked
    // when it comes near the screen.
    void marksOnlyBlocksNearTheScreen()
    {
        QString answer;
        for (int i = 0; i < 400; ++i)
            answer += QStringLiteral("Paragraph %1 applies section 34 to the facts.\n\n").arg(i);
        QList<ChatMessage> messages{
            chatsamples::question("u1", "Which provision?"),
            ChatMessage{
                .id = "a1", .role = MessageRole::assistant, .content = answer, .createdAt = chatsamples::at(15, 43)}};
        QVERIFY2(load(messages), qPrintable(harness->errors()));
        harness->settle();
        openFind();
        type("section 34");
        QCOMPARE(finder()->count(), 400);
        QCOMPARE(finder()->currentBlock(), 0);
        QQuickItem *answerItem = findItem(rowItem(1), "chat.bubble.answer");
        QVERIFY(answerItem);
        auto *blocks = answerItem->findChild<MarkdownBlockModel *>();
        QVERIFY(blocks);
        QCOMPARE(blocks->rowCount(), 400);
        const auto markedRows = [&] {
            QList<int> rows;
            for (int row = 0; row < blocks->rowCount(); ++row)
                if (blocks->index(row).data(MarkdownBlockModel::RichTextRole).toString().contains("background-color"))
                    rows.append(row);
            return rows;
        };
        QList<int> marked = markedRows();
        QVERIFY2(!marked.isEmpty() && marked.first() == 0, qPrintable(QString::number(marked.size())));
        QVERIFY2(marked.size() < 100, qPrintable(QString::number(marked.size())));
        // Walked to the last match, the marks move with the screen.
        harness->key(Qt::Key_Return, Qt::ShiftModifier);
        harness->settle();
        QCOMPARE(finder()->currentBlock(), 399);
        QTRY_VERIFY(markedRows().contains(399));
        QQuickItem *last = findItem(answerItem, "markdown.block.399");
        QVERIFY(last);
        QVERIFY(insideVisiblePart(last));
        marked = markedRows();
        QVERIFY2(!marked.contains(0) && marked.size() < 100, qPrintable(QString::number(marked.size())));
    }

    // Fenced code with a match shows its code, lines and spaces kept, with
    // the match marked over it; a screen reader reads the code; closed, the
    // block shows the same code unmarked.
    void codeBlockShowsItsCodeMarkedOrNot_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("at");  // the match's place in the code
        QTest::newRow("first line") << "Run:\n\n```python\nfind_section(34)\n    return  <ipc> & 2\n```"
                                    << "section(34)"
                                    << "find_section(34)\n    return  <ipc> & 2" << 5;
        QTest::newRow("later line") << "```\nfirst line\nsecond   line\n```"
                                    << "second   line"
                                    << "first line\nsecond   line" << 11;
    }
    void codeBlockShowsItsCodeMarkedOrNot()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, query);
        QFETCH(QString, code);
        QFETCH(int, at);
        QQuickItem *block = nullptr;
        findTheOneMatch(markdown, query, block);
        if (!block)
            return;
        QQuickItem *text = textItemIn(block);
        QVERIFY(text);
        const QString current = QColor(0xff, 0xb3, 0x3b).name();
        const auto readsAsCode = [&] {
            QCOMPARE(shownText(text), code);
            QCOMPARE(text->property("text").toString(), code);
            QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(text);
            QVERIFY(reader);
            QCOMPARE(reader->text(QAccessible::Name), code);
            if (QAccessibleTextInterface *textInterface = reader->textInterface())
                QCOMPARE(
                    textInterface->text(0, textInterface->characterCount()).replace(QChar::ParagraphSeparator, u'\n'),
                    code);
        };
        readsAsCode();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(laidMarks(text), QStringList{QStringLiteral("%1+%2:%3").arg(at).arg(query.size()).arg(current)});
        // On screen: the mark is drawn, and no line of pixels is marked across
        // half its width.
        const QImage shot = harness->window()->grabWindow();
        const qreal ratio = shot.devicePixelRatio();
        const QRect area = text->mapRectToScene(QRectF(0, 0, text->width(), text->height())).toAlignedRect();
        int orangeTotal = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            int orange = 0;
            for (int x = area.left(); x <= area.right(); ++x)
                orange += QColor(shot.pixel(int(x * ratio), int(y * ratio))) == QColor(0xff, 0xb3, 0x3b);
            QVERIFY2(orange < area.width() / 2, qPrintable(QStringLiteral("line %1: %2 marked").arg(y).arg(orange)));
            orangeTotal += orange;
        }
        QVERIFY(orangeTotal > 0);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        QVERIFY(!harness->screenshot("chat-find-code-" + tag).isEmpty());

        // Closed: the same code, no mark.
        harness->key(Qt::Key_Escape);
        harness->settle();
        readsAsCode();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(laidMarks(text), QStringList());
        QVERIFY(!harness->screenshot("chat-find-code-" + tag + "-closed").isEmpty());
    }

    // Each kind of block shows its match marked, in the current match's
    // colour, and still shows its own characters: the marked block's text
    // item holds the mark and reads as the block did before.
    void marksEveryKindOfBlock_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("shown");  // the block's text as the reader sees it
        QTest::newRow("paragraph, in bold") << "See **Section 34** IPC."
                                            << "section 34"
                                            << "See Section 34 IPC.";
        QTest::newRow("heading") << "## Section 34 IPC"
                                 << "section 34"
                                 << "Section 34 IPC";
        QTest::newRow("list item") << "- Section 34 IPC\n- Section 35"
                                   << "34 ipc"
                                   << "Section 34 IPC";
        QTest::newRow("quote") << "> Section 34 IPC"
                               << "34 ipc"
                               << "Section 34 IPC";
        QTest::newRow("link") << "Read [Section 34](https://example.in/s34)."
                              << "section 34"
                              << "Read Section 34.";
        QTest::newRow("table cell") << "| Act | Provision |\n|---|---|\n| IPC | Section 34 |"
                                    << "section 34"
                                    << "Section 34";
        QTest::newRow("table header") << "| Section 34 | Act |\n|---|---|\n| common intention | IPC |"
                                      << "section 34"
                                      << "Section 34";
        QTest::newRow("table header, second column")
            << "| Act | **Section 34** |\n|---|---|\n| IPC | common intention |"
            << "section 34"
            << "Section 34";
    }
    void marksEveryKindOfBlock()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, query);
        QFETCH(QString, shown);
        QQuickItem *block = nullptr;
        findTheOneMatch(markdown, query, block);
        if (!block)
            return;
        // The text item of the block that holds the mark.
        const auto markedText = [&](const QString &mark) -> QQuickItem * {
            QList<QQuickItem *> pending{block};
            while (!pending.isEmpty()) {
                QQuickItem *at = pending.takeFirst();
                if ((at->inherits("QQuickTextEdit") || at->inherits("QQuickText")) &&
                    at->property("text").toString().contains(mark))
                    return at;
                pending.append(at->childItems());
            }
            return nullptr;
        };
        QQuickItem *marked = markedText(QStringLiteral("background-color:#ffb33b"));
        QVERIFY2(marked, qPrintable(QStringLiteral("no current mark in block %1").arg(finder()->currentBlock())));
        QTextDocument document;
        document.setHtml(marked->property("text").toString());
        QString plain = document.toPlainText();
        plain.replace(QChar::LineSeparator, u'\n').replace(QChar::ParagraphSeparator, u'\n');
        QCOMPARE(plain, shown);
        // Only the match's characters are marked: no other character and no
        // whole line takes the mark's colour.
        qsizetype markedChars = 0;
        for (QTextBlock line = document.begin(); line.isValid(); line = line.next()) {
            // Neither the line nor the break before it carries a background.
            QVERIFY2(line.blockFormat().background().style() == Qt::NoBrush, qPrintable(line.text()));
            QVERIFY2(line.charFormat().background().style() == Qt::NoBrush, qPrintable(line.text()));
            for (auto it = line.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().background().color() == QColor(0xff, 0xb3, 0x3b))
                    markedChars += it.fragment().length();
        }
        QCOMPARE(markedChars, query.size());
        // On screen too: in a text item wide enough to tell, no line of pixels
        // is marked across half its width (a mark is a word or two here).
        if (marked->width() >= 200) {
            const QImage shot = harness->window()->grabWindow();
            const qreal ratio = shot.devicePixelRatio();
            const QRect area = marked->mapRectToScene(QRectF(0, 0, marked->width(), marked->height())).toAlignedRect();
            for (int y = area.top(); y <= area.bottom(); ++y) {
                int orange = 0;
                for (int x = area.left(); x <= area.right(); ++x)
                    orange += QColor(shot.pixel(int(x * ratio), int(y * ratio))) == QColor(0xff, 0xb3, 0x3b);
                QVERIFY2(
                    orange < area.width() / 2,
                    qPrintable(QStringLiteral("line %1: %2 of %3 pixels marked").arg(y).arg(orange).arg(area.width())));
            }
        }
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-').remove(u',');
        QVERIFY(!harness->screenshot("chat-find-block-" + tag).isEmpty());

        // Closed, the block shows its text unmarked.
        harness->key(Qt::Key_Escape);
        harness->settle();
        QVERIFY(!markedText(QStringLiteral("background-color")));
    }

    // Tab walks the bar's controls, each with a name; the field tells the
    // screen reader the count. Screenshots with marks in a user's message and
    // an answer, in both appearances.
    // The find bar covers no cell of a wide table, wherever the list is
    // scrolled: the list's visible part starts below the bar while it shows.
    void barCoversNoTableCell()
    {
        QString table = QStringLiteral(
            "| Case | Court | Year | Bench | Citation | Held | Cited in |\n"
            "|---|---|---|---|---|---|---|\n");
        for (int row = 0; row < 60; ++row)
            table +=
                QStringLiteral("| Case %1 | High Court | %2 | Division | (%2) %1 SCC 1 | Allowed | Rao v. Union |\n")
                    .arg(row)
                    .arg(1950 + row);
        QList<ChatMessage> messages{
            chatsamples::question("u1", "Which cases cite Rao v. Union?"),
            ChatMessage{
                .id = "a1", .role = MessageRole::assistant, .content = table, .createdAt = chatsamples::at(15, 43)},
        };
        QVERIFY2(load(messages, QSize(1000, 760)), qPrintable(harness->errors()));
        harness->settle();
        openFind();
        type("case 30");
        QQuickItem *bar = item("chat.findBar");
        QVERIFY(bar && bar->isVisible());
        const QRectF barRect = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
        QQuickItem *answer = nullptr;
        QTRY_VERIFY((answer = findItem(rowItem(1), "chat.bubble.answer")));
        // A few places down the table, each with its rows at the list's top.
        const qreal answerTop = rowItem(1)->y();
        for (const qreal into : {200.0, 520.0, 900.0}) {
            list()->setProperty("contentY", answerTop + into);
            harness->settle();
            int seen = 0;
            QList<QQuickItem *> pending{answer};
            while (!pending.isEmpty()) {
                QQuickItem *at = pending.takeFirst();
                pending.append(at->childItems());
                if (!at->inherits("QQuickTextEdit") || !at->isVisible() || !insideVisiblePart(at))
                    continue;
                ++seen;
                const QRectF cell = at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
                QVERIFY2(!cell.intersects(barRect), qPrintable(QStringLiteral("\"%1\" at %2,%3 under the bar at %4,%5")
                                                                   .arg(shownText(at))
                                                                   .arg(cell.x())
                                                                   .arg(cell.y())
                                                                   .arg(barRect.x())
                                                                   .arg(barRect.y())));
            }
            QVERIFY(seen > 0);
        }
        QVERIFY(!harness->screenshot("chat-find-wide-table").isEmpty());
    }

    void keyboardAndScreenReader_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void keyboardAndScreenReader()
    {
        QFETCH(QString, appearance);
        Palette::instance()->setAppearance(appearance);
        QList<ChatMessage> messages{
            chatsamples::question("u1", "Is anticipatory bail available after the BNSS?"),
            ChatMessage{.id = "a1",
                        .role = MessageRole::assistant,
                        .content = chatsamples::kAnswer,
                        .createdAt = chatsamples::at(15, 43)},
        };
        QVERIFY2(load(messages), qPrintable(harness->errors()));
        harness->settle();
        openFind();
        type("anticipatory bail");
        QCOMPARE(finder()->count(), 2);
        // Every control of the bar has a name (the answer card's own are another matter).
        const QStringList unnamed = unnamedControls(harness->window()).filter(QStringLiteral("Find in conversation"));
        QCOMPARE(unnamed, QStringList());
        QAccessibleInterface *field = QAccessible::queryAccessibleInterface(item("chat.find.field"));
        QVERIFY(field);
        QCOMPARE(field->text(QAccessible::Name), QStringLiteral("Find in conversation"));
        QCOMPARE(field->text(QAccessible::Description), QStringLiteral("1 of 2"));
        QVERIFY(!harness->screenshot("chat-find-" + appearance).isEmpty());
        const QStringList stops = harness->tabWalk(4);
        QCOMPARE(stops.mid(0, 3),
                 (QStringList{"chat.find.previous | Button | Previous match", "chat.find.next | Button | Next match",
                              "chat.find.close | Button | Close find"}));
        Palette::instance()->setAppearance(QStringLiteral("light"));
    }
};

QTEST_MAIN(ChatFindTest)
#include "tst_chatfind.moc"
