// The voice on screen: the composer's microphone, recording row with the live
// waveform, transcribing row and error chip, the transcript landing in the
// draft, and a message bubble being read aloud. Rendered offscreen in light
// and dark, with the voice service on fake platform pieces and the stand-in.

#include "activechatstore.h"
#include "apiclient.h"
#include "blocks.h"
#include "chatmessage.h"
#include "conversationui.h"
#include "fakevoice.h"
#include "handdrivenanimations.h"
#include "palette.h"
#include "qmlharness.h"
#include "standinfixture.h"
#include "testenv.h"
#include "voicefunctions.h"
#include "voiceservice.h"

#include <QFont>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using standin::Reply;
using standin::Request;

namespace {

// The draft lives in the root's own `input`. The bar reads it through a one-way binding, so
// onInputEdited has to write edits back; without that handler a transcript taken by the bar would
// not show up in draft().
const QByteArray kComposer = R"(
import Corvanta.ConversationUi
import Corvanta.Kit
import QtQuick

Rectangle {
    id: root
    property var chat
    property var voice
    property string input: ""
    color: Theme.dark ? "#16181d" : "#eef1f6"

    ChatInputBar {
        x: 24
        y: 24
        width: root.width - 48
        chat: root.chat
        voice: root.voice
        connected: true
        input: root.input
        onInputEdited: text => root.input = text
    }
}
)";

// A single bubble with 24 pixels of margin on either side: loaded at 760 wide, it is laid out 712
// wide. Message, chat and voice come in as root properties, so the test can pass its own objects.
const QByteArray kBubble = R"(
import Corvanta.ConversationUi
import Corvanta.Kit
import QtQuick

Rectangle {
    id: root
    property var message
    property var chat
    property var voice
    color: Theme.dark ? "#16181d" : "#eef1f6"

    MessageBubbleView {
        x: 24
        y: 24
        width: root.width - 48
        message: root.message
        chat: root.chat
        voice: root.voice
    }
}
)";

// Walks from the item up through its parents, and one hidden ancestor is enough for false. A null
// item skips the loop and also gives false, so a missing item fails a QVERIFY without a crash.
// Opacity is not looked at: an item faded to 0 still counts as shown.
bool shown(QQuickItem *item)
{
    for (QQuickItem *at = item; at; at = at->parentItem())
        if (!at->isVisible())
            return false;
    return item != nullptr;
}

}  // namespace

