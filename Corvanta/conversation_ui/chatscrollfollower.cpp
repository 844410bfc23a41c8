#include "chatscrollfollower.h"

#include "listviewcalls.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QQuickWindow>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace chatscroll {

// The one place the position that shows an end at the visible bottom is
// worked out: every other use of the end reads it from a state.
ChatScrollState snapshot(double start, double finish, double position, double visibleHeight)
{
    return ChatScrollState{.top = start, .end = std::max(start, finish - visibleHeight), .position = position};
}

bool nearEnd(const ChatScrollState &state)
{
    return state.end - state.position < kBottomThreshold;
}

bool endInView(const ChatScrollState &state)
{
    return state.end <= state.top + kTolerance || state.position >= state.end - kTolerance;
}

bool followsAfter(bool following, ReaderScroll scroll, const ChatScrollState &before, const ChatScrollState &after)
{
    switch (scroll) {
        case ReaderScroll::towardsStart:
            // A list already at its start does not move.
            return following && before.position <= before.top + kTolerance &&
                   after.position >= before.position - kTolerance;
        case ReaderScroll::towardsEnd:
            return following || nearEnd(after);
    }
    return following;
}

FollowStep follow(bool following, const ChatScrollState &after)
{
    return FollowStep{.following = following,
                      .pinToEnd = following && std::abs(after.end - after.position) > kTolerance};
}

QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

}  // namespace chatscroll

namespace {

// The Flickable properties a state is made of; each change makes a new one.
constexpr const char *kGeometry[] = {"contentHeight", "contentY",  "width",       "height",
                                     "originY",       "topMargin", "bottomMargin"};

QMetaMethod slot(const QObject *object, const char *signature)
{
    const QMetaObject *meta = object->metaObject();
    return meta->method(meta->indexOfSlot(signature));
}

}  // namespace

ChatScrollFollower::ChatScrollFollower(QObject *parent) : QObject(parent) {}

ChatScrollFollower::~ChatScrollFollower()
{
    if (m_animation)
        m_animation->stop();
}

void ChatScrollFollower::setFlickable(QQuickItem *flickable)
{
    if (m_flickable == flickable)
        return;
    for (const auto &connection : std::as_const(m_flickableConnections))
        disconnect(connection);
    m_flickableConnections.clear();
    if (m_flickable)
        m_flickable->removeEventFilter(this);
    if (m_animation) {
        m_animation->stop();
        m_animation.reset();
    }
    m_moving = false;
    m_flickable = flickable;
    if (listview::is(flickable)) {
        if (const QStringList missing = listview::missingMethods(flickable); !missing.isEmpty())
            qWarning("ChatScrollFollower: the list lacks %s", qPrintable(missing.join(QStringLiteral(", "))));
    }
    if (flickable) {
        const QMetaObject *meta = flickable->metaObject();
        const QMetaMethod onGeometry = slot(this, "geometryChanged()");
        for (const char *name : kGeometry) {
            const QMetaProperty property = meta->property(meta->indexOfProperty(name));
            if (property.hasNotifySignal())
                m_flickableConnections.append(connect(flickable, property.notifySignal(), this, onGeometry));
        }
        // A reader who grabs the list takes over from an animated scroll, and
        // what the drag or flick moves is theirs.
        const QMetaMethod onStop = slot(this, "stopScrolling()");
        for (const char *signal : {"movementStarted()", "flickStarted()"}) {
            const int index = meta->indexOfSignal(signal);
            if (index >= 0)
                m_flickableConnections.append(connect(flickable, meta->method(index), this, onStop));
        }
        const auto connectSignal = [&](const char *signal, const char *target) {
            const int index = meta->indexOfSignal(signal);
            if (index >= 0)
                m_flickableConnections.append(connect(flickable, meta->method(index), this, slot(this, target)));
        };
        connectSignal("movementStarted()", "movementStarted()");
        connectSignal("movementEnded()", "movementEnded()");
        m_flickableConnections.append(
            connect(flickable, &QQuickItem::windowChanged, this, &ChatScrollFollower::windowChanged));
        // The wheel reaches the list itself (nothing inside it takes it).
        flickable->installEventFilter(this);
        m_animation = std::make_unique<QPropertyAnimation>(flickable, "contentY");
        m_animation->setEasingCurve(chatscroll::easeOut());
        connect(m_animation.get(), &QAbstractAnimation::finished, this, [this] {
            Q_EMIT scrollingChanged();
            // The end may have moved while the list laid out rows on the way.
            pinToEnd();
        });
        connect(m_animation.get(), &QAbstractAnimation::stateChanged, this, [this] { Q_EMIT scrollingChanged(); });
    }
    windowChanged();
    Q_EMIT flickableChanged();
    m_state = currentState();
    geometryChanged();
}

