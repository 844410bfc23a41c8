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

    qreal m_spacing = 0;
    bool m_layingOut = false;
    bool m_again = false;
};
