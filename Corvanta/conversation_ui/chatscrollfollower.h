#pragma once

// Keeping the end of the conversation in view.
//
// Three rules, on the list's geometry and its number of messages:
//   1. snapshot: after every geometry change the list is reduced to its content
//      height and whether its visible bottom is less than 80 px from the end;
//      the screen reacts only when that snapshot changes;
//   2. growth: when the content grew and the old snapshot was at the bottom, the
//      list jumps to the end at once (streamed text stays in view; a reader who
//      scrolled 80 px or more away is left alone);
//   3. new message: when the number of messages changes, the list scrolls to the
//      end with a 0.25 s ease-out, wherever the reader is; a conversation that
//      fills the empty list, or is there when the list is first shown, opens at
//      its end at once.
// "Scroll to latest" scrolls to the end with a 0.3 s ease-out.
//
// The rules are the pure functions below; ChatScrollFollower applies them to a
// Flickable or ListView in QML:
//
//     ListView { id: list; model: store.messages }
//     ChatScrollFollower { id: follower; flickable: list; model: store.messages }
//     Button { visible: !follower.isAtBottom; onClicked: follower.scrollToLatest() }

#include <QAbstractItemModel>
#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QPropertyAnimation>
#include <QQmlEngine>
#include <QQuickItem>

#include <memory>

struct ChatScrollState {
    double contentHeight = 0;
    bool atBottom = true;
    bool operator==(const ChatScrollState &) const = default;
};

namespace chatscroll {

inline constexpr double kBottomThreshold = 80;
inline constexpr int kNewMessageMs = 250;
inline constexpr int kScrollToLatestMs = 300;

// The snapshot of a scrolled list: `contentOffset` is how far the visible top is
// below the content's top. At the bottom when the rest below the visible bottom
// is less than 80 (80 itself is away from it).
ChatScrollState snapshot(double contentHeight, double contentOffset, double visibleHeight);

struct FollowStep {
    bool isAtBottom = true;  // the new value of the screen's flag
    bool pinToEnd = false;   // jump to the end now, without animation
    bool operator==(const FollowStep &) const = default;
};
// What a change of the snapshot from `before` to `after` does.
FollowStep follow(const ChatScrollState &before, const ChatScrollState &after);

// The ease-out of the scrolls: a cubic Bézier through (0.58, 1).
QEasingCurve easeOut();

}  // namespace chatscroll

class ChatScrollFollower : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The list: a Flickable, or a ListView (then its own positioning is used).
    Q_PROPERTY(QQuickItem *flickable READ flickable WRITE setFlickable NOTIFY flickableChanged)
    // The messages; a change of their number scrolls to the end.
    Q_PROPERTY(QAbstractItemModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(bool isAtBottom READ isAtBottom NOTIFY isAtBottomChanged)
    Q_PROPERTY(bool scrolling READ scrolling NOTIFY scrollingChanged)  // an animated scroll runs

public:
    explicit ChatScrollFollower(QObject *parent = nullptr);
    ~ChatScrollFollower() override;

    QQuickItem *flickable() const { return m_flickable; }
    void setFlickable(QQuickItem *flickable);
    QAbstractItemModel *model() const { return m_model; }
    void setModel(QAbstractItemModel *model);
    bool isAtBottom() const { return m_isAtBottom; }
    bool scrolling() const;
    const ChatScrollState &state() const { return m_state; }

    // The button's scroll: to the end, 0.3 s ease-out.
    Q_INVOKABLE void scrollToLatest();
    // To the end at once.
    Q_INVOKABLE void pinToEnd();

Q_SIGNALS:
    void flickableChanged();
    void modelChanged();
    void isAtBottomChanged();
    void scrollingChanged();

private Q_SLOTS:
    void geometryChanged();
    void countMayHaveChanged();
    void stopScrolling();

private:
    void animateToEnd(int durationMs);
    double endContentY();
    double formulaEnd() const;
    double readReal(const char *name) const;
    void setIsAtBottom(bool value);

    QPointer<QQuickItem> m_flickable;
    QPointer<QAbstractItemModel> m_model;
    QList<QMetaObject::Connection> m_flickableConnections;
    QList<QMetaObject::Connection> m_modelConnections;
    std::unique_ptr<QPropertyAnimation> m_animation;
    ChatScrollState m_state;
    bool m_isAtBottom = true;
    int m_count = 0;
    bool m_countQueued = false;
    bool m_measuring = false;
    bool m_opened = false;  // the list has been shown at its end once
};
