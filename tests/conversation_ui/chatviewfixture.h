#pragma once

// The chat view's tests' shared part: the chat screen (chatscreen::Fixture)
// with the reader's ways of moving its list, lists of their own with a
// follower, the answers they stream, and what the list shows where. A test
// class derives from chatview::Fixture and calls startCase(), startTest()
// and finish() from its initTestCase(), init() and cleanup().

#include "blocks.h"
#include "chatsamples.h"
#include "chatscreenfixture.h"
#include "chatscrollfollower.h"
#include "listviewcalls.h"
#include "qmlharness.h"
#include "standinfixture.h"

#include <QFont>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQuickItem>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>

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

namespace chatview {

// Visible in the scene: the item and all its parents.
inline bool shown(QQuickItem *item)
{
    return item && item->isVisible() && item->opacity() > 0;
}

inline constexpr const char *kFollowerList =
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
inline constexpr const char *kSizedLaterList =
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
inline QString caseLines(bool table, int rows)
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
inline QString wideTable(int columns, int rows)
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
inline QList<ChatMessage> askedAndStreaming(const QString &answer)
{
    return {chatsamples::question(QStringLiteral("u1"), QStringLiteral("Cheque bounce cases from Kerala?")),
            ChatMessage{.id = "live", .role = MessageRole::assistant, .content = answer, .isStreaming = true}};
}

// The block of a message's text (else the row) under the middle of the list,
// or just below it where the middle falls between two blocks or rows: where
// the reader's eye rests. A list far from its end only estimates its
// content's end, and keeps the text in view still as blocks above it are
// measured; the text under the eye moves only with the reader's scroll.
inline QQuickItem *textInView(QQuickItem *list)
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
inline QString heldCases()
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
inline QString varyingCases(int rows)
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
inline QQuickItem *tableRowInView(QQuickItem *list)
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
inline QQuickItem *scrollBarOf(QQuickItem *list)
{
    for (QQuickItem *child : list->childItems())
        if (child->inherits("QQuickScrollBar"))
            return child;
    qFatal("the list has no scroll bar");
}

// The distance from the list's visible bottom to its content's end.
inline double distanceToEnd(const QQuickItem *list)
{
    return list->property("originY").toDouble() + list->property("contentHeight").toDouble() +
           list->property("bottomMargin").toDouble() - (list->property("contentY").toDouble() + list->height());
}

// The message just above the list's visible bottom.
inline int rowAtFoot(QQuickItem *list)
{
    return listview::indexAt(list, list->width() / 2, list->property("contentY").toDouble() + list->height() - 40);
}

// The distance from the list's place to where it shows its content's end:
// at its start when the content is shorter than the list.
inline double distanceToShownEnd(const QQuickItem *list)
{
    const double top = list->property("originY").toDouble() - list->property("topMargin").toDouble();
    const double position = list->property("contentY").toDouble();
    return std::max(top, position + distanceToEnd(list)) - position;
}

}  // namespace chatview

Q_DECLARE_METATYPE(chatview::ReaderInput)

namespace chatview {

struct Fixture : chatscreen::Fixture {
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
    bool following() const { return harness->root()->property("following").toBool(); }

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

    QQuickItem *madeMessage(int index) const
    {
        QQuickItem *row = listview::itemAtIndex(messageList(), index);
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

    // The whole program's font and motion, for every test case.
    static void startCase()
    {
        QGuiApplication::setFont(QFont(QStringLiteral("Inter")));
        Blocks::instance()->setReduceMotion(false);
    }

    // The screen for one test, its stand-in answering every question.
    void startTest()
    {
        start();
        server->route("POST", QStringLiteral("/api/research"), [](const standin::Request &) {
            return standin::Reply::json(QJsonDocument(QJsonObject{{"session_id", "s1"}, {"turn_id", "turn-1"}}));
        });
    }
};

}  // namespace chatview
