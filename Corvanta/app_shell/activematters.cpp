#include "activematters.h"

#include <QHash>

#include <algorithm>

QList<Matter> activeMattersByRecency(const QList<ChatSession> &sessions, const QList<Matter> &matters)
{
    QHash<QString, QDateTime> latest;
    for (const ChatSession &session : sessions) {
        if (!session.matterId || !session.lastMessageAt)
            continue;
        const auto found = latest.constFind(*session.matterId);
        if (found == latest.cend() || *found < *session.lastMessageAt)
            latest.insert(*session.matterId, *session.lastMessageAt);
    }

    QList<Matter> active;
    for (const Matter &matter : matters)
        if (matter.status == u"active")
            active.append(matter);

    std::stable_sort(active.begin(), active.end(), [&latest](const Matter &a, const Matter &b) {
        const auto activityA = latest.constFind(a.id);
        const auto activityB = latest.constFind(b.id);
        const bool hasA = activityA != latest.cend();
        const bool hasB = activityB != latest.cend();
        if (hasA && hasB)
            return *activityA > *activityB;
        if (hasA != hasB)
            return hasA;
        return a.createdAt > b.createdAt;
    });
    return active;
}
