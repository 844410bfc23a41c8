import Corvanta.Kit
import QtQuick
import QtQuick.Layouts

// Every brand component on the window background and canvas pattern, as the
// screens use them.
Item {
    id: gallery
    width: 760
    height: 860

    property int retries: 0
    property int dismissals: 0
    property int primaryClicks: 0
    property int backgroundClicks: 0
    property string longMessage: "The service could not load your matters. The connection to the research service "
        + "was interrupted while the board was loading, so the list below may be out of date. Check your network "
        + "connection and try again; if the problem persists, sign out and sign in again to refresh your session. "
        + "Nothing you typed has been lost: your draft stays in the input bar until you send it."

    WindowBackground {
        objectName: "windowBackground"
        anchors.fill: parent
    }
    MouseArea {
        anchors.fill: parent
        onClicked: gallery.backgroundClicks += 1
    }
    BrandCanvasPattern {
        objectName: "canvasPattern"
        anchors.fill: parent
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 8
        spacing: 12

        ErrorBanner {
            objectName: "bannerWithRetry"
            message: gallery.longMessage
            retry: () => gallery.retries += 1
            onDismiss: gallery.dismissals += 1
        }
        ErrorBanner {
            objectName: "bannerPlain"
            message: "Incorrect email or password."
            onDismiss: gallery.dismissals += 1
        }

        ColumnLayout {
            Layout.leftMargin: 32
            Layout.rightMargin: 32
            Layout.fillWidth: true
            spacing: 16

            BrandCard {
                objectName: "card"
                ColumnLayout {
                    objectName: "cardContent"
                    spacing: 4
                    KitText { text: "Refer a colleague"; font.pixelSize: 15; font.weight: Font.DemiBold }
                    KitText { text: "Short content stays at the leading edge."; color: Theme.textSecondary }
                }
            }

            Row {
                spacing: 8
                BrandPill { objectName: "pillPlain"; text: "NEW" }
                BrandPill {
                    objectName: "pillIcon"; text: "READY"; icon: "checkmark.circle.fill"
                    background: Theme.successTint; foreground: Theme.success
                }
                BrandPill { text: "PROCESSING"; icon: "hourglass"; background: Theme.warningTint; foreground: Theme.warning }
                BrandPill { text: "FAILED"; icon: "xmark.circle.fill"; background: Theme.dangerTint; foreground: Theme.danger }
                BrandPill { text: "PRO"; icon: "sparkles"; background: Theme.highlightWash; foreground: Theme.highlightText; bordered: true }
            }

            Row {
                spacing: 10
                KitPrimaryButton {
                    objectName: "primary"; title: "Next"; iconName: "chevron.right"
                    onClicked: gallery.primaryClicks += 1
                }
                KitSecondaryButton { objectName: "secondary"; title: "Back"; iconName: "chevron.left" }
                KitSecondaryButton { objectName: "destructive"; title: "Delete matter"; iconName: "trash"; destructive: true }
                KitPrimaryButton { title: "Disabled"; enabled: false }
            }

            KitPrimaryButton { objectName: "primaryFull"; title: "Submit"; iconName: "checkmark"; fullWidth: true }

            Row {
                spacing: 10
                KitSmallButton { objectName: "small"; text: "Open"; iconName: "eye"; tooltip: "Open the draft" }
                KitIconButton { objectName: "icon"; iconName: "xmark"; tooltip: "Close" }
                KitRoundButton { objectName: "round"; iconName: "paperclip"; tooltip: "Attach"; accessibleName: "Attach a document" }
                KitRoundButton { objectName: "roundProminent"; iconName: "arrow.up"; prominent: true; accessibleName: "Send" }
                KitRowButton { objectName: "row"; iconName: "trash"; tooltip: "Delete \u201CLease deed\u201D" }
                KitLinkButton { objectName: "link"; text: "Back to home" }
                KitLinkButton { objectName: "linkEmphasis"; text: "see policy"; emphasis: true; pixelSize: 11 }
            }

            BrandDivider { objectName: "divider" }

            Row {
                spacing: 14
                Repeater {
                    model: ["sparkle", "mic.fill", "doc.text", "paperclip", "hand.thumbsup", "hand.thumbsup.fill",
                            "speaker.wave.2.fill", "folder", "tray.full", "chart.bar.xaxis", "gift", "info.circle.fill",
                            "exclamationmark.triangle.fill", "checkmark.seal.fill", "BookOpen", "not.a.symbol"]
                    Icon { required property string modelData; name: modelData; size: 20; color: Theme.accent }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: swatches.implicitHeight + 16
                radius: 8
                color: Theme.surface
                Row {
                    id: swatches
                    x: 8; y: 8
                    spacing: 6
                    Repeater {
                        model: [Theme.accent, Theme.accentDeep, Theme.highlight, Theme.success, Theme.warning,
                                Theme.danger, Theme.accentWash, Theme.highlightWash, Theme.successWash,
                                Theme.warningWash, Theme.dangerWash, Theme.selectionBackground]
                        Rectangle { required property color modelData; width: 36; height: 24; radius: 4; color: modelData }
                    }
                }
            }

            Row {
                spacing: 8
                Repeater {
                    model: ["success", "accent", "danger", "highlight", "neutral"]
                    BrandPill {
                        required property string modelData
                        text: modelData.toUpperCase()
                        background: Theme.toneWash(modelData, Theme.dark)
                        foreground: Theme.toneColour(modelData, Theme.dark)
                    }
                }
            }

            RowLayout {
                spacing: 10
                BrandTextField {
                    implicitHeight: 34; placeholderText: "Search documents…"; Accessible.name: "Search documents"
                }
                BrandTextField { implicitHeight: 34; text: "Sharma MSA"; Accessible.name: "Matter title" }
                BrandTextField { implicitHeight: 34; text: "twelve"; invalid: true; Accessible.name: "Years of practice" }
            }

            KitText { text: "Primary text"; font.pixelSize: 13 }
            KitText { text: "Secondary text"; color: Theme.textSecondary }
            KitText { text: "Tertiary text"; color: Theme.textTertiary }
        }

        Item { Layout.fillHeight: true }
    }
}
