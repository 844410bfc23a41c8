#include "voiceservice.h"

#include "apiclient.h"
#include "endpoints.h"
#include "jsonsettings.h"
#include "optionalvariant.h"
#include "qtvoiceadapters.h"
#include "voicefunctions.h"
#include "wiretypes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>

#include <cmath>

Q_LOGGING_CATEGORY(lcVoice, CORVANTA_APP_ID ".voice")

namespace {

const QString kSpeedKey = QStringLiteral("voice.speed");
const QString kAutoSummarizeKey = QStringLiteral("voice.autoSummarize");

QList<double> silentHistory()
{
    return QList<double>(voice::kHistoryLength, 0.0);
}

double seconds(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e9;
}

// The text of whatever a request threw, for the log (never shown as it is).
QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        return e.errorDescription();
    } catch (const TransportError &e) {
        return e.localizedDescription();
    } catch (const FileError &e) {
        return e.localizedDescription();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace

VoiceService::VoiceService(Backends backends, QObject *parent)
    : QObject(parent),
      m_speech(backends.speech ? std::move(backends.speech) : voice::makeQtSpeechEngine()),
      m_playback(backends.playback ? std::move(backends.playback) : voice::makeQtAudioPlayback()),
      m_capture(backends.capture ? std::move(backends.capture) : voice::makeQtAudioCapture()),
      m_files(backends.recordingFolder),
      m_levelHistory(silentHistory())
{
    connect(m_speech.get(), &voice::SpeechEngine::started, this, &VoiceService::onSpeechStarted);
    connect(m_speech.get(), &voice::SpeechEngine::finished, this, &VoiceService::onSpeechEnded);
    connect(m_speech.get(), &voice::SpeechEngine::cancelled, this, &VoiceService::onSpeechEnded);
    connect(m_playback.get(), &voice::AudioPlayback::started, this, &VoiceService::onPlaybackStarted);
    connect(m_playback.get(), &voice::AudioPlayback::finished, this, &VoiceService::onPlaybackFinished);
    connect(m_playback.get(), &voice::AudioPlayback::failed, this, &VoiceService::onPlaybackFailed);
    connect(m_playback.get(), &voice::AudioPlayback::prewarmed, this, [](bool ok, double elapsed) {
        if (ok)
            qCInfo(lcVoice, "TTS audio output pre-warmed in %.*fs", 2, elapsed);
        else
            qCCritical(lcVoice, "TTS audio prewarm failed — AVAudioPlayer init");
    });
    connect(m_capture.get(), &voice::AudioCapture::data, this, &VoiceService::onCaptureData);

    m_durationTimer.setInterval(1000);
    connect(&m_durationTimer, &QTimer::timeout, this, [this] {
        ++m_listeningDuration;
        Q_EMIT listeningDurationChanged();
    });
    m_transcribeTimer.setInterval(1000);
    connect(&m_transcribeTimer, &QTimer::timeout, this, [this] {
        ++m_transcribeElapsed;
        Q_EMIT transcribeElapsedChanged();
    });
    m_stageFlipTimer.setInterval(1200);
    m_stageFlipTimer.setSingleShot(true);
    connect(&m_stageFlipTimer, &QTimer::timeout, this, [this] {
        if (m_transcribeStage == TranscribeStage::Uploading)
            setTranscribeStage(TranscribeStage::Processing);
    });

    // A recording is only ever on disk while this process records or uploads
    // it: whatever a crashed run left behind goes now.
    if (const int removed = m_files.removeOrphans())
        qCInfo(lcVoice, "Removed %d orphaned recording(s)", removed);

    if (backends.prewarm)
        m_playback->prewarm(voice::silentClip());
}

VoiceService::~VoiceService()
{
    m_capture->stop();
    m_recording.reset();
    // Only a recording left by a stop without a client is still ours here.
    if (!m_recordingPath.isEmpty())
        QFile::remove(m_recordingPath);
}

VoiceService *VoiceService::instance()
{
    // Never destroyed: its platform objects must not outlive the application
    // object, and nothing of it needs tearing down at exit.
    static VoiceService *const shared = new VoiceService(Backends{});
    return shared;
}

VoiceService *VoiceService::create(QQmlEngine *, QJSEngine *)
{
    VoiceService *voice = instance();
    QJSEngine::setObjectOwnership(voice, QJSEngine::CppOwnership);
    return voice;
}

void VoiceService::setApi(APIClient *api)
{
    m_api = api;
    Q_EMIT apiChanged();
}

// ---------------------------------------------------------------------------
// Observed fields: each announces only a change.

#define VOICE_SETTER(Name, Type, member, signal) \
    void VoiceService::Name(Type value)          \
    {                                            \
        if (member == value)                     \
            return;                              \
        member = value;                          \
        Q_EMIT signal();                         \
    }

VOICE_SETTER(setIsSpeaking, bool, m_isSpeaking, isSpeakingChanged)
VOICE_SETTER(setSpeakingMessageID, const std::optional<QString> &, m_speakingMessageID, speakingMessageIDChanged)
VOICE_SETTER(setLastSpokenText, const QString &, m_lastSpokenText, lastSpokenTextChanged)
VOICE_SETTER(setIsListeningValue, bool, m_isListening, isListeningChanged)
VOICE_SETTER(setIsTranscribingValue, bool, m_isTranscribing, isTranscribingChanged)
VOICE_SETTER(setTranscribeStage, TranscribeStage, m_transcribeStage, transcribeStageChanged)
VOICE_SETTER(setTranscribeElapsed, int, m_transcribeElapsed, transcribeElapsedChanged)
VOICE_SETTER(setListeningDuration, int, m_listeningDuration, listeningDurationChanged)
VOICE_SETTER(setInputLevel, double, m_inputLevel, inputLevelChanged)
VOICE_SETTER(setLevelHistory, const QList<double> &, m_levelHistory, levelHistoryChanged)
VOICE_SETTER(setLiveTranscript, const QString &, m_liveTranscript, liveTranscriptChanged)
VOICE_SETTER(setLastErrorValue, const std::optional<QString> &, m_lastError, lastErrorChanged)

#undef VOICE_SETTER

void VoiceService::setIsListening(bool value)
{
    setIsListeningValue(value);
    updateComposerState();
}

void VoiceService::setIsTranscribing(bool value)
{
    setIsTranscribingValue(value);
    updateComposerState();
}

void VoiceService::setLastError(const std::optional<QString> &text)
{
    setLastErrorValue(text);
    updateComposerState();
}

void VoiceService::updateComposerState()
{
    const QString state = m_isListening      ? QStringLiteral("recording")
                          : m_isTranscribing ? QStringLiteral("transcribing")
                          : m_lastError      ? QStringLiteral("error")
                                             : QStringLiteral("idle");
    if (state == m_composerState)
        return;
    m_composerState = state;
    Q_EMIT composerStateChanged();
}

void VoiceService::setPlayerActive(bool value)
{
    m_playerActive = value;
}

QVariant VoiceService::speakingMessageIDValue() const
{
    return detail::optionalToVariant(m_speakingMessageID);
}

QVariant VoiceService::lastErrorValue() const
{
    return detail::optionalToVariant(m_lastError);
}

void VoiceService::setLastErrorVariant(const QVariant &value)
{
    setLastError(detail::optionalText(value));
}

// ---------------------------------------------------------------------------
// Settings

QVariant VoiceService::storedSpeed() const
{
    return JsonSettings::standard()->value(kSpeedKey);
}

double VoiceService::speed() const
{
    const QVariant value = storedSpeed();
    return value.canConvert<double>() ? value.toDouble() : 0.0;
}

void VoiceService::setSpeed(double speed)
{
    if (!std::isfinite(speed) || qFuzzyCompare(this->speed() + 1.0, speed + 1.0))
        return;
    JsonSettings::standard()->setValue(kSpeedKey, speed);
    Q_EMIT speedChanged();
}

bool VoiceService::autoSummarize() const
{
    const QVariant value = JsonSettings::standard()->value(kAutoSummarizeKey);
    return !(value.typeId() == QMetaType::Bool && !value.toBool());
}

void VoiceService::setAutoSummarize(bool on)
{
    if (autoSummarize() == on)
        return;
    JsonSettings::standard()->setValue(kAutoSummarizeKey, on);
    Q_EMIT autoSummarizeChanged();
}

QString VoiceService::stopRecordingHint() const
{
    return voice::kStopRecordingHint;
}

QString VoiceService::dismissHint() const
{
    return voice::kDismissHint;
}

QString VoiceService::elapsedText(int seconds) const
{
    return voice::elapsedText(seconds);
}

QString VoiceService::stageLabel(TranscribeStage stage) const
{
    return stage == TranscribeStage::Uploading ? QStringLiteral("Uploading\u2026")
                                               : QStringLiteral("Transcribing\u2026");
}

QString VoiceService::transcribingAccessibleName(int seconds) const
{
    return voice::transcribingAccessibleName(seconds);
}

QString VoiceService::mergedDraft(const QString &draft, const QString &transcript) const
{
    return voice::mergedDraft(draft, transcript);
}

// ---------------------------------------------------------------------------
// Read-aloud

void VoiceService::speak(const QString &text, const QVariant &messageID, const QVariant &turnId,
                         const QString &language)
{
    speak(text, detail::optionalText(messageID), detail::optionalText(turnId),
          language.isEmpty() ? voice::kSpeakLanguage : language);
}

void VoiceService::testVoice()
{
    speak(voice::kTestGreeting, std::optional<QString>(), std::optional<QString>(), voice::kSpeakLanguage);
}

void VoiceService::speak(const QString &text, const std::optional<QString> &messageID,
                         const std::optional<QString> &turnId, const QString &language)
{
    if (text.trimmed().isEmpty())
        return;
    stopSpeaking();
    setSpeakingMessageID(messageID);
    setIsSpeaking(true);
    qCInfo(lcVoice, "TTS speak() requested — messageID=%s, chars=%lld",
           qUtf8Printable(messageID.value_or(QStringLiteral("nil"))), qlonglong(text.size()));
    const quint64 generation = ++m_speakGeneration;
    m_pendingText = text;
    m_pendingLanguage = language;
    runReadAloud(generation, text, turnId, language);
}

QCoro::Task<> VoiceService::runReadAloud(quint64 generation, QString text, std::optional<QString> turnId,
                                         QString language)
{
    const QPointer<VoiceService> self(this);
    const QPointer<APIClient> api = m_api;
    if (!api) {
        qCInfo(lcVoice, "TTS falling back to local AVSpeechSynthesizer");
        speakLocally(generation, text, language);
        co_return;
    }

    const quint64 epoch = api->signInEpoch();
    QElapsedTimer clock;
    clock.start();
    std::optional<APIClient::RawReply> reply;
    std::exception_ptr failure;
    try {
        SpeakRequest body{text, turnId};
        reply = co_await Endpoints::speak(*api, std::move(body));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A stop, a newer read-aloud or a sign-out while the request was in flight:
    // the reply (or its failure) belongs to nobody now. Stopping is not an error.
    if (!isCurrentSpeak(generation) || !api || !api->isCurrentEpoch(epoch)) {
        qCInfo(lcVoice, "TTS response discarded — stopped while in flight");
        co_return;
    }
    if (failure) {
        const QString description = describe(failure);
        qCCritical(lcVoice, "TTS /api/voice/speak threw after %.*fs: %s", 2, seconds(clock),
                   qUtf8Printable(description));
        setLastError(voice::kVoiceUnavailablePrefix + description);
        fallBackToLocal(generation);
        co_return;
    }
    qCInfo(lcVoice, "TTS /api/voice/speak returned %lld bytes in %.*fs", qlonglong(reply->body.size()), 2,
           seconds(clock));
    if (reply->body.isEmpty()) {
        qCCritical(lcVoice, "TTS backend returned empty body — falling back to local synth");
        fallBackToLocal(generation);
        co_return;
    }
    const QByteArray spoken = reply->header("X-Spoken-Text");
    if (!spoken.isNull()) {
        setLastSpokenText(QString::fromUtf8(spoken));
        qCInfo(lcVoice, "TTS X-Spoken-Text = \"%s\"", spoken.constData());
    }
    m_pendingHead = reply->body.left(16);
    m_playbackToken = generation;
    m_playback->play(generation, reply->body, voice::playbackRate(storedSpeed()));
    // The player answers with started() or failed().
}

void VoiceService::fallBackToLocal(quint64 generation)
{
    if (!isCurrentSpeak(generation))
        return;
    qCInfo(lcVoice, "TTS falling back to local AVSpeechSynthesizer");
    speakLocally(generation, m_pendingText, m_pendingLanguage);
}

void VoiceService::speakLocally(quint64 generation, const QString &text, const QString &language)
{
    m_localToken = generation;
    m_speech->say(generation, text, language, voice::localRate(storedSpeed()));
    setLastSpokenText(text);
}

void VoiceService::onSpeechStarted(quint64 token)
{
    if (token == m_localToken && token == m_speakGeneration)
        setIsSpeaking(true);
}

void VoiceService::onSpeechEnded(quint64 token)
{
    // Only the utterance of the current read-aloud ends it.
    if (token != m_localToken || token != m_speakGeneration)
        return;
    endReadAloud();
}

void VoiceService::onPlaybackStarted(quint64 token, double duration)
{
    if (token != m_playbackToken || token != m_speakGeneration) {
        // Audio of a read-aloud that has been stopped: silence it.
        if (m_playbackToken == 0)
            m_playback->stop();
        return;
    }
    qCInfo(lcVoice, "TTS playback started — duration=%.*fs", 2, duration);
    setPlayerActive(true);
    setIsSpeaking(true);
}

void VoiceService::onPlaybackFinished(quint64 token, double played, double duration)
{
    qCInfo(lcVoice, "TTS audioPlayerDidFinishPlaying success=%d, played=%.*fs / %.*fs", 1, 2, played, 2, duration);
    if (token != m_playbackToken || token != m_speakGeneration)
        return;
    endReadAloud();
}

void VoiceService::onPlaybackFailed(quint64 token, voice::AudioPlayback::Failure failure, const QString &description)
{
    const bool current = token == m_playbackToken && token == m_speakGeneration;
    if (failure == voice::AudioPlayback::Failure::Load) {
        if (!current)
            return;
        qCCritical(lcVoice, "TTS AVAudioPlayer init failed: %s — first bytes: %s", qUtf8Printable(description),
                   qUtf8Printable(voice::hexBytes(m_pendingHead)));
        m_playbackToken = 0;
        setPlayerActive(false);
        fallBackToLocal(token);
        return;
    }
    qCCritical(lcVoice, "TTS audioPlayerDecodeErrorDidOccur: %s",
               description.isEmpty() ? "nil" : qUtf8Printable(description));
    if (!current)
        return;
    endReadAloud();
    if (!description.isEmpty())
        setLastError(voice::kDecodeFailedPrefix + description);
}

void VoiceService::endReadAloud()
{
    m_playbackToken = 0;
    m_localToken = 0;
    setPlayerActive(false);
    setIsSpeaking(false);
    setSpeakingMessageID(std::nullopt);
}

void VoiceService::stopSpeaking()
{
    // Everything still on its way for the read-aloud under way is dropped.
    ++m_speakGeneration;
    if (m_speech->isSpeaking())
        m_speech->stop();
    m_playback->stop();
    m_playbackToken = 0;
    m_localToken = 0;
    setPlayerActive(false);
    m_pendingHead.clear();
    setIsSpeaking(false);
    setSpeakingMessageID(std::nullopt);
}

// ---------------------------------------------------------------------------
// Dictation

void VoiceService::startListening()
{
    if (m_isListening)
        return;
    setIsListening(true);
    setLastError(std::nullopt);
    setLevelHistory(silentHistory());

    const voice::CaptureFormat format = m_capture->format();
    if (!format.isValid()) {
        setLastError(voice::kNoInputText);
        setIsListening(false);
        return;
    }

    QString error;
    std::optional<voice::RecordingFiles::Created> created = m_files.create(&error);
    if (!created) {
        setLastError(voice::kCreateFailedPrefix + error);
        setIsListening(false);
        return;
    }
    m_recordingPath = created->path;
    m_recording = std::make_unique<voice::WavWriter>(std::move(created->file), format);
    m_captureFormat = format;
    m_captureCarry.clear();

    if (const std::optional<QString> failure = m_capture->start()) {
        setLastError(voice::kEngineFailedPrefix + *failure);
        discardRecording();
        setIsListening(false);
        return;
    }
    setListeningDuration(0);
    m_durationTimer.start();
}

void VoiceService::onCaptureData(const QByteArray &bytes)
{
    // Nothing is recorded, or metered, unless the recording row is showing.
    if (!m_isListening || !m_recording)
        return;
    m_captureCarry.append(bytes);
    const qsizetype blockBytes = qsizetype(voice::kBlockFrames) * m_captureFormat.bytesPerFrame();
    qsizetype offset = 0;
    while (m_captureCarry.size() - offset >= blockBytes) {
        const char *block = m_captureCarry.constData() + offset;
        // A failed write loses this block from the file; the recording goes on.
        m_recording->write(QByteArray(block, blockBytes));
        meterBlock(block, voice::kBlockFrames);
        offset += blockBytes;
    }
    if (offset > 0)
        m_captureCarry.remove(0, offset);
}

void VoiceService::meterBlock(const char *data, qsizetype frames)
{
    const double level = voice::levelForRms(voice::channelZeroRms(data, frames, m_captureFormat));
    setInputLevel(level);
    if (!m_levelHistory.isEmpty()) {
        m_levelHistory.removeFirst();
        m_levelHistory.append(level);
        Q_EMIT levelHistoryChanged();
    }
}

void VoiceService::closeRecording()
{
    m_capture->stop();
    if (m_recording) {
        // The tail shorter than a block still belongs to the recording.
        const qsizetype whole = m_captureCarry.size() - m_captureCarry.size() % m_captureFormat.bytesPerFrame();
        if (whole > 0)
            m_recording->write(m_captureCarry.left(whole));
        m_recording->close();
        m_recording.reset();
    }
    m_captureCarry.clear();
    m_durationTimer.stop();
}

void VoiceService::discardRecording()
{
    m_capture->stop();
    m_recording.reset();
    m_captureCarry.clear();
    if (!m_recordingPath.isEmpty())
        QFile::remove(m_recordingPath);
    m_recordingPath.clear();
}

void VoiceService::stopListeningAndTranscribe()
{
    if (!m_isListening)
        return;
    closeRecording();
    setIsListening(false);
    setInputLevel(0);
    if (m_recordingPath.isEmpty())
        return;
    if (!m_api)
        return;  // the file stays, named by recordingPath(), until sign-out or the next start
    const QString path = std::exchange(m_recordingPath, QString());

    m_uploading.insert(path);
    setIsTranscribing(true);
    setTranscribeStage(TranscribeStage::Uploading);
    setTranscribeElapsed(0);
    m_transcribeTimer.start();
    m_stageFlipTimer.start();
    runTranscription(path, m_transcribeGeneration);
}

QCoro::Task<> VoiceService::runTranscription(QString path, quint64 generation)
{
    const QPointer<VoiceService> self(this);
    const QPointer<APIClient> api = m_api;
    const quint64 epoch = api->signInEpoch();
    QElapsedTimer clock;
    clock.start();
    std::optional<TranscribeResponse> reply;
    std::exception_ptr failure;
    try {
        reply = co_await Endpoints::transcribe(*api, path);
    } catch (...) {
        failure = std::current_exception();
    }
    // The recording has served its purpose, whatever came back.
    QFile::remove(path);
    if (!self)
        co_return;
    if (generation != m_transcribeGeneration || !api || !api->isCurrentEpoch(epoch))
        co_return;  // signed out meanwhile: nothing of it reaches the next user

    if (reply) {
        const QString text = voice::transcriptText(*reply);
        if (!text.isEmpty()) {
            qCInfo(lcVoice, "Transcription succeeded in %.*fs, %lld chars", 2, seconds(clock), qlonglong(text.size()));
            setLiveTranscript(text);
        } else {
            qCInfo(lcVoice, "Transcription returned empty after %.*fs", 2, seconds(clock));
            setLastError(voice::kEmptyTranscriptText);
        }
    } else {
        qCCritical(lcVoice, "Transcription failed after %.*fs: %s", 2, seconds(clock),
                   qUtf8Printable(describe(failure)));
        setLastError(voice::kUnreachableText);
    }
    finishTranscription(path);
}

void VoiceService::finishTranscription(const QString &path)
{
    m_uploading.remove(path);
    // Two transcriptions may overlap: the state returns to idle with the last.
    if (!m_uploading.isEmpty())
        return;
    setIsTranscribing(false);
    setTranscribeStage(TranscribeStage::Idle);
    m_transcribeTimer.stop();
    m_stageFlipTimer.stop();
}

void VoiceService::resetForSignOut()
{
    stopSpeaking();
    if (m_isListening) {
        m_durationTimer.stop();
        setIsListening(false);
    }
    discardRecording();
    ++m_transcribeGeneration;
    for (const QString &path : std::as_const(m_uploading))
        QFile::remove(path);
    m_uploading.clear();
    m_transcribeTimer.stop();
    m_stageFlipTimer.stop();
    setIsTranscribing(false);
    setTranscribeStage(TranscribeStage::Idle);
    setTranscribeElapsed(0);
    setListeningDuration(0);
    setInputLevel(0);
    setLevelHistory(silentHistory());
    setLiveTranscript(QString());
    setLastSpokenText(QString());
    setLastError(std::nullopt);
}
