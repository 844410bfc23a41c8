#include "completionsound.h"

#include <QAudioDevice>
#include <QDir>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTemporaryFile>
#include <QUrl>
#include <QtEndian>

#include <cmath>
#include <numbers>

namespace {

void appendLE16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void appendLE32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

}  // namespace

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
            const double envelope = std::min(1.0, u / 0.004) * std::exp(-u * 7.0);
            const double phase = 2 * std::numbers::pi * note.hz * u;
            sample += envelope * (std::sin(phase) + 0.25 * std::sin(2 * phase));
        }
        const double fadeOut = std::min(1.0, (seconds - t) / 0.02);
        appendLE16(pcm, quint16(qint16(std::lround(sample * fadeOut * 0.3 * 32767))));
    }

    QByteArray wav;
    wav.reserve(44 + pcm.size());
    wav.append("RIFF");
    appendLE32(wav, quint32(36 + pcm.size()));
    wav.append("WAVEfmt ");
    appendLE32(wav, 16);        // fmt chunk size
    appendLE16(wav, 1);         // PCM
    appendLE16(wav, 1);         // mono
    appendLE32(wav, rate);      // sample rate
    appendLE32(wav, rate * 2);  // byte rate
    appendLE16(wav, 2);         // block align
    appendLE16(wav, 16);        // bits per sample
    wav.append("data");
    appendLE32(wav, quint32(pcm.size()));
    wav.append(pcm);
    return wav;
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
            m_file.reset();
            return;
        }
        m_effect = std::make_unique<QSoundEffect>();
        m_effect->setSource(QUrl::fromLocalFile(m_file->fileName()));
        m_effect->setVolume(0.6f);
    }
    m_effect->play();
}
