// The artifact viewer and its PDF preview: documents made with QPdfWriter,
// served by the stand-in, downloaded through the APIClient and rendered
// offscreen.

#include "apiclient.h"
#include "blocks.h"
#include "blocksamples.h"
#include "conversationui.h"
#include "editcommands.h"
#include "landed.h"
#include "linkopener.h"
#include "palette.h"
#include "pdfsource.h"
#include "pdftextselection.h"
#include "qmlharness.h"
#include "standinfixture.h"

#include <QAccessible>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPdfWriter>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <cmath>

namespace {

// The marker colour painted on every page, found again in the rendering.
const QColor kMarker(0, 150, 136);

// An A4 PDF at 72 dots an inch (a dot a point), titled `title` when it is
// not empty, its pages drawn by `draw(writer, painter)`.
template <typename Draw>
QByteArray drawPdf(const QString &title, Draw draw)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    if (!title.isEmpty())
        writer.setTitle(title);
    QPainter painter(&writer);
    draw(writer, painter);
    painter.end();
    return bytes;
}

QByteArray makePdf(int pages = 2, const QColor &marker = kMarker)
{
    return drawPdf(QStringLiteral("Legal notice"), [&](QPdfWriter &writer, QPainter &painter) {
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                writer.newPage();
            painter.fillRect(QRect(60, 60, 470, 90), marker);
            painter.setPen(Qt::black);
            painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 18));
            painter.drawText(QRect(60, 180, 470, 40), Qt::AlignLeft,
                             QStringLiteral("Legal notice under section 138 — page %1").arg(page + 1));
            painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
            for (int line = 0; line < 20; ++line)
                painter.drawText(
                    QRect(60, 240 + line * 22, 470, 20), Qt::AlignLeft,
                    QStringLiteral("Paragraph %1: the drawer of the cheque is called upon to pay.").arg(line + 1));
        }
    });
}

// Two documents of one page each, told apart by their marker's colour.
const QColor kFirstMarker(200, 40, 40);
const QColor kSecondMarker(40, 70, 210);

// A page of a judgment's text, one line each, 12 points high, 30 apart from
// y = 100, starting at x = 60.
const QStringList kJudgment{
    QStringLiteral("The drawer of the cheque is called upon to pay."),
    QStringLiteral("See (2014) 9 SCC 129 and s. 142(1)(b) of the Act."),
    QStringLiteral("Issued at Mumbai."),
};

QByteArray makeTextPdf(const QStringList &lines)
{
    return drawPdf(QString(), [&](QPdfWriter &, QPainter &painter) {
        painter.setPen(Qt::black);
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
        for (int line = 0; line < lines.size(); ++line)
            painter.drawText(QRect(60, 100 + 30 * line, 470, 20), Qt::AlignLeft, lines.at(line));
    });
}

// A PDF written object by object, its cross-reference table right: the
// objects (numbered from 1) and what the trailer holds besides the size and
// the root (object 1).
QByteArray handMadePdf(const QList<QByteArray> &objects, const QByteArray &trailer = {})
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : std::as_const(offsets))
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R " + trailer +
           " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// One page, locked by the standard security handler under a user password
// that is not the empty one (the check values are not those of "").
QByteArray passwordPdf(const QByteArray &filter = "/Standard")
{
    const QByteArray check(64, 'A');
    return handMadePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>",
                        "<< /Filter " + filter + " /V 1 /R 2 /Length 40 /P -44 /O <" + check + "> /U <" +
                            QByteArray(64, 'B') + "> >>"},
                       "/Encrypt 4 0 R /ID [<0123456789ABCDEF0123456789ABCDEF> <0123456789ABCDEF0123456789ABCDEF>]");
}

bool hasColourNear(const QImage &image, const QColor &colour, int tolerance = 12)
{
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) <= tolerance && qAbs(c.green() - colour.green()) <= tolerance &&
                qAbs(c.blue() - colour.blue()) <= tolerance)
                return true;
        }
    return false;
}

}  // namespace

class ArtifactPreviewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QGuiApplication::setFont(QFont(QStringLiteral("Inter")));
        BlockSamples::registerType();
        m_pdf = makePdf();
        QVERIFY(PdfSource::isPdf(m_pdf));
        QVERIFY(!PdfSource::isPdf("%PDF-1.4 but not really"));
        QVERIFY(!PdfSource::isPdf({}));

        m_server.route("GET", "/api/artifacts/:id/pdf", [this](const standin::Request &request) {
            if (request.header("authorization") != "Bearer access-1")
                return standin::Reply::json(QByteArray("{\"error\":\"unauthorized\"}"), 401);
            return standin::Reply::raw(m_pdf, "application/pdf");
        });
        m_server.route("GET", "/files/notice.pdf",
                       [this](const standin::Request &) { return standin::Reply::raw(m_pdf, "application/pdf"); });
        m_server.route("GET", "/files/notice.html", [](const standin::Request &) {
            return standin::Reply::raw("<html>not a pdf</html>", "text/html");
        });

        PdfSource::setDefaultClient(&m_server.api);
        LinkOpener::instance()->setOpener([this](const QUrl &url) {
            m_opened.append(url);
            return true;
        });
        Blocks::instance()->setReduceMotion(false);

        m_judgment = makeTextPdf(kJudgment);
        m_judgmentBuffer.setData(m_judgment);
        m_judgmentBuffer.open(QIODevice::ReadOnly);
        m_judgmentDocument.load(&m_judgmentBuffer);
        QCOMPARE(m_judgmentDocument.status(), QPdfDocument::Status::Ready);
        m_judgmentText = m_judgmentDocument.getAllText(0).text();
    }

    void init()
    {
        Palette::instance()->setAppearance(QStringLiteral("light"));
        m_server.clearRequests();
        m_opened.clear();
    }

    // The service's own link: downloaded with the session's authorization.
    void serviceLinkCarriesTheSession()
    {
        PdfSource source;
        source.setUrl(serviceUrl("/api/artifacts/a1/pdf"));
        QTRY_COMPARE(source.status(), PdfSource::Status::Ready);
        QCOMPARE(m_server.requests().size(), 1);
        QCOMPARE(m_server.requests().first().header("authorization"), QByteArray("Bearer access-1"));
        QVERIFY(source.localUrl().isLocalFile());

        // A private file (0600) in a folder only the user can enter, holding the document.
        const QFileInfo file(source.localUrl().toLocalFile());
        QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        QCOMPARE(QFileInfo(file.absolutePath()).permissions() &
                     (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
                 QFile::Permissions());
        QFile copy(file.absoluteFilePath());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), m_pdf);
    }

    // Any other host gets no credentials.
    void otherHostGetsNoCredentials()
    {
        PdfSource source;
        QUrl url = m_server.baseUrl();
        url.setHost("localhost");  // another origin, same stand-in
        url.setPath("/files/notice.pdf");
        source.setUrl(url);
        QTRY_COMPARE(source.status(), PdfSource::Status::Ready);
        QCOMPARE(m_server.requests().size(), 1);
        QVERIFY(!m_server.requests().first().hasHeader("authorization"));
        QVERIFY(!m_server.requests().first().hasHeader("cookie"));
    }

    // A link elsewhere that redirects to plain http away from this computer is
    // not followed.
    void redirectToPlainHttpIsRefused()
    {
        m_server.route("GET", "/files/moved.pdf", [](const standin::Request &) {
            return standin::Reply::empty(302).withHeader("Location", "http://192.0.2.1/notice.pdf");
        });
        PdfSource source;
        QUrl url = m_server.baseUrl();
        url.setHost("localhost");  // another origin: downloaded without the session
        url.setPath("/files/moved.pdf");
        source.setUrl(url);
        QTRY_COMPARE(source.status(), PdfSource::Status::Failed);
        QCOMPARE(
            source.lastErrorText(),
            QStringLiteral("Couldn't load the PDF. The link isn't secure: documents are downloaded over https only."));
        QCOMPARE(m_server.requests().size(), 1);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("requests");
        QTest::newRow("not a PDF") << "/files/notice.html"
                                   << "Couldn't load the PDF. The link did not return a PDF document." << 1;
        QTest::newRow("missing") << "/files/missing.pdf"
                                 << "Couldn't load the PDF. The server answered with HTTP 404." << 1;
        QTest::newRow("another scheme") << "ftp://example.in/a.pdf"
                                        << "Couldn't load the PDF. This link can't be opened: it isn't a web address."
                                        << 0;
        QTest::newRow("a file outside the cache") << "file:///etc/hostname"
                                                  << "Couldn't load the PDF. This file can't be shown here." << 0;
        QTest::newRow("plain http to another host")
            << "http://192.0.2.1/a.pdf"
            << "Couldn't load the PDF. The link isn't secure: documents are downloaded over https only." << 0;
        QTest::newRow("plain http, upper-case scheme")
            << "HTTP://files.example.in/a.pdf"
            << "Couldn't load the PDF. The link isn't secure: documents are downloaded over https only." << 0;
    }
    // A document that cannot be had leaves the view empty and says why.
    void failures()
    {
        QFETCH(QString, url);
        QFETCH(QString, message);
        QFETCH(int, requests);
        PdfSource source;
        source.setBytes(m_pdf);
        QTRY_COMPARE(source.status(), PdfSource::Status::Ready);
        source.setBytes({});
        source.setUrl(url.startsWith(u'/') ? serviceUrl(url) : QUrl(url));
        QTRY_COMPARE(source.status(), PdfSource::Status::Failed);
        QCOMPARE(source.lastErrorText(), message);
        QVERIFY(source.localUrl().isEmpty());
        QCOMPARE(m_server.requests().size(), requests);
    }

    void bytesFirst()
    {
        // Valid bytes with a URL: the bytes are shown and the URL is never read.
        testing::ReplyCounter replies(&m_server.api);
        PdfSource source;
        source.setUrl(serviceUrl("/files/notice.pdf"));
        source.setBytes(m_pdf);
        QTRY_COMPARE(source.status(), PdfSource::Status::Ready);
        QVERIFY(testing::drainPostedEvents());  // a download would have started by now
        QCOMPARE(replies.sent(), 0);
        QCOMPARE(m_server.requests().size(), 0);

        // Bytes that are not a PDF with a URL: the URL's document.
        PdfSource fallback;
        fallback.setBytes("not a pdf");
        fallback.setUrl(serviceUrl("/files/notice.pdf"));
        QTRY_COMPARE(fallback.status(), PdfSource::Status::Ready);
        QCOMPARE(m_server.requests().size(), 1);  // this one, not the first source's too

        // Neither, after a document: the document stays (bytes that cannot
        // be shown empty the view: anUnreadablePdfSaysWhy).
        PdfSource keeps;
        keeps.setBytes(m_pdf);
        QTRY_COMPARE(keeps.status(), PdfSource::Status::Ready);
        const QUrl shown = keeps.localUrl();
        keeps.setBytes({});
        QVERIFY(testing::drainPostedEvents());  // the load it schedules has run
        QCOMPARE(keeps.localUrl(), shown);
        QCOMPARE(keeps.status(), PdfSource::Status::Ready);

        // Nothing at all: empty.
        PdfSource empty;
        QVERIFY(testing::drainPostedEvents());
        QCOMPARE(empty.status(), PdfSource::Status::Empty);
        QVERIFY(empty.localUrl().isEmpty());
    }

    // A document the preview cannot open, given as bytes (the vault's) or by
    // a link, after one it showed: the view shows no page, neither the
    // document before nor a blank one, and says why in a sentence.
    void anUnreadablePdfSaysWhy_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("why");
        const QByteArray onePage =
            handMadePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>"});
        const QList<std::tuple<const char *, QByteArray, QString>> cases{
            {"locked by a password", passwordPdf(), "The document is protected by a password."},
            {"locked another way", passwordPdf("/NoSuchHandler"),
             "The document is locked in a way the preview can't open."},
            {"cut short", makePdf().left(120), "The document is damaged or incomplete."},
            {"no pages", handMadePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}),
             "The document has no pages."},
            {"not a PDF", QByteArray("<html>a sign-in page</html>"), "This is not a PDF document."},
        };
        QVERIFY(PdfSource::isPdf(onePage));  // the hand-made document opens when nothing is wrong with it
        for (const auto &[name, bytes, why] : cases) {
            QTest::addRow("%s, bytes", name) << bytes << "bytes" << why;
            if (QByteArray(name) != "not a PDF")
                QTest::addRow("%s, link", name) << bytes << "url" << why;
        }
    }
    void anUnreadablePdfSaysWhy()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, input);
        QFETCH(QString, why);
        m_server.route("GET", "/files/unreadable.pdf",
                       [bytes](const standin::Request &) { return standin::Reply::raw(bytes, "application/pdf"); });
        QmlHarness harness;
        installConversationUi(harness.engine());
        QVERIFY2(harness.loadSource("import Corvanta.ConversationUi\nimport QtQuick\n"
                                    "PDFPreviewView { width: 600; height: 900 }\n",
                                    {{"bytes", makePdf(1, kFirstMarker)}}, QSize(600, 900)),
                 qPrintable(harness.errors()));
        QQuickItem *view = harness.root();
        QTRY_VERIFY_WITH_TIMEOUT(hasColourNear(harness.window()->grabWindow(), kFirstMarker), 5000);
        auto *source = view->property("source").value<PdfSource *>();
        QVERIFY(source);

        if (input == u"bytes") {
            view->setProperty("bytes", bytes);
        } else {
            view->setProperty("bytes", QByteArray());
            view->setProperty("url", serviceUrl("/files/unreadable.pdf"));
        }
        QTRY_COMPARE(source->status(), PdfSource::Status::Failed);
        QCOMPARE(source->lastErrorText(), QStringLiteral("Couldn't load the PDF. ") + why);
        QVERIFY(source->localUrl().isEmpty());
        QCOMPARE(view->property("pageCount").toInt(), 0);
        QQuickItem *error = item(harness, "pdf.preview.error");
        QVERIFY(error);
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->property("text").toString(), source->lastErrorText());
        QVERIFY(harness.settle());
        const QImage shot(harness.screenshot(QStringLiteral("pdf-preview-unreadable-") +
                                             QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')));
        QVERIFY(!hasColourNear(shot, kFirstMarker));
        QVERIFY(!item(harness, "pdf.preview.select.0"));
    }

    // Clearing the link while its download runs stops the loading: the view
    // shows what it showed before, and the late reply changes nothing.
    void clearingWhileLoading()
    {
        m_server.route("GET", "/files/slow.pdf", [this](const standin::Request &) {
            return standin::Reply::raw(m_pdf, "application/pdf").after(300);
        });
        testing::ReplyCounter replies(&m_server.api);
        m_server.holdDelayedReplies(true);  // it comes when the test lets it
        PdfSource source;
        source.setUrl(serviceUrl("/files/slow.pdf"));
        QTRY_COMPARE(source.status(), PdfSource::Status::Loading);
        QTRY_COMPARE(m_server.heldDelays().size(), 1);  // on its way
        source.setUrl(QUrl());
        QTRY_COMPARE(source.status(), PdfSource::Status::Empty);
        m_server.releaseHeld();
        m_server.holdDelayedReplies(false);
        QVERIFY(replies.waitFor(1));  // the late reply has landed
        QCOMPARE(source.status(), PdfSource::Status::Empty);
        QVERIFY(source.localUrl().isEmpty());
        QVERIFY(source.lastErrorText().isEmpty());

        // With a document shown, clearing a newer link keeps that document.
        PdfSource shown;
        shown.setBytes(m_pdf);
        QTRY_COMPARE(shown.status(), PdfSource::Status::Ready);
        const QUrl document = shown.localUrl();
        shown.setBytes({});
        shown.setUrl(serviceUrl("/files/slow.pdf"));
        QTRY_COMPARE(shown.status(), PdfSource::Status::Loading);
        shown.setUrl(QUrl());
        QTRY_COMPARE(shown.status(), PdfSource::Status::Ready);
        QVERIFY(replies.waitFor(2));
        QCOMPARE(shown.status(), PdfSource::Status::Ready);
        QCOMPARE(shown.localUrl(), document);
    }

    // A download that ends after the view asked for another document is ignored.
    void staleDownloadIsIgnored()
    {
        m_server.route("GET", "/files/slow.pdf",
                       [](const standin::Request &) { return standin::Reply::raw("late", "text/plain").after(300); });
        testing::ReplyCounter replies(&m_server.api);
        m_server.holdDelayedReplies(true);  // it comes when the test lets it
        PdfSource source;
        source.setUrl(serviceUrl("/files/slow.pdf"));
        QTRY_COMPARE(source.status(), PdfSource::Status::Loading);
        QTRY_COMPARE(m_server.heldDelays().size(), 1);  // on its way
        source.setBytes(m_pdf);
        QTRY_COMPARE(source.status(), PdfSource::Status::Ready);
        m_server.releaseHeld();
        m_server.holdDelayedReplies(false);
        QVERIFY(replies.waitFor(1));  // the late reply has landed
        QCOMPARE(source.status(), PdfSource::Status::Ready);
        QVERIFY(!source.localUrl().isEmpty());
    }

    // The PDF from the stand-in, rendered in the viewer.
    void viewerShowsThePdf()
    {
        QmlHarness harness;
        QVERIFY2(
            loadViewer(harness, {{"id", "a1"},
                                 {"title", "Legal notice under section 138 of the Negotiable Instruments Act, 1881"},
                                 {"kind", "pdf"},
                                 {"fullContent", "# Legal notice\n\nThe drawer is called upon to pay."},
                                 {"pdfURL", serviceUrl("/api/artifacts/a1/pdf").toString()},
                                 {"docxURL", "https://files.example.in/notice.docx"}}),
            qPrintable(harness.errors()));
        QQuickItem *pdfView = item(harness, "artifact.viewer.pdfView");
        QVERIFY(pdfView);
        QTRY_VERIFY_WITH_TIMEOUT(pdfView->property("pageCount").toInt() == 2, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(hasColourNear(harness.window()->grabWindow(), kMarker), 5000);
        QCOMPARE(m_server.requestsTo("/api/artifacts/a1/pdf").size(), 1);
        // Copy is still offered: it copies the markdown text.
        QVERIFY(item(harness, "artifact.viewer.copy")->isVisible());
        harness.click(item(harness, "artifact.viewer.copy"));
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("# Legal notice\n\nThe drawer is called upon to pay."));
        harness.screenshot("artifact-viewer-pdf-light");

        harness.click(item(harness, "artifact.viewer.docx"));
        QCOMPARE(m_opened, (QList<QUrl>{QUrl("https://files.example.in/notice.docx")}));
    }

    void viewerPages_data()
    {
        QTest::addColumn<QVariantMap>("artifact");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("shot");
        const QString memo = QStringLiteral(
            "# Reply to the legal notice\n\n**Without prejudice.** My client denies every allegation in your notice "
            "dated 3 March 2024.\n\n## Facts\n\n1. The cheque was issued as security, not for a debt.\n2. No "
            "demand was made before presentation.\n\n> Section 138 applies only to a legally enforceable debt.\n\n"
            "| Date | Event |\n|---|---|\n| 1 March | Dishonour memo |\n| 3 March | Notice |\n");
        QTest::newRow("markdown, upper-case PDF kind") << QVariantMap{{"id", "a2"},
                                                                      {"title", "Reply to the legal notice"},
                                                                      {"kind", "PDF"},
                                                                      {"fullContent", memo},
                                                                      {"pdfURL", "https://files.example.in/reply.pdf"}}
                                                       << "artifact.viewer.markdown"
                                                       << "Generated PDF"
                                                       << "artifact-viewer-markdown";
        QTest::newRow("placeholder, unverified") << QVariantMap{{"id", "a3"},
                                                                {"title", "Research note"},
                                                                {"kind", "pdf"},
                                                                {"fullContent", ""},
                                                                {"pdfURL", "not a url"},
                                                                {"verificationStatus", "UNVERIFIED_MAX_RETRIES"}}
                                                 << "artifact.viewer.placeholder"
                                                 << "Generated document · could not be verified"
                                                 << "artifact-viewer-placeholder";
    }
    void viewerPages()
    {
        QFETCH(QVariantMap, artifact);
        QFETCH(QString, page);
        QFETCH(QString, subtitle);
        QFETCH(QString, shot);
        for (const char *appearance : {"light", "dark"}) {
            Palette::instance()->setAppearance(appearance);
            QmlHarness harness;
            QVERIFY2(loadViewer(harness, artifact), qPrintable(harness.errors()));
            QVERIFY(item(harness, page));
            QVERIFY(!item(harness, "artifact.viewer.pdfView"));
            QCOMPARE(item(harness, "artifact.viewer.subtitle")->property("text").toString(), subtitle);
            QCOMPARE(item(harness, "artifact.viewer.copy")->isVisible(),
                     !artifact.value("fullContent").toString().isEmpty());
            harness.screenshot(shot + u'-' + QString::fromLatin1(appearance));
        }
        QVERIFY(m_server.requests().isEmpty());
    }

    // A preview closed while its pages are being drawn, at sizes that changed
    // twice, again and again: whatever Qt Quick's image thread still draws
    // after the view went finds its document whole (the sanitizers report any
    // read of a freed one), and the document and its file go once it is done.
    void closedWhileItsPagesAreDrawn()
    {
        QmlHarness harness;
        installConversationUi(harness.engine());
        QVERIFY2(harness.loadSource("import Corvanta.ConversationUi\nimport QtQuick\n"
                                    "Item {\n"
                                    "    id: host\n"
                                    "    property var pdf\n"
                                    "    property bool shown: false\n"
                                    "    property int side: 600\n"
                                    "    Loader {\n"
                                    "        active: host.shown\n"
                                    "        sourceComponent: PDFPreviewView {\n"
                                    "            width: host.side; height: 1000; bytes: host.pdf\n"
                                    "        }\n"
                                    "    }\n"
                                    "}\n",
                                    {{"pdf", makePdf(12)}}, QSize(800, 1000)),
                 qPrintable(harness.errors()));
        QObject *host = harness.root();
        for (int round = 0; round < 40; ++round) {
            host->setProperty("side", 600);
            host->setProperty("shown", true);
            QTRY_VERIFY(item(harness, "pdf.preview") &&
                        item(harness, "pdf.preview")->property("pageCount").toInt() == 12);
            auto *source =
                qobject_cast<PdfSource *>(item(harness, "pdf.preview")->property("source").value<QObject *>());
            QVERIFY(source);
            const QString file = source->localUrl().toLocalFile();
            QVERIFY(QFileInfo::exists(file));
            QCoreApplication::processEvents();  // the pages ask for their pictures
            host->setProperty("side", 420);
            QCoreApplication::processEvents();
            host->setProperty("side", 780);
            QCoreApplication::processEvents();
            host->setProperty("shown", false);
            QTRY_VERIFY(!QFileInfo::exists(file));  // gone once nothing draws from it
        }
        QVERIFY(harness.settle());
    }

    // Every change of document shows the new one, though it has as many pages
    // as the one before: the vault's next document (bytes), another generated
    // document in the same viewer (a link).
    void nextDocumentIsShown_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("bytes") << "bytes";
        QTest::newRow("link") << "url";
    }
    void nextDocumentIsShown()
    {
        QFETCH(QString, input);
        m_server.route("GET", "/files/first.pdf", [](const standin::Request &) {
            return standin::Reply::raw(makePdf(1, kFirstMarker), "application/pdf");
        });
        m_server.route("GET", "/files/second.pdf", [](const standin::Request &) {
            return standin::Reply::raw(makePdf(1, kSecondMarker), "application/pdf");
        });
        const QVariant first =
            input == u"bytes" ? QVariant(makePdf(1, kFirstMarker)) : QVariant(serviceUrl("/files/first.pdf"));
        const QVariant second =
            input == u"bytes" ? QVariant(makePdf(1, kSecondMarker)) : QVariant(serviceUrl("/files/second.pdf"));
        QmlHarness harness;
        installConversationUi(harness.engine());
        QVERIFY2(harness.loadSource("import Corvanta.ConversationUi\nimport QtQuick\n"
                                    "PDFPreviewView { width: 600; height: 900 }\n",
                                    {{input, first}}, QSize(600, 900)),
                 qPrintable(harness.errors()));
        QQuickItem *view = harness.root();
        QTRY_VERIFY_WITH_TIMEOUT(hasColourNear(harness.window()->grabWindow(), kFirstMarker), 5000);

        view->setProperty(qPrintable(input), second);
        QTRY_VERIFY_WITH_TIMEOUT(hasColourNear(harness.window()->grabWindow(), kSecondMarker), 5000);
        QVERIFY(!hasColourNear(harness.window()->grabWindow(), kFirstMarker));
        QCOMPARE(view->property("pageCount").toInt(), 1);
    }

    // --- Selecting and copying the text -----------------------------------------

    // What a press and a drag select, on the page's text, beside its lines,
    // above and below it; either way.
    void selectionByPointer_data()
    {
        QTest::addColumn<QString>("from");  // see where()
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("selected");
        QTest::newRow("across words") << "drawer<"
                                      << "cheque>"
                                      << "drawer of the cheque";
        QTest::newRow("backwards") << "cheque>"
                                   << "drawer<"
                                   << "drawer of the cheque";
        QTest::newRow("a citation") << "(2014)<"
                                    << "129>"
                                    << "(2014) 9 SCC 129";
        QTest::newRow("across lines") << "called<"
                                      << "SCC>"
                                      << "called upon to pay.\nSee (2014) 9 SCC";
        QTest::newRow("a line from margin to margin") << "left of 1"
                                                      << "right of 1" << kJudgment.at(1);
        QTest::newRow("past a short line's end") << "at<"
                                                 << "right of 2"
                                                 << "at Mumbai.";
        QTest::newRow("beside the gap below a line") << "called<"
                                                     << "right of 0, below"
                                                     << "called upon to pay.";
        QTest::newRow("to the start of the next line") << "cheque<"
                                                       << "left of 1"
                                                       << "cheque is called upon to pay.\n";
        QTest::newRow("to below the text") << "Mumbai<"
                                           << "below"
                                           << "Mumbai.";
        QTest::newRow("from above the text") << "above"
                                             << "drawer>"
                                             << "The drawer";
        QTest::newRow("within a character") << "drawer<"
                                            << "drawer<"
                                            << "";
    }
    void selectionByPointer()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, selected);
        PdfSource source;
        PdfTextSelection selection;
        QVERIFY(openJudgment(source, selection));
        selection.press(0, where(from));
        QVERIFY(selection.selectedText().isEmpty());
        selection.drag(where(to));
        QCOMPARE(selection.selectedText(), selected);
        QCOMPARE(selection.page(), 0);
        // Marked where Qt PDF draws it: from its first character to its last.
        QCOMPARE(selection.boxes().isEmpty(), selected.isEmpty());
        if (selected.isEmpty())
            return;
        QRectF marked;
        for (const QRectF &box : selection.boxes())
            marked = marked.united(box);
        const QString drawn = QString(selected).replace(u'\n', QStringLiteral("\r\n"));
        const qsizetype at = m_judgmentText.indexOf(drawn);
        QVERIFY(at >= 0);
        QVERIFY(marked.contains(charBox(at)));
        QVERIFY(marked.contains(charBox(at + drawn.trimmed().size() - 1)));  // a line break has no box
        selection.copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), selected);
    }

    // Shift and the arrows move the selection's free end a character or a
    // line; with nothing selected they start at the page's first character.
    void selectionByKeys()
    {
        PdfSource source;
        PdfTextSelection selection;
        QVERIFY(openJudgment(source, selection));
        const auto keys = [&](std::initializer_list<int> pressed) {
            for (int key : pressed)
                QVERIFY(selection.extend(key));
        };
        keys({Qt::Key_Right, Qt::Key_Right, Qt::Key_Right});
        QCOMPARE(selection.selectedText(), QStringLiteral("The"));

        selection.press(0, where("drawer<"));
        selection.drag(where("drawer>"));
        QCOMPARE(selection.selectedText(), QStringLiteral("drawer"));
        keys({Qt::Key_Right, Qt::Key_Right});
        QCOMPARE(selection.selectedText(), QStringLiteral("drawer o"));
        keys({Qt::Key_Left});
        QCOMPARE(selection.selectedText(), QStringLiteral("drawer "));
        keys({Qt::Key_Down});  // the same column on the next line
        QCOMPARE(selection.selectedText(), QStringLiteral("drawer of the cheque is called upon to pay.\nSee (2014) "));
        keys({Qt::Key_Down, Qt::Key_Down});  // a shorter line, then past the last
        QCOMPARE(selection.selectedText(), QStringLiteral("drawer of the cheque is called upon to pay.\n") +
                                               kJudgment.at(1) + u'\n' + kJudgment.at(2));
        keys({Qt::Key_Up});  // the last line's end column, on the line above
        QCOMPARE(selection.selectedText(),
                 QStringLiteral("drawer of the cheque is called upon to pay.\n") + kJudgment.at(1).left(17));
        keys({Qt::Key_Up});
        QCOMPARE(selection.selectedText(), QStringLiteral("drawer of the"));
        keys({Qt::Key_Up, Qt::Key_Up});  // before the anchor, then the page's start
        QCOMPARE(selection.selectedText(), QStringLiteral("The "));

        // A line's end is one step, as the line break it is.
        selection.press(0, where("pay.>"));
        keys({Qt::Key_Right});
        QCOMPARE(selection.selectedText(), QStringLiteral("\n"));
        keys({Qt::Key_Right});
        QCOMPARE(selection.selectedText(), QStringLiteral("\nS"));
        keys({Qt::Key_Left, Qt::Key_Left, Qt::Key_Left});
        QCOMPARE(selection.selectedText(), QStringLiteral("."));

        QVERIFY(!selection.extend(Qt::Key_Tab));
    }

    // Select All takes the page's text, which a screen reader reads too; a new
    // document forgets the selection.
    void selectAllAndNewDocument()
    {
        PdfSource source;
        PdfTextSelection selection;
        QVERIFY(openJudgment(source, selection));
        const QString page = kJudgment.join(u'\n');
        QCOMPARE(selection.pageText(0), page);
        selection.selectAll();
        QCOMPARE(selection.selectedText(), page);
        selection.copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), page);

        source.setBytes(makeTextPdf({QStringLiteral("Order of the High Court")}));
        QTRY_COMPARE(selection.pageText(0), QStringLiteral("Order of the High Court"));
        QVERIFY(selection.selectedText().isEmpty());
        QVERIFY(selection.boxes().isEmpty());
        selection.selectAll(0);
        QCOMPARE(selection.selectedText(), QStringLiteral("Order of the High Court"));
        QCOMPARE(selection.pageText(1), QString());  // no such page
    }

    // In the view: a drag with the mouse selects, Ctrl+C copies, Shift+Right
    // extends, Ctrl+A takes the page; the page area shows its focus, marks the
    // selection and gives its text and the selection to a screen reader.
    void selectAndCopyInTheView()
    {
        for (const char *appearance : {"light", "dark"}) {
            Palette::instance()->setAppearance(appearance);
            QmlHarness harness;
            installConversationUi(harness.engine());
            QVERIFY2(harness.loadSource("import Corvanta.ConversationUi\nimport QtQuick\n"
                                        "PDFPreviewView { width: 640; height: 520 }\n",
                                        {{"bytes", m_judgment}}, QSize(640, 520)),
                     qPrintable(harness.errors()));
            QTRY_VERIFY(harness.find("pdf.preview.page.0") &&
                        harness.find("pdf.preview.page.0")->property("status").toInt() == 1);  // Image.Ready
            QQuickItem *pages = harness.find("pdf.preview.pages");
            QQuickItem *area = harness.find("pdf.preview.select.0");
            QVERIFY(pages && area);
            const qreal scale = pages->property("scale").toReal();
            const auto scene = [&](const QString &spec) { return area->mapToScene(where(spec) * scale).toPoint(); };
            QQuickWindow *window = harness.window();

            QTest::mousePress(window, Qt::LeftButton, {}, scene("drawer<"));
            QTest::mouseMove(window, scene("the<"));
            QTest::mouseMove(window, scene("cheque>"));
            QTest::mouseRelease(window, Qt::LeftButton, {}, scene("cheque>"));
            QVERIFY(harness.find("pdf.preview.pageArea")->hasActiveFocus());
            QVERIFY(harness.find("pdf.preview.focusRing")->isVisible());
            harness.key(Qt::Key_C, Qt::ControlModifier);
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("drawer of the cheque"));

            // Marked in the accent, see-through, over the words.
            QVERIFY(harness.settle());
            const QColor accent = Palette::instance()->property("accent").value<QColor>();
            const QColor marked = QColor::fromRgbF(1 - 0.3 * (1 - accent.redF()), 1 - 0.3 * (1 - accent.greenF()),
                                                   1 - 0.3 * (1 - accent.blueF()));
            const QRect words = QRectF(QPointF(area->mapToScene(where("drawer<") * scale)),
                                       QPointF(area->mapToScene(where("cheque>") * scale)))
                                    .toAlignedRect()
                                    .adjusted(-2, -6, 2, 6);
            QVERIFY(hasColourNear(window->grabWindow().copy(words), marked, 8));
            QAccessibleInterface *list = QAccessible::queryAccessibleInterface(harness.find("pdf.preview.pageArea"));
            QVERIFY(list);
            QCOMPARE(list->text(QAccessible::Description), QStringLiteral("Selected: drawer of the cheque"));
            harness.screenshot(QStringLiteral("pdf-preview-selection-") + QLatin1StringView(appearance));

            harness.key(Qt::Key_Right, Qt::ShiftModifier);
            harness.key(Qt::Key_C, Qt::ControlModifier);
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("drawer of the cheque "));

            harness.key(Qt::Key_A, Qt::ControlModifier);
            harness.key(Qt::Key_C, Qt::ControlModifier);
            QCOMPARE(QGuiApplication::clipboard()->text(), kJudgment.join(u'\n'));

            QAccessibleInterface *text = QAccessible::queryAccessibleInterface(harness.find("pdf.preview.text.0"));
            QVERIFY(text);
            QCOMPARE(text->role(), QAccessible::StaticText);
            QCOMPARE(text->text(QAccessible::Name), kJudgment.join(u'\n'));
        }
    }

    // The Edit menu's Copy and Select All reach the preview in the artifact
    // viewer, a sheet over the window.
    void editMenuActsOnThePreview()
    {
        m_server.route("GET", "/files/judgment.pdf",
                       [this](const standin::Request &) { return standin::Reply::raw(m_judgment, "application/pdf"); });
        QmlHarness harness;
        QVERIFY2(loadViewer(harness, {{"id", "a4"},
                                      {"title", "Judgment"},
                                      {"kind", "pdf"},
                                      {"pdfURL", serviceUrl("/files/judgment.pdf").toString()}}),
                 qPrintable(harness.errors()));
        QTRY_VERIFY_WITH_TIMEOUT(item(harness, "pdf.preview.select.0"), 5000);
        EditCommands edit;
        edit.setWindow(harness.window());
        QQuickItem *pages = item(harness, "pdf.preview.pageArea");
        harness.click(item(harness, "pdf.preview.select.0"));
        QCOMPARE(edit.target(), pages);
        edit.refresh();
        QVERIFY(!edit.canCopy());  // nothing selected yet
        QVERIFY(edit.canSelectAll());
        edit.selectAll();
        QVERIFY(edit.canCopy());
        edit.copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), kJudgment.join(u'\n'));
    }

    // The pages' pictures, drawn by the engine's provider from the document a
    // PdfSource shows: at the size asked for (one side alone keeps the page's
    // shape), and nothing for a page the document lacks or once it has gone.
    void pagePictures_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<bool>("sourceKept");
        QTest::addColumn<QSize>("drawn");  // empty: no picture
        // The pages are A4 at 72 dpi: 595 × 842 points. A huge size is cut
        // down to 32 Mi pixels, with the page's shape.
        const double cut = std::sqrt(32.0 * 1024 * 1024 / (100000.0 * 100000.0 * 842 / 595));
        QTest::newRow("its own size") << 0 << QSize() << true << QSize(595, 842);
        QTest::newRow("both sides") << 1 << QSize(300, 300) << true << QSize(300, 300);
        QTest::newRow("the width") << 1 << QSize(300, 0) << true << QSize(300, 425);
        QTest::newRow("the height") << 0 << QSize(0, 421) << true << QSize(298, 421);
        QTest::newRow("huge") << 0 << QSize(100000, 0) << true
                              << QSize(int(100000 * cut), int(100000 * cut * 842 / 595));
        QTest::newRow("no such page") << 2 << QSize(300, 0) << true << QSize();
        QTest::newRow("document gone") << 0 << QSize(300, 0) << false << QSize();
    }
    void pagePictures()
    {
        QFETCH(int, page);
        QFETCH(QSize, asked);
        QFETCH(bool, sourceKept);
        QFETCH(QSize, drawn);
        QQmlEngine engine;
        installConversationUi(engine);
        auto *provider = static_cast<QQuickImageProvider *>(engine.imageProvider(QStringLiteral("corvanta-pdf")));
        QVERIFY(provider);
        auto source = std::make_unique<PdfSource>();
        source->setBytes(m_pdf);
        QTRY_COMPARE(source->status(), PdfSource::Status::Ready);
        QCOMPARE(source->pageCount(), 2);
        QCOMPARE(source->pageSize(0).toSize(), QSize(595, 842));
        const QUrl url = source->pageImage(page);
        QCOMPARE(url.scheme(), QStringLiteral("image"));
        QCOMPARE(url.host(), QStringLiteral("corvanta-pdf"));
        const QString file = source->localUrl().toLocalFile();
        if (!sourceKept)
            source.reset();
        QCOMPARE(QFileInfo::exists(file), sourceKept);
        QSize size;
        const QImage image = provider->requestImage(url.path().mid(1), &size, asked);
        QCOMPARE(image.size(), drawn.isEmpty() ? QSize(0, 0) : drawn);
        if (drawn.isEmpty())
            return;
        QCOMPARE(size, drawn);
        QVERIFY(qint64(drawn.width()) * drawn.height() <= 32 * 1024 * 1024);
        QVERIFY(hasColourNear(image.scaledToWidth(300), kMarker));
    }

    void closesOnEscapeAndButton()
    {
        QmlHarness harness;
        QVERIFY2(loadViewer(harness, {{"title", "T"}, {"kind", "memo"}}), qPrintable(harness.errors()));
        QObject *sheet = harness.root()->findChild<QObject *>("artifact.viewer.sheet");
        QVERIFY(sheet);
        QVERIFY(sheet->property("opened").toBool());
        QVERIFY(!item(harness, "artifact.viewer.copy")->isVisible());
        QVERIFY(!item(harness, "artifact.viewer.pdf")->isEnabled());
        QCOMPARE(item(harness, "artifact.viewer.pdf")->property("tooltip").toString(),
                 QStringLiteral("PDF not available"));
        QQuickItem *viewer = item(harness, "artifact.viewer");
        QVERIFY(viewer->width() >= 720 && viewer->height() >= 540);
        harness.key(Qt::Key_Escape);
        QTRY_VERIFY(!sheet->property("visible").toBool());

        QMetaObject::invokeMethod(sheet, "open");
        QTRY_VERIFY(sheet->property("opened").toBool());
        harness.click(item(harness, "artifact.viewer.close"));
        QTRY_VERIFY(!sheet->property("visible").toBool());
    }

