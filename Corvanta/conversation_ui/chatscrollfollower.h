#pragma once

// Keeping the end of the conversation in view.
//
// The list either follows its end or is left where the reader put it;
// `following` says which, and "Scroll to latest" shows while it does not.
//   1. growth: while the list follows, whatever takes its end off the visible
//      bottom other than the reader (streamed text, rows added, a message grown
//      or shrunk, the list resized, or the list's own move, as when it lays
//      out a conversation just opened) puts it back at once, without
//      animation. Rows above being measured move the content's start and leave
//      its end and the list where they were, so they move nothing; nor does
//      anything move a list that does not follow;
//   2. leaving: a scroll of the reader's own towards the start stops the
//      following, however small: the wheel or a touchpad, a drag or flick of the
//      list, its scroll bar, Up, PageUp, Home and Ctrl+Home (scrollBy()), Tab
//      to a control above, or a find that shows a match (release()). Nothing
//      else stops it: neither
//      growth, nor rows measured above, nor the list keeping the text in view
//      still as they change;
//   3. returning: the following resumes only when the reader comes back: a
//      scroll of theirs towards the end that leaves the visible bottom less than
//      80 px from the end (80 itself is away), End or Ctrl+End (pinToEnd()), or
//      "Scroll to latest"; or when the end comes to them: a change that is
//      not the reader's shrinks the content until its end shows at the visible
//      bottom or above it (a final text shorter than the answer). Growth
//      never brings the end to the reader;
//   4. new message: when the number of messages changes, the list scrolls to the
//      end with a 0.25 s ease-out, wherever the reader is, and follows; a
//      conversation that fills the empty list, or is there when the list is
//      first shown, opens at its end at once.
// "Scroll to latest" scrolls to the end with a 0.3 s ease-out and follows. From
// beyond the rows a list has made, an animated scroll starts a page above the
// end. While it runs, growth waits for its end; the reader's wheel or grab
// stops it.
//
// Where the end is, a ListView learns only by going there, as it knows the
// heights of the rows it has made and estimates the rest: every move to the
// end (growth, End, the scrolls) goes through reachEnd(), which says how. The
// position that shows an end at the visible bottom is worked out in one place,
// chatscroll::snapshot(); the screen asks for it through inContent().
//
// Why the list runs from top to bottom, with the end kept by these rules
// rather than by the layout. A list laid out from the bottom up (the
// messages in reverse order, the newest at row 0, `verticalLayoutDirection:
// ListView.BottomToTop`) holds its end by itself, and was tried: 46 of the
// chat view's test rows failed. Qt grows a row of such a list sometimes
// upwards and sometimes downwards, so the table row under the reader's eye
// moved 31 to 175 px when rows above it grew; Qt deleted the item under the
// reader and made it again, and a use of the old item crashed; a conversation
// shorter than the list rested at the list's foot, not at its top. On a plain
// ListView in Qt 6.4.2, bottom to top moved what the reader saw by -300 px
// when a made row between the reader and the end grew by 300 px, moved the
// list by -176 px onto a newest answer partly in view, and once the list's
// estimates of rows it had not made drifted, the end grew past the visible
// bottom, so a pin to the end was still needed. It was slower as well: the
// first frame of an 800-row table against the same lines as paragraphs took
// 3.35x, against 1.99x top to bottom (bench_chattable).
//
// The rules are the pure functions below; ChatScrollFollower applies them to a
// Flickable or ListView in QML, watching the list's wheel events, its movements
// and the scroll bar's presses for the reader's own scrolls:
//
//     ListView { id: list; model: store.messages; ScrollBar.vertical: ScrollBar {} }
//     ChatScrollFollower {
//         id: follower; flickable: list; model: store.messages
//         scrollBar: list.ScrollBar.vertical
//     }
//     Button { visible: !follower.following; onClicked: follower.scrollToLatest() }

#include <QAbstractItemModel>
#include <QEasingCurve>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QPropertyAnimation>
#include <QQmlEngine>
#include <QQuickItem>

#include <memory>
#include <optional>

// Where a scrolled list stands, in its own content positions (contentY), which
// rows measured above the visible part leave alone.
struct ChatScrollState {
    double top = 0;       // the position that shows the content's start
    double end = 0;       // the position that shows the content's end at the visible bottom
    double position = 0;  // where the list is
    bool operator==(const ChatScrollState &) const = default;
};

