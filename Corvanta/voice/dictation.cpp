/*
 * Carries a recording from the microphone to a transcript. start() opens a file and the capture,
 * whose data signal feeds onCaptureData(); that cuts the bytes into blocks for the file and the
 * level meter. stopAndTranscribe() closes the file and hands its path to the transcribe()
 * coroutine. The path moves from m_recordingPath to m_uploading for the upload, or is added to
 * m_kept when there is no client. reset() ends all of this and raises m_transcribeGeneration, by
 * which a waiting coroutine learns that its result is no longer wanted.
 */
#include "dictation.h"

#include "apiclient.h"
#include "endpoints.h"
#include "outcome.h"
#include "voicefunctions.h"
#include "voicelog.h"
#include "wiretypes.h"

#include <QFile>

namespace voice {

namespace {

QList<double> silentHistory()
{
    return QList<double>(kHistoryLength, 0.0);
}

}  // namespace

Dictation::Dictation(std::unique_ptr<AudioCapture> capture, const QString &recordingFolder, QObject *parent)
    : QObject(parent), m_capture(std::move(capture)), m_files(recordingFolder), m_levelHistory(silentHistory())
{
    connect(m_capture.get(), &AudioCapture::data, this, &Dictation::onCaptureData);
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
    // The step from Uploading to Processing is made by time, not by a report from the upload. With
    // a single upload, a reply within 1.2 s stops this timer first and Processing is skipped.
    m_stageFlipTimer.setInterval(1200);
    m_stageFlipTimer.setSingleShot(true);
    connect(&m_stageFlipTimer, &QTimer::timeout, this, [this] {
        if (m_stage == Stage::Uploading)
            setStage(Stage::Processing);
    });

    // A recording is only ever on disk while this process records or uploads
    // it: whatever a crashed run left behind goes now.
    if (const int removed = m_files.removeOrphans())
        qCInfo(lcVoice, "Removed %d orphaned recording(s)", removed);
}

Dictation::~Dictation()
{
    m_capture->stop();
    m_recording.reset();
    discardRecording();
    removeKept();
}

// ---------------------------------------------------------------------------
// Observed fields: each announces only a change.

#define DICTATION_SETTER(Name, Type, member, signal) \
    void Dictation::Name(Type value)                 \
    {                                                \
        if (member == value)                         \
            return;                                  \
        member = value;                              \
        Q_EMIT signal();                             \
    }

DICTATION_SETTER(setIsListening, bool, m_isListening, isListeningChanged)
DICTATION_SETTER(setIsTranscribing, bool, m_isTranscribing, isTranscribingChanged)
DICTATION_SETTER(setStage, Stage, m_stage, stageChanged)
DICTATION_SETTER(setTranscribeElapsed, int, m_transcribeElapsed, transcribeElapsedChanged)
DICTATION_SETTER(setListeningDuration, int, m_listeningDuration, listeningDurationChanged)
DICTATION_SETTER(setInputLevel, double, m_inputLevel, inputLevelChanged)
DICTATION_SETTER(setLevelHistory, const QList<double> &, m_levelHistory, levelHistoryChanged)
DICTATION_SETTER(setLiveTranscript, const QString &, m_liveTranscript, liveTranscriptChanged)

#undef DICTATION_SETTER

// ---------------------------------------------------------------------------
// Recording

void Dictation::start()
{
    if (m_isListening)
        return;
    // Set before anything can fail, so each early return below has to put it back to false.
    // onCaptureData() drops what arrives while it is unset.
    setIsListening(true);
    setLevelHistory(silentHistory());

    // Asked before a file is created, so that a missing input leaves nothing on disk.
    const CaptureFormat format = m_capture->format();
    if (!format.isValid()) {
        Q_EMIT failed(noInputText());
        setIsListening(false);
        return;
    }

    QString error;
    std::optional<RecordingFiles::Created> created = m_files.create(&error);
    if (!created) {
        Q_EMIT failed(createFailedText(error));
        setIsListening(false);
        return;
    }
    // Noted before the capture starts: if that fails, discardRecording() finds the new file by
    // this path and deletes it.
    m_recordingPath = created->path;
    m_recording = std::make_unique<WavWriter>(std::move(created->file), format);
    m_captureFormat = format;
    m_captureCarry.clear();

    if (const std::optional<QString> failure = m_capture->start()) {
        Q_EMIT failed(engineFailedText(*failure));
        discardRecording();
        setIsListening(false);
        return;
    }
    setListeningDuration(0);
    m_durationTimer.start();
}

// Captured bytes are written and metered in whole blocks, and the rest waits in m_captureCarry for
// the next call. With 16-bit stereo, 4 bytes a frame, a block is 4096 bytes: 10000 bytes give two
// blocks and leave 1808.
void Dictation::onCaptureData(const QByteArray &bytes)
{
    // Nothing is recorded, or metered, unless the recording row is showing.
    if (!m_isListening || !m_recording)
        return;
    m_captureCarry.append(bytes);
    const qsizetype blockBytes = qsizetype(kBlockFrames) * m_captureFormat.bytesPerFrame();
    qsizetype offset = 0;
    while (m_captureCarry.size() - offset >= blockBytes) {
        const char *block = m_captureCarry.constData() + offset;
        // A failed write loses this block from the file; the recording goes on.
        m_recording->write(QByteArray(block, blockBytes));
        meterBlock(block, kBlockFrames);
        offset += blockBytes;
    }
    // Cut once after the loop, because each removal from the front may move the bytes behind it.
    if (offset > 0)
        m_captureCarry.remove(0, offset);
}

// The level comes from channel zero alone. Dropping the oldest entry for each new one keeps the
// history at a constant length. It is edited in place, past setLevelHistory(), and so has to
// signal here.
void Dictation::meterBlock(const char *data, qsizetype frames)
{
    const double level = levelForRms(channelZeroRms(data, frames, m_captureFormat));
    setInputLevel(level);
    if (!m_levelHistory.isEmpty()) {
        m_levelHistory.removeFirst();
        m_levelHistory.append(level);
        Q_EMIT levelHistoryChanged();
    }
}

// Ends the file but keeps m_recordingPath for stopAndTranscribe(). The capture stops first so that
// no block can follow the tail. An incomplete frame is cut off: of 1810 carried bytes at 4 a
// frame, 1808 are written.
void Dictation::closeRecording()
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

// Can be called with or without a recording under way. The writer goes before its file is removed,
// and an empty path means there is nothing to delete.
void Dictation::discardRecording()
{
    m_capture->stop();
    m_recording.reset();
    m_captureCarry.clear();
    if (!m_recordingPath.isEmpty())
        QFile::remove(m_recordingPath);
    m_recordingPath.clear();
}

void Dictation::removeKept()
{
    for (const QString &path : std::as_const(m_kept))
        QFile::remove(path);
    m_kept.clear();
}

// ---------------------------------------------------------------------------
// Transcription

void Dictation::stopAndTranscribe()
{
    if (!m_isListening)
        return;
    closeRecording();
    setIsListening(false);
    setInputLevel(0);
    if (m_recordingPath.isEmpty())
        return;
    // m_kept is needed beside m_recordingPath because the next start() overwrites that path.
    if (!m_api) {
        m_kept.insert(m_recordingPath);  // stays, named by recordingPath(), until sign-out
        return;
    }
    // Moved out of m_recordingPath so that a new recording, or discarding one, cannot touch the
    // file being uploaded.
    const QString path = std::exchange(m_recordingPath, QString());

    m_uploading.insert(path);
    setIsTranscribing(true);
    setStage(Stage::Uploading);
    setTranscribeElapsed(0);
    m_transcribeTimer.start();
    m_stageFlipTimer.start();
    transcribe(path, m_transcribeGeneration);
}

// Returns to the caller at the co_await and resumes once the outcome is in. The path is taken by
// value because the coroutine outlives the call. generation is the count when the upload began;
// reset() raises the member, so the two differ after a sign-out.
QCoro::Task<> Dictation::transcribe(QString path, quint64 generation)
{
    QElapsedTimer clock;
    clock.start();
    const auto done = co_await outcomeOf(*m_api, this, Endpoints::transcribe(*m_api, path));
    // The recording has served its purpose, whatever came back.
    QFile::remove(path);
    if (!done.current || generation != m_transcribeGeneration)
        co_return;  // signed out meanwhile: nothing of it reaches the next user

    if (done.reply) {
        const QString text = transcriptText(*done.reply);
        if (!text.isEmpty()) {
            qCInfo(lcVoice, "Transcription succeeded in %.*fs, %lld chars", 2, secondsOf(clock),
                   qlonglong(text.size()));
            setLiveTranscript(text);
        } else {
            qCInfo(lcVoice, "Transcription returned empty after %.*fs", 2, secondsOf(clock));
            Q_EMIT failed(emptyTranscriptText());
        }
    } else {
        qCCritical(lcVoice, "Transcription failed after %.*fs: %s", 2, secondsOf(clock), qUtf8Printable(logText(done)));
        Q_EMIT failed(unreachableText());
    }
    finishTranscription(path);
}

void Dictation::finishTranscription(const QString &path)
{
    m_uploading.remove(path);
    // Two transcriptions may overlap: the state returns to idle with the last.
    if (!m_uploading.isEmpty())
        return;
    setIsTranscribing(false);
    setStage(Stage::Idle);
    m_transcribeTimer.stop();
    m_stageFlipTimer.stop();
}

// Also clears the observed fields for the next user. Transcriptions in flight are not awaited:
// they resume later, see the newer generation and return before finishTranscription(), so they
// cannot disturb uploads begun since.
void Dictation::reset()
{
    if (m_isListening) {
        m_durationTimer.stop();
        setIsListening(false);
    }
    discardRecording();
    removeKept();
    ++m_transcribeGeneration;
    for (const QString &path : std::as_const(m_uploading))
        QFile::remove(path);
    m_uploading.clear();
    m_transcribeTimer.stop();
    m_stageFlipTimer.stop();
    setIsTranscribing(false);
    setStage(Stage::Idle);
    setTranscribeElapsed(0);
    setListeningDuration(0);
    setInputLevel(0);
    setLevelHistory(silentHistory());
    setLiveTranscript(QString());
}

}  // namespace voice
