#pragma once

#include "records.h"

#include <QList>
#include <QString>
#include <QVariantMap>

// What the sidebar's "Matters" section holds: one group per active matter in
// the given order (its conversations in list order, possibly none), then the
// Unfiled group when some conversation has no matter. The note "No
// conversations yet." shows only when there are no matters at all and nothing
// is unfiled. Conversations filed under a matter that is not in the list are
// shown nowhere.
struct SidebarGroup {
    enum class Kind { Matter, Unfiled };
    Kind kind = Kind::Matter;
    QString id;  // the matter's id; empty for Unfiled
    QString title;
    QList<ChatSession> sessions;
    bool operator==(const SidebarGroup &) const = default;
};

struct SidebarContent {
    QList<SidebarGroup> groups;
    bool showEmptyNote = false;
    bool operator==(const SidebarContent &) const = default;
};

SidebarContent sidebarContent(const QList<ChatSession> &sessions, const QList<Matter> &activeMatters,
                              bool hasAnyMatter);

// For QML: {kind: "matter"|"unfiled", id, title, count, sessions: [{id, title,
// rowTitle, lastMessageAt}]}; lastMessageAt is undefined when absent.
QVariantMap groupValue(const SidebarGroup &group);
