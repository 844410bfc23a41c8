#pragma once

// What a screen shows for a list from the service: its rows, or in their place
// why there are none. Every list screen decides here (QML through
// Kit.listBody()), so a list that could not load never says it is empty.

#include <QString>
#include <QtGlobal>

namespace lists {

enum class Body {
    Rows,     // the list's rows
    Waiting,  // nothing has come yet: no load has ended
    Failed,   // the latest load failed: say so, with its sentence and Retry
    Empty,    // the list came and holds nothing: the screen's empty state
};

// Rows while there are any (a failed reload keeps them; its error shows in the
// banner); else Failed while the latest load failed; else Empty once a load
// (or the sample data) has brought the list; else Waiting.
constexpr Body body(qint64 count, bool listed, bool loadFailed)
{
    if (count > 0)
        return Body::Rows;
    if (loadFailed)
        return Body::Failed;
    return listed ? Body::Empty : Body::Waiting;
}

// A store's record of its list: whether it has come since sign-in, and why its
// latest load failed (empty unless it did): what body() is decided on.
struct State {
    bool listed = false;
    QString loadFailure;

    // Takes the new state; true when it differs, so the store tells its views once.
    bool set(bool nowListed, const QString &failure)
    {
        if (listed == nowListed && loadFailure == failure)
            return false;
        listed = nowListed;
        loadFailure = failure;
        return true;
    }
};

}  // namespace lists
