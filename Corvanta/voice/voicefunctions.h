#pragma once

// The voice service's pure decisions and texts: the microphone level, the
// speaking rates from the "voice.speed" setting, the transcript taken from a
// reply and merged into a draft, the composer's elapsed-time text and labels,
// and what a failed request says in the log.

#include "voiceplatform.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QVariant>

#include <optional>

struct OutcomeState;
struct TranscribeResponse;

namespace voice {

inline constexpr int kHistoryLength = 50;
inline constexpr int kBlockFrames = 1024;
inline const QString kSpeakLanguage = QStringLiteral("en-IN");

// Texts shown to the user through VoiceService::lastError; `reason` follows
// the text's colon.
QString noInputText();                            // "No audio input available"
QString createFailedText(const QString &reason);  // "Failed to create recording: <reason>"
QString engineFailedText(const QString &reason);  // "Audio engine failed: <reason>"
QString emptyTranscriptText();
QString voiceUnavailableText(const QString &reason);  // "Voice unavailable: <reason>"
QString decodeFailedText(const QString &reason);      // "Audio decode failed: <reason>"
// Desktops click where phones tap.
QString unreachableText();
QString stopRecordingHint();
QString dismissHint();
// What the settings window's "Test voice" reads.
QString testGreeting();

// Root mean square of channel 0 of `frames` whole frames (Int16 scaled by 1/32768).
float channelZeroRms(const char *data, qsizetype frames, const CaptureFormat &format);
// 0 below an rms of 0.01; else -40 dBFS..0 dBFS mapped onto 0..1, clamped.
double levelForRms(float rms);

// The speed setting as stored: a number, or anything else (absent, text …).
// Server audio: 1.0 for no positive number, else 2 x speed within 0.5 … 2.0.
double playbackRate(const QVariant &speed);
// Local speech, on the 0..1 scale where 0.5 is normal: the speed when positive, else 0.5.
double localRate(const QVariant &speed);
// Qt's speech rate runs from -1 to 1 with 0 as normal, where ours runs from 0 to
// 1 with 0.5 as normal: shift by 0.5 and double, clamped (0.3 -> -0.4, 0.7 -> 0.4).
double qtSpeechRate(double rate);

// Two lower-case hex digits per byte, no separators ("abc" -> "616263").
QString hexBytes(QByteArrayView bytes);

// The text of a reply: the formatted prompt when present (even empty), else the
// raw transcript, else ""; trimmed.
QString transcriptText(const TranscribeResponse &reply);
// The draft after a transcript: the transcript alone when the draft is blank,
// else the draft, a space and the transcript. An empty transcript changes nothing.
QString mergedDraft(const QString &draft, const QString &transcript);

// The seconds a clock has run, for the log.
double secondsOf(const QElapsedTimer &clock);

// A failed request for the log: the error's kind and status, never a body
// (which may repeat what the user said or had read aloud).
QString logText(const OutcomeState &failed);

// "m:ss" from whole seconds (75 -> "1:15", 3600 -> "60:00").
QString elapsedText(int seconds);
// "Transcribing speech, 3 seconds elapsed".
QString transcribingAccessibleName(int seconds);

}  // namespace voice
