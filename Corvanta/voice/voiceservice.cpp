/*
 * Joins the read-aloud and dictation helpers into one object for QML. Commands and the API client
 * go down to m_readAloud and m_dictation; their change signals come back up, most of them passed
 * straight on. Failures from both meet in m_lastError, and updateComposerState() reduces
 * listening, transcribing and that error to a single state string. Whatever changes one of those
 * three inputs must therefore end in updateComposerState(), or the composer keeps showing a stale
 * panel.
 */
#include "voiceservice.h"

#include "apiclient.h"
#include "optionalvariant.h"
#include "qtvoiceadapters.h"
#include "userdata.h"
#include "voicefunctions.h"
#include "voicelog.h"

#include <cmath>

Q_LOGGING_CATEGORY(lcVoice, CORVANTA_APP_ID ".voice")

namespace {

using Stage = voice::Dictation::Stage;
using TranscribeStage = VoiceService::TranscribeStage;
// transcribeStage() in the header converts Dictation's stage by a plain cast, so the two enums
// must agree in value. Reordering just one of them stops the build here instead of showing the
// wrong stage.
static_assert(int(Stage::Idle) == int(TranscribeStage::Idle) &&
              int(Stage::Uploading) == int(TranscribeStage::Uploading) &&
              int(Stage::Processing) == int(TranscribeStage::Processing));

}  // namespace

VoiceService::VoiceService(Backends backends, QObject *parent)
    : QObject(parent),
      m_readAloud(backends.speech ? std::move(backends.speech) : voice::makeQtSpeechEngine(),
                  backends.playback ? std::move(backends.playback) : voice::makeQtAudioPlayback()),
      m_dictation(backends.capture ? std::move(backends.capture) : voice::makeQtAudioCapture(),
                  backends.recordingFolder)
{
    UserData::enroll(this);
    using voice::Dictation;
    using voice::ReadAloud;
    connect(&m_readAloud, &ReadAloud::isSpeakingChanged, this, &VoiceService::isSpeakingChanged);
    connect(&m_readAloud, &ReadAloud::speakingMessageIDChanged, this, &VoiceService::speakingMessageIDChanged);
    connect(&m_readAloud, &ReadAloud::lastSpokenTextChanged, this, &VoiceService::lastSpokenTextChanged);
    // setLastError() stays silent when the text is unchanged, so readAloudFailed is emitted
    // separately and a repeated failure still reaches its listeners. The error is already stored
    // when they run.
    connect(&m_readAloud, &ReadAloud::failed, this, [this](const QString &text) {
        setLastError(text);
        Q_EMIT readAloudFailed(text);
    });

    // The state is recomputed before the old error is cleared. Listening outranks an error, so the
    // composer goes straight to "recording", and the clearing that follows leaves that state
    // alone. When listening ends the error is kept.
    connect(&m_dictation, &Dictation::isListeningChanged, this, [this] {
        Q_EMIT isListeningChanged();
        updateComposerState();
        // A new recording starts without the last one's error.
        if (m_dictation.isListening())
            setLastError(std::nullopt);
    });
    connect(&m_dictation, &Dictation::isTranscribingChanged, this, [this] {
        Q_EMIT isTranscribingChanged();
        updateComposerState();
    });
    connect(&m_dictation, &Dictation::stageChanged, this, &VoiceService::transcribeStageChanged);
    connect(&m_dictation, &Dictation::transcribeElapsedChanged, this, &VoiceService::transcribeElapsedChanged);
    connect(&m_dictation, &Dictation::listeningDurationChanged, this, &VoiceService::listeningDurationChanged);
    connect(&m_dictation, &Dictation::inputLevelChanged, this, &VoiceService::inputLevelChanged);
    connect(&m_dictation, &Dictation::levelHistoryChanged, this, &VoiceService::levelHistoryChanged);
    connect(&m_dictation, &Dictation::liveTranscriptChanged, this, &VoiceService::liveTranscriptChanged);
    connect(&m_dictation, &Dictation::failed, this, [this](const QString &text) { setLastError(text); });

    if (backends.prewarm)
        m_readAloud.prewarm();
}

VoiceService::~VoiceService() = default;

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
    // An engine may otherwise take ownership of an object handed to it from C++ and delete it,
    // while instance() would go on returning the dangling pointer.
    QJSEngine::setObjectOwnership(voice, QJSEngine::CppOwnership);
    return voice;
}

// A null client is accepted and makes hasAPI false. Both helpers already hold the new client when
// apiChanged is emitted, so a listener may start a read-aloud or a recording at once.
void VoiceService::setApi(APIClient *api)
{
    m_api = api;
    m_readAloud.setApi(api);
    m_dictation.setApi(api);
    Q_EMIT apiChanged();
}

// No error and an empty text are different values here: both read as "" through lastErrorText(),
// but an empty text still puts the composer in "error". Pass std::nullopt to clear.
void VoiceService::setLastError(const std::optional<QString> &text)
{
    if (m_lastError != text) {
        m_lastError = text;
        Q_EMIT lastErrorChanged();
    }
    updateComposerState();
}

void VoiceService::updateComposerState()
{
    // The order is the priority: an error set during a recording or a transcription stays hidden
    // until both flags are false, then appears without being set again.
    const QString state = isListening()      ? QStringLiteral("recording")
                          : isTranscribing() ? QStringLiteral("transcribing")
                          : m_lastError      ? QStringLiteral("error")
                                             : QStringLiteral("idle");
    if (state == m_composerState)
        return;
    m_composerState = state;
    Q_EMIT composerStateChanged();
}

QVariant VoiceService::speakingMessageIDValue() const
{
    return detail::optionalToVariant(speakingMessageID());
}

QString VoiceService::stopRecordingHint() const
{
    return voice::stopRecordingHint();
}

QString VoiceService::dismissHint() const
{
    return voice::dismissHint();
}

QString VoiceService::elapsedText(int seconds) const
{
    return voice::elapsedText(seconds);
}

QString VoiceService::stageLabel(TranscribeStage stage) const
{
    // Every stage but Uploading gets the second label, Idle included.
    return stage == TranscribeStage::Uploading ? tr("Uploading\u2026") : tr("Transcribing\u2026");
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
    // The header's default covers an omitted language; this covers one passed as an empty string.
    speak(text, detail::optionalText(messageID), detail::optionalText(turnId),
          language.isEmpty() ? voice::kSpeakLanguage : language);
}

void VoiceService::speak(const QString &text, const std::optional<QString> &messageID,
                         const std::optional<QString> &turnId, const QString &language)
{
    m_readAloud.speak(text, messageID, turnId, language);
}

void VoiceService::testVoice()
{
    // The typed empty optionals select the C++ overload; a bare {} would fit the QVariant one
    // equally well.
    speak(voice::testGreeting(), std::optional<QString>(), std::optional<QString>(), voice::kSpeakLanguage);
}

void VoiceService::forgetUser()
{
    m_readAloud.reset();
    m_dictation.reset();
    // Cleared last, so that an error reported while the helpers reset does not outlast the
    // sign-out.
    setLastError(std::nullopt);
}