namespace chatscroll {

// The reader's "near the end" (rule 3).
inline constexpr double kBottomThreshold = 80;
// Moves smaller than this are rounding, not moves.
inline constexpr double kTolerance = 0.5;
inline constexpr int kNewMessageMs = 250;
inline constexpr int kScrollToLatestMs = 300;
// The passes of one move to the end over a list's rows (see reachEnd()).
// A list near its end, as when it follows a growing answer or the reader
// comes back to it, reaches it in 3 at most: of the 1,396 moves to the end
// in the chat view's tests, measured with no bound, 1,370 took none or one,
// 13 took two, and the 4 that took three came back past a 200-row table
// answer. Only a list far from its end took more (4 to 19: a conversation of
// long answers just opened, a list sent to its end from its start); one
// pass more than 3 is where such a list is laid out from its last row up
// instead, as a conversation just opened is.
inline constexpr int kEndPasses = 4;

// The state of a list whose content runs from `start` to `finish` (margins
// included) and shows `visibleHeight` of it from `position`. A content shorter
// than the view ends where it starts.
ChatScrollState snapshot(double start, double finish, double position, double visibleHeight);

// Whether the visible bottom is less than 80 from the end (80 itself is away).
bool nearEnd(const ChatScrollState &state);

// Whether the visible bottom is at the end or past it (a content shorter
// than the list always is).
bool endInView(const ChatScrollState &state);

// The direction of a scroll of the reader's own.
enum class ReaderScroll { towardsStart, towardsEnd };

// Whether the list follows after the reader's scroll from `before` (for one
// towards the start, the list's state as it begins) to `after`.
bool followsAfter(bool following, ReaderScroll scroll, const ChatScrollState &before, const ChatScrollState &after);

struct FollowStep {
    bool following = true;  // the new value of the screen's flag
    bool pinToEnd = false;  // jump to the end now, without animation
    bool operator==(const FollowStep &) const = default;
};
// What a change of the state to `after` that is not the reader's does
// (growth, rows measured, the list's own moves and corrections).
FollowStep follow(bool following, const ChatScrollState &after);

// The ease-out of the scrolls: a cubic Bézier through (0.58, 1).
QEasingCurve easeOut();

}  // namespace chatscroll

class ChatScrollFollower : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The list: a Flickable, or a ListView (then its own positioning is used).
    Q_PROPERTY(QQuickItem *flickable READ flickable WRITE setFlickable NOTIFY flickableChanged)
    // The list's vertical scroll bar (optional): what it moves while pressed is
    // the reader's scroll.
    Q_PROPERTY(QQuickItem *scrollBar READ scrollBar WRITE setScrollBar NOTIFY scrollBarChanged)
    // The messages; a change of their number scrolls to the end.
    Q_PROPERTY(QAbstractItemModel *model READ model WRITE setModel NOTIFY modelChanged)
    // The list follows its end.
    Q_PROPERTY(bool following READ following NOTIFY followingChanged)
    Q_PROPERTY(bool scrolling READ scrolling NOTIFY scrollingChanged)  // an animated scroll runs

public:
    explicit ChatScrollFollower(QObject *parent = nullptr);
    ~ChatScrollFollower() override;

    QQuickItem *flickable() const { return m_flickable; }
    void setFlickable(QQuickItem *flickable);
    QQuickItem *scrollBar() const { return m_scrollBar; }
    void setScrollBar(QQuickItem *scrollBar);
    QAbstractItemModel *model() const { return m_model; }
    void setModel(QAbstractItemModel *model);
    bool following() const { return m_following; }
    bool scrolling() const;

    // The button's scroll: to the end, 0.3 s ease-out, following.
    Q_INVOKABLE void scrollToLatest();
    // To the end at once, following (End).
    Q_INVOKABLE void pinToEnd();
    // The reader's scroll by `pixels` (towards the end when positive), kept
    // within the content; an infinite one goes to the start or the end (keys).
    Q_INVOKABLE void scrollBy(qreal pixels);
    // The reader looks elsewhere in the conversation (a find shows a match):
    // the list follows no more until they come back to the end.
    Q_INVOKABLE void release();
    // `position` kept within the list's content: no further up than the
    // position that shows its start, no further down than the one that shows
    // its end at the visible bottom.
    Q_INVOKABLE qreal inContent(qreal position) const;

Q_SIGNALS:
    void flickableChanged();
    void scrollBarChanged();
    void modelChanged();
    void followingChanged();
    void scrollingChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void geometryChanged();
    void countMayHaveChanged();
    void stopScrolling();
    void movementStarted();
    void movementEnded();
    void scrollBarPressedChanged();
    void windowChanged();
    void focusMoved();

private:
    void animateToEnd(int durationMs);
    void pinOnNextTurn();
    void openAtEnd();
    void layOutFromEnd();
    bool reachEnd();
    double laidOutEnd() const;
    double endAt(double finish) const;
    std::optional<double> lastMadeFoot() const;
    QQuickItem *madeRow(int index) const;
    bool lastRowMade() const;
    double readReal(const char *name) const;
    ChatScrollState currentState() const;
    void readerScrolled(chatscroll::ReaderScroll scroll, const ChatScrollState &before);
    bool readerHolds() const;
    bool focusMovesList() const;
    void setFollowing(bool value);

    QPointer<QQuickItem> m_flickable;
    QPointer<QQuickItem> m_scrollBar;
    QPointer<QAbstractItemModel> m_model;
    QList<QMetaObject::Connection> m_flickableConnections;
    QMetaObject::Connection m_scrollBarConnection;
    QList<QMetaObject::Connection> m_modelConnections;
    std::unique_ptr<QPropertyAnimation> m_animation;
    ChatScrollState m_state;
    bool m_following = true;  // the list follows its end
    int m_count = 0;
    bool m_countQueued = false;
    // The list moves by the follower's own hand (to the end, through rows it
    // makes on the way): the geometry it passes through is not the reader's.
    bool m_ownMove = false;
    bool m_pinQueued = false;
    bool m_opened = false;  // the list has been shown at its end once
    // A drag or flick of the list, or a press on its scroll bar, runs: where
    // the list stood as it began.
    bool m_moving = false;
    bool m_barPressed = false;
    ChatScrollState m_gestureStart;
    // The reader's Tab or shortcut that puts the focus on a control in the
    // list scrolls it there: the focus as last seen, and whether it has just
    // moved into the list (until the event loop turns).
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_focusConnection;
    QPointer<QQuickItem> m_focusSeen;
    bool m_focusFresh = false;
};
