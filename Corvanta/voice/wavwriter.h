#pragma once

// A WAV file written as audio is captured: the header (wav::header(),
// wavheader.h) goes out first with sizes of zero and is patched with the real
// sizes on close(), so a recording that is cut short still leaves a file whose
// header matches what it holds.
//
//     WavWriter writer(std::move(file), format);   // an open, empty file
//     writer.write(bytes);                         // whole frames
//     writer.close();

#include "voiceplatform.h"

#include <QByteArray>
#include <QFile>

#include <memory>

namespace voice {

class WavWriter {
public:
    WavWriter(std::unique_ptr<QFile> file, CaptureFormat format);
    ~WavWriter();  // closes
    WavWriter(const WavWriter &) = delete;
    WavWriter &operator=(const WavWriter &) = delete;

    bool isOpen() const { return m_file != nullptr; }
    QString fileName() const;
    // Appends whole frames; false (and nothing counted) when the write fails.
    bool write(const QByteArray &frames);
    // Patches the sizes into the header and closes the file. False when that fails.
    bool close();
    qint64 dataBytes() const { return m_dataBytes; }

private:
    std::unique_ptr<QFile> m_file;
    CaptureFormat m_format;
    qint64 m_dataBytes = 0;
    bool m_headerWritten = false;
};

// 50 ms of silence, 44100 Hz mono 16-bit PCM: 44 bytes of header, 4410 zero bytes.
QByteArray silentClip();

}  // namespace voice
