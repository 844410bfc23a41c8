#pragma once

// What the markdown view's two windowed models share: the block model's live
// blocks and a table's live body rows give their view only the rows near the
// screen, moving that window a step at a time. Both lay out their rows one
// below the other from their heights with a RowStack (rowstack.h).

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>

// A list model that shows a window of a longer list: rows windowFirst()
// to windowFirst() + windowCount() - 1 of it. Moving the window tells each step while it
// happens: rows go and come at the ends, and the rows both windows hold keep
// their views.
class LiveRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;

protected:
    qsizetype windowFirst() const { return m_first; }
    qsizetype windowCount() const { return m_count; }
    // Moves the window to rows `start` up to (not including) `end` of the longer list.
    void moveWindow(qsizetype start, qsizetype end);
    // The longer list gained `count` rows at `at`: the window keeps the rows
    // it holds, wherever they move, and takes in the new rows that come
    // between two of them, or at its ends when `taken`.
    void insertIntoList(qsizetype at, qsizetype count, bool taken);
    // The longer list is about to lose rows `at` to `at + count - 1`: those
    // the window holds leave it now, while they are there; then, once they
    // are gone, removedFromList moves the window's place with its rows.
    void leaveList(qsizetype at, qsizetype count);
    void removedFromList(qsizetype at, qsizetype count);
    // Rows `from` up to `to` of the longer list leave the window (called
    // between the begin and the end of their removal).
    virtual void leaving(qsizetype from, qsizetype to);

private:
    qsizetype m_first = 0;
    qsizetype m_count = 0;
};