void ChatScrollFollower::setScrollBar(QQuickItem *scrollBar)
{
    if (m_scrollBar == scrollBar)
        return;
    disconnect(m_scrollBarConnection);
    m_scrollBar = scrollBar;
    m_barPressed = false;
    if (scrollBar) {
        const QMetaObject *meta = scrollBar->metaObject();
        const QMetaProperty pressed = meta->property(meta->indexOfProperty("pressed"));
        if (pressed.hasNotifySignal())
            m_scrollBarConnection =
                connect(scrollBar, pressed.notifySignal(), this, slot(this, "scrollBarPressedChanged()"));
    }
    Q_EMIT scrollBarChanged();
}

void ChatScrollFollower::setModel(QAbstractItemModel *model)
{
    if (m_model == model)
        return;
    for (const auto &connection : std::as_const(m_modelConnections))
        disconnect(connection);
    m_modelConnections.clear();
    m_model = model;
    // The number the list is shown with is not a change.
    m_count = model ? model->rowCount() : 0;
    if (model) {
        m_modelConnections = {
            connect(model, &QAbstractItemModel::rowsInserted, this, &ChatScrollFollower::countMayHaveChanged),
            connect(model, &QAbstractItemModel::rowsRemoved, this, &ChatScrollFollower::countMayHaveChanged),
            connect(model, &QAbstractItemModel::modelReset, this, &ChatScrollFollower::countMayHaveChanged),
            connect(model, &QAbstractItemModel::layoutChanged, this, &ChatScrollFollower::countMayHaveChanged),
        };
    }
    Q_EMIT modelChanged();
}

bool ChatScrollFollower::scrolling() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

double ChatScrollFollower::readReal(const char *name) const
{
    return m_flickable ? m_flickable->property(name).toDouble() : 0.0;
}

ChatScrollState ChatScrollFollower::currentState() const
{
    const double origin = readReal("originY");
    return chatscroll::snapshot(origin - readReal("topMargin"),
                                origin + readReal("contentHeight") + readReal("bottomMargin"), readReal("contentY"),
                                readReal("height"));
}

void ChatScrollFollower::setFollowing(bool value)
{
    if (m_following == value)
        return;
    m_following = value;
    Q_EMIT followingChanged();
}

// A drag or flick of the list, or a press on its scroll bar, runs.
bool ChatScrollFollower::readerHolds() const
{
    return (m_moving && !scrolling()) || m_barPressed;
}

// The focus has just moved to a control in the list, which scrolls to show it
// (before or after this follower hears of the move).
bool ChatScrollFollower::focusMovesList() const
{
    if (m_focusFresh)
        return true;
    QQuickItem *focus = m_window ? m_window->activeFocusItem() : nullptr;
    return focus && focus != m_focusSeen && m_flickable && m_flickable->isAncestorOf(focus);
}

void ChatScrollFollower::windowChanged()
{
    QQuickWindow *window = m_flickable ? m_flickable->window() : nullptr;
    if (window == m_window)
        return;
    disconnect(m_focusConnection);
    m_window = window;
    m_focusSeen = window ? window->activeFocusItem() : nullptr;
    if (window)
        m_focusConnection =
            connect(window, &QQuickWindow::activeFocusItemChanged, this, &ChatScrollFollower::focusMoved);
}

void ChatScrollFollower::focusMoved()
{
    m_focusSeen = m_window ? m_window->activeFocusItem() : nullptr;
    if (!m_focusSeen || !m_flickable || !m_flickable->isAncestorOf(m_focusSeen) || m_focusFresh)
        return;
    m_focusFresh = true;
    QMetaObject::invokeMethod(
        this, [this] { m_focusFresh = false; }, Qt::QueuedConnection);
}

