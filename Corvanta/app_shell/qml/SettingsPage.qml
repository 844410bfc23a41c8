import QtQuick.Layouts

// A settings page: its sections, top to bottom, below the page header.
ColumnLayout {
    Layout.fillWidth: true
    spacing: 18
}
