import Corvanta.DashboardBilling
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The referral programme: the user's code, the progress towards the reward,
// the ways to share an invitation and, for a user without a referrer, the form
// to attach one. A failed load shows in a banner above the page.
Item {
    id: root

    required property ReferralStore referrals

    objectName: "screen.referrals"
    Accessible.role: Accessible.Pane
    Accessible.name: qsTr("Briefcase")

    ReferralFacts {
        id: facts
        store: root.referrals
    }

    Component.onCompleted: referrals.startLoad()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ErrorBanner {
            objectName: "referrals.banner"
            Layout.fillWidth: true
            message: root.referrals.lastError
            retry: () => root.referrals.startLoad()
            onDismiss: root.referrals.clearLastError()
        }

        Flickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: column.implicitHeight + 64
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            FocusInView.enabled: true

            ColumnLayout {
                id: column
                x: 32
                y: 32
                width: Math.min(900, scroller.width - 64)
                spacing: 24

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    KitText {
                        text: qsTr("REFER A COLLEAGUE")
                        font.pixelSize: Theme.fontCaption
                        font.weight: Font.Bold
                        font.letterSpacing: 0.5
                        color: Theme.textSecondary
                    }
                    Text {
                        objectName: "referrals.heading"
                        // The brand's blue as text: paler in the dark, to read on it.
                        text: qsTr("Briefcase ") + "<font color=\"" + Theme.accentText + "\">2.0</font>"
                        textFormat: Text.StyledText
                        font.pixelSize: Theme.fontLargeTitle
                        font.weight: Font.Bold
                        color: Theme.textPrimary
                        Accessible.role: Accessible.Heading
                        Accessible.name: qsTr("Briefcase 2.0")
                    }
                    KitText {
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: qsTr("Earn a month of free tokens for every colleague who subscribes. When ten of them stay paid for six months, the AirPods Pro 3 ship to you.")
                        color: Theme.textSecondary
                    }
                }

                // Loading the first time.
                RowLayout {
                    objectName: "referrals.loading"
                    visible: !facts.hasSummary && root.referrals.isLoading
                    spacing: 8
                    BusyIndicator {
                        running: parent.visible
                        implicitWidth: 18
                        implicitHeight: 18
                    }
                    KitText {
                        text: qsTr("Loading briefcase…")
                        color: Theme.textSecondary
                    }
                }

                // The summary could not load: say so, with the reason and Retry.
                KitInlineError {
                    objectName: "referrals.loadFailed"
                    visible: Kit.listBody(facts.hasSummary ? 1 : 0, facts.hasSummary,
                                          root.referrals.loadFailure !== "") === Kit.Failed
                             && !root.referrals.isLoading
                    Layout.fillWidth: true
                    Layout.topMargin: 24
                    boxed: true
                    heading: qsTr("Couldn't load your briefcase.")
                    text: root.referrals.loadFailure
                    pixelSize: Theme.fontFootnote
                    KitSmallButton {
                        objectName: "referrals.retry"
                        text: qsTr("Retry")
                        onClicked: root.referrals.startLoad()
                    }
                }

                BrandCard {
                    objectName: "referrals.card"
                    visible: facts.hasSummary
                    Layout.fillWidth: true
                    padding: 16
                    cornerRadius: 12
                    shadow: true

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 20

                        RowLayout {
                            spacing: 8
                            Icon {
                                name: "gift"
                                size: 16
                                color: Theme.accent
                            }
                            KitText {
                                text: qsTr("Refer a colleague")
                                font.pixelSize: Theme.fontSubheadline
                                font.weight: Font.DemiBold
                            }
                        }

                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 8
                            KitText {
                                text: qsTr("YOUR REFERRAL CODE")
                                font.pixelSize: Theme.fontCaption
                                font.weight: Font.Bold
                                font.letterSpacing: 0.5
                                color: Theme.textSecondary
                            }
                            Row {
                                visible: facts.hasCode
                                spacing: 0
                                KitSelectableText {
                                    objectName: "referrals.codePrefix"
                                    text: "VARO-"
                                    wrapMode: TextEdit.NoWrap
                                    font.pixelSize: Theme.fontLargeTitle
                                    font.weight: Font.DemiBold
                                    font.family: "DejaVu Sans Mono"
                                    color: Theme.accentText
                                }
                                KitSelectableText {
                                    objectName: "referrals.code"
                                    text: facts.codeRest
                                    wrapMode: TextEdit.NoWrap
                                    font.pixelSize: Theme.fontLargeTitle
                                    font.weight: Font.DemiBold
                                    font.family: "DejaVu Sans Mono"
                                    Accessible.name: qsTr("Your referral code: VARO-%1").arg(facts.codeRest)
                                }
                            }
                            KitText {
                                visible: !facts.hasCode
                                Layout.fillWidth: true
                                wrapMode: Text.Wrap
                                text: qsTr("Code not yet generated. Try refreshing in a moment.")
                                color: Theme.textSecondary
                            }
                        }

                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 8
                            BrandPill {
                                objectName: "referrals.progressPill"
                                text: facts.pillText
                                foreground: facts.unlocked ? Theme.successText : Theme.warningText
                                background: facts.unlocked ? Theme.successWash : Theme.warningWash
                            }
                            ProgressBar {
                                objectName: "referrals.progress"
                                visible: !facts.unlocked
                                Layout.fillWidth: true
                                from: 0
                                to: 1
                                value: facts.progress
                                Accessible.name: facts.pillText
                                background: Rectangle {
                                    implicitHeight: 6
                                    radius: 3
                                    color: Theme.accentTint
                                }
                                contentItem: Item {
                                    implicitHeight: 6
                                    Rectangle {
                                        width: parent.width * facts.progress
                                        height: parent.height
                                        radius: 3
                                        color: Theme.accent
                                    }
                                }
                            }
                        }

                        KitPrimaryButton {
                            objectName: "referrals.confirmDelivery"
                            visible: facts.unlocked
                            fullWidth: true
                            title: qsTr("Confirm your delivery address")
                            iconName: "shippingbox"
                            onClicked: facts.confirmDelivery()
                        }

                        RowLayout {
                            visible: facts.showShareButtons
                            Layout.fillWidth: true
                            spacing: 12
                            // Two equal halves, whichever label Copy shows.
                            KitPrimaryButton {
                                objectName: "referrals.copyInvite"
                                fullWidth: true
                                Layout.preferredWidth: 1
                                title: facts.copied ? qsTr("Copied") : qsTr("Copy invite message")
                                iconName: facts.copied ? "checkmark" : "doc.on.doc"
                                onClicked: facts.copyInvite()
                            }
                            KitSecondaryButton {
                                objectName: "referrals.emailInvite"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                text: qsTr("Email this")
                iconName: "envelope"
                                onClicked: facts.emailInvite()
                            }
                        }

                        // The reward as the header states it: each colleague who
                        // subscribes earns a month of free tokens.
                        KitText {
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                            text: qsTr("When ten of the colleagues you invite stay paid for six months, the AirPods Pro 3 ship to you.")
                            color: Theme.textSecondary
                        }

                        BrandDivider {
                            visible: facts.showAttach
                            Layout.fillWidth: true
                        }
                        RetroGraceWidget {
                            id: retro
                            visible: facts.showAttach
                            Layout.fillWidth: true
                            store: root.referrals
                        }
                        KitText {
                            objectName: "referrals.retroAccepted"
                            visible: retro.form.accepted
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                            text: qsTr("Code accepted. Your colleague is now your referrer.")
                            font.pixelSize: Theme.fontCallout
                            color: Theme.success
                            Accessible.role: Accessible.AlertMessage
                        }
                    }
                }
            }
        }
    }
}
