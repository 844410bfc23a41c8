// The chat screen on screen: a list that follows the bottom, the composer's
// keys, sending and its failure, the message bubble's items, staged documents,
// the Speed/Accuracy pill and the side assistant's prompt. The chat store is
// the real one, against the stand-in on loopback.

#include "activechatstore.h"
#include "apiclient.h"
#include "blocks.h"
#include "chatsamples.h"
#include "chatscreenfixture.h"
#include "chatscrollfollower.h"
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

// Counts the list's moves and content changes within one turn of the event
// loop. A change settles in a bounded number of passes of the list and what
// it shows, so a turn with more than kBound of them is a feedback loop, each
// change making another, which would hold the window's thread for good: the
// guard stops it there by taking the follower off the list, and says so.
class PassGuard : public QObject {
    Q_OBJECT

public:
    // The cases here take at most 53 in a turn: asking while scrolled into
    // an answer of 200 paragraphs, where each paragraph block made in that
    // turn (about three screens of them) changes the list's content height
    // once; 28 with 40 paragraphs, 14 for a table, 7 coming back to the end,
    // 2 for a final text. About twice the most leaves room for a screen of a
    // different size; a loop of hundreds fails.
    static constexpr int kBound = 110;

    PassGuard(QQuickItem *list, ChatScrollFollower *follower) : m_list(list), m_follower(follower)
    {
        m_turn.setSingleShot(true);
        m_turn.setInterval(0);
        connect(&m_turn, &QTimer::timeout, this, [this] { m_passes = 0; });
        for (const char *signal : {SIGNAL(contentYChanged()), SIGNAL(contentHeightChanged())})
            connect(list, signal, this, SLOT(pass()));
    }
    bool ok() const { return m_worst <= kBound; }
    QString report() const
    {
        return QStringLiteral("%1 moves of the list in one turn of the event loop, at most %2%3")
            .arg(m_worst)
            .arg(kBound)
            .arg(ok() ? QString() : QStringLiteral(": it never settled"));
    }

private Q_SLOTS:
    void pass()
    {
        if (!m_turn.isActive())
            m_turn.start();
        m_worst = std::max(m_worst, ++m_passes);
        if (m_passes == kBound && m_follower)
            m_follower->setFlickable(nullptr);
    }

private:
    QPointer<QQuickItem> m_list;
    QPointer<ChatScrollFollower> m_follower;
    QTimer m_turn;
    int m_passes = 0;
    int m_worst = 0;
};

namespace {

// Visible in the scene: the item and all its parents.
bool shown(QQuickItem *item)
{
    return item && item->isVisible() && item->opacity() > 0;
}

constexpr const char *kFollowerList =
    "import QtQuick\n"
    "import Corvanta.ConversationUi\n"
    "\n"
    "Item {\n"
    "    width: 400\n"
    "    height: 300\n"
    "    property alias list: list\n"
    "    property alias follower: follower\n"
    "\n"
    "    function addRow(h) { rows.append({ h: h }) }\n"
    "    function setHeight(i, h) { rows.setProperty(i, \"h\", h) }\n"
    "\n"
    "    ListModel { id: rows }\n"
    "    ListView {\n"
    "        id: list\n"
    "        anchors.fill: parent\n"
    "        model: rows\n"
    "        spacing: 16\n"
    "        topMargin: 24\n"
    "        bottomMargin: 24\n"
    "        delegate: Rectangle {\n"
    "            required property real h\n"
    "            width: list.width\n"
    "            height: h\n"
    "            color: \"steelblue\"\n"
    "        }\n"
    "    }\n"
    "    ChatScrollFollower { id: follower; flickable: list; model: rows }\n"
    "}\n";

// A list that has no size until the test gives it one (as the chat screen's,
// made before its window lays it out), over `rows`, with a follower. Its rows
// are as tall as a text wrapped at their width (none at no width), and the
// root counts the rows made: all of them, those made at no width, and the
// lowest index made.
constexpr const char *kSizedLaterList =
    "import QtQuick\n"
    "import Corvanta.ConversationUi\n"
    "\n"
    "Item {\n"
    "    id: root\n"
    "    required property var rows\n"
    "    property alias list: list\n"
    "    property alias follower: follower\n"
    "    property int made: 0\n"
    "    property int madeAtNoWidth: 0\n"
    "    property int lowestMade: -1\n"
    "\n"
    "    ListView {\n"
    "        id: list\n"
    "        model: root.rows\n"
    "        spacing: 16\n"
    "        topMargin: 24\n"
    "        bottomMargin: 24\n"
    "        delegate: Item {\n"
    "            required property int index\n"
    "            width: list.width\n"
    "            height: width > 0 ? 40 + (index % 3) * 30 : 0\n"
    "            Component.onCompleted: {\n"
    "                root.made += 1\n"
    "                if (width <= 0)\n"
    "                    root.madeAtNoWidth += 1\n"
    "                if (root.lowestMade < 0 || index < root.lowestMade)\n"
    "                    root.lowestMade = index\n"
    "            }\n"
    "        }\n"
    "    }\n"
    "    ChatScrollFollower { id: follower; flickable: list; model: root.rows }\n"
    "}\n";

// The ways a reader scrolls the chat towards its start.
enum class ReaderInput { wheel, touchpad, up, pageUp, home, ctrlHome, scrollBar, drag };

// A streamed answer of `rows` lines: a table, or the same lines as paragraphs.
QString caseLines(bool table, int rows)
{
    QString text = table ? QStringLiteral("| No. | Case | Court | Year |\n|---|---|---|---|\n") : QString();
    for (int i = 1; i <= rows; ++i)
        text +=
            table ? QStringLiteral("| %1 | Case %1 v. State of Kerala | High Court | %2 |\n").arg(i).arg(1950 + i % 70)
                  : QStringLiteral("%1. Case %1 v. State of Kerala, High Court, %2.\n\n").arg(i).arg(1950 + i % 70);
    return text;
}

// "The provisions side by side:" and a table of `columns` columns ("C01"…)
// and `rows` rows of "Section 1"…: wider than any message.
QString wideTable(int columns, int rows)
{
    QStringList header, divider, row;
    for (int c = 1; c <= columns; ++c) {
        header.append(QStringLiteral("C%1").arg(c, 2, 10, QLatin1Char('0')));
        divider.append(QStringLiteral("---"));
        row.append(QStringLiteral("Section %1").arg(c));
    }
    const auto line = [](const QStringList &cells) {
        return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
    };
    QString text = QStringLiteral("The provisions side by side:\n\n") + line(header) + line(divider);
    for (int r = 0; r < rows; ++r)
        text += line(row);
    return text;
}

// A question about cheque bounce cases, and its answer streaming `answer` so far.
QList<ChatMessage> askedAndStreaming(const QString &answer)
{
    return {chatsamples::question(QStringLiteral("u1"), QStringLiteral("Cheque bounce cases from Kerala?")),
            ChatMessage{.id = "live", .role = MessageRole::assistant, .content = answer, .isStreaming = true}};
}

// The block of a message's text (else the row) under the middle of the list,
// or just below it where the middle falls between two blocks or rows: where
// the reader's eye rests. A list far from its end only estimates its
// content's end, and keeps the text in view still as blocks above it are
// measured; the text under the eye moves only with the reader's scroll.
QQuickItem *textInView(QQuickItem *list)
{
    QQuickItem *content = list->property("contentItem").value<QQuickItem *>();
    QQuickItem *firstRow = nullptr;
    for (double below = 0; below < 48; below += 8) {
        const QPointF point = list->mapToScene(QPointF(list->width() / 2, list->height() / 2 + below));
        const auto under = [&](QQuickItem *item) {
            return item->isVisible() && item->contains(item->mapFromScene(point));
        };
        QQuickItem *row = nullptr;
        for (QQuickItem *child : content->childItems())
            if (under(child))
                row = child;
        if (!row)
            continue;
        if (!firstRow)
            firstRow = row;
        const std::function<QQuickItem *(QQuickItem *)> block = [&](QQuickItem *item) -> QQuickItem * {
            for (QQuickItem *child : item->childItems()) {
                if (!under(child))
                    continue;
                if (child->objectName().startsWith(u"markdown.block."))
                    return child;
                if (QQuickItem *inner = block(child))
                    return inner;
            }
            return nullptr;
        };
        if (QQuickItem *found = block(row))
            return found;
    }
    return firstRow;
}

// A table whose first row is short and whose later rows wrap over lines, so
// that rows not yet shown measure taller than the list first took them for.
QString heldCases()
{
    QString text = QStringLiteral("| No. | Held |\n|---|---|\n| 1 | Allowed. |\n");
    for (int i = 2; i <= 40; ++i)
        text += QStringLiteral(
                    "| %1 | The complaint under Section 138 was filed within the month the cause of action "
                    "arose, the notice was served on the drawer at the address in the cheque, and the "
                    "drawer paid nothing within fifteen days; the conviction in case %1 stands. |\n")
                    .arg(i);
    return text;
}

// A long table whose rows wrap over one to four lines in a narrow chat: each
// row's held text is its own length, so no row's height foretells another's.
QString varyingCases(int rows)
{
    const QString held = QStringLiteral(
        "The complaint was filed within the month the cause of action arose; the notice reached the drawer at "
        "the address on the cheque, who paid nothing within fifteen days, so the conviction stands and the "
        "appeal is dismissed with costs.");
    QString text = QStringLiteral("| No. | Case | Held |\n|---|---|---|\n");
    for (int i = 1; i <= rows; ++i) {
        const qsizetype length = 6 + (qsizetype(i) * 53) % (held.size() - 6);
        text += QStringLiteral("| %1 | %2 v. State of Kerala | %3 |\n")
                    .arg(i)
                    .arg(i % 3 == 0 ? QStringLiteral("Suresh Kumar and others") : QStringLiteral("Rao"))
                    .arg(held.left(length).trimmed());
    }
    return text;
}

// The list's table row nearest the middle of the list, well inside it.
QQuickItem *tableRowInView(QQuickItem *list)
{
    const double middle = list->mapToScene(QPointF(0, list->height() / 2)).y();
    QQuickItem *nearest = nullptr;
    double distance = list->height() / 4;
    const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        for (QQuickItem *child : item->childItems()) {
            if (!child->isVisible())
                continue;
            if (child->objectName().startsWith(u"markdown.tableRow.")) {
                const double y = child->mapToScene(QPointF(0, child->height() / 2)).y();
                if (std::abs(y - middle) < distance) {
                    distance = std::abs(y - middle);
                    nearest = child;
                }
                continue;
            }
            walk(child);
        }
    };
    walk(list->property("contentItem").value<QQuickItem *>());
    return nearest;
}

