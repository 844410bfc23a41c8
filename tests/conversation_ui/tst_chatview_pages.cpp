// A page at a time through the chat, and its keys: PageUp and PageDown,
// clicks on the scroll bar's track, Tab through the messages, the arrow keys
// on a message and a click beside one. The chat store is the real one,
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

namespace {

// What a conversation paged through holds in each answer: a table of cases
// a line a row, the same lines as paragraphs, or a table whose held column
// wraps over lines between a line before it and a closing line after it,
// with or without an answer of notes between each two such answers.
enum class PageShape { caseTables, caseParagraphs, heldTables, heldTablesAndNotes };

// A line, a table of `rows` cases whose held column runs from a few words to
// several lines at any window's width (each row its own length, so no row's
// height foretells another's), and a closing line.
QString heldAnswer(int rows)
{
    const QString held = QStringLiteral(
        "The complaint under Section 138 was filed within the month the cause of action arose; the notice reached "
        "the drawer at the address on the cheque, who paid nothing within fifteen days. The trial court convicted, "
        "the Sessions Court upheld the conviction in appeal, and the High Court found no reason in revision to "
        "doubt the presumption under Section 139, so the conviction stands and the revision is dismissed with "
        "costs.");
    QString text = QStringLiteral("The reported cases from the district:\n\n| No. | Case | Held |\n|---|---|---|\n");
    for (int i = 1; i <= rows; ++i) {
        const qsizetype length = 12 + (qsizetype(i) * 97) % (held.size() - 12);
        text += QStringLiteral("| %1 | %2 v. State of Kerala | %3 |\n")
                    .arg(i)
                    .arg(i % 3 == 0 ? QStringLiteral("Suresh Kumar and others") : QStringLiteral("Rao"))
                    .arg(held.left(length).trimmed());
    }
    return text + QStringLiteral("\nEvery conviction above was upheld on appeal.\n");
}

// An answer of notes: a dozen short paragraphs.
QString notesAnswer(int district)
{
    QString text = QStringLiteral("Notes on the cases from district %1:\n\n").arg(district);
    for (int i = 1; i <= 12; ++i)
        text += QStringLiteral(
                    "Note %1. The drawer's reply to the notice came after fifteen days in %2 of the "
                    "cases, which the courts read as no reply at all.\n\n")
                    .arg(i)
                    .arg(i * 3);
    return text;
}

}  // namespace

Q_DECLARE_METATYPE(PageShape)

class ChatViewPagesTest : public QObject, private chatview::Fixture {
    Q_OBJECT

    // `answers` questions, each answered with `rows` lines of cases in the
    // shape given; with notes, a question for notes and its answer between
    // each two.
    static QList<ChatMessage> longAnswers(int answers, int rows, PageShape shape)
    {
        QList<ChatMessage> messages;
        const auto answer = [&](const QString &id, const QString &content) {
            messages.append(ChatMessage{.id = id,
                                        .role = MessageRole::assistant,
                                        .content = content,
                                        .turnID = QStringLiteral("turn-") + id,
                                        .createdAt = chatsamples::at(15, 43)});
        };
        for (int i = 0; i < answers; ++i) {
            if (i > 0 && shape == PageShape::heldTablesAndNotes) {
                messages.append(chatsamples::question(QStringLiteral("n%1").arg(i),
                                                      QStringLiteral("Any notes on district %1?").arg(i)));
                answer(QStringLiteral("notes%1").arg(i), notesAnswer(i));
            }
            messages.append(chatsamples::question(QStringLiteral("u%1").arg(i),
                                                  QStringLiteral("Cheque bounce cases from district %1?").arg(i + 1)));
            answer(QStringLiteral("a%1").arg(i), shape == PageShape::caseTables || shape == PageShape::caseParagraphs
                                                     ? caseLines(shape == PageShape::caseTables, rows)
                                                     : heldAnswer(rows));
        }
        return messages;
    }

    // A part of the conversation as the list shows it: its message, the
    // name of its view there, and where it stands on the screen.
    struct ShownPart {
        QString name;  // empty for a whole message
        int message = -1;
        double sceneY = 0;
        bool valid() const { return message >= 0; }
    };

