import Corvanta.MattersVault
import QtQuick

// Where a column takes a card: only drags of the board's private type whose
// source is a conversation card. Text dragged in from another application (or
// anything else) is not taken.
DropArea {
    id: area

    required property MattersBoard board

    signal cardDropped(SessionCard card, var drop)

    keys: area.board ? [area.board.conversationMimeType] : []  // the board goes first as the screen is left
    onDropped: drop => {
        const card = drop.source as SessionCard
        if (card)
            area.cardDropped(card, drop)
    }
}
