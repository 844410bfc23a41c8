// Matters, and the board of conversations grouped by matter.
#include "demostate.h"

#include <algorithm>

namespace demo {

namespace {

// A conversation as the board lists it: without its matter, which the board's grouping says.
QJsonObject boardSession(const QJsonObject &session)
{
    QJsonObject out = session;
    out.remove("matter_id");
    return out;
}

// The conversations newest first, as the board lists each column: their
// ISO 8601 UTC times compare as text, and one without a message goes last.
QList<QJsonObject> newestFirst(const QJsonArray &sessions)
{
    // The sort is stable, so conversations with equal times keep the order they have in the array,
    // and those without a time stay in that order at the end. "2024-05-02T09:00:00Z" sorts before
    // "2024-05-01T17:00:00Z" because the texts first differ at the day.
    QList<QJsonObject> out;
    out.reserve(sessions.size());
    for (const QJsonValue &s : sessions)
        out.append(s.toObject());
    std::stable_sort(out.begin(), out.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value("last_message_at").toString() > b.value("last_message_at").toString();
    });
    return out;
}

// Sets (or, with an empty matter, removes) the matter of the conversation at index at.
void assign(State &demo, qsizetype at, const QString &matter)
{
    // QJsonArray hands out values, not references, so the changed object has to be put back with
    // replace. Removing the key, rather than storing an empty string, matters to the board, which
    // takes a conversation as unassigned only when the key is absent.
    QJsonObject s = demo.sessions.at(at).toObject();
    if (matter.isEmpty())
        s.remove("matter_id");
    else
        s.insert("matter_id", matter);
    demo.sessions.replace(at, s);
}

}  // namespace

