import Corvanta.Kit
import QtQuick
import QtQuick.Layouts

// A rounded card around any content: the control background with a one-point
// separator border, over a soft shadow (`shadow: false` for none). It takes the
// full width offered. The content is a column inset by `padding` on every side,
// `spacing` apart; the card grows to fit it, and where a layout makes the card
// taller (cards side by side in a row), the column gets the height too, so an
// `Item { Layout.fillHeight: true }` in it pushes what follows to the bottom.
//
//     BrandCard { padding: 20; KitText { text: qsTr("Your plan") } KitText { text: facts.planTitle } }
Item {
    id: root

    property real padding: 16
    property real spacing: 14
    property real cornerRadius: 12
    property bool shadow: true
    default property alias content: column.data

    width: parent ? parent.width : implicitWidth
    implicitWidth: column.implicitWidth + 2 * padding
    implicitHeight: column.implicitHeight + 2 * padding
    Layout.fillWidth: true

    BrandShadow {
        anchors.fill: parent
        visible: root.shadow
        radius: root.cornerRadius
        offset: 1.5
        strength: Theme.dark ? 0.10 : 0.025
    }

    CardShape {
        anchors.fill: parent
        radius: root.cornerRadius
        color: Theme.controlBackground
        borderWidth: 1
        borderColor: Theme.separator
    }

    ColumnLayout {
        id: column
        x: root.padding
        y: root.padding
        width: Math.max(0, root.width - 2 * root.padding)
        height: Math.max(implicitHeight, root.height - 2 * root.padding)
        spacing: root.spacing
    }
}
