// The real Qt adapters, where this machine has the device: the speech engine
// speaks and ends, the player plays a short clip to its end (and refuses bytes
// that are not audio), the microphone delivers whole frames. Without a device
// each test skips.

#include "qtvoiceadapters.h"
#include "wavwriter.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QTest>
#include <QTextToSpeech>

class VoiceAdaptersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void playbackPlaysAClipToItsEnd()
    {
        if (QMediaDevices::audioOutputs().isEmpty())
            QSKIP("no audio output on this machine");
        auto playback = voice::makeQtAudioPlayback();
        QSignalSpy started(playback.get(), &voice::AudioPlayback::started);
        QSignalSpy finished(playback.get(), &voice::AudioPlayback::finished);
        QSignalSpy failed(playback.get(), &voice::AudioPlayback::failed);
        playback->play(7, voice::silentClip(), 1.0);
        QVERIFY(finished.wait(10000) || !failed.isEmpty());
        QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(2).toString()));
        QCOMPARE(started.value(0).value(0).toULongLong(), 7ull);
        QCOMPARE(finished.value(0).value(0).toULongLong(), 7ull);
    }

    void playbackRefusesBytesThatAreNotAudio()
    {
        auto playback = voice::makeQtAudioPlayback();
        QSignalSpy failed(playback.get(), &voice::AudioPlayback::failed);
        QSignalSpy started(playback.get(), &voice::AudioPlayback::started);
        playback->play(9, QByteArray(R"({"error":"not audio"})"), 1.0);
        QVERIFY(failed.wait(12000));
        QCOMPARE(failed.value(0).value(0).toULongLong(), 9ull);
        QCOMPARE(failed.value(0).value(1).value<voice::AudioPlayback::Failure>(), voice::AudioPlayback::Failure::Load);
        QVERIFY(started.isEmpty());
    }

    void playbackStoppedDuringSetUpSaysNothing()
    {
        auto playback = voice::makeQtAudioPlayback();
        QSignalSpy started(playback.get(), &voice::AudioPlayback::started);
        QSignalSpy failed(playback.get(), &voice::AudioPlayback::failed);
        QSignalSpy prewarmed(playback.get(), &voice::AudioPlayback::prewarmed);
        playback->play(3, voice::silentClip(), 1.0);
        playback->stop();
        // A warm-up asked for after the stop answers after anything the stopped
        // clip still had on its way.
        playback->prewarm(voice::silentClip());
        QVERIFY(prewarmed.wait(12000));
        QVERIFY(started.isEmpty());
        QVERIFY(failed.isEmpty());
    }

    void captureDeliversWholeFrames()
    {
        auto capture = voice::makeQtAudioCapture();
        const voice::CaptureFormat format = capture->format();
        if (!format.isValid())
            QSKIP("no audio input on this machine");
        QSignalSpy data(capture.get(), &voice::AudioCapture::data);
        const std::optional<QString> failure = capture->start();
        if (failure)
            QSKIP(qPrintable(QStringLiteral("the input does not start here: ") + *failure));
        QVERIFY(data.wait(5000));
        for (const QList<QVariant> &call : data)
            QCOMPARE(call.value(0).toByteArray().size() % format.bytesPerFrame(), 0);
        capture->stop();
    }

    // With no audio output the local voice cannot be heard: it says so, and
    // never reports speaking (no engine is started for it).
    void speechWithoutAnOutputFails()
    {
        if (!QMediaDevices::audioOutputs().isEmpty())
            QSKIP("this machine has an audio output");
        auto speech = voice::makeQtSpeechEngine();
        QSignalSpy started(speech.get(), &voice::SpeechEngine::started);
        QSignalSpy failed(speech.get(), &voice::SpeechEngine::failed);
        speech->say(4, QStringLiteral("Section four eighty two."), QStringLiteral("en-IN"), 0.5);
        QVERIFY(failed.wait(2000));
        QCOMPARE(failed.value(0).value(0).toULongLong(), 4ull);
        QCOMPARE(failed.value(0).value(1).toString(), QStringLiteral("No audio output available"));
        QVERIFY(started.isEmpty());
        QVERIFY(!speech->isSpeaking());
    }

    void speechSpeaksAndEnds()
    {
        // speech-dispatcher starts a daemon that outlives the test: only flite is tried here.
        if (!QTextToSpeech::availableEngines().contains(QStringLiteral("flite")) ||
            QTextToSpeech::availableEngines().contains(QStringLiteral("speechd")))
            QSKIP("only the flite engine is exercised here");
        if (QMediaDevices::audioOutputs().isEmpty())
            QSKIP("no audio output on this machine");
        auto speech = voice::makeQtSpeechEngine();
        QSignalSpy started(speech.get(), &voice::SpeechEngine::started);
        QSignalSpy finished(speech.get(), &voice::SpeechEngine::finished);
        speech->say(5, QStringLiteral("Section four eighty two."), QStringLiteral("en-IN"), 0.7);
        QVERIFY(speech->isSpeaking());
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.value(0).value(0).toULongLong(), 5ull);
        QVERIFY(!speech->isSpeaking());
    }
};

QTEST_MAIN(VoiceAdaptersTest)
#include "tst_voiceadapters.moc"
