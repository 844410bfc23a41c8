#pragma once

// The sound that ends a long research turn: a short chime of our own, made in
// code, played with QSoundEffect. Nothing plays when there is no audio output.

#include <QByteArray>

#include <memory>

class QSoundEffect;
class QTemporaryFile;

// A two-note chime as a complete WAV file (16-bit mono PCM, 44.1 kHz, ~0.6 s).
QByteArray completionChimeWav();

class CompletionSound {
public:
    CompletionSound();
    ~CompletionSound();
    void play();

private:
    std::unique_ptr<QTemporaryFile> m_file;
    std::unique_ptr<QSoundEffect> m_effect;
};