void ChatScrollFollower::readerScrolled(chatscroll::ReaderScroll scroll, const ChatScrollState &before)
{
    setFollowing(chatscroll::followsAfter(m_following, scroll, before, currentState()));
}

void ChatScrollFollower::geometryChanged()
{
    if (!m_flickable || m_ownMove)
        return;
    // A list with no size shows nothing: following its end there would make
    // rows at no width (of no height, so as many as the list's spacing fits
    // in its height), each laid out again and most let go once it has one.
    // The list follows again from its next geometry with a size.
    if (readReal("height") <= 0 || readReal("width") <= 0) {
        m_state = currentState();
        return;
    }
    // A conversation opens at its end: the first time the list has a size,
    // before it lays out any row at the top.
    if (!m_opened && m_model) {
        m_opened = true;
        if (m_model->rowCount() > 0) {
            openAtEnd();
            return;
        }
    }
    const ChatScrollState next = currentState();
    if (next == m_state)
        return;
    const ChatScrollState before = m_state;
    m_state = next;
    // The reader's drag, flick, scroll bar or focus towards the start lets go
    // of the end; their focus towards the end may come back to it.
    const bool focus = focusMovesList();
    if ((readerHolds() || focus) && next.position < before.position - chatscroll::kTolerance) {
        readerScrolled(chatscroll::ReaderScroll::towardsStart, before);
        return;
    }
    if (focus && next.position > before.position + chatscroll::kTolerance) {
        readerScrolled(chatscroll::ReaderScroll::towardsEnd, before);
        return;
    }
    // An animated scroll makes its way to the end by itself.
    if (scrolling())
        return;
    // The content shrank up to the visible bottom or above it (a final text
    // shorter than the answer, which may still fill the list): the end has
    // come to the reader, who follows it from there. Decided once the change
    // has been laid out, as the rows it makes may be short for a moment
    // before they have measured themselves.
    if (!m_following && next.end < before.end - chatscroll::kTolerance && chatscroll::endInView(next))
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_flickable || m_following || readerHolds() || scrolling())
                    return;
                listview::forceLayout(m_flickable);
                if (chatscroll::endInView(currentState()) && lastRowMade())
                    pinToEnd();
            },
            Qt::QueuedConnection);
    const chatscroll::FollowStep step = chatscroll::follow(m_following, next);
    setFollowing(step.following);
    if (step.pinToEnd)
        pinToEnd();
}

