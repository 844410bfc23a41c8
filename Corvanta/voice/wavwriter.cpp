#include "wavwriter.h"

#include <QtEndian>

#include <limits>

namespace voice {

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

QByteArray WavWriter::header(const CaptureFormat &format, quint32 dataBytes)
{
    const bool isFloat = format.sample == CaptureFormat::Sample::Float32;
    const quint16 blockAlign = quint16(format.bytesPerFrame());
    const quint32 fmtSize = isFloat ? 18 : 16;  // a non-PCM format chunk carries cbSize
    QByteArray out;
    out.reserve(58);
    out.append("RIFF");
    const quint32 chunks = 4 + (8 + fmtSize) + (isFloat ? 12 : 0) + 8;
    put32(out, chunks + dataBytes);
    out.append("WAVEfmt ");
    put32(out, fmtSize);
    put16(out, isFloat ? kFormatFloat : kFormatPCM);
    put16(out, quint16(format.channels));
    put32(out, quint32(format.sampleRate));
    put32(out, quint32(format.sampleRate) * blockAlign);
    put16(out, blockAlign);
    put16(out, quint16(format.bytesPerSample() * 8));
    if (isFloat) {
        put16(out, 0);  // cbSize
        out.append("fact");
        put32(out, 4);
        put32(out, blockAlign ? dataBytes / blockAlign : 0);  // frames
    }
    out.append("data");
    put32(out, dataBytes);
    return out;
}

WavWriter::WavWriter(std::unique_ptr<QFile> file, CaptureFormat format) : m_file(std::move(file)), m_format(format)
{
    if (m_file && m_file->isOpen())
        m_headerWritten = m_file->write(header(m_format, 0)) > 0;
    else
        m_file.reset();
}

WavWriter::~WavWriter()
{
    close();
}

QString WavWriter::fileName() const
{
    return m_file ? m_file->fileName() : QString();
}

bool WavWriter::write(const QByteArray &frames)
{
    if (!m_file || !m_headerWritten || frames.isEmpty())
        return false;
    // RIFF sizes are 32-bit: stop growing well before they would wrap.
    if (m_dataBytes + frames.size() > qint64(std::numeric_limits<quint32>::max()) - 64)
        return false;
    const qint64 written = m_file->write(frames);
    if (written != frames.size()) {
        // Keep the file consistent: drop a partial block from the end.
        if (written > 0) {
            const qint64 end = m_file->pos() - written;
            m_file->resize(end);
            m_file->seek(end);
        }
        return false;
    }
    m_dataBytes += written;
    return true;
}

bool WavWriter::close()
{
    if (!m_file)
        return true;
    bool ok = m_headerWritten && m_file->seek(0) &&
              m_file->write(header(m_format, quint32(m_dataBytes))) == header(m_format, 0).size();
    ok = m_file->flush() && ok;
    m_file->close();
    m_file.reset();
    return ok;
}

QByteArray silentClip()
{
    const CaptureFormat format{44100, 1, CaptureFormat::Sample::Int16};
    constexpr quint32 bytes = 4410;
    QByteArray clip = WavWriter::header(format, bytes);
    clip.append(QByteArray(bytes, '\0'));
    return clip;
}

}  // namespace voice
