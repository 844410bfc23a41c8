#pragma once

#include "tablewheel.h"

#include <QtQml/qqmlregistration.h>
#include <QQuickItem>

// An area over a part of the conversation that scrolls sideways (a wide
// table): each turn of the wheel over it that goes sideways (tablewheel::
// sidewaysScroll(), with the swipe so far by the events' own timestamps)
// emits scrolled() and stops there; any other goes on to the conversation.
// A disabled area lets every turn go on.
class SidewaysWheelArea : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit SidewaysWheelArea(QQuickItem *parent = nullptr);

Q_SIGNALS:
    // How far to scroll the part sideways, in pixels (positive towards its start).
    void scrolled(double pixels);

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    tablewheel::Swipe m_swipe;
};
