import Corvanta.Accounts
import Corvanta.DashboardBilling
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The account on one page: the welcome header, the plan, usage and
// next-payment tiles, the profile beside the recent conversations, the billing
// details and the invoices. The conversation list's errors show in a banner
// above the page. Coming on screen refreshes the usage figures; each card
// loads its own store.
Item {
    id: root

    required property AuthStore auth
    required property UsageStore usage
    required property SessionListStore sessionList
    required property BillingStore billing
    required property InvoiceStore invoices

    signal openChatRequested(string sessionId)
    signal newChatRequested

    objectName: "screen.dashboard"
    Accessible.role: Accessible.Pane
    Accessible.name: qsTr("Dashboard")

    DashboardFacts {
        id: facts
        auth: root.auth
        usage: root.usage
        sessionList: root.sessionList
    }

    Component.onCompleted: usage.startRefresh()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ErrorBanner {
            objectName: "dashboard.banner"
            Layout.fillWidth: true
            message: root.sessionList.lastError
            retry: () => root.sessionList.reload()
            onDismiss: root.sessionList.clearLastError()
        }

        Flickable {
            id: scroller
            objectName: "dashboard.scroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: page.implicitHeight + 64
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            FocusInView.enabled: true

            ColumnLayout {
                id: page
                x: 32
                y: 32
                width: Math.min(1100, scroller.width - 64)
                spacing: 24

                DashboardHeader {
                    Layout.fillWidth: true
                    facts: facts
                }

                DashboardTiles {
                    Layout.fillWidth: true
                    facts: facts
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 24
                    ProfileInfoCard {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        auth: root.auth
                    }
                    RecentChatsCard {
                        Layout.fillWidth: false
                        Layout.preferredWidth: 360
                        Layout.alignment: Qt.AlignTop
                        facts: facts
                        onOpenChat: sessionId => root.openChatRequested(sessionId)
                        onNewChat: root.newChatRequested()
                    }
                }

                BillingDetailsCard {
                    Layout.fillWidth: true
                    billing: root.billing
                }

                BillingInvoicesCard {
                    Layout.fillWidth: true
                    invoices: root.invoices
                }
            }
        }
    }
}
