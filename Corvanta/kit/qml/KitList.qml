import Corvanta.Kit
import QtQuick

// A list whose rows hold controls (buttons, cards, links): Tab walks them, and
// a control that takes the focus scrolls into view. The list keeps no current
// row and leaves the arrow keys to the controls: a current row would be kept
// made wherever the reader is, and the arrow keys pressed on a focused control
// would move it and scroll the list back to its first rows.
ListView {
    currentIndex: -1
    keyNavigationEnabled: false
    FocusInView.enabled: true
}
