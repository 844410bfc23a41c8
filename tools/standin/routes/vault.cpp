// Vault documents and their content.
#include "demoservice.h"
#include "demostate.h"

namespace demo {

namespace {

// A file name as a quoted header value: no quote, backslash or line break.
QByteArray headerSafe(const QString &name)
{
    // Works on the UTF-8 bytes one by one. This cannot split a character, because the bytes of a
    // multi-byte sequence are all above 0x7F and none equals the four replaced here. A name such
    // as a"b.pdf becomes a_b.pdf, with its length unchanged.
    QByteArray out = name.toUtf8();
    for (char &c : out)
        if (c == '"' || c == '\\' || c == '\r' || c == '\n')
            c = '_';
    return out;
}

}  // namespace

// Loads the document list, then registers handlers that share it through demo, which must outlive
// them. The bytes of uploaded documents are kept apart, in demo.uploads, under the document's id.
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
        // The uploaded bytes go together with the list entry; otherwise they would stay in memory
        // with no document to reach them by.
        demo.uploads.remove(r.params.value("id"));
        return Reply::empty(204);
    });

    demo.routeSignedIn("GET", QStringLiteral("/api/vault/files/:id/content"), [&demo](const Request &r) {
        const int at = indexOf(demo.vault, "id", r.params.value("id"));
        if (at < 0)
            return error(404, "not_found", "Document not found");
        // The content is picked in a fixed order: uploaded bytes first, then text built from the
        // title and summary, then a generated PDF. An uploaded text file is thus returned as it
        // was, not rebuilt from its summary.
        const QJsonObject doc = demo.vault.at(at).toObject();
        const QString name = doc.value("original_filename").toString();
        const QString mime = doc.value("mime_type").toString();
        // A document attached in a chat comes back as it was uploaded.
        if (const auto upload = demo.uploads.constFind(doc.value("id").toString()); upload != demo.uploads.cend())
            return Reply::raw(*upload, mime.toUtf8())
                .withHeader("Content-Disposition", "inline; filename=\"" + headerSafe(name) + "\"");
        // Text documents come as text; other non-PDF kinds have no demo content.
        if (mime.startsWith(QLatin1String("text/")))
            return Reply::raw(
                ("# " + doc.value("title").toString() + "\n\n" + doc.value("summary").toString() + "\n").toUtf8(),
                mime.toUtf8() + "; charset=utf-8");
        if (mime != QLatin1String("application/pdf"))
            return error(409, "not_ready", "This document is still being processed");
        return Reply::raw(DemoService::samplePdf(doc.value("title").toString(),
                                                 {doc.value("summary").toString(), QString(),
                                                  QStringLiteral("Sample document served by the Corvanta stand-in.")}),
                          "application/pdf")
            .withHeader("Content-Disposition", "inline; filename=\"" + headerSafe(name) + "\"");
    });
}

}  // namespace demo
