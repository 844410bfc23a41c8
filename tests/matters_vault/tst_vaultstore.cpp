// The vault store against the stand-in: tolerant decoding, delete waiting for
// the service, preview (in the app for a PDF, with the default application
// for an allowed type, never for anything else), download (the chooser first,
// then an atomic write), safe preview names, and the banner clearing on Retry.
#include "apiclient.h"
#include "apierror.h"
#include "awaittask.h"
#include "controlcharacters.h"
#include "demoservice.h"
#include "endpoints.h"
#include "standinfixture.h"
#include "testenv.h"
#include "vaultstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

#include <sys/stat.h>

namespace {

// Keeps each path it is handed and reports success, so a test can count the files that left the
// app and then open them by path.
struct FakeOpener : ExternalOpener {
    QStringList opened;
    bool openFile(const QString &path) override
    {
        opened.append(path);
        return true;
    }
};

// An empty answer, the state after init(), stands for a cancelled dialog; a path stands for the
// place picked. The names offered are kept in asked, so a test can also tell that no dialog was
// shown.
struct FakeChooser : SaveLocationChooser {
    std::optional<QString> answer;
    QStringList asked;
    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString suggestedName) override
    {
        asked.append(suggestedName);
        co_return answer;
    }
};

// The default file name has no extension, so a document made without one can take its type only
// from the MIME argument.
VaultDocument doc(const QString &id, const QString &title, const std::optional<QString> &mime,
                  const QString &fileName = QStringLiteral("file"))
{
    VaultDocument d;
    d.id = id;
    d.title = title;
    d.mimeType = mime;
    d.fileName = fileName;
    d.status = QStringLiteral("ready");
    return d;
}

// Permission bits as the file system holds them. lstat() does not follow a symbolic link, so a
// link in place of the file would show its own mode. The 07777 mask keeps the setuid, setgid and
// sticky bits, which the "replaced 4755" row needs. A path that cannot be read gives -1, which
// equals no expected mode.
int modeOf(const QString &path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

// Wraps the rows in the "files" object the list decoder looks for. An empty array gives
// {"files":[]}, which is a valid empty list and not an error.
QByteArray filesJson(const QJsonArray &files)
{
    return QJsonDocument(QJsonObject{{"files", files}}).toJson(QJsonDocument::Compact);
}

}  // namespace

// Qt Test calls init() before and cleanup() after each test function, and for a data-driven one
// around each row, so every row starts with a new service, store and folder.
class VaultStoreTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinFixture> server;
    // Built on server->api and given the addresses of opener and chooser, so it has to go before
    // any of them. The last two are declared after it and would be destroyed first; cleanup()
    // resets the store early for that reason.
    std::unique_ptr<VaultStore> store;
    FakeOpener opener;
    FakeChooser chooser;
    std::unique_ptr<QTemporaryDir> dir;

    // The handler runs long after this function has returned, so it captures the bytes and the
    // status by copy. A second call replaces the first answer, which download() uses to turn a 200
    // into a 404.
    void serveContent(const QByteArray &bytes, int status = 200)
    {
        server->route("GET", "/api/vault/files/:id/content", [=](const standin::Request &) {
            return standin::Reply::raw(bytes, "application/octet-stream", status);
        });
    }

