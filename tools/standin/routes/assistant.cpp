// The skills catalog and issue reports.
#include "demostate.h"

namespace demo {

// Serves the skills catalog as it was loaded at the start, and acknowledges issue reports without
// storing them.
void assistant(State &demo)
{
    const QJsonArray catalog = demo.load(QStringLiteral("assistant")).value("skills_catalog").toArray();

    demo.routeSignedIn("GET", QStringLiteral("/api/skills-catalog"),
                       [catalog](const Request &) { return json(catalog); });

    demo.routeSignedIn("POST", QStringLiteral("/api/user-issues"), [&demo](const Request &r) {
        // A missing description, one that is not text and one of blanks alone all end up empty
        // here and get 422.
        if (r.json().object().value("description").toString().trimmed().isEmpty())
            return error(422, "invalid_description", "Describe the issue");
        return json(QJsonObject{{"status", "received"}, {"id", ++demo.serial}, {"reported_at", ago(0)}}, 201);
    });
}

}  // namespace demo
