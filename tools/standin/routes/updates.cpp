// The desktop app's update feed: the newest release, its notes and its page.
#include "demostate.h"

namespace demo {

void updates(State &demo)
{
    const QJsonObject feed = demo.load(QStringLiteral("updates")).value("feed").toObject();
    demo.route("GET", QStringLiteral("/desktop/linux/update.json"), [feed](const Request &) { return json(feed); });
}

}  // namespace demo
