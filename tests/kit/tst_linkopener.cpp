/*
 * Qt Test checks of which links, cached files, folders and mail drafts LinkOpener agrees to open,
 * and of what it tells the user when no program takes one. The singleton's real opener is swapped
 * for a lambda that records each URL in m_opened, so a test can tell a refused link from one
 * handed on. The failure tests swap in an opener that returns false, then read the failure text,
 * the clipboard or the QML alert. The cache folder is emptied once at the start and shared by the
 * tests after that, while m_opened is emptied before each test and data row.
 */
#include "kit.h"
#include "linkopener.h"
#include "qmlharness.h"
#include "testenv.h"

#include <QClipboard>
#include <QGuiApplication>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Creates the missing parent folders first, so callers can name a file in a folder that does not
// exist yet. An existing file is truncated. An empty result means the file could not be opened for
// writing, which callers check before they trust a refusal.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // The QFile closes when it goes out of scope, which flushes the bytes to disk before the
    // caller uses the returned path.
    file.write(bytes);
    return path;
}

// Just enough of an ELF header for content detection to recognise a program; the rest of the 64
// bytes stay zero.
QByteArray elfHeader()
{
    QByteArray header(64, '\0');
    // The literal is in two pieces because E is a hex digit: written as one, the \x7f escape would
    // take it in. Four bytes replace four, so the size stays 64 and the offsets below hold.
    header.replace(0, 4,
                   "\x7f"
                   "ELF");
    header[4] = 2;   // 64-bit
    header[5] = 1;   // little endian
    header[6] = 1;   // version
    // The low byte of a two-byte field; its high byte at 17 stays zero, which fits the little
    // endian mark at offset 5.
    header[16] = 2;  // an executable
    header[18] = 0x3e;
    return header;
}

}  // namespace