// The list's vertical scroll bar.
QQuickItem *scrollBarOf(QQuickItem *list)
{
    for (QQuickItem *child : list->childItems())
        if (child->inherits("QQuickScrollBar"))
            return child;
    qFatal("the list has no scroll bar");
}

// The distance from the list's visible bottom to its content's end.
double distanceToEnd(const QQuickItem *list)
{
    return list->property("originY").toDouble() + list->property("contentHeight").toDouble() +
           list->property("bottomMargin").toDouble() - (list->property("contentY").toDouble() + list->height());
}

// The message just above the list's visible bottom.
int rowAtFoot(QQuickItem *list)
{
    int row = -1;
    QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, row), Q_ARG(qreal, list->width() / 2),
                              Q_ARG(qreal, list->property("contentY").toDouble() + list->height() - 40));
    return row;
}

// The distance from the list's place to where it shows its content's end:
// at its start when the content is shorter than the list.
double distanceToShownEnd(const QQuickItem *list)
{
    const double top = list->property("originY").toDouble() - list->property("topMargin").toDouble();
    const double position = list->property("contentY").toDouble();
    return std::max(top, position + distanceToEnd(list)) - position;
}

}  // namespace

Q_DECLARE_METATYPE(ReaderInput)

class ChatViewTest : public QObject, private chatscreen::Fixture {
    Q_OBJECT

    QQuickItem *item(const QString &name) const
    {
        QQuickItem *found = harness->find(name);
        if (!found)  // items made by a Repeater are not QObject children
            found = findItem(harness->window()->contentItem(), name);
        if (!found)
            qWarning("no item %s", qPrintable(name));
        return found;
    }
    QQuickItem *focused() const { return harness->window()->activeFocusItem(); }
    QString draft() const { return harness->root()->property("input").toString(); }

    bool loadBubble(const ChatMessage &message, int width = 900)
    {
        return harness->loadSource(
            "import Corvanta.ConversationUi\nMessageBubbleView {}",
            {{"message", QVariant::fromValue(message)}, {"chat", QVariant::fromValue<QObject *>(store.get())}},
            QSize(width, 1200));
    }
    void typeIntoInput(const QString &text)
    {
        harness->click(item("chat.input"));
        harness->type(text);
    }

    QQuickItem *messageList() const { return harness->root()->property("messageList").value<QQuickItem *>(); }
    ChatScrollFollower *follower() const { return messageList()->parentItem()->findChild<ChatScrollFollower *>(); }
    bool following() const { return harness->root()->property("isAtBottom").toBool(); }

    // One wheel event at the middle of the list, by a mouse's notches or a
    // touchpad's pixels (then with the phase, as the system sends them), a
    // fifth of a second after the one before.
    void wheelOverList(QPoint angle, QPoint pixels = {}, Qt::ScrollPhase phase = Qt::NoScrollPhase)
    {
        QQuickItem *list = messageList();
        const QPoint at = list->mapToScene(QPointF(list->width() / 2, list->height() / 2)).toPoint();
        QWheelEvent event(at, harness->window()->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier, phase,
                          false, pixels.isNull() ? Qt::MouseEventNotSynthesized : Qt::MouseEventSynthesizedBySystem);
        wheelTime += 200;
        event.setTimestamp(wheelTime);
        QGuiApplication::sendEvent(harness->window(), &event);
    }
    quint64 wheelTime = 1000;

