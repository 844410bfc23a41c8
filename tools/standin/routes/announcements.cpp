// Announcements, and dismissing one.
#include "demostate.h"

namespace demo {

// Serves the announcements still undismissed and flags one as dismissed by its id, which lasts
// until the process ends.
void announcements(State &demo)
{
    // A shared pointer, since each handler captures its own copy: both copies must reach the same
    // array for a dismissal to show in the next GET.
    const auto all =
        std::make_shared<QJsonArray>(demo.load(QStringLiteral("announcements")).value("announcements").toArray());

    demo.routeSignedIn("GET", QStringLiteral("/api/announcements/active"), [all](const Request &) {
        QJsonArray active;
        for (const QJsonValue &a : std::as_const(*all))
            if (!a.toObject().value("dismissed").toBool())
                active.append(a);
        return json(QJsonObject{{"announcements", active}, {"active", active}});
    });

    demo.routeSignedIn("POST", QStringLiteral("/api/announcements/:id/dismiss"), [all](const Request &r) {
        const int at = indexOf(*all, "id", r.params.value("id"));
        if (at < 0)
            return error(404, "not_found", "No such announcement");
        // at() gives a copy, so the flagged object has to be put back with replace().
        QJsonObject a = all->at(at).toObject();
        a.insert("dismissed", true);
        all->replace(at, a);
        return Reply::empty(204);
    });
}

}  // namespace demo
