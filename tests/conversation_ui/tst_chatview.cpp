// The chat screen on screen: the composer's keys, sending and its failure, the
// message bubble's items, staged documents, the Speed/Accuracy pill and the
// side assistant's prompt. The chat store is the real one, against the
// stand-in on loopback. The chat list's following, its pages and keys, the
// reader's place and tables have files of their own (tst_chatview_*.cpp).

#include "activechatstore.h"
#include "apiclient.h"
#include "blocks.h"
#include "chatsamples.h"
#include "chatscreenfixture.h"
#include "chatscrollfollower.h"
#include "chatviewfixture.h"
#include "composer.h"
#include "contrast.h"
#include "conversationui.h"
#include "eventbus.h"
#include "eventtransformer.h"
#include "gallerymain.h"
#include "jsonsettings.h"
#include "landed.h"
#include "markdownblockmodel.h"
#include "markdownparser.h"
#include "markdowntablerowmodel.h"
#include "messagebubble.h"
#include "oviastore.h"
#include "palette.h"
#include "qmlharness.h"
#include "standinfixture.h"
#include "tablewheel.h"
#include "testenv.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QJSValue>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <variant>
#include <vector>

using namespace chatview;

// The fixture supplies the store, the server and the harness that the slots use. Most slots
// prepare the store or the server's routes first and then load the chat or a single bubble,
// because several checks depend on what is in place when the view is made.
class ChatViewTest : public QObject, private chatview::Fixture {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { startCase(); }
    // Qt Test calls init() and cleanup() around every slot and every data row, so the light and
    // dark rows of one test each get their own start and finish.
    void init() { startTest(); }
    void cleanup() { finish(); }

    // A long answer with code and a table leaves the list when another
    // conversation opens: taking its blocks down changes their heights and
    // empties what they read on the way, and none of it may fail in a script.
    void answerLeavesTheListWithoutScriptErrors()
    {
        QFile file(QStringLiteral(CORVANTA_MARKDOWN_FIXTURES "/every-block.md"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString sample = QString::fromUtf8(file.readAll());
        QString answer;
        // Forty copies make an answer with a great many blocks, so taking it down involves many
        // height changes and not just one.
        for (int i = 0; i < 40; ++i)
            answer += sample + QStringLiteral("\n\n");
        store->setMessages({ChatMessage{.id = "u1", .role = MessageRole::user, .content = "Bail checklist?"},
                            ChatMessage{.id = "a1", .role = MessageRole::assistant, .content = answer}});
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        harness->settle();
        // Set only after the chat has loaded and settled, so it covers the removal alone. It holds
        // until the end of this test function, and a matching script warning then fails the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|ReferenceError")));
        store->setMessages({});
        // Rows can be taken down after setMessages() has returned. Settling here keeps that work
        // inside the test, where the warning filter still applies.
        harness->settle();
    }

    // --- The composer --------------------------------------------------------------

    // Return sends the draft as typed, and the draft is empty at once.
    void returnSendsTheUntrimmedDraft()
    {
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        typeIntoInput(QStringLiteral("  Is Section 482 BNSS retrospective? "));
        QCOMPARE(draft(), QStringLiteral("  Is Section 482 BNSS retrospective? "));
        QVERIFY(item("chat.submit")->isEnabled());
        harness->key(Qt::Key_Return);
        QCOMPARE(draft(), QString());
        QCOMPARE(item("chat.input")->property("text").toString(), QString());
        // The message is in the store as soon as the key has been handled, so it is checked
        // without waiting. The request has to travel to the server through the event loop, which
        // is why it gets a wait of its own.
        QCOMPARE(store->messages().size(), 1);
        QCOMPARE(store->messages().first().content, QStringLiteral("  Is Section 482 BNSS retrospective? "));
        QVERIFY(QTest::qWaitFor([&] { return !server->requestsTo("/api/research").isEmpty(); }, 5000));
        QCOMPARE(server->requestsTo("/api/research").first().json().object().value("message").toString(),
                 QStringLiteral("  Is Section 482 BNSS retrospective? "));
        // Busy now: the field is disabled and says why.
        QVERIFY(!item("chat.input")->isEnabled());
        // The expected text comes from the composer's own function, so this checks that the field
        // is wired to that function's result and leaves the wording free to change.
        QCOMPARE(item("chat.input")->property("placeholder").toString(),
                 composer::placeholder(true, false, true, false));
    }

    void editorKeys()
    {
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        typeIntoInput(QStringLiteral("First line"));
        // The item that really has the focus is the text area inside the field. Keeping the
        // pointer lets the later steps prove that Escape leaves the focus there and that Shift+Tab
        // returns to the same item.
        QQuickItem *area = focused();
        QVERIFY(area);

        // Shift+Return breaks the line and sends nothing.
        harness->key(Qt::Key_Return, Qt::ShiftModifier);
        harness->type(QStringLiteral("second"));
        QCOMPARE(draft(), QStringLiteral("First line\nsecond"));
        QCOMPARE(store->messages().size(), 0);

        // Escape changes nothing.
        harness->key(Qt::Key_Escape);
        QCOMPARE(draft(), QStringLiteral("First line\nsecond"));
        QCOMPARE(focused(), area);

        // Tab moves on to the attach button and inserts nothing; Shift+Tab comes back.
        harness->key(Qt::Key_Tab);
        QCOMPARE(focused(), item("chat.attach"));
        QCOMPARE(draft(), QStringLiteral("First line\nsecond"));
        // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, not as Key_Tab, so the test
        // has to send it in that form.
        harness->key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), area);
        QCOMPARE(draft(), QStringLiteral("First line\nsecond"));

        // Return sends both lines.
        harness->key(Qt::Key_Return);
        QCOMPARE(draft(), QString());
        QCOMPARE(store->messages().size(), 1);
        QCOMPARE(store->messages().first().content, QStringLiteral("First line\nsecond"));
    }

