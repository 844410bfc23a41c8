import Corvanta.Kit
import QtQuick
import QtQuick.Layouts

// A one-point rule in the separator colour, as wide as offered.
Rectangle {
    width: parent ? parent.width : implicitWidth
    implicitHeight: 1
    height: 1
    color: Theme.separator
    Layout.fillWidth: true
    Layout.preferredHeight: 1
    Accessible.ignored: true
}