// Qt Test runs the private slots in declaration order and calls a slot once for each row of the
// slot with the same name plus _data.
class LinkOpenerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Must come first: the next steps delete whatever folder the cache location names, which
        // outside an isolated environment would be the user's own. A failed QVERIFY returns at
        // once, so nothing is deleted then.
        QVERIFY(testenv::isolated());
        m_cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        QDir(m_cache).removeRecursively();
        QVERIFY(QDir().mkpath(m_cache));
        LinkOpener::instance()->setOpener(recorder());
    }

    // Runs before each test and also before each data row, so the size checks count only what the
    // current row opened.
    void init() { m_opened.clear(); }

    void links_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://indiankanoon.org/doc/1199182/" << true;
        QTest::newRow("http") << "http://example.com/a?b=c#d" << true;
        // QUrl lower-cases the scheme when it parses, so this row compares equal to the recorded
        // URL.
        QTest::newRow("upper-case scheme") << "HTTPS://example.com" << true;
        QTest::newRow("relative") << "/api/vault/files/1" << false;
        QTest::newRow("no host") << "https:///path" << false;
        // The text before the @ is user info, so the real host is evil.example although the link
        // reads like example.com.
        QTest::newRow("user info") << "https://example.com@evil.example/" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
        QTest::newRow("ftp") << "ftp://example.com/file" << false;
        QTest::newRow("mailto") << "mailto:someone@example.com" << false;
        QTest::newRow("custom scheme") << "corvanta://open" << false;
        QTest::newRow("smb") << "smb://host/share" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("file outside cache") << "file:///etc/passwd" << false;
    }

    void links()
    {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        const QUrl url(link);
        QCOMPARE(LinkOpener::instance()->openUrl(url), opens);
        // Checks the recorder as well as the return value: a refused link must never reach the
        // opener, not merely report false.
        QCOMPARE(m_opened.size(), opens ? 1 : 0);
        if (opens)
            QCOMPARE(m_opened.first(), url);
    }

    void files_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("opens");
        // The accepted rows have a file name extension and content that agree; the refused rows
        // below break one or the other.
        QTest::newRow("pdf") << "VaultPreview/brief.pdf" << QByteArray("%PDF-1.7\n%\xe2\xe3\n") << true;
        QTest::newRow("png") << "VaultPreview/exhibit.png" << QByteArray("\x89PNG\r\n\x1a\n") << true;
        QTest::newRow("docx") << "VaultPreview/draft.docx" << QByteArray("PK\x03\x04") << true;
        QTest::newRow("text") << "notes.txt" << QByteArray("Section 420 IPC\n") << true;
        QTest::newRow("shell script") << "VaultPreview/run.sh" << QByteArray("#!/bin/sh\necho hi\n") << false;
        QTest::newRow("desktop file") << "VaultPreview/open.desktop" << QByteArray("[Desktop Entry]\nExec=sh\n")
                                      << false;
        QTest::newRow("html") << "VaultPreview/page.html" << QByteArray("<html><body>x</body></html>") << false;
        QTest::newRow("svg") << "VaultPreview/logo.svg" << QByteArray("<svg xmlns='http://www.w3.org/2000/svg'/>")
                             << false;
        // Real PDF content does not make up for a missing extension.
        QTest::newRow("no extension") << "VaultPreview/brief" << QByteArray("%PDF-1.7\n") << false;
        // The last extension is pdf, so only a look at the bytes can refuse this one. The two txt
        // rows below work the same way with a script and a page.
        QTest::newRow("executable named pdf") << "VaultPreview/brief.pdf.x.pdf" << elfHeader() << false;
        QTest::newRow("script named txt") << "VaultPreview/readme.txt" << QByteArray("#!/bin/sh\nrm -rf ~\n") << false;
        QTest::newRow("html named txt") << "VaultPreview/page.txt"
                                        << QByteArray("<!DOCTYPE html><html><script>x()</script></html>") << false;
    }

    void files()
    {
        QFETCH(QString, relative);
        QFETCH(QByteArray, content);
        QFETCH(bool, opens);
        const QString path = writeFile(QDir(m_cache).filePath(relative), content);
        QVERIFY(!path.isEmpty());
        QCOMPARE(LinkOpener::instance()->openFile(path), opens);
        QCOMPARE(m_opened.size(), opens ? 1 : 0);
        if (opens) {
            // The opener gets the canonical path, with links and dot parts resolved, not the path
            // as the caller wrote it.
            QCOMPARE(m_opened.first(), QUrl::fromLocalFile(QFileInfo(path).canonicalFilePath()));
            // Cleared so that the count of 1 below can come only from openUrl, which must accept
            // the same file as a file: URL.
            m_opened.clear();
            QVERIFY(LinkOpener::instance()->openUrl(QUrl::fromLocalFile(path)));
            QCOMPARE(m_opened.size(), 1);
        }
    }

    void filesRefusedByPlace()
    {
        LinkOpener *opener = LinkOpener::instance();
        // Content and extension are fine in the cases below that write a file, so a refusal there
        // has to come from its place or its permissions.
        const QString pdf = "%PDF-1.7\n";

        // Outside the cache folder, also through "..".
        const QString outside = writeFile(QDir(m_cache).filePath("../outside.pdf"), pdf.toLatin1());
        // filePath joins without cleaning, so this path still begins with the cache folder's own
        // path. Only resolving the ".." shows that the file lies beside that folder.
        QVERIFY(!outside.isEmpty());
        QVERIFY(!opener->openFile(outside));
        QVERIFY(!opener->openFile(QDir(m_cache).filePath("../outside.pdf")));

        // A link inside the cache folder that points outside it.
        const QString link = QDir(m_cache).filePath("VaultPreview/link.pdf");
        // QFile::link does not replace an existing name. It does not create folders either:
        // VaultPreview is already there from the rows of files(), which run earlier.
        QFile::remove(link);
        QVERIFY(QFile::link(outside, link));
        QVERIFY(!opener->openFile(link));

        // A file with an execute bit.
        const QString marked = writeFile(QDir(m_cache).filePath("VaultPreview/marked.pdf"), pdf.toLatin1());
        QVERIFY(QFile::setPermissions(marked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(!opener->openFile(marked));

        // Missing, relative, a folder, and a sibling folder whose name starts like the cache's.
        QVERIFY(!opener->openFile(QDir(m_cache).filePath("VaultPreview/missing.pdf")));
        // The same name joined to the cache folder opens in the pdf row of files(); here it is
        // refused as a relative path.
        QVERIFY(!opener->openFile(QStringLiteral("VaultPreview/brief.pdf")));
        QVERIFY(!opener->openFile(QString()));
        // The folder is named like a PDF so that its extension gives no reason to refuse it.
        QVERIFY(QDir().mkpath(QDir(m_cache).filePath("folder.pdf")));
        QVERIFY(!opener->openFile(QDir(m_cache).filePath("folder.pdf")));
        // With a cache at /c/app this is /c/app-other/x.pdf, which a plain prefix comparison would
        // take for a file inside the cache.
        const QString sibling = writeFile(m_cache + QStringLiteral("-other/x.pdf"), pdf.toLatin1());
        QVERIFY(!sibling.isEmpty());
        QVERIFY(!opener->openFile(sibling));

        // Nothing above clears the list, so this one check covers all the refusals in the test.
        QVERIFY(m_opened.isEmpty());
    }

    // The folder of a file the user saved anywhere opens, and only a folder:
    // never the file, nothing for a folder, a missing or a relative path.
    void folderOfASavedFile()
    {
        LinkOpener *opener = LinkOpener::instance();
        QTemporaryDir saved;
        QVERIFY(saved.isValid());
        // An HTML file outside the cache is one openFile would refuse; its folder may still be
        // shown.
        const QString file = writeFile(QDir(saved.path()).filePath("Bail research.html"), "<p>x</p>");
        QVERIFY(!file.isEmpty());
        QVERIFY(opener->openFolderOf(file));
        // Comparing whole lists proves both that one URL was opened and that it is the folder, not
        // the file. The path is canonical because the temporary folder may be reached through a
        // link.
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(saved.path()).canonicalFilePath())});
        m_opened.clear();
        QVERIFY(!opener->openFolderOf(saved.path()));
        QVERIFY(!opener->openFolderOf(QDir(saved.path()).filePath("missing.pdf")));
        QVERIFY(!opener->openFolderOf(QStringLiteral("Bail research.html")));
        QVERIFY(!opener->openFolderOf(QString()));
        QVERIFY(m_opened.isEmpty());
    }