    // Only the composer sends on Return: not the rest of the window.
    void returnElsewhereSendsNothing()
    {
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        typeIntoInput(QStringLiteral("Question"));
        harness->key(Qt::Key_Tab);
        harness->key(Qt::Key_Tab);
        // Makes sure the two Tabs have left the text area. The focus then goes to the screen's
        // root item, so the Return below is delivered outside the composer.
        QVERIFY(focused() != item("chat.input.text"));
        harness->root()->forceActiveFocus();
        harness->key(Qt::Key_Return);
        QCOMPARE(store->messages().size(), 0);
        QCOMPARE(draft(), QStringLiteral("Question"));
    }

    void blankDraftCannotBeSent()
    {
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        QCOMPARE(item("chat.input")->property("placeholder").toString(),
                 QString::fromUtf16(u"Ask Corvanta anything\u2026"));
        // Three spaces and a line break, "   \\n", cover both kinds of blank text. Return must
        // neither send the draft nor add to it, so exactly these four characters remain.
        typeIntoInput(QStringLiteral("   "));
        harness->key(Qt::Key_Return, Qt::ShiftModifier);
        QVERIFY(!item("chat.submit")->isEnabled());
        harness->key(Qt::Key_Return);
        QCOMPARE(store->messages().size(), 0);
        QCOMPARE(draft(), QStringLiteral("   \n"));
    }

