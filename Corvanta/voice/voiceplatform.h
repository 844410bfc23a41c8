#pragma once

// The three platform pieces the voice service stands on, each a small
// interface with a Qt adapter (qtvoiceadapters.h) and a scripted fake in the
// tests:
//
//   SpeechEngine   the local speech synthesizer
//   AudioPlayback  plays the service's audio bytes from memory
//   AudioCapture   the default microphone, as raw interleaved samples
//
// Every call and every signal happens on the main thread. Each utterance and
// each clip carries a token chosen by the caller, and every signal names the
// token it concerns, so that a late signal of an earlier read-aloud can never
// be mistaken for the current one. After stop(), or after a new say()/play(),
// an implementation makes no more sound for the earlier token.

#include "wavheader.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

namespace voice {

class SpeechEngine : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Speaks `text` in the voice for `language` ("en-IN"; else en-US; else the
    // engine's default) at `rate`, 0 (slowest) to 1 (fastest), 0.5 being the
    // engine's normal speed. Whatever was being spoken stops first.
    virtual void say(quint64 token, const QString &text, const QString &language, double rate) = 0;
    // Stops at once, mid-word.
    virtual void stop() = 0;
    virtual bool isSpeaking() const = 0;

Q_SIGNALS:
    void started(quint64 token);
    void finished(quint64 token);                       // spoken to the end (or given up by the engine)
    void cancelled(quint64 token);                      // stopped before the end
    void failed(quint64 token, const QString &reason);  // could not speak at all
};

class AudioPlayback : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    enum class Failure {
        Load,      // the bytes could not be decoded or playback could not start
        Playback,  // decoding failed after playback had started
    };
    Q_ENUM(Failure)

    // Decodes `audio` (any container the platform reads: WAV, MP3, Ogg …) and
    // plays it at `rate` (1 is normal speed). Asynchronous: either started()
    // or failed(Load) follows; after started(), finished() or failed(Playback).
    // Whatever was playing stops first.
    virtual void play(quint64 token, const QByteArray &audio, double rate) = 0;
    // Stops at once, also while the clip is still being set up.
    virtual void stop() = 0;
    // Plays `clip` once at volume 0, so that the audio output is open before the
    // first read-aloud; prewarmed() follows. Never touches play()'s clip.
    virtual void prewarm(const QByteArray &clip) = 0;

Q_SIGNALS:
    void started(quint64 token, double durationSeconds);
    void finished(quint64 token, double playedSeconds, double durationSeconds);  // end of media, never a stop
    void failed(quint64 token, voice::AudioPlayback::Failure failure, const QString &description);
    void prewarmed(bool ok, double seconds);
};

// The sample layout of captured audio (interleaved frames of signed 16-bit or
// 32-bit float samples, little-endian): the layout a WAV file records.
using CaptureFormat = wav::Format;

class AudioCapture : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The format the default input will deliver; not valid (no rate or no
    // channels) when there is no usable input.
    virtual CaptureFormat format() const = 0;
    // Starts capturing in format(). Returns the reason when it cannot start.
    virtual std::optional<QString> start() = 0;
    // Stops; no data() follows.
    virtual void stop() = 0;

Q_SIGNALS:
    // Captured bytes, whole frames, in no particular block size.
    void data(const QByteArray &frames);
};

}  // namespace voice
