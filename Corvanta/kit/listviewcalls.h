#pragma once

// A ListView's methods, called from C++. QQuickListView (and QQuickGridView,
// which has the same ones from QQuickItemView) is private to Qt, so they are
// called by name through the view's meta-object, here and nowhere else: a
// method a new Qt renames or drops fails in this one place, and
// missingMethods() names it, which a test checks against Qt's ListView. Each
// call on an object that is no such view does nothing.

#include <QStringList>
#include <QtGlobal>

class QObject;
class QQuickItem;

namespace listview {

// Whether `object` is a ListView or a GridView.
bool is(const QObject *object);
// Lays out the rows the view's geometry calls for now, not at the next frame.
void forceLayout(QObject *view);
// Lays the view out from its last row up, at its end.
void positionViewAtEnd(QObject *view);
// Lays the view out from its first row down, at its start.
void positionViewAtBeginning(QObject *view);
// The row at `index`, if the view has made it.
QQuickItem *itemAtIndex(QObject *view, int index);
// The index of the made row at (x, y) in the view's content, or -1.
int indexAt(QObject *view, qreal x, qreal y);

// The methods called here that `view` lacks (none for a ListView of the Qt
// this was built with).
QStringList missingMethods(const QObject *view);

}  // namespace listview