private Q_SLOTS:
    void init()
    {
        // The variable may be set in the shell that runs the tests, and with it the store would
        // send almost no requests.
        qunsetenv("CORVANTA_DEV_BYPASS_AUTH");
        server = std::make_unique<StandinFixture>();
        store = std::make_unique<VaultStore>(&server->api);
        // Assigning empty values clears what the last test recorded while the objects keep their
        // addresses, so the pointers handed to the store below stay good.
        opener = {};
        chooser = {};
        store->setExternalOpener(&opener);
        store->setSaveLocationChooser(&chooser);
        dir = std::make_unique<QTemporaryDir>();
        // Only a path so far: the folder does not exist until a preview is written or a test makes
        // it.
        store->setPreviewFolder(dir->filePath(QStringLiteral("VaultPreview")));
    }

    void cleanup()
    {
        // Here and not at the end of developerMode(), because a failed QCOMPARE returns from the
        // test at once, while cleanup() still runs.
        qunsetenv("CORVANTA_DEV_BYPASS_AUTH");
        // The store works through server->api, so it goes first.
        store.reset();
        server.reset();
    }

    // Odd rows decode with their defaults; a row that is not an object fails the list.
    void tolerantDecoding()
    {
        // The first row tries the lenient paths: numbers for the ids, a title nested in the
        // metadata that wins over the plain one, a source in capitals and a bare "pdf" as the
        // type. The second leaves out nearly everything, the id included.
        server->route("GET", "/api/vault/files", [](const standin::Request &) {
            return standin::Reply::json(filesJson(QJsonArray{
                QJsonObject{{"id", 42},
                            {"extracted_metadata", QJsonObject{{"title", "Bail order"}}},
                            {"title", "ignored"},
                            {"file_name", "bail.pdf"},
                            {"source", "ARTIFACT"},
                            {"file_type", "pdf"},
                            {"matter_id", 7},
                            {"status", "queued"},
                            {"created_at", "2025-03-07T10:00:00Z"}},
                QJsonObject{{"original_filename", "brief.docx"}, {"created_at", "2025-03-07T10:00:00Z"}},
            }));
        });
        testing::await(store->refresh());
        QCOMPARE(store->lastError(), std::nullopt);
        QCOMPARE(store->documents().size(), 2);
        const VaultDocument &first = store->documents()[0];
        QCOMPARE(first.id, QStringLiteral("42"));
        QCOMPARE(first.title, QStringLiteral("Bail order"));
        QCOMPARE(first.source, VaultDocument::Source::artifact);
        QCOMPARE(first.mimeType, std::optional<QString>(QStringLiteral("application/pdf")));
        QCOMPARE(first.matterId, std::optional<QString>(QStringLiteral("7")));
        const VaultDocument &second = store->documents()[1];
        // The row carried no id. The store has to supply one, since deletion and preview names
        // both work by id.
        QVERIFY(!second.id.isEmpty());
        QCOMPARE(second.title, QStringLiteral("brief.docx"));
        QCOMPARE(second.source, VaultDocument::Source::upload);
        QCOMPARE(VaultStore::suggestedFileName(second), QStringLiteral("brief.docx"));  // no second ".docx"

        // The same list again notifies nobody; a bad row or a missing key fails as a whole.
        QSignalSpy changed(store.get(), &VaultStore::documentsChanged);
        // 42 is valid JSON but not an object, so the reply parses and the failure comes from
        // decoding the row.
        server->route("GET", "/api/vault/files",
                      [](const standin::Request &) { return standin::Reply::json(filesJson(QJsonArray{42})); });
        testing::await(store->refresh());
        QVERIFY(store->lastError()->startsWith(QStringLiteral("Decoding failed: ")));
        // Well-formed JSON without "files". It must count as a failure: read as an empty list, it
        // would wipe the rows on screen.
        server->route("GET", "/api/vault/files",
                      [](const standin::Request &) { return standin::Reply::json(QByteArray("{\"rows\":[]}")); });
        testing::await(store->refresh());
        QVERIFY(store->lastError()->startsWith(QStringLiteral("Decoding failed: ")));
        // Both failures left the two earlier rows in place and sent no change signal, so a bad
        // reply costs the user nothing already shown.
        QCOMPARE(store->documents().size(), 2);
        QCOMPARE(changed.size(), 0);
    }

    // The banner's text goes when a refresh starts: a Retry that succeeds leaves no banner.
    void retryClearsTheBanner()
    {
        // The "detail" text of an error reply is what the banner shows, without the status number.
        server->route("GET", "/api/vault/files", [](const standin::Request &) {
            return standin::Reply::json(QByteArray(R"({"detail":"down"})"), 503);
        });
        testing::await(store->refresh());
        QCOMPARE(*store->lastError(), QStringLiteral("down"));
        server->route("GET", "/api/vault/files",
                      [](const standin::Request &) { return standin::Reply::json(filesJson({})); });
        testing::await(store->refresh());
        // An empty list is a success, so nothing may take the place of the cleared error.
        QCOMPARE(store->lastError(), std::nullopt);
        QVERIFY(!store->isLoading());
    }

    // Delete removes only after the service agreed; a failure says why and keeps the row.
    void deleteWaitsForTheReply()
    {
        // The slash in "d/1" is deliberate: it shows whether the id is escaped when it goes into
        // the request path.
        store->setDocuments({doc("d/1", "Bail", QStringLiteral("application/pdf")), doc("d2", "Lease", std::nullopt)});
        server->holdDelayedReplies(true);  // the service's yes comes when the test lets it
        // The delay marks the reply as one that can be held. While holding is on it waits for
        // releaseHeld() and not for the clock, so the test does not depend on timing.
        server->route("DELETE", "/api/vault/files/*",
                      [](const standin::Request &) { return standin::Reply::empty().after(1); });
        // start() and not await(): the reply is held, so waiting for the end here would never
        // finish.
        auto task = testing::start(store->deleteDocument(QStringLiteral("d/1")));
        // Runs the event loop until the request has reached the service. Without this, the checks
        // below would pass simply because nothing had been sent yet.
        QTRY_COMPARE(server->heldDelays().size(), 1);
        QVERIFY(!task->done);
        QCOMPARE(store->documents().size(), 2);  // still there while the request runs
        server->releaseHeld();
        server->holdDelayedReplies(false);
        QTRY_VERIFY(task->done);
        QCOMPARE(store->documents().size(), 1);
        // A bare slash would split the id into two path segments, "d" and "1", and name a
        // different resource. Escaped as %2F it stays one segment.
        QCOMPARE(server->requests().last().rawTarget, QByteArray("/api/vault/files/d%2F1"));

        server->route("DELETE", "/api/vault/files/*", [](const standin::Request &) {
            return standin::Reply::json(QByteArray(R"({"detail":"in use"})"), 409);
        });
        testing::await(store->deleteDocument(QStringLiteral("d2")));
        // The refused row is the only one left, so a size of 1 means that "d2" is still there.
        QCOMPARE(store->documents().size(), 1);
        QCOMPARE(*store->lastError(), QStringLiteral("in use"));
    }

    // A document deleted elsewhere (the stand-in answers "Document not
    // found") leaves the list as a delete would, with no error; the list
    // fetched again agrees.
    void aDocumentAlreadyGoneLeavesTheList()
    {
        // Here the demo service answers instead of single routes, because the test needs one that
        // remembers what has been deleted.
        DemoService demo(server.get(), QDir(QStringLiteral(CORVANTA_STANDIN_SCRIPTS)));
        const LoginRequest body{.email = DemoService::kEmail, .password = DemoService::kPassword};
        const LoginResponse login = testing::await(Endpoints::login(server->api, body));
        // The sign-in went through the endpoint directly, so its tokens are put into the fixture
        // by hand before the store asks for the list.
        server->tokens = AuthTokens{login.accessToken, login.refreshToken, login.csrfToken};
        testing::await(store->refresh());
        QVERIFY(!store->lastError());
        // With at least two rows, the list is not empty after one goes, so a store that dropped
        // everything would fail the count below.
        QVERIFY(store->documents().size() >= 2);
        const QString gone = store->documents().first().id;
        const qsizetype listed = store->documents().size();
        // Gone on the service, from another device; still listed here.
        testing::await(Endpoints::deleteVaultFile(server->api, gone));
        // The endpoint call went past the store, which still holds the stale row. That is the
        // state the rest of the test starts from.
        QCOMPARE(store->documents().size(), listed);

        // Stays 0 if the second delete throws nothing. The check for 404 makes sure the service
        // really refuses a repeated delete; otherwise the store's delete below would only be
        // meeting an ordinary success.
        int answered = 0;
        try {
            testing::await(Endpoints::deleteVaultFile(server->api, gone));
        } catch (const APIError &error) {
            answered = error.status();
        }
        QCOMPARE(answered, 404);

        testing::await(store->deleteDocument(gone));
        // value_or() because the message may be evaluated even when the check passes, and
        // dereferencing an empty optional is undefined.
        QVERIFY2(!store->lastError(), qPrintable(store->lastError().value_or(QString())));
        QCOMPARE(store->documents().size(), listed - 1);
        QVERIFY(std::none_of(store->documents().cbegin(), store->documents().cend(),
                             [&gone](const VaultDocument &document) { return document.id == gone; }));
        // Asks the service again: the row must not come back, nor any other row go missing.
        testing::await(store->refresh());
        QCOMPARE(store->documents().size(), listed - 1);
    }

    // A PDF opens in the app; an allowed type reaches the opener; anything else never does.
    void preview_data()
    {
        // An empty string in this column means that the document has no MIME type; preview() turns
        // it into nullopt.
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("outcome");  // "pdf", "opened" or "refused"
        QTest::newRow("pdf") << "application/pdf"
                             << "a.pdf"
                             << "pdf";
        QTest::newRow("docx") << "application/vnd.openxmlformats-officedocument.wordprocessingml.document"
                              << "a.docx"
                              << "opened";
        // No MIME type, so the extension alone has to allow it.
        QTest::newRow("csv by name") << QString() << "ledger.csv"
                                     << "opened";
        // The reverse case: the file name has no extension, and the MIME type alone decides.
        QTest::newRow("jpeg") << "image/jpeg"
                              << "scan"
                              << "opened";
        QTest::newRow("html") << "text/html"
                              << "page.html"
                              << "refused";
        // With no MIME type given, the extension must be enough to refuse as well.
        QTest::newRow("shell script") << QString() << "run.sh"
                                      << "refused";
        QTest::newRow("desktop entry") << "application/x-desktop"
                                       << "x.desktop"
                                       << "refused";
        QTest::newRow("jar") << QString() << "tool.jar"
                             << "refused";
        QTest::newRow("no extension") << QString() << "README"
                                      << "refused";
    }
    void preview()
    {
        QFETCH(QString, mime);
        QFETCH(QString, fileName);
        QFETCH(QString, outcome);
        serveContent("%PDF-1.4 content");
        const VaultDocument d = doc("d1", "Document", mime.isEmpty() ? std::nullopt : std::optional(mime), fileName);
        // Awaiting the whole preview means that the fetch, the write and the call to the opener
        // are over before the checks.
        testing::await(store->preview(d));
        QCOMPARE(store->pdfPreview().isEmpty(), outcome != u"pdf");
        QCOMPARE(opener.opened.size(), outcome == u"opened" ? 1 : 0);
        // A refused type costs no request: the store decides by type before it fetches anything.
        QCOMPARE(server->requests().size(), outcome == u"refused" ? 0 : 1);
        QCOMPARE(store->lastError().has_value(), outcome == u"refused");
        if (outcome == u"opened") {
            const QFileInfo file(opener.opened.first());
            // The folder is compared by its canonical path, because a temporary directory can lie
            // behind a symbolic link and the store hands out the resolved path.
            QCOMPARE(file.absolutePath(), QFileInfo(store->previewFolder()).canonicalFilePath());
            QFile read(file.absoluteFilePath());
            QVERIFY(read.open(QIODevice::ReadOnly));
            QCOMPARE(read.readAll(), QByteArray("%PDF-1.4 content"));
            // Masks out all but the execute bits and reading by others, then expects nothing to be
            // left.
            QCOMPARE(file.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther | QFile::ReadOther),
                     QFile::Permissions());
        }
        if (outcome == u"pdf")
            QCOMPARE(store->pdfPreviewTitle(), QStringLiteral("Document"));
    }

    // Hostile titles become safe, distinct names inside the preview folder.
    void previewNames_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "d1"
                               << "Bail order"
                               << "Bail order (d1).docx";
        QTest::newRow("separators") << "d1"
                                    << "Reply 12/03: draft\\final"
                                    << "Reply 12-03- draft-final (d1).docx";
        // Nothing usable remains of "..", so the fallback title "Document" steps in; the empty
        // title below ends the same way.
        QTest::newRow("dot dot") << "d1"
                                 << ".."
                                 << "Document (d1).docx";
        // By the rules the other rows show, the slashes become dashes, giving "..-..-.bashrc", and
        // the leading dots and dashes then go, leaving "bashrc".
        QTest::newRow("climbing") << "d1"
                                  << "../../.bashrc"
                                  << "bashrc (d1).docx";
        // The line feed and the tab each become a space, while the control character at the end
        // leaves nothing behind.
        QTest::newRow("control characters") << "d1" << QString("a\nb\tc\x01") << "a b c (d1).docx";
        QTest::newRow("leading dash") << "d1"
                                      << "-rf notes"
                                      << "rf notes (d1).docx";
        QTest::newRow("empty") << "d1"
                               << ""
                               << "Document (d1).docx";
        // An id that is not plain goes in as 16 hex digits of its hash.
        QTest::newRow("id with a slash") << "../x"
                                         << "Lease"
                                         << R"(\ALease \([0-9a-f]{16}\)\.docx\z)";
    }
    void previewNames()
    {
        QFETCH(QString, id);
        QFETCH(QString, title);
        QFETCH(QString, expected);
        // No MIME type, so the ".docx" in the expected names comes from the file name.
        const VaultDocument d = doc(id, title, std::nullopt, QStringLiteral("x.docx"));
        const QString name = VaultStore::previewFileName(d);
        // A hash cannot be written out in the table as plain text, so a row starting with \A is
        // read as a pattern; the others must match exactly.
        if (expected.startsWith(QStringLiteral("\\A")))
            QVERIFY2(QRegularExpression(expected).match(name).hasMatch(), qPrintable(name));
        else
            QCOMPARE(name, expected);
        // Checked for every row, pattern or not: a slash would put the file in another directory.
        QVERIFY(!name.contains(u'/'));
    }

    // Names that are too long are cut to 255 bytes on a character boundary; two
    // documents of one title write two files; the bytes land where expected.
    void previewNamesWritten()
    {
        serveContent("content");
        // 900 bytes in all. The ending " (a3).txt" takes 9 of the 255 allowed, which leaves 246,
        // or 82 whole characters of 3 bytes.
        const QString longTitle = QString(300, QChar(0x0939));  // Devanagari, 3 bytes each
        const QList<VaultDocument> docs{
            doc("a1", "Affidavit", std::nullopt, QStringLiteral("a.txt")),
            doc("a2", "Affidavit", std::nullopt, QStringLiteral("b.txt")),
            doc("a3", longTitle, std::nullopt, QStringLiteral("c.txt")),
            doc("a4", "../../escape", std::nullopt, QStringLiteral("d.txt")),
        };
        for (const VaultDocument &d : docs)
            testing::await(store->preview(d));
        QCOMPARE(opener.opened.size(), 4);
        // The two "Affidavit" documents differ only by the id in the name. Without it the second
        // preview would overwrite the first, and the set would hold 3 paths.
        QCOMPARE(QSet<QString>(opener.opened.cbegin(), opener.opened.cend()).size(), 4);
        const QString folder = QFileInfo(store->previewFolder()).canonicalFilePath();
        for (const QString &path : opener.opened) {
            const QFileInfo file(path);
            QCOMPARE(file.absolutePath(), folder);
            QVERIFY(file.fileName().toUtf8().size() <= 255);
            QVERIFY(file.exists());
        }
        // The cut has to come out of the title: losing the id would let long titles collide, and
        // losing the extension would hide the type from the opening application.
        QVERIFY(QFileInfo(opener.opened[2]).fileName().endsWith(QStringLiteral(" (a3).txt")));
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 4);
    }

    // Download: the chooser first, then the bytes, written whole to the chosen path.
    void download()
    {
        serveContent("%PDF-1.7 the order");
        const VaultDocument d = doc("d1", "Bail order", QStringLiteral("application/pdf"));

        // Cancelled: nothing is fetched and nothing is reported.
        store->setLastError(QStringLiteral("earlier"));
        // The chooser has no answer yet, which stands for a cancelled dialog.
        testing::await(store->download(d));
        QCOMPARE(chooser.asked, QStringList{"Bail order.pdf"});
        QCOMPARE(server->requests().size(), 0);
        // Cancelling neither sets an error nor clears the one already shown.
        QCOMPARE(*store->lastError(), QStringLiteral("earlier"));

        // Chosen: fetched and written over what was there, without an executable bit.
        const QString target = dir->filePath(QStringLiteral("saved.pdf"));
        {
            // The inner scope closes the file, so "old" is on disk before the permissions change
            // and the download replaces it.
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        // Execute bits are put on the old file on purpose, so that the check after the download
        // shows them being dropped and not merely absent.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther);
        chooser.answer = target;
        testing::await(store->download(d));
        // The first request of the whole test, so the cancelled attempt really sent none.
        QCOMPARE(server->requests().size(), 1);
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("%PDF-1.7 the order"));
        QCOMPARE(QFileInfo(target).permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther),
                 QFile::Permissions());

        // A failed fetch leaves no file behind.
        serveContent("{\"detail\":\"gone\"}", 404);
        // A name not used before, so a file found there could only come from the failed download.
        const QString other = dir->filePath(QStringLiteral("other.pdf"));
        chooser.answer = other;
        testing::await(store->download(d));
        QVERIFY(!QFile::exists(other));
        QCOMPARE(*store->lastError(), QStringLiteral("gone"));

        // A place that cannot be written says which file and why, before anything is fetched.
        serveContent("bytes");
        // Taken once and compared after both attempts below; neither may add a request.
        const qsizetype fetched = server->requests().size();
        chooser.answer = dir->filePath(QStringLiteral("missing/folder/x.pdf"));
        testing::await(store->download(d));
        QCOMPARE(*store->lastError(),
                 QStringLiteral("Couldn't save \u201cx.pdf\u201d in %1: The folder does not exist.")
                     .arg(dir->filePath(QStringLiteral("missing/folder"))));
        // 304 bytes, above the usual limit of 255 for one name, in a folder that does exist. Only
        // the name can be at fault.
        chooser.answer = dir->filePath(QString(300, u'a') + QStringLiteral(".pdf"));
        testing::await(store->download(d));
        QVERIFY(store->lastError()->endsWith(QStringLiteral(": The name is too long.")));
        QCOMPARE(server->requests().size(), fetched);
    }

    // A saved file gets the mode the umask gives; a file it replaces keeps its
    // own, without execute bits.
    void savedFileModes_data()
    {
        QTest::addColumn<int>("mask");
        // Modes are octal. Any negative value makes savedFileModes() skip creating the old file.
        QTest::addColumn<int>("existing");  // -1: no file there yet
        QTest::addColumn<int>("expected");
        for (const int mask : {022, 077}) {
            // A new file starts from 0666: under umask 022 that gives 0644, and under 077 it gives
            // 0600.
            QTest::addRow("new file, umask %03o", mask) << mask << -1 << (0666 & ~mask);
            QTest::addRow("replaced 0600, umask %03o", mask) << mask << 0600 << 0600;
            QTest::addRow("replaced 0640, umask %03o", mask) << mask << 0640 << 0640;
            // 04755 loses the setuid bit and the three execute bits and becomes 0644. The same
            // result is expected under umask 077, since the mask must not narrow a file that is
            // being replaced.
            QTest::addRow("replaced 4755, umask %03o", mask) << mask << 04755 << 0644;
        }
    }
    void savedFileModes()
    {
        QFETCH(int, mask);
        QFETCH(int, existing);
        QFETCH(int, expected);
        // The umask belongs to the whole process. The guard puts it back even when a failed check
        // returns early; otherwise later tests would create files under this row's mask.
        const mode_t before = ::umask(mode_t(mask));
        const auto restore = qScopeGuard([before] { ::umask(before); });
        serveContent("%PDF-1.7 the order");
        const QString target = dir->filePath(QStringLiteral("order.pdf"));
        if (existing >= 0) {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            // chmod() ignores the umask, so the old file has exactly the mode of the row.
            QVERIFY(::chmod(QFile::encodeName(target).constData(), mode_t(existing)) == 0);
        }
        chooser.answer = target;
        testing::await(store->download(doc("d1", "Order", QStringLiteral("application/pdf"))));
        QCOMPARE(store->lastError(), std::nullopt);
        QCOMPARE(modeOf(target), expected);
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("%PDF-1.7 the order"));
    }

    // Previews are private whatever the umask: the folder 0700 (also one that
    // was there before), each file 0600, nothing left beside them; and they
    // all go when asked.
    void previewsArePrivate()
    {
        const mode_t before = ::umask(022);
        const auto restore = qScopeGuard([before] { ::umask(before); });
        serveContent("memo");
        const QString folder = store->previewFolder();
        QVERIFY(QDir().mkpath(folder));
        // Starts the folder wider than allowed. The store must tighten one it finds, not only
        // create new ones with 0700.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        testing::await(store->preview(doc("d1", "Memo", std::nullopt, QStringLiteral("memo.txt"))));
        testing::await(store->preview(doc("d2", "Lease", std::nullopt, QStringLiteral("lease.docx"))));
        QCOMPARE(store->lastError(), std::nullopt);
        QCOMPARE(modeOf(folder), 0700);
        // Hidden files are listed too, so a temporary file with a leading dot left by the writing
        // would show up here.
        const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        // entryList() sorts by name, so "Lease" comes first although it was written second.
        QCOMPARE(names, (QStringList{"Lease (d2).docx", "Memo (d1).txt"}));
        for (const QString &name : names)
            QCOMPARE(modeOf(QDir(folder).filePath(name)), 0600);

        store->removePreviews();
        // An empty listing also results when the folder itself is gone, so this holds whether or
        // not removePreviews() keeps it.
        QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    // The offered name is the cleaned title plus an extension, taken from the MIME type if that is
    // known and otherwise from the file name. Unlike a preview name it carries no id, as the user
    // picks the place.
    void fileNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pdf") << "Bail order"
                             << "application/pdf"
                             << "x"
                             << "Bail order.pdf";
        // The extension is compared without regard to case, so "Bail order.PDF" does not become
        // "Bail order.PDF.pdf".
        QTest::newRow("already there") << "Bail order.PDF"
                                       << "application/pdf"
                                       << "x"
                                       << "Bail order.PDF";
        QTest::newRow("separators") << "Reply 12/03: draft\\final"
                                    << "application/pdf"
                                    << "x"
                                    << "Reply 12-03- draft-final.pdf";
        QTest::newRow("by file name") << "brief" << QString() << "brief.docx"
                                      << "brief.docx";
        QTest::newRow("no extension") << "brief" << QString() << "brief"
                                      << "brief";
        QTest::newRow("dot dot, no type") << ".." << QString() << "x"
                                          << "Document";
        // U+202E reverses the display of what follows, so "fdp.exe" could be read as ending in
        // "pdf". It is dropped, the line feed becomes a space, and since ".exe" is not the
        // extension for this type, ".pdf" is added.
        QTest::newRow("control and format characters")
            << QStringLiteral("Bail\norder\a \u202Efdp.exe") << "application/pdf"
            << "x"
            << "Bail order fdp.exe.pdf";
        QTest::newRow("leading dots, dashes and blanks") << " -.-hidden"
                                                         << "application/pdf"
                                                         << "x"
                                                         << "hidden.pdf";
        // 300 bytes of Devanagari: cut to whole characters, the extension kept.
        QTest::newRow("too long") << QString(100, QChar(0x0939)) << "application/pdf"
                                  << "x" << QString(83, QChar(0x0939)) + QStringLiteral(".pdf");
        // A MIME type that is present but unknown does not block the fallback: the ".md" comes
        // from the file name.
        QTest::newRow("unknown type") << "notes"
                                      << "application/x-corvanta-unknown"
                                      << "n.md"
                                      << "notes.md";
    }
    void fileNames()
    {
        QFETCH(QString, title);
        QFETCH(QString, mime);
        QFETCH(QString, fileName);
        QFETCH(QString, expected);
        QCOMPARE(VaultStore::suggestedFileName(
                     doc("d", title, mime.isEmpty() ? std::nullopt : std::optional(mime), fileName)),
                 expected);
    }

    // A control character at the end (or start) of an id or a file name from
    // the service never reaches a name the app writes or offers, nor the
    // sentence saying why a file is download-only: the checks on the id and
    // the extension take the whole text, to its very end.
    void namesHoldNoControlCharacters_data()
    {
        QTest::addColumn<QString>("control");
        QList<std::pair<const char *, QString>> controls = testing::controlCharacters();
        // Built from a QChar, because a string literal would end at the NUL and give an empty
        // string, which tests nothing.
        controls.append({"nul", QString(QChar(0))});
        for (const auto &[name, control] : controls)
            QTest::addRow("%s", name) << control;
    }
    void namesHoldNoControlCharacters()
    {
        QFETCH(QString, control);
        // Looks at Unicode categories and not at a list of characters: control, format, line
        // separator and paragraph separator.
        const auto clean = [](const QString &name) {
            return std::none_of(name.cbegin(), name.cend(), [](QChar c) {
                const QChar::Category category = c.category();
                return category == QChar::Other_Control || category == QChar::Other_Format ||
                       category == QChar::Separator_Line || category == QChar::Separator_Paragraph;
            });
        };
        // An id that is not plain to its end goes in as a hash.
        const VaultDocument byId = doc(QStringLiteral("v-209") + control, QStringLiteral("Order of 14 March"),
                                       std::nullopt, QStringLiteral("order.txt"));
        const QString preview = VaultStore::previewFileName(byId);
        // Percent-encoding makes the invisible character readable in the failure message; spaces
        // and brackets are left as they are.
        QVERIFY2(clean(preview), qPrintable(preview.toUtf8().toPercentEncoding(" ()")));
        // anchoredPattern() ties the match to the very end of the text. A plain $ would also match
        // before a final line feed and so miss one of the cases under test.
        static const QRegularExpression hashed(
            QRegularExpression::anchoredPattern(QStringLiteral(R"(Order of 14 March \([0-9a-f]{16}\)\.txt)")));
        QVERIFY2(hashed.match(preview).hasMatch(), qPrintable(preview.toUtf8().toPercentEncoding(" ()")));
        // The same id without the control character appears as it is, so it is that one character
        // that brings in the hash.
        QCOMPARE(VaultStore::previewFileName(doc(QStringLiteral("v-209"), QStringLiteral("Order of 14 March"),
                                                 std::nullopt, QStringLiteral("order.txt"))),
                 QStringLiteral("Order of 14 March (v-209).txt"));

        // An extension that is not plain to its end is not offered.
        for (const QString &fileName :
             {QStringLiteral("order.pdf") + control, QStringLiteral("order.p") + control + QStringLiteral("df")}) {
            const VaultDocument byName = doc(QStringLiteral("v-209"), QStringLiteral("order"), std::nullopt, fileName);
            // The loop puts the control character first after the extension and then inside it. In
            // both cases the extension is given up as a whole, not repaired to ".pdf", and the
            // bare title remains.
            const QString suggested = VaultStore::suggestedFileName(byName);
            QVERIFY2(clean(suggested), qPrintable(suggested.toUtf8().toPercentEncoding()));
            QCOMPARE(suggested, QStringLiteral("order"));
            const QString written = VaultStore::previewFileName(byName);
            QVERIFY2(clean(written), qPrintable(written.toUtf8().toPercentEncoding(" ()")));
            // Nor a sentence the app shows: the type is one it cannot name.
            const QString reason = VaultStore::downloadOnlyReason(byName);
            QVERIFY2(clean(reason), qPrintable(reason.toUtf8().toPercentEncoding(" ()")));
            QCOMPARE(reason,
                     QStringLiteral("This file has no known type, so it can't be opened here. Download it instead."));
        }
    }

    // The developer mode: refresh, preview and download send nothing; delete still does.
    void developerMode()
    {
        // Set after init() has built the store, so the mode has to be looked up when an operation
        // runs, not when the store is made.
        qputenv("CORVANTA_DEV_BYPASS_AUTH", "1");
        store->setDocuments({doc("d1", "Sample", QStringLiteral("application/pdf"))});
        // With an answer ready, a download that reached the chooser would go on to fetch; the
        // empty asked list below shows that it stops earlier.
        chooser.answer = dir->filePath(QStringLiteral("x.pdf"));
        testing::await(store->refresh());
        // first() needs a row, so this also relies on the refresh above leaving the documents
        // alone.
        testing::await(store->preview(store->documents().first()));
        testing::await(store->download(store->documents().first()));
        QCOMPARE(server->requests().size(), 0);
        QVERIFY(chooser.asked.isEmpty());
        server->route("DELETE", "/api/vault/files/:id",
                      [](const standin::Request &) { return standin::Reply::empty(); });
        testing::await(store->deleteDocument(QStringLiteral("d1")));
        // The total for the whole test is 1, and that one request is the delete.
        QCOMPARE(server->requests().size(), 1);
        QVERIFY(store->documents().isEmpty());
    }

    // A reply that lands after a sign-out writes nothing.
    void repliesAfterSignOutAreDropped()
    {
        server->route("GET", "/api/vault/files", [](const standin::Request &) {
            return standin::Reply::json(filesJson(QJsonArray{QJsonObject{{"id", "x"}, {"title", "Other user's"}}}))
                .after(1);
        });
        server->holdDelayedReplies(true);  // the list comes after the sign-out
        auto task = testing::start(store->refresh());
        // Waits until the request is out, so that it was sent under the old sign-in; advancing the
        // epoch sooner would test a request of the new one.
        QTRY_COMPARE(server->heldDelays().size(), 1);
        // Stands for the sign-out: the held reply now belongs to an earlier epoch than the current
        // one.
        server->api.advanceSignInEpoch();
        server->releaseHeld();
        QTRY_VERIFY(task->done);
        // Checked only once the task has ended, when the late reply has been handled. Had it been
        // accepted, the row would be in the list.
        QVERIFY(store->documents().isEmpty());
    }
};

// Gives the tests an event loop without a window system; the awaited tasks and the QTRY macros
// need the loop to make progress.
QTEST_GUILESS_MAIN(VaultStoreTest)
#include "tst_vaultstore.moc"
