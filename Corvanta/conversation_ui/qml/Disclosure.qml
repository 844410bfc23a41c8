import Corvanta.ConversationUi
import Corvanta.Kit
import QtQuick
import QtQuick.Templates as T

// The header of a collapsible section: a chevron that turns down while open,
// then an optional symbol and the label. Clicking anywhere on it toggles
// `expanded`; Space and Return do the same when it has the focus.
T.AbstractButton {
    id: control

    property bool expanded: false
    property string label
    property string iconName: ""
    property color iconColour: textColour
    property color textColour: Theme.textSecondary
    property real fontSize: 13
    property int fontWeight: Font.DemiBold
    property bool italic: false

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight + 4
    focusPolicy: Qt.TabFocus
    onClicked: expanded = !expanded

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.description: expanded ? qsTr("Expanded") : qsTr("Collapsed")

    contentItem: Item {}

    Row {
        id: row
        y: 2
        spacing: 6

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron.right"
            size: Math.round(control.fontSize * 0.8)
            weight: Font.Bold
            color: Theme.textTertiary
            rotation: control.expanded ? 90 : 0
            Behavior on rotation {
                enabled: !Blocks.reduceMotion
                NumberAnimation { duration: 150; easing.type: Easing.InOutQuad }
            }
        }
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.iconName !== ""
            name: control.iconName
            size: control.fontSize
            weight: control.fontWeight
            color: control.iconColour
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, Math.min(implicitWidth, control.width - x))
            text: control.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: control.textColour
            font.pixelSize: control.fontSize
            font.weight: control.fontWeight
            font.italic: control.italic
        }
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: -2
        radius: 4
        color: "transparent"
        border.width: control.visualFocus ? 2 : 0
        border.color: Theme.accentText
    }
}
