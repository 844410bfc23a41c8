import Corvanta.Kit
import QtQuick

// The settings window. Its sections arrive with their own work; until then it
// is an empty window with its title. Hidden until the Settings command.
Window {
    objectName: "settingsWindow"
    title: "Corvanta Settings"
    width: 760
    height: 520
    minimumWidth: 640
    minimumHeight: 420
    visible: false
    color: "transparent"

    WindowBackground {
        anchors.fill: parent
    }
}
