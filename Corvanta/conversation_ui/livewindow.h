#pragma once

#include "rerun.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <limits>

// The one loop that keeps a window of live rows on the part of a list near
// the screen, for the markdown view's blocks and a table's body rows. Its view
// places the window when asked (place()); placing it makes views for the rows
// that come, which measure themselves, move the rows below and ask again:
// that request is taken in another pass of the loop, never nested in the one
// that caused it. The passes are bounded (kPasses): a window still asked for
// after them is placed at the next change that asks.
//
//     LiveWindow { id: window; onPlace: rows.setLiveRange(first, last) }
//     function updateWindow() { window.update() }
class LiveWindow : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    // The last row of a window that reaches the end of the list: the rows
    // that come after it (an answer streaming in) are live too.
    enum Row { ToTheEnd = std::numeric_limits<int>::max() };
    Q_ENUM(Row)

    // At most so many passes for one request: the rows the first pass makes
    // measure themselves, which can bring in the rows their heights uncover
    // (a second pass), and those a row or two more at the window's ends (a
    // third: the most the chat's tests take). A fourth is spare; more would be
    // a window that never settles.
    static constexpr int kPasses = 4;

    using QObject::QObject;

    // Places the window now, or, when asked while placing it, once more after.
    Q_INVOKABLE void update();

Q_SIGNALS:
    // The view places the window now.
    void place();

private:
    Rerun m_placing{kPasses};
};
