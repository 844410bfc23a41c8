#pragma once

// One optional part of a layout: the object its `delegate` makes while
// `active` holds, destroyed when `active` goes false. An item is placed among
// the OptionalItem's own parent's children where the OptionalItem stands (as a
// Repeater of zero or one places its item); a popup or another object is only
// made and owned. It costs an empty item while inactive, where a Repeater keeps a
// delegate model of its own whether it makes anything or not: a list row with
// many parts that seldom show stays small.
//
//     StackedColumn {
//         OptionalItem {
//             active: bubble.showsThinking
//             ThinkingBlock { width: items.width; thoughts: bubble.thinking }
//         }
//         MarkdownView { … }
//     }
//
// The delegate is made in the context it was declared in, so a bound inline
// component (ComponentBehavior: Bound) reads the ids around it.

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>

class OptionalItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QQmlComponent *delegate READ delegate WRITE setDelegate NOTIFY delegateChanged)
    Q_PROPERTY(QObject *object READ object NOTIFY objectChanged)
    Q_CLASSINFO("DefaultProperty", "delegate")

public:
    explicit OptionalItem(QQuickItem *parent = nullptr);
    ~OptionalItem() override;

    bool active() const { return m_active; }
    void setActive(bool active);
    QQmlComponent *delegate() const { return m_delegate; }
    void setDelegate(QQmlComponent *delegate);
    QObject *object() const { return m_object; }

Q_SIGNALS:
    void activeChanged();
    void delegateChanged();
    void objectChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void sync();
    void release();

    bool m_active = false;
    bool m_making = false;
    QPointer<QQmlComponent> m_delegate;
    QPointer<QObject> m_object;
};
