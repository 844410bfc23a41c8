/*
 * Synthesises a two-note chime sample by sample, wraps it as a WAV file and plays it through
 * QSoundEffect. The first play that finds an audio output writes the sound to a temporary file,
 * since the effect takes its source as a URL. Later plays reuse both.
 */
#include "completionsound.h"

#include "wavheader.h"

#include <QAudioDevice>
#include <QDir>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTemporaryFile>
#include <QUrl>
#include <QtEndian>

#include <cmath>
#include <numbers>

QByteArray completionChimeWav()
{
    constexpr int rate = 44100;
    constexpr double seconds = 0.6;
    constexpr int frames = int(rate * seconds);
    // Two bell-like notes (E6, then B6 a little later), each with a soft attack
    // and an exponential decay, plus a quiet octave partial for brightness.
    struct Note {
        double hz;
        double start;
    };
    constexpr Note notes[] = {{1318.51, 0.0}, {1975.53, 0.12}};

    QByteArray pcm;
    pcm.reserve(frames * 2);
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        double sample = 0;
        for (const Note &note : notes) {
            const double u = t - note.start;
            if (u < 0)
                continue;
            // A 4 ms linear attack, then the decay: 0.1 s into a note the level is about 0.50.
            const double envelope = std::min(1.0, u / 0.004) * std::exp(-u * 7.0);
            const double phase = 2 * std::numbers::pi * note.hz * u;
            sample += envelope * (std::sin(phase) + 0.25 * std::sin(2 * phase));
        }
        const double fadeOut = std::min(1.0, (seconds - t) / 0.02);
        char sample16[2];
        // Two notes peak below 1.25 each, so the sum times 0.3 stays under 0.75 and fits 16 bits.
        qToLittleEndian(qint16(std::lround(sample * fadeOut * 0.3 * 32767)), sample16);
        pcm.append(sample16, 2);
    }
    return wav::file({rate, 1, wav::Format::Sample::Int16}, pcm);
}

CompletionSound::CompletionSound() = default;
CompletionSound::~CompletionSound() = default;

void CompletionSound::play()
{
    if (QMediaDevices::audioOutputs().isEmpty())
        return;
    if (!m_effect) {
        m_file = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("corvanta-chime-XXXXXX.wav")));
        if (!m_file->open() || m_file->write(completionChimeWav()) < 0 || !m_file->flush()) {
            // With m_effect still null, the next play starts over with a new file.
            m_file.reset();
            return;
        }
        m_effect = std::make_unique<QSoundEffect>();
        m_effect->setSource(QUrl::fromLocalFile(m_file->fileName()));
        m_effect->setVolume(0.6f);
    }
    m_effect->play();
}
