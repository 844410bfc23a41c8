import QtQuick

// An empty place in the sidebar's list (its header or its footer) that the
// sidebar fills with items of its own: as tall as what it holds.
Item {
    implicitHeight: childrenRect.height
}
