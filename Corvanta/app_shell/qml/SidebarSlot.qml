import QtQuick

// The component of an empty place in the sidebar's list (its header and its
// footer) that the sidebar fills with items of its own; each place is as tall
// as what it holds. Declared here, in a file whose components are not bound to
// their document, because Qt 6.4's list views make their header and footer
// outside the context of the file that declares them.
QtObject {
    readonly property Component place: Item {
        implicitHeight: childrenRect.height
    }
}
