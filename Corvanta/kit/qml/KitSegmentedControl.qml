pragma ComponentBehavior: Bound
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic

// A segmented control: its segments side by side on the selection grey, the
// chosen one raised on the control background with its title in semibold.
// A screen reader finds a tab list named `accessibleName`, one tab per
// segment with the chosen one selected; Tab reaches each segment, Space
// chooses it, and the focused one is ringed in the accent. Each segment is
// named `objectName` + "." + its title.
//
//     KitSegmentedControl {
//         accessibleName: qsTr("Filter"); titles: [qsTr("All"), qsTr("Uploads")]
//         current: browser.filter; onChosen: index => browser.filter = index
//     }
Rectangle {
    id: control

    property list<string> titles
    // The chosen segment's index.
    property int current: 0
    property string accessibleName

    // A segment was clicked (or Space pressed on it); `current` follows the owner.
    signal chosen(int index)

    implicitWidth: segments.implicitWidth + 4
    implicitHeight: segments.implicitHeight + 4
    radius: 8
    color: Theme.selectionBackground
    Accessible.role: Accessible.PageTabList
    Accessible.name: accessibleName

    Row {
        id: segments
        x: 2
        y: 2
        Repeater {
            model: control.titles
            delegate: AbstractButton {
                id: segment
                required property string modelData
                required property int index
                readonly property bool selected: control.current === index
                objectName: control.objectName + "." + modelData
                implicitWidth: label.implicitWidth + 24
                implicitHeight: 24
                checkable: true
                checked: selected
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData
                Accessible.selected: selected
                onClicked: control.chosen(index)
                background: Rectangle {
                    radius: 6
                    color: segment.selected ? Theme.controlBackground : "transparent"
                    border.width: segment.visualFocus ? 2 : 0
                    border.color: Theme.accentText
                }
                contentItem: Text {
                    id: label
                    text: segment.modelData
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: Theme.fontCallout
                    font.weight: segment.selected ? Font.DemiBold : Font.Normal
                    color: Theme.textPrimary
                }
            }
        }
    }
}
