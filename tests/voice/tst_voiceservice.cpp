// The voice service with fake platform pieces against the stand-in on
// loopback: reading aloud (server audio, the local fallback, stops and late
// signals), dictation (levels, the WAV file, its privacy), transcription (the
// request, its outcomes and stages) and sign-out.

#include "apiclient.h"
#include "awaittask.h"
#include "demoservice.h"
#include "endpoints.h"
#include "fakevoice.h"
#include "jsonsettings.h"
#include "landed.h"
#include "logcapture.h"
#include "preferences.h"
#include "standinfixture.h"
#include "testenv.h"
#include "voicefunctions.h"
#include "voiceservice.h"
#include "wavreadback.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <functional>

#include <sys/stat.h>

using standin::Reply;
using standin::Request;
using Sample = voice::CaptureFormat::Sample;
using testwav::parseWav;
using testwav::WavHeader;

namespace {

// Both the default speak route and the comparisons with what the player got call this, so a test
// that finds these bytes in the player knows they travelled through the client unchanged.
QByteArray wavBytes()
{
    return voice::silentClip();
}

// Reads the permission bits with lstat, so a symbolic link would report its own mode and not its
// target's. A path that can't be read gives -1, which no real mode equals, so a comparison with
// 0700 or 0600 fails instead of passing by accident.
int modeOf(const QString &path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // st_mode also holds the file type; the mask 07777 keeps only the permission, set-id and
    // sticky bits. A plain file with mode 0100600 comes out as 0600.
    return int(info.st_mode & 07777);
}

}  // namespace

class VoiceServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinFixture> server;
    // Removes itself and its contents when reset, so recordings that a test leaves behind don't
    // reach the next one.
    std::unique_ptr<QTemporaryDir> dir;
    // Declared after the server and the folder, so it is destroyed before them even if cleanup()
    // never ran: the service is given a pointer to the server's client.
    std::unique_ptr<VoiceService> voice;
    // The three raw pointers look into fakes that the service owns. They are set by makeVoice()
    // and are good only while that service lives; after cleanup() or a second makeVoice() the old
    // values must not be used.
    FakeSpeechEngine *speech = nullptr;
    FakeAudioPlayback *playback = nullptr;
    FakeAudioCapture *capture = nullptr;

    // A path below the temporary folder that nothing has created yet. The tests rely on this:
    // orphansGoAtStart makes the folder itself before the service exists, and startFailures puts a
    // plain file in its place.
    QString folder() const { return dir->filePath(QStringLiteral("recordings")); }

    // Builds a service on new fakes. With withApi false it gets no client, so read-aloud goes
    // straight to the local voice and a finished recording stays on disk; many tests use this to
    // work without the network or to look at the file.
    void makeVoice(bool withApi = true)
    {
        auto s = std::make_unique<FakeSpeechEngine>();
        auto p = std::make_unique<FakeAudioPlayback>();
        auto c = std::make_unique<FakeAudioCapture>();
        // The addresses are taken before the unique pointers are moved into the service, since a
        // moved-from unique_ptr is null.
        speech = s.get();
        playback = p.get();
        capture = c.get();
        // On a second call in one test the new service is built first and the old one destroyed
        // afterwards, while speech, playback and capture already point to the new fakes.
        voice = std::make_unique<VoiceService>(
            VoiceService::Backends{std::move(s), std::move(p), std::move(c), folder(), true});
        if (withApi)
            voice->setApi(&server->api);
    }

    // The tests take the first entry with value(0), which gives an empty Request when nothing was
    // sent, so a missing request shows up as a failed comparison and not as an out-of-range
    // access.
    QList<Request> requestsTo(const QString &path) const { return server->requestsTo(path); }

    // Records `blocks` blocks of a signal and stops; returns the recording's path.
    QString record(int frameCount, const std::function<double(int)> &signal, int chunkFrames = 700)
    {
        // The capture format is read after this call and the service takes it up when listening
        // starts, so a test that wants another format must set it on the fake before calling
        // record().
        voice->startListening();
        const QByteArray bytes = frames(capture->captureFormat, frameCount, signal);
        // 700 frames is no divisor of the 1024-frame level block, so blocks begin and end in the
        // middle of deliveries and the service has to carry the remainder over. With 2 bytes per
        // frame a delivery is 1400 bytes; the last one is shorter, because mid() stops at the end
        // of the data.
        const int step = chunkFrames * capture->captureFormat.bytesPerFrame();
        for (qsizetype at = 0; at < bytes.size(); at += step)
            capture->deliver(bytes.mid(at, step));
        // The path has to be read before the stop: with a client the stop hands the file to the
        // upload and recordingPath() is empty from then on.
        const QString path = voice->recordingPath();
        voice->stopListeningAndTranscribe();
        return path;
    }

