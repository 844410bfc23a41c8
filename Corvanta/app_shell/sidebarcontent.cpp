#include "sidebarcontent.h"

#include "shelltext.h"

#include <QCoreApplication>
#include <QHash>
#include <QVariantList>

SidebarContent sidebarContent(const QList<ChatSession> &sessions, const QList<Matter> &activeMatters, bool hasAnyMatter)
{
    SidebarContent content;
    content.groups.reserve(activeMatters.size() + 1);
    QHash<QString, qsizetype> groupOfMatter;
    groupOfMatter.reserve(activeMatters.size());
    for (const Matter &matter : activeMatters) {
        groupOfMatter.insert(matter.id, content.groups.size());
        content.groups.append(
            SidebarGroup{.kind = SidebarGroup::Kind::Matter, .id = matter.id, .title = matter.title, .sessions = {}});
    }
    SidebarGroup unfiled{.kind = SidebarGroup::Kind::Unfiled,
                         .id = {},
                         .title = QCoreApplication::translate("SidebarContent", "Unfiled"),
                         .sessions = {}};
    for (const ChatSession &session : sessions) {
        if (!session.matterId) {
            unfiled.sessions.append(session);
            continue;
        }
        const auto group = groupOfMatter.constFind(*session.matterId);
        if (group != groupOfMatter.cend())
            content.groups[*group].sessions.append(session);
    }
    const bool anyUnfiled = !unfiled.sessions.isEmpty();
    if (anyUnfiled)
        content.groups.append(std::move(unfiled));
    content.showEmptyNote = !hasAnyMatter && !anyUnfiled;
    return content;
}

QVariantMap groupValue(const SidebarGroup &group)
{
    QVariantList rows;
    rows.reserve(group.sessions.size());
    for (const ChatSession &session : group.sessions) {
        rows.append(QVariantMap{
            {QStringLiteral("id"), session.id},
            {QStringLiteral("title"), session.title},
            {QStringLiteral("rowTitle"), ShellText::rowTitle(session.title)},
            {QStringLiteral("lastMessageAt"), session.lastMessageAt ? QVariant(*session.lastMessageAt) : QVariant()},
        });
    }
    return {
        {QStringLiteral("kind"),
         group.kind == SidebarGroup::Kind::Matter ? QStringLiteral("matter") : QStringLiteral("unfiled")},
        {QStringLiteral("id"), group.id},
        {QStringLiteral("title"), group.title},
        {QStringLiteral("count"), group.sessions.size()},
        {QStringLiteral("sessions"), rows},
    };
}
