#pragma once

// A column for the rows of a list: its shown children one below the other,
// `spacing` apart, placed as soon as one of them is added, shown, hidden or
// resized, not at the next polish as Column places them. A list row built with
// it has its true height when the list places it, so the list never makes rows
// at a row's height before layout and then drops them.
//
// It places children as Column does: one that is hidden or has no width or no
// height takes no place and no spacing. Its implicit size is that of its
// children.
//
//     StackedColumn { width: parent.width; spacing: 12; Text { … } Repeater { … } }

#include "rerun.h"

#include <QtQml/qqmlregistration.h>
#include <QQuickItem>

class StackedColumn : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)

public:
    explicit StackedColumn(QQuickItem *parent = nullptr);
    ~StackedColumn() override;

    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);

Q_SIGNALS:
    void spacingChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void updatePolish() override;

private:
    void watch(QQuickItem *child);
    void layOut();
    void placeChildren();

    qreal m_spacing = 0;
    // Placing a child can resize another (a text that wraps once placed, a
    // row that fits its neighbour): each such change asks for a pass. The
    // chat's rows settle in one: every layout of a column in the chat view's,
    // find's and chat screen's tests took one pass, and none was cut. The
    // rest is room for columns nested in columns (a message nests three, a
    // code block in it a fourth), each settling its own before its parent's
    // next pass, and the bound stops a child that resizes itself whenever it
    // is moved, after a handful of passes rather than holding the thread.
    static constexpr int kLayoutPasses = 8;
    Rerun m_layout{kLayoutPasses};
};