    // A press at `from` in the window, moved by `by` in steps, and released.
    void dragInWindow(QPointF from, QPointF by)
    {
        QQuickWindow *window = harness->window();
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from.toPoint());
        for (int step = 1; step <= 8; ++step) {
            QTest::mouseMove(window, (from + by * step / 8).toPoint());
            harness->settle();
        }
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, (from + by).toPoint());
    }

    // The reader's one step of `input` towards the start of the chat.
    void scrollUp(ReaderInput input)
    {
        QQuickItem *list = messageList();
        switch (input) {
            case ReaderInput::wheel:
                wheelOverList(QPoint(0, 120));
                break;
            case ReaderInput::touchpad:
                wheelOverList(QPoint(), QPoint(), Qt::ScrollBegin);
                for (int update = 0; update < 4; ++update)
                    wheelOverList(QPoint(0, 16), QPoint(0, 8), Qt::ScrollUpdate);
                wheelOverList(QPoint(), QPoint(), Qt::ScrollEnd);
                break;
            case ReaderInput::up:
            case ReaderInput::pageUp:
            case ReaderInput::home:
            case ReaderInput::ctrlHome:
                list->forceActiveFocus(Qt::OtherFocusReason);
                QTest::keyClick(harness->window(),
                                input == ReaderInput::up       ? Qt::Key_Up
                                : input == ReaderInput::pageUp ? Qt::Key_PageUp
                                                               : Qt::Key_Home,
                                input == ReaderInput::ctrlHome ? Qt::ControlModifier : Qt::NoModifier);
                break;
            case ReaderInput::scrollBar: {
                // The handle's middle, moved up by a few pixels.
                QQuickItem *bar = scrollBarOf(messageList());
                const QPointF handle = bar->mapToScene(
                    QPointF(bar->width() / 2, bar->height() * (bar->property("visualPosition").toDouble() +
                                                               bar->property("visualSize").toDouble() / 2)));
                dragInWindow(handle, QPointF(0, -4));
                break;
            }
            case ReaderInput::drag: {
                // On the space between the bubbles and the list's edge.
                dragInWindow(list->mapToScene(QPointF(12, list->height() / 3)), QPointF(0, 60));
                break;
            }
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QGuiApplication::setFont(QFont(QStringLiteral("Inter")));
        Blocks::instance()->setReduceMotion(false);
    }

    void init()
    {
        start();
        server->route("POST", QStringLiteral("/api/research"), [](const standin::Request &) {
            return standin::Reply::json(QJsonDocument(QJsonObject{{"session_id", "s1"}, {"turn_id", "turn-1"}}));
        });
    }

    void cleanup() { finish(); }

    // --- Following the bottom in a list ------------------------------------------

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
        QVERIFY(follower->isAtBottom());

        // The reader's scroll towards the start lets go of the end, however
        // small; back, they follow again once less than 80 px from the end.
        const double end = list->property("contentY").toDouble();
        follower->scrollBy(-1);
        QCOMPARE(follower->isAtBottom(), false);
        QCOMPARE(list->property("contentY").toDouble(), end - 1);
        follower->scrollBy(1);
        QCOMPARE(follower->isAtBottom(), true);
        follower->scrollBy(-200);
        follower->scrollBy(120);
        QCOMPARE(list->property("contentY").toDouble(), end - 80);
        QCOMPARE(follower->isAtBottom(), false);
        follower->scrollBy(1);
        QCOMPARE(follower->isAtBottom(), true);
        // A move that is not the reader's (the list's own) leaves a list that
        // follows at its end, and one that does not where it was put.
        list->setProperty("contentY", end - 300);
        QCOMPARE(follower->isAtBottom(), true);
        QCOMPARE(list->property("contentY").toDouble(), end);
        follower->scrollBy(-30);
        list->setProperty("contentY", end);
        QCOMPARE(follower->isAtBottom(), false);
        follower->scrollBy(1000);
        QCOMPARE(list->property("contentY").toDouble(), end);
        QCOMPARE(follower->isAtBottom(), true);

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
        QVERIFY(!follower->isAtBottom());
        setHeight(19, 260);
        harness->settle();
        QCOMPARE(list->property("contentY").toDouble(), grownEnd - 300);
        QVERIFY(!follower->isAtBottom());

        // A new row scrolls to the end with an animation, even from far away.
        addRow(100);
        QVERIFY(QTest::qWaitFor([&] { return follower->scrolling(); }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return !follower->scrolling(); }, 10000));
        QVERIFY(qAbs(distanceToEnd()) < 0.5);
        QVERIFY(follower->isAtBottom());

        // "Scroll to latest" from the top.
        follower->scrollBy(-qInf());
        QCOMPARE(list->property("contentY").toDouble(), list->property("originY").toDouble() - 24);
        QVERIFY(!follower->isAtBottom());
        follower->scrollToLatest();
        QVERIFY(follower->scrolling());
        QVERIFY(QTest::qWaitFor([&] { return !follower->scrolling(); }, 10000));
        QVERIFY(qAbs(distanceToEnd()) < 0.5);
        QVERIFY(follower->isAtBottom());
    }

    // A long answer with code and a table leaves the list when another
    // conversation opens: taking its blocks down changes their heights and
    // empties what they read on the way, and none of it may fail in a script.
    void answerLeavesTheListWithoutScriptErrors()
    {
        QFile file(QStringLiteral(CORVANTA_MARKDOWN_FIXTURES "/every-block.md"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString sample = QString::fromUtf8(file.readAll());
        QString answer;
        for (int i = 0; i < 40; ++i)
            answer += sample + QStringLiteral("\n\n");
        store->setMessages({ChatMessage{.id = "u1", .role = MessageRole::user, .content = "Bail checklist?"},
                            ChatMessage{.id = "a1", .role = MessageRole::assistant, .content = answer}});
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        harness->settle();
        QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|ReferenceError")));
        store->setMessages({});
        harness->settle();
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
        QVERIFY(follower->isAtBottom());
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
        QVERIFY(harness->root()->property("isAtBottom").toBool());
        QVERIFY(!item("chat.scrollToBottom")->isVisible() || item("chat.scrollToBottom")->opacity() < 1);
        // The row at the visible bottom is the last message.
        const auto bottomRow = [list] {
            int row = -1;
            QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, row), Q_ARG(qreal, list->width() / 2),
                                      Q_ARG(qreal, list->property("contentY").toDouble() + list->height() - 30));
            return row;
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
        QVERIFY(harness->root()->property("isAtBottom").toBool());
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
        const auto atEnd = [&] { return harness->root()->property("isAtBottom").toBool(); };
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
            QQuickItem *row = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, 2));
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
            // A text that fits the list leaves nothing to scroll: the reader
            // is at its end, and follows it from there.
            atEnd = atEnd || list->property("contentHeight").toDouble() + list->property("topMargin").toDouble() +
                                     list->property("bottomMargin").toDouble() <=
                                 list->height() + 0.5;
            if (!scrolled || atEnd)
                QTRY_VERIFY2(following() && std::abs(distanceToShownEnd(list)) < 0.5, qPrintable(step));
            else
                QVERIFY2(!following(), qPrintable(step));
        }
        harness->screenshot(QStringLiteral("chat-final-text-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
    }

    // --- The composer --------------------------------------------------------------

    // Return sends the draft as typed, and the draft is empty at once.
    void returnSendsTheUntrimmedDraft()
    {
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        typeIntoInput(QStringLiteral("  Is Section 482 BNSS retrospective? "));
        QCOMPARE(draft(), QStringLiteral("  Is Section 482 BNSS retrospective? "));
        QVERIFY(item("chat.submit")->isEnabled());
        harness->key(Qt::Key_Return);
        QCOMPARE(draft(), QString());
        QCOMPARE(item("chat.input")->property("text").toString(), QString());
        QCOMPARE(store->messages().size(), 1);
        QCOMPARE(store->messages().first().content, QStringLiteral("  Is Section 482 BNSS retrospective? "));
        QVERIFY(QTest::qWaitFor([&] { return !server->requestsTo("/api/research").isEmpty(); }, 5000));
        QCOMPARE(server->requestsTo("/api/research").first().json().object().value("message").toString(),
                 QStringLiteral("  Is Section 482 BNSS retrospective? "));
        // Busy now: the field is disabled and says why.
        QVERIFY(!item("chat.input")->isEnabled());
        QCOMPARE(item("chat.input")->property("placeholder").toString(),
                 composer::placeholder(true, false, true, false));
    }

    void editorKeys()
    {
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        typeIntoInput(QStringLiteral("First line"));
        QQuickItem *area = focused();
        QVERIFY(area);

        // Shift+Return breaks the line and sends nothing.
        harness->key(Qt::Key_Return, Qt::ShiftModifier);
        harness->type(QStringLiteral("second"));
        QCOMPARE(draft(), QStringLiteral("First line\nsecond"));
        QCOMPARE(store->messages().size(), 0);

        // Escape changes nothing.
        harness->key(Qt::Key_Escape);
        QCOMPARE(draft(), QStringLiteral("First line\nsecond"));
        QCOMPARE(focused(), area);

        // Tab moves on to the attach button and inserts nothing; Shift+Tab comes back.
        harness->key(Qt::Key_Tab);
        QCOMPARE(focused(), item("chat.attach"));
        QCOMPARE(draft(), QStringLiteral("First line\nsecond"));
        harness->key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), area);
        QCOMPARE(draft(), QStringLiteral("First line\nsecond"));

        // Return sends both lines.
        harness->key(Qt::Key_Return);
        QCOMPARE(draft(), QString());
        QCOMPARE(store->messages().size(), 1);
        QCOMPARE(store->messages().first().content, QStringLiteral("First line\nsecond"));
    }

    // Only the composer sends on Return: not the rest of the window.
    void returnElsewhereSendsNothing()
    {
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        typeIntoInput(QStringLiteral("Question"));
        harness->key(Qt::Key_Tab);
        harness->key(Qt::Key_Tab);
        QVERIFY(focused() != item("chat.input.text"));
        harness->root()->forceActiveFocus();
        harness->key(Qt::Key_Return);
        QCOMPARE(store->messages().size(), 0);
        QCOMPARE(draft(), QStringLiteral("Question"));
    }

    void blankDraftCannotBeSent()
    {
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        QCOMPARE(item("chat.input")->property("placeholder").toString(),
                 QString::fromUtf16(u"Ask Corvanta anything\u2026"));
        typeIntoInput(QStringLiteral("   "));
        harness->key(Qt::Key_Return, Qt::ShiftModifier);
        QVERIFY(!item("chat.submit")->isEnabled());
        harness->key(Qt::Key_Return);
        QCOMPARE(store->messages().size(), 0);
        QCOMPARE(draft(), QStringLiteral("   \n"));
    }

    // Attach opens the file picker for several files; cancelling it stages
    // nothing, choosing files stages them in the picker's order.
    void attachOpensTheFilePicker()
    {
        server->route("POST", QStringLiteral("/api/documents/stage"), [](const standin::Request &request) {
            static int id = 40;
            const standin::FormPart *file = request.part("file");
            return standin::Reply::json(QJsonDocument(QJsonObject{
                {"document_id", ++id},
                {"filename", file ? file->fileName : QString()},
                {"session_id", "s1"},
            }));
        });
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        QObject *importer = harness->root()->findChild<QObject *>(QStringLiteral("chat.importer"));
        QVERIFY(importer);
        QCOMPARE(importer->property("visible").toBool(), false);
        harness->click(item("chat.attach"));
        QTRY_VERIFY(importer->property("visible").toBool());
        QCOMPARE(importer->property("fileMode").toInt(), 1);  // FileDialog.OpenFiles
        harness->screenshot(QStringLiteral("chat-file-picker"));
        testing::ReplyCounter replies(&server->api);
        QMetaObject::invokeMethod(importer, "reject");
        QTRY_VERIFY(!importer->property("visible").toBool());
        harness->settle();
        QVERIFY(store->intakeChips().isEmpty());
        QCOMPARE(replies.sent(), 0);  // nothing staged, nor on its way
        QVERIFY(server->requestsTo("/api/documents/stage").isEmpty());

        QTemporaryDir folder;
        QFile lease(folder.filePath(QStringLiteral("Lease deed.pdf")));
        QVERIFY(lease.open(QIODevice::WriteOnly));
        lease.write("%PDF-1.4 lease");
        lease.close();
        // Picked as a person picks it: a double click on the file in its folder.
        importer->setProperty("currentFolder", QUrl::fromLocalFile(folder.path()));
        harness->click(item("chat.attach"));
        QTRY_VERIFY(importer->property("visible").toBool());
        QQuickItem *entry = nullptr;
        QTRY_VERIFY((entry = findItem(harness->window()->contentItem(), "fileDialogDelegate0")));
        const QPoint centre = entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)).toPoint();
        QTest::mouseDClick(harness->window(), Qt::LeftButton, Qt::NoModifier, centre);
        QTRY_VERIFY_WITH_TIMEOUT(server->requestsTo("/api/documents/stage").size() == 1, 5000);
        QTRY_COMPARE(store->intakeChips().size(), 1);
        QCOMPARE(store->intakeChips().first().filename, QStringLiteral("Lease deed.pdf"));
        QTRY_VERIFY(item("chat.intakeStrip")->isVisible());
    }

    void disconnectedComposer()
    {
        QVERIFY2(loadChat(false), qPrintable(harness->errors()));
        QCOMPARE(item("chat.input")->property("placeholder").toString(), QString::fromUtf16(u"Connecting\u2026"));
        QVERIFY(!item("chat.input")->isEnabled());
        QVERIFY(!item("chat.submit")->isEnabled());
        QVERIFY(item("chat.attach")->isEnabled());
        harness->root()->setProperty("input", QStringLiteral("kept"));
        store->setIsBusy(true);
        QVERIFY(!item("chat.attach")->isEnabled());
        QCOMPARE(item("chat.attach")->property("tooltip").toString(), QStringLiteral("Wait for Corvanta to finish"));
        QCOMPARE(draft(), QStringLiteral("kept"));
    }

    // A failed send shows "Chat error" and gives its text back to the empty
    // draft; OK clears the error.
    void failedSendShowsTheErrorAndRestoresTheDraft()
    {
        server->route("POST", QStringLiteral("/api/research"), [](const standin::Request &) {
            return standin::Reply::json(QJsonDocument(QJsonObject{{"detail", "Research is paused for maintenance"}}),
                                        503)
                .after(300);
        });
        server->holdDelayedReplies(true);  // the refusal comes when the test lets it
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        typeIntoInput(QStringLiteral("Limitation for a cheque bounce complaint?"));
        harness->key(Qt::Key_Return);
        QCOMPARE(draft(), QString());
        QTRY_COMPARE(server->heldDelays().size(), 1);
        QCOMPARE(draft(), QString());
        server->releaseHeld();
        QVERIFY(QTest::qWaitFor([&] { return store->lastError().has_value(); }, 5000));
        harness->settle();
        QQuickItem *message = item("chat.errorAlert.message");
        QVERIFY(shown(message));
        QCOMPARE(item("chat.errorAlert.title")->property("text").toString(), QStringLiteral("Chat error"));
        QCOMPARE(message->property("text").toString(), *store->lastError());
        QCOMPARE(draft(), QStringLiteral("Limitation for a cheque bounce complaint?"));
        QCOMPARE(store->pendingInput(), QString());
        harness->screenshot(QStringLiteral("chat-error-alert"));

        harness->click(item("chat.errorAlert.ok"));
        QVERIFY(QTest::qWaitFor([&] { return !store->lastError().has_value(); }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return !shown(item("chat.errorAlert.message")); }, 10000));
    }

    // Text the user started typing after a failed send is not overwritten.
    void failedSendLeavesANewDraftAlone()
    {
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        harness->root()->setProperty("input", QStringLiteral("A new question"));
        store->setPendingInput(QStringLiteral("The failed one"));
        QCOMPARE(draft(), QStringLiteral("A new question"));
    }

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
        const auto row = [&](int index) {
            QQuickItem *made = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, made), Q_ARG(int, index));
            return made;
        };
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

    // The notice that a report was sent floats above the composer; the list
    // ends above it, so the last answer's footer (its buttons) stays in view.
    void reportSentNoticeLeavesTheFooterInView()
    {
        QList<ChatMessage> messages = chatscreen::sampleConversation(4);
        messages.last().turnID = QStringLiteral("turn-a3");  // the footer with its ratings
        store->setMessages(messages);
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        OviaStore ovia(&server->api, transformer.get());
        harness->root()->setProperty("ovia", QVariant::fromValue(&ovia));
        harness->settle();
        ovia.setReportSent(true);
        harness->settle();
        QQuickItem *notice = item("reportMode.sent");
        QVERIFY(notice && notice->isVisible());
        QVERIFY(harness->root()->property("isAtBottom").toBool());
        QList<QQuickItem *> footers = findItems(item("chat.messages"), QStringLiteral("chat.bubble.footer"));
        QQuickItem *last = nullptr;
        for (QQuickItem *footer : footers)
            if (shown(footer) && (!last || footer->mapToScene(QPointF()).y() > last->mapToScene(QPointF()).y()))
                last = footer;
        QVERIFY(last);
        const auto scene = [](QQuickItem *at) { return at->mapRectToScene(QRectF(0, 0, at->width(), at->height())); };
        QVERIFY(insideVisiblePart(last));
        QVERIFY2(!scene(last).intersects(scene(notice)), "the notice covers the last message's footer");
        QVERIFY(!harness->screenshot(QStringLiteral("chat-report-sent-footer")).isEmpty());
        ovia.setReportSent(false);
        harness->root()->setProperty("ovia", QVariant::fromValue<QObject *>(nullptr));
    }

    // The side assistant's prompt replaces the draft and focuses the field; an
    // empty prompt changes nothing.
    void pendingPromptHandOver()
    {
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        OviaStore ovia(&server->api, transformer.get());
        harness->root()->setProperty("ovia", QVariant::fromValue(&ovia));
        harness->root()->setProperty("input", QStringLiteral("half-typed"));

        ovia.setPendingPrompt(QString());
        harness->settle();
        QCOMPARE(draft(), QStringLiteral("half-typed"));
        QCOMPARE(ovia.pendingPrompt(), std::optional<QString>(QString()));

        ovia.setPendingPrompt(QStringLiteral("Draft a legal notice under Section 138 NI Act"));
        harness->settle();
        QCOMPARE(draft(), QStringLiteral("Draft a legal notice under Section 138 NI Act"));
        QVERIFY(!ovia.pendingPrompt());
        QVERIFY(harness->root()->property("inputFocused").toBool());
        QCOMPARE(item("chat.input")->property("text").toString(), draft());
        harness->root()->setProperty("ovia", QVariant::fromValue<QObject *>(nullptr));
    }

    // --- Staged documents and the Speed/Accuracy pill -------------------------------

    void stagedDocuments()
    {
        QVERIFY2(loadChat(true, QSize(640, 760)), qPrintable(harness->errors()));
        QQuickItem *strip = item("chat.intakeStrip");
        QVERIFY(!strip->isVisible());

        const QString longName = QStringLiteral(
            "Sale deed between Ramesh Kumar and Lakshmi Devi, Jayanagar 4th Block, "
            "Bengaluru, registered 2019.pdf");
        IntakeChip reading{.id = "c1",
                           .documentID = 7,
                           .filename = longName,
                           .status = IntakeChip::Status::reading,
                           .readingReasoning = QStringLiteral("Parties: the vendor and the purchaser.")};
        store->setIntakeChips({reading});
        harness->settle();
        QVERIFY(strip->isVisible());
        QCOMPARE(findItems(strip, "chat.intakeChip").size(), 1);
        // One document being read: its box opens by itself.
        QQuickItem *box = findItem(strip, "chat.intakeChip.reasoningBox");
        QVERIFY(shown(box));
        QVERIFY(box->height() <= 140);
        // The name stays on one line, elided in the middle.
        QQuickItem *name = findItem(strip, "chat.intakeChip.name");
        QCOMPARE(name->property("lineCount").toInt(), 1);
        QVERIFY(name->property("truncated").toBool());

        // Streamed reasoning follows the end of the box.
        for (int i = 0; i < 12; ++i)
            reading.readingReasoning += QStringLiteral("\nClause %1 reviewed for encumbrances.").arg(i);
        store->setIntakeChips({reading});
        harness->settle();
        QCOMPARE(box->height(), 140.0);
        QVERIFY(qAbs(box->property("contentY").toDouble() -
                     (box->property("contentHeight").toDouble() - box->height())) < 1);

        // A second document closes the first one's box.
        const IntakeChip uploading{.id = "c2", .filename = "Vakalatnama.pdf"};
        store->setIntakeChips({reading, uploading});
        harness->settle();
        QVERIFY(!findItem(strip, "chat.intakeChip.reasoningBox")->isVisible());
        harness->screenshot(QStringLiteral("chat-intake-strip"));

        // Read: the pill says what was found, the box stays closed.
        IntakeChip ready = reading;
        ready.status = IntakeChip::Status::ready;
        ready.documentType = QStringLiteral("sale_deed");
        ready.partyCount = 2;
        store->setIntakeChips({ready});
        harness->settle();
        QQuickItem *pill = findItem(strip, "chat.intakeChip.pill");
        QCOMPARE(pill->property("text").toString(), QString::fromUtf16(u"Read \u00B7 sale deed \u00B7 2 parties"));
        QVERIFY(!findItem(strip, "chat.intakeChip.reasoningBox")->isVisible());
        QCOMPARE(findItem(strip, "chat.intakeChip.reasoningToggle")->property("label").toString(),
                 QStringLiteral("What Corvanta read"));

        // Remove: the store drops the chip, and the strip goes with the last one.
        harness->click(findItem(strip, "chat.intakeChip.remove"));
        QVERIFY(store->intakeChips().isEmpty());
        QVERIFY(!strip->isVisible());
    }

    // The arrow keys pressed on a staged document's button leave the strip
    // where the reader has scrolled it.
    void arrowKeysOnAStagedDocumentKeepThePlace()
    {
        QVERIFY2(loadChat(true, QSize(640, 760)), qPrintable(harness->errors()));
        QList<IntakeChip> chips;
        for (int i = 0; i < 12; ++i)
            chips.append(IntakeChip{.id = QStringLiteral("c%1").arg(i),
                                    .filename = QStringLiteral("Annexure %1.pdf").arg(i),
                                    .status = IntakeChip::Status::ready});
        store->setIntakeChips(chips);
        harness->settle();
        QQuickItem *list = item("chat.intakeStrip.list");
        QVERIFY(list && list->property("contentHeight").toReal() > list->height());
        harness->scrollToEnd(list);
        QQuickItem *remove = nullptr;  // the last one in view
        for (QQuickItem *button : findItems(list, "chat.intakeChip.remove"))
            if (insideVisiblePart(button) &&
                (!remove || button->mapToScene(QPointF()).y() > remove->mapToScene(QPointF()).y()))
                remove = button;
        QVERIFY(remove);
        QCOMPARE(harness->arrowKeysMove(list, remove), QString());
    }

    void verifierPill()
    {
        JsonSettings::standard()->setValue(QStringLiteral("chat.verifierEnabled"), false);
        QCOMPARE(store->verifierEnabled(), true);
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        QQuickItem *pill = item("chat.verifierToggle");
        // Shown: the stored Speed reaches the store.
        QCOMPARE(store->verifierEnabled(), false);
        QCOMPARE(pill->property("accuracy").toBool(), false);
        harness->click(item("chat.verifierToggle.accuracy"));
        QCOMPARE(store->verifierEnabled(), true);
        QCOMPARE(JsonSettings::standard()->value(QStringLiteral("chat.verifierEnabled")).toBool(), true);
        QCOMPARE(pill->property("accuracy").toBool(), true);
        harness->click(item("chat.verifierToggle.speed"));
        QCOMPARE(store->verifierEnabled(), false);

        // Sent with the next research request.
        typeIntoInput(QStringLiteral("Quick question"));
        harness->key(Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return !server->requestsTo("/api/research").isEmpty(); }, 5000));
        QCOMPARE(server->requestsTo("/api/research").first().json().object().value("verifier_enabled").toBool(true),
                 false);
    }

    // A message's time reads at 4.5:1 as drawn, under the question and in the
    // answer's footer, in both appearances.
    void messageTimesContrast_data()
    {
        QTest::addColumn<QString>("look");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void messageTimesContrast()
    {
        QFETCH(QString, look);
        Palette::instance()->setAppearance(look);
        QList<ChatMessage> messages = chatscreen::sampleConversation(2);
        messages.last().turnID = QStringLiteral("turn-a1");
        store->setMessages(messages);
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        harness->settle();
        const QImage grab = harness->window()->grabWindow();
        const QList<QQuickItem *> times = findItems(item("chat.messages"), QStringLiteral("chat.bubble.time"));
        QCOMPARE(times.size(), 2);
        for (QQuickItem *time : times) {
            QVERIFY(shown(time));
            const double ratio = shownContrast(grab, time);
            qInfo("%s: time %.2f:1", qPrintable(look), ratio);
            QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));
        }
        Palette::instance()->setAppearance(QStringLiteral("light"));
    }

    // The pill's labels read on their segments in both appearances: WCAG's
    // 4.5:1 for the selected segment's tone and for the other one's grey.
    void verifierPillLabelsContrast_data()
    {
        QTest::addColumn<QString>("look");
        QTest::addColumn<QString>("segment");
        for (const char *look : {"light", "dark"})
            for (const char *segment : {"accuracy", "speed"})
                QTest::addRow("%s, %s", look, segment) << look << segment;
    }
    void verifierPillLabelsContrast()
    {
        QFETCH(QString, look);
        QFETCH(QString, segment);
        Palette::instance()->setAppearance(look);
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        harness->click(item("chat.verifierToggle." + segment));
        for (const char *name : {"accuracy", "speed"}) {
            QQuickItem *button = item(QStringLiteral("chat.verifierToggle.") + name);
            auto *content = button->property("contentItem").value<QQuickItem *>();
            auto *background = button->property("background").value<QQuickItem *>();
            QVERIFY(content && background);
            QQuickItem *label = nullptr;
            for (QQuickItem *child : content->childItems())
                if (child->inherits("QQuickText"))
                    label = child;
            QVERIFY(label);
            const QColor fill = background->property("color").value<QColor>();
            const QColor under = contrast::over(fill, Palette::instance()->controlBackground());
            const QColor text = contrast::over(label->property("color").value<QColor>(), under);
            const double ratio = contrast::ratio(text, under);
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2 on %3, %4:1")
                                                  .arg(QString::fromLatin1(name), text.name(), under.name())
                                                  .arg(ratio, 0, 'f', 2)));
        }
        QVERIFY(!harness->screenshot(QStringLiteral("chat-verifier-pill-%1-%2").arg(look, segment)).isEmpty());
    }

    // --- The message bubble --------------------------------------------------------

    void bubbleItems()
    {
        store->setSessionID(QStringLiteral("s1"));
        ChatMessage m = chatsamples::fullAnswer("a1", "turn-1");
        QVERIFY2(loadBubble(m), qPrintable(harness->errors()));
        for (const char *name :
             {"chat.bubble.avatar", "chat.bubble.card", "chat.bubble.thinking", "chat.bubble.dividerAfterThinking",
              "chat.bubble.toolCalls", "chat.bubble.progress", "chat.bubble.dividerAboveAnswer", "chat.bubble.answer",
              "chat.bubble.artifacts", "chat.bubble.verification", "chat.bubble.rateUp", "chat.bubble.rateDown"})
            QVERIFY2(shown(item(name)), name);
        QVERIFY(!findItem(harness->root(), "chat.bubble.user"));
        QVERIFY(!item("chat.bubble.readAloud")->isVisible());  // no voice service yet
        QVERIFY(!item("chat.bubble.clarifying")->isVisible());
        QCOMPARE(findItems(harness->root(), "chat.delegate").size(), 1);
        QCOMPARE(findItems(harness->root(), "chat.file").size(), 1);

        // In order, top to bottom.
        QStringList order;
        QList<QQuickItem *> children = item("chat.bubble.items")->childItems();
        std::sort(children.begin(), children.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
        for (QQuickItem *child : children)
            if (child->isVisible() && !child->inherits("QQuickRepeater"))
                order.append(child->objectName().isEmpty() ? QString::fromLatin1(child->metaObject()->className())
                                                           : child->objectName());
        QCOMPARE(order.mid(0, 8),
                 QStringList({"chat.bubble.thinking", "chat.bubble.dividerAfterThinking", "chat.bubble.toolCalls",
                              "chat.bubble.progress", "chat.bubble.dividerAboveAnswer", "chat.bubble.answer",
                              "chat.bubble.artifacts", "chat.bubble.verification"}));
        QCOMPARE(order.last(), QStringLiteral("chat.bubble.footer"));
        QCOMPARE(order.at(8), QStringLiteral("chat.delegate"));
        QCOMPARE(order.at(9), QStringLiteral("chat.file"));

        // Rating: the thumbs-up is selected; a click goes to the store and the service.
        server->route("POST", QStringLiteral("/api/feedback"),
                      [](const standin::Request &) { return standin::Reply::json(QByteArray("{}")); });
        store->setMessages({m});
        QCOMPARE(item("chat.bubble.rateUp")->property("look").value<bubble::ButtonLook>().symbol,
                 QStringLiteral("hand.thumbsup.fill"));
        QCOMPARE(item("chat.bubble.rateDown")->property("look").value<bubble::ButtonLook>().symbol,
                 QStringLiteral("hand.thumbsdown"));
        harness->click(item("chat.bubble.rateDown"));
        QVERIFY(QTest::qWaitFor([&] { return !server->requestsTo("/api/feedback").isEmpty(); }, 5000));
        const QJsonObject feedback = server->requestsTo("/api/feedback").first().json().object();
        QCOMPARE(feedback.value("turn_id").toString(), QStringLiteral("turn-1"));
        QCOMPARE(feedback.value("rating").toString(), QStringLiteral("down"));
    }

    // A bubble has its whole height as soon as it is made, before any event or
    // polish: the list places each row at its true height, and never makes rows
    // at the height of an empty answer only to drop them once the text is in.
    void bubbleHasItsHeightWhenMade_data()
    {
        QTest::addColumn<ChatMessage>("message");
        QTest::newRow("question") << chatsamples::question("u1", "Is Section 482 BNSS retrospective?");
        QTest::newRow("answer") << ChatMessage{.id = "a1",
                                               .role = MessageRole::assistant,
                                               .content = chatsamples::kAnswer,
                                               .turnID = QStringLiteral("t1")};
        QTest::newRow("code") << ChatMessage{
            .id = "a2",
            .role = MessageRole::assistant,
            .content = QStringLiteral(
                "The order:\n\n```text\nORDER\nBail granted.\n```\n\n> Quoted, with a rule below.\n\n---")};
    }
    void bubbleHasItsHeightWhenMade()
    {
        QFETCH(ChatMessage, message);
        QVERIFY2(harness->loadSource("import QtQuick\nItem {}"), qPrintable(harness->errors()));
        QQmlComponent component(&harness->engine());
        component.setData("import Corvanta.ConversationUi\nMessageBubbleView { width: 900 }", QUrl());
        std::unique_ptr<QQuickItem> view(qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{"message", QVariant::fromValue(message)}, {"chat", QVariant::fromValue<QObject *>(store.get())}})));
        QVERIFY2(view, qPrintable(component.errorString()));
        const qreal made = view->implicitHeight();
        view->setParentItem(harness->root());
        harness->settle();
        QVERIFY(made > 40);
        QCOMPARE(view->implicitHeight(), made);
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

    void bubbleWithoutExtras()
    {
        ChatMessage m{.id = "a", .role = MessageRole::tool, .content = QString(), .isStreaming = true};
        QVERIFY2(loadBubble(m), qPrintable(harness->errors()));
        QVERIFY(shown(item("chat.bubble.avatar")));
        QVERIFY(shown(item("chat.bubble.footer")));
        for (const char *name : {"chat.bubble.thinking", "chat.bubble.dividerAfterThinking", "chat.bubble.toolCalls",
                                 "chat.bubble.progress", "chat.bubble.dividerAboveAnswer", "chat.bubble.artifacts",
                                 "chat.bubble.verification", "chat.bubble.rateUp", "chat.bubble.clarifying"})
            QVERIFY2(!shown(item(name)), name);  // absent or hidden
        // The answer is the card's first item: an ellipsis while it streams.
        QCOMPARE(item("chat.bubble.answer")->y(), 0.0);
        QCOMPARE(item("chat.bubble.answer")->property("text").toString(), QString::fromUtf16(u"\u2026"));

        m.isStreaming = false;
        harness->root()->setProperty("message", QVariant::fromValue(m));
        QCOMPARE(item("chat.bubble.answer")->property("text").toString(), QString());

        // A present but empty progress note: no line, but the divider.
        m.liveProgress = QString();
        harness->root()->setProperty("message", QVariant::fromValue(m));
        QVERIFY(!shown(item("chat.bubble.progress")));
        QVERIFY(item("chat.bubble.dividerAboveAnswer")->isVisible());
    }

    void bubbleClarifyingQuestions()
    {
        store->setSessionID(QStringLiteral("s1"));
        ChatMessage m = chatsamples::clarifying("a", "turn-2");
        store->setMessages({m});
        QVERIFY2(loadBubble(m), qPrintable(harness->errors()));
        QVERIFY(shown(findItem(harness->root(), "chat.clarifying.wizard")));
        QVERIFY(!findItem(harness->root(), "chat.clarifying.questionsSummary"));

        // From the history: the read-only summary.
        m.contentType = QStringLiteral("clarifying_questions");
        harness->root()->setProperty("message", QVariant::fromValue(m));
        harness->settle();
        QVERIFY(shown(findItem(harness->root(), "chat.clarifying.questionsSummary")));
        QVERIFY(!findItem(harness->root(), "chat.clarifying.wizard"));

        // Dismissed: neither.
        m.clarifyingQuestions->dismissed = true;
        harness->root()->setProperty("message", QVariant::fromValue(m));
        harness->settle();
        QVERIFY(!item("chat.bubble.clarifying")->isVisible());
    }

    void userBubbles()
    {
        QVERIFY2(loadBubble(chatsamples::question("u",
                                                  "Is anticipatory bail available for an offence under the "
                                                  "NDPS Act?")),
                 qPrintable(harness->errors()));
        QQuickItem *bubble = item("chat.bubble.userText");
        QVERIFY(shown(bubble));
        QVERIFY(!findItem(harness->root(), "chat.bubble.card"));
        // At the right, with at least 60 px of room on the left.
        QCOMPARE(bubble->mapToScene(QPointF(bubble->width(), 0)).x(), harness->root()->width());

        ChatMessage answers{.id = "u2",
                            .role = MessageRole::user,
                            .content = "User answers to clarifying questions:\nWhich court?: High Court",
                            .contentType = "clarifying_answers"};
        harness->root()->setProperty("message", QVariant::fromValue(answers));
        harness->settle();
        QVERIFY(!shown(item("chat.bubble.userText")));
        QVERIFY(shown(findItem(harness->root(), "chat.clarifying.answersSummary")));
    }

    // The developer switch opens the first artifact's viewer.
    void openArtifactSwitch()
    {
        qputenv(bubble::kOpenArtifactVariable, "1");
        const bool loaded = loadBubble(chatsamples::fullAnswer("a1", "turn-1"));
        qunsetenv(bubble::kOpenArtifactVariable);
        QVERIFY2(loaded, qPrintable(harness->errors()));
        harness->settle();
        QVERIFY(harness->root()->property("presentedArtifact").isValid());
        QVERIFY(findItem(harness->window()->contentItem(), "artifact.viewer"));
        harness->key(Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return harness->root()->property("presentedArtifact").isNull(); }, 10000));
    }

    // --- Screenshots ------------------------------------------------------------------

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

