#pragma once

// VoiceService: the application's one voice. It reads answers aloud (the
// service's speech from POST /api/voice/speak, the local synthesizer when that
// fails or there is no client), records dictation while metering the
// microphone for the waveform, and has the recording transcribed by the
// service (POST /api/voice/transcribe) for the composer's draft. Views read
// its properties; each announces a change only when its value changes, except
// `levelHistory`, which announces every new level.
//
// One instance per process, VoiceService::instance(), is the QML singleton
// `VoiceService` (C++ ownership). AppState gives it the client and resets it at
// sign-out. Tests build their own with fake platform pieces:
//
//     VoiceService voice({std::move(speech), std::move(playback), std::move(capture), folder});
//     voice.setApi(&api);
//     voice.speak(QStringLiteral("Section 482 …"), messageID, turnID);
//
// Everything runs on the main thread. A read-aloud and a recording are
// independent; a new read-aloud stops the one before it. Each read-aloud has a
// generation number: whatever arrives for an earlier one (a reply, a player or
// synthesizer signal) is dropped, so a stop always wins and a late signal never
// ends a newer read-aloud. Replies that land after a sign-out are dropped too.

#include "voiceplatform.h"
#include "recordingfiles.h"
#include "wavwriter.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

#include "apiclient.h"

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
    // The last voice failure as shown to the user; null when there is none.
    Q_PROPERTY(QVariant lastError READ lastErrorValue WRITE setLastErrorVariant NOTIFY lastErrorChanged)
    Q_PROPERTY(bool hasAPI READ hasAPI NOTIFY apiChanged)
    // What the composer's panel shows: "recording", "transcribing", "error"
    // (a voice error is set) or "idle", the first that holds.
    Q_PROPERTY(QString composerState READ composerState NOTIFY composerStateChanged)

    // The stored settings the settings window edits: "voice.speed" (0.3 to 0.7
    // there; 0 when never set) and "voice.autoSummarize" (on unless set false).
    Q_PROPERTY(double speed READ speed WRITE setSpeed NOTIFY speedChanged)
    Q_PROPERTY(bool autoSummarize READ autoSummarize WRITE setAutoSummarize NOTIFY autoSummarizeChanged)

    // Texts the composer shows.
    Q_PROPERTY(QString stopRecordingHint READ stopRecordingHint CONSTANT)
    Q_PROPERTY(QString dismissHint READ dismissHint CONSTANT)

public:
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

    bool isSpeaking() const { return m_isSpeaking; }
    const std::optional<QString> &speakingMessageID() const { return m_speakingMessageID; }
    const QString &lastSpokenText() const { return m_lastSpokenText; }
    bool isListening() const { return m_isListening; }
    bool isTranscribing() const { return m_isTranscribing; }
    TranscribeStage transcribeStage() const { return m_transcribeStage; }
    int transcribeElapsed() const { return m_transcribeElapsed; }
    int listeningDuration() const { return m_listeningDuration; }
    double inputLevel() const { return m_inputLevel; }
    const QList<double> &levelHistory() const { return m_levelHistory; }
    const QString &liveTranscript() const { return m_liveTranscript; }
    void setLiveTranscript(const QString &text);
    const std::optional<QString> &lastError() const { return m_lastError; }
    void setLastError(const std::optional<QString> &text);
    QString composerState() const { return m_composerState; }

    double speed() const;
    void setSpeed(double speed);
    bool autoSummarize() const;
    void setAutoSummarize(bool on);
    QString stopRecordingHint() const;
    QString dismissHint() const;

    // The recording file of the recording under way, or of the last one that
    // was neither uploaded nor discarded (a stop without a client).
    const QString &recordingPath() const { return m_recordingPath; }
    // Whether the player holds audio of the current read-aloud that has started.
    bool isPlayerActive() const { return m_playerActive; }

    // Reads `text` aloud (nothing happens when it is blank). `messageID` names
    // the chat message for speakingMessageID; only the text and the turn id go
    // to the service; `language` picks the local synthesizer's voice.
    void speak(const QString &text, const std::optional<QString> &messageID, const std::optional<QString> &turnId,
               const QString &language = QStringLiteral("en-IN"));
    // The same for QML: the ids are strings, or null/undefined.
    Q_INVOKABLE void speak(const QString &text, const QVariant &messageID, const QVariant &turnId,
                           const QString &language = QStringLiteral("en-IN"));
    // Ends the read-aloud under way at once, whatever its stage. Not an error.
    Q_INVOKABLE void stopSpeaking();
    // The settings window's voice test: a fixed greeting.
    Q_INVOKABLE void testVoice();

    // Starts recording the default input. Every failure ends in lastError with
    // isListening false. Nothing happens while already recording.
    Q_INVOKABLE void startListening();
    // Ends the recording and, with a client, has it transcribed: a transcript
    // lands in liveTranscript, a failure in lastError. The file is deleted
    // when the transcription ends. Nothing happens unless recording.
    Q_INVOKABLE void stopListeningAndTranscribe();

    // For the composer.
    Q_INVOKABLE QString elapsedText(int seconds) const;
    Q_INVOKABLE QString stageLabel(VoiceService::TranscribeStage stage) const;
    Q_INVOKABLE QString transcribingAccessibleName(int seconds) const;
    Q_INVOKABLE QString mergedDraft(const QString &draft, const QString &transcript) const;

    // Sign-out: stops any read-aloud and any recording, deletes every recording
    // of this user, drops whatever is still in flight and forgets the texts.
    void resetForSignOut();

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
    void speedChanged();
    void autoSummarizeChanged();
    void composerStateChanged();

