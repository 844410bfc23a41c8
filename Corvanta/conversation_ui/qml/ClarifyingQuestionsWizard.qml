pragma ComponentBehavior: Bound

import Corvanta.ChatEngine
import Corvanta.ConversationUi
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// The agent's clarifying questions, one at a time: single choice (radio rows)
// or several (check boxes), with an "Other" answer where allowed. "Next" moves
// on only over an answered question; "Submit" on the last hands the answers
// over once through `submitted(responses)` (a list of {id, selected, other?}).
// "Cancel" emits `cancelled()`.
//
//     ClarifyingQuestionsWizard {
//         bundle: bubble.clarifyingBundle   // a clarifyingBundle
//         turnID: message.turnID ?? ""
//         onSubmitted: responses => store.submitClarifyingAnswers(turnID, responses)
//         onCancelled: store.dismissClarifyingQuestions(turnID)
//     }
//
// The wizard's answers live as long as the item: show it through a Loader that
// is active while the bundle is not dismissed, so a failed submit that brings
// the questions back starts afresh. Without a turn id no store can dismiss the
// questions, so Cancel and Submit then put the wizard away themselves.
Item {
    id: root

    property clarifyingBundle bundle
    property string turnID: ""
    readonly property alias wizardState: wizard

    signal submitted(var responses)
    signal cancelled

    objectName: "chat.clarifying.wizard"
    visible: wizard.count > 0 && !wizard.closed
    width: parent ? parent.width : implicitWidth
    implicitWidth: 520
    implicitHeight: visible ? column.implicitHeight + 32 : 0
    Accessible.role: Accessible.Grouping
    Accessible.name: qsTr("Clarifying questions")

    ClarifyingWizard {
        id: wizard
        bundle: root.bundle
        turnID: root.turnID
        onSubmitted: responses => root.submitted(responses)
        onCancelled: root.cancelled()
    }

    // The glass: a translucent fill under the highlight wash.
    Rectangle {
        anchors.fill: parent
        radius: 14
        color: Theme.glass
    }
    Rectangle {
        anchors.fill: parent
        radius: 14
        color: Theme.highlightWash
        border.width: 1
        border.color: Theme.highlightBorder
    }

    Column {
        id: column
        x: 16
        y: 16
        width: root.width - 32
        spacing: 14

        // The context of the questions, on the first question only.
        Rectangle {
            objectName: "chat.clarifying.context"
            visible: wizard.showsContext
            width: column.width
            height: contextRow.implicitHeight + 20
            radius: 10
            color: Theme.highlightInset

            Row {
                id: contextRow
                x: 10
                y: 10
                width: parent.width - 20
                spacing: 8

                Icon {
                    name: "bubble.left.and.bubble.right.fill"
                    size: 13
                    weight: Font.DemiBold
                    color: Theme.highlight
                }
                KitText {
                    width: contextRow.width - 21
                    text: wizard.context
                    font.pixelSize: Theme.fontCallout
                    color: Theme.textSecondary
                    wrapMode: Text.Wrap
                }
            }
        }

        // Progress: "Question 2 of 5", "40%" and the bar.
        Column {
            width: column.width
            spacing: 6

            Item {
                width: column.width
                implicitHeight: progressText.implicitHeight

                KitText {
                    id: progressText
                    objectName: "chat.clarifying.progress"
                    text: wizard.progressText
                    font.pixelSize: Theme.fontFootnote
                    color: Theme.textSecondary
                }
                KitText {
                    objectName: "chat.clarifying.percent"
                    anchors.right: parent.right
                    text: wizard.percentText
                    font.pixelSize: Theme.fontFootnote
                    font.weight: Font.DemiBold
                    color: Theme.highlight
                }
            }
            Rectangle {
                objectName: "chat.clarifying.bar"
                width: column.width
                height: 4
                radius: 2
                color: Theme.highlightTrack
                Accessible.role: Accessible.ProgressBar
                Accessible.name: wizard.progressText

                Rectangle {
                    width: parent.width * wizard.progress
                    height: parent.height
                    radius: 2
                    color: Theme.highlight
                }
            }
        }

        KitText {
            objectName: "chat.clarifying.question"
            visible: wizard.hasQuestion
            width: column.width
            text: wizard.questionText
            font.pixelSize: Theme.fontSubheadline
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }

        // The answers of the current question.
        Column {
            visible: wizard.hasQuestion
            width: column.width
            spacing: 6

            KitText {
                objectName: "chat.clarifying.unsupported"
                visible: wizard.kind === "unsupported"
                text: wizard.unsupportedText
                font.pixelSize: Theme.fontFootnote
                color: Theme.textTertiary
            }

            Repeater {
                model: wizard.kind === "single" || wizard.kind === "multi" ? wizard.options : []

                ChoiceRow {
                    required property string modelData
                    required property int index
                    objectName: "chat.clarifying.option." + index
                    width: column.width
                    text: modelData
                    multi: wizard.kind === "multi"
                    chosen: wizard.optionChosen[index] === true
                    onClicked: {
                        if (multi)
                            wizard.setOptionTicked(index, !chosen)
                        else
                            wizard.chooseOption(index)
                    }
                }
            }

            ChoiceRow {
                objectName: "chat.clarifying.other"
                visible: wizard.allowOther && (wizard.kind === "single" || wizard.kind === "multi")
                width: column.width
                text: qsTr("Other")
                multi: wizard.kind === "multi"
                chosen: wizard.otherChosen
                onClicked: {
                    if (multi)
                        wizard.setOtherTicked(!chosen)
                    else
                        wizard.chooseOther()
                }
            }

            BrandTextField {
                id: otherField
                objectName: "chat.clarifying.otherText"
                visible: wizard.allowOther && wizard.otherChosen
                x: 28
                width: column.width - 28
                text: wizard.otherText
                placeholderText: qsTr("Please specify\u2026")
                ringColour: Theme.highlight
                topPadding: 8
                bottomPadding: 8
                onTextEdited: wizard.setOtherText(text)
                Accessible.name: qsTr("Other answer")
            }
        }

        BrandDivider {
            width: column.width
        }

        Item {
            width: column.width
            implicitHeight: primaryButton.implicitHeight

            KitSecondaryButton {
                objectName: "chat.clarifying.cancel"
                title: qsTr("Cancel")
                onClicked: wizard.cancel()
            }
            Row {
                anchors.right: parent.right
                spacing: 8

                KitSecondaryButton {
                    objectName: "chat.clarifying.back"
                    visible: wizard.canGoBack
                    title: qsTr("Back")
                    iconName: "chevron.left"
                    onClicked: wizard.back()
                }
                KitPrimaryButton {
                    id: primaryButton
                    objectName: "chat.clarifying.primary"
                    title: wizard.primaryTitle
                    iconName: wizard.primaryIcon
                    enabled: wizard.primaryEnabled
                    onClicked: wizard.primary()
                }
            }
        }
    }

    // One choice: a radio symbol for a single choice, a check box for several.
    component ChoiceRow: T.AbstractButton {
        id: choice

        property bool multi: false
        property bool chosen: false

        implicitHeight: choiceRow.implicitHeight + 8
        focusPolicy: Qt.TabFocus
        Accessible.role: multi ? Accessible.CheckBox : Accessible.RadioButton
        Accessible.name: text
        Accessible.checkable: true
        Accessible.checked: chosen

        contentItem: Item {}

        Row {
            id: choiceRow
            y: 4
            width: choice.width
            spacing: 8

            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: choice.multi ? (choice.chosen ? "checkmark.square.fill" : "square")
                                   : (choice.chosen ? "largecircle.fill.circle" : "circle")
                size: 14
                color: choice.chosen ? Theme.highlight : Theme.textSecondary
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: choiceRow.width - 22
                text: choice.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.fontBody
                color: Theme.textPrimary
            }
        }

        Rectangle {
            anchors.fill: parent
            anchors.margins: -2
            radius: 5
            color: "transparent"
            border.width: choice.visualFocus ? 2 : 0
            border.color: Theme.highlight
        }
    }
}
