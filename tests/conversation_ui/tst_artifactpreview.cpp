// The artifact viewer and its PDF preview: documents made with QPdfWriter,
// served by the stand-in, downloaded through the APIClient and rendered
// offscreen.

#include "apiclient.h"
#include "blocks.h"
#include "blocksamples.h"
#include "conversationui.h"
#include "landed.h"
#include "linkopener.h"
#include "palette.h"
#include "pdfsource.h"
#include "qmlharness.h"
#include "standinfixture.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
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

QByteArray makePdf(int pages = 2)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    writer.setTitle(QStringLiteral("Legal notice"));
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        painter.fillRect(QRect(60, 60, 470, 90), kMarker);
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
    painter.end();
    return bytes;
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

        // Neither, after a document: the document stays. Bad bytes and no URL: unchanged too.
        PdfSource keeps;
        keeps.setBytes(m_pdf);
        QTRY_COMPARE(keeps.status(), PdfSource::Status::Ready);
        const QUrl shown = keeps.localUrl();
        keeps.setBytes({});
        QVERIFY(testing::drainPostedEvents());  // the load it schedules has run
        QCOMPARE(keeps.localUrl(), shown);
        keeps.setBytes("garbage");
        QVERIFY(testing::drainPostedEvents());
        QCOMPARE(keeps.localUrl(), shown);
        QCOMPARE(keeps.status(), PdfSource::Status::Ready);

        // Nothing at all: empty.
        PdfSource empty;
        QVERIFY(testing::drainPostedEvents());
        QCOMPARE(empty.status(), PdfSource::Status::Empty);
        QVERIFY(empty.localUrl().isEmpty());
    }

    // Clearing the link while its download runs stops the loading: the view
    // shows what it showed before, and the late reply changes nothing.
    void clearingWhileLoading()
    {
        m_server.route("GET", "/files/slow.pdf", [this](const standin::Request &) {
            return standin::Reply::raw(m_pdf, "application/pdf").after(300);
        });
        testing::ReplyCounter replies(&m_server.api);
        PdfSource source;
        source.setUrl(serviceUrl("/files/slow.pdf"));
        QTRY_COMPARE(source.status(), PdfSource::Status::Loading);
        source.setUrl(QUrl());
        QTRY_COMPARE(source.status(), PdfSource::Status::Empty);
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
        PdfSource source;
        source.setUrl(serviceUrl("/files/slow.pdf"));
        QTRY_COMPARE(source.status(), PdfSource::Status::Loading);
        source.setBytes(m_pdf);
        QTRY_COMPARE(source.status(), PdfSource::Status::Ready);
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
            auto *source = qobject_cast<PdfSource *>(
                item(harness, "pdf.preview")->property("source").value<QObject *>());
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
};

QTEST_MAIN(ArtifactPreviewTest)
#include "tst_artifactpreview.moc"
