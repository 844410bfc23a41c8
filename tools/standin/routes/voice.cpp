// Transcription of a recorded question, and read-aloud.
#include "demoservice.h"
#include "demostate.h"
#include "wavheader.h"

#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace demo {

namespace {

constexpr int kRate = 22050;
constexpr double kMaxSeconds = 8.0;

// A WAV (22050 Hz, mono, 16-bit PCM) that murmurs `text` the way speech sounds
// from another room: one voiced syllable per word, the pitch falling across a
// sentence, pauses at punctuation. Up to 8 seconds.
QByteArray spokenWav(const QString &text)
{
    std::vector<double> samples;
    const auto silence = [&](double seconds) { samples.resize(samples.size() + size_t(seconds * kRate), 0.0); };
    const QStringList words = text.simplified().split(u' ', Qt::SkipEmptyParts);
    silence(0.08);
    double phase = 0;
    int inSentence = 0;
    for (const QString &word : words) {
        if (double(samples.size()) / kRate > kMaxSeconds - 0.5)
            break;
        // Longer words take longer; the pitch falls across a sentence.
        const double length = std::clamp(0.07 + 0.035 * word.size(), 0.09, 0.34);
        const double pitch = 165.0 - 6.0 * std::min(inSentence, 8) + (word.size() % 3) * 7.0;
        const int n = int(length * kRate);
        for (int i = 0; i < n; ++i) {
            const double t = double(i) / n;
            const double envelope =
                std::sin(std::numbers::pi * t) * (0.8 + 0.2 * std::sin(2 * std::numbers::pi * 3 * t));
            const double f0 = pitch * (1.0 + 0.06 * std::sin(std::numbers::pi * t));
            phase += 2 * std::numbers::pi * f0 / kRate;
            // A few harmonics, weighted like a vowel's first formants.
            double v = 0;
            const double weights[] = {1.0, 0.7, 0.45, 0.5, 0.3, 0.15};
            for (int h = 0; h < 6; ++h)
                v += weights[h] * std::sin((h + 1) * phase);
            samples.push_back(0.12 * envelope * v);
        }
        ++inSentence;
        const QChar last = word.back();
        if (last == u'.' || last == u'?' || last == u'!') {
            silence(0.32);
            inSentence = 0;
        } else if (last == u',' || last == u';' || last == u':') {
            silence(0.18);
        } else {
            silence(0.06);
        }
    }
    silence(0.1);

    QByteArray pcm;
    pcm.reserve(qsizetype(samples.size()) * 2);
    for (double v : samples) {
        char sample[2];
        qToLittleEndian(qint16(std::lround(std::clamp(v, -1.0, 1.0) * 32767)), sample);
        pcm.append(sample, 2);
    }

    return wav::file({kRate, 1, wav::Format::Sample::Int16}, pcm);
}

}  // namespace

void voice(State &demo)
{
    const QJsonObject transcription = demo.load(QStringLiteral("voice")).value("transcription").toObject();

    demo.routeSignedIn("POST", QStringLiteral("/api/voice/transcribe"), [transcription](const Request &r) {
        if (!r.part("audio"))
            return error(400, "missing_audio", "Attach the recording as the form field \"audio\"");
        return json(transcription);
    });

    // Audio that plays for about as long as reading the text would take.
    demo.routeSignedIn("POST", QStringLiteral("/api/voice/speak"), [](const Request &r) {
        const QString text = r.json().object().value("text").toString().simplified().left(500);
        return Reply::raw(spokenWav(text), "audio/wav").withHeader("X-Spoken-Text", text.toUtf8());
    });
}

}  // namespace demo