private:
    QString m_cache;
    // URLs handed to the recording opener, oldest first. It stays empty while a Refusing is alive,
    // since that opener records nothing.
    QList<QUrl> m_opened;

    // What no program would open here (no browser, no viewer for the type).
    // Then back to recording.
    struct Refusing {
        // The opener to put back, passed in by the test since the constructor replaces the current
        // one.
        LinkOpener::Opener recorder;
        explicit Refusing(LinkOpener::Opener restore) : recorder(std::move(restore))
        {
            LinkOpener::instance()->setOpener([](const QUrl &) { return false; });
        }
        // Runs also when a failed QVERIFY or QCOMPARE returns early. LinkOpener is shared by all
        // the tests, so both the opener and a failure left standing would otherwise carry over
        // into the next one.
        ~Refusing()
        {
            LinkOpener::instance()->setOpener(recorder);
            LinkOpener::instance()->dismissFailure();
        }
        Q_DISABLE_COPY_MOVE(Refusing)
    };
    // Returning true reports that a program took the link, so no failure is kept. The lambda
    // captures this and must not be called after the test object is gone.
    LinkOpener::Opener recorder()
    {
        return [this](const QUrl &url) {
            m_opened.append(url);
            return true;
        };
    }

private Q_SLOTS:
    // A link, mail or file that passes the checks but that no program takes is
    // kept as the failure, told in words the user can act on, with what to copy
    // instead; a refused link is not (it is never handed to a program at all).
    void unopenedLinkIsTold_data()
    {
        QTest::addColumn<QString>("link");  // "cache:" + a name for a file in the cache
        QTest::addColumn<QString>("failed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("copy");
        // The escape %20 in the query must survive into the failed link, so that the copied text
        // still works in a browser.
        QTest::newRow("invoice") << "https://billing.example.in/invoices/CV-2025-0042.pdf?sig=a%20b"
                                 << "https://billing.example.in/invoices/CV-2025-0042.pdf?sig=a%20b"
                                 << "Couldn't open the link"
                                 << "No web browser was found to open it. Copy the link and paste it into a browser."
                                 << "Copy Link";
        // A file is reported by its local path, not as a file: URL, and the message quotes only
        // its name.
        QTest::newRow("shared file") << "cache:shared/Lease deed.pdf"
                                     << "cache:shared/Lease deed.pdf"
                                     << "Couldn't open the file"
                                     << "No application on this computer opens \u201CLease deed.pdf\u201D. Copy its "
                                        "location to open it yourself."
                                     << "Copy Location";
        const QString noMail =
            QStringLiteral("No mail program is set up on this computer. Copy the message and send it from your own email.");
        // Has no address, so the text has no "To:" line. The escapes are decoded, %0A to a line
        // break and %3A to a colon, and the body follows the subject after a blank line.
        QTest::newRow("invitation mail")
            << "mailto:?subject=Try%20Corvanta%20on%20me&body=Sign%20up%20here%3A%0A%0Ahttps%3A%2F%2Fcorvanta.in%2Fr%3Fc%3DVARO-AB12CD%26x%3D1"
            << "Subject: Try Corvanta on me\n\nSign up here:\n\nhttps://corvanta.in/r?c=VARO-AB12CD&x=1"
            << "Couldn't start an email" << noMail << "Copy Message";
        // Has an address but no body, so the text starts with "To:" and ends at the subject.
        QTest::newRow("refund request") << "mailto:support@corvanta.in?subject=Refund%20request%20%E2%80%94%20CV-0042"
                                        << "To: support@corvanta.in\nSubject: Refund request \u2014 CV-0042"
                                        << "Couldn't start an email" << noMail << "Copy Message";
        // Empty expectations mean no failure at all: the link is refused before any program is
        // asked.
        QTest::newRow("refused link") << "javascript:alert(1)" << QString() << QString() << QString() << QString();
        QTest::newRow("refused mail") << "mailto:someone@example.in/x" << QString() << QString() << QString()
                                      << QString();
    }
    void unopenedLinkIsTold()
    {
        QFETCH(QString, link);
        QFETCH(QString, failed);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, copy);
        // "cache:" is six characters, so "cache:shared/Lease deed.pdf" becomes "shared/Lease
        // deed.pdf" under m_cache. Other text, the empty one included, passes through unchanged.
        const auto inCache = [this](QString text) {
            return text.startsWith(u"cache:") ? QDir(m_cache).filePath(text.mid(6)) : text;
        };
        link = inCache(link);
        failed = inCache(failed);
        // The file has to exist with PDF content to pass the checks, so that the refusing opener
        // is what makes it fail.
        if (link.startsWith(m_cache))
            QVERIFY(!writeFile(link, "%PDF-1.4\n").isEmpty());
        const QUrl url = link.startsWith(u'/') ? QUrl::fromLocalFile(link) : QUrl(link);

        // Declared before the spy, so it is destroyed after it and its dismissal is not counted.
        Refusing refusing(recorder());
        LinkOpener *opener = LinkOpener::instance();
        QSignalSpy told(opener, &LinkOpener::failureChanged);
        // Mail has its own entry point; openUrl refuses mailto links, as links() shows.
        const bool mail = url.scheme() == u"mailto";
        // False comes back both for a refused link and for one no program took. The failure
        // properties below tell the two apart.
        QVERIFY(!(mail ? opener->openMail(url) : opener->openUrl(url)));
        QCOMPARE(opener->failedLink(), failed);
        QCOMPARE(opener->failureTitle(), title);
        QCOMPARE(opener->failureMessage(), message);
        QCOMPARE(opener->copyTitle(), copy);
        // One signal for the whole failure, not one per property, and none for a refused link.
        QCOMPARE(told.size(), failed.isEmpty() ? 0 : 1);
        if (failed.isEmpty())
            return;
        // Copying puts the link (the mail as text) on the clipboard and ends the failure.
        QGuiApplication::clipboard()->clear();
        opener->copyFailedLink();
        QCOMPARE(QGuiApplication::clipboard()->text(), failed);
        QCOMPARE(opener->failedLink(), QString());
    }

    // The window's alert shows the failure and its copy button copies the link.
    void alertOffersToCopy()
    {
        Refusing refusing(recorder());
        QmlHarness harness;
        installKit(harness.engine());
        QVERIFY2(harness.loadSource("import QtQuick\nimport Corvanta.Kit\n"
                                    "Item { WindowBackground { anchors.fill: parent }\n LinkFailureAlert {} }",
                                    {}, QSize(640, 420)),
                 qPrintable(harness.errors()));
        QQuickItem *copy = findItem(harness.window()->contentItem(), QStringLiteral("linkFailure.copy"));
        // Before any failure the button may not exist yet or may exist hidden; either is accepted.
        QVERIFY(!copy || !copy->isVisible());
        const QUrl invoice(QStringLiteral("https://billing.example.in/invoices/CV-2025-0042.pdf"));
        QVERIFY(!LinkOpener::instance()->openUrl(invoice));
        harness.settle();
        // Looked up again because the first search may have found nothing.
        copy = findItem(harness.window()->contentItem(), QStringLiteral("linkFailure.copy"));
        QVERIFY(copy && copy->isVisible());
        QVERIFY(insideVisiblePart(copy));
        QCOMPARE(copy->property("text").toString(), QStringLiteral("Copy Link"));
        QVERIFY(!harness.screenshot(QStringLiteral("link-failure-alert")).isEmpty());
        QGuiApplication::clipboard()->clear();
        harness.click(copy);
        harness.settle();
        QCOMPARE(QGuiApplication::clipboard()->text(), invoice.toString());
        // The same pointer is read after the alert closes and again below, so the alert must hide
        // its button and reuse it, not destroy it.
        QVERIFY(!copy->isVisible());
        QCOMPARE(LinkOpener::instance()->failedLink(), QString());

        // Escape dismisses a second one.
        QVERIFY(!LinkOpener::instance()->openUrl(invoice));
        harness.settle();
        QVERIFY(copy->isVisible());
        harness.key(Qt::Key_Escape);
        harness.settle();
        QCOMPARE(LinkOpener::instance()->failedLink(), QString());
        QVERIFY(!copy->isVisible());
    }

    // A link that fails from inside a sheet (the artifact viewer's Download)
    // is told by the window's alert over that sheet: its copy button takes the
    // click, and Escape closes the alert, not the sheet.
    void alertShowsOverAnOpenSheet()
    {
        Refusing refusing(recorder());
        QmlHarness harness;
        installKit(harness.engine());
        // The sheet is visible from the start and the alert is declared ahead of it, so the later
        // failure has to bring the alert up in front.
        QVERIFY2(harness.loadSource("import QtQuick\nimport Corvanta.Kit\n"
                                    "Item {\n"
                                    "    WindowBackground { anchors.fill: parent }\n"
                                    "    LinkFailureAlert {}\n"
                                    "    KitSheet { objectName: 'sheet'; heading: 'Reply to the notice'; visible: true\n"
                                    "        KitText { text: 'The document' } }\n"
                                    "}",
                                    {}, QSize(640, 420)),
                 qPrintable(harness.errors()));
        QObject *sheet = harness.root()->findChild<QObject *>(QStringLiteral("sheet"));
        QVERIFY(sheet);
        // Polls until the sheet has finished opening; a failure raised earlier would not test an
        // alert over an open sheet.
        QTRY_VERIFY(sheet->property("opened").toBool());
        const QUrl invoice(QStringLiteral("https://billing.example.in/invoices/CV-2025-0042.pdf"));
        QVERIFY(!LinkOpener::instance()->openUrl(invoice));
        harness.settle();
        QQuickItem *copy = findItem(harness.window()->contentItem(), QStringLiteral("linkFailure.copy"));
        QVERIFY(copy && copy->isVisible());
        QVERIFY(!harness.screenshot(QStringLiteral("link-failure-over-sheet")).isEmpty());
        QGuiApplication::clipboard()->clear();
        harness.click(copy);
        harness.settle();
        QCOMPARE(QGuiApplication::clipboard()->text(), invoice.toString());
        // The click landed on the alert, and the sheet under it must not take it as a reason to
        // close.
        QVERIFY(sheet->property("opened").toBool());

        // Copying ended the first failure, so a second one is needed to try Escape.
        QVERIFY(!LinkOpener::instance()->openUrl(invoice));
        harness.settle();
        harness.key(Qt::Key_Escape);
        harness.settle();
        QCOMPARE(LinkOpener::instance()->failedLink(), QString());
        QVERIFY(sheet->property("visible").toBool());
    }
};

// Supplies main() with the application object that the clipboard and the QML window need. The moc
// include after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(LinkOpenerTest)
#include "tst_linkopener.moc"
