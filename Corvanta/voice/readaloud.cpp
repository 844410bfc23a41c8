/*
 * Turns text into sound by one of two routes: audio fetched from the service and handed to the
 * player, or the local synthesizer. speak() stops what is running, takes a new generation number
 * and starts the run() coroutine, which picks the route; after that the speech and playback
 * signals drive the state. The generation number doubles as the token given to both engines, so
 * the handlers can compare it with m_generation and their own engine's token before they change
 * anything. Both routes close in end(), and stop() closes either one early.
 */
#include "readaloud.h"

#include "apiclient.h"
#include "endpoints.h"
#include "outcome.h"
#include "preferences.h"
#include "voicefunctions.h"
#include "voicelog.h"
#include "wavwriter.h"
#include "wiretypes.h"

namespace voice {

ReadAloud::ReadAloud(std::unique_ptr<SpeechEngine> speech, std::unique_ptr<AudioPlayback> playback, QObject *parent)
    : QObject(parent), m_speech(std::move(speech)), m_playback(std::move(playback))
{
    connect(m_speech.get(), &SpeechEngine::started, this, &ReadAloud::onSpeechStarted);
    connect(m_speech.get(), &SpeechEngine::finished, this, &ReadAloud::onSpeechEnded);
    // A cancelled utterance closes the read-aloud in the same way as a finished one.
    connect(m_speech.get(), &SpeechEngine::cancelled, this, &ReadAloud::onSpeechEnded);
    connect(m_speech.get(), &SpeechEngine::failed, this, &ReadAloud::onSpeechFailed);
    connect(m_playback.get(), &AudioPlayback::started, this, &ReadAloud::onPlaybackStarted);
    connect(m_playback.get(), &AudioPlayback::finished, this, &ReadAloud::onPlaybackFinished);
    connect(m_playback.get(), &AudioPlayback::failed, this, &ReadAloud::onPlaybackFailed);
    connect(m_playback.get(), &AudioPlayback::prewarmed, this, [](bool ok, double elapsed) {
        if (ok)
            qCInfo(lcVoice, "TTS audio output pre-warmed in %.*fs", 2, elapsed);
        else
            qCCritical(lcVoice, "TTS audio prewarm failed — QMediaPlayer init");
    });
}

ReadAloud::~ReadAloud() = default;

void ReadAloud::prewarm()
{
    m_playback->prewarm(silentClip());
}

// Read afresh for each clip or utterance, so a speed changed while a request is in flight still
// applies to its audio.
QVariant ReadAloud::storedSpeed()
{
    return Preferences::instance()->voiceSpeed();
}

// Signals only a real change, so end() can run on an idle object without notifying anyone.
void ReadAloud::setIsSpeaking(bool value)
{
    if (m_isSpeaking == value)
        return;
    m_isSpeaking = value;
    Q_EMIT isSpeakingChanged();
}

void ReadAloud::setSpeakingMessageID(const std::optional<QString> &value)
{
    if (m_speakingMessageID == value)
        return;
    m_speakingMessageID = value;
    Q_EMIT speakingMessageIDChanged();
}

void ReadAloud::setLastSpokenText(const QString &value)
{
    if (m_lastSpokenText == value)
        return;
    m_lastSpokenText = value;
    Q_EMIT lastSpokenTextChanged();
}

void ReadAloud::speak(const QString &text, const std::optional<QString> &messageID,
                      const std::optional<QString> &turnId, const QString &language)
{
    if (text.trimmed().isEmpty())
        return;
    // Has to come before the setters, because it finishes by clearing the message id and the
    // speaking flag.
    stop();
    // The id goes first so that a listener on isSpeakingChanged can already read which message it
    // is. The flag must be true before run() starts, since isCurrent() tests it and would
    // otherwise reject the reply.
    setSpeakingMessageID(messageID);
    setIsSpeaking(true);
    qCInfo(lcVoice, "TTS speak() requested — messageID=%s, chars=%lld",
           qUtf8Printable(messageID.value_or(QStringLiteral("nil"))), qlonglong(text.size()));
    // stop() has already raised the number once, so the first read-aloud is generation 2 and the
    // second 4. Zero is thus free to mean no token.
    const quint64 generation = ++m_generation;
    // Kept as members because a load failure arrives by signal after run() has returned, when its
    // own copies are gone.
    m_pendingText = text;
    m_pendingLanguage = language;
    // The coroutine runs at once up to its first suspension, so without a client the local
    // synthesizer has been asked before speak() returns.
    run(generation, text, turnId, language);
}

// The arguments come by value because the coroutine outlives the caller's references once it
// suspends.
QCoro::Task<> ReadAloud::run(quint64 generation, QString text, std::optional<QString> turnId, QString language)
{
    if (!m_api) {
        qCInfo(lcVoice, "TTS falling back to local QTextToSpeech");
        speakLocally(generation, text, language);
        co_return;
    }

    QElapsedTimer clock;
    clock.start();
    SpeakRequest body{text, turnId};
    const auto done = co_await outcomeOf(*m_api, this, Endpoints::speak(*m_api, std::move(body)));
    // A stop, a newer read-aloud or a sign-out while the request was in flight:
    // the reply (or its failure) belongs to nobody now. Stopping is not an error.
    if (!done.current || !isCurrent(generation)) {
        qCInfo(lcVoice, "TTS response discarded — stopped while in flight");
        co_return;
    }
    if (!done.reply) {
        qCCritical(lcVoice, "TTS /api/voice/speak threw after %.*fs: %s", 2, secondsOf(clock),
                   qUtf8Printable(logText(done)));
        Q_EMIT failed(voiceUnavailableText(done.failure));
        fallBackToLocal(generation);
        co_return;
    }
    qCInfo(lcVoice, "TTS /api/voice/speak returned %lld bytes in %.*fs", qlonglong(done.reply->body.size()), 2,
           secondsOf(clock));
    if (done.reply->body.isEmpty()) {
        qCCritical(lcVoice, "TTS backend returned empty body — falling back to local synth");
        fallBackToLocal(generation);
        co_return;
    }
    // What was spoken is the user's matter: only its length goes into the log.
    const QByteArray spoken = done.reply->header("X-Spoken-Text");
    // A null value leaves the previous spoken text alone; a present but empty one would replace
    // it.
    if (!spoken.isNull()) {
        setLastSpokenText(QString::fromUtf8(spoken));
        qCInfo(lcVoice, "TTS X-Spoken-Text: %lld chars", qlonglong(m_lastSpokenText.size()));
    }
    m_pendingHead = done.reply->body.left(16);
    // Set before play(), so that a signal sent from inside that call already finds its token.
    m_playbackToken = generation;
    m_playback->play(generation, done.reply->body, playbackRate(storedSpeed()));
    // The player answers with started() or failed().
}

void ReadAloud::fallBackToLocal(quint64 generation)
{
    // A slot run by failed() can call stop() before control gets here, and the local voice must
    // not start then.
    if (!isCurrent(generation))
        return;
    qCInfo(lcVoice, "TTS falling back to local QTextToSpeech");
    speakLocally(generation, m_pendingText, m_pendingLanguage);
}

void ReadAloud::speakLocally(quint64 generation, const QString &text, const QString &language)
{
    m_localToken = generation;
    m_speech->say(generation, text, language, localRate(storedSpeed()));
    // Replaces what X-Spoken-Text gave if the server audio failed to load, since the local voice
    // says the requested text itself.
    setLastSpokenText(text);
}

void ReadAloud::onSpeechStarted(quint64 token)
{
    if (token == m_localToken && token == m_generation)
        setIsSpeaking(true);
}

void ReadAloud::onSpeechEnded(quint64 token)
{
    // Only the utterance of the current read-aloud ends it.
    if (token != m_localToken || token != m_generation)
        return;
    end();
}

void ReadAloud::onSpeechFailed(quint64 token, const QString &reason)
{
    if (token != m_localToken || token != m_generation)
        return;
    qCCritical(lcVoice, "TTS local synthesizer failed: %s", qUtf8Printable(reason));
    // The local voice is the last resort: its reason is the one that stopped
    // the read-aloud (no audio output), whatever the service said before it.
    // Said before the read-aloud ends, so that who watches it end knows why.
    Q_EMIT failed(voiceUnavailableText(reason));
    end();
}

void ReadAloud::onPlaybackStarted(quint64 token, double duration)
{
    // A zero token means the player holds nothing newer and can be stopped. If a signal for 2
    // arrives while the token is 4, stopping would cut off the newer audio, so it is only ignored.
    if (token != m_playbackToken || token != m_generation) {
        // Audio of a read-aloud that has been stopped: silence it.
        if (m_playbackToken == 0)
            m_playback->stop();
        return;
    }
    qCInfo(lcVoice, "TTS playback started — duration=%.*fs", 2, duration);
    m_playerActive = true;
    setIsSpeaking(true);
}

void ReadAloud::onPlaybackFinished(quint64 token, double played, double duration)
{
    qCInfo(lcVoice, "TTS audioPlayerDidFinishPlaying success=%d, played=%.*fs / %.*fs", 1, 2, played, 2, duration);
    if (token != m_playbackToken || token != m_generation)
        return;
    end();
}

// A Load failure hands the whole text to the local voice; another kind ends the read-aloud without
// a second try.
void ReadAloud::onPlaybackFailed(quint64 token, AudioPlayback::Failure failure, const QString &description)
{
    const bool current = token == m_playbackToken && token == m_generation;
    if (failure == AudioPlayback::Failure::Load) {
        if (!current)
            return;
        qCCritical(lcVoice, "TTS QMediaPlayer init failed: %s — first bytes: %s", qUtf8Printable(description),
                   qUtf8Printable(hexBytes(m_pendingHead)));
        // Cleared so that further player signals for this token no longer match. The generation
        // stays the same, which lets the local voice carry on the same read-aloud.
        m_playbackToken = 0;
        m_playerActive = false;
        fallBackToLocal(token);
        return;
    }
    qCCritical(lcVoice, "TTS audioPlayerDecodeErrorDidOccur: %s",
               description.isEmpty() ? "nil" : qUtf8Printable(description));
    if (!current)
        return;
    if (!description.isEmpty())
        Q_EMIT failed(decodeFailedText(description));
    end();
}

// The generation is left alone: zeroed tokens are enough to turn away late signals. The flag drops
// before the id, so a listener on isSpeakingChanged can still see which message ended.
void ReadAloud::end()
{
    m_playbackToken = 0;
    m_localToken = 0;
    m_playerActive = false;
    setIsSpeaking(false);
    setSpeakingMessageID(std::nullopt);
}

void ReadAloud::stop()
{
    // Everything still on its way for the read-aloud under way is dropped.
    ++m_generation;
    // The generation has moved on by now, so a cancelled() sent from inside this call fails the
    // check in onSpeechEnded.
    if (m_speech->isSpeaking())
        m_speech->stop();
    // Called even when isPlayerActive() is false, as a clip may have been handed over and not yet
    // started.
    m_playback->stop();
    m_pendingHead.clear();
    end();
}

void ReadAloud::reset()
{
    // stop() keeps the last spoken text, so it has to be cleared separately.
    stop();
    setLastSpokenText(QString());
}

}  // namespace voice
