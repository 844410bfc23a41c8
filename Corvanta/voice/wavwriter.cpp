/*
 * Streams captured audio into a WAV file whose sizes are known only at the end. m_dataBytes counts
 * just the blocks written whole, and close() writes the header again from that count.
 */
#include "wavwriter.h"

#include <limits>

namespace voice {

WavWriter::WavWriter(std::unique_ptr<QFile> file, CaptureFormat format) : m_file(std::move(file)), m_format(format)
{
    // A file that is not open is dropped, so isOpen() is false and each write() fails.
    if (m_file && m_file->isOpen())
        m_headerWritten = m_file->write(wav::header(m_format, 0)) > 0;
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
            // pos() is already past the partial block, so subtracting it gives the last good end.
            // The seek is needed because resizing does not move the write position back.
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
    // Closing twice is harmless, so the destructor may follow an explicit close().
    if (!m_file)
        return true;
    bool ok = m_headerWritten && m_file->seek(0) &&
              m_file->write(wav::header(m_format, quint32(m_dataBytes))) == wav::header(m_format, 0).size();
    // flush() stands first so that it runs even when patching the header failed.
    ok = m_file->flush() && ok;
    m_file->close();
    m_file.reset();
    return ok;
}

QByteArray silentClip()
{
    const CaptureFormat format{44100, 1, CaptureFormat::Sample::Int16};
    constexpr quint32 bytes = 4410;
    return wav::file(format, QByteArray(bytes, '\0'));
}

}  // namespace voice