    // Attach opens the file picker for several files; cancelling it stages
    // nothing, choosing files stages them in the picker's order.
    void attachOpensTheFilePicker()
    {
        server->route("POST", QStringLiteral("/api/documents/stage"), [](const standin::Request &request) {
            // Being static, the counter carries on from one request to the next, so each staged
            // document gets an id of its own. It is raised before use, which makes the first id
            // 41.
            static int id = 40;
            const standin::FormPart *file = request.part("file");
            // A request without a file part gets an empty file name in the reply, so the null
            // pointer is never followed.
            return standin::Reply::json(QJsonDocument(QJsonObject{
                {"document_id", ++id},
                {"filename", file ? file->fileName : QString()},
                {"session_id", "s1"},
            }));
        });
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        // The dialog is looked up as a plain QObject through the object tree and driven by
        // property and method names, so the test needs no C++ type for it.
        QObject *importer = harness->root()->findChild<QObject *>(QStringLiteral("chat.importer"));
        QVERIFY(importer);
        QCOMPARE(importer->property("visible").toBool(), false);
        harness->click(item("chat.attach"));
        QTRY_VERIFY(importer->property("visible").toBool());
        QCOMPARE(importer->property("fileMode").toInt(), 1);  // FileDialog.OpenFiles
        harness->screenshot(QStringLiteral("chat-file-picker"));
        // Counting starts before the dialog is dismissed. A request set off by cancelling would
        // then be counted even if it had not yet reached the server's list.
        testing::ReplyCounter replies(&server->api);
        QMetaObject::invokeMethod(importer, "reject");
        QTRY_VERIFY(!importer->property("visible").toBool());
        harness->settle();
        QVERIFY(store->intakeChips().isEmpty());
        QCOMPARE(replies.sent(), 0);  // nothing staged, nor on its way
        QVERIFY(server->requestsTo("/api/documents/stage").isEmpty());

        QTemporaryDir folder;
        QFile lease(folder.filePath(QStringLiteral("Lease deed.pdf")));
        QVERIFY(lease.open(QIODevice::WriteOnly));
        lease.write("%PDF-1.4 lease");
        // Closing flushes the contents, so the file is complete on disk before the picker is
        // pointed at its folder and before the upload reads it.
        lease.close();
        // Picked as a person picks it: a double click on the file in its folder.
        importer->setProperty("currentFolder", QUrl::fromLocalFile(folder.path()));
        harness->click(item("chat.attach"));
        QTRY_VERIFY(importer->property("visible").toBool());
        QQuickItem *entry = nullptr;
        // The assignment sits inside the polled condition, so entry keeps the row from the poll
        // that succeeded. The folder holds a single file, which makes row 0 the lease.
        QTRY_VERIFY((entry = findItem(harness->window()->contentItem(), "fileDialogDelegate0")));
        // The synthetic double click takes window coordinates, so the middle of the row is mapped
        // from the row's own coordinates first.
        const QPoint centre = entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)).toPoint();
        QTest::mouseDClick(harness->window(), Qt::LeftButton, Qt::NoModifier, centre);
        // The request arrives at the server before its reply can turn into a chip, so the two are
        // waited for one after the other.
        QTRY_VERIFY_WITH_TIMEOUT(server->requestsTo("/api/documents/stage").size() == 1, 5000);
        QTRY_COMPARE(store->intakeChips().size(), 1);
        QCOMPARE(store->intakeChips().first().filename, QStringLiteral("Lease deed.pdf"));
        QTRY_VERIFY(item("chat.intakeStrip")->isVisible());
    }

    void disconnectedComposer()
    {
        // Loaded without a connection. The field and the send button are then disabled, but
        // attaching stays possible: only the busy state set further down turns it off.
        QVERIFY2(loadChat(false), qPrintable(harness->errors()));
        QCOMPARE(item("chat.input")->property("placeholder").toString(), QString::fromUtf16(u"Connecting\u2026"));
        QVERIFY(!item("chat.input")->isEnabled());
        QVERIFY(!item("chat.submit")->isEnabled());
        QVERIFY(item("chat.attach")->isEnabled());
        harness->root()->setProperty("input", QStringLiteral("kept"));
        store->setIsBusy(true);
        QVERIFY(!item("chat.attach")->isEnabled());
        QCOMPARE(item("chat.attach")->property("tooltip").toString(), QStringLiteral("Wait for Corvanta to finish"));
        QCOMPARE(draft(), QStringLiteral("kept"));
    }

    // A failed send shows "Chat error" and gives its text back to the empty
    // draft; OK clears the error.
    void failedSendShowsTheErrorAndRestoresTheDraft()
    {
        server->route("POST", QStringLiteral("/api/research"), [](const standin::Request &) {
            return standin::Reply::json(QJsonDocument(QJsonObject{{"detail", "Research is paused for maintenance"}}),
                                        503)
                .after(300);
        });
        // Holding the reply gives a moment in which the request is known to be under way and the
        // draft can be seen to be empty. With a plain delay the refusal could arrive before that
        // check.
        server->holdDelayedReplies(true);  // the refusal comes when the test lets it
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        typeIntoInput(QStringLiteral("Limitation for a cheque bounce complaint?"));
        harness->key(Qt::Key_Return);
        QCOMPARE(draft(), QString());
        // One held reply proves that the server has received the request. The draft is still empty
        // at this point, so its text can only come back because of the refusal.
        QTRY_COMPARE(server->heldDelays().size(), 1);
        QCOMPARE(draft(), QString());
        server->releaseHeld();
        QVERIFY(QTest::qWaitFor([&] { return store->lastError().has_value(); }, 5000));
        harness->settle();
        QQuickItem *message = item("chat.errorAlert.message");
        QVERIFY(shown(message));
        QCOMPARE(item("chat.errorAlert.title")->property("text").toString(), QStringLiteral("Chat error"));
        QCOMPARE(message->property("text").toString(), *store->lastError());
        QCOMPARE(draft(), QStringLiteral("Limitation for a cheque bounce complaint?"));
        // The screen takes the failed text out of the store as it puts it into the draft, so the
        // same text cannot be handed over a second time.
        QCOMPARE(store->pendingInput(), QString());
        harness->screenshot(QStringLiteral("chat-error-alert"));

        harness->click(item("chat.errorAlert.ok"));
        // The store's error and the alert on screen are waited for separately, since the alert may
        // disappear later than the error is cleared.
        QVERIFY(QTest::qWaitFor([&] { return !store->lastError().has_value(); }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return !shown(item("chat.errorAlert.message")); }, 10000));
    }

    // Text the user started typing after a failed send is not overwritten.
    void failedSendLeavesANewDraftAlone()
    {
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        // The order makes the case: the draft already has text when the failed message is handed
        // back. With an empty draft the store's text would be put into it, as the test above
        // shows.
        harness->root()->setProperty("input", QStringLiteral("A new question"));
        store->setPendingInput(QStringLiteral("The failed one"));
        QCOMPARE(draft(), QStringLiteral("A new question"));
    }

    // The notice that a report was sent floats above the composer; the list
    // ends above it, so the last answer's footer (its buttons) stays in view.
    void reportSentNoticeLeavesTheFooterInView()
    {
        QList<ChatMessage> messages = chatscreen::sampleConversation(4);
        messages.last().turnID = QStringLiteral("turn-a3");  // the footer with its ratings
        store->setMessages(messages);
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        // This store lives on the stack of the test. The screen's "ovia" property is set back to
        // null at the end, so nothing in the screen refers to it once it goes out of scope.
        OviaStore ovia(&server->api, transformer.get());
        harness->root()->setProperty("ovia", QVariant::fromValue(&ovia));
        harness->settle();
        ovia.setReportSent(true);
        harness->settle();
        QQuickItem *notice = item("reportMode.sent");
        QVERIFY(notice && notice->isVisible());
        // The list must still be following its end after the notice has appeared. Otherwise the
        // last footer could be in view, or out of it, for reasons unrelated to the notice.
        QVERIFY(harness->root()->property("following").toBool());
        QList<QQuickItem *> footers = findItems(item("chat.messages"), QStringLiteral("chat.bubble.footer"));
        // Chosen by its position in the scene, because the order in which a list's child items are
        // found need not be the order of its rows.
        QQuickItem *last = nullptr;
        for (QQuickItem *footer : footers)
            if (shown(footer) && (!last || footer->mapToScene(QPointF()).y() > last->mapToScene(QPointF()).y()))
                last = footer;
        QVERIFY(last);
        const auto scene = [](QQuickItem *at) { return at->mapRectToScene(QRectF(0, 0, at->width(), at->height())); };
        // Two separate conditions: the footer must lie inside the visible part of the list, and
        // the notice must not cover it. Either could hold without the other.
        QVERIFY(insideVisiblePart(last));
        QVERIFY2(!scene(last).intersects(scene(notice)), "the notice covers the last message's footer");
        QVERIFY(!harness->screenshot(QStringLiteral("chat-report-sent-footer")).isEmpty());
        ovia.setReportSent(false);
        harness->root()->setProperty("ovia", QVariant::fromValue<QObject *>(nullptr));
    }

    // The side assistant's prompt replaces the draft and focuses the field; an
    // empty prompt changes nothing.
    void pendingPromptHandOver()
    {
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        OviaStore ovia(&server->api, transformer.get());
        harness->root()->setProperty("ovia", QVariant::fromValue(&ovia));
        harness->root()->setProperty("input", QStringLiteral("half-typed"));

        // An empty prompt is not the same as none. The optional holds a value here, and the check
        // below shows that the screen leaves it in place without consuming it.
        ovia.setPendingPrompt(QString());
        harness->settle();
        QCOMPARE(draft(), QStringLiteral("half-typed"));
        QCOMPARE(ovia.pendingPrompt(), std::optional<QString>(QString()));

        ovia.setPendingPrompt(QStringLiteral("Draft a legal notice under Section 138 NI Act"));
        harness->settle();
        QCOMPARE(draft(), QStringLiteral("Draft a legal notice under Section 138 NI Act"));
        // Using a prompt resets the optional, which marks it as handed over. Unlike the text of a
        // failed send, a prompt replaces what the user had half typed.
        QVERIFY(!ovia.pendingPrompt());
        QVERIFY(harness->root()->property("inputFocused").toBool());
        QCOMPARE(item("chat.input")->property("text").toString(), draft());
        harness->root()->setProperty("ovia", QVariant::fromValue<QObject *>(nullptr));
    }

    // --- Staged documents and the Speed/Accuracy pill -------------------------------

    void stagedDocuments()
    {
        // The narrow window leaves too little room for the long file name set below, so eliding it
        // can be tested.
        QVERIFY2(loadChat(true, QSize(640, 760)), qPrintable(harness->errors()));
        QQuickItem *strip = item("chat.intakeStrip");
        QVERIFY(!strip->isVisible());

        const QString longName = QStringLiteral(
            "Sale deed between Ramesh Kumar and Lakshmi Devi, Jayanagar 4th Block, "
            "Bengaluru, registered 2019.pdf");
        IntakeChip reading{.id = "c1",
                           .documentID = 7,
                           .filename = longName,
                           .status = IntakeChip::Status::reading,
                           .readingReasoning = QStringLiteral("Parties: the vendor and the purchaser.")};
        store->setIntakeChips({reading});
        harness->settle();
        QVERIFY(strip->isVisible());
        QCOMPARE(findItems(strip, "chat.intakeChip").size(), 1);
        // One document being read: its box opens by itself.
        QQuickItem *box = findItem(strip, "chat.intakeChip.reasoningBox");
        QVERIFY(shown(box));
        // 140 is the box's greatest height. One line of reasoning may need less, so this is an
        // upper limit, while the longer text further down must reach exactly 140.
        QVERIFY(box->height() <= 140);
        // The name stays on one line, elided in the middle.
        QQuickItem *name = findItem(strip, "chat.intakeChip.name");
        QCOMPARE(name->property("lineCount").toInt(), 1);
        QVERIFY(name->property("truncated").toBool());

        // Streamed reasoning follows the end of the box.
        for (int i = 0; i < 12; ++i)
            reading.readingReasoning += QStringLiteral("\nClause %1 reviewed for encumbrances.").arg(i);
        // The store was given a copy of the chip, so the lines added to the local one show only
        // once the list is set again.
        store->setIntakeChips({reading});
        harness->settle();
        QCOMPARE(box->height(), 140.0);
        // At the end, contentY equals the content's height less the box's: with 400 of content in
        // a box of 140 that is 260. A difference of under one pixel is allowed for rounding.
        QVERIFY(qAbs(box->property("contentY").toDouble() -
                     (box->property("contentHeight").toDouble() - box->height())) < 1);

        // A second document closes the first one's box.
        const IntakeChip uploading{.id = "c2", .filename = "Vakalatnama.pdf"};
        // The first chip is still being read, so its status cannot be what closes the box. The box
        // opens by itself only while that document is alone in the strip.
        store->setIntakeChips({reading, uploading});
        harness->settle();
        QVERIFY(!findItem(strip, "chat.intakeChip.reasoningBox")->isVisible());
        harness->screenshot(QStringLiteral("chat-intake-strip"));

        // Read: the pill says what was found, the box stays closed.
        IntakeChip ready = reading;
        ready.status = IntakeChip::Status::ready;
        ready.documentType = QStringLiteral("sale_deed");
        ready.partyCount = 2;
        store->setIntakeChips({ready});
        harness->settle();
        QQuickItem *pill = findItem(strip, "chat.intakeChip.pill");
        // The pill is put together from the chip's fields: "sale_deed" is shown with a space for
        // its underscore, and a partyCount of 2 becomes "2 parties".
        QCOMPARE(pill->property("text").toString(), QString::fromUtf16(u"Read \u00B7 sale deed \u00B7 2 parties"));
        QVERIFY(!findItem(strip, "chat.intakeChip.reasoningBox")->isVisible());
        QCOMPARE(findItem(strip, "chat.intakeChip.reasoningToggle")->property("label").toString(),
                 QStringLiteral("What Corvanta read"));

        // Remove: the store drops the chip, and the strip goes with the last one.
        harness->click(findItem(strip, "chat.intakeChip.remove"));
        QVERIFY(store->intakeChips().isEmpty());
        QVERIFY(!strip->isVisible());
    }

    // The arrow keys pressed on a staged document's button leave the strip
    // where the reader has scrolled it.
    void arrowKeysOnAStagedDocumentKeepThePlace()
    {
        QVERIFY2(loadChat(true, QSize(640, 760)), qPrintable(harness->errors()));
        QList<IntakeChip> chips;
        for (int i = 0; i < 12; ++i)
            chips.append(IntakeChip{.id = QStringLiteral("c%1").arg(i),
                                    .filename = QStringLiteral("Annexure %1.pdf").arg(i),
                                    .status = IntakeChip::Status::ready});
        store->setIntakeChips(chips);
        harness->settle();
        QQuickItem *list = item("chat.intakeStrip.list");
        // Without more content than height the list could not scroll at all, and the check on the
        // arrow keys would pass without proving anything.
        QVERIFY(list && list->property("contentHeight").toReal() > list->height());
        // From the end, a jump back to the start or to another row would change the position and
        // be noticed.
        harness->scrollToEnd(list);
        QQuickItem *remove = nullptr;  // the last one in view
        // Only buttons wholly in view are candidates, and the lowest of them is taken. Focusing
        // one outside the view might scroll the list by itself and spoil the measurement.
        for (QQuickItem *button : findItems(list, "chat.intakeChip.remove"))
            if (insideVisiblePart(button) &&
                (!remove || button->mapToScene(QPointF()).y() > remove->mapToScene(QPointF()).y()))
                remove = button;
        QVERIFY(remove);
        QCOMPARE(harness->arrowKeysMove(list, remove), QString());
    }

    void verifierPill()
    {
        JsonSettings::standard()->setValue(QStringLiteral("chat.verifierEnabled"), false);
        // The store still has its default, although the setting already says false. It does not
        // read the setting itself: loading the screen passes the value on, as the check after
        // loadChat() shows.
        QCOMPARE(store->verifierEnabled(), true);
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        QQuickItem *pill = item("chat.verifierToggle");
        // Shown: the stored Speed reaches the store.
        QCOMPARE(store->verifierEnabled(), false);
        QCOMPARE(pill->property("accuracy").toBool(), false);
        harness->click(item("chat.verifierToggle.accuracy"));
        // One click has to reach three places: the store, which the next request is built from,
        // the saved setting, and the pill's own state.
        QCOMPARE(store->verifierEnabled(), true);
        QCOMPARE(JsonSettings::standard()->value(QStringLiteral("chat.verifierEnabled")).toBool(), true);
        QCOMPARE(pill->property("accuracy").toBool(), true);
        harness->click(item("chat.verifierToggle.speed"));
        QCOMPARE(store->verifierEnabled(), false);

        // Sent with the next research request.
        typeIntoInput(QStringLiteral("Quick question"));
        harness->key(Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return !server->requestsTo("/api/research").isEmpty(); }, 5000));
        // true is the value assumed when the field is missing, so a request without
        // "verifier_enabled" fails here and is not mistaken for one that says false.
        QCOMPARE(server->requestsTo("/api/research").first().json().object().value("verifier_enabled").toBool(true),
                 false);
    }

    // A message's time reads at 4.5:1 as drawn, under the question and in the
    // answer's footer, in both appearances.
    void messageTimesContrast_data()
    {
        QTest::addColumn<QString>("look");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }

    void messageTimesContrast()
    {
        QFETCH(QString, look);
        Palette::instance()->setAppearance(look);
        QList<ChatMessage> messages = chatscreen::sampleConversation(2);
        // The answer gets a turn id so that its footer is the one with the ratings, with the time
        // beside them.
        messages.last().turnID = QStringLiteral("turn-a1");
        store->setMessages(messages);
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        harness->settle();
        // The contrast is measured on the picture of the window, so opacity and whatever lies
        // behind the text are part of the result. The window has to settle first, or the picture
        // could show an unfinished state.
        const QImage grab = harness->window()->grabWindow();
        const QList<QQuickItem *> times = findItems(item("chat.messages"), QStringLiteral("chat.bubble.time"));
        // One question and one answer give one time each. Checking the number keeps the loop from
        // passing on an empty or shortened list.
        QCOMPARE(times.size(), 2);
        for (QQuickItem *time : times) {
            QVERIFY(shown(time));
            const double ratio = shownContrast(grab, time);
            qInfo("%s: time %.2f:1", qPrintable(look), ratio);
            QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));
        }
        // The palette is shared by the whole program, so the dark row has to put the light
        // appearance back.
        Palette::instance()->setAppearance(QStringLiteral("light"));
    }

    // The pill's labels read on their segments in both appearances: WCAG's
    // 4.5:1 for the selected segment's tone and for the other one's grey.
    void verifierPillLabelsContrast_data()
    {
        QTest::addColumn<QString>("look");
        QTest::addColumn<QString>("segment");
        // Two appearances and two segments give four rows, each named after its pair, such as
        // "dark, speed".
        for (const char *look : {"light", "dark"})
            for (const char *segment : {"accuracy", "speed"})
                QTest::addRow("%s, %s", look, segment) << look << segment;
    }

    void verifierPillLabelsContrast()
    {
        QFETCH(QString, look);
        QFETCH(QString, segment);
        Palette::instance()->setAppearance(look);
        QVERIFY2(loadChat(), qPrintable(harness->errors()));
        // The click decides which segment is selected. Both labels are then measured, so over the
        // rows each label is tested both selected and not selected.
        harness->click(item("chat.verifierToggle." + segment));
        for (const char *name : {"accuracy", "speed"}) {
            QQuickItem *button = item(QStringLiteral("chat.verifierToggle.") + name);
            auto *content = button->property("contentItem").value<QQuickItem *>();
            auto *background = button->property("background").value<QQuickItem *>();
            QVERIFY(content && background);
            QQuickItem *label = nullptr;
            // The label is recognised by its class, QQuickText, among the direct children of the
            // button's content. If the content were wrapped in another item, nothing would be
            // found and the QVERIFY below would fail.
            for (QQuickItem *child : content->childItems())
                if (child->inherits("QQuickText"))
                    label = child;
            QVERIFY(label);
            const QColor fill = background->property("color").value<QColor>();
            // A contrast ratio is defined for opaque colours, so the layers are flattened from the
            // bottom up: first the segment's fill over the control background, then the text over
            // that result. Blending the text with the raw fill would give a wrong ratio when the
            // fill is translucent.
            const QColor under = contrast::over(fill, Palette::instance()->controlBackground());
            const QColor text = contrast::over(label->property("color").value<QColor>(), under);
            const double ratio = contrast::ratio(text, under);
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2 on %3, %4:1")
                                                  .arg(QString::fromLatin1(name), text.name(), under.name())
                                                  .arg(ratio, 0, 'f', 2)));
        }
        QVERIFY(!harness->screenshot(QStringLiteral("chat-verifier-pill-%1-%2").arg(look, segment)).isEmpty());
    }

    // --- The message bubble --------------------------------------------------------

    void bubbleItems()
    {
        store->setSessionID(QStringLiteral("s1"));
        ChatMessage m = chatsamples::fullAnswer("a1", "turn-1");
        QVERIFY2(loadBubble(m), qPrintable(harness->errors()));
        for (const char *name :
             {"chat.bubble.avatar", "chat.bubble.card", "chat.bubble.thinking", "chat.bubble.dividerAfterThinking",
              "chat.bubble.toolCalls", "chat.bubble.progress", "chat.bubble.dividerAboveAnswer", "chat.bubble.answer",
              "chat.bubble.artifacts", "chat.bubble.verification", "chat.bubble.rateUp", "chat.bubble.rateDown"})
            QVERIFY2(shown(item(name)), name);
        // Two kinds of absence are checked here. The user's bubble must not have been created at
        // all, while the read-aloud button and the clarifying block exist but are hidden.
        QVERIFY(!findItem(harness->root(), "chat.bubble.user"));
        QVERIFY(!item("chat.bubble.readAloud")->isVisible());  // no voice service yet
        QVERIFY(!item("chat.bubble.clarifying")->isVisible());
        QCOMPARE(findItems(harness->root(), "chat.delegate").size(), 1);
        QCOMPARE(findItems(harness->root(), "chat.file").size(), 1);

        // In order, top to bottom.
        QStringList order;
        QList<QQuickItem *> children = item("chat.bubble.items")->childItems();
        // childItems() follows the stacking order, not the layout, so the items are sorted by y
        // before they are compared. Repeaters are items as well, but they draw nothing themselves
        // and are left out.
        std::sort(children.begin(), children.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
        for (QQuickItem *child : children)
            if (child->isVisible() && !child->inherits("QQuickRepeater"))
                order.append(child->objectName().isEmpty() ? QString::fromLatin1(child->metaObject()->className())
                                                           : child->objectName());
        // The first eight entries have fixed names, entries 8 and 9 are the delegate and the file,
        // and the footer comes last. Anything between entry 9 and the footer is left open.
        QCOMPARE(order.mid(0, 8),
                 QStringList({"chat.bubble.thinking", "chat.bubble.dividerAfterThinking", "chat.bubble.toolCalls",
                              "chat.bubble.progress", "chat.bubble.dividerAboveAnswer", "chat.bubble.answer",
                              "chat.bubble.artifacts", "chat.bubble.verification"}));
        QCOMPARE(order.last(), QStringLiteral("chat.bubble.footer"));
        QCOMPARE(order.at(8), QStringLiteral("chat.delegate"));
        QCOMPARE(order.at(9), QStringLiteral("chat.file"));

        // Rating: the thumbs-up is selected; a click goes to the store and the service.
        server->route("POST", QStringLiteral("/api/feedback"),
                      [](const standin::Request &) { return standin::Reply::json(QByteArray("{}")); });
        // The bubble was loaded from its own message property. The store gets the same message
        // before the click, since the rating goes through the store.
        store->setMessages({m});
        QCOMPARE(item("chat.bubble.rateUp")->property("look").value<bubble::ButtonLook>().symbol,
                 QStringLiteral("hand.thumbsup.fill"));
        // The message arrives already rated up, so the filled symbol is on the thumbs-up and the
        // outline on the other. The click below changes an existing rating; it does not give a
        // first one.
        QCOMPARE(item("chat.bubble.rateDown")->property("look").value<bubble::ButtonLook>().symbol,
                 QStringLiteral("hand.thumbsdown"));
        harness->click(item("chat.bubble.rateDown"));
        QVERIFY(QTest::qWaitFor([&] { return !server->requestsTo("/api/feedback").isEmpty(); }, 5000));
        const QJsonObject feedback = server->requestsTo("/api/feedback").first().json().object();
        QCOMPARE(feedback.value("turn_id").toString(), QStringLiteral("turn-1"));
        QCOMPARE(feedback.value("rating").toString(), QStringLiteral("down"));
    }

    // A bubble has its whole height as soon as it is made, before any event or
    // polish: the list places each row at its true height, and never makes rows
    // at the height of an empty answer only to drop them once the text is in.
    void bubbleHasItsHeightWhenMade_data()
    {
        QTest::addColumn<ChatMessage>("message");
        QTest::newRow("question") << chatsamples::question("u1", "Is Section 482 BNSS retrospective?");
        QTest::newRow("answer") << ChatMessage{.id = "a1",
                                               .role = MessageRole::assistant,
                                               .content = chatsamples::kAnswer,
                                               .turnID = QStringLiteral("t1")};
        // A code block, a quotation and a rule are all laid out differently from plain paragraphs,
        // so each has to know its height without waiting for a later pass.
        QTest::newRow("code") << ChatMessage{
            .id = "a2",
            .role = MessageRole::assistant,
            .content = QStringLiteral(
                "The order:\n\n```text\nORDER\nBail granted.\n```\n\n> Quoted, with a rule below.\n\n---")};
    }

    void bubbleHasItsHeightWhenMade()
    {
        QFETCH(ChatMessage, message);
        // An empty item supplies the window and the engine. The bubble is made by hand afterwards,
        // because loading it through the harness would leave no moment to read its height before
        // events run.
        QVERIFY2(harness->loadSource("import QtQuick\nItem {}"), qPrintable(harness->errors()));
        QQmlComponent component(&harness->engine());
        component.setData("import Corvanta.ConversationUi\nMessageBubbleView { width: 900 }", QUrl());
        // The message is passed as an initial property and so is set before the component
        // completes. Setting it afterwards would build the bubble once without its text, the very
        // case this test rules out.
        std::unique_ptr<QQuickItem> view(qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{"message", QVariant::fromValue(message)}, {"chat", QVariant::fromValue<QObject *>(store.get())}})));
        QVERIFY2(view, qPrintable(component.errorString()));
        // Read before the bubble has a parent or a window and before any event is processed, so no
        // polish can have corrected it yet.
        const qreal made = view->implicitHeight();
        view->setParentItem(harness->root());
        harness->settle();
        // The lower limit rules out a bubble that is stable but too small, one that never took its
        // text into account. The exact comparison after it then shows that settling changed
        // nothing.
        QVERIFY(made > 40);
        QCOMPARE(view->implicitHeight(), made);
    }

    void bubbleWithoutExtras()
    {
        // A message with the tool role is drawn on the assistant's side, with avatar and footer.
        // It has no text and none of the optional parts, so whatever else appears would be an
        // error.
        ChatMessage m{.id = "a", .role = MessageRole::tool, .content = QString(), .isStreaming = true};
        QVERIFY2(loadBubble(m), qPrintable(harness->errors()));
        QVERIFY(shown(item("chat.bubble.avatar")));
        QVERIFY(shown(item("chat.bubble.footer")));
        for (const char *name : {"chat.bubble.thinking", "chat.bubble.dividerAfterThinking", "chat.bubble.toolCalls",
                                 "chat.bubble.progress", "chat.bubble.dividerAboveAnswer", "chat.bubble.artifacts",
                                 "chat.bubble.verification", "chat.bubble.rateUp", "chat.bubble.clarifying"})
            QVERIFY2(!shown(item(name)), name);  // absent or hidden
        // The answer is the card's first item: an ellipsis while it streams.
        QCOMPARE(item("chat.bubble.answer")->y(), 0.0);
        QCOMPARE(item("chat.bubble.answer")->property("text").toString(), QString::fromUtf16(u"\u2026"));

        m.isStreaming = false;
        // The view holds a copy of the message, so a change to m is seen only when the property is
        // set again. The later steps and the clarifying test work in the same way.
        harness->root()->setProperty("message", QVariant::fromValue(m));
        QCOMPARE(item("chat.bubble.answer")->property("text").toString(), QString());

        // A present but empty progress note: no line, but the divider.
        m.liveProgress = QString();
        harness->root()->setProperty("message", QVariant::fromValue(m));
        QVERIFY(!shown(item("chat.bubble.progress")));
        // The divider depends on whether a note is present, the line on whether it has text. With
        // no note at all, as at the start of this test, the divider is hidden too.
        QVERIFY(item("chat.bubble.dividerAboveAnswer")->isVisible());
    }

    void bubbleClarifyingQuestions()
    {
        store->setSessionID(QStringLiteral("s1"));
        ChatMessage m = chatsamples::clarifying("a", "turn-2");
        store->setMessages({m});
        QVERIFY2(loadBubble(m), qPrintable(harness->errors()));
        QVERIFY(shown(findItem(harness->root(), "chat.clarifying.wizard")));
        QVERIFY(!findItem(harness->root(), "chat.clarifying.questionsSummary"));

        // From the history: the read-only summary.
        m.contentType = QStringLiteral("clarifying_questions");
        harness->root()->setProperty("message", QVariant::fromValue(m));
        harness->settle();
        // The questions are the same as before; the content type alone swaps the wizard for the
        // summary. The one not in use must be gone from the tree, not just hidden.
        QVERIFY(shown(findItem(harness->root(), "chat.clarifying.questionsSummary")));
        QVERIFY(!findItem(harness->root(), "chat.clarifying.wizard"));

        // Dismissed: neither.
        m.clarifyingQuestions->dismissed = true;
        harness->root()->setProperty("message", QVariant::fromValue(m));
        harness->settle();
        // Here the block's outer item still exists and is only hidden, so item() can be used to
        // ask for its visibility.
        QVERIFY(!item("chat.bubble.clarifying")->isVisible());
    }

    void userBubbles()
    {
        QVERIFY2(loadBubble(chatsamples::question("u",
                                                  "Is anticipatory bail available for an offence under the "
                                                  "NDPS Act?")),
                 qPrintable(harness->errors()));
        QQuickItem *bubble = item("chat.bubble.userText");
        QVERIFY(shown(bubble));
        QVERIFY(!findItem(harness->root(), "chat.bubble.card"));
        // At the right, with at least 60 px of room on the left.
        QCOMPARE(bubble->mapToScene(QPointF(bubble->width(), 0)).x(), harness->root()->width());

        // The content type selects the view here as well. The role is still user, but the plain
        // text bubble gives way to a summary of the questions and answers.
        ChatMessage answers{.id = "u2",
                            .role = MessageRole::user,
                            .content = "User answers to clarifying questions:\nWhich court?: High Court",
                            .contentType = "clarifying_answers"};
        harness->root()->setProperty("message", QVariant::fromValue(answers));
        harness->settle();
        QVERIFY(!shown(item("chat.bubble.userText")));
        QVERIFY(shown(findItem(harness->root(), "chat.clarifying.answersSummary")));
    }

    // The developer switch opens the first artifact's viewer.
    void openArtifactSwitch()
    {
        // The variable is set only around the load and cleared before the result is checked. A
        // failing QVERIFY2 returns from the function at once, and the variable would then stay set
        // for the tests that follow.
        qputenv(bubble::kOpenArtifactVariable, "1");
        const bool loaded = loadBubble(chatsamples::fullAnswer("a1", "turn-1"));
        qunsetenv(bubble::kOpenArtifactVariable);
        QVERIFY2(loaded, qPrintable(harness->errors()));
        harness->settle();
        QVERIFY(harness->root()->property("presentedArtifact").isValid());
        QVERIFY(findItem(harness->window()->contentItem(), "artifact.viewer"));
        harness->key(Qt::Key_Escape);
        // Closing is seen on the property, which turns null once the viewer has been dismissed. It
        // is polled because the key press may take effect only after some events have run.
        QVERIFY(QTest::qWaitFor([&] { return harness->root()->property("presentedArtifact").isNull(); }, 10000));
    }

    void galleryConversation_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }

    void galleryConversation()
    {
        QFETCH(QString, appearance);
        Palette::instance()->setAppearance(appearance);
        store->setMessages({chatsamples::question("u1", "What is the law on anticipatory bail after the BNSS?"),
                            chatsamples::fullAnswer("a1", "turn-1"),
                            chatsamples::question("u2", "Which court should I approach first?"),
                            chatsamples::clarifying("a2", "turn-2")});
        // The chip is in the store before the screen is made, whereas stagedDocuments() adds its
        // chips to a loaded screen. The strip therefore has to find its height while it is being
        // created.
        store->setIntakeChips({IntakeChip{.id = "c1",
                                          .documentID = 7,
                                          .filename = "FIR_Jayanagar_PS_112-2025.pdf",
                                          .status = IntakeChip::Status::ready,
                                          .documentType = "first_information_report",
                                          .partyCount = 3}});
        QVERIFY2(loadChat(true, QSize(1100, 1500)), qPrintable(harness->errors()));
        harness->root()->setProperty("input", QStringLiteral("Draft the application for the Sessions Court"));
        auto *list = item("chat.messages");
        // Moves the view 24 pixels above the first row, counted from the list's origin because
        // that need not be 0, so the picture begins with some space over the first question.
        list->setProperty("contentY", list->property("originY").toDouble() - 24);
        harness->settle();
        // The document strip made with its chip already there holds the chip's row.
        const auto sceneBox = [](QQuickItem *at) {
            // The strip and the button have different parents, so both rectangles are mapped to
            // the scene before one is tested for containing the other.
            return at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
        };
        QQuickItem *remove = item("chat.intakeChip.remove");
        // Checked first, so that the rectangle tested below belongs to a button that is really
        // drawn, not to a hidden or collapsed one.
        QVERIFY(remove->isVisible() && remove->width() > 0);
        QVERIFY2(sceneBox(item("chat.intakeStrip")).contains(sceneBox(remove)), "the chip's row is outside its strip");
        QVERIFY(!harness->screenshot(QStringLiteral("chat-conversation-%1").arg(appearance)).isEmpty());
    }
};

CORVANTA_TEST_MAIN_WITH_GALLERY(ChatViewTest)
#include "tst_chatview.moc"
