import Corvanta.ConversationUi
import Corvanta.Kit
import QtQuick

// A markdown text as a column of blocks 12 apart: headings, paragraphs, list
// items, code, quotes, tables and rules. The text is parsed on the next turn of
// the event loop after it changes; while it streams in, only the blocks that
// changed are laid out again. Links open through LinkOpener (http and https only).
Item {
    id: view

    property alias text: blocks.text

    readonly property alias blockCount: blocks.count
    // The block model, for a view model that sets the text from C++.
    readonly property alias blocks: blocks
    // The system colour behind text views, for code.
    readonly property color textBackground: Theme.textBackground

    implicitHeight: column.implicitHeight

    MarkdownBlockModel {
        id: blocks

        linkColor: Theme.accent
        codeBackground: Theme.selectionBackground
        onLinkRefused: message => linkNotice.show(message)
    }

    Column {
        id: column
        width: view.width
        spacing: 12

        Repeater {
            model: blocks

            delegate: Loader {
                id: block

                required property int index
                required property int kind
                required property string content
                required property string marker
                required property string lang
                required property var headers
                required property var cells
                required property int columnCount
                required property string richText
                required property string plainText
                required property int fontSize
                required property int fontWeight
                required property int spaceAbove

                objectName: "markdown.block." + index
                width: column.width
                sourceComponent: {
                    switch (kind) {
                    case MarkdownBlockModel.Heading:
                        return headingView;
                    case MarkdownBlockModel.ListItem:
                        return listItemView;
                    case MarkdownBlockModel.Code:
                        return codeView;
                    case MarkdownBlockModel.Table:
                        return tableView;
                    case MarkdownBlockModel.Quote:
                        return quoteView;
                    case MarkdownBlockModel.ThematicBreak:
                        return breakView;
                    default:
                        return paragraphView;
                    }
                }

                Component {
                    id: headingView

                    Item {
                        implicitHeight: headingText.implicitHeight + block.spaceAbove

                        KitText {
                            id: headingText
                            y: block.spaceAbove
                            width: parent.width
                            text: block.richText
                            textFormat: Text.RichText
                            wrapMode: Text.Wrap
                            font.pixelSize: block.fontSize
                            font.weight: block.fontWeight
                            Accessible.role: Accessible.Heading
                            Accessible.name: block.plainText
                            onLinkActivated: link => blocks.openLink(link)
                        }
                    }
                }

                Component {
                    id: paragraphView

                    KitSelectableText {
                        text: block.richText
                        textFormat: TextEdit.RichText
                        Accessible.name: block.plainText
                        onLinkActivated: link => blocks.openLink(link)
                    }
                }

                Component {
                    id: listItemView

                    Item {
                        implicitHeight: Math.max(markerText.implicitHeight, itemText.implicitHeight)

                        KitText {
                            id: markerText
                            text: block.marker
                            color: Theme.textSecondary
                            Accessible.ignored: true
                        }
                        KitSelectableText {
                            id: itemText
                            x: markerText.implicitWidth + 8
                            width: parent.width - x
                            text: block.richText
                            textFormat: TextEdit.RichText
                            Accessible.name: block.marker + " " + block.plainText
                            onLinkActivated: link => blocks.openLink(link)
                        }
                    }
                }

                Component {
                    id: codeView

                    Column {
                        spacing: 4

                        KitText {
                            visible: block.lang !== ""
                            width: parent.width
                            leftPadding: 12
                            rightPadding: 12
                            text: block.lang
                            color: Theme.textTertiary
                            font.family: blocks.monospaceFamily
                            font.pixelSize: 11
                            elide: Text.ElideRight
                        }
                        Rectangle {
                            width: parent.width
                            height: codeText.implicitHeight + 24
                            radius: 8
                            color: view.textBackground
                            border.color: Theme.separator
                            border.width: 1

                            KitSelectableText {
                                id: codeText
                                x: 12
                                y: 12
                                width: parent.width - 24
                                text: block.content
                                font.family: blocks.monospaceFamily
                                font.pixelSize: 12
                                Accessible.name: block.content
                            }
                        }
                    }
                }

                Component {
                    id: quoteView

                    Item {
                        implicitHeight: quoteText.implicitHeight

                        Rectangle {
                            width: 3
                            height: parent.height
                            color: Theme.accent
                        }
                        KitSelectableText {
                            id: quoteText
                            x: 3 + 12
                            width: parent.width - x
                            text: block.richText
                            textFormat: TextEdit.RichText
                            color: Theme.textSecondary
                            font.italic: true
                            Accessible.name: block.plainText
                            onLinkActivated: link => blocks.openLink(link)
                        }
                    }
                }

                Component {
                    id: tableView

                    MarkdownTable {
                        headers: block.headers
                        cells: block.cells
                        columnCount: block.columnCount
                        layout: blocks
                    }
                }

                Component {
                    id: breakView

                    Item {
                        implicitHeight: 6 + 1 + 6

                        Rectangle {
                            y: 6
                            width: parent.width
                            height: 1
                            color: Theme.separator
                        }
                    }
                }
            }
        }

        // Why a link of the text did not open (not a web address, no browser).
        InlineNotice {
            id: linkNotice
            objectName: "markdown.linkNotice"
        }
    }
}
