// Exporting and printing the open conversation: each format written and read
// back (the ODT's content.xml unzipped, the PDF's text through QtPdf, the
// Markdown compared, the HTML parsed), what never goes in, the file's name and
// mode, a cancel and a failure that leave nothing behind, and the print
// dialog with a print to a PDF file through QPrinter.

#include "activechatstore.h"
#include "apiclient.h"
#include "conversationdocument.h"
#include "conversationexport.h"
#include "conversationui.h"
#include "eventbus.h"
#include "eventtransformer.h"
#include "linkopener.h"
#include "palette.h"
#include "qmlharness.h"
#include "savedialogdriver.h"
#include "sessionliststore.h"
#include "standinfixture.h"
#include "testenv.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPageLayout>
#include <QPaintEngine>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QProcess>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>
#include <QXmlStreamReader>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>

namespace {

const QDateTime kAt(QDate(2025, 3, 14), QTime(15, 41));

const QString kAnswer = QStringLiteral(
    "## Anticipatory bail\n\n"
    "Under **Section 482** of the [BNSS](https://indiacode.nic.in/bnss) the court may grant it.\n\n"
    "- Forum: the *Court of Session*\n"
    "- No fixed time limit\n\n"
    "| Case | Year |\n| --- | --- |\n| Sushila Aggarwal | 2020 |\n| Gurbaksh Singh Sibbia | 1980 |\n\n"
    "> Liberty is not to be lightly denied.\n\n"
    "```\nSection 482(1) BNSS\n```\n\n"
    "<analysis>internal notes</analysis>"
    "### Next steps\n\nFile in the [Sessions Court](file:///etc/passwd).");
const QString kAnswerShown = QStringLiteral(
    "## Anticipatory bail\n\n"
    "Under **Section 482** of the [BNSS](https://indiacode.nic.in/bnss) the court may grant it.\n\n"
    "- Forum: the *Court of Session*\n"
    "- No fixed time limit\n\n"
    "| Case | Year |\n| --- | --- |\n| Sushila Aggarwal | 2020 |\n| Gurbaksh Singh Sibbia | 1980 |\n\n"
    "> Liberty is not to be lightly denied.\n\n"
    "```\nSection 482(1) BNSS\n```\n\n"
    "### Next steps\n\nFile in the [Sessions Court](file:///etc/passwd).");

// Texts that must never reach a document: ids, the turn, the agent's notes,
// tool names, costs and ratings.
const QStringList kNeverShown = {"msg-7f3a",
                                 "turn-9c1e",
                                 "ver-55d2",
                                 "art-1b2c",
                                 "987654",
                                 "internal notes",
                                 "The question concerns",
                                 "unified_judgment_search",
                                 "0.0425"};

QList<ChatMessage> conversation()
{
    ChatMessage question{.id = "msg-7f3a",
                         .role = MessageRole::user,
                         .content = QStringLiteral("What is the law on anticipatory bail?"),
                         .createdAt = kAt};
    ChatMessage answer{.id = "msg-8e4b",
                       .role = MessageRole::assistant,
                       .content = kAnswer,
                       .turnID = QStringLiteral("turn-9c1e"),
                       .createdAt = kAt.addSecs(120),
                       .costUSD = 0.0425};
    answer.thinking = {QStringLiteral("The question concerns anticipatory bail.")};
    answer.toolCalls = {ToolCall{.id = "t1", .name = "unified_judgment_search", .status = ToolStatus::completed}};
    answer.artifacts = {ArtifactRef{.id = "art-1b2c",
                                    .title = QStringLiteral("Bail application draft"),
                                    .kind = QStringLiteral("docx"),
                                    .docxURL = QStringLiteral("https://files.example.com/draft.docx")}};
    answer.verification = VerificationRun{
        .verificationId = "ver-55d2",
        .status = "passed",
        .overallVerdict = QStringLiteral("PASS"),
        .passes = {VerificationPass{.passType = "intent", .verdict = "PASS", .reportText = "Answers the question."}}};
    answer.sharedFiles = {SharedFile{.id = 987654,
                                     .filename = QStringLiteral("Sushila_Aggarwal_2020.pdf"),
                                     .url = QStringLiteral("https://files.example.com/42"),
                                     .fileSizeBytes = 1536000}};
    answer.rating = QStringLiteral("up");
    return {question, answer};
}

// A printer as its spooler sees it, through engines of its own: the pages it
// is given, and whether the print was aborted before its painter ended (a
// spooler then prints nothing of it). Its second page waits until the test
// lets it go on, so that a cancel comes while its pages are painted.
class SpoolingPrinter : public QPrinter {
public:
    SpoolingPrinter() : QPrinter(QPrinter::HighResolution) { setEngines(&engine, &engine); }

    struct Engine : QPaintEngine, QPrintEngine {
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice *) override
        {
            state = QPrinter::Active;
            return true;
        }
        bool end() override
        {
            abortedBeforeEnd = state == QPrinter::Aborted;
            ended = true;
            state = QPrinter::Idle;
            return true;
        }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF &, const QTextItem &) override {}
        QPaintEngine::Type type() const override { return QPaintEngine::User; }

        void setProperty(PrintEnginePropertyKey, const QVariant &) override {}
        QVariant property(PrintEnginePropertyKey) const override { return {}; }
        bool newPage() override
        {
            if (++newPages == 1)
                goOn.acquire();
            return true;
        }
        bool abort() override
        {
            state = QPrinter::Aborted;
            return true;
        }
        int metric(QPaintDevice::PaintDeviceMetric metric) const override
        {
            switch (metric) {
                case QPaintDevice::PdmWidth:
                    return 2268;  // A4 at 300 dots an inch, less its margins
                case QPaintDevice::PdmHeight:
                    return 3295;
                case QPaintDevice::PdmWidthMM:
                    return 192;
                case QPaintDevice::PdmHeightMM:
                    return 279;
                case QPaintDevice::PdmDpiX:
                case QPaintDevice::PdmDpiY:
                case QPaintDevice::PdmPhysicalDpiX:
                case QPaintDevice::PdmPhysicalDpiY:
                    return 300;
                case QPaintDevice::PdmDepth:
                    return 32;
                case QPaintDevice::PdmNumColors:
                    return INT_MAX;
                case QPaintDevice::PdmDevicePixelRatio:
                    return 1;
                case QPaintDevice::PdmDevicePixelRatioScaled:
                    return int(QPaintDevice::devicePixelRatioFScale());
            }
            return 0;
        }
        QPrinter::PrinterState printerState() const override { return state; }

        std::atomic<QPrinter::PrinterState> state{QPrinter::Idle};
        std::atomic<int> newPages{0};
        std::atomic<bool> ended{false};
        std::atomic<bool> abortedBeforeEnd{false};
        QSemaphore goOn;  // released by the test, when the second page has begun
    };
    Engine engine;
};

// `count` short messages, each with a text of its own.
QList<ChatMessage> numbered(int count)
{
    QList<ChatMessage> messages;
    for (int i = 0; i < count; ++i) {
        messages.append(
            ChatMessage{.id = QStringLiteral("m%1").arg(i),
                        .role = i % 2 ? MessageRole::assistant : MessageRole::user,
                        .content = QStringLiteral("Message number %1 on Section %2 of the BNSS.").arg(i).arg(400 + i),
                        .createdAt = kAt.addSecs(60 * i)});
    }
    return messages;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One file of a zip archive, through the unzip tool.
QByteArray unzipped(const QString &archive, const QString &member)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, member});
    if (!unzip.waitForFinished(30000))
        return {};
    return unzip.readAllStandardOutput();
}

// The texts of the elements named `name` (one of `names`) in an XML text, in document order.
QStringList elementTexts(const QByteArray &xml, const QStringList &names)
{
    QStringList texts;
    QXmlStreamReader reader(xml);
    int depth = 0;
    QString text;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && names.contains(reader.qualifiedName())) {
            if (depth++ == 0)
                text.clear();
        } else if (reader.isEndElement() && names.contains(reader.qualifiedName())) {
            if (--depth == 0)
                texts.append(text.simplified());
        } else if (reader.isCharacters() && depth > 0) {
            text += reader.text();
        } else if (reader.isStartElement() && depth > 0 &&
                   (reader.qualifiedName() == u"text:s" || reader.qualifiedName() == u"text:line-break")) {
            text += u' ';
        }
    }
    return texts;
}

// The list items of an ODT's content or an HTML file, in order, one "depth
// number text" each: the depth of its list in other lists and its place in its
// own list. An item holding no text of its own (an ODT item that only holds a
// nested list) has no label, so it takes no place.
QStringList listItemPlaces(const QByteArray &xml, bool odt)
{
    const QStringList listNames = odt ? QStringList{"text:list"} : QStringList{"ol", "ul"};
    const QString itemName = odt ? QStringLiteral("text:list-item") : QStringLiteral("li");
    struct Item {
        qsizetype entry = -1;  // in `items`, once the item shows text
        QString text;
    };
    QList<int> places;  // per open list, the items it has labelled
    QList<Item> open;
    QStringList items;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        const QString name = reader.qualifiedName().toString();
        if (reader.isStartElement() && listNames.contains(name)) {
            // A numbered list may start past 1: the HTML's list says so.
            places.append(std::max(reader.attributes().value(QStringLiteral("start")).toInt(), 1) - 1);
        } else if (reader.isEndElement() && listNames.contains(name) && !places.isEmpty()) {
            places.removeLast();
        } else if (reader.isStartElement() && name == itemName) {
            // The ODT's item does.
            if (const int start = reader.attributes().value(QStringLiteral("text:start-value")).toInt();
                start > 0 && !places.isEmpty())
                places.last() = start - 1;
            open.append(Item{});
        } else if (reader.isEndElement() && name == itemName && !open.isEmpty()) {
            const Item item = open.takeLast();
            if (item.entry >= 0)
                items[item.entry] += item.text.simplified();
        } else if (reader.isCharacters() && !open.isEmpty() && !places.isEmpty()) {
            Item &item = open.last();
            if (item.entry < 0 && !reader.isWhitespace()) {
                item.entry = items.size();
                items.append(QStringLiteral("%1 %2 ").arg(places.size() - 1).arg(++places.last()));
            }
            item.text += reader.text();
        }
    }
    return reader.hasError() ? QStringList{reader.errorString()} : items;
}