private:
    // Loads the judgment's page into `source` and puts `selection` over it:
    // false when the page did not load.
    bool openJudgment(PdfSource &source, PdfTextSelection &selection)
    {
        source.setBytes(m_judgment);
        if (!QTest::qWaitFor([&] { return source.status() == PdfSource::Status::Ready; }))
            return false;
        selection.setSource(&source);
        return true;
    }

    // Where Qt PDF draws the character at `index` of the judgment's page.
    QRectF charBox(qsizetype index)
    {
        return m_judgmentDocument.getSelectionAtIndex(0, int(index), 1).boundingRectangle();
    }

    // A point on the judgment's page, in points: "word<" on the first quarter
    // of the word's first character, "word>" on the last quarter of its last;
    // "left of N" and "right of N" in the margins level with line N (from 0),
    // "…, below" just under its characters' baseline;
    // "above" and "below" the text.
    QPointF where(const QString &spec)
    {
        if (spec == u"above")
            return {300, 40};
        if (spec == u"below")
            return {300, 600};
        if (spec.startsWith(u"left of ") || spec.startsWith(u"right of ")) {
            const QRectF first =
                charBox(m_judgmentText.indexOf(kJudgment.at(spec.section(u' ', 2, 2).remove(u',').toInt())));
            const qreal y = spec.endsWith(u"below") ? first.bottom() + 3 : first.center().y();
            return {spec.startsWith(u"left") ? 30.0 : 570.0, y};
        }
        const QString word = spec.chopped(1);
        const qsizetype at = m_judgmentText.indexOf(word);
        if (spec.endsWith(u'<')) {
            const QRectF box = charBox(at);
            return {box.left() + box.width() / 4, box.center().y()};
        }
        const QRectF box = charBox(at + word.size() - 1);
        return {box.right() - box.width() / 4, box.center().y()};
    }

    QUrl serviceUrl(const QString &path) const
    {
        QUrl url = m_server.baseUrl();
        url.setPath(path);
        return url;
    }

    bool loadViewer(QmlHarness &harness, const QVariantMap &artifact)
    {
        installConversationUi(harness.engine());
        if (!harness.loadSource("import Corvanta.ConversationUi\nimport Corvanta.BlockSamples\nimport QtQuick\n"
                                "Item {\n"
                                "    id: host\n"
                                "    property var artifact\n"
                                "    ArtifactPreviewSheet { artifact: BlockSamples.artifactRef(host.artifact) }\n"
                                "}\n",
                                {{"artifact", artifact}}, QSize(960, 800)))
            return false;
        QObject *sheet = harness.root()->findChild<QObject *>("artifact.viewer.sheet");
        if (!sheet)
            return false;
        QMetaObject::invokeMethod(sheet, "open");
        return QTest::qWaitFor([sheet] { return sheet->property("opened").toBool(); });  // the sheet's entrance
    }

    static QQuickItem *item(QmlHarness &harness, const QString &name)
    {
        return findItem(harness.window()->contentItem(), name);
    }

    StandinFixture m_server{AuthTokens{QStringLiteral("access-1"), std::nullopt, std::nullopt}};
    QByteArray m_pdf;
    QList<QUrl> m_opened;
    QByteArray m_judgment;  // kJudgment's page
    QBuffer m_judgmentBuffer;
    QPdfDocument m_judgmentDocument;
    QString m_judgmentText;
};

QTEST_MAIN(ArtifactPreviewTest)
#include "tst_artifactpreview.moc"
