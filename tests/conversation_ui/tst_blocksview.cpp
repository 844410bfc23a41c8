// The message blocks on screen: a gallery of every state in both appearances,
// and what a person does with them (toggle, copy, download, open).

#include "blocks.h"
#include "blocksamples.h"
#include "blockvalues.h"
#include "conversationui.h"
#include "gallerymain.h"
#include "handdrivenanimations.h"
#include "linkopener.h"
#include "palette.h"
#include "qmlharness.h"

#include <QClipboard>
#include <QFont>
#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

// Loads one message block at a time from QML source into a window and checks what it shows and how
// it answers clicks, new data and the passing of time. Every test gets its own harness from
// init(), fills it through load(), and then finds items by object name with item(), text() or
// findItem(). The palette, the link opener and the reduced-motion setting are singletons that
// outlive a harness, so what a test changes there has to be put back. Links never leave the test:
// the opener installed at the start records them in m_opened and answers with m_openSucceeds.
class BlocksViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Set before any window exists, so all blocks ask for the same font family when they are
        // measured and drawn.
        QGuiApplication::setFont(QFont(QStringLiteral("Inter")));
        BlockSamples::registerType();
        // Set once for the whole run. progressDot() switches motion on its own component instead
        // of here, so it leaves nothing to restore.
        Blocks::instance()->setReduceMotion(false);
        // Installed once, but it reads the members at each call. That is why init() can empty the
        // list, and a test can turn success off, without installing it again.
        LinkOpener::instance()->setOpener([this](const QUrl &url) {
            m_opened.append(url);
            return m_openSucceeds;
        });
    }

    // Runs before each data row as well as each plain test. Setting the appearance back to light
    // undoes the dark rows of gallery(), which would otherwise colour the tests after them.
    void init()
    {
        Palette::instance()->setAppearance(QStringLiteral("light"));
        m_opened.clear();
        m_openSucceeds = true;
        m_harness = std::make_unique<QmlHarness>();
        // Each harness has a new engine, so this is repeated per test, and it comes before load()
        // asks that engine for the ConversationUi module.
        installConversationUi(m_harness->engine());
    }
    // Runs after a failed test too, so a check that returns early leaves no window or items behind
    // for the next row.
    void cleanup() { m_harness.reset(); }

    void gallery_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("appearance");
        // Three pages in two appearances make six rows, from "page 0 light" to "page 2 dark".
        for (int page = 0; page < 3; ++page)
            for (const char *appearance : {"light", "dark"})
                QTest::addRow("page %d %s", page, appearance) << page << QString::fromLatin1(appearance);
    }
    // Every block in each of its states, for a person to look at.
    void gallery()
    {
        QFETCH(int, page);
        QFETCH(QString, appearance);
        // Chosen before loading, so the page is built in this appearance rather than switched to
        // it afterwards.
        Palette::instance()->setAppearance(appearance);
        QVERIFY2(m_harness->load(QUrl::fromLocalFile(QStringLiteral(QT_TESTCASE_SOURCEDIR "/qml/BlocksGallery.qml")),
                                 {{"page", page}}, QSize(1200, 1400)),
                 qPrintable(m_harness->errors()));
        // The states that fade in (a copied link's symbol, a chevron) have ended.
        QTRY_VERIFY(animationsWithAnEndHaveEnded(m_harness->window()->contentItem()));
        // Only the making of the picture is checked, not its pixels. Page and appearance are both
        // in the name, for example "blocks-page0-light", so no row overwrites another's picture.
        QVERIFY(!m_harness->screenshot(QStringLiteral("blocks-page%1-%2").arg(page).arg(appearance)).isEmpty());
    }

    void thinkingToggles()
    {
        QVERIFY2(load("ThinkingBlock { width: 400; thoughts: ['First', 'First', ''] }"),
                 qPrintable(m_harness->errors()));
        // Looked up once while still hidden and used through both clicks, so the toggle has to
        // hide this item, not destroy and remake it.
        QQuickItem *notes = item("chat.thinking.notes");
        QVERIFY(!notes->isVisible());
        m_harness->click(item("chat.thinking.toggle"));
        QVERIFY(notes->isVisible());
        QCOMPARE(m_harness->root()->property("expanded").toBool(), true);
        // Two equal notes are two lines, an empty note an empty line.
        int lines = 0;
        // Only direct children are counted, and children that are not text are passed over.
        // Merging the two equal notes or dropping the empty one would give 2 here.
        for (QQuickItem *child : notes->childItems())
            lines += child->inherits("QQuickText") ? 1 : 0;
        QCOMPARE(lines, 3);
        m_harness->click(item("chat.thinking.toggle"));
        QVERIFY(!notes->isVisible());
    }

    void progressDot()
    {
        QVERIFY2(load("LiveProgressLine { width: 400; text: 'Reading the lease'; reduceMotion: true }"),
                 qPrintable(m_harness->errors()));
        HandDrivenAnimations clock;  // the dot's redraws run on it
        QQuickItem *line = m_harness->root();
        QObject *pulse = timer(line, 600);
        // With motion reduced the dot rests at a steady 0.9.
        QCOMPARE(line->property("dotOpacity").toDouble(), 0.9);
        // Nothing redraws the dot while motion is reduced.
        QVERIFY(!pulse->property("running").toBool());
        QCOMPARE(line->property("dotOpacity").toDouble(), 0.9);
        line->setProperty("reduceMotion", false);
        QVERIFY(pulse->property("running").toBool());
        QVERIFY(m_harness->settle());  // the timer starts on the next turn of the event loop
        // Each redraw follows the clock, between 0.4 and 1.0.
        QSignalSpy redrawn(pulse, SIGNAL(triggered()));
        for (int i = 1; i <= 3; ++i) {
            // A step of 616 ms passes the 600 ms interval once and is too short to pass it twice,
            // so the number of redraws should equal i after each step.
            clock.advanceBy(616);
            QTRY_COMPARE(redrawn.size(), i);
            const double opacity = line->property("dotOpacity").toDouble();
            QVERIFY2(opacity >= 0.4 && opacity <= 1.0, qPrintable(QString::number(opacity)));
        }
    }

    void delegateClosesWhenDone()
    {
        const DelegateRun running{
            .id = "d",
            .label = "Check limitation",
            .status = ToolStatus::running,
            .toolCalls = {ToolCall{.id = "t", .name = "get_user_document", .rawName = "varo__get_user_document"}}};
        QVERIFY2(load("DelegateProgressCard { width: 480 }", {{"run", QVariant::fromValue(running)}}),
                 qPrintable(m_harness->errors()));
        QQuickItem *card = m_harness->root();
        QVERIFY(card->property("expanded").toBool());
        QVERIFY(item("chat.delegate.spinner")->isVisible());
        QCOMPARE(text("chat.delegate.badge"), QStringLiteral("WORKING"));
        QCOMPARE(text("chat.delegate.toggle"), QStringLiteral("1 tool call"));

        DelegateRun updated = running;
        // The card was given a copy of the run, so edits to this one reach it only when the
        // property is set again. New thinking alone must not close the card.
        updated.thinking = "More reasoning";
        card->setProperty("run", QVariant::fromValue(updated));
        QVERIFY(card->property("expanded").toBool());  // still running

        // The change from running to completed is what closes the card, without a click.
        updated.status = ToolStatus::completed;
        card->setProperty("run", QVariant::fromValue(updated));
        m_harness->settle();
        QVERIFY(!card->property("expanded").toBool());
        QCOMPARE(text("chat.delegate.badge"), QStringLiteral("DONE"));
        QVERIFY(!item("chat.delegate.spinner")->isVisible());
        QCOMPARE(item("chat.delegate.symbol")->property("name").toString(), QStringLiteral("checkmark.circle.fill"));

        // Only the user opens it again, and it stays open.
        m_harness->click(item("chat.delegate.toggle"));
        QVERIFY(card->property("expanded").toBool());
        // The status is completed before and after this update. A card that closed on every update
        // of a finished run, rather than on the change of status, would shut again here and undo
        // the user's click.
        updated.thinking += ".";
        card->setProperty("run", QVariant::fromValue(updated));
        QVERIFY(card->property("expanded").toBool());
    }

    void verificationRowsStayOpen()
    {
        // A pass is given as its name, its verdict and its details as JSON text. The row's heading
        // is made from the first two, and opening it shows the summary taken from the JSON,
        // "Fine.", not the JSON itself.
        const VerificationRun run{.status = "verifying", .passes = {{"intent", "PASS", "{\"summary\":\"Fine.\"}"}}};
        QVERIFY2(load("VerificationCard { width: 480 }", {{"run", QVariant::fromValue(run)}}),
                 qPrintable(m_harness->errors()));
        QVERIFY(item("chat.verification.spinner")->isVisible());
        QCOMPARE(text("chat.verification.pass.0.toggle"), QStringLiteral("Intent check — PASS"));
        m_harness->click(item("chat.verification.pass.0.toggle"));
        QCOMPARE(text("chat.verification.pass.0.details"), QStringLiteral("Fine."));

        // The copy keeps the first pass at index 0 and the new one goes to index 1, the numbers
        // used in the object names. The whole run is then replaced, so an open row survives only
        // if its state is not lost with the old list.
        VerificationRun done = run;
        done.status = "passed";
        done.passes.append({"source", "fail", "{\"findings\": [{\"status\":\"fail\",\"claim\":\"C\"}]}"});
        m_harness->root()->setProperty("run", QVariant::fromValue(done));
        m_harness->settle();
        QVERIFY(!item("chat.verification.spinner")->isVisible());
        QCOMPARE(text("chat.verification.title"), QStringLiteral("Verified"));
        // Row 0 was opened before the update and must still be open, while row 1 is new and starts
        // closed.
        QVERIFY(item("chat.verification.pass.0.details")->isVisible());
        QVERIFY(!item("chat.verification.pass.1.details")->isVisible());
        // The verdict arrived as "fail" and is shown in capitals.
        QCOMPARE(text("chat.verification.pass.1.toggle"), QStringLiteral("Source check — FAIL"));
    }

    void fileCardCopiesAndDownloads()
    {
        const SharedFile file{.id = 9,
                              .filename = "Lease.pdf",
                              .url = "https://files.example.in/lease.pdf?sig=a",
                              .fileSizeBytes = 2048,
                              .fileType = "pdf"};
        QVERIFY2(load("FileCard { width: 480 }", {{"file", QVariant::fromValue(file)}}),
                 qPrintable(m_harness->errors()));
        HandDrivenAnimations clock;  // the copied state's timer runs on it
        QCOMPARE(text("chat.file.size"), QStringLiteral("2.0 KB"));
        QCOMPARE(text("chat.file.badge"), QStringLiteral("PDF"));

        // Other text is put on the clipboard first, so the comparison below cannot pass on a link
        // left there earlier.
        QGuiApplication::clipboard()->setText("something else");
        m_harness->click(item("chat.file.copy"));
        QCOMPARE(QGuiApplication::clipboard()->text(), file.url);
        QVERIFY(m_harness->root()->property("didCopy").toBool());
        QCOMPARE(item("chat.file.copy")->property("tooltip").toString(), QStringLiteral("Copied"));
        // The copied state ends 1.5 s after the first copy: a second copy does not
        // start that wait again.
        QObject *reset = timer(m_harness->root(), 1500);
        QVERIFY(reset->property("running").toBool());
        // Restarting a QML Timer turns running off and on again, which emits this signal. A count
        // of 0 after the second click therefore shows that the wait was left alone.
        QSignalSpy restarted(reset, SIGNAL(runningChanged()));
        QSignalSpy ended(reset, SIGNAL(triggered()));
        QVERIFY(m_harness->settle());  // the timer starts on the next turn of the event loop
        // The steps add up to 1000, then 1400, then 1600 ms, against a wait of 1500. The state
        // must hold at 1400 and end by 1600. Had the second click at 1000 started the wait again,
        // only 600 ms of it would have passed by the last step and nothing would fire.
        clock.advanceBy(1000);
        m_harness->click(item("chat.file.copy"));
        QCOMPARE(restarted.size(), 0);
        QVERIFY(m_harness->root()->property("didCopy").toBool());
        QVERIFY(m_harness->settle());
        clock.advanceBy(400);
        QVERIFY(m_harness->settle());
        QCOMPARE(ended.size(), 0);
        QVERIFY(m_harness->root()->property("didCopy").toBool());
        clock.advanceBy(200);
        QTRY_COMPARE(ended.size(), 1);
        QVERIFY(!m_harness->root()->property("didCopy").toBool());
        QCOMPARE(item("chat.file.copy")->property("tooltip").toString(), QStringLiteral("Copy link"));

        m_harness->click(item("chat.file.download"));
        // The link reaches the opener once with its query string intact, and as the opener reports
        // success no notice appears.
        QCOMPARE(m_opened, (QList<QUrl>{QUrl(file.url)}));
        QCOMPARE(text("chat.file.notice"), QString());
    }

    // A web link that no browser takes is reported once, by the window's alert
    // (LinkOpener's failure, with its copy button), and not under the card as
    // well; a link that is not a web address is reported under the card only.
    void unopenedLinkIsToldOnce_data()
    {
        QTest::addColumn<QByteArray>("component");
        QTest::addColumn<QVariantMap>("properties");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("alert");  // the link the alert offers, "" for none
        QTest::addColumn<QString>("said");   // under the card, "" for nothing
        const QString web = QStringLiteral("https://files.example.in/lease.pdf?sig=a");
        const QString refused = QStringLiteral("This link can't be opened: it isn't a web address.");
        // These two build the property map that load() passes to the component. The strip takes a
        // list, so its single artifact is wrapped in one.
        const auto file = [](const QString &url) {
            return QVariantMap{{"file", QVariant::fromValue(SharedFile{.filename = "Lease.pdf", .url = url})}};
        };
        const auto artifact = [](const QString &url) {
            return QVariantMap{{"artifacts", QVariantList{QVariant::fromValue(ArtifactRef{
                                                 .id = "a1", .title = "Lease", .kind = "pdf", .pdfURL = url})}}};
        };
        QTest::newRow("file, no browser") << QByteArray("FileCard { width: 480 }") << file(web) << "chat.file.download"
                                          << "chat.file.notice" << web << "";
        // "/lease.pdf" has neither scheme nor host, so this row expects no alert and the refusal
        // text under the card.
        QTest::newRow("file, not a web address") << QByteArray("FileCard { width: 480 }") << file("/lease.pdf")
                                                 << "chat.file.download" << "chat.file.notice" << "" << refused;
        QTest::newRow("artifact, no browser") << QByteArray("ArtifactStrip { width: 520 }") << artifact(web)
                                              << "artifact.pdf" << "artifact.notice" << web << "";
        QTest::newRow("artifact, not a web address") << QByteArray("ArtifactStrip { width: 520 }")
                                                     << artifact("/lease.pdf") << "artifact.pdf" << "artifact.notice"
                                                     << "" << refused;
    }
    void unopenedLinkIsToldOnce()
    {
        QFETCH(QByteArray, component);
        QFETCH(QVariantMap, properties);
        QFETCH(QString, button);
        QFETCH(QString, notice);
        QFETCH(QString, alert);
        QFETCH(QString, said);
        QVERIFY2(load(component, properties), qPrintable(m_harness->errors()));
        // init() sets this back to true before the next row.
        m_openSucceeds = false;
        // The failure is kept in a singleton and would outlast the harness. The guard clears it
        // even when a check below returns early, so the next row does not start with this row's
        // link.
        const auto dismiss = qScopeGuard([] { LinkOpener::instance()->dismissFailure(); });
        m_harness->click(item(button.toLatin1().constData()));
        m_harness->settle();
        // The alert column also tells whether the opener was asked: a web link reaches it once and
        // fails there, while a refused link must never get that far.
        QCOMPARE(m_opened.size(), alert.isEmpty() ? 0 : 1);
        QCOMPARE(LinkOpener::instance()->failedLink(), alert);
        QQuickItem *line = item(notice.toLatin1().constData());
        QCOMPARE(line->property("text").toString(), said);
        QCOMPARE(line->isVisible(), !said.isEmpty());
    }

    void fileLinkThatIsNotAWebAddress()
    {
        // Unlike "/lease.pdf", this link is absolute and has a scheme, so it covers refusal
        // because the scheme is not a web one.
        const SharedFile file{.filename = "Notes.txt", .url = "file:///home/user/.ssh/id_rsa"};
        QVERIFY2(load("FileCard { width: 480 }", {{"file", QVariant::fromValue(file)}}),
                 qPrintable(m_harness->errors()));
        m_harness->click(item("chat.file.download"));
        QVERIFY(m_opened.isEmpty());
        QCOMPARE(text("chat.file.notice"), QStringLiteral("This link can't be opened: it isn't a web address."));
        // Copying still copies it verbatim.
        m_harness->click(item("chat.file.copy"));
        QCOMPARE(QGuiApplication::clipboard()->text(), file.url);
    }

    void artifactStrip()
    {
        // The two artifacts are opposites: the first has only a DOCX link and no verification
        // status, the second only a relative PDF link and a failed verification.
        const QVariantList artifacts{
            QVariant::fromValue(ArtifactRef{
                .id = "a1", .title = "Notice", .kind = "memo", .docxURL = "https://files.example.in/n.docx"}),
            QVariant::fromValue(ArtifactRef{.id = "a2",
                                            .title = "Reply",
                                            .kind = "pdf",
                                            .pdfURL = "/relative.pdf",
                                            .verificationStatus = "UNVERIFIED_MAX_RETRIES"}),
        };
        QVERIFY2(load("ArtifactStrip { width: 520 }", {{"artifacts", artifacts}}), qPrintable(m_harness->errors()));
        // The string must spell the signal's parameter type exactly, or the spy will not connect.
        QSignalSpy opened(m_harness->root(), SIGNAL(open(ArtifactRef)));

        QList<QQuickItem *> cards;
        // The checks below take the order of the children to be the order of the artifacts, so
        // cards[0] is "a1" and cards[1] is "a2".
        for (QQuickItem *child : m_harness->root()->childItems())
            if (child->objectName() == u"artifact.card")
                cards.append(child);
        QCOMPARE(cards.size(), 2);
        // The top of the second card less the bottom of the first leaves the gap between them.
        QCOMPARE(cards[1]->y() - (cards[0]->y() + cards[0]->height()), 8.0);

        // Open passes the card's own artifact.
        m_harness->click(findItem(cards[1], "artifact.open"));
        QCOMPARE(opened.count(), 1);
        QCOMPARE(blockvalues::read<ArtifactRef>(opened.at(0).at(0)).id, QStringLiteral("a2"));

        // First card: no PDF link (disabled), a DOCX link that opens; no warning.
        QQuickItem *pdf = findItem(cards[0], "artifact.pdf");
        QVERIFY(!pdf->isEnabled());
        QCOMPARE(pdf->property("tooltip").toString(), QStringLiteral("PDF not available"));
        QVERIFY(!findItem(cards[0], "artifact.warning")->isVisible());
        // The border is a grouped property, an object of its own, so its colour is read in a
        // second step.
        QCOMPARE(findItem(cards[0], "artifact.card.frame")->property("border").value<QObject *>()->property("color"),
                 QVariant(Palette::instance()->separator()));
        m_harness->click(findItem(cards[0], "artifact.docx"));
        QCOMPARE(m_opened, (QList<QUrl>{QUrl("https://files.example.in/n.docx")}));

        // Second card: unverified, warning border, a relative PDF link refused with a message.
        QVERIFY(findItem(cards[1], "artifact.warning")->isVisible());
        QCOMPARE(findItem(cards[1], "artifact.card.frame")->property("border").value<QObject *>()->property("color"),
                 QVariant(Palette::warning()));
        m_harness->click(findItem(cards[1], "artifact.pdf"));
        // The count is still 1 from the DOCX link above, so the relative link was not handed to
        // the opener.
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(findItem(cards[1], "artifact.notice")->property("text").toString(),
                 QStringLiteral("This link can't be opened: it isn't a web address."));
        QCOMPARE(findItem(cards[1], "artifact.kind")->property("text").toString(), QStringLiteral("PDF"));
    }

    void summaries()
    {
        QVERIFY2(load("Column { width: 480; ClarifyingAnswersSummary { objectName: 'answers'; width: 480 } }"),
                 qPrintable(m_harness->errors()));
        QQuickItem *answers = item("answers");
        // The first line is a heading and gives no pair, although it ends in a colon. The two
        // lines after it give one pair each, and the question mark before the colon in "A?: 1"
        // does no harm.
        answers->setProperty("content", "User answers to clarifying questions:\nA?: 1\nB: 2");
        QCOMPARE(answers->property("pairs").toList().size(), 2);
    }

