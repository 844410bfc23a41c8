import Corvanta.Accounts
import Corvanta.AppShell
import Corvanta.Kit
import QtQuick
import QtQuick.Layouts

// The Notifications page: the research-complete alert.
SettingsPage {
    id: root

    required property SettingsController settings

    FormSection {
        title: qsTr("Alerts")
        SettingsSwitchRow {
            objectName: "settings.notifications.researchComplete"
            title: qsTr("Research complete")
            caption: qsTr("Notify me when a long-running research task finishes.")
            checked: Preferences.notifyOnComplete
            onToggled: Preferences.notifyOnComplete = checked
        }
    }
}