private:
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

    // --- A page at a time through long answers -------------------------------------

private:
    // `answers` questions, each answered with `rows` lines of cases, as a table
    // or as paragraphs.
    static QList<ChatMessage> longAnswers(int answers, int rows, bool table)
    {
        QList<ChatMessage> messages;
        for (int i = 0; i < answers; ++i) {
            messages.append(chatsamples::question(QStringLiteral("u%1").arg(i),
                                                  QStringLiteral("Cheque bounce cases from district %1?").arg(i + 1)));
            messages.append(ChatMessage{.id = QStringLiteral("a%1").arg(i),
                                        .role = MessageRole::assistant,
                                        .content = caseLines(table, rows),
                                        .turnID = QStringLiteral("turn-%1").arg(i),
                                        .createdAt = chatsamples::at(15, 43)});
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
        QQuickItem *row = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, part.message));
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

    QQuickItem *madeMessage(int index) const
    {
        QQuickItem *row = nullptr;
        QMetaObject::invokeMethod(messageList(), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
        return row && row->isVisible() ? row : nullptr;
    }
    // The first message's top shows at the list's top margin.
    bool showsStart() const
    {
        QQuickItem *list = messageList();
        QQuickItem *first = madeMessage(0);
        return first && first->mapToItem(list, QPointF()).y() >= list->property("topMargin").toDouble() - 0.5;
    }
    // The last message's foot shows at the list's bottom margin.
    bool showsEnd() const
    {
        QQuickItem *list = messageList();
        QQuickItem *last = madeMessage(list->property("count").toInt() - 1);
        return last && last->mapToItem(list, QPointF(0, last->height())).y() <=
                           list->height() - list->property("bottomMargin").toDouble() + 0.5;
    }

    // The scroll bar's handle, in the bar.
    static QRectF handleOf(QQuickItem *bar)
    {
        auto *handle = bar->property("contentItem").value<QQuickItem *>();
        return QRectF(handle->x(), handle->y(), handle->width(), handle->height());
    }

private Q_SLOTS:
    // A long conversation, a page at a time: PageUp from its end to its start,
    // then Home and PageDown to its end; or clicks on the scroll bar's track
    // above its handle, then the handle dragged to the top and clicks below
    // it. Each step moves what the list shows by one page (its height less
    // 40 px, so that a line of the page before stays in view), measured on
    // the parts it shows (a table's row, a block, a message): never a jump
    // past rows, and never an empty list.
    void pagesMoveAPage_data()
    {
        QTest::addColumn<int>("answers");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("table");
        QTest::addColumn<bool>("scrollBar");
        QTest::addColumn<QSize>("size");
        const struct {
            const char *name;
            int answers;
            int rows;
            bool table;
        } shapes[] = {
            {"an answer of a 200-row table", 1, 200, true},
            {"3 answers of 200-row tables", 3, 200, true},
            {"10 answers of 97-row tables", 10, 97, true},
            {"3 answers of 200 paragraphs", 3, 200, false},
        };
        for (const bool scrollBar : {false, true}) {
            for (const auto &shape : shapes)
                QTest::addRow("%s, %s", shape.name, scrollBar ? "scroll bar" : "keys")
                    << shape.answers << shape.rows << shape.table << scrollBar << QSize(1366, 768);
        }
        QTest::addRow("3 answers of 200-row tables, keys, 1600x1000") << 3 << 200 << true << false << QSize(1600, 1000);
    }
    void pagesMoveAPage()
    {
        QFETCH(int, answers);
        QFETCH(int, rows);
        QFETCH(bool, table);
        QFETCH(bool, scrollBar);
        QFETCH(QSize, size);
        store->setMessages(longAnswers(answers, rows, table));
        QVERIFY2(loadChat(true, size), qPrintable(harness->errors()));
        QQuickItem *list = messageList();
        QTRY_VERIFY2(following() && std::abs(distanceToEnd(list)) < 0.5,
                     qPrintable(QString::number(distanceToEnd(list))));
        harness->settle();
        QQuickItem *bar = scrollBarOf(list);
        const double page = std::max(40.0, list->height() - 40);
        const double slack = page / 10;
        const auto atRest = [&] {
            QTRY_VERIFY(!list->property("moving").toBool() && !follower()->scrolling());
            harness->settle();
            harness->settle();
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

    // The reader scrolls up into a long answer as it streams; its final text
    // is short enough for the whole conversation to fit the list. With
    // nothing to scroll, the reader is at the end: the list follows it, and
    // "Scroll to latest" goes.
    void finalTextThatEndsAtTheReaderFollows_data()
    {
        QTest::addColumn<QString>("final");
        QTest::newRow("a sentence") << QStringLiteral("No reported case matches the question.");
        QTest::newRow("a short table") << caseLines(true, 4);
    }
    void finalTextThatEndsAtTheReaderFollows()
    {
        QFETCH(QString, final);
        QList<ChatMessage> messages = askedAndStreaming(caseLines(true, 200));
        store->setMessages(messages);
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        QQuickItem *list = messageList();
        QTRY_VERIFY(following() && std::abs(distanceToEnd(list)) < 0.5);
        harness->settle();
        for (int notch = 0; notch < 3; ++notch) {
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
        QCOMPARE(list->property("contentY").toDouble(),
                 list->property("originY").toDouble() - list->property("topMargin").toDouble());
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

    // The ListView methods the follower calls by name are those of Qt's
    // ListView (no build checks a name): a ListView has each of them, a
    // plain Flickable none.
    void followerCallsListViewMethodsThatExist()
    {
        QVERIFY2(harness->loadSource("import QtQuick\nItem {\n    property alias list: list\n"
                                     "    property alias flickable: flickable\n"
                                     "    ListView { id: list; anchors.fill: parent }\n"
                                     "    Flickable { id: flickable; anchors.fill: parent }\n}\n"),
                 qPrintable(harness->errors()));
        const QStringList missing =
            ChatScrollFollower::missingListViewMethods(harness->root()->property("list").value<QObject *>());
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
        QCOMPARE(ChatScrollFollower::missingListViewMethods(harness->root()->property("flickable").value<QObject *>())
                     .size(),
                 4);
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

    void galleryConversation_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void galleryConversation()
    {
        QFETCH(QString, appearance);
        Palette::instance()->setAppearance(appearance);
        store->setMessages({chatsamples::question("u1", "What is the law on anticipatory bail after the BNSS?"),
                            chatsamples::fullAnswer("a1", "turn-1"),
                            chatsamples::question("u2", "Which court should I approach first?"),
                            chatsamples::clarifying("a2", "turn-2")});
        store->setIntakeChips({IntakeChip{.id = "c1",
                                          .documentID = 7,
                                          .filename = "FIR_Jayanagar_PS_112-2025.pdf",
                                          .status = IntakeChip::Status::ready,
                                          .documentType = "first_information_report",
                                          .partyCount = 3}});
        QVERIFY2(loadChat(true, QSize(1100, 1500)), qPrintable(harness->errors()));
        harness->root()->setProperty("input", QStringLiteral("Draft the application for the Sessions Court"));
        auto *list = item("chat.messages");
        list->setProperty("contentY", list->property("originY").toDouble() - 24);
        harness->settle();
        // The document strip made with its chip already there holds the chip's row.
        const auto sceneBox = [](QQuickItem *at) {
            return at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
        };
        QQuickItem *remove = item("chat.intakeChip.remove");
        QVERIFY(remove->isVisible() && remove->width() > 0);
        QVERIFY2(sceneBox(item("chat.intakeStrip")).contains(sceneBox(remove)), "the chip's row is outside its strip");
        QVERIFY(!harness->screenshot(QStringLiteral("chat-conversation-%1").arg(appearance)).isEmpty());
    }
};

CORVANTA_TEST_MAIN_WITH_GALLERY(ChatViewTest)
#include "tst_chatview.moc"
