#pragma once

// The conversation list as a refresh brings it, for the benchmarks of the
// screens that show conversations.

#include "records.h"
#include "screenbench.h"

#include <QList>

namespace screenbench {

// Every conversation decoded anew from the service's answer: it shares no
// text with the list the store holds.
inline QList<ChatSession> decoded(const QList<ChatSession> &list)
{
    QList<ChatSession> out;
    out.reserve(list.size());
    for (const ChatSession &session : list) {
        ChatSession copy = session;
        copy.id = fresh(session.id);
        copy.title = fresh(session.title);
        copy.matterId = fresh(session.matterId);
        copy.matterTitle = fresh(session.matterTitle);
        copy.agentType = fresh(session.agentType);
        out.append(std::move(copy));
    }
    return out;
}

}  // namespace screenbench