private:
    // Puts the two imports in front of the component, so line numbers in QML errors are two higher
    // than in the string passed in. A false result leaves the reason in the harness's errors().
    // The window is as wide as the widest block loaded here, 520.
    bool load(const QByteArray &component, const QVariantMap &properties = {})
    {
        return m_harness->loadSource("import Corvanta.ConversationUi\nimport QtQuick\n" + component, properties,
                                     QSize(520, 400));
    }
    // Never returns null: a missing name ends the whole test run through qFatal, so callers use
    // the result unchecked. To test that an item is absent, call findItem() instead. Hidden items
    // are found as well.
    QQuickItem *item(const char *name)
    {
        QQuickItem *found = findItem(m_harness->window()->contentItem(), QString::fromLatin1(name));
        if (!found)
            qFatal("no item %s", name);
        return found;
    }
    // No animation that ends by itself runs under `item` (a spinner turns for ever).
    static bool animationsWithAnEndHaveEnded(QQuickItem *item)
    {
        // Two trees are walked, because an item's visual parent need not be its QObject parent.
        // This loop follows object ownership, where animations live, and the next follows the
        // visual children. Some objects may be visited twice, which does not change the answer. An
        // endless animation has a negative loop count and is passed over.
        for (const QObject *child : item->findChildren<QObject *>())
            if (child->inherits("QQuickAbstractAnimation") && child->property("running").toBool() &&
                child->property("loops").toInt() >= 1)
                return false;
        for (QQuickItem *child : item->childItems())
            if (!animationsWithAnEndHaveEnded(child))
                return false;
        return true;
    }
    // The QML Timer of `owner` with this interval.
    static QObject *timer(QObject *owner, int intervalMs)
    {
        for (QObject *child : owner->findChildren<QObject *>())
            if (child->inherits("QQmlTimer") && child->property("interval").toInt() == intervalMs)
                return child;
        qFatal("no %d ms timer", intervalMs);
        return nullptr;
    }
    QString text(const char *name)
    {
        // An item with a label property is read by its label, even an empty one, and any other by
        // its text. Asking for a property that does not exist gives an invalid QVariant, which is
        // how the two are told apart.
        QQuickItem *found = item(name);
        const QVariant label = found->property("label");
        return label.isValid() ? label.toString() : found->property("text").toString();
    }

    std::unique_ptr<QmlHarness> m_harness;
    // The links handed to the opener during the current test, in order.
    QList<QUrl> m_opened;
    // What the opener answers; false plays a system where no browser takes the link.
    bool m_openSucceeds = true;
};

CORVANTA_TEST_MAIN_WITH_GALLERY(BlocksViewTest)
#include "tst_blocksview.moc"