private Q_SLOTS:
    void init()
    {
        // Preferences is one instance for the whole process and several tests change its speed, so
        // the stored settings are put back before each test; speedSettingReachesTheVoice checks
        // for the default value first.
        testenv::resetConfig();
        server = std::make_unique<StandinFixture>(
            AuthTokens{QStringLiteral("access-1"), QStringLiteral("refresh-1"), QStringLiteral("csrf-1")});
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        // The spoken text in the header differs on purpose from the text the tests send, so
        // lastSpokenText() shows which of the two it was taken from. A test that needs another
        // answer sets its own route for the same path, which then takes the place of this one.
        server->route("POST", QStringLiteral("/api/voice/speak"), [](const Request &) {
            return Reply::raw(wavBytes(), "audio/wav").withHeader("X-Spoken-Text", "Section 482, spoken");
        });
        server->route("POST", QStringLiteral("/api/voice/transcribe"), [](const Request &) {
            return Reply::json(QByteArray(R"({"formatted_prompt":" Grounds for bail? \n","raw_transcript":"x"})"));
        });
    }

    void cleanup()
    {
        // The service goes first, while the client it points to and the folder it records into are
        // still there.
        voice.reset();
        server.reset();
        dir.reset();
    }

    // --- The service itself ----------------------------------------------------------

    void initialState()
    {
        makeVoice();
        // The parentheses matter: they make a list of fifty zeros, whereas braces would make a
        // list of the two values 50 and 0.
        QCOMPARE(voice->levelHistory(), QList<double>(50, 0.0));
        QVERIFY(!voice->isSpeaking() && !voice->isListening() && !voice->isTranscribing());
        QCOMPARE(voice->transcribeStage(), VoiceService::TranscribeStage::Idle);
        QCOMPARE(voice->lastError(), std::nullopt);
        QCOMPARE(playback->prewarms, 1);  // the output warm-up runs once, at creation
        // Neither creating the service nor giving it a client may cause traffic; requests come
        // only from reading aloud or transcribing.
        QVERIFY(server->requests().isEmpty());

        // Assigning the same value announces nothing.
        QSignalSpy errors(voice.get(), &VoiceService::lastErrorChanged);
        voice->setLastError(std::nullopt);
        voice->clearLastError();
        QCOMPARE(errors.count(), 0);
        voice->setLastError(QStringLiteral("x"));
        voice->setLastError(QStringLiteral("x"));
        QCOMPARE(errors.count(), 1);
    }

    void orphansGoAtStart()
    {
        // The files must be in place before makeVoice(), because the clean-up of leftovers happens
        // while the service is being created. Only names in the form of a recording go; notes.txt
        // shows that other files in the folder are left alone.
        QDir().mkpath(folder());
        QFile orphan(QDir(folder()).filePath("corvanta_voice_0B1F-OLD.wav"));
        QVERIFY(orphan.open(QIODevice::WriteOnly));
        orphan.close();
        QFile other(QDir(folder()).filePath("notes.txt"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        makeVoice();
        QVERIFY(!orphan.exists());
        QVERIFY(other.exists());
    }

    // The read-aloud speed has one owner, Preferences, which the settings window
    // writes: a change there is announced once, stored, and heard in the voice's
    // next read-aloud, from the service (twice the speed) and from the local
    // synthesizer (the speed itself).
    void speedSettingReachesTheVoice()
    {
        makeVoice();
        Preferences *preferences = Preferences::instance();
        QCOMPARE(preferences->voiceSpeed(), Preferences::kDefaultVoiceSpeed);
        QSignalSpy speed(preferences, &Preferences::voiceSpeedChanged);
        preferences->setVoiceSpeed(0.65);
        // The second call carries the same value, so the count of 1 below shows that an unchanged
        // speed is not announced again.
        preferences->setVoiceSpeed(0.65);
        QCOMPARE(speed.count(), 1);
        QCOMPARE(JsonSettings::standard()->value("voice.speed"), QVariant(0.65));

        voice->speak(QStringLiteral("Section 482"), std::optional<QString>("m1"), std::optional<QString>("t1"));
        QTRY_COMPARE(playback->played.size(), 1);
        // Server audio is played at twice the setting: 0.65 gives 1.3.
        QCOMPARE(playback->played[0].rate, 1.3);
        // Ends the first read-aloud, so the next one starts from idle and its result owes nothing
        // to a clip still playing.
        playback->emitFinished(playback->played[0].token);

        preferences->setVoiceSpeed(0.35);
        QCOMPARE(speed.count(), 2);
        server->route("POST", "/api/voice/speak",
                      [](const Request &) { return Reply::raw("synth down", "text/plain", 500); });
        voice->speak(QStringLiteral("Section 483"), std::optional<QString>("m2"), std::optional<QString>());
        QTRY_COMPARE(speech->said.size(), 1);
        // The reply with status 500 sends the text to the local voice, which gets the setting
        // undoubled: 0.35 and not 0.7.
        QCOMPARE(speech->said[0].rate, 0.35);
    }

    // --- Read-aloud --------------------------------------------------------------------

    void speakPlaysServerAudioToTheEnd()
    {
        makeVoice();
        Preferences::instance()->setVoiceSpeed(0.7);
        QSignalSpy speaking(voice.get(), &VoiceService::isSpeakingChanged);
        voice->speak(QStringLiteral(" Section 482 "), std::optional<QString>("m1"), std::optional<QString>("t1"));
        // Speaking is reported as soon as speak() returns, before any reply, so the interface can
        // react at once and offer a stop during the download.
        QVERIFY(voice->isSpeaking());
        QCOMPARE(voice->speakingMessageID(), std::optional<QString>("m1"));
        QTRY_COMPARE(playback->played.size(), 1);

        const Request request = requestsTo("/api/voice/speak").value(0);
        // The text goes out with its outer spaces: speak() trims at most to decide whether there
        // is anything to say, not to change what is sent.
        QCOMPARE(request.json().object(), (QJsonObject{{"text", " Section 482 "}, {"turn_id", "t1"}}));
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        QCOMPARE(request.header("authorization"), QByteArray("Bearer access-1"));
        QCOMPARE(request.header("x-csrf-token"), QByteArray("csrf-1"));
        QVERIFY(!request.hasHeader("accept"));

        QCOMPARE(playback->played[0].audio, wavBytes());
        // The speed of 0.7 set above, doubled for server audio.
        QCOMPARE(playback->played[0].rate, 1.4);
        QCOMPARE(voice->lastSpokenText(), QStringLiteral("Section 482, spoken"));
        // The player has the clip but has not reported a start. isSpeaking() covers the whole
        // read-aloud from request to end, isPlayerActive() only the time between the player's
        // started and finished signals.
        QVERIFY(!voice->isPlayerActive());

        const quint64 token = playback->played[0].token;
        playback->emitStarted(token);
        QVERIFY(voice->isPlayerActive());
        QVERIFY(voice->isSpeaking());
        playback->emitFinished(token);
        QVERIFY(!voice->isSpeaking());
        QCOMPARE(voice->speakingMessageID(), std::nullopt);
        QVERIFY(!voice->isPlayerActive());
        QVERIFY(speech->said.isEmpty());
        QCOMPARE(voice->lastError(), std::nullopt);
        QCOMPARE(speaking.count(), 2);  // up, then down: no flicker in between
    }

    void withoutTurnIdOnlyTextIsSent()
    {
        makeVoice();
        voice->speak(QStringLiteral("Hello"), std::optional<QString>(), std::optional<QString>());
        QTRY_COMPARE(playback->played.size(), 1);
        // The whole object is compared, so a turn_id sent as null or as an empty string would fail
        // here; without a turn the key must be absent.
        QCOMPARE(requestsTo("/api/voice/speak").value(0).json().object(), (QJsonObject{{"text", "Hello"}}));
    }

    void blankTextChangesNothing()
    {
        // Without a client speak() reaches the local voice within the call, which is why the
        // counts below need no waiting.
        makeVoice(false);
        voice->speak(QStringLiteral("first"), std::optional<QString>("m1"), std::optional<QString>());
        // Taken after the first speak(), which may itself have stopped the synthesizer; only a
        // stop caused by the blank text would change the number.
        const int stops = speech->stops;
        voice->speak(QStringLiteral(" \n\t "), std::optional<QString>("m2"), std::optional<QString>());
        QCOMPARE(voice->speakingMessageID(), std::optional<QString>("m1"));
        QCOMPARE(speech->said.size(), 1);
        QCOMPARE(speech->stops, stops);
    }

    void fallsBackToLocalSpeech_data()
    {
        QTest::addColumn<QString>("situation");
        // An invalid QVariant stands for no error. Of the five situations only the two with an
        // error status, 500 and 401, leave a message; a missing client, an empty body and
        // unplayable bytes fall back silently.
        QTest::addColumn<QVariant>("error");
        QTest::newRow("no client") << "noClient" << QVariant();
        QTest::newRow("500 with a body") << "500"
                                         << QVariant(QStringLiteral("Voice unavailable: HTTP 500: request failed"));
        QTest::newRow("200 without bytes") << "empty" << QVariant();
        QTest::newRow("bytes that are not audio") << "notAudio" << QVariant();
        QTest::newRow("401 twice") << "401" << QVariant(QStringLiteral("Voice unavailable: Session expired"));
    }
    void fallsBackToLocalSpeech()
    {
        QFETCH(QString, situation);
        QFETCH(QVariant, error);
        makeVoice(situation != "noClient");
        Preferences::instance()->setVoiceSpeed(0.3);
        if (situation == "500")
            server->route("POST", "/api/voice/speak",
                          [](const Request &) { return Reply::raw("synth down", "text/plain", 500); });
        else if (situation == "empty")
            server->route("POST", "/api/voice/speak", [](const Request &) { return Reply::raw({}, "audio/wav"); });
        else if (situation == "notAudio") {
            server->route("POST", "/api/voice/speak",
                          [](const Request &) { return Reply::json(QByteArray(R"({"error":"nope"})")); });
            // The fake player does not look at the bytes, so it is told to refuse them, as a real
            // one would refuse JSON.
            playback->mode = FakeAudioPlayback::Mode::FailToLoad;
        } else if (situation == "401")
            server->route("POST", "/api/voice/speak",
                          [](const Request &) { return Reply::json(QByteArray(R"({"error":"token_expired"})"), 401); });

        voice->speak(QStringLiteral("Read this"), std::optional<QString>("m7"), std::optional<QString>());
        // Waits, because all situations but the one without a client need a reply first. The full
        // text must then arrive once, at the speed itself: 0.3, not the 0.6 that server audio
        // would get.
        QTRY_COMPARE(speech->said.size(), 1);
        QCOMPARE(speech->said[0].text, QStringLiteral("Read this"));
        QCOMPARE(speech->said[0].language, QStringLiteral("en-IN"));
        QCOMPARE(speech->said[0].rate, 0.3);
        // Falling back does not pass through idle.
        QVERIFY(voice->isSpeaking());
        QCOMPARE(voice->speakingMessageID(), std::optional<QString>("m7"));
        // No server text was used, so the last spoken text is the text as it was passed to
        // speak().
        QCOMPARE(voice->lastSpokenText(), QStringLiteral("Read this"));
        QCOMPARE(voice->lastError(), error.isValid() ? std::optional(error.toString()) : std::nullopt);
        // The Qt property has to agree with the C++ getter. Without an error both sides turn into
        // an empty string.
        QCOMPARE(voice->property("lastError").toString(), error.toString());

        speech->emitStarted(speech->said[0].token);
        QVERIFY(voice->isSpeaking());
        speech->emitFinished(speech->said[0].token);
        QVERIFY(!voice->isSpeaking());
        QCOMPARE(voice->speakingMessageID(), std::nullopt);
    }

    // A stop while the request is in flight: nothing is heard afterwards, and
    // stopping is not an error, whatever the request then does.
    void stopDuringDownloadPlaysNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("audio arrives anyway") << 200;
        QTest::newRow("the request fails afterwards") << 500;
    }
    void stopDuringDownloadPlaysNothing()
    {
        QFETCH(int, status);
        makeVoice();
        server->route("POST", "/api/voice/speak", [status](const Request &) {
            return Reply::raw(status == 200 ? wavBytes() : QByteArray("late"), "audio/wav", status).after(300);
        });
        // Counts replies as they reach the client, and so must exist before the request goes out.
        // Without it the checks for silence could pass simply because the reply had not arrived
        // yet.
        testing::ReplyCounter replies(&server->api);
        server->holdDelayedReplies(true);  // it comes when the test lets it
        voice->speak(QStringLiteral("Long answer"), std::optional<QString>("m1"), std::optional<QString>());
        QTRY_COMPARE(server->heldDelays().size(), 1);  // on its way
        voice->stopSpeaking();
        QVERIFY(!voice->isSpeaking());
        server->releaseHeld();
        QVERIFY(replies.waitFor(1));  // the reply has landed
        QVERIFY(playback->played.isEmpty());
        QVERIFY(speech->said.isEmpty());
        QCOMPARE(voice->lastError(), std::nullopt);
        QVERIFY(!voice->isSpeaking());
    }

    // The player is being set up when the stop comes; if it starts anyway, it
    // is silenced at once and the stopped read-aloud stays stopped.
    void stopDuringPlaybackSetupPlaysNothing()
    {
        makeVoice();
        voice->speak(QStringLiteral("Answer"), std::optional<QString>("m1"), std::optional<QString>());
        QTRY_COMPARE(playback->played.size(), 1);
        const quint64 token = playback->played[0].token;
        QCOMPARE(playback->current, token);
        voice->stopSpeaking();
        // The fake's current token is 0 when it has nothing to play, so the stop has reached the
        // player and not only the service's own state.
        QCOMPARE(playback->current, quint64(0));
        const int stops = playback->stops;
        playback->emitStarted(token);  // a late start of the stopped clip
        // The service finds that the token no longer belongs to a running read-aloud and stops the
        // player once more. Merely ignoring the signal would leave a stopped clip audible.
        QCOMPARE(playback->stops, stops + 1);
        QVERIFY(!voice->isSpeaking());
        QVERIFY(!voice->isPlayerActive());
        QCOMPARE(voice->speakingMessageID(), std::nullopt);
        playback->emitFinished(token);
        QVERIFY(!voice->isSpeaking());
    }

    // A late signal of an earlier utterance or player never ends a newer read-aloud.
    void lateSignalsOfAnOlderReadAloudAreIgnored()
    {
        makeVoice(false);
        voice->speak(QStringLiteral("First"), std::optional<QString>("m1"), std::optional<QString>());
        voice->speak(QStringLiteral("Second"), std::optional<QString>("m2"), std::optional<QString>());
        QCOMPARE(speech->said.size(), 2);
        const quint64 first = speech->said[0].token;
        const quint64 second = speech->said[1].token;
        // The service tells signals apart by token alone, so two read-alouds must never share one.
        QVERIFY(first != second);
        speech->emitCancelled(first);
        speech->emitFinished(first);
        QVERIFY(voice->isSpeaking());
        QCOMPARE(voice->speakingMessageID(), std::optional<QString>("m2"));

        // Server audio: an older player's finish or decode error changes nothing either.
        voice->setApi(&server->api);
        voice->speak(QStringLiteral("Third"), std::optional<QString>("m3"), std::optional<QString>());
        QTRY_COMPARE(playback->played.size(), 1);
        playback->emitStarted(playback->played[0].token);
        // The token of the second utterance stands in for an older player here. The service has to
        // compare it with the token of the clip now playing; acting on the signal as such would
        // end the third read-aloud.
        playback->emitFinished(second);
        playback->emitFailed(second, voice::AudioPlayback::Failure::Playback, QStringLiteral("old"));
        speech->emitFinished(second);
        QVERIFY(voice->isSpeaking());
        QCOMPARE(voice->speakingMessageID(), std::optional<QString>("m3"));
        QCOMPARE(voice->lastError(), std::nullopt);
    }

    void newSpeakStopsThePlayerFirst()
    {
        makeVoice();
        voice->speak(QStringLiteral("One"), std::optional<QString>("m1"), std::optional<QString>());
        QTRY_COMPARE(playback->played.size(), 1);
        playback->emitStarted(playback->played[0].token);
        QSignalSpy speaking(voice.get(), &VoiceService::isSpeakingChanged);
        voice->speak(QStringLiteral("Two"), std::optional<QString>("m2"), std::optional<QString>());
        // Checked without waiting: the event loop has not run since speak(), so the stop must have
        // happened inside that call.
        QCOMPARE(playback->current, quint64(0));  // stopped before the new request goes out
        QCOMPARE(speaking.count(), 2);            // observers see it fall and rise
        QCOMPARE(voice->speakingMessageID(), std::optional<QString>("m2"));
    }

    // When the service's audio cannot be played and the local voice fails as
    // well, the composer's error chip says why, as it does for dictation: the
    // local voice's reason, the one that stopped it, whatever came before it.
    void readAloudFailureShowsTheReason_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("before");  // the error while the local voice speaks, "" for none
        QTest::newRow("no audio output, then the local voice") << "noOutput" << "";
        QTest::newRow("no client, the local voice") << "noClient" << "";
        QTest::newRow("the service down, then the local voice") << "500"
                                                                << "Voice unavailable: HTTP 500: request failed";
    }
    void readAloudFailureShowsTheReason()
    {
        QFETCH(QString, situation);
        QFETCH(QString, before);
        const QString error = QStringLiteral("Voice unavailable: The local voice could not speak");
        makeVoice(situation != "noClient");
        if (situation == "noOutput") {
            playback->mode = FakeAudioPlayback::Mode::FailToLoad;
            // This reason must not appear in the end: the player's failure only leads to the local
            // voice, and the message names what stopped that one.
            playback->loadFailure = QStringLiteral("No audio output available");
        } else if (situation == "500") {
            server->route("POST", "/api/voice/speak",
                          [](const Request &) { return Reply::raw("synth down", "text/plain", 500); });
        }
        voice->speak(QStringLiteral("Read this"), std::optional<QString>("m1"), std::optional<QString>());
        QTRY_COMPARE(speech->said.size(), 1);
        // Before the local voice fails, only the row with status 500 has a message. No error reads
        // as a null string, which Qt treats as equal to the "" in the table.
        QCOMPARE(voice->lastError().value_or(QString()), before);
        // The reason comes while the read-aloud still runs, then it ends.
        QStringList heard;
        // The receiver of the connection below. It is declared after heard and so destroyed before
        // it, which cuts the connection while the list that the lambda writes to still exists.
        QObject listening;
        connect(voice.get(), &VoiceService::readAloudFailed, &listening,
                [&](const QString &text) { heard << (voice->isSpeaking() ? text : QStringLiteral("ended")); });
        speech->emitFailed(speech->said[0].token, QStringLiteral("The local voice could not speak"));
        // One comparison checks three things: the signal came once, it carried the full message,
        // and isSpeaking() was still true at that moment. Had the state fallen first, the list
        // would hold "ended".
        QCOMPARE(heard, QStringList{error});
        QVERIFY(!voice->isSpeaking());
        QCOMPARE(voice->speakingMessageID(), std::nullopt);
        QCOMPARE(voice->lastError(), std::optional<QString>(error));
        QCOMPARE(voice->composerState(), QStringLiteral("error"));
    }

    // What is read aloud and what an error reply says stay out of the log.
    void logHoldsNoSpokenTextAndNoBody()
    {
        makeVoice();
        LogCapture log({QByteArray(CORVANTA_APP_ID ".voice"), QByteArray(CORVANTA_APP_ID ".APIClient")});
        voice->speak(QStringLiteral("Section 482 of the BNSS"), std::optional<QString>("m1"), std::optional<QString>());
        QTRY_COMPARE(playback->played.size(), 1);
        QCOMPARE(voice->lastSpokenText(), QStringLiteral("Section 482, spoken"));
        // The log gives the length in place of the text: "Section 482, spoken" has 19 characters.
        QVERIFY(log.lines().contains(QStringLiteral("info: TTS X-Spoken-Text: 19 chars")));

        server->route("POST", "/api/voice/speak",
                      [](const Request &) { return Reply::raw("could not say: Section 482", "text/plain", 500); });
        server->route("POST", "/api/voice/transcribe", [](const Request &) {
            // Both error bodies hold words that the loop at the end looks for, so a client or
            // service that logged a body would be caught.
            return Reply::json(QByteArray(R"({"error":"bad audio","heard":"the client name"})"), 422);
        });
        voice->speak(QStringLiteral("Section 482 of the BNSS"), std::optional<QString>("m2"), std::optional<QString>());
        QTRY_COMPARE(speech->said.size(), 1);
        record(1024, [](int) { return 0.0; });
        QTRY_VERIFY(!voice->isTranscribing());
        // Only the start and the end of the line are fixed. That it ends in the status shows that
        // no body follows it.
        QVERIFY(std::any_of(log.lines().cbegin(), log.lines().cend(), [](const QString &line) {
            return line.startsWith(QStringLiteral("error: TTS /api/voice/speak threw")) &&
                   line.endsWith(QStringLiteral(": HTTP 500"));
        }));
        QVERIFY(std::any_of(log.lines().cbegin(), log.lines().cend(), [](const QString &line) {
            return line.startsWith(QStringLiteral("error: Transcription failed")) &&
                   line.endsWith(QStringLiteral(": HTTP 422"));
        }));
        // Runs over the lines of both categories, after the successful read-aloud, the failed one
        // and the failed transcription have all been logged.
        for (const QString &line : log.lines()) {
            QVERIFY2(!line.contains(QStringLiteral("Section 482")), qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("the client name")), qPrintable(line));
        }
    }

    // The log names the audio classes that run here: the player and the local
    // synthesizer are Qt's.
    void logNamesTheClassesThatRun()
    {
        LogCapture log({QByteArray(CORVANTA_APP_ID ".voice")});
        makeVoice(false);  // no client: the local voice speaks at once
        voice->speak(QStringLiteral("One"), std::optional<QString>("m1"), std::optional<QString>());
        QTRY_COMPARE(speech->said.size(), 1);
        QVERIFY(log.lines().contains(QStringLiteral("info: TTS falling back to local QTextToSpeech")));

        // A second service in the same test, now with a client, so that the player's messages can
        // be provoked as well. The capture goes on, and the last loop covers the lines of both
        // services.
        makeVoice();
        Q_EMIT playback->prewarmed(false, 0.0);
        QVERIFY(log.lines().contains(QStringLiteral("error: TTS audio prewarm failed \u2014 QMediaPlayer init")));
        voice->speak(QStringLiteral("Two"), std::optional<QString>("m2"), std::optional<QString>());
        QTRY_COMPARE(playback->played.size(), 1);
        playback->emitFailed(playback->played[0].token, voice::AudioPlayback::Failure::Load,
                             QStringLiteral("not audio"));
        QVERIFY(std::any_of(log.lines().cbegin(), log.lines().cend(), [](const QString &line) {
            return line.startsWith(QStringLiteral("error: TTS QMediaPlayer init failed: not audio"));
        }));
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(QStringLiteral("AVAudio")) && !line.contains(QStringLiteral("AVSpeech")),
                     qPrintable(line));
    }

    void decodeErrorDuringPlayback()
    {
        makeVoice();
        voice->speak(QStringLiteral("One"), std::optional<QString>("m1"), std::optional<QString>());
        QTRY_COMPARE(playback->played.size(), 1);
        const quint64 token = playback->played[0].token;
        playback->emitStarted(token);
        playback->emitFailed(token, voice::AudioPlayback::Failure::Playback, QStringLiteral("corrupt frame"));
        // A failure after the start ends the read-aloud with an error and does not turn to the
        // local voice, which would begin the text again from the top. A Failure::Load, before
        // anything is heard, does fall back.
        QVERIFY(!voice->isSpeaking());
        QCOMPARE(voice->lastError(), std::optional<QString>("Audio decode failed: corrupt frame"));
        QVERIFY(speech->said.isEmpty());
    }

    // --- Dictation ----------------------------------------------------------------------

    void levelsAndTheWavFile_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("isFloat");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<double>("level");
        // Two channel counts, two sample types and three signals make twelve rows. The expected
        // level is the same for all four formats, so samples must be scaled to their full range
        // and channels must not add up.
        for (int channels : {1, 2}) {
            for (bool isFloat : {false, true}) {
                const char *kind = isFloat ? "float" : "int16";
                QTest::addRow("silence, %s, %d ch", kind, channels) << channels << isFloat << "silence" << 0.0;
                // An RMS of 0.1 is expected to show as 0.5, so the level is not the plain RMS; a
                // linear meter would fail in this row.
                QTest::addRow("sine rms 0.1, %s, %d ch", kind, channels) << channels << isFloat << "sine" << 0.5;
                QTest::addRow("full-scale square, %s, %d ch", kind, channels) << channels << isFloat << "square" << 1.0;
            }
        }
    }
    void levelsAndTheWavFile()
    {
        QFETCH(int, channels);
        QFETCH(bool, isFloat);
        QFETCH(QString, signal);
        QFETCH(double, level);
        makeVoice(false);  // without a client the file stays, so it can be read
        capture->captureFormat = {48000, channels, isFloat ? Sample::Float32 : Sample::Int16};
        const std::function<double(int)> fn =
            signal == "silence" ? std::function<double(int)>([](int) { return 0.0; })
            : signal == "sine"  ? std::function<double(int)>([](int i) { return sineOfRms(i, 0.1); })
                                : std::function<double(int)>([](int i) { return i % 2 ? 1.0 : -1.0; });
        QSignalSpy history(voice.get(), &VoiceService::levelHistoryChanged);
        // That makes 61740 frames, delivered as 88 chunks of 700 and one of 140. The tail of 300
        // frames fills no block and so gives no level, but it must still be in the file.
        const int frameCount = 60 * 1024 + 300;  // 60 whole blocks and a tail
        const QString path = record(frameCount, fn);

        // In the silent rows every new level is 0 and the list looks the same after each block,
        // yet the signal still comes once per block, which keeps a moving display going.
        QCOMPARE(history.count(), 60);  // one per block (the reset to zeros changed nothing)
        // Sixty levels have gone in, but the history keeps its fixed length of 50.
        QCOMPARE(voice->levelHistory().size(), 50);
        QVERIFY2(std::abs(voice->levelHistory().last() - level) < 0.005,
                 qPrintable(QString::number(voice->levelHistory().last())));
        QCOMPARE(voice->inputLevel(), 0.0);  // back to 0 at the stop
        QVERIFY(!voice->isListening());
        QVERIFY(!voice->isTranscribing());  // no client: nothing is sent
        QVERIFY(requestsTo("/api/voice/transcribe").isEmpty());

        QCOMPARE(voice->recordingPath(), path);
        QVERIFY(voice::RecordingFiles::isRecordingName(QFileInfo(path).fileName()));
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(folder()).absoluteFilePath());
        // Dictation is private: only the owner may enter the folder, and only the owner may read
        // or write the file. Both are octal.
        QCOMPARE(modeOf(folder()), 0700);
        QCOMPARE(modeOf(path), 0600);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray wav = file.readAll();
        const std::optional<WavHeader> header = parseWav(wav);
        QVERIFY(header);
        // In a WAV header, format 1 is integer PCM and 3 is IEEE float. With the wrong tag a
        // reader would take float samples for integers.
        QCOMPARE(header->formatTag, quint16(isFloat ? 3 : 1));
        QCOMPARE(header->channels, quint16(channels));
        QCOMPARE(header->sampleRate, 48000u);
        QCOMPARE(header->bits, quint16(isFloat ? 32 : 16));
        // The sizes in the header are only known once recording stops, so they show that the file
        // was finished properly. For 16-bit mono this is 61740 times 2, or 123480 bytes.
        QCOMPARE(qsizetype(header->dataSize), qsizetype(frameCount) * capture->captureFormat.bytesPerFrame());
        // The RIFF size leaves out the first eight bytes, the tag and the size field itself.
        QCOMPARE(header->riffSize, quint32(wav.size() - 8));
        QCOMPARE(header->dataOffset + header->dataSize, quint32(wav.size()));
        // The samples are stored byte for byte as captured, without resampling, mixing or
        // conversion, across all chunk borders.
        QCOMPARE(wav.mid(header->dataOffset), frames(capture->captureFormat, frameCount, fn));

        // Sign-out takes the recording that was left behind with it.
        voice->forgetUser();
        QVERIFY(!QFile::exists(path));
    }

    void startAndStopOnlyWhenTheyMeanSomething()
    {
        makeVoice();
        // A stop without a start must not send anything, although a client is there.
        voice->stopListeningAndTranscribe();
        QVERIFY(server->requests().isEmpty());
        voice->startListening();
        QVERIFY(voice->isListening());
        QSignalSpy history(voice.get(), &VoiceService::levelHistoryChanged);
        voice->startListening();
        QCOMPARE(capture->starts, 1);
        // The second start is ignored altogether: the device is not started again and the history
        // is not reset.
        QCOMPARE(history.count(), 0);
    }

    void startFailures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("error");
        QTest::newRow("no channels") << "channels"
                                     << "No audio input available";
        QTest::newRow("no sample rate") << "rate"
                                        << "No audio input available";
        QTest::newRow("the device does not start") << "start"
                                                   << "Audio engine failed: busy";
        QTest::newRow("the folder cannot be made") << "folder"
                                                   << "Failed to create recording: ";
    }
    void startFailures()
    {
        QFETCH(QString, failure);
        QFETCH(QString, error);
        makeVoice();
        if (failure == "channels")
            capture->captureFormat.channels = 0;
        else if (failure == "rate")
            capture->captureFormat.sampleRate = 0;
        else if (failure == "start")
            capture->startFailure = QStringLiteral("busy");
        else {
            // Works only because the service has not made the folder at creation; it does so when
            // a recording starts, and that is the step that fails here.
            QFile blocker(folder());  // a file where the folder should be
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        // The new reason has to replace an older message, not be dropped because one is already
        // shown.
        voice->setLastError(QStringLiteral("an older error"));
        voice->startListening();
        QVERIFY(!voice->isListening());
        // Compared by its beginning, since the message for the folder goes on with a reason that
        // depends on the system.
        QVERIFY(voice->lastError() && voice->lastError()->startsWith(error));
        QCOMPARE(voice->levelHistory(), QList<double>(50, 0.0));
        QVERIFY(!capture->running);
        QCOMPARE(voice->recordingPath(), QString());
        // In the folder row the path is a file, so there is nothing to list. In the others a
        // failed start must leave no half-made recording behind.
        if (failure != "folder")
            QCOMPARE(QDir(folder()).entryList(QDir::Files).size(), 0);
        // Data that arrives anyway records nothing.
        capture->running = true;
        capture->deliver(QByteArray(4096, '\x7f'));
        QCOMPARE(voice->levelHistory(), QList<double>(50, 0.0));
    }

    // --- Transcription -------------------------------------------------------------------

    void transcriptionRequestAndStages()
    {
        makeVoice();
        server->route("POST", "/api/voice/transcribe", [](const Request &) {
            return Reply::json(QByteArray(R"({"formatted_prompt":" Grounds for bail? \n","raw_transcript":"x"})"))
                .after(1800);
        });
        server->holdDelayedReplies(true);  // the transcript comes when the test lets it
        const QString path = record(3 * 1024, [](int i) { return sineOfRms(i, 0.1); });
        QVERIFY(!voice->isListening());
        QVERIFY(voice->isTranscribing());
        // Set by the time the stop returns, so there is no moment at which neither listening nor
        // transcribing is reported.
        QCOMPARE(voice->transcribeStage(), VoiceService::TranscribeStage::Uploading);
        QCOMPARE(voice->transcribeElapsed(), 0);
        // The file belongs to the upload now, and the service no longer names it as the current
        // recording.
        QCOMPARE(voice->recordingPath(), QString());

        // The reply is still held, so the stage moves on and the seconds count without any word
        // from the server.
        QTRY_COMPARE(voice->transcribeStage(), VoiceService::TranscribeStage::Processing);
        QTRY_VERIFY(voice->transcribeElapsed() >= 1);
        QTRY_COMPARE(server->heldDelays().size(), 1);
        server->releaseHeld();
        // The outer spaces and the line break of the reply are trimmed. The checks that follow
        // don't wait: by the time the transcript is visible, the busy state must be over and the
        // file deleted.
        QTRY_COMPARE(voice->liveTranscript(), QStringLiteral("Grounds for bail?"));
        QVERIFY(!voice->isTranscribing());
        QCOMPARE(voice->transcribeStage(), VoiceService::TranscribeStage::Idle);
        QVERIFY(!QFile::exists(path));

        const Request request = requestsTo("/api/voice/transcribe").value(0);
        QCOMPARE(request.method, QByteArray("POST"));
        QVERIFY(request.header("content-type").startsWith("multipart/form-data; boundary=Boundary-"));
        // The audio is the only part, so no other form field goes along with the recording.
        QCOMPARE(request.parts.size(), 1);
        const standin::FormPart *audio = request.part("audio");
        QVERIFY(audio);
        QCOMPARE(audio->fileName, QFileInfo(path).fileName());
        QCOMPARE(audio->contentType, QByteArray("audio/wav"));
        const std::optional<WavHeader> header = parseWav(audio->data);
        QVERIFY(header);
        // Three blocks of 1024 frames at 2 bytes each, 6144 bytes: the upload holds a finished WAV
        // with its sizes filled in.
        QCOMPARE(header->dataSize, 3u * 1024 * 2);
        QCOMPARE(request.header("authorization"), QByteArray("Bearer access-1"));
    }

    void transcriptionOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<QVariant>("error");
        QTest::newRow("raw transcript when formatted is null")
            << 200 << QByteArray(R"({"formatted_prompt":null,"raw_transcript":"  what about bail\n"})")
            << "what about bail" << QVariant();
        QTest::newRow("empty object") << 200 << QByteArray("{}") << "" << QVariant(voice::emptyTranscriptText());
        // Only a null or missing formatted prompt gives way to the raw transcript. An empty one
        // counts as the answer, and an empty answer is reported as an error of its own.
        QTest::newRow("empty formatted prompt wins")
            << 200 << QByteArray(R"({"formatted_prompt":"","raw_transcript":"ignored"})") << ""
            << QVariant(voice::emptyTranscriptText());
        QTest::newRow("500") << 500 << QByteArray(R"({"error":"down"})") << "" << QVariant(voice::unreachableText());
        // A number where a string belongs can't be decoded, and the user sees the same message as
        // for a server error.
        QTest::newRow("a reply that does not decode")
            << 200 << QByteArray(R"({"formatted_prompt":42})") << "" << QVariant(voice::unreachableText());
    }
    void transcriptionOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, transcript);
        QFETCH(QVariant, error);
        makeVoice();
        server->route("POST", "/api/voice/transcribe",
                      [status, body](const Request &) { return Reply::json(body, status); });
        const QString path = record(2048, [](int) { return 0.0; });
        QTRY_VERIFY(!voice->isTranscribing());
        QCOMPARE(voice->liveTranscript(), transcript);
        QCOMPARE(voice->lastError(), error.isValid() ? std::optional(error.toString()) : std::nullopt);
        QCOMPARE(voice->property("lastError").toString(), error.toString());
        // The recording is deleted whatever the outcome, also when transcription failed, so it
        // can't be sent a second time.
        QVERIFY(!QFile::exists(path));
        QCOMPARE(QDir(folder()).entryList(QDir::Files).size(), 0);
    }

    // Two transcriptions at once, whichever ends first: the state stays busy
    // until the last one ends.
    void overlappingTranscriptions_data()
    {
        QTest::addColumn<int>("first");  // the recording whose transcript lands first
        QTest::newRow("in order") << 0;
        QTest::newRow("the later first") << 1;
    }

    void overlappingTranscriptions()
    {
        QFETCH(int, first);
        makeVoice();
        int calls = 0;
        server->holdDelayedReplies(true);
        server->route("POST", "/api/voice/transcribe", [&calls](const Request &) {
            ++calls;
            const QByteArray text = calls == 1 ? "one" : "two";
            return Reply::json(R"({"raw_transcript":")" + text + R"("})").after(1);
        });
        record(1024, [](int) { return 0.0; });
        record(1024, [](int) { return 0.0; });
        // Both replies must be held before one is released, since the index picks among those that
        // are waiting.
        QTRY_COMPARE(server->heldDelays().size(), 2);
        const QString texts[] = {QStringLiteral("one"), QStringLiteral("two")};

        server->releaseHeldAt(first);
        QTRY_COMPARE(voice->liveTranscript(), texts[first]);
        // Emptied so that the text read at the end can only come from the second transcript to
        // land.
        voice->setLiveTranscript(QString());
        // One upload is still out, so a plain flag cleared by whichever ends first would fail
        // here.
        QVERIFY(voice->isTranscribing());
        server->releaseHeld();
        QTRY_VERIFY(!voice->isTranscribing());
        // The other text: when "two" landed first, this is "one".
        QCOMPARE(voice->liveTranscript(), texts[1 - first]);
        QCOMPARE(QDir(folder()).entryList(QDir::Files).size(), 0);
    }

    // --- The demo account -------------------------------------------------------------------

    // What `tools/run.sh` shows: the stand-in speaks a real WAV and transcribes.
    void demoAccountSpeaksAndTranscribes()
    {
        // Starts without tokens, unlike the fixture of the other tests; the login below supplies
        // them, as in a real session.
        StandinFixture demoServer(std::nullopt);
        DemoService demo(&demoServer, QDir(QStringLiteral(CORVANTA_STANDIN_SCRIPTS)));
        LoginRequest body{.email = DemoService::kEmail, .password = DemoService::kPassword};
        const LoginResponse login = testing::await(Endpoints::login(demoServer.api, body));
        demoServer.tokens = AuthTokens{login.accessToken, login.refreshToken, login.csrfToken};
        // The service is made without a client and then given the demo server's, because
        // makeVoice(true) would connect it to the fixture's own server.
        makeVoice(false);
        voice->setApi(&demoServer.api);

        const QString text =
            QStringLiteral("Anticipatory bail lies under Section 482 of the BNSS. The court may impose conditions.");
        voice->speak(text, std::optional<QString>("m1"), std::optional<QString>("t1"));
        QTRY_COMPARE(playback->played.size(), 1);
        QCOMPARE(voice->lastSpokenText(), text);
        const QByteArray wav = playback->played[0].audio;
        const std::optional<WavHeader> header = parseWav(wav);
        QVERIFY(header);
        QCOMPARE(header->formatTag, quint16(1));
        QCOMPARE(header->channels, quint16(1));
        QCOMPARE(header->bits, quint16(16));
        QCOMPARE(header->dataOffset + header->dataSize, quint32(wav.size()));
        // Mono with 2 bytes per sample, so the length is the data size divided by twice the rate:
        // 64000 bytes at 16000 Hz would be 2 seconds.
        const double seconds = double(header->dataSize) / (2.0 * header->sampleRate);
        QVERIFY2(seconds > 1.5 && seconds <= 8.5, qPrintable(QString::number(seconds)));
        qint16 loudest = 0;
        // Steps through the 16-bit samples from the start of the data; the test on at + 1 keeps
        // the two-byte read inside the buffer. WAV samples are little-endian whatever the machine
        // is.
        for (qsizetype at = header->dataOffset; at + 1 < wav.size(); at += 2)
            loudest = std::max<qint16>(loudest, qAbs(qFromLittleEndian<qint16>(wav.constData() + at)));
        QVERIFY(loudest > 3000);  // audible, not silence

        record(4096, [](int i) { return sineOfRms(i, 0.1); });
        QTRY_VERIFY(!voice->isTranscribing());
        QCOMPARE(voice->liveTranscript(),
                 QStringLiteral("What are the grounds for anticipatory bail under Section 482 of the BNSS?"));
    }

    // --- Sign-out ----------------------------------------------------------------------------

    // Every recording kept without a client goes at sign-out, not only the latest.
    void signOutDeletesEveryKeptRecording()
    {
        makeVoice(false);
        const QString first = record(2048, [](int) { return 0.0; });
        const QString second = record(2048, [](int) { return 0.0; });
        // Made right after one another, yet under different names, or the second would overwrite
        // the first.
        QVERIFY(first != second);
        QVERIFY(QFile::exists(first) && QFile::exists(second));
        // The service names only the latest recording, so sign-out needs another way to find the
        // first.
        QCOMPARE(voice->recordingPath(), second);
        voice->forgetUser();
        QVERIFY(!QFile::exists(first));
        QVERIFY(!QFile::exists(second));
        QCOMPARE(QDir(folder()).entryList(QDir::Files).size(), 0);
    }

    void signOutStopsAndDropsEverything()
    {
        makeVoice();
        testing::ReplyCounter replies(&server->api);
        server->holdDelayedReplies(true);  // both replies come after the sign-out
        server->route("POST", "/api/voice/transcribe", [](const Request &) {
            return Reply::json(QByteArray(R"({"raw_transcript":"secret matter"})")).after(1);
        });
        server->route("POST", "/api/voice/speak",
                      [](const Request &) { return Reply::raw(wavBytes(), "audio/wav").after(1); });
        // This test brings three activities together before signing out: an upload without its
        // reply, a read-aloud still downloading, and a recording in progress with two blocks of
        // sound already in the history.
        const QString uploaded = record(1024, [](int) { return 0.0; });
        voice->speak(QStringLiteral("Answer"), std::optional<QString>("m1"), std::optional<QString>());
        voice->startListening();
        capture->deliver(frames(capture->captureFormat, 2048, [](int i) { return sineOfRms(i, 0.1); }));
        const QString recording = voice->recordingPath();
        QVERIFY(QFile::exists(recording));
        QTRY_COMPARE(server->heldDelays().size(), 2);

        // The epoch moves before the service forgets the user, so the held replies belong to an
        // earlier sign-in by the time they are released.
        server->api.advanceSignInEpoch();
        voice->forgetUser();
        QVERIFY(!voice->isListening() && !voice->isTranscribing() && !voice->isSpeaking());
        QVERIFY(!capture->running);
        QVERIFY(!QFile::exists(recording));
        // The file of the pending upload goes at once; its deletion does not wait for the reply.
        QVERIFY(!QFile::exists(uploaded));
        QCOMPARE(voice->levelHistory(), QList<double>(50, 0.0));

        server->releaseHeld();
        // Both late replies must have landed before the checks below mean anything. The old
        // transcript must not appear for the next user, the audio must not play, and dropping them
        // must not look like an error.
        QVERIFY(replies.waitFor(2));
        QCOMPARE(voice->liveTranscript(), QString());
        QCOMPARE(voice->lastError(), std::nullopt);
        QVERIFY(playback->played.isEmpty());
        QVERIFY(speech->said.isEmpty());
        QVERIFY(!voice->isTranscribing());
    }
};

// Runs the tests under QCoreApplication, so they need no display; the fakes stand in for the audio
// devices. The include below is needed because the class with Q_OBJECT is defined in a .cpp file,
// and its meta-object code has to be compiled along with it.
QTEST_GUILESS_MAIN(VoiceServiceTest)
#include "tst_voiceservice.moc"