// Loads the matters first, then registers handlers that capture demo by reference and work on its
// arrays directly, so a change made by one request shows in the next. The State must therefore
// outlive its routes.
void matters(State &demo)
{
    demo.matters = demo.load(QStringLiteral("matters")).value("matters").toArray();

    demo.routeSignedIn("GET", QStringLiteral("/api/matters/board"), [&demo](const Request &r) {
        // The limit applies to the unassigned column alone. Without the parameter it is 200; text
        // that is not a number becomes 0, which leaves the column empty.
        const int limit = r.hasQuery("unassigned_limit") ? r.queryValue("unassigned_limit").toInt() : 200;
        // Sorted once, so that each column below, filled by walking this list in order, is newest
        // first without a sort of its own.
        const QList<QJsonObject> recent = newestFirst(demo.sessions);
        QJsonArray matters;
        for (const QJsonValue &m : std::as_const(demo.matters)) {
            const QJsonObject matter = m.toObject();
            QJsonArray sessions;
            for (const QJsonObject &s : recent)
                if (s.value("matter_id") == matter.value("id"))
                    sessions.append(boardSession(s));
            matters.append(
                QJsonObject{{"id", matter.value("id")}, {"title", matter.value("title")}, {"sessions", sessions}});
        }
        QJsonArray unassigned;
        // A conversation whose matter_id names no existing matter would appear in neither part of
        // the board, which is why deleting or merging a matter also updates its conversations.
        // Since the list is sorted, the limit keeps the most recent ones.
        for (const QJsonObject &s : recent)
            if (!s.contains("matter_id") && unassigned.size() < limit)
                unassigned.append(boardSession(s));
        return json(QJsonObject{{"matters", matters}, {"unassigned", QJsonObject{{"sessions", unassigned}}}});
    });

    demo.routeSignedIn("GET", QStringLiteral("/api/matters"), [&demo](const Request &) {
        return json(QJsonObject{{"matters", demo.matters}});
    });

    demo.routeSignedIn("POST", QStringLiteral("/api/matters"), [&demo](const Request &r) {
        const QJsonObject body = r.json().object();
        const QString title = body.value("title").toString().trimmed();
        if (title.isEmpty())
            return error(422, "invalid_title", "A matter needs a title");
        // The callback answers whether a candidate id is already taken by a matter in the list.
        const QString id = State::newId(demo.serial, QStringLiteral("m-%1"),
                                        [&demo](const QString &id) { return indexOf(demo.matters, "id", id) >= 0; });
        QJsonObject matter{{"id", id}, {"title", title}, {"status", "active"}, {"created_at", ago(0)}};
        // Optional fields are copied only when they are strings; a null or a number is left out of
        // the new matter.
        for (const char *key : {"practice_area", "client_name"})
            if (body.value(key).isString())
                matter.insert(key, body.value(key));
        // The list and the board both follow the array's order, so a new matter comes first in
        // each.
        demo.matters.prepend(matter);
        return json(QJsonObject{{"matter", matter}}, 201);
    });

    demo.routeSignedIn("PUT", QStringLiteral("/api/matters/:id"), [&demo](const Request &r) {
        const int at = indexOf(demo.matters, "id", r.params.value("id"));
        if (at < 0)
            return error(404, "not_found", "Matter not found");
        QJsonObject matter = demo.matters.at(at).toObject();
        matter.insert("title", r.json().object().value("title"));
        demo.matters.replace(at, matter);
        return json(QJsonObject{{"matter", matter}});
    });

    demo.routeSignedIn("DELETE", QStringLiteral("/api/matters/:id"), [&demo](const Request &r) {
        const QString id = r.params.value("id");
        const int at = indexOf(demo.matters, "id", id);
        if (at < 0)
            return error(404, "not_found", "Matter not found");
        demo.matters.removeAt(at);
        // The matter's conversations survive it and become unassigned. assign replaces an element
        // in place, so the array keeps its size and the index stays valid during the loop.
        for (qsizetype i = 0; i < demo.sessions.size(); ++i)
            if (demo.sessions.at(i).toObject().value("matter_id") == id)
                assign(demo, i, QString());
        return Reply::empty(204);
    });

    demo.routeSignedIn("POST", QStringLiteral("/api/matters/:id/merge"), [&demo](const Request &r) {
        const QString into = r.params.value("id");
        const QString source = r.json().object().value("source_matter_id").toString();
        const int from = indexOf(demo.matters, "id", source);
        // Merging a matter into itself is refused as well: the removal below would delete the
        // target and leave its conversations pointing at a missing matter.
        if (indexOf(demo.matters, "id", into) < 0 || from < 0 || source == into)
            return error(404, "not_found", "Matter not found");
        demo.matters.removeAt(from);
        // Only the conversations move. The target keeps its own title and other fields, and
        // nothing is copied from the removed matter.
        for (qsizetype i = 0; i < demo.sessions.size(); ++i)
            if (demo.sessions.at(i).toObject().value("matter_id") == source)
                assign(demo, i, into);
        return Reply::empty(204);
    });

    demo.routeSignedIn("POST", QStringLiteral("/api/matters/:id/sessions"), [&demo](const Request &r) {
        const QString matter = r.params.value("id");
        if (indexOf(demo.matters, "id", matter) < 0)
            return error(404, "not_found", "Matter not found");
        // Ids that match no conversation are skipped and the rest are still assigned. A
        // conversation that already belongs to another matter moves here, since it holds one
        // matter_id.
        for (const QJsonValue &id : r.json().object().value("session_ids").toArray())
            if (const int at = indexOf(demo.sessions, "session_id", id.toString()); at >= 0)
                assign(demo, at, matter);
        return Reply::empty(204);
    });

    demo.routeSignedIn("DELETE", QStringLiteral("/api/matters/:id/sessions/:session"), [&demo](const Request &r) {
        const int at = indexOf(demo.sessions, "session_id", r.params.value("session"));
        if (at < 0)
            return error(404, "not_found", "Conversation not found");
        assign(demo, at, QString());
        return Reply::empty(204);
    });
}

}  // namespace demo
