import Corvanta.ConversationUi
import Corvanta.Kit
import QtQuick

// A short message under a block's buttons, for an action that could not be
// done (a link that is not a web address): the
// kit's inline error, there for a few seconds after `show(text)`; `show("")`
// does nothing.
KitInlineError {
    id: notice

    property int duration: 5000

    function show(message) {
        if (!message)
            return
        text = message
        hideTimer.restart()
    }

    width: parent ? parent.width : implicitWidth
    pixelSize: Theme.fontFootnote

    Timer {
        id: hideTimer
        interval: notice.duration
        onTriggered: notice.text = ""
    }
}
