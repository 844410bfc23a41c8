#pragma once

// VoiceService: the application's one voice, the QML singleton `VoiceService`.
// It reads answers aloud (ReadAloud: the service's speech from
// POST /api/voice/speak, the local synthesizer when that fails or there is no
// client) and records dictation while metering the microphone for the
// waveform, then has the recording transcribed by the service (Dictation:
// POST /api/voice/transcribe) for the composer's draft. It shows both to the
// views and holds the one voice error either reports. Its settings (the
// read-aloud speed, the spoken summary) are Preferences'. Views read its properties; each announces a change only when
// its value changes, except `levelHistory`, which announces every new level.
//
// One instance per process, VoiceService::instance(), with C++ ownership.
// AppState gives it the client and resets it at sign-out. Tests build their
// own with fake platform pieces:
//
//     VoiceService voice({std::move(speech), std::move(playback), std::move(capture), folder});
//     voice.setApi(&api);
//     voice.speak(QStringLiteral("Section 482 …"), messageID, turnID);
//
// Everything runs on the main thread. A read-aloud and a recording are
// independent.

#include "apiclient.h"
#include "dictation.h"
#include "readaloud.h"
#include "voiceplatform.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class VoiceService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool isSpeaking READ isSpeaking NOTIFY isSpeakingChanged)
    Q_PROPERTY(QVariant speakingMessageID READ speakingMessageIDValue NOTIFY speakingMessageIDChanged)
    Q_PROPERTY(QString lastSpokenText READ lastSpokenText NOTIFY lastSpokenTextChanged)
    Q_PROPERTY(bool isListening READ isListening NOTIFY isListeningChanged)
    Q_PROPERTY(bool isTranscribing READ isTranscribing NOTIFY isTranscribingChanged)
    Q_PROPERTY(TranscribeStage transcribeStage READ transcribeStage NOTIFY transcribeStageChanged)
    Q_PROPERTY(int transcribeElapsed READ transcribeElapsed NOTIFY transcribeElapsedChanged)
    Q_PROPERTY(int listeningDuration READ listeningDuration NOTIFY listeningDurationChanged)
    Q_PROPERTY(double inputLevel READ inputLevel NOTIFY inputLevelChanged)
    Q_PROPERTY(QList<double> levelHistory READ levelHistory NOTIFY levelHistoryChanged)
    Q_PROPERTY(QString liveTranscript READ liveTranscript WRITE setLiveTranscript NOTIFY liveTranscriptChanged)
    // The last voice failure as shown to the user; empty when there is none.
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)
    Q_PROPERTY(bool hasAPI READ hasAPI NOTIFY apiChanged)
    // What the composer's panel shows: "recording", "transcribing", "error"
    // (a voice error is set) or "idle", the first that holds.
    Q_PROPERTY(QString composerState READ composerState NOTIFY composerStateChanged)

    // Texts the composer shows.
    Q_PROPERTY(QString stopRecordingHint READ stopRecordingHint CONSTANT)
    Q_PROPERTY(QString dismissHint READ dismissHint CONSTANT)

