/*
 * Holds the stateless arithmetic and wording of the voice code: levels of captured sound, speed
 * settings turned into engine rates, transcripts merged into drafts, and texts for the user and
 * the log. playbackRate() and localRate() read the same stored setting through number() but answer
 * on different scales, and qtSpeechRate() converts the second scale further.
 */
#include "voicefunctions.h"

#include "apierror.h"
#include "outcome.h"
#include "wiretypes.h"

#include <QCoreApplication>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace voice {

// The caller must supply a full frame of bytes for each of `frames`. Only the first sample of a
// frame is read.
float channelZeroRms(const char *data, qsizetype frames, const CaptureFormat &format)
{
    if (frames <= 0 || !format.isValid())
        return 0.f;
    const int stride = format.bytesPerFrame();
    float sum = 0.f;
    for (qsizetype i = 0; i < frames; ++i) {
        const char *sample = data + i * stride;
        float value;
        if (format.sample == CaptureFormat::Sample::Int16)
            value = float(qFromLittleEndian<qint16>(sample)) / 32768.f;
        else
            value = qFromLittleEndian<float>(sample);
        sum += value * value;
    }
    return std::sqrt(sum / float(frames));
}

double levelForRms(float rms)
{
    // Written as a negation so that NaN gives 0 as well.
    if (!(rms >= 0.01f))
        return 0.0;
    // Maps -40 dB to 0 and 0 dB to 1: an rms of 0.1 is -20 dB and gives 0.5. Louder input is
    // clamped to 1.
    const double level = (20.0 * std::log10(double(rms)) + 40.0) / 40.0;
    return std::clamp(level, 0.0, 1.0);
}

namespace {

// Accepts only numeric types, so a string such as "0.5" or a bool counts as no number, although
// QVariant could convert it. Infinity and NaN are refused too.
std::optional<double> number(const QVariant &value)
{
    switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong: {
            const double d = value.toDouble();
            return std::isfinite(d) ? std::optional(d) : std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

double playbackRate(const QVariant &speed)
{
    const std::optional<double> s = number(speed);
    if (!s || *s <= 0)
        return 1.0;
    // A setting of 0.5 is normal speed, 1.0. The result stays within 0.5 to 2: 0.2 gives 0.4 and
    // is raised to 0.5, 1.5 gives 3 and is cut to 2.
    const double r = 2 * *s;
    return r < 0.5 ? 0.5 : std::min(r, 2.0);
}

// Falls back to 0.5, which qtSpeechRate() turns into 0, matching the normal speed playbackRate()
// falls back to.
double localRate(const QVariant &speed)
{
    const std::optional<double> s = number(speed);
    return s && *s > 0 ? *s : 0.5;
}

double qtSpeechRate(double rate)
{
    // Centres the scale on 0.5: 0.25 becomes -0.5, and 1.0 or more becomes 1.
    return std::clamp((rate - 0.5) * 2.0, -1.0, 1.0);
}

QString hexBytes(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.toByteArray().toHex());
}

QString transcriptText(const TranscribeResponse &reply)
{
    // A formatted prompt wins whenever it is present, even if trimming leaves it empty.
    if (reply.formattedPrompt)
        return reply.formattedPrompt->trimmed();
    if (reply.rawTranscript)
        return reply.rawTranscript->trimmed();
    return {};
}

QString mergedDraft(const QString &draft, const QString &transcript)
{
    // Expects a trimmed transcript, as transcriptText() returns; one made only of spaces would be
    // appended.
    if (transcript.isEmpty())
        return draft;
    if (draft.trimmed().isEmpty())
        return transcript;
    return draft + QLatin1Char(' ') + transcript;
}

QString elapsedText(int seconds)
{
    // Negative input shows as 0:00. Seconds are padded and minutes are not, so 5 gives 0:05, 75
    // gives 1:15 and an hour 60:00.
    const int n = std::max(seconds, 0);
    return QStringLiteral("%1:%2").arg(n / 60).arg(n % 60, 2, 10, QLatin1Char('0'));
}

QString noInputText()
{
    return QCoreApplication::translate("Voice", "No audio input available");
}

QString createFailedText(const QString &reason)
{
    return QCoreApplication::translate("Voice", "Failed to create recording: %1").arg(reason);
}

QString engineFailedText(const QString &reason)
{
    return QCoreApplication::translate("Voice", "Audio engine failed: %1").arg(reason);
}

QString emptyTranscriptText()
{
    return QCoreApplication::translate("Voice", "Couldn't make out any words \u2014 try again.");
}

QString voiceUnavailableText(const QString &reason)
{
    return QCoreApplication::translate("Voice", "Voice unavailable: %1").arg(reason);
}

QString decodeFailedText(const QString &reason)
{
    return QCoreApplication::translate("Voice", "Audio decode failed: %1").arg(reason);
}

QString unreachableText()
{
    return QCoreApplication::translate("Voice", "Couldn't reach the voice server. Click mic to try again.");
}

QString stopRecordingHint()
{
    return QCoreApplication::translate("Voice", "Click stop to end recording");
}

QString dismissHint()
{
    return QCoreApplication::translate("Voice", "Click to dismiss");
}

QString testGreeting()
{
    return QCoreApplication::translate(
        "Voice", "Hello, I'm Corvanta. This is how your answers will sound when I read them aloud.");
}

QString transcribingAccessibleName(int seconds)
{
    return QCoreApplication::translate("Voice", "Transcribing speech, %1 seconds elapsed").arg(seconds);
}

// The clock must have been started.
double secondsOf(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e9;
}

// An HTTP failure is logged by its status alone and a decoding failure by a fixed phrase; other
// kinds use the failure text itself.
QString logText(const OutcomeState &failed)
{
    if (failed.errorKind == APIError::Kind::HttpStatus)
        return QStringLiteral("HTTP %1").arg(failed.httpStatus);
    if (failed.errorKind == APIError::Kind::Decoding)
        return QStringLiteral("Decoding failed");
    return failed.failure;
}

}  // namespace voice
