import Corvanta.Kit
import QtQuick

// Says that a link, mail or file could not be opened (no web browser, no mail
// program, no viewer for the type) and offers to copy it. It shows itself
// whenever LinkOpener reports such a failure; one of these sits in the main
// window, and no view says it again.
KitAlert {
    id: alert

    readonly property bool failing: LinkOpener.failedLink !== ""

    objectName: "linkFailure"
    heading: LinkOpener.failureTitle
    message: LinkOpener.failureMessage
    onFailingChanged: failing ? open() : close()
    Component.onCompleted: if (failing) open()
    onClosed: LinkOpener.dismissFailure()
    defaultButton: okAnswer

    KitAlertButton {
        objectName: "linkFailure.copy"
        text: LinkOpener.copyTitle
        onClicked: {
            LinkOpener.copyFailedLink()
            alert.close()
        }
    }
    KitAlertButton {
        id: okAnswer
        objectName: "linkFailure.ok"
        text: qsTr("OK")
        onClicked: alert.close()
    }
}