public:
    // Dictation's stages (voice::Dictation::Stage), for QML.
    enum class TranscribeStage { Idle, Uploading, Processing };
    Q_ENUM(TranscribeStage)

    // The platform pieces; a missing one is made from the Qt adapters.
    struct Backends {
        std::unique_ptr<voice::SpeechEngine> speech;
        std::unique_ptr<voice::AudioPlayback> playback;
        std::unique_ptr<voice::AudioCapture> capture;
        QString recordingFolder = {};  // empty: RecordingFiles' private default
        bool prewarm = true;           // warm the audio output up once, now
    };

    explicit VoiceService(Backends backends, QObject *parent = nullptr);
    ~VoiceService() override;

    // The process's instance, made with the Qt adapters on first use and never
    // destroyed. Its first use deletes orphaned recordings and starts the
    // output warm-up.
    static VoiceService *instance();
    static VoiceService *create(QQmlEngine *, QJSEngine *);

    APIClient *api() const { return m_api; }
    void setApi(APIClient *api);  // announced at every assignment
    bool hasAPI() const { return m_api != nullptr; }

    bool isSpeaking() const { return m_readAloud.isSpeaking(); }
    const std::optional<QString> &speakingMessageID() const { return m_readAloud.speakingMessageID(); }
    const QString &lastSpokenText() const { return m_readAloud.lastSpokenText(); }
    bool isListening() const { return m_dictation.isListening(); }
    bool isTranscribing() const { return m_dictation.isTranscribing(); }
    TranscribeStage transcribeStage() const { return TranscribeStage(m_dictation.stage()); }
    int transcribeElapsed() const { return m_dictation.transcribeElapsed(); }
    int listeningDuration() const { return m_dictation.listeningDuration(); }
    double inputLevel() const { return m_dictation.inputLevel(); }
    const QList<double> &levelHistory() const { return m_dictation.levelHistory(); }
    const QString &liveTranscript() const { return m_dictation.liveTranscript(); }
    void setLiveTranscript(const QString &text) { m_dictation.setLiveTranscript(text); }
    const std::optional<QString> &lastError() const { return m_lastError; }
    // The same for QML: empty when there is none.
    QString lastErrorText() const { return m_lastError.value_or(QString()); }
    void setLastError(const std::optional<QString> &text);
    Q_INVOKABLE void clearLastError() { setLastError(std::nullopt); }
    QString composerState() const { return m_composerState; }

    QString stopRecordingHint() const;
    QString dismissHint() const;

    // The recording file of the recording under way, or of the last one that
    // was neither uploaded nor discarded (a stop without a client).
    const QString &recordingPath() const { return m_dictation.recordingPath(); }
    // Whether the player holds audio of the current read-aloud that has started.
    bool isPlayerActive() const { return m_readAloud.isPlayerActive(); }

    // Reads `text` aloud (nothing happens when it is blank). `messageID` names
    // the chat message for speakingMessageID; only the text and the turn id go
    // to the service; `language` picks the local synthesizer's voice.
    void speak(const QString &text, const std::optional<QString> &messageID, const std::optional<QString> &turnId,
               const QString &language = QStringLiteral("en-IN"));
    // The same for QML: the ids are strings, or null/undefined.
    Q_INVOKABLE void speak(const QString &text, const QVariant &messageID, const QVariant &turnId,
                           const QString &language = QStringLiteral("en-IN"));
    // Ends the read-aloud under way at once, whatever its stage. Not an error.
    Q_INVOKABLE void stopSpeaking() { m_readAloud.stop(); }
    // The settings window's voice test: a fixed greeting.
    Q_INVOKABLE void testVoice();

    // Starts recording the default input. Every failure ends in lastError with
    // isListening false. Nothing happens while already recording.
    Q_INVOKABLE void startListening() { m_dictation.start(); }
    // Ends the recording and, with a client, has it transcribed: a transcript
    // lands in liveTranscript, a failure in lastError. The file is deleted
    // when the transcription ends. Nothing happens unless recording.
    Q_INVOKABLE void stopListeningAndTranscribe() { m_dictation.stopAndTranscribe(); }

    // For the composer.
    Q_INVOKABLE QString elapsedText(int seconds) const;
    Q_INVOKABLE QString stageLabel(VoiceService::TranscribeStage stage) const;
    Q_INVOKABLE QString transcribingAccessibleName(int seconds) const;
    Q_INVOKABLE QString mergedDraft(const QString &draft, const QString &transcript) const;

    // Sign-out: stops any read-aloud and any recording, deletes every recording
    // of the run, drops whatever is still in flight and forgets the texts.
    void forgetUser();

Q_SIGNALS:
    void apiChanged();
    void isSpeakingChanged();
    void speakingMessageIDChanged();
    void lastSpokenTextChanged();
    void isListeningChanged();
    void isTranscribingChanged();
    void transcribeStageChanged();
    void transcribeElapsedChanged();
    void listeningDurationChanged();
    void inputLevelChanged();
    void levelHistoryChanged();
    void liveTranscriptChanged();
    void lastErrorChanged();
    void composerStateChanged();
    // Every failure of a read-aloud, also one that repeats lastError's text;
    // one that ends the read-aloud comes before isSpeaking turns false.
    void readAloudFailed(const QString &text);

private:
    QVariant speakingMessageIDValue() const;
    void updateComposerState();

    QPointer<APIClient> m_api;
    voice::ReadAloud m_readAloud;
    voice::Dictation m_dictation;
    std::optional<QString> m_lastError;
    QString m_composerState = QStringLiteral("idle");
};