bool ChatScrollFollower::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_flickable && event->type() == QEvent::Wheel) {
        const auto *wheel = static_cast<const QWheelEvent *>(event);
        const int delta = wheel->pixelDelta().y() != 0 ? wheel->pixelDelta().y() : wheel->angleDelta().y();
        // The reader's turn takes over from an animated scroll.
        stopScrolling();
        const ChatScrollState before = currentState();
        if (delta > 0) {
            // Towards the start: let go before the list moves.
            readerScrolled(chatscroll::ReaderScroll::towardsStart, before);
        } else if (delta < 0) {
            // Towards the end: once the list has moved.
            QMetaObject::invokeMethod(
                this,
                [this, before] {
                    if (m_flickable)
                        readerScrolled(chatscroll::ReaderScroll::towardsEnd, before);
                },
                Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

void ChatScrollFollower::movementStarted()
{
    m_moving = true;
    if (!m_barPressed)
        m_gestureStart = currentState();
}

void ChatScrollFollower::movementEnded()
{
    m_moving = false;
    if (m_barPressed)
        return;
    const ChatScrollState now = currentState();
    if (now.position > m_gestureStart.position + chatscroll::kTolerance)
        readerScrolled(chatscroll::ReaderScroll::towardsEnd, m_gestureStart);
}

void ChatScrollFollower::scrollBarPressedChanged()
{
    m_barPressed = m_scrollBar && m_scrollBar->property("pressed").toBool();
    if (m_barPressed) {
        stopScrolling();
        m_gestureStart = currentState();
        return;
    }
    const ChatScrollState now = currentState();
    if (now.position > m_gestureStart.position + chatscroll::kTolerance)
        readerScrolled(chatscroll::ReaderScroll::towardsEnd, m_gestureStart);
}

void ChatScrollFollower::countMayHaveChanged()
{
    // After the whole change (a reset, then rows) has reached the list.
    if (m_countQueued)
        return;
    m_countQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_countQueued = false;
            const int count = m_model ? m_model->rowCount() : 0;
            if (count == m_count)
                return;
            const bool opened = m_count == 0;
            m_count = count;
            // A conversation loaded into the empty list opens at its end, without
            // scrolling there through all of it.
            if (opened) {
                openAtEnd();
            } else {
                animateToEnd(chatscroll::kNewMessageMs);
                setFollowing(true);
            }
        },
        Qt::QueuedConnection);
}

void ChatScrollFollower::stopScrolling()
{
    if (m_animation)
        m_animation->stop();
}

void ChatScrollFollower::pinToEnd()
{
    if (!m_flickable)
        return;
    stopScrolling();
    setFollowing(true);
    // The geometry on the way is not the reader's.
    m_ownMove = true;
    const bool there = reachEnd();
    m_ownMove = false;
    m_state = currentState();
    // Rows still measuring themselves (a text parsed, a table's rows sized)
    // move the end again after this turn of the event loop.
    if (!there)
        pinOnNextTurn();
}

// A conversation just shown is laid out from its last row up (see
// layOutFromEnd()).
void ChatScrollFollower::openAtEnd()
{
    if (!m_flickable)
        return;
    layOutFromEnd();
    pinToEnd();
}

// The list laid out from its last row up: Qt's positionViewAtEnd(), which puts
// the last row at the visible bottom (leaving out the bottom margin) and makes
// the rows above it from there, letting go of every row it had made and of
// what they measured. So it serves only where no made row is worth keeping:
// a conversation just shown, which stands at its start, where walking down
// would make the rows at the start and on the way only to let them go; and a
// list the passes of reachEnd() could not take to its end (one sent there from
// its start, see kEndPasses), where walking on would make every row between.
void ChatScrollFollower::layOutFromEnd()
{
    listview::positionViewAtEnd(m_flickable);
}

void ChatScrollFollower::pinOnNextTurn()
{
    if (std::exchange(m_pinQueued, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pinQueued = false;
            if (m_following && !scrolling())
                pinToEnd();
        },
        Qt::QueuedConnection);
}

// The end of a list of messages.
//
// A Flickable knows where its end is from its geometry. A ListView knows its
// rows' true heights only where it has made them; past them it estimates from
// their average, and one long answer among short questions puts that estimate
// thousands of pixels off either way. Moving to an estimated end would put the
// list past every row it has made, where it starts again from a guessed row
// and loses what the rows it had measured. So the list is taken to its end the
// one way that finds it: down to the foot of the last row it has made, which
// brings the next rows into view and makes them, and again from there, until
// it has made its last row, whose foot is then the end. The rows in view stay
// made all the way. A list too far from its end to make its last row within
// the passes (a long conversation just opened) is laid out from the last row
// up instead.
//
// Moves the list to its end, laid out; whether it is there once the rows on
// the way have settled.
bool ChatScrollFollower::reachEnd()
{
    std::optional<double> from;  // where the last pass moved the list from
    for (int pass = 0; pass < chatscroll::kEndPasses && m_flickable; ++pass) {
        listview::forceLayout(m_flickable);
        const double at = readReal("contentY");
        // A list with no room to move (no rows, no height) stays where it was.
        if (from && std::abs(at - *from) <= chatscroll::kTolerance)
            break;
        const bool lastMade = lastRowMade();
        const std::optional<double> foot = lastMade ? std::nullopt : lastMadeFoot();
        if (!lastMade && !foot)
            break;
        const double end = foot ? endAt(*foot + readReal("bottomMargin")) : laidOutEnd();
        if (std::abs(at - end) <= chatscroll::kTolerance) {
            if (lastMade)
                return true;
            break;  // the rows made end at the visible bottom, and no more come
        }
        from = at;
        m_flickable->setProperty("contentY", end);
    }
    if (!m_flickable)
        return true;
    if (!lastRowMade())
        layOutFromEnd();  // which leaves out the bottom margin
    listview::forceLayout(m_flickable);
    const double end = laidOutEnd();
    m_flickable->setProperty("contentY", end);
    listview::forceLayout(m_flickable);
    // The rows laid out there may have moved the end again.
    return !m_flickable || std::abs(laidOutEnd() - end) <= chatscroll::kTolerance;
}

// The list's row at `index`, if it has made it.
QQuickItem *ChatScrollFollower::madeRow(int index) const
{
    return listview::itemAtIndex(m_flickable, index);
}

bool ChatScrollFollower::lastRowMade() const
{
    const int count = m_flickable ? m_flickable->property("count").toInt() : 0;
    return count == 0 || madeRow(count - 1);
}

// The foot of the last row the list has made. The rows it has made run on
// from the visible part: one there, then the made rows after it, so the cost
// is the rows in view and not the conversation's length.
std::optional<double> ChatScrollFollower::lastMadeFoot() const
{
    const double top = readReal("contentY");
    int index = -1;
    // Steps under half the space between rows find one wherever one shows
    // (rows that touch are found by any step). 8 px at most: the search
    // starts at the visible bottom, and a step that size finds a row in a
    // few tries where the bottom margin or the list's last spacing lies.
    const double spacing = readReal("spacing");
    const double step = spacing > 0 ? std::min(8.0, spacing / 2) : 8.0;
    for (double y = top + readReal("height") - 1; y >= top && index < 0; y -= step)
        index = listview::indexAt(m_flickable, readReal("width") / 2, y);
    const QQuickItem *row = madeRow(index);
    for (const QQuickItem *next = row; next; next = madeRow(++index))
        row = next;
    if (!row)
        return std::nullopt;
    return row->y() + row->height();
}

void ChatScrollFollower::scrollToLatest()
{
    animateToEnd(chatscroll::kScrollToLatestMs);
    setFollowing(true);
}

void ChatScrollFollower::scrollBy(qreal pixels)
{
    if (!m_flickable || pixels == 0 || std::isnan(pixels))
        return;
    stopScrolling();
    if (pixels < 0) {
        const ChatScrollState before = currentState();
        readerScrolled(chatscroll::ReaderScroll::towardsStart, before);
        m_flickable->setProperty("contentY", std::max(before.top, before.position + pixels));
        return;
    }
    // Towards the end by the step, as far as the end once the list has made
    // its last row (before that the end is further than the rows it has made).
    // The list is not sent to the end and back to learn where it is: that
    // lets go of the rows in view and makes them again from estimates.
    const ChatScrollState before = currentState();
    m_flickable->setProperty("contentY", before.position + pixels);
    listview::forceLayout(m_flickable);
    if (m_flickable && lastRowMade()) {
        const double end = std::max(before.position, laidOutEnd());
        if (readReal("contentY") > end)
            m_flickable->setProperty("contentY", end);
    }
    readerScrolled(chatscroll::ReaderScroll::towardsEnd, before);
}

void ChatScrollFollower::release()
{
    stopScrolling();
    setFollowing(false);
}

// The end as the geometry says now.
double ChatScrollFollower::laidOutEnd() const
{
    return currentState().end;
}

// The position that shows the content's end at the visible bottom were the
// content to finish (its bottom margin included) at `finish`.
double ChatScrollFollower::endAt(double finish) const
{
    return chatscroll::snapshot(currentState().top, finish, readReal("contentY"), readReal("height")).end;
}

qreal ChatScrollFollower::inContent(qreal position) const
{
    const ChatScrollState state = currentState();
    return std::max(state.top, std::min(state.end, position));
}

void ChatScrollFollower::animateToEnd(int durationMs)
{
    if (!m_flickable || !m_animation)
        return;
    m_animation->stop();
    listview::forceLayout(m_flickable);
    if (!lastRowMade()) {
        // The end lies past the rows the list has made, where only going
        // there tells how far it is: the list goes, and the scroll eases over
        // the last page of the way. The rows before it would only flash past,
        // each made from an estimate.
        const double from = readReal("contentY");
        m_ownMove = true;
        reachEnd();
        if (m_flickable)
            m_flickable->setProperty("contentY", std::max(from, laidOutEnd() - readReal("height")));
        m_ownMove = false;
        m_state = currentState();
    }
    if (!m_flickable)
        return;
    const double from = readReal("contentY");
    const double to = laidOutEnd();
    if (qFuzzyCompare(from + 1, to + 1))
        return;
    m_animation->setDuration(durationMs);
    m_animation->setStartValue(from);
    m_animation->setEndValue(to);
    m_animation->start();
}
