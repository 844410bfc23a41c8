#pragma once

// The header of a WAV file, for every sound the app makes or records (the
// completion chime, voice recordings) and the spoken answers of the stand-in
// service. Int16 samples make a PCM file; Float32 samples an IEEE-float file,
// with the "fact" chunk such files carry.
//
//     QByteArray wav = wav::header(format, quint32(samples.size())) + samples;
//     QByteArray wav = wav::file(format, samples);   // the same, in one call

#include <QByteArray>
#include <QtGlobal>

namespace wav {

// The sample layout: interleaved frames of `channels` samples, each a signed
// 16-bit integer or a 32-bit float, little-endian.
struct Format {
    enum class Sample { Int16, Float32 };
    int sampleRate = 0;
    int channels = 0;
    Sample sample = Sample::Int16;

    bool isValid() const { return sampleRate > 0 && channels > 0; }
    int bytesPerSample() const { return sample == Sample::Int16 ? 2 : 4; }
    int bytesPerFrame() const { return bytesPerSample() * channels; }
    bool operator==(const Format &) const = default;
};

// The header for `dataBytes` of audio in `format` (44 bytes for PCM, 58 for
// float). The data chunk follows it directly.
QByteArray header(const Format &format, quint32 dataBytes);
// A whole file: the header, then `samples` (whole frames).
QByteArray file(const Format &format, const QByteArray &samples);

}  // namespace wav