private:
    QVariant speakingMessageIDValue() const;
    QVariant lastErrorValue() const;
    void setLastErrorVariant(const QVariant &value);
    void setLastErrorValue(const std::optional<QString> &value);
    void setIsListeningValue(bool value);
    void setIsTranscribingValue(bool value);

    void setIsSpeaking(bool value);
    void setSpeakingMessageID(const std::optional<QString> &value);
    void setLastSpokenText(const QString &value);
    void setIsListening(bool value);
    void setIsTranscribing(bool value);
    void setTranscribeStage(TranscribeStage value);
    void setTranscribeElapsed(int value);
    void setListeningDuration(int value);
    void setInputLevel(double value);
    void setLevelHistory(const QList<double> &value);
    void setPlayerActive(bool value);
    void updateComposerState();

    // Read-aloud.
    QCoro::Task<> runReadAloud(quint64 generation, QString text, std::optional<QString> turnId, QString language);
    void fallBackToLocal(quint64 generation);
    void speakLocally(quint64 generation, const QString &text, const QString &language);
    bool isCurrentSpeak(quint64 generation) const { return generation == m_speakGeneration && m_isSpeaking; }
    void onSpeechStarted(quint64 token);
    void onSpeechEnded(quint64 token);
    void onPlaybackStarted(quint64 token, double duration);
    void onPlaybackFinished(quint64 token, double played, double duration);
    void onPlaybackFailed(quint64 token, voice::AudioPlayback::Failure failure, const QString &description);
    void endReadAloud();

    // Dictation.
    void onCaptureData(const QByteArray &bytes);
    void meterBlock(const char *data, qsizetype frames);
    void closeRecording();
    void discardRecording();
    QCoro::Task<> runTranscription(QString path, quint64 generation);
    void finishTranscription(const QString &path);
    QVariant storedSpeed() const;

    QPointer<APIClient> m_api;
    std::unique_ptr<voice::SpeechEngine> m_speech;
    std::unique_ptr<voice::AudioPlayback> m_playback;
    std::unique_ptr<voice::AudioCapture> m_capture;
    voice::RecordingFiles m_files;

    // Read-aloud state.
    bool m_isSpeaking = false;
    std::optional<QString> m_speakingMessageID;
    QString m_lastSpokenText;
    std::optional<QString> m_lastError;
    quint64 m_speakGeneration = 0;
    quint64 m_playbackToken = 0;  // the read-aloud whose audio the player was given; 0: none
    quint64 m_localToken = 0;     // the read-aloud the local synthesizer was given; 0: none
    bool m_playerActive = false;
    QByteArray m_pendingHead;  // the first bytes of the audio being set up, for the failure log line
    QString m_pendingText;     // what the local synthesizer says if the server audio fails
    QString m_pendingLanguage;

    // Dictation state.
    bool m_isListening = false;
    bool m_isTranscribing = false;
    TranscribeStage m_transcribeStage = TranscribeStage::Idle;
    int m_transcribeElapsed = 0;
    int m_listeningDuration = 0;
    double m_inputLevel = 0;
    QList<double> m_levelHistory;
    QString m_liveTranscript;
    QString m_composerState = QStringLiteral("idle");
    std::unique_ptr<voice::WavWriter> m_recording;
    QString m_recordingPath;
    voice::CaptureFormat m_captureFormat;
    QByteArray m_captureCarry;  // captured bytes not yet a whole 1024-frame block
    QTimer m_durationTimer;
    QTimer m_transcribeTimer;
    QTimer m_stageFlipTimer;
    QSet<QString> m_uploading;          // recordings whose transcription is in flight
    quint64 m_transcribeGeneration = 0; // moves on at sign-out: older transcriptions are dropped
};