// Qt Test calls init() and cleanup() around each test function and each data row, so light and
// dark runs start with their own server, store, voice and scene. What outlives a run is
// process-wide state such as the palette's appearance, which cleanup() puts back.
class VoiceViewsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinFixture> server;
    // Built on a pointer to the server's api, so the server has to outlive it.
    std::unique_ptr<ActiveChatStore> store;
    // Holds the recording path given to the voice service. It is declared before `voice`, so the
    // folder is still there when the service is destroyed, and it is replaced in the next init().
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<VoiceService> voice;
    // Borrowed pointers to the fakes that `voice` owns. They dangle from the moment cleanup()
    // resets the service until init() sets them again.
    FakeAudioCapture *capture = nullptr;
    FakeSpeechEngine *speech = nullptr;
    std::unique_ptr<QmlHarness> harness;

    // Logs the name when nothing is found, so a failed check on a null item can be traced to the
    // item that was missing.
    QQuickItem *item(const QString &name) const
    {
        QQuickItem *found = harness->find(name);
        if (!found)
            qWarning("no item %s", qPrintable(name));
        return found;
    }
    QString draft() const { return harness->root()->property("input").toString(); }

    // Starts with a draft that has no trailing space, so the transcript test can tell that the
    // joining space was added. Store and voice are wrapped as QObject pointers, which is how QML
    // can reach their properties and signals from a `var`. On false, harness->errors() has the
    // reason.
    bool loadComposer()
    {
        return harness->loadSource(kComposer,
                                   {{"chat", QVariant::fromValue<QObject *>(store.get())},
                                    {"voice", QVariant::fromValue<QObject *>(voice.get())},
                                    {"input", QStringLiteral("Draft the bail application")}},
                                   QSize(760, 150));
    }

    // A voice that rises and falls, so the waveform has a shape.
    void speakIntoTheMicrophone(int blocks)
    {
        // Every seventh block is damped to 0.3 of its swing. Block 9 gives 0.02 + 0.5 * sin(1.5),
        // about 0.52, near the top of the range; block 49 is damped and gives about 0.16; block 0
        // has only the 0.02 floor.
        for (int b = 0; b < blocks; ++b) {
            const double rms = 0.02 + 0.5 * std::abs(std::sin(b / 6.0)) * (b % 7 == 0 ? 0.3 : 1.0);
            // The frames are made in the fake's current captureFormat, so the samples match the
            // format the fake device reports.
            capture->deliver(frames(capture->captureFormat, 1024, [rms](int i) { return sineOfRms(i, rms); }));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QGuiApplication::setFont(QFont(QStringLiteral("Inter")));
        // The pulse in bubbleReadingAloud is measured while it runs, so motion must not be
        // reduced.
        Blocks::instance()->setReduceMotion(false);
    }

    void init()
    {
        // The order matters: the config is reset before anything is built that might read it, and
        // the server comes before the store and the voice, which both take a pointer to its api.
        testenv::resetConfig();
        server = std::make_unique<StandinFixture>();
        store = std::make_unique<ActiveChatStore>(&server->api, nullptr);
        dir = std::make_unique<QTemporaryDir>();
        auto s = std::make_unique<FakeSpeechEngine>();
        auto c = std::make_unique<FakeAudioCapture>();
        // Take the raw pointers before the moves below; afterwards `s` and `c` are null. The
        // playback fake is not kept, as no test here looks at it.
        speech = s.get();
        capture = c.get();
        voice = std::make_unique<VoiceService>(VoiceService::Backends{
            std::move(s), std::make_unique<FakeAudioPlayback>(), std::move(c), dir->filePath("rec"), false});
        voice->setApi(&server->api);
        harness = std::make_unique<QmlHarness>();
        installConversationUi(harness->engine());
    }

    void cleanup()
    {
        // Users go before what they use. The scene holds plain pointers to the store and the
        // voice, and those two hold the server's api, so the harness goes first and the server
        // last.
        harness.reset();
        voice.reset();
        store.reset();
        server.reset();
        // The palette is a shared instance, so without this a dark row would colour the tests that
        // follow it.
        Palette::instance()->setAppearance(QStringLiteral("light"));
    }

    void composerVoiceStates_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void composerVoiceStates()
    {
        QFETCH(QString, appearance);
        // Set before the scene is loaded, so the first frame is already in the row's colours. The
        // same string ends the screenshot names, which keeps the two rows from overwriting each
        // other's pictures.
        Palette::instance()->setAppearance(appearance);
        server->route("POST", "/api/voice/transcribe", [](const Request &) {
            // The transcript comes when the test lets it.
            return Reply::json(QByteArray(R"({"formatted_prompt":"under Section 482 of the BNSS"})")).held();
        });
        QVERIFY2(loadComposer(), qPrintable(harness->errors()));
        harness->settle();

        // Idle: the microphone sits with the other controls.
        QQuickItem *mic = item("chat.voiceMode");
        QVERIFY(shown(mic));
        QVERIFY(mic->isEnabled());
        QCOMPARE(mic->property("tooltip").toString(), QStringLiteral("Voice mode"));
        QVERIFY(!harness->screenshot("composer-idle-" + appearance).isEmpty());

        // Recording: the elapsed time, the waveform and the stop button replace the field.
        harness->click(mic);
        // Checked without waiting: the click has to start the recording before it returns, as the
        // blocks are delivered right after it.
        QVERIFY(voice->isListening());
        speakIntoTheMicrophone(50);
        harness->settle();
        QVERIFY(!shown(item("chat.input")));
        QVERIFY(shown(item("chat.voice.waveform")));
        QVERIFY(shown(item("chat.voice.stop")));
        // One bar for each delivered block, 50 in all.
        QCOMPARE(item("chat.voice.waveform")->property("bars").toInt(), 50);
        // The bars follow the levels: the loudest block draws a tall bar.
        const QVariantList heights = item("chat.voice.waveform")->property("heights").toList();
        QCOMPARE(heights.size(), 50);
        // The last bar is compared with the service's own level for that block, so the test does
        // not repeat how a level is worked out from samples. Block 9 lies near a crest of the
        // sine, hence the fixed minimum of 20 for it.
        QVERIFY(heights.at(49).toDouble() >= 28 * voice->levelHistory().at(49));
        QVERIFY(heights.at(9).toDouble() > 20);
        QVERIFY(!harness->screenshot("composer-recording-" + appearance).isEmpty());

        // Transcribing: the stage moves from uploading to transcribing.
        harness->click(item("chat.voice.stop"));
        QVERIFY(voice->isTranscribing());
        harness->settle();
        QQuickItem *row = item("chat.voice.transcribing");
        QVERIFY(shown(row));
        // The stage changes from the event loop, so it is polled. The held reply keeps the service
        // from finishing before Processing can be seen.
        QTRY_COMPARE_WITH_TIMEOUT(voice->transcribeStage(), VoiceService::TranscribeStage::Processing, 2000);
        // shown() ignores opacity, so the fade is waited for separately; otherwise the screenshot
        // could catch the label half drawn.
        QTRY_COMPARE(item("chat.voice.stage.transcribing")->opacity(), 1.0);  // faded in
        QVERIFY(!harness->screenshot("composer-transcribing-" + appearance).isEmpty());
        // The request must have reached the server before releaseHeld(), or there would be no held
        // reply to let go.
        QTRY_COMPARE(server->heldDelays().size(), 1);
        QVERIFY(voice->isTranscribing());
        server->releaseHeld();

        // The transcript joins the draft after one space; nothing is sent.
        QTRY_VERIFY_WITH_TIMEOUT(!voice->isTranscribing(), 4000);
        QCOMPARE(draft(), QStringLiteral("Draft the bail application under Section 482 of the BNSS"));
        // Emptied once the draft has taken it, so the same text is not left to be added a second
        // time.
        QCOMPARE(voice->liveTranscript(), QString());
        QVERIFY(server->requestsTo("/api/research").isEmpty());
        harness->settle();
        QVERIFY(shown(item("chat.input")));

        // A voice error takes the panel until it is dismissed; the draft is intact.
        voice->setLastError(voice::unreachableText());
        harness->settle();
        QQuickItem *chip = item("chat.voice.error");
        QVERIFY(shown(chip));
        QVERIFY(!shown(item("chat.input")));
        QVERIFY(!harness->screenshot("composer-error-" + appearance).isEmpty());
        harness->click(chip);
        QCOMPARE(voice->lastError(), std::nullopt);
        harness->settle();
        QVERIFY(shown(item("chat.input")));
        QCOMPARE(draft(), QStringLiteral("Draft the bail application under Section 482 of the BNSS"));
    }

    void transcriptIntoABlankDraftAndWhileAnErrorShows()
    {
        QVERIFY2(loadComposer(), qPrintable(harness->errors()));
        // Three spaces count as no draft: the transcript replaces them, with no leading blanks
        // left. The error is set first, so the transcript arrives while the chip is up and must
        // still reach the draft.
        harness->root()->setProperty("input", QStringLiteral("   "));
        voice->setLastError(voice::emptyTranscriptText());
        voice->setLiveTranscript(QStringLiteral("Bail under BNSS"));
        QCOMPARE(draft(), QStringLiteral("Bail under BNSS"));
        QCOMPARE(voice->liveTranscript(), QString());
    }

    void errorChipClearsItselfAfterFiveSeconds()
    {
        QVERIFY2(loadComposer(), qPrintable(harness->errors()));
        // Must exist before the error is set, so that the chip's timer starts on this clock and no
        // real waiting is needed.
        HandDrivenAnimations clock;  // the chip's timer runs on it
        voice->setLastError(voice::emptyTranscriptText());
        harness->settle();
        QVERIFY(shown(item("chat.voice.error")));
        // 4900 ms leaves the error in place; the further 200 ms bring the total to 5100, just past
        // the five seconds.
        clock.advanceBy(4900);
        harness->settle();
        QVERIFY(voice->lastError());
        clock.advanceBy(200);
        QTRY_COMPARE(voice->lastError(), std::nullopt);
    }

    void recordingFailureShowsTheChip()
    {
        // Zero channels stands for a device without input. It is set before the click, because the
        // format matters when the recording starts, and the failure must show as noInputText.
        capture->captureFormat.channels = 0;
        QVERIFY2(loadComposer(), qPrintable(harness->errors()));
        harness->click(item("chat.voiceMode"));
        harness->settle();
        QCOMPARE(voice->lastError(), std::optional<QString>(voice::noInputText()));
        QVERIFY(shown(item("chat.voice.error")));
    }

    // A read-aloud that no voice can say shows the same chip, with the reason.
    void readAloudFailureShowsTheChip()
    {
        voice->setApi(nullptr);  // the local voice at once
        QVERIFY2(loadComposer(), qPrintable(harness->errors()));
        voice->speak(QStringLiteral("Section 482 of the BNSS"), std::optional<QString>("m1"), std::nullopt);
        QCOMPARE(speech->said.size(), 1);
        // The failure carries the token of the utterance just spoken, which ties it to the current
        // reading. The chip's text is then the engine's reason after "Voice unavailable: ".
        speech->emitFailed(speech->said[0].token, QStringLiteral("No audio output available"));
        harness->settle();
        QVERIFY(!voice->isSpeaking());
        QVERIFY(shown(item("chat.voice.error")));
        QCOMPARE(item("chat.voice.error.text")->property("text").toString(),
                 QStringLiteral("Voice unavailable: No audio output available"));
        QVERIFY(!harness->screenshot("composer-read-aloud-error").isEmpty());
    }

    void bubbleReadingAloud_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void bubbleReadingAloud()
    {
        QFETCH(QString, appearance);
        Palette::instance()->setAppearance(appearance);
        voice->setApi(nullptr);  // the local synthesizer reads it
        // The content has Markdown marks on purpose: the check on `said` further down expects the
        // engine to get the text exactly as the message holds it, asterisks included.
        const ChatMessage answer{.id = "a1",
                                 .role = MessageRole::assistant,
                                 .content = QStringLiteral("**Anticipatory bail** now lies under Section 482 of the "
                                                           "BNSS, which replaced Section 438 of the CrPC."),
                                 .turnID = QStringLiteral("turn-1"),
                                 .createdAt = QDateTime(QDate(2025, 3, 14), QTime(15, 43))};
        QVERIFY2(harness->loadSource(kBubble,
                                     {{"message", QVariant::fromValue(answer)},
                                      {"chat", QVariant::fromValue<QObject *>(store.get())},
                                      {"voice", QVariant::fromValue<QObject *>(voice.get())}},
                                     QSize(760, 260)),
                 qPrintable(harness->errors()));
        harness->settle();
        QQuickItem *button = item("chat.bubble.readAloud");
        QVERIFY(shown(button));
        harness->click(button);
        // The message counts as being read from the click on, before the engine reports that it
        // has started.
        QCOMPARE(voice->speakingMessageID(), std::optional<QString>("a1"));
        QCOMPARE(speech->said.size(), 1);
        QCOMPARE(speech->said[0].text, answer.content);
        speech->emitStarted(speech->said[0].token);
        harness->settle();
        QVERIFY(!harness->screenshot("bubble-reading-aloud-" + appearance).isEmpty());

        // While it reads, the button's symbol pulses: it fades to 0.35 and back.
        QQuickItem *symbol = nullptr;
        // The symbol is recognised by a non-empty `name` property. A child without that property
        // gives an invalid QVariant, which turns into an empty string and is passed over.
        for (QQuickItem *child : button->childItems()) {
            if (child->property("name").toString() != QString())
                symbol = child;
        }
        QVERIFY(symbol);
        HandDrivenAnimations clock;
        // Both start at the opposite extreme, so the first sample replaces them. 24 steps of 50 ms
        // cover 1200 ms; a step may miss the exact turning points, so the limits are 0.4 and 0.9
        // and not 0.35 and 1.
        qreal faintest = 1, brightest = 0;
        for (int step = 0; step < 24; ++step) {  // a beat and a bit
            clock.advanceBy(50);
            faintest = std::min(faintest, symbol->opacity());
            brightest = std::max(brightest, symbol->opacity());
        }
        QVERIFY2(faintest < 0.4 && brightest > 0.9, qPrintable(QStringLiteral("%1 to %2").arg(faintest).arg(brightest)));

        harness->click(button);  // "Stop reading"
        QVERIFY(!voice->isSpeaking());
        QCOMPARE(voice->speakingMessageID(), std::nullopt);
        // Stopped, the pulse ends its beat and the symbol is bound to the button again.
        clock.advanceBy(1100);
        // Full opacity here shows that the animation has let go of the property; the 0.6 below
        // shows that the button's state drives it again.
        QCOMPARE(symbol->opacity(), 1.0);
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        // Press and release are sent separately, as a whole click would be over before the pressed
        // look could be read. The scene position serves as the window position.
        QTest::mousePress(harness->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QCOMPARE(symbol->opacity(), 0.6);  // pressed
        QTest::mouseRelease(harness->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        // The release completes a click on an idle button, which starts a new reading, so it is
        // stopped before cleanup.
        voice->stopSpeaking();
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(VoiceViewsTest)
#include "tst_voiceviews.moc"
