// Vault documents and their content.
#include "demoservice.h"
#include "demostate.h"

namespace demo {

void vault(State &demo)
{
    demo.vault = demo.load(QStringLiteral("vault")).value("files").toArray();

    demo.routeSignedIn("GET", QStringLiteral("/api/vault/files"), [&demo](const Request &) {
        return json(QJsonObject{{"files", demo.vault}, {"total", demo.vault.size()}});
    });

    demo.routeSignedIn("DELETE", QStringLiteral("/api/vault/files/:id"), [&demo](const Request &r) {
        const int at = indexOf(demo.vault, "id", r.params.value("id"));
        if (at < 0)
            return error(404, "not_found", "Document not found");
        demo.vault.removeAt(at);
        return Reply::empty(204);
    });

    demo.routeSignedIn("GET", QStringLiteral("/api/vault/files/:id/content"), [&demo](const Request &r) {
        const int at = indexOf(demo.vault, "id", r.params.value("id"));
        if (at < 0)
            return error(404, "not_found", "Document not found");
        const QJsonObject doc = demo.vault.at(at).toObject();
        const QString name = doc.value("original_filename").toString();
        return Reply::raw(DemoService::samplePdf(doc.value("title").toString(),
                                                 {doc.value("summary").toString(), QString(),
                                                  QStringLiteral("Sample document served by the Corvanta stand-in.")}),
                          "application/pdf")
            .withHeader("Content-Disposition", "inline; filename=\"" + name.toUtf8() + "\"");
    });
}

}  // namespace demo
