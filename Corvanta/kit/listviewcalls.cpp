/*
 * Forwards each call to a view by method name, after is() has checked the object, so null or a
 * different kind of object is passed over. Calls with a result start from null or -1, which is
 * what the caller gets if nothing was invoked.
 */
#include "listviewcalls.h"

#include <QMetaObject>
#include <QQuickItem>

namespace listview {

namespace {

// Signatures must be in the meta-object's normalized form, without spaces or argument names. Add
// any method newly invoked below, or missingMethods() will not check it.
constexpr const char *kMethods[] = {"positionViewAtEnd()", "positionViewAtBeginning()", "forceLayout()",
                                    "itemAtIndex(int)", "indexAt(qreal,qreal)"};

}  // namespace

bool is(const QObject *object)
{
    return object && object->metaObject()->indexOfMethod("positionViewAtEnd()") >= 0;
}

void forceLayout(QObject *view)
{
    if (is(view))
        QMetaObject::invokeMethod(view, "forceLayout");
}

void positionViewAtEnd(QObject *view)
{
    if (is(view))
        QMetaObject::invokeMethod(view, "positionViewAtEnd");
}

void positionViewAtBeginning(QObject *view)
{
    if (is(view))
        QMetaObject::invokeMethod(view, "positionViewAtBeginning");
}

QQuickItem *itemAtIndex(QObject *view, int index)
{
    // Stays null for a negative index too, which is not passed on.
    QQuickItem *row = nullptr;
    if (is(view) && index >= 0)
        QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
    return row;
}

int indexAt(QObject *view, qreal x, qreal y)
{
    int index = -1;
    if (is(view))
        QMetaObject::invokeMethod(view, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, x), Q_ARG(qreal, y));
    return index;
}

QStringList missingMethods(const QObject *view)
{
    QStringList missing;
    for (const char *method : kMethods) {
        // A null view lacks every method, so the whole list comes back.
        if (!view || view->metaObject()->indexOfMethod(method) < 0)
            missing.append(QString::fromLatin1(method));
    }
    return missing;
}

}  // namespace listview