    // The smallest part the list shows at `y` (in the list), or just beyond
    // it towards `step` where `y` falls between parts:
    // a table's row, else a block of a message's text, else a message.
    static ShownPart partAt(QQuickItem *list, double y, double step)
    {
        QQuickItem *content = list->property("contentItem").value<QQuickItem *>();
        for (int tries = 0; tries < 8 && y >= 0 && y < list->height(); ++tries, y += step) {
            const QPointF point = list->mapToScene(QPointF(list->width() / 2, y));
            const auto under = [&](QQuickItem *item) {
                return item->isVisible() && item->contains(item->mapFromScene(point));
            };
            QQuickItem *row = nullptr;
            for (QQuickItem *child : content->childItems())
                if (under(child) && child->property("index").isValid())
                    row = child;
            if (!row)
                continue;
            // Across the message, whatever the part's indent or width.
            const auto across = [&](QQuickItem *item) {
                const double at = item->mapFromScene(point).y();
                return at >= 0 && at < item->height();
            };
            QQuickItem *found = row;
            const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
                for (QQuickItem *child : item->childItems()) {
                    if (!child->isVisible())
                        continue;
                    const QString name = child->objectName();
                    if ((name.startsWith(u"markdown.block.") || name.startsWith(u"markdown.tableRow.")) &&
                        across(child))
                        found = child;
                    walk(child);
                }
            };
            walk(row);
            return ShownPart{.name = found == row ? QString() : found->objectName(),
                             .message = row->property("index").toInt(),
                             .sceneY = found->mapToScene(QPointF()).y()};
        }
        return {};
    }

    // How far the part has moved, found anew (the list may have made its
    // views again): nothing when the list no longer shows it.
    static std::optional<double> movedBy(QQuickItem *list, const ShownPart &part)
    {
        QQuickItem *row = listview::itemAtIndex(list, part.message);
        if (!row || !row->isVisible())
            return std::nullopt;
        QQuickItem *view = part.name.isEmpty() ? row : nullptr;
        const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            for (QQuickItem *child : item->childItems()) {
                if (view || !child->isVisible())
                    continue;
                if (child->objectName() == part.name)
                    view = child;
                else
                    walk(child);
            }
        };
        if (!view)
            walk(row);
        if (!view)
            return std::nullopt;
        const double y = view->mapToItem(list, QPointF()).y();
        if (y + view->height() <= 0 || y >= list->height())
            return std::nullopt;
        return view->mapToScene(QPointF()).y() - part.sceneY;
    }

    // The scroll bar's handle, in the bar.
    static QRectF handleOf(QQuickItem *bar)
    {
        auto *handle = bar->property("contentItem").value<QQuickItem *>();
        return QRectF(handle->x(), handle->y(), handle->width(), handle->height());
    }