// The PDF's text, every page in order.
QString pdfText(const QString &path)
{
    QPdfDocument pdf;
    if (pdf.load(path) != QPdfDocument::Error::None)
        return {};
    QString text;
    for (int page = 0; page < pdf.pageCount(); ++page)
        text += pdf.getAllText(page).text() + u'\n';
    return text;
}

// The texts of the elements named `name` in an XML text and whether it parsed;
// `elements` gets every element's name.
struct XmlRead {
    QStringList texts;
    QStringList elements;
    QString error;
};
XmlRead readXml(const QByteArray &xml, QStringView name)
{
    XmlRead read;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        read.elements.append(reader.name().toString());
        if (reader.name() == name)
            read.texts.append(reader.readElementText(QXmlStreamReader::IncludeChildElements));
    }
    if (reader.hasError())
        read.error = reader.errorString();
    return read;
}

// Whether every needle occurs in `haystack`, each after the one before.
bool inOrder(const QString &haystack, const QStringList &needles, QString *missing)
{
    qsizetype from = 0;
    for (const QString &needle : needles) {
        const qsizetype at = haystack.indexOf(needle, from);
        if (at < 0) {
            *missing = needle;
            return false;
        }
        from = at + needle.size();
    }
    return true;
}

}  // namespace

class ConversationExportTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinFixture> server;
    std::unique_ptr<EventTransformer> transformer;
    std::unique_ptr<EventBus> bus;
    std::unique_ptr<ActiveChatStore> chat;
    std::unique_ptr<SessionListStore> sessions;
    std::unique_ptr<ConversationExport> exporter;
    std::unique_ptr<QTemporaryDir> folder;

    void open(const QList<ChatMessage> &messages, const QString &title = QStringLiteral("Anticipatory bail research"),
              const std::optional<QString> &matter = QStringLiteral("State v. Sharma"))
    {
        sessions->setSessions({ChatSession{.id = "s1", .title = title, .matterId = "mat-1", .matterTitle = matter}});
        chat->setSessionID(QStringLiteral("s1"));
        chat->setMessages(messages);
    }

    // Exports to `name` in the test's folder and waits for the end; the path.
    QString exportTo(const QString &name)
    {
        QSignalSpy done(exporter.get(), &ConversationExport::finished);
        if (!exporter->start(QUrl::fromLocalFile(folder->filePath(name))))
            return {};
        return writtenBy(done);
    }

    // The file the export `done` follows has written, once it has ended;
    // empty, with the reason logged, when it failed.
    QString writtenBy(QSignalSpy &done)
    {
        if (!QTest::qWaitFor([&] { return !done.isEmpty() || !exporter->lastError().isEmpty(); }, 120000) ||
            done.isEmpty()) {
            qWarning("export failed: %s", qPrintable(exporter->lastError()));
            return {};
        }
        return done.first().first().toString();
    }

    // Whether the running export or print has come to the stage whose progress
    // text starts with `when` and still runs. A wait for the stage, not a limit
    // on its time: a sanitizer build lays out 4,000 messages many times slower.
    bool reached(const QString &when)
    {
        return QTest::qWaitFor([&] { return exporter->progressText().startsWith(when) || !exporter->running(); },
                               240000) &&
               exporter->running();
    }

    // Cancels the running export or print at the stage `when` (reached()) and
    // waits for it to stop. False when it ended before.
    bool cancelAt(const QString &when)
    {
        if (!reached(when))
            return false;
        exporter->cancel();
        return QTest::qWaitFor([&] { return !exporter->running(); }, 60000);
    }

    // Destroys the exporter in the middle of its export into `name`, as
    // quitting does: no file, nor a temporary one, is left, and a new exporter
    // then writes the file.
    void quitLeavesNothingAndExportsAgain(const QString &name)
    {
        exporter.reset();
        QCOMPARE(folderEntries(), QStringList());
        exporter = std::make_unique<ConversationExport>();
        exporter->setChat(chat.get());
        exporter->setSessions(sessions.get());
        open(numbered(3));
        QVERIFY(!exportTo(name).isEmpty());
        QCOMPARE(folderEntries(), QStringList{name});
    }

    QStringList folderEntries() const
    {
        return QDir(folder->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    // The export's dialogs (progress, failure, the done notice) on the test's exporter.
    bool loadDialogs(QmlHarness &harness, const QByteArray &more = {}, QSize size = {800, 600})
    {
        installConversationUi(harness.engine());
        const bool loaded = harness.loadSource(
            "import Corvanta.ConversationUi\nimport QtQuick\n"
            "Item { required property ConversationExport exporter\n"
            "  ConversationExportDialogs { id: dialogs; objectName: \"dialogs\"; anchors.fill: parent; "
            "exporter: parent.exporter }\n" +
                more + "}",
            {{"exporter", QVariant::fromValue<QObject *>(exporter.get())}}, size);
        if (!loaded)
            qWarning().noquote() << harness.errors();
        return loaded;
    }

private Q_SLOTS:
    void init()
    {
        testenv::resetConfig();
        server = std::make_unique<StandinFixture>();
        bus = std::make_unique<EventBus>(server->baseUrl(), server->tokenProvider());
        transformer = std::make_unique<EventTransformer>(*bus);
        chat = std::make_unique<ActiveChatStore>(&server->api, transformer.get());
        sessions = std::make_unique<SessionListStore>(&server->api);
        exporter = std::make_unique<ConversationExport>();
        exporter->setChat(chat.get());
        exporter->setSessions(sessions.get());
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
    }

    void cleanup()
    {
        exporter.reset();
        sessions.reset();
        chat.reset();
        transformer.reset();
        bus.reset();
        server.reset();
        folder.reset();
    }

    // --- Each format, read back ------------------------------------------------------

    void odtHoldsHeadingsListsAndTablesInOrder()
    {
        open(conversation());
        const QString path = exportTo(QStringLiteral("research.odt"));
        QVERIFY(!path.isEmpty());
        const QByteArray content = unzipped(path, QStringLiteral("content.xml"));
        QVERIFY2(!content.isEmpty(), "no content.xml");

        QStringList paragraphs = elementTexts(content, {"text:p", "text:h"});
        paragraphs.removeAll(QString());
        QString missing;
        QVERIFY2(inOrder(paragraphs.join(u'\n'),
                         {"Anticipatory bail research",
                          "Matter: State v. Sharma",
                          "Exported ",
                          "You \u00B7 ",
                          "What is the law on anticipatory bail?",
                          "Corvanta \u00B7 ",
                          "Anticipatory bail",
                          "Under Section 482 of the BNSS the court may grant it.",
                          "Forum: the Court of Session",
                          "No fixed time limit",
                          "Case",
                          "Year",
                          "Sushila Aggarwal",
                          "2020",
                          "Gurbaksh Singh Sibbia",
                          "1980",
                          "Liberty is not to be lightly denied.",
                          "Section 482(1) BNSS",
                          "Next steps",
                          "File in the Sessions Court.",
                          "Generated documents",
                          "Bail application draft (DOCX)",
                          "Verification: Verified",
                          "Intent check \u2014 PASS",
                          "Shared files",
                          "Sushila_Aggarwal_2020.pdf (1.46 MB)"},
                         &missing),
                 qPrintable(missing));
        QCOMPARE(elementTexts(content, {"text:list-item"}),
                 (QStringList{"Forum: the Court of Session", "No fixed time limit", "Bail application draft (DOCX)",
                              "Intent check \u2014 PASS", "Sushila_Aggarwal_2020.pdf (1.46 MB)"}));
        QCOMPARE(elementTexts(content, {"table:table-cell"}),
                 (QStringList{"Case", "Year", "Sushila Aggarwal", "2020", "Gurbaksh Singh Sibbia", "1980"}));
        // The links are links, and only the web ones.
        QVERIFY(content.contains("xlink:href=\"https://indiacode.nic.in/bnss\""));
        QVERIFY(content.contains("xlink:href=\"https://files.example.com/draft.docx\""));
        QVERIFY(!content.contains("file:///etc/passwd"));
        for (const QString &never : kNeverShown)
            QVERIFY2(!content.contains(never.toUtf8()), qPrintable(never));
    }

    void pdfHoldsEveryMessageInOrder()
    {
        const QList<ChatMessage> messages = numbered(120);
        open(messages);
        const QString path = exportTo(QStringLiteral("research.pdf"));
        QVERIFY(!path.isEmpty());
        QVERIFY(readFile(path).startsWith("%PDF"));
        const QString text = pdfText(path);
        QStringList needles{"Anticipatory bail research", "State v. Sharma"};
        for (const ChatMessage &message : messages)
            needles << exportdoc::speaker(message) << message.content;
        QString missing;
        QVERIFY2(inOrder(text.simplified(), needles, &missing), qPrintable(missing));
    }

    // Page ends that fall everywhere, also right after a speaker line: that
    // line goes to the next page with its text. The first message's length
    // moves every page end below it by a line at a time.
    void aSpeakerLineStaysWithItsText_data()
    {
        QTest::addColumn<int>("step");  // sentences added from one message to the next, modulo 4
        QTest::newRow("one-line messages") << 0;
        QTest::newRow("messages of one to four lines") << 1;
        QTest::newRow("uneven lengths") << 3;
    }
    void aSpeakerLineStaysWithItsText()
    {
        QFETCH(int, step);
        const QString sentence = QStringLiteral(
            " The court weighed the gravity of the accusation and the role of the "
            "accused before it.");
        for (int lead = 0; lead < 8; ++lead) {
            QList<ChatMessage> messages;
            for (int i = 0; i < 120; ++i) {
                QString content = QStringLiteral("Opening of message %1.").arg(i);
                for (int s = 0; s < (i == 0 ? lead : (i * step) % 4); ++s)
                    content += sentence;
                messages.append(ChatMessage{.id = QStringLiteral("m%1").arg(i),
                                            .role = i % 2 ? MessageRole::assistant : MessageRole::user,
                                            .content = content,
                                            .createdAt = kAt.addSecs(60 * i)});
            }
            open(messages);
            const QString path = exportTo(QStringLiteral("lengths-%1.pdf").arg(lead));
            QVERIFY(!path.isEmpty());
            QPdfDocument pdf;
            QCOMPARE(pdf.load(path), QPdfDocument::Error::None);
            QStringList pages;
            for (int page = 0; page < pdf.pageCount(); ++page)
                pages.append(pdf.getAllText(page).text().simplified());
            QVERIFY(pages.size() > 3);
            // Each message opens on a page that also holds its speaker line,
            // just before it ("You · 14 Mar 2025 15:41 Opening of message 0.").
            int from = 0;
            for (int i = 0; i < messages.size(); ++i) {
                const QString opening = QStringLiteral("Opening of message %1.").arg(i);
                int page = from;
                while (page < pages.size() && !pages[page].contains(opening))
                    ++page;
                QVERIFY2(page < pages.size(), qPrintable(opening));
                const QString before = pages[page].left(pages[page].indexOf(opening)).right(40);
                QVERIFY2(before.contains(exportdoc::speaker(messages[i]) + QStringLiteral(" \u00B7 ")),
                         qPrintable(QStringLiteral("first message %1 lines longer: message %2 opens page %3 without "
                                                   "its speaker line: \"%4\"")
                                        .arg(lead)
                                        .arg(i)
                                        .arg(page + 1)
                                        .arg(pages[page].left(80))));
                from = page;
            }
            // Nothing was lost: the last message's text is there.
            QVERIFY(pages.last().contains(QStringLiteral("Opening of message %1.").arg(messages.size() - 1)));
        }
    }

    void pdfHoldsTheRenderedAnswer()
    {
        open(conversation());
        const QString path = exportTo(QStringLiteral("research.pdf"));
        QVERIFY(!path.isEmpty());
        const QString text = pdfText(path).simplified();
        QString missing;
        QVERIFY2(inOrder(text,
                         {"What is the law on anticipatory bail?", "Anticipatory bail", "Section 482",
                          "Sushila Aggarwal", "Liberty is not to be lightly denied.", "Bail application draft",
                          "Verified", "Sushila_Aggarwal_2020.pdf"},
                         &missing),
                 qPrintable(missing));
        QVERIFY(!text.contains(QStringLiteral("**")));
        for (const QString &never : kNeverShown)
            QVERIFY2(!text.contains(never), qPrintable(never));
        // The first page as a reader sees it, for a person to look at.
        QPdfDocument pdf;
        QCOMPARE(pdf.load(path), QPdfDocument::Error::None);
        const QImage page = pdf.render(0, QSize(850, 1100));
        QVERIFY(!page.isNull());
        QVERIFY(page.save(QDir(testenv::outputDir()).filePath(QStringLiteral("export-pdf-page1.png"))));
    }

    // A lawyer searches a PDF for a citation and copies one out of it: every
    // character of its Latin text comes back from the PDF as written, also
    // brackets, parentheses, colons and dashes beside digits, in bold,
    // italics, a heading and a table, in an export and a printout.
    void pdfTextIsTheTextAsWritten_data()
    {
        QTest::addColumn<bool>("print");
        QTest::newRow("export") << false;
        QTest::newRow("printed to a file") << true;
    }
    void pdfTextIsTheTextAsWritten()
    {
        QFETCH(bool, print);
        const QStringList lines{
            QStringLiteral("(2014) 9 SCC 129"),
            QStringLiteral("s. 142(1)(b) of the NI Act"),
            QStringLiteral("Heard at 17:08 on 14-03-2025"),
            QStringLiteral("[2023] INSC 45 \u2014 the bench held"),
            QStringLiteral("10:30\u201311:45, listed 1/2/2024"),
            QStringLiteral("\u201CRes judicata\u201D and \u2018sub judice\u2019"),
            QStringLiteral("\u20B9 5,00,000 under \u00A7 138(2)"),
            QStringLiteral("Held: (2019) 5 SCC 1"),
            QStringLiteral("[2021] 4 SCR 1: 12"),
            QStringLiteral("Section 138(1): notes"),
            QStringLiteral("(2020) 3 SCC 52"),
        };
        ChatMessage cited{
            .id = "m-cited",
            .role = MessageRole::assistant,
            .content = lines.mid(0, 7).join(QStringLiteral("\n\n")) +
                       QStringLiteral("\n\n**Held:** (2019) 5 SCC 1\n\n*[2021] 4 SCR 1: 12*\n\n"
                                      "## Section 138(1): notes\n\n| Citation |\n| --- |\n| (2020) 3 SCC 52 |"),
            .createdAt = kAt};
        open({cited});
        QString path = folder->filePath(QStringLiteral("citations.pdf"));
        if (print) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            QSignalSpy printed(exporter.get(), &ConversationExport::printed);
            exporter->printOn(&printer);
            QVERIFY(printed.wait(60000));
        } else {
            path = exportTo(QStringLiteral("citations.pdf"));
            QVERIFY(!path.isEmpty());
        }
        const QString text = pdfText(path);
        for (const QString &line : lines)
            QVERIFY2(text.contains(line), qPrintable(line + QStringLiteral(" is not in: ") + text));
    }

    // A printout is laid out on the printer's own pages (the size and margins
    // its dialog set, its resolution), not on the export's: a long table
    // after any number of paragraphs leaves no page of it blank.
    void aPrintoutLeavesNoPageBlank_data()
    {
        QTest::addColumn<QPageLayout>("layout");
        const auto mm = [](QPageSize::PageSizeId size, qreal margins) {
            return QPageLayout(QPageSize(size), QPageLayout::Portrait, QMarginsF(margins, margins, margins, margins),
                               QPageLayout::Millimeter);
        };
        QTest::newRow("A4, 10 mm") << mm(QPageSize::A4, 10);
        QTest::newRow("Legal, 12.7 mm") << mm(QPageSize::Legal, 12.7);
    }
    void aPrintoutLeavesNoPageBlank()
    {
        QFETCH(QPageLayout, layout);
        QString table = QStringLiteral("| Case | Year | Court |\n| --- | --- | --- |\n");
        for (int r = 0; r < 97; ++r)
            table += QStringLiteral("| Appeal %1 | %2 | High Court |\n").arg(r + 1).arg(1950 + r);
        QStringList blank;
        for (int lead = 0; lead <= 36; ++lead) {
            QString text;
            for (int i = 0; i < lead; ++i)
                text += QStringLiteral("Paragraph %1 of the answer.\n\n").arg(i + 1);
            open({ChatMessage{.id = "a", .role = MessageRole::assistant, .content = text + table, .createdAt = kAt}});
            const QString path = folder->filePath(QStringLiteral("printed-%1.pdf").arg(lead));
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            QVERIFY(printer.setPageLayout(layout));
            QSignalSpy printed(exporter.get(), &ConversationExport::printed);
            exporter->printOn(&printer);
            QVERIFY(printed.wait(60000));
            QPdfDocument pdf;
            QCOMPARE(pdf.load(path), QPdfDocument::Error::None);
            QVERIFY(pdf.pageCount() > 2);
            for (int page = 0; page < pdf.pageCount(); ++page) {
                if (pdf.getAllText(page).text().trimmed().isEmpty())
                    blank.append(QStringLiteral("after %1 paragraphs, page %2").arg(lead).arg(page + 1));
            }
        }
        QVERIFY2(blank.isEmpty(), qPrintable(QStringLiteral("blank: ") + blank.join(QStringLiteral("; "))));
    }

    // A nested list inside a numbered one: the numbered list goes on after it
    // in every format that numbers lists.
    void nestedListsNumberOnInTheFiles()
    {
        QList<ChatMessage> messages = conversation();
        messages.last().content = QStringLiteral("1. one\n2. two\n   - nested\n     1. deeper\n3. three");
        open(messages);
        const QStringList expected{"0 1 one", "0 2 two", "1 1 nested", "2 1 deeper", "0 3 three"};

        const QString odt = exportTo(QStringLiteral("lists.odt"));
        QVERIFY(!odt.isEmpty());
        QStringList items = listItemPlaces(unzipped(odt, QStringLiteral("content.xml")), true);
        QCOMPARE(items.mid(0, 5), expected);  // the linked items follow in lists of their own

        const QString html = exportTo(QStringLiteral("lists.html"));
        QVERIFY(!html.isEmpty());
        items = listItemPlaces(readFile(html), false);
        QCOMPARE(items.mid(0, 5), expected);

        const QString pdf = exportTo(QStringLiteral("lists.pdf"));
        QVERIFY(!pdf.isEmpty());
        QString missing;
        QVERIFY2(inOrder(pdfText(pdf).simplified(), {"1.", "one", "2.", "two", "nested", "1.", "deeper", "3.", "three"},
                         &missing),
                 qPrintable(missing));
    }

    // A numbered list goes on across a paragraph, a code block, a quote or a
    // table between its items (the answer's dialect numbers them so): each
    // item has the number the screen gives it in every form that numbers
    // lists, though the items after the block are a list of their own.
    void numberedItemsKeepTheirNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");  // "number text", in order
        QTest::newRow("after a paragraph")
            << "1. Draft the petition.\nThe fee comes next:\n2. Pay the fee.\n3. File it."
            << QStringList{"1 Draft the petition.", "2 Pay the fee.", "3 File it."};
        QTest::newRow("after a code block")
            << "1. Draft the petition.\n```\nIN THE COURT OF SESSION\n```\n2. Pay the fee.\n3. File it."
            << QStringList{"1 Draft the petition.", "2 Pay the fee.", "3 File it."};
        QTest::newRow("after a quote and a table")
            << "1. Read the order.\n> Liberty first.\n2. Note the cases.\n| Case | Year |\n| --- | --- |\n| Sibbia | "
               "1980 |\n3. File it.\n4. Serve notice."
            << QStringList{"1 Read the order.", "2 Note the cases.", "3 File it.", "4 Serve notice."};
        QTest::newRow("twice") << "1. One.\nThen:\n2. Two.\nAnd:\n3. Three.\n4. Four."
                               << QStringList{"1 One.", "2 Two.", "3 Three.", "4 Four."};
    }

    void numberedItemsKeepTheirNumbers()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        QList<ChatMessage> messages = conversation();
        messages.last().content = text;
        messages.last().artifacts.clear();
        messages.last().sharedFiles.clear();
        messages.last().verification.reset();
        open(messages);
        const auto numbers = [](const QStringList &places) {
            QStringList read;
            for (const QString &place : places)
                read.append(place.section(u' ', 1));
            return read;
        };

        const QString odt = exportTo(QStringLiteral("numbers.odt"));
        QVERIFY(!odt.isEmpty());
        QCOMPARE(numbers(listItemPlaces(unzipped(odt, QStringLiteral("content.xml")), true)), items);
        const QString html = exportTo(QStringLiteral("numbers.html"));
        QVERIFY(!html.isEmpty());
        QCOMPARE(numbers(listItemPlaces(readFile(html), false)), items);

        // The PDF's text, each number before its item's text and after the one before.
        const QString pdf = exportTo(QStringLiteral("numbers.pdf"));
        QVERIFY(!pdf.isEmpty());
        QStringList needles;
        for (const QString &item : std::as_const(items))
            needles << item.section(u' ', 0, 0) + u'.' << item.section(u' ', 1);
        QString missing;
        QVERIFY2(inOrder(pdfText(pdf).simplified(), needles, &missing), qPrintable(missing));

        // The formatted copy's HTML, read back: a list's items numbered as
        // the reader numbers them (a list drawn without numbers has them in
        // its items' text), every other paragraph as its text.
        const std::unique_ptr<QMimeData> copy(exportdoc::clipboardData(messages.last(), true));
        QTextDocument read;
        read.setHtml(copy->html());
        QStringList copied;
        for (QTextBlock block = read.begin(); block.isValid(); block = block.next()) {
            QString line = block.text().simplified();
            if (QTextList *list = block.textList();
                list && list->format().style() != QTextListFormat::ListStyleUndefined)
                line = list->itemText(block) + u' ' + line;
            if (const qsizetype dot = line.indexOf(QStringLiteral(". ")); dot > 0 && line.first(dot).toInt() > 0)
                copied.append(line.first(dot) + u' ' + line.sliced(dot + 2));
        }
        QCOMPARE(copied, items);
    }

    void markdownIsTheMessagesWithSpeakerLines()
    {
        open(conversation());
        const QString path = exportTo(QStringLiteral("research.md"));
        QVERIFY(!path.isEmpty());
        const QString text = QString::fromUtf8(readFile(path));
        const QString first = exportdoc::timeText(kAt);
        const QString second = exportdoc::timeText(kAt.addSecs(120));
        QVERIFY(!first.isEmpty() && first != second);
        const QString head = QStringLiteral("# Anticipatory bail research\n\nMatter: State v. Sharma\n\nExported ");
        QVERIFY2(text.startsWith(head), qPrintable(text.left(200)));
        const QString body = text.mid(text.indexOf(QStringLiteral("\n\n---\n\n")) + 7);
        QCOMPARE(body, QStringLiteral("**You** \u00B7 ") + first +
                           "\n\nWhat is the law on anticipatory bail?\n\n"
                           "**Corvanta** \u00B7 " +
                           second + "\n\n" +
                           // Links only to the web: the file's is its text.
                           QString(kAnswerShown)
                               .replace(QStringLiteral("[Sessions Court](file:///etc/passwd)"),
                                        QStringLiteral("Sessions Court")) +
                           "\n\n**Generated documents**\n\n"
                           "- [Bail application draft](https://files.example.com/draft.docx) (DOCX)\n\n"
                           "**Verification:** Verified\n\n- Intent check \u2014 PASS\n\n"
                           "**Shared files**\n\n"
                           "- [Sushila\\_Aggarwal\\_2020.pdf](https://files.example.com/42) (1.46 MB)\n\n");
    }

    void htmlParsesAndHoldsTheLinks()
    {
        open(conversation());
        const QString path = exportTo(QStringLiteral("research.html"));
        QVERIFY(!path.isEmpty());
        const QByteArray html = readFile(path);
        QXmlStreamReader reader(html);
        QStringList links;
        QString title;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == u"a")
                links.append(reader.attributes().value(QStringLiteral("href")).toString());
            if (reader.isStartElement() && reader.name() == u"title")
                title = reader.readElementText();
        }
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        QCOMPARE(title, QStringLiteral("Anticipatory bail research"));
        QCOMPARE(links, (QStringList{"https://indiacode.nic.in/bnss", "https://files.example.com/draft.docx",
                                     "https://files.example.com/42"}));
        QTextDocument document;
        document.setHtml(QString::fromUtf8(html));
        QString missing;
        QVERIFY2(inOrder(document.toPlainText(),
                         {"Anticipatory bail research", "What is the law on anticipatory bail?", "Anticipatory bail",
                          "Sushila Aggarwal", "Verified"},
                         &missing),
                 qPrintable(missing));
        for (const QString &never : kNeverShown)
            QVERIFY2(!html.contains(never.toUtf8()), qPrintable(never));
    }

    // Any text a message holds makes a well-formed file: markup characters
    // escaped, the control characters XML cannot hold left out, and a code
    // block's spaces and tabs kept.
    void anyTextMakesAWellFormedFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("HTML") << "odd.html";
        QTest::newRow("ODT") << "odd.odt";
    }

    void anyTextMakesAWellFormedFile()
    {
        QFETCH(QString, name);
        const QList<ChatMessage> messages{
            ChatMessage{.id = "m1",
                        .role = MessageRole::user,
                        .content = QStringLiteral("Rao & Sons <v.> \"State\"\x01\x0B with a bell\x07]]>"),
                        .createdAt = kAt},
            ChatMessage{
                .id = "m2",
                .role = MessageRole::assistant,
                .content = QStringLiteral("Costs & fees < 5 \x02\"value\"\n\n```\n  two  spaces\tand a tab\n```"),
                .createdAt = kAt.addSecs(60)}};
        open(messages);
        const QString path = exportTo(name);
        QVERIFY(!path.isEmpty());
        QString text;
        if (name.endsWith(u"odt")) {
            QProcess test;
            test.start(QStringLiteral("unzip"), {QStringLiteral("-tq"), path});
            QVERIFY(test.waitForFinished(30000));
            QVERIFY2(test.exitCode() == 0, test.readAllStandardOutput().constData());
            // The paragraphs' text, ODF's runs of spaces and its tabs written out.
            QXmlStreamReader reader(unzipped(path, QStringLiteral("content.xml")));
            while (!reader.atEnd()) {
                reader.readNext();
                if (reader.isCharacters())
                    text += reader.text();
                else if (reader.isStartElement() && reader.qualifiedName() == u"text:s")
                    text += QString(std::max(reader.attributes().value(QStringLiteral("text:c")).toInt(), 1), u' ');
                else if (reader.isStartElement() && reader.qualifiedName() == u"text:tab")
                    text += u'\t';
                else if (reader.isEndElement() && reader.qualifiedName() == u"text:p")
                    text += u'\n';
            }
            QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        } else {
            const QByteArray html = readFile(path);
            const XmlRead read = readXml(html, u"p");
            QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
            QTextDocument document;
            document.setHtml(QString::fromUtf8(html));
            text = document.toPlainText();
        }
        QVERIFY2(text.contains(QStringLiteral("  two  spaces\tand a tab")), qPrintable(text));
        QString missing;
        QVERIFY2(inOrder(text, {"Rao & Sons <v.> \"State\" with a bell]]>", "Costs & fees < 5 \"value\""}, &missing),
                 qPrintable(missing + u'\n' + text));
    }

    // The conversation's title is text in every format: in the HTML's <title>
    // and heading, the ODT's heading (and metadata, where the writer makes
    // any), the PDF's document information, never markup of the file.
    void theTitleIsTextInEveryFormat_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        const QStringList titles = {
            QStringLiteral("</title><script>alert(document.domain)</script>"),
            QStringLiteral("Rao & Sons v. \"State\" <2024> & 'others'"),
            QStringLiteral("]]><!-- (unbalanced \\ paren -->"),
            QStringLiteral("\u0930\u093E\u091C\u094D\u092F \u092C\u0928\u093E\u092E \u0936\u0930\u094D\u092E\u093E"),
        };
        const QStringList tags = {"script", "markup", "delimiters", "Devanagari"};
        for (qsizetype i = 0; i < titles.size(); ++i) {
            for (const char *extension : {"html", "odt", "pdf"})
                QTest::addRow("%s, %s", qPrintable(tags[i]), extension)
                    << titles[i] << QStringLiteral("t.") + extension;
        }
    }

    void theTitleIsTextInEveryFormat()
    {
        QFETCH(QString, title);
        QFETCH(QString, name);
        QVERIFY(title.size() <= 80);
        open(numbered(2), title);
        const QString path = exportTo(name);
        QVERIFY(!path.isEmpty());
        const QByteArray bytes = readFile(path);
        if (name.endsWith(u"html")) {
            const XmlRead html = readXml(bytes, u"title");
            QVERIFY2(html.error.isEmpty(), qPrintable(html.error + u'\n' + QString::fromUtf8(bytes.left(600))));
            QCOMPARE(html.texts, QStringList{title});
            QVERIFY2(!html.elements.contains(QStringLiteral("script")), qPrintable(html.elements.join(u' ')));
            QCOMPARE(readXml(bytes, u"h1").texts, QStringList{title});
        } else if (name.endsWith(u"odt")) {
            const XmlRead content = readXml(unzipped(path, QStringLiteral("content.xml")), u"p");
            QVERIFY2(content.error.isEmpty(), qPrintable(content.error));
            QCOMPARE(content.texts.value(0), title);
            QVERIFY(!content.elements.contains(QStringLiteral("script")));
            // Metadata, where the writer makes it, holds the title as text.
            const QByteArray meta = unzipped(path, QStringLiteral("meta.xml"));
            if (!meta.isEmpty()) {
                const XmlRead read = readXml(meta, u"title");
                QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
                QCOMPARE(read.texts, QStringList{title});
            }
        } else {
            QPdfDocument pdf;
            QCOMPARE(pdf.load(path), QPdfDocument::Error::None);
            QCOMPARE(pdf.metaData(QPdfDocument::MetaDataField::Title).toString(), title);
            // The XMP packet, where the writer makes one, is well-formed and
            // holds the title as text.
            const qsizetype begin = bytes.indexOf("<?xpacket begin");
            if (begin >= 0) {
                const qsizetype end = bytes.indexOf("<?xpacket end", begin);
                QVERIFY(end > begin);
                const qsizetype close = bytes.indexOf("?>", end);
                const XmlRead read = readXml(bytes.mid(begin, close + 2 - begin), u"li");
                QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
                QVERIFY2(read.texts.contains(title), qPrintable(read.texts.join(u'|')));
            }
        }
    }

    // A table has its header row's columns in every format, as on screen: a
    // longer row's extra cells are dropped, a shorter row's missing ones empty.
    void aTableHasItsHeadersColumnsInEveryFormat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("ODT") << "odt";
        QTest::newRow("HTML") << "html";
        QTest::newRow("the clipboard's HTML") << "clipboard";
    }

    void aTableHasItsHeadersColumnsInEveryFormat()
    {
        QFETCH(QString, format);
        const ChatMessage message{
            .id = "m1",
            .role = MessageRole::assistant,
            .content =
                QStringLiteral("| Case | Year |\n| --- | --- |\n| Sibbia | 1980 | extra | more |\n| Aggarwal |\n") +
                QString(2000, u'|') + QStringLiteral("\n| Arnesh | 2014 |"),
            .createdAt = kAt};
        const QStringList cells = {"Case", "Year", "Sibbia", "1980", "Aggarwal", "", "", "", "Arnesh", "2014"};
        QStringList found;
        if (format == u"odt") {
            open({message});
            const QString path = exportTo(QStringLiteral("table.odt"));
            QVERIFY(!path.isEmpty());
            const QByteArray content = unzipped(path, QStringLiteral("content.xml"));
            found = elementTexts(content, {"table:table-cell"});
        } else {
            QByteArray html;
            if (format == u"html") {
                open({message});
                const QString path = exportTo(QStringLiteral("table.html"));
                QVERIFY(!path.isEmpty());
                html = readFile(path);
            } else {
                std::unique_ptr<QMimeData> data(exportdoc::clipboardData(message, true));
                html = data->html().toUtf8();
            }
            QTextDocument document;
            document.setHtml(QString::fromUtf8(html));
            for (QTextFrame *frame : document.rootFrame()->childFrames()) {
                auto *table = qobject_cast<QTextTable *>(frame);
                QVERIFY(table);
                QCOMPARE(table->columns(), 2);
                for (int row = 0; row < table->rows(); ++row) {
                    for (int column = 0; column < table->columns(); ++column) {
                        const QTextTableCell cell = table->cellAt(row, column);
                        QTextCursor cursor = cell.firstCursorPosition();
                        cursor.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
                        found.append(cursor.selectedText().trimmed());
                    }
                }
            }
        }
        QCOMPARE(found, cells);
    }

    // --- The file ----------------------------------------------------------------------

    void namesAreCleaned_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("name");
        QTest::newRow("separators and a colon") << "Bail / Section 482: draft" << 0 << "Bail - Section 482- draft.pdf";
        QTest::newRow("a leading dot and a line break") << ".hidden\nnotes" << 1 << "hidden notes.odt";
        QTest::newRow("right-to-left override") << "memo\u202Etxt.exe" << 2 << "memotxt.exe.md";
        QTest::newRow("nothing left") << "..." << 3 << "Conversation.html";
        QTest::newRow("untitled") << "" << 0 << "Conversation.pdf";
    }

    void namesAreCleaned()
    {
        QFETCH(QString, title);
        QFETCH(int, filter);
        QFETCH(QString, name);
        open(numbered(2), title);
        QCOMPARE(exporter->suggestedName(filter), name);
        const QUrl suggested = exporter->suggestedFile(filter);
        QCOMPARE(QFileInfo(suggested.toLocalFile()).fileName(), name);
        QCOMPARE(QFileInfo(suggested.toLocalFile()).absolutePath(), exporter->downloadFolder().toLocalFile());
    }

    void aTypedNameIsCleanedAndGetsItsExtension()
    {
        open(numbered(2));
        QSignalSpy done(exporter.get(), &ConversationExport::finished);
        // No extension: the chosen filter's (Markdown) is added.
        QVERIFY(exporter->start(QUrl::fromLocalFile(folder->filePath(QStringLiteral("-notes\x07"))), 2));
        QVERIFY(done.wait(30000));
        QCOMPARE(done.first().first().toString(), folder->filePath(QStringLiteral("notes.md")));
        QCOMPARE(folderEntries(), QStringList{"notes.md"});
    }

    // The save dialog's own field hands a typed name over as a bare path, a
    // file URL or a local-file URL; each is a file on this computer.
    void aTypedPathInAnyFormIsWritten_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("file URL") << "fileUrl";
        QTest::newRow("bare absolute path") << "bare";
    }

    void aTypedPathInAnyFormIsWritten()
    {
        QFETCH(QString, form);
        open(numbered(2));
        const QString path = folder->filePath(QStringLiteral("typed research.odt"));
        const QUrl url = form == u"bare" ? QUrl(path) : QUrl::fromLocalFile(path);
        QSignalSpy done(exporter.get(), &ConversationExport::finished);
        QVERIFY2(exporter->start(url, 0), qPrintable(exporter->lastError()));
        QVERIFY(done.wait(30000));
        QCOMPARE(done.first().first().toString(), path);
        QCOMPARE(folderEntries(), QStringList{"typed research.odt"});
        QVERIFY(unzipped(path, QStringLiteral("content.xml")).contains("Anticipatory bail research"));
    }

    void modeFollowsTheUmask_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("mode");
        QTest::newRow("022, PDF") << 022 << "a.pdf" << 0644;
        QTest::newRow("077, ODT") << 077 << "a.odt" << 0600;
        QTest::newRow("027, Markdown") << 027 << "a.md" << 0640;
        QTest::newRow("002, HTML") << 002 << "a.html" << 0664;
    }

    void modeFollowsTheUmask()
    {
        QFETCH(int, mask);
        QFETCH(QString, name);
        QFETCH(int, mode);
        open(numbered(4));
        const mode_t old = ::umask(mode_t(mask));
        const QString path = exportTo(name);
        ::umask(old);
        QVERIFY(!path.isEmpty());
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 07777), mode);
        QCOMPARE(folderEntries(), QStringList{name});
    }

    void aCancelledExportLeavesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("when");  // the progress text that starts the cancel
        QTest::newRow("PDF, while taking the messages") << "big.pdf"
                                                        << "Preparing the conversation";
        QTest::newRow("PDF, while building") << "big.pdf"
                                             << "Preparing ";
        QTest::newRow("PDF, while writing pages") << "big.pdf"
                                                  << "Writing page";
        QTest::newRow("ODT, while building") << "big.odt"
                                             << "Preparing ";
        QTest::newRow("HTML, while building") << "big.html"
                                              << "Preparing ";
        QTest::newRow("Markdown, while building") << "big.md"
                                                  << "Preparing ";
    }

    void aCancelledExportLeavesNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, when);
        open(numbered(4000));
        QSignalSpy cancelled(exporter.get(), &ConversationExport::cancelled);
        QSignalSpy done(exporter.get(), &ConversationExport::finished);
        QVERIFY(exporter->start(QUrl::fromLocalFile(folder->filePath(name))));
        QVERIFY(exporter->running());
        QVERIFY2(cancelAt(when), "finished before the cancel");
        QCOMPARE(cancelled.count(), 1);
        QCOMPARE(done.count(), 0);
        QCOMPARE(exporter->lastError(), QString());
        QCOMPARE(folderEntries(), QStringList());
        // The next export runs as usual.
        open(numbered(3));
        QVERIFY(!exportTo(name).isEmpty());
        QCOMPARE(folderEntries(), QStringList{name});
    }

    // Quitting the app destroys the exporter wherever its export is: that
    // stops the export, leaves no file (nor a temporary one) behind, and a
    // new exporter exports as usual.
    void destroyingTheExporterMidExportLeavesNothing_data() { aCancelledExportLeavesNothing_data(); }

    void destroyingTheExporterMidExportLeavesNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, when);
        open(numbered(4000));
        QVERIFY(exporter->start(QUrl::fromLocalFile(folder->filePath(name))));
        QVERIFY2(reached(when), "finished before the quit");
        quitLeavesNothingAndExportsAgain(name);
    }

    // Quitting in the middle of one long answer (a table of thousands of short
    // rows under a wide header, made into a PDF) stops it between two pieces
    // of the table: no file, nor a temporary one, is left.
    void destroyingTheExporterInsideALongAnswerLeavesNothing()
    {
        QString markdown;
        for (int c = 1; c <= 64; ++c)
            markdown += QStringLiteral("| C%1 ").arg(c);
        markdown += QStringLiteral("|\n") + QStringLiteral("| --- ").repeated(64) + QStringLiteral("|\n");
        for (int n = 1; n <= 40000; ++n)
            markdown += QStringLiteral("| %1 |\n").arg(n);
        open({ChatMessage{.id = "a", .role = MessageRole::assistant, .content = markdown, .createdAt = kAt}});
        QVERIFY(exporter->start(QUrl::fromLocalFile(folder->filePath(QStringLiteral("table.pdf")))));
        QVERIFY2(reached(QStringLiteral("Preparing 0 of 1")), "finished before the quit");
        quitLeavesNothingAndExportsAgain(QStringLiteral("table.pdf"));
    }

    // Painting a long conversation asks whether to go on at every block it
    // lays out (where a speaker line is kept with its text) and every page it
    // paints, and stops at the first "no", asking nothing after it.
    void paintingStopsWhereItIsTold_data()
    {
        QTest::addColumn<int>("stage");  // exportdoc::PaintStage
        QTest::addColumn<int>("at");     // the call of that stage that says stop; 0 never, -1 halfway
        QTest::newRow("never") << int(exportdoc::PaintStage::layout) << 0;
        QTest::newRow("laying out, at once") << int(exportdoc::PaintStage::layout) << 1;
        QTest::newRow("laying out, halfway") << int(exportdoc::PaintStage::layout) << -1;
        QTest::newRow("painting, the first page") << int(exportdoc::PaintStage::pages) << 1;
        QTest::newRow("painting, a later page") << int(exportdoc::PaintStage::pages) << 3;
    }

    void paintingStopsWhereItIsTold()
    {
        QFETCH(int, stage);
        QFETCH(int, at);
        QTextDocument document;
        const exportdoc::Heading heading{.title = "Bail", .matter = std::nullopt, .exportedAt = kAt};
        exportdoc::prepare(document, heading);
        QTextCursor cursor(&document);
        exportdoc::appendHeading(cursor, heading);
        const QList<ChatMessage> messages = numbered(400);
        for (const ChatMessage &message : messages)
            exportdoc::appendMessage(cursor, message);
        const int blocks = document.blockCount();
        QVERIFY(blocks >= 2 * messages.size());
        if (at < 0)
            at = blocks / 2;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QPdfWriter writer(&buffer);
        QMap<int, int> calls;  // by stage
        bool askedAfterStop = false;
        bool stopped = false;
        const bool complete = exportdoc::paint(document, writer, [&](exportdoc::PaintStage asked, int done, int total) {
            askedAfterStop = askedAfterStop || stopped;
            Q_UNUSED(done);
            Q_UNUSED(total);
            if (++calls[int(asked)] == at && int(asked) == stage) {
                stopped = true;
                return false;
            }
            return true;
        });
        QCOMPARE(complete, at == 0);
        QVERIFY(!askedAfterStop);
        const int layoutCalls = calls.value(int(exportdoc::PaintStage::layout));
        const int pageCalls = calls.value(int(exportdoc::PaintStage::pages));
        if (at == 0) {
            QCOMPARE(layoutCalls, blocks);
            QVERIFY(pageCalls > 10);
        } else if (stage == int(exportdoc::PaintStage::layout)) {
            QCOMPARE(layoutCalls, at);
            QCOMPARE(pageCalls, 0);
        } else {
            QCOMPARE(layoutCalls, blocks);
            QCOMPARE(pageCalls, at);
        }
    }

    // Building the document of one long answer asks whether to go on between
    // its steps (each piece of a long table, each run of paragraphs), not only
    // between messages, and stops at the first "no", asking nothing after it
    // and writing no more of the answer.
    void buildingStopsInsideALongAnswer_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("at");  // the call that says stop; 0 never
        for (const char *shape : {"a table under a wide header", "paragraphs"}) {
            QTest::addRow("%s, never", shape) << shape << 0;
            QTest::addRow("%s, at once", shape) << shape << 1;
            QTest::addRow("%s, later", shape) << shape << 3;
        }
    }

    void buildingStopsInsideALongAnswer()
    {
        QFETCH(QString, shape);
        QFETCH(int, at);
        QString markdown;
        const int lines = shape.startsWith(u"a table") ? 1500 : 6000;
        if (shape.startsWith(u"a table")) {
            for (int c = 1; c <= 64; ++c)
                markdown += QStringLiteral("| C%1 ").arg(c);
            markdown += QStringLiteral("|\n") + QStringLiteral("| --- ").repeated(64) + QStringLiteral("|\n");
            for (int n = 1; n <= lines; ++n)
                markdown += QStringLiteral("| Line %1 |\n").arg(n);
        } else {
            for (int n = 1; n <= lines; ++n)
                markdown += QStringLiteral("Line %1 of the judgment, as the court wrote it in its order.\n\n").arg(n);
        }
        const ChatMessage answer{.id = "a", .role = MessageRole::assistant, .content = markdown, .createdAt = kAt};
        QTextDocument document;
        const exportdoc::Heading heading{.title = "Bail", .matter = std::nullopt, .exportedAt = kAt};
        exportdoc::prepare(document, heading);
        // On pages, as a PDF's document is built.
        QBuffer pdf;
        QPdfWriter pages(&pdf);
        exportdoc::setPages(document, pages);
        QTextCursor cursor(&document);
        int calls = 0;
        bool askedAfterStop = false;
        const bool complete = exportdoc::appendMessage(cursor, answer, QLocale(), [&] {
            askedAfterStop = askedAfterStop || (at > 0 && calls >= at);
            return ++calls != at;
        });
        QCOMPARE(complete, at == 0);
        QVERIFY(!askedAfterStop);
        const QString text = document.toPlainText();
        const QString last = QStringLiteral("Line %1").arg(lines);
        if (at == 0) {
            // Asked before the message and between its steps.
            QVERIFY2(calls > 10, qPrintable(QString::number(calls)));
            QVERIFY(text.contains(last));
        } else {
            QCOMPARE(calls, at);
            QVERIFY(!text.contains(last));
            QVERIFY2(text.size() < markdown.size() / 4, qPrintable(QString::number(text.size())));
        }
    }

    void aFailureNamesTheFileTheFolderAndTheReason_data()
    {
        QTest::addColumn<QString>("relative");  // under the test's folder
        QTest::addColumn<QString>("reason");
        QTest::newRow("a missing folder") << "gone/research.pdf"
                                          << "The folder does not exist";
        QTest::newRow("a folder in the file's place") << "taken.odt"
                                                      << "";
    }

    void aFailureNamesTheFileTheFolderAndTheReason()
    {
        QFETCH(QString, relative);
        QFETCH(QString, reason);
        QVERIFY(QDir(folder->path()).mkpath(QStringLiteral("taken.odt")));
        open(numbered(5));
        QSignalSpy failed(exporter.get(), &ConversationExport::failed);
        const QString path = folder->filePath(relative);
        exporter->start(QUrl::fromLocalFile(path));
        QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), 30000);
        const QString message = exporter->lastError();
        QCOMPARE(failed.first().first().toString(), message);
        const QFileInfo info(path);
        QVERIFY2(message.contains(QStringLiteral("\u201C") + info.fileName() + QStringLiteral("\u201D")),
                 qPrintable(message));
        QVERIFY2(message.contains(info.absolutePath()), qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
        QVERIFY2(message.size() > info.fileName().size() + info.absolutePath().size() + 25, qPrintable(message));
        QVERIFY(!exporter->running());
        QCOMPARE(folderEntries(), QStringList{"taken.odt"});
        QVERIFY(QDir(folder->filePath(QStringLiteral("taken.odt"))).isEmpty());
    }

    void nothingToExportWithoutMessages()
    {
        QSignalSpy changed(exporter.get(), &ConversationExport::canExportChanged);
        QVERIFY(!exporter->canExport());
        open(numbered(1));
        QVERIFY(exporter->canExport());
        QVERIFY(!changed.isEmpty());
    }

    // --- Print -----------------------------------------------------------------------

    void printDialogIsMadeAndPrintsToAPdfFile()
    {
        const QList<ChatMessage> messages = numbered(40);
        open(messages);
        exporter->print();
        QPrintDialog *dialog = exporter->printDialog();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Print Conversation"));
        QVERIFY(dialog->printer());
        QCOMPARE(dialog->printer()->docName(), QStringLiteral("Anticipatory bail research"));
        // A second Print while the dialog shows makes no second dialog.
        exporter->print();
        QCOMPARE(exporter->printDialog(), dialog);

        const QString path = folder->filePath(QStringLiteral("printed.pdf"));
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(path);
        QSignalSpy printed(exporter.get(), &ConversationExport::printed);
        dialog->done(QDialog::Accepted);
        QVERIFY(printed.wait(60000));
        QTRY_VERIFY(!exporter->printDialog());
        const QString text = pdfText(path).simplified();
        QStringList needles{"Anticipatory bail research"};
        for (const ChatMessage &message : messages)
            needles << message.content;
        QString missing;
        QVERIFY2(inOrder(text, needles, &missing), qPrintable(missing));
    }

    // A print to a file proposes what Export proposes: the PDF named for the
    // conversation in the Downloads folder, not the home folder. The dialog's
    // field for the file is Qt's "filename" (qprintdialog_unix.cpp's form).
    void printToAFileProposesWhatExportDoes()
    {
        const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        QVERIFY(QDir().mkpath(downloads));
        QCOMPARE(exporter->downloadFolder().toLocalFile(), downloads);
        QVERIFY(downloads != QDir::homePath());
        open(numbered(3));
        exporter->print();
        QPrintDialog *dialog = exporter->printDialog();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        const auto *file = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
        QVERIFY(file);
        const QString pdf = exporter->suggestedName(0);
        QVERIFY(pdf.endsWith(QStringLiteral(".pdf")));
        QCOMPARE(file->text(), QDir(downloads).filePath(pdf));
        QCOMPARE(exporter->suggestedFile(0).toLocalFile(), file->text());
        dialog->reject();
        QTRY_VERIFY(!exporter->printDialog());
    }

    void aRejectedPrintDialogPrintsNothing()
    {
        open(numbered(3));
        QSignalSpy printed(exporter.get(), &ConversationExport::printed);
        exporter->print();
        QPrintDialog *dialog = exporter->printDialog();
        QVERIFY(dialog);
        dialog->reject();
        QTRY_VERIFY(!exporter->printDialog());
        QVERIFY(!exporter->running());
        QCOMPARE(printed.count(), 0);
    }

    // A print to a file that is there goes into a file beside it, which
    // replaces the old one only once every page is in it: a cancel leaves the
    // old file whole.
    void printingOverAFileReplacesItOnlyWhenComplete_data()
    {
        QTest::addColumn<QString>("stage");  // the progress text that starts the cancel; "" for none
        QTest::newRow("cancelled while preparing") << "Preparing ";
        QTest::newRow("cancelled while writing pages") << "Writing page";
        QTest::newRow("complete") << "";
    }
    void printingOverAFileReplacesItOnlyWhenComplete()
    {
        QFETCH(QString, stage);
        const QString path = folder->filePath(QStringLiteral("printed.pdf"));
        {
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            QVERIFY(earlier.write("%PDF-1.4 earlier print") > 0);
        }
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        open(numbered(stage.isEmpty() ? 40 : 4000));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        QSignalSpy printed(exporter.get(), &ConversationExport::printed);
        QSignalSpy cancelled(exporter.get(), &ConversationExport::cancelled);
        exporter->printOn(&printer);
        if (stage.isEmpty()) {
            QVERIFY(printed.wait(120000));
            QVERIFY(pdfText(path).contains(QStringLiteral("Message number 39 on Section 439")));
            struct stat info = {};
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
            QCOMPARE(int(info.st_mode & 07777), 0640);
        } else {
            QVERIFY2(cancelAt(stage), "finished before the cancel");
            QCOMPARE(cancelled.count(), 1);
            QCOMPARE(printed.count(), 0);
            QCOMPARE(readFile(path), QByteArray("%PDF-1.4 earlier print"));
        }
        QCOMPARE(exporter->lastError(), QString());
        QCOMPARE(folderEntries(), QStringList{"printed.pdf"});
        QCOMPARE(printer.outputFileName(), path);
    }

    // A print cancelled while its pages go to a printer is aborted before
    // its painter ends, so the spooler prints none of it; one that completes
    // is not.
    void aCancelledPrintIsAborted_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancelled while writing pages") << true;
        QTest::newRow("complete") << false;
    }
    void aCancelledPrintIsAborted()
    {
        QFETCH(bool, cancel);
        open(numbered(120));
        SpoolingPrinter printer;
        QSignalSpy printed(exporter.get(), &ConversationExport::printed);
        QSignalSpy cancelled(exporter.get(), &ConversationExport::cancelled);
        exporter->printOn(&printer);
        // The second page has begun, and waits.
        QTRY_VERIFY_WITH_TIMEOUT(printer.engine.newPages > 0 || !exporter->running(), 120000);
        QVERIFY(exporter->running());
        if (cancel)
            exporter->cancel();
        printer.engine.goOn.release();
        QTRY_VERIFY_WITH_TIMEOUT(!exporter->running(), 120000);
        QVERIFY(printer.engine.ended);
        QCOMPARE(printer.engine.abortedBeforeEnd.load(), cancel);
        QCOMPARE(cancelled.count(), cancel ? 1 : 0);
        QCOMPARE(printed.count(), cancel ? 0 : 1);
        if (cancel)
            QCOMPARE(printer.engine.newPages.load(), 1);
        else
            QVERIFY(printer.engine.newPages > 1);
    }

    // The progress goes on inside a long message: a PDF of a question and a
    // long answer is not held where the answer starts till all of it is in.
    void progressMovesInsideALongMessage()
    {
        QList<ChatMessage> messages = numbered(2);
        QString markdown;
        for (int n = 1; n <= 12000; ++n)
            markdown += QStringLiteral("Line %1 of the judgment, as the court wrote it in its order.\n\n").arg(n);
        messages.last().content = markdown;
        open(messages);
        QList<double> preparing;  // each progress while the messages are put in the document
        const QMetaObject::Connection followed =
            connect(exporter.get(), &ConversationExport::progressChanged, this, [&] {
                if (exporter->progressText().startsWith(QStringLiteral("Preparing ")) && exporter->progress() > 0.1)
                    preparing.append(exporter->progress());
            });
        QVERIFY(!exportTo(QStringLiteral("long.pdf")).isEmpty());
        disconnect(followed);
        // Before the answer was in, the progress had moved on from where it started.
        QVERIFY2(preparing.size() >= 2, qPrintable(QString::number(preparing.size())));
        QVERIFY(std::is_sorted(preparing.cbegin(), preparing.cend()));
        QVERIFY(preparing.first() < 0.6 && preparing.last() <= 0.6);
    }

    // A title long enough that its file name takes (nearly) all 255 bytes
    // exports again over the file it made.
    void aLongTitleExportsAgainOverItsFile()
    {
        const QString title = QStringLiteral(
                                  "\u0905\u0917\u094D\u0930\u093F\u092E \u091C\u092E\u093E\u0928\u0924 "
                                  "\u092A\u0930 \u0938\u0930\u094D\u0935\u094B\u091A\u094D\u091A "
                                  "\u0928\u094D\u092F\u093E\u092F\u093E\u0932\u092F \u0915\u093E "
                                  "\u0928\u093F\u0930\u094D\u0923\u092F ")
                                  .repeated(3);
        open(numbered(3), title);
        const QString name = exporter->suggestedName(0);
        QVERIFY2(name.toUtf8().size() >= 249 && name.toUtf8().size() <= 255, qPrintable(name));
        QVERIFY(name.endsWith(QStringLiteral(".pdf")));
        QVERIFY(title.startsWith(name.chopped(4)));
        QVERIFY(!exportTo(name).isEmpty());
        QVERIFY(!exportTo(name).isEmpty());
        QCOMPARE(folderEntries(), QStringList{name});
    }

    // --- The window's dialogs --------------------------------------------------------

    void progressSheetAndFailureAlertOnScreen_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }

    void progressSheetAndFailureAlertOnScreen()
    {
        QFETCH(QString, appearance);
        Palette::instance()->setAppearance(appearance);
        QmlHarness harness;
        QVERIFY(loadDialogs(harness));
        open(numbered(4000));
        QVERIFY(exporter->start(QUrl::fromLocalFile(folder->filePath(QStringLiteral("big.pdf")))));
        QTRY_VERIFY(harness.find(QStringLiteral("export.cancel")) ||
                    findItem(harness.window()->contentItem(), QStringLiteral("export.cancel")));
        QQuickItem *cancel = findItem(harness.window()->contentItem(), QStringLiteral("export.cancel"));
        QVERIFY(cancel);
        QTRY_VERIFY(cancel->isVisible());
        QTRY_VERIFY(exporter->progressText().startsWith(QStringLiteral("Preparing ")));
        QCOMPARE(unnamedControls(harness.window()), QStringList());
        QVERIFY(cancel->hasActiveFocus());
        // Cancel is the sheet's one stop: Tab stays on it.
        QCOMPARE(harness.tabWalk(1).size(), 1);
        QVERIFY(cancel->hasActiveFocus());
        harness.screenshot(QStringLiteral("export-progress-") + appearance);
        // A screen reader reads how far it is, as "43 percent" (over AT-SPI:
        // tst_accessibletruth).
        QQuickItem *bar = findItem(harness.window()->contentItem(), QStringLiteral("export.progressBar"));
        QAccessibleInterface *face = bar ? QAccessible::queryAccessibleInterface(bar) : nullptr;
        QVERIFY(face && face->valueInterface());
        QCOMPARE(face->valueInterface()->minimumValue().toDouble(), 0.0);
        QCOMPARE(face->valueInterface()->maximumValue().toDouble(), 1.0);
        const double done = bar->property("value").toDouble();
        QCOMPARE(face->valueInterface()->currentValue().toDouble(), done);
        QCOMPARE(face->text(QAccessible::Value), QStringLiteral("%1 percent").arg(qRound(done * 100)));
        // Cancel by keyboard.
        harness.key(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(!exporter->running(), 60000);
        QCOMPARE(folderEntries(), QStringList());

        exporter->start(QUrl::fromLocalFile(folder->filePath(QStringLiteral("gone/big.pdf"))));
        QQuickItem *ok = nullptr;
        QTRY_VERIFY((ok = findItem(harness.window()->contentItem(), QStringLiteral("export.errorOK"))) &&
                    ok->isVisible());
        QCOMPARE(unnamedControls(harness.window()), QStringList());
        harness.screenshot(QStringLiteral("export-failed-") + appearance);
        harness.click(ok);
        QTRY_COMPARE(exporter->lastError(), QString());
        Palette::instance()->setAppearance(QStringLiteral("light"));
    }

    // The save dialog (the kit's, tested with its fit in tests/kit) opened as
    // File → Export Conversation… opens it; null when it does not show.
    QObject *openSaveDialog(QmlHarness &harness, QQuickItem *&field)
    {
        open(numbered(4));
        QQuickItem *dialogs = harness.find(QStringLiteral("dialogs"));
        if (!dialogs || !QMetaObject::invokeMethod(dialogs, "exportConversation"))
            return nullptr;
        return savedialog::shown(harness, field);
    }

    // The save dialog opens again on the format last exported to, the name
    // with that format's extension, and the file written is of that format.
    // The same name again asks before replacing it; no file of another name
    // is touched.
    void theSaveDialogOpensOnTheLastFormat()
    {
        const QString name = QStringLiteral("Anticipatory bail research");
        const QDir downloads = savedialog::downloadsHolding({{name + ".pdf", "%PDF-1.4 earlier export"}});
        QVERIFY(downloads.exists());
        QmlHarness harness;
        QVERIFY(loadDialogs(harness));
        QSignalSpy done(exporter.get(), &ConversationExport::finished);
        // Each export: the name and the format the dialog opens on, the
        // format chosen (`moves` Down on the format box, Up when negative),
        // Export, and Replace to the question when the file is there.
        const auto exportAs = [&](const QString &opensOn, int opensAt, int moves) -> QString {
            QQuickItem *field = nullptr;
            QObject *popup = openSaveDialog(harness, field);
            QQuickItem *box = popup ? savedialog::fileTypeBox(harness) : nullptr;
            if (!box)
                return QStringLiteral("no save dialog");
            if (field->property("text").toString() != opensOn || box->property("currentIndex").toInt() != opensAt)
                return QStringLiteral("opened on %1 as %2")
                    .arg(field->property("text").toString(), box->property("displayText").toString());
            for (int i = 0; i < std::abs(moves); ++i) {
                harness.click(field);
                harness.tabWalk(1);
                if (!box->hasActiveFocus())
                    return QStringLiteral("no format box");
                harness.key(moves > 0 ? Qt::Key_Down : Qt::Key_Up);
                harness.settle();
            }
            const QString path = downloads.filePath(field->property("text").toString());
            const bool there = QFile::exists(path);
            done.clear();
            harness.click(savedialog::button(harness, QStringLiteral("Export")));
            if (there) {
                if (!savedialog::replaceQuestion(harness, QStringLiteral("export.saveDialog"),
                                                 QFileInfo(path).fileName()))
                    return QStringLiteral("not asked before replacing");
                harness.click(findItem(harness.window()->contentItem(), "export.saveDialog.replace.replace"));
            }
            const QString written = writtenBy(done);
            return QTest::qWaitFor([popup] { return !popup->property("visible").toBool(); }) ? written : QString();
        };
        QCOMPARE(exportAs(name + ".pdf", 0, 2), downloads.filePath(name + ".md"));
        QCOMPARE(kindOf(downloads.filePath(name + ".md")), QStringLiteral("md"));
        QCOMPARE(exportAs(name + ".md", 2, 0), downloads.filePath(name + ".md"));
        QCOMPARE(kindOf(downloads.filePath(name + ".md")), QStringLiteral("md"));
        QCOMPARE(exportAs(name + ".md", 2, 1), downloads.filePath(name + ".html"));
        QCOMPARE(exportAs(name + ".html", 3, -2), downloads.filePath(name + ".odt"));
        QCOMPARE(kindOf(downloads.filePath(name + ".odt")), QStringLiteral("odt"));
        // Two ODT exports in a row: the second asks first.
        QCOMPARE(exportAs(name + ".odt", 1, 0), downloads.filePath(name + ".odt"));
        QCOMPARE(kindOf(downloads.filePath(name + ".odt")), QStringLiteral("odt"));
        QCOMPARE(readFile(downloads.filePath(name + ".pdf")), QByteArray("%PDF-1.4 earlier export"));
        QCOMPARE(kindOf(downloads.filePath(name + ".md")), QStringLiteral("md"));
    }

    // A file's whole path typed into the save dialog's folder bar (Ctrl+L,
    // then Return) asks before replacing it, as every way out of the dialog
    // does: Cancel, then Escape out of the dialog, leaves the file byte for
    // byte and exports nothing; the same path again with Replace writes the
    // conversation over it.
    void aPathInTheFolderBarAsksBeforeReplacing()
    {
        const QByteArray before = "%PDF-1.4 the client's own report, not an export";
        const QDir downloads = savedialog::downloadsHolding({{"report.pdf", before}});
        QVERIFY(downloads.exists());
        const QString report = downloads.filePath(QStringLiteral("report.pdf"));
        QmlHarness harness;
        QVERIFY(loadDialogs(harness));
        QSignalSpy done(exporter.get(), &ConversationExport::finished);
        const auto throughTheFolderBar = [&]() -> QObject * {
            QQuickItem *field = nullptr;
            QObject *popup = openSaveDialog(harness, field);
            if (!popup || !QTest::qWaitFor([field] { return field->hasActiveFocus(); }) ||
                !savedialog::typeInFolderBar(harness, report))
                return nullptr;
            return savedialog::replaceQuestion(harness, QStringLiteral("export.saveDialog"),
                                               QStringLiteral("report.pdf"))
                       ? popup
                       : nullptr;
        };
        QObject *popup = throughTheFolderBar();
        QVERIFY(popup);
        harness.click(findItem(harness.window()->contentItem(), "export.saveDialog.replace.cancel"));
        QTRY_VERIFY([&harness] {
            QQuickItem *title = findItem(harness.window()->contentItem(), "export.saveDialog.replace.title");
            return !title || !title->isVisible();
        }());
        QVERIFY(popup->property("visible").toBool());
        harness.key(Qt::Key_Escape);
        QTRY_VERIFY(!popup->property("visible").toBool());
        QVERIFY(harness.settle());
        QVERIFY(!exporter->running());
        QCOMPARE(done.count(), 0);
        QCOMPARE(readFile(report), before);
        QCOMPARE(downloads.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"report.pdf"});

        popup = throughTheFolderBar();
        QVERIFY(popup);
        harness.click(findItem(harness.window()->contentItem(), "export.saveDialog.replace.replace"));
        QCOMPARE(writtenBy(done), report);
        QCOMPARE(kindOf(report), QStringLiteral("pdf"));
        QVERIFY(readFile(report) != before);
    }

    // What a file holds: "pdf", "odt" (a zip with ODF's mimetype), "md" (the
    // markdown, starting with the title) or "" for anything else.
    static QString kindOf(const QString &path)
    {
        const QByteArray bytes = readFile(path);
        if (bytes.startsWith("%PDF"))
            return QStringLiteral("pdf");
        if (bytes.startsWith("PK") &&
            unzipped(path, QStringLiteral("mimetype")) == "application/vnd.oasis.opendocument.text")
            return QStringLiteral("odt");
        if (bytes.startsWith("# "))
            return QStringLiteral("md");
        return {};
    }

    // The window's shortcuts work while the notice of an export shows: the
    // notice does not hold them back, and Ctrl+Shift+E exports again.
    void exportShortcutWorksWhileTheNoticeShows()
    {
        QmlHarness harness;
        QVERIFY(loadDialogs(harness,
                            "  Shortcut { sequence: \"Ctrl+Shift+E\"; "
                            "onActivated: dialogs.exportConversation() }\n"));
        open(numbered(4));
        QSignalSpy done(exporter.get(), &ConversationExport::finished);
        QVERIFY(exporter->start(QUrl::fromLocalFile(folder->filePath(QStringLiteral("first.pdf")))));
        QVERIFY(done.wait(60000));
        QQuickItem *show = nullptr;
        QTRY_VERIFY((show = findItem(harness.window()->contentItem(), QStringLiteral("export.done.showFolder"))) &&
                    show->isVisible());
        QTRY_VERIFY(show->hasActiveFocus());
        harness.key(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        QQuickItem *field = nullptr;
        QTRY_VERIFY((field = findItem(harness.window()->contentItem(), QStringLiteral("fileNameTextField"))) &&
                    field->isVisible());
    }

    // After an export a notice names the file and its folder, is announced
    // (an alert), takes the focus on "Show in Folder", which hands the folder
    // (not the file) to the link opener; Escape closes it.
    void doneNoticeShowsWhereTheFileWent_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void doneNoticeShowsWhereTheFileWent()
    {
        QFETCH(QString, appearance);
        Palette::instance()->setAppearance(appearance);
        QList<QUrl> opened;
        LinkOpener::instance()->setOpener([&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        QmlHarness harness;
        QVERIFY(loadDialogs(harness, {}, QSize(1366, 768)));
        open(numbered(6));
        // A folder deep enough that its path takes more than a line.
        const QString where = folder->filePath(QStringLiteral("Downloads/Bail applications/Sessions Court Pune"));
        QVERIFY(QDir().mkpath(where));
        QSignalSpy done(exporter.get(), &ConversationExport::finished);
        QVERIFY(exporter->start(QUrl::fromLocalFile(where + QStringLiteral("/Bail research.pdf"))));
        QVERIFY(done.wait(60000));
        QQuickItem *show = nullptr;
        QTRY_VERIFY((show = findItem(harness.window()->contentItem(), QStringLiteral("export.done.showFolder"))) &&
                    show->isVisible());
        QQuickItem *title = findItem(harness.window()->contentItem(), QStringLiteral("export.done.title"));
        QQuickItem *folderLine = findItem(harness.window()->contentItem(), QStringLiteral("export.done.folder"));
        QVERIFY(title && folderLine);
        QCOMPARE(title->property("text").toString(), QStringLiteral("Exported \u201CBail research.pdf\u201D"));
        const QString shown = folderLine->property("text").toString();
        QCOMPARE(QString(shown).remove(QChar(0x200B)), QStringLiteral("Saved in ") + where);
        // Its lines, laid out as the text item lays them out, break only
        // after a "/", a blank or a hyphen: never inside a word.
        QTextLayout lines(shown, folderLine->property("font").value<QFont>());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapMode(folderLine->property("wrapMode").toInt()));
        lines.setTextOption(option);
        lines.beginLayout();
        QStringList broken;
        for (QTextLine line = lines.createLine(); line.isValid(); line = lines.createLine()) {
            line.setLineWidth(folderLine->width());
            broken.append(shown.mid(line.textStart(), line.textLength()));
        }
        lines.endLayout();
        QVERIFY2(broken.size() > 1, qPrintable(broken.join(u'|')));
        for (qsizetype i = 1; i < broken.size(); ++i) {
            const QString before = broken.at(i - 1);
            QVERIFY2(before.endsWith(QChar(0x200B)) || before.endsWith(u' ') || before.endsWith(u'-'),
                     qPrintable(broken.join(u'|')));
        }
        // The screen reader is told: one alert with both lines.
        QObject *attached = nullptr;
        for (QObject *child : title->parentItem()->children())
            if (child->inherits("QQuickAccessibleAttached"))
                attached = child;
        QVERIFY(attached);
        QCOMPARE(attached->property("role").toInt(), int(QAccessible::AlertMessage));
        QCOMPARE(attached->property("name").toString(),
                 QStringLiteral("Exported \u201CBail research.pdf\u201D Saved in ") + where);
        QCOMPARE(unnamedControls(harness.window()), QStringList());
        QTRY_VERIFY(show->hasActiveFocus());
        QVERIFY(!harness.screenshot(QStringLiteral("export-done-") + appearance).isEmpty());
        harness.key(Qt::Key_Space);
        QTRY_COMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(where).canonicalFilePath())});
        QTRY_VERIFY(!show->isVisible());

        // Again, and Escape closes it.
        QVERIFY(exporter->start(QUrl::fromLocalFile(folder->filePath(QStringLiteral("again.md")))));
        QVERIFY(done.wait(60000));
        QTRY_VERIFY(show->isVisible());
        QTRY_VERIFY(show->hasActiveFocus());
        harness.key(Qt::Key_Escape);
        QTRY_VERIFY(!show->isVisible());
        QCOMPARE(opened.size(), 1);
        Palette::instance()->setAppearance(QStringLiteral("light"));
    }

    // The notice goes by itself after a while, though it took the focus as it
    // opened: it never stays over the conversation. The pointer resting on it
    // holds it, and so does the user reaching its buttons with the keys.
    void doneNoticeGoesByItself()
    {
        QmlHarness harness;
        QVERIFY(loadDialogs(harness, {}, QSize(1366, 768)));
        open(numbered(4));
        QSignalSpy done(exporter.get(), &ConversationExport::finished);
        QVERIFY(exporter->start(QUrl::fromLocalFile(folder->filePath(QStringLiteral("brief.md")))));
        QVERIFY(done.wait(60000));
        QQuickItem *show = nullptr;
        QTRY_VERIFY((show = findItem(harness.window()->contentItem(), QStringLiteral("export.done.showFolder"))) &&
                    show->isVisible());
        QTRY_VERIFY(show->hasActiveFocus());
        QObject *notice = harness.root()->findChild<QObject *>(QStringLiteral("export.done"));
        QVERIFY(notice);
        auto *life = notice->property("life").value<QObject *>();
        QVERIFY(life);
        QCOMPARE(life->property("interval").toInt(), 12000);
        QVERIFY(life->property("running").toBool());  // the focus it took holds nothing

        // Held while the pointer rests on it, going again once it leaves.
        const QPoint over = show->mapToScene(QPointF(-20, show->height() / 2)).toPoint();
        QTest::mouseMove(harness.window(), over);
        QTRY_VERIFY(!life->property("running").toBool());
        QTest::mouseMove(harness.window(), QPoint(4, 4));
        QTRY_VERIFY(life->property("running").toBool());
        // Held while the user is on its buttons by the keys.
        harness.key(Qt::Key_Tab);
        QTRY_VERIFY(!life->property("running").toBool());
        harness.key(Qt::Key_Escape);
        QTRY_VERIFY(!show->isVisible());

        // Left alone, it goes: its time (shortened here) runs out.
        QVERIFY(exporter->start(QUrl::fromLocalFile(folder->filePath(QStringLiteral("again.md")))));
        QVERIFY(done.wait(60000));
        QTRY_VERIFY(show->isVisible());
        QTRY_VERIFY(life->property("running").toBool());
        life->setProperty("interval", 1);
        QTRY_VERIFY(!show->isVisible());
    }
};

QTEST_MAIN(ConversationExportTest)
#include "tst_conversationexport.moc"
