#pragma once

// Dictation: VoiceService's recording of the microphone. It records into a
// private WAV file while metering each block of 1024 frames for the waveform,
// and on stop has the recording transcribed by the service
// (POST /api/voice/transcribe) for the composer's draft. A failure reaches
// the user through failed().
//
// Every recording of the run is on disk only until it has been transcribed;
// one stopped without a client stays until sign-out (or the next start, or
// this object's end), which deletes every recording it made.

#include "apiclient.h"
#include "recordingfiles.h"
#include "voiceplatform.h"
#include "wavwriter.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <memory>

namespace voice {

class Dictation : public QObject {
    Q_OBJECT
public:
    enum class Stage { Idle, Uploading, Processing };

    Dictation(std::unique_ptr<AudioCapture> capture, const QString &recordingFolder, QObject *parent = nullptr);
    ~Dictation() override;

    void setApi(APIClient *api) { m_api = api; }

    bool isListening() const { return m_isListening; }
    bool isTranscribing() const { return m_isTranscribing; }
    Stage stage() const { return m_stage; }
    int transcribeElapsed() const { return m_transcribeElapsed; }
    int listeningDuration() const { return m_listeningDuration; }
    double inputLevel() const { return m_inputLevel; }
    const QList<double> &levelHistory() const { return m_levelHistory; }
    const QString &liveTranscript() const { return m_liveTranscript; }
    void setLiveTranscript(const QString &text);
    // The recording under way, or the last one stopped without a client.
    const QString &recordingPath() const { return m_recordingPath; }

    // See VoiceService::startListening and stopListeningAndTranscribe.
    void start();
    void stopAndTranscribe();
    // Sign-out: stops recording, deletes every recording of the run, drops the
    // transcriptions in flight and forgets the transcript.
    void reset();

Q_SIGNALS:
    void isListeningChanged();
    void isTranscribingChanged();
    void stageChanged();
    void transcribeElapsedChanged();
    void listeningDurationChanged();
    void inputLevelChanged();
    void levelHistoryChanged();
    void liveTranscriptChanged();
    // Dictation went wrong: the text for the user.
    void failed(const QString &text);

private:
    void setIsListening(bool value);
    void setIsTranscribing(bool value);
    void setStage(Stage value);
    void setTranscribeElapsed(int value);
    void setListeningDuration(int value);
    void setInputLevel(double value);
    void setLevelHistory(const QList<double> &value);

    void onCaptureData(const QByteArray &bytes);
    void meterBlock(const char *data, qsizetype frames);
    void closeRecording();
    void discardRecording();
    void removeKept();
    QCoro::Task<> transcribe(QString path, quint64 generation);
    void finishTranscription(const QString &path);

    QPointer<APIClient> m_api;
    std::unique_ptr<AudioCapture> m_capture;
    RecordingFiles m_files;

    bool m_isListening = false;
    bool m_isTranscribing = false;
    Stage m_stage = Stage::Idle;
    int m_transcribeElapsed = 0;
    int m_listeningDuration = 0;
    double m_inputLevel = 0;
    QList<double> m_levelHistory;
    QString m_liveTranscript;
    std::unique_ptr<WavWriter> m_recording;
    QString m_recordingPath;
    QSet<QString> m_kept;  // recordings stopped without a client, each still on disk
    CaptureFormat m_captureFormat;
    QByteArray m_captureCarry;  // captured bytes not yet a whole 1024-frame block
    QTimer m_durationTimer;
    QTimer m_transcribeTimer;
    QTimer m_stageFlipTimer;
    QSet<QString> m_uploading;           // recordings whose transcription is in flight
    quint64 m_transcribeGeneration = 0;  // moves on at sign-out: older transcriptions are dropped
};

}  // namespace voice
