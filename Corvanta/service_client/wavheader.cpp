/*
 * Builds a little-endian RIFF/WAVE header in memory, field by field, and file() puts the samples
 * behind it.
 */
#include "wavheader.h"

#include <QtEndian>

namespace wav {

namespace {

void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

constexpr quint16 kFormatPCM = 1;
constexpr quint16 kFormatFloat = 3;

}  // namespace

QByteArray header(const Format &format, quint32 dataBytes)
{
    const bool isFloat = format.sample == Format::Sample::Float32;
    const quint16 blockAlign = quint16(format.bytesPerFrame());
    const quint32 fmtSize = isFloat ? 18 : 16;  // a non-PCM format chunk carries cbSize
    QByteArray out;
    out.reserve(58);
    out.append("RIFF");
    // The RIFF size counts what follows its own 8 bytes: 4 + 24 + 8 = 36 for PCM and 4 + 26 + 12 +
    // 8 = 50 for float, plus the data.
    const quint32 chunks = 4 + (8 + fmtSize) + (isFloat ? 12 : 0) + 8;
    put32(out, chunks + dataBytes);
    out.append("WAVEfmt ");
    put32(out, fmtSize);
    put16(out, isFloat ? kFormatFloat : kFormatPCM);
    put16(out, quint16(format.channels));
    put32(out, quint32(format.sampleRate));
    // Bytes per second: 48000 Hz stereo Int16 gives 48000 * 4 = 192000.
    put32(out, quint32(format.sampleRate) * blockAlign);
    put16(out, blockAlign);
    put16(out, quint16(format.bytesPerSample() * 8));
    if (isFloat) {
        put16(out, 0);  // cbSize
        out.append("fact");
        put32(out, 4);
        // Stereo float has 8 bytes a frame, so 800 bytes are 100 frames; zero channels give 0
        // instead of a division by zero.
        put32(out, blockAlign ? dataBytes / blockAlign : 0);  // frames
    }
    out.append("data");
    put32(out, dataBytes);
    return out;
}

QByteArray file(const Format &format, const QByteArray &samples)
{
    return header(format, quint32(samples.size())) + samples;
}

}  // namespace wav
