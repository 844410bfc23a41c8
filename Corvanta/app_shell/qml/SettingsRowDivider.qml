import Corvanta.Kit
import QtQuick
import QtQuick.Layouts

// The line between two rows of a settings section.
Rectangle {
    Layout.fillWidth: true
    implicitHeight: 1
    color: Theme.separator
    opacity: 0.7
}
