#pragma once

// Scripted stand-ins for the voice platform: they record what the service asks
// of them and send their signals only when a test says so (or, for playback,
// at once when told to start or fail by itself).

#include "voiceplatform.h"

#include <QList>
#include <QTimer>

#include <cmath>
#include <numbers>

class FakeSpeechEngine : public voice::SpeechEngine {
public:
    struct Utterance {
        quint64 token = 0;
        QString text;
        QString language;
        double rate = 0;
    };
    QList<Utterance> said;
    int stops = 0;
    quint64 current = 0;

    void say(quint64 token, const QString &text, const QString &language, double rate) override
    {
        current = token;
        said.append({token, text, language, rate});
    }
    void stop() override
    {
        ++stops;
        current = 0;
    }
    bool isSpeaking() const override { return current != 0; }

    void emitStarted(quint64 token) { Q_EMIT started(token); }
    void emitFinished(quint64 token) { Q_EMIT finished(token); }
    void emitCancelled(quint64 token) { Q_EMIT cancelled(token); }
    void emitFailed(quint64 token, const QString &reason) { Q_EMIT failed(token, reason); }
};

class FakeAudioPlayback : public voice::AudioPlayback {
public:
    enum class Mode { Manual, StartAtOnce, FailToLoad };
    struct Clip {
        quint64 token = 0;
        QByteArray audio;
        double rate = 0;
    };
    Mode mode = Mode::Manual;
    QString loadFailure = QStringLiteral("not audio");  // what FailToLoad says
    QList<Clip> played;
    int stops = 0;
    int prewarms = 0;
    quint64 current = 0;  // the clip set up and not stopped

    void play(quint64 token, const QByteArray &audio, double rate) override
    {
        current = token;
        played.append({token, audio, rate});
        if (mode == Mode::StartAtOnce)
            QTimer::singleShot(0, this, [this, token] { Q_EMIT started(token, 2.5); });
        else if (mode == Mode::FailToLoad)
            QTimer::singleShot(0, this, [this, token] { Q_EMIT failed(token, Failure::Load, loadFailure); });
    }
    void stop() override
    {
        ++stops;
        current = 0;
    }
    void prewarm(const QByteArray &) override { ++prewarms; }

    void emitStarted(quint64 token) { Q_EMIT started(token, 2.5); }
    void emitFinished(quint64 token) { Q_EMIT finished(token, 2.5, 2.5); }
    void emitFailed(quint64 token, Failure failure, const QString &text) { Q_EMIT failed(token, failure, text); }
};

class FakeAudioCapture : public voice::AudioCapture {
public:
    voice::CaptureFormat captureFormat{48000, 1, voice::CaptureFormat::Sample::Int16};
    std::optional<QString> startFailure;
    bool running = false;
    int starts = 0;

    voice::CaptureFormat format() const override { return captureFormat; }
    std::optional<QString> start() override
    {
        ++starts;
        if (startFailure)
            return startFailure;
        running = true;
        return std::nullopt;
    }
    void stop() override { running = false; }

    // Delivers bytes as the device would (only while running).
    void deliver(const QByteArray &bytes)
    {
        if (running)
            Q_EMIT data(bytes);
    }
};

// Interleaved frames of a signal in a format: channel 0 carries `sample(i)`,
// any other channel carries silence.
template <class Signal>
QByteArray frames(const voice::CaptureFormat &format, int count, Signal sample)
{
    QByteArray out;
    out.reserve(count * format.bytesPerFrame());
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < format.channels; ++c) {
            const double v = c == 0 ? sample(i) : 0.0;
            if (format.sample == voice::CaptureFormat::Sample::Int16) {
                const qint16 s = qint16(std::clamp(std::lround(v * 32768.0), -32768L, 32767L));
                out.append(reinterpret_cast<const char *>(&s), 2);
            } else {
                const float f = float(v);
                out.append(reinterpret_cast<const char *>(&f), 4);
            }
        }
    }
    return out;
}

inline double sineOfRms(int i, double rms)
{
    // A sine of amplitude a has an rms of a / sqrt(2); 480 Hz at 48 kHz repeats every 100 samples.
    return rms * std::numbers::sqrt2 * std::sin(2 * std::numbers::pi * i / 100.0);
}
