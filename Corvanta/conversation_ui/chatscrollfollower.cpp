#include "chatscrollfollower.h"

#include <QMetaMethod>
#include <QMetaProperty>

#include <algorithm>

namespace chatscroll {

ChatScrollState snapshot(double contentHeight, double contentOffset, double visibleHeight)
{
    const double distance = contentHeight - contentOffset - visibleHeight;
    return ChatScrollState{.contentHeight = contentHeight, .atBottom = distance < kBottomThreshold};
}

FollowStep follow(const ChatScrollState &before, const ChatScrollState &after)
{
    return FollowStep{.isAtBottom = after.atBottom,
                      .pinToEnd = before.contentHeight < after.contentHeight && before.atBottom};
}

QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

}  // namespace chatscroll

namespace {

// The Flickable properties a snapshot is made of; each change makes a new one.
constexpr const char *kGeometry[] = {"contentHeight", "contentY",  "width",       "height",
                                     "originY",       "topMargin", "bottomMargin"};

bool isListView(const QObject *object)
{
    return object->metaObject()->indexOfMethod("positionViewAtEnd()") >= 0;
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
    if (m_animation) {
        m_animation->stop();
        m_animation.reset();
    }
    m_flickable = flickable;
    if (flickable) {
        const QMetaObject *meta = flickable->metaObject();
        const QMetaMethod onGeometry = metaObject()->method(metaObject()->indexOfSlot("geometryChanged()"));
        for (const char *name : kGeometry) {
            const QMetaProperty property = meta->property(meta->indexOfProperty(name));
            if (property.hasNotifySignal())
                m_flickableConnections.append(connect(flickable, property.notifySignal(), this, onGeometry));
        }
        // A reader who grabs the list takes over from an animated scroll.
        const QMetaMethod onStop = metaObject()->method(metaObject()->indexOfSlot("stopScrolling()"));
        for (const char *signal : {"movementStarted()", "flickStarted()"}) {
            const int index = meta->indexOfSignal(signal);
            if (index >= 0)
                m_flickableConnections.append(connect(flickable, meta->method(index), this, onStop));
        }
        m_animation = std::make_unique<QPropertyAnimation>(flickable, "contentY");
        m_animation->setEasingCurve(chatscroll::easeOut());
        connect(m_animation.get(), &QAbstractAnimation::finished, this, [this] {
            Q_EMIT scrollingChanged();
            // The end may have moved while the list laid out rows on the way.
            pinToEnd();
        });
        connect(m_animation.get(), &QAbstractAnimation::stateChanged, this, [this] { Q_EMIT scrollingChanged(); });
    }
    Q_EMIT flickableChanged();
    geometryChanged();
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

void ChatScrollFollower::setIsAtBottom(bool value)
{
    if (m_isAtBottom == value)
        return;
    m_isAtBottom = value;
    Q_EMIT isAtBottomChanged();
}

void ChatScrollFollower::geometryChanged()
{
    if (!m_flickable || m_measuring)
        return;
    const double top = readReal("topMargin");
    const double total = readReal("contentHeight") + top + readReal("bottomMargin");
    const double offset = readReal("contentY") - (readReal("originY") - top);
    const double height = readReal("height");
    // A conversation opens at its end: the first time the list has a size
    // (rows made at no width would be laid out for nothing), before it lays
    // out any row at the top.
    if (!m_opened && height > 0 && readReal("width") > 0 && m_model) {
        m_opened = true;
        if (m_model->rowCount() > 0) {
            pinToEnd();
            return;
        }
    }
    const ChatScrollState next = chatscroll::snapshot(total, offset, height);
    if (next == m_state)
        return;
    const ChatScrollState before = m_state;
    m_state = next;
    const chatscroll::FollowStep step = chatscroll::follow(before, next);
    setIsAtBottom(step.isAtBottom);
    if (step.pinToEnd)
        pinToEnd();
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
            if (opened)
                pinToEnd();
            else
                animateToEnd(chatscroll::kNewMessageMs);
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
    // A list lays out its last rows first, then its content height is that of
    // those rows rather than its earlier estimate; its own positioning leaves
    // out the bottom margin.
    if (isListView(m_flickable)) {
        QMetaObject::invokeMethod(m_flickable, "positionViewAtEnd");
        QMetaObject::invokeMethod(m_flickable, "forceLayout");
    }
    m_flickable->setProperty("contentY", formulaEnd());
}

void ChatScrollFollower::scrollToLatest()
{
    animateToEnd(chatscroll::kScrollToLatestMs);
}

// Where contentY is with the end of the content at the visible bottom.
double ChatScrollFollower::endContentY()
{
    if (isListView(m_flickable)) {
        // The list knows its rows' true heights only near where it shows them:
        // let it find the end, then go back.
        // The geometry on the way there and back is not the reader's.
        const double from = readReal("contentY");
        m_measuring = true;
        QMetaObject::invokeMethod(m_flickable, "positionViewAtEnd");
        const double end = formulaEnd();
        m_flickable->setProperty("contentY", from);
        m_measuring = false;
        geometryChanged();
        return end;
    }
    return formulaEnd();
}

// The end as the geometry says now.
double ChatScrollFollower::formulaEnd() const
{
    const double top = readReal("originY") - readReal("topMargin");
    const double end = readReal("originY") + readReal("contentHeight") + readReal("bottomMargin") - readReal("height");
    return std::max(top, end);
}

void ChatScrollFollower::animateToEnd(int durationMs)
{
    if (!m_flickable || !m_animation)
        return;
    if (isListView(m_flickable))
        QMetaObject::invokeMethod(m_flickable, "forceLayout");
    m_animation->stop();
    const double to = endContentY();  // may pin first, when the layout grew the content
    const double from = readReal("contentY");
    if (qFuzzyCompare(from + 1, to + 1))
        return;
    m_animation->setDuration(durationMs);
    m_animation->setStartValue(from);
    m_animation->setEndValue(to);
    m_animation->start();
}
