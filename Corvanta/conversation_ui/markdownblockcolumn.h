#pragma once

#include <QList>
#include <QQmlEngine>
#include <QQuickItem>

// A column for the blocks of a markdown text: its children top to bottom in
// their stacking order, `spacing` apart, each as wide as it chooses. Children
// that are hidden or have no height take no place (a Repeater among them).
//
// A child whose height or visibility changes says so with childChanged(): the
// column watches no child itself, as a connection to each of thousands of
// blocks would take more memory than their text.
//
// Unlike Column, which looks at every child whenever any one changes, it
// moves only the children below the first one that changed: while an answer
// streams in, only its last block grows, so a commit costs the same whether
// the answer above it holds ten blocks or ten thousand.
class MarkdownBlockColumn : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)

public:
    explicit MarkdownBlockColumn(QQuickItem *parent = nullptr);

    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);

    // `child` changed its height or visibility: it and the children below it
    // are placed again before the next frame.
    Q_INVOKABLE void childChanged(QQuickItem *child);

signals:
    void spacingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void updatePolish() override;

private:
    void invalidateAll();

    qreal m_spacing = 0;
    // The children as last placed, in order, and where the next child went
    // after each of them (a hidden child leaves it where it was).
    QList<QQuickItem *> m_placed;
    QList<qreal> m_next;
    qsizetype m_dirtyFrom = 0;  // m_placed.size() when nothing waits
    bool m_orderMayHaveChanged = true;
};
