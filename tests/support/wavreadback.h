#pragma once

// Reads a WAV file back the way a player walks it: chunk by chunk, each
// declared size leading to the next chunk, until the data chunk.

#include <QByteArray>
#include <QtEndian>

#include <optional>

namespace testwav {

struct WavHeader {
    quint32 riffSize = 0;
    quint16 formatTag = 0;
    quint16 channels = 0;
    quint32 sampleRate = 0;
    quint32 byteRate = 0;
    quint16 blockAlign = 0;
    quint16 bits = 0;
    std::optional<quint16> extraSize;  // cbSize, where the fmt chunk has it
    std::optional<quint32> factFrames;
    quint32 dataSize = 0;
    qsizetype dataOffset = 0;
};

// nullopt when it is not a RIFF/WAVE file, a chunk runs past the end, or there
// is no data chunk.
inline std::optional<WavHeader> parseWav(const QByteArray &wav)
{
    if (wav.size() < 12 || wav.left(4) != "RIFF" || wav.mid(8, 4) != "WAVE")
        return std::nullopt;
    const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(wav.constData() + at); };
    const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(wav.constData() + at); };
    WavHeader h;
    h.riffSize = u32(4);
    qsizetype at = 12;
    while (at + 8 <= wav.size()) {
        const QByteArray id = wav.mid(at, 4);
        const quint32 size = u32(at + 4);
        const qsizetype body = at + 8;
        if (body + qsizetype(size) > wav.size())
            return std::nullopt;
        if (id == "fmt ") {
            if (size < 16)
                return std::nullopt;
            h.formatTag = u16(body);
            h.channels = u16(body + 2);
            h.sampleRate = u32(body + 4);
            h.byteRate = u32(body + 8);
            h.blockAlign = u16(body + 12);
            h.bits = u16(body + 14);
            if (size >= 18)
                h.extraSize = u16(body + 16);
        } else if (id == "fact" && size >= 4) {
            h.factFrames = u32(body);
        } else if (id == "data") {
            h.dataSize = size;
            h.dataOffset = body;
            return h;
        }
        at = body + size + (size & 1);  // chunks are padded to an even size
    }
    return std::nullopt;
}

}  // namespace testwav
