#pragma once

// The conversation list as a refresh brings it, for the benchmarks of the
// screens that show conversations.

#include "json.h"
#include "records.h"
#include "screenbench.h"
#include "sessionliststore.h"
#include "wiretypes.h"

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QList>

namespace screenbench {

// `list` as the service's board answer brings it (boardOf) and the session
// list takes it in (decoded): grouped by matter, every text decoded anew (so it shares none with the
// list the store holds), a matter's id and title once for all its
// conversations, the rest as SessionListStore::sessionsFromBoard makes it.
inline BoardResponse boardOf(const QList<ChatSession> &list)
{
    BoardResponse board;
    QHash<QString, qsizetype> columns;  // matter id -> its place in board.matters
    for (const ChatSession &session : list) {
        BoardResponse::BoardSession card{.sessionId = fresh(session.id),
                                         .title = fresh(session.title),
                                         .lastMessageAt = session.lastMessageAt,
                                         .messageCount = session.messageCount};
        if (!session.matterId) {
            board.unassigned.sessions.append(std::move(card));
            continue;
        }
        auto column = columns.constFind(*session.matterId);
        if (column == columns.cend()) {
            column = columns.insert(*session.matterId, board.matters.size());
            board.matters.append({.id = fresh(*session.matterId), .title = fresh(session.matterTitle)});
        }
        board.matters[*column].sessions.append(std::move(card));
    }
    return board;
}

// The bytes of the board answer that brings `list`, as the service sends them.
inline QByteArray boardAnswer(const QList<ChatSession> &list)
{
    return QJsonDocument(json::encode(boardOf(list)).toObject()).toJson();
}

inline QList<ChatSession> decoded(const QList<ChatSession> &list)
{
    return SessionListStore::sessionsFromBoard(boardOf(list));
}

}  // namespace screenbench
