#pragma once

// "Saved" in a form's header, for two seconds after a save the service took.
// The two seconds run on a TimerClock (a test moves it by hand); a later save
// starts its own two seconds, and clear() ends the notice at once (another save
// starting, a sign-out). The notice never holds the form: the form may be saved
// again while it shows.

#include "timerclock.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class SavedNotice {
public:
    static constexpr int kShownMs = 2000;

    QString text() const { return m_text; }
    // Shows "Saved" for kShownMs on `clock`; `ended` runs when it goes by itself.
    // The timer is a child of `owner`, so it goes with the form.
    void show(TimerClock &clock, QObject *owner, std::function<void()> ended);
    void clear();

private:
    QString m_text;
    QPointer<ClockTimer> m_timer;
};