private Q_SLOTS:
    void initTestCase() { startCase(); }
    void init() { startTest(); }
    void cleanup() { finish(); }

    // Tab walks the messages in reading order, Shift+Tab from the composer walks
    // back up, and every control either reaches is brought into the list's
    // visible part: never below the list's foot, hidden under the composer.
    void tabWalksMessagesInReadingOrder_data()
    {
        QTest::addColumn<bool>("backwards");
        QTest::newRow("Tab") << false;
        QTest::newRow("Shift+Tab from the composer") << true;
    }

    void tabWalksMessagesInReadingOrder()
    {
        QFETCH(bool, backwards);
        QList<ChatMessage> messages = chatscreen::sampleConversation(6);
        for (ChatMessage &message : messages)
            if (message.role == MessageRole::assistant)
                message.turnID = QStringLiteral("turn-") + message.id;  // answers with their ratings
        store->setMessages(messages);
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        harness->settle();
        auto *list = item("chat.messages");
        auto *content = list->property("contentItem").value<QQuickItem *>();
        QQuickItem *composer = item("chat.composer");
        QVERIFY(content && composer);
        if (backwards)
            harness->click(item("chat.input"));
        const qreal composerTop = composer->mapToScene(QPointF()).y();

        QList<qreal> places;       // each stop's place in the conversation, top down
        qreal previous = qQNaN();  // none: the walk has just entered the list
        QStringList stops;
        for (int i = 0; i < 14; ++i) {
            const QString stop = harness->tabWalk(1, backwards).constFirst();
            stops.append(stop);
            QQuickItem *at = focused();
            if (!at || !content->isAncestorOf(at)) {
                previous = qQNaN();  // the walk left the list; the next visit starts afresh
                continue;
            }
            QVERIFY2(insideVisiblePart(at), qPrintable(stop));
            const QRectF shown = at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
            QVERIFY2(shown.bottom() <= composerTop, qPrintable(stop));
            const qreal place = at->mapToItem(content, QPointF()).y();
            places.append(place);
            stops.last() += QStringLiteral(" @%1").arg(place);
            if (!qIsNaN(previous)) {
                const qreal step = place - previous;
                QVERIFY2(backwards ? step <= 0 : step >= 0, qPrintable(stops.join(u'\n')));
            }
            previous = place;
        }
        QVERIFY2(places.size() >= 4, qPrintable(stops.join(u'\n')));
    }

    // Tab into a conversation scrolled to its end starts at its first question,
    // though that row is scrolled away and not made: the list goes to its start.
    void tabEntersAtTheFirstQuestion()
    {
        store->setMessages(chatscreen::sampleConversation(6));
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        harness->settle();
        auto *list = item("chat.messages");
        auto *content = list->property("contentItem").value<QQuickItem *>();
        harness->scrollToEnd(list);
        harness->settle();
        const auto row = [&](int index) { return listview::itemAtIndex(list, index); };
        QVERIFY2(!row(0) || !row(0)->isEnabled(), "the first question is still made: the conversation is too short");

        harness->click(item("chat.input"));
        QStringList stops;
        for (int i = 0; i < 20 && !(focused() && content->isAncestorOf(focused())); ++i)
            stops += harness->tabWalk(1);
        QVERIFY2(focused() && content->isAncestorOf(focused()), qPrintable(stops.join(u'\n')));
        QVERIFY2(row(0) && row(0)->isAncestorOf(focused()), qPrintable(stops.last()));
        QVERIFY2(insideVisiblePart(focused()), qPrintable(stops.last()));
    }

    // The arrow keys pressed on a message's control leave the reader where they
    // are: the list has no current row to move, and so nothing to scroll to.
    void arrowKeysOnAMessageKeepThePlace()
    {
        QList<ChatMessage> messages = chatscreen::sampleConversation(400);
        for (ChatMessage &message : messages)
            if (message.role == MessageRole::assistant)
                message.turnID = QStringLiteral("turn-") + message.id;  // answers with their footers
        store->setMessages(messages);
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        harness->settle();
        auto *list = item("chat.messages");
        auto *content = list->property("contentItem").value<QQuickItem *>();
        harness->click(item("chat.input"));
        harness->tabWalk(1, true);  // back from the composer into the last message
        QQuickItem *at = focused();
        QVERIFY(at && content->isAncestorOf(at));
        QCOMPARE(harness->arrowKeysMove(list, at), QString());
    }

    // A long conversation, a page at a time: PageUp from its end to its start,
    // then Home and PageDown to its end; or clicks on the scroll bar's track
    // above its handle, then the handle dragged to the top and clicks below
    // it. Each step moves what the list shows by one page (its height less
    // 40 px, so that a line of the page before stays in view), measured on
    // the parts it shows (a table's row, a block, a message): never a jump
    // past rows, and never an empty list. Where one answer meets the one
    // before, the rows the list makes there are only estimated until shown
    // (a table's at one line until its view gives the column widths, then at
    // its text wrapped in them), and their true heights must move none of
    // what the reader sees: so tables whose rows wrap, with a line before and
    // after each and an answer of notes between, at four window sizes; and
    // once while the last answer still streams, growing at each step up.
    void pagesMoveAPage_data()
    {
        QTest::addColumn<int>("answers");
        QTest::addColumn<int>("rows");
        QTest::addColumn<PageShape>("shape");
        QTest::addColumn<bool>("scrollBar");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("streaming");
        const struct {
            const char *name;
            int answers;
            int rows;
            PageShape shape;
        } shapes[] = {
            {"an answer of a 200-row table", 1, 200, PageShape::caseTables},
            {"3 answers of 200-row tables", 3, 200, PageShape::caseTables},
            {"10 answers of 97-row tables", 10, 97, PageShape::caseTables},
            {"3 answers of 200 paragraphs", 3, 200, PageShape::caseParagraphs},
        };
        for (const bool scrollBar : {false, true}) {
            for (const auto &shape : shapes)
                QTest::addRow("%s, %s", shape.name, scrollBar ? "scroll bar" : "keys")
                    << shape.answers << shape.rows << shape.shape << scrollBar << QSize(1366, 768) << false;
        }
        QTest::addRow("3 answers of 200-row tables, keys, 1600x1000")
            << 3 << 200 << PageShape::caseTables << false << QSize(1600, 1000) << false;
        // Where answers of wrapping tables meet.
        for (const QSize size : {QSize(800, 620), QSize(1000, 760), QSize(1366, 768), QSize(1600, 1000)}) {
            for (const bool scrollBar : {false, true}) {
                const char *way = scrollBar ? "scroll bar" : "keys";
                QTest::addRow("3 answers of 200 wrapping rows and notes, %s, %dx%d", way, size.width(), size.height())
                    << 3 << 200 << PageShape::heldTablesAndNotes << scrollBar << size << false;
                QTest::addRow("6 answers of 40 wrapping rows, %s, %dx%d", way, size.width(), size.height())
                    << 6 << 40 << PageShape::heldTables << scrollBar << size << false;
            }
        }
        QTest::addRow("4 answers of 40 wrapping rows, the last streaming, keys, 1000x760")
            << 4 << 40 << PageShape::heldTables << false << QSize(1000, 760) << true;
    }
    void pagesMoveAPage()
    {
        QFETCH(int, answers);
        QFETCH(int, rows);
        QFETCH(PageShape, shape);
        QFETCH(bool, scrollBar);
        QFETCH(QSize, size);
        QFETCH(bool, streaming);
        QList<ChatMessage> messages = longAnswers(answers, rows, shape);
        messages.last().isStreaming = streaming;
        store->setMessages(messages);
        QVERIFY2(loadChat(true, size), qPrintable(harness->errors()));
        QQuickItem *list = messageList();
        QTRY_VERIFY2(following() && std::abs(distanceToEnd(list)) < 0.5,
                     qPrintable(QString::number(distanceToEnd(list))));
        harness->settle();
        QQuickItem *bar = scrollBarOf(list);
        const double page = std::max(40.0, list->height() - 40);
        const double slack = page / 10;
        // At rest: no move under way, and the step laid out: frames until
        // one changes nothing the list shows (the list's place and extent,
        // the text under the eye and where it stands).
        const auto shows = [&] {
            QQuickItem *eye = textInView(list);
            return std::tuple(list->property("contentY").toDouble(), list->property("originY").toDouble(),
                              list->property("contentHeight").toDouble(), eye,
                              eye ? eye->mapToScene(QPointF()).y() : 0.0);
        };
        const auto atRest = [&] {
            QTRY_VERIFY(!list->property("moving").toBool() && !follower()->scrolling());
            for (int frame = 0; frame < 20; ++frame) {
                const auto before = shows();
                QVERIFY(harness->settle());
                if (shows() == before)
                    return;
            }
            QFAIL("the list never came to rest");
        };
        // The streaming answer's next row, while the reader pages up.
        int streamed = rows;
        const auto stream = [&] {
            messages.last().content.replace(
                QStringLiteral("\nEvery conviction"),
                QStringLiteral("| %1 | Rao v. State of Kerala | Allowed. |\n\nEvery conviction").arg(++streamed));
            store->setMessages(messages);
        };

        QStringList wrong[2];  // up, down
        for (const bool up : {true, false}) {
            const char *way = up ? "up" : "down";
            if (!up) {
                // From the end to the start at once: Home, or the handle
                // dragged to the top of the track.
                list->forceActiveFocus(Qt::OtherFocusReason);
                harness->key(Qt::Key_End);
                QTRY_VERIFY(following() && showsEnd());
                atRest();
                if (scrollBar) {
                    const QRectF handle = handleOf(bar);
                    const QPointF from = bar->mapToScene(handle.center());
                    dragInWindow(from, QPointF(0, bar->mapToScene(QPointF(0, 1)).y() - from.y()));
                } else {
                    harness->key(Qt::Key_Home);
                }
                QTRY_VERIFY2(showsStart(), "Home, or the handle at the top, did not show the start");
                atRest();
            }
            int failures = 0;
            for (int step = 0; !(up ? showsStart() : showsEnd()); ++step) {
                QVERIFY2(step < 400, way);
                if (streaming && up) {
                    stream();
                    atRest();
                }
                // The part at the edge the list moves away from, well inside it.
                const ShownPart part = up ? partAt(list, 8, 4) : partAt(list, list->height() - 8, -4);
                const QString at = QStringLiteral("%1, step %2").arg(QLatin1StringView(way)).arg(step);
                QVERIFY2(part.valid(), qPrintable(at + QStringLiteral(": nothing shows at the list's edge")));
                if (scrollBar) {
                    // A click on the track between its end and the handle.
                    const QRectF handle = handleOf(bar);
                    const double y = up ? handle.top() / 2 : (handle.bottom() + bar->height()) / 2;
                    QVERIFY2(up ? handle.top() >= 2 : handle.bottom() <= bar->height() - 2,
                             qPrintable(at + QStringLiteral(": the handle is at the track's end, the list is not")));
                    QTest::mouseClick(harness->window(), Qt::LeftButton, Qt::NoModifier,
                                      bar->mapToScene(QPointF(bar->width() / 2, y)).toPoint());
                } else {
                    list->forceActiveFocus(Qt::OtherFocusReason);
                    harness->key(up ? Qt::Key_PageUp : Qt::Key_PageDown);
                }
                atRest();
                QStringList faults;
                // Rows show across the list.
                if (!textInView(list))
                    faults << QStringLiteral("nothing shows in the middle of the list");
                const std::optional<double> moved = movedBy(list, part);
                const bool last = up ? showsStart() : showsEnd();
                if (!moved) {
                    faults << QStringLiteral("%1 of message %2 left the list").arg(part.name).arg(part.message);
                } else {
                    const double by = up ? *moved : -*moved;
                    if (last ? (by < 0.5 || by > page + slack) : std::abs(by - page) > slack)
                        faults
                            << QStringLiteral("%1 of message %2 moved %3 px").arg(part.name).arg(part.message).arg(by);
                }
                if (!faults.isEmpty()) {
                    wrong[up ? 0 : 1] << at + QStringLiteral(": ") + faults.join(QStringLiteral(", "));
                    if (++failures >= 6)
                        break;
                }
            }
            if (up) {
                QQuickItem *first = madeMessage(0);
                QVERIFY(first);
                QCOMPARE(first->mapToItem(list, QPointF()).y(), list->property("topMargin").toDouble());
            } else if (failures < 6) {
                QTRY_VERIFY(following());
            }
        }
        QVERIFY2(wrong[1].isEmpty(),
                 qPrintable(QStringLiteral("a page is %1 px; ").arg(page) + wrong[1].join(QStringLiteral("; "))));
        QVERIFY2(wrong[0].isEmpty(),
                 qPrintable(QStringLiteral("a page is %1 px; ").arg(page) + wrong[0].join(QStringLiteral("; "))));
        harness->screenshot(QStringLiteral("chat-paged-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
    }

    // A click on the conversation beside a message (left of the bubbles,
    // right of them, between two) takes the keyboard from the composer to the
    // list, which shows its ring: PageUp and Home scroll the conversation.
    void clickBesideAMessageGivesTheListTheKeys_data()
    {
        QTest::addColumn<double>("across");  // where across the list, a share of its width
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("left margin, PageUp") << 0.01 << Qt::Key_PageUp;
        QTest::newRow("left margin, Home") << 0.01 << Qt::Key_Home;
        QTest::newRow("right margin, PageUp") << 0.975 << Qt::Key_PageUp;
    }

    void clickBesideAMessageGivesTheListTheKeys()
    {
        QFETCH(double, across);
        QFETCH(Qt::Key, key);
        store->setMessages(chatscreen::sampleConversation(12));
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        QQuickItem *list = item("chat.messages");
        QTRY_VERIFY(following());
        typeIntoInput(QStringLiteral("draft"));
        QCOMPARE(focused()->objectName(), QStringLiteral("chat.input.text"));
        QQuickItem *ring = item("chat.messages.focusRing");
        QVERIFY(ring && !ring->isVisible());
        const double before = list->property("contentY").toDouble();

        const QPoint at = list->mapToScene(QPointF(list->width() * across, list->height() / 2)).toPoint();
        QTest::mouseClick(harness->window(), Qt::LeftButton, Qt::NoModifier, at);
        QTRY_COMPARE(focused(), list);
        QVERIFY(ring->isVisible());
        QCOMPARE(list->property("contentY").toDouble(), before);  // the click moved nothing
        harness->key(key);
        QTRY_VERIFY2(list->property("contentY").toDouble() < before - 100,
                     qPrintable(QString::number(list->property("contentY").toDouble() - before)));
        QVERIFY(!following());
        QCOMPARE(draft(), QStringLiteral("draft"));
        // Back in the composer, the ring goes.
        harness->click(item("chat.input"));
        QTRY_VERIFY(!ring->isVisible());
    }
};

CORVANTA_TEST_MAIN_WITH_GALLERY(ChatViewPagesTest)
#include "tst_chatview_pages.moc"
