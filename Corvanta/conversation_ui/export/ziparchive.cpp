#include "ziparchive.h"

#include <QDateTime>
#include <QtEndian>

#include <algorithm>

namespace {

constexpr quint32 kLocalHeader = 0x04034b50;
constexpr quint32 kCentralHeader = 0x02014b50;
constexpr quint32 kEndOfDirectory = 0x06054b50;
constexpr qsizetype kLocalHeaderSize = 30;

void put16(QByteArray &out, quint16 value)
{
    const quint16 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&le), 2);
}

void put32(QByteArray &out, quint32 value)
{
    const quint32 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&le), 4);
}

// The CRC of `bytes` on from `from` (zlib's crc32 of a null pointer starts
// a CRC anew, so no bytes leave it as it is).
quint32 crc(quint32 from, QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return from;
    return quint32(crc32_z(from, reinterpret_cast<const Bytef *>(bytes.data()), z_size_t(bytes.size())));
}

}  // namespace

ZipArchive::ZipArchive(quint64 limit) : m_limit(std::min(limit, kLimit))
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    m_dosDate = quint16(((std::max(date.year(), 1980) - 1980) << 9) | (date.month() << 5) | date.day());
    m_dosTime = quint16((time.hour() << 11) | (time.minute() << 5) | (time.second() / 2));
}

ZipArchive::~ZipArchive()
{
    if (m_open)
        deflateEnd(&m_stream);
}

bool ZipArchive::fail()
{
    if (m_open)
        deflateEnd(&m_stream);
    m_open = false;
    m_failed = true;
    m_archive.clear();
    m_entries.clear();
    return false;
}

// Whether the archive can grow to `size` bytes: below its limit, as a size
// of 0xFFFFFFFF is a ZIP64 marker.
bool ZipArchive::fits(quint64 size)
{
    if (size < m_limit)
        return true;
    m_tooLarge = true;
    return fail();
}

// Whether one more entry can be added: a count of 0xFFFF is a ZIP64 marker.
bool ZipArchive::fitsEntry()
{
    return m_entries.size() + 1 < kMaxEntries || fail();
}

bool ZipArchive::addStored(QByteArrayView name, QByteArrayView bytes)
{
    if (m_failed || m_open || !fitsEntry() ||
        !fits(quint64(m_archive.size()) + kLocalHeaderSize + name.size() + bytes.size()))
        return false;
    Entry entry{name.toByteArray(),       0, crc(0, bytes), quint64(bytes.size()), quint64(bytes.size()),
                quint64(m_archive.size())};
    writeHeader(-1, entry);
    m_archive += bytes;
    m_entries.append(std::move(entry));
    return true;
}

bool ZipArchive::addDeflated(QByteArrayView name, QByteArrayView bytes)
{
    return begin(name) && write(bytes) && end();
}

bool ZipArchive::begin(QByteArrayView name)
{
    if (m_failed || m_open || !fitsEntry() || !fits(quint64(m_archive.size()) + kLocalHeaderSize + name.size()))
        return false;
    m_entry = Entry{name.toByteArray(), 8, 0, 0, 0, quint64(m_archive.size())};
    m_stream = {};
    if (deflateInit2(&m_stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return fail();
    m_open = true;
    // The local header's place; its sizes are written at the end.
    writeHeader(-1, m_entry);
    return true;
}

bool ZipArchive::write(QByteArrayView bytes)
{
    if (!m_open)
        return false;
    if (!fits(m_entry.size + quint64(bytes.size())))
        return false;
    m_entry.size += quint64(bytes.size());
    return deflateBytes(bytes, Z_NO_FLUSH);
}

bool ZipArchive::end()
{
    if (!m_open || !deflateBytes({}, Z_FINISH))
        return false;
    deflateEnd(&m_stream);
    m_open = false;
    m_entry.packed = quint64(m_archive.size()) - m_entry.offset - kLocalHeaderSize - quint64(m_entry.name.size());
    writeHeader(qsizetype(m_entry.offset), m_entry);
    m_entries.append(std::move(m_entry));
    m_entry = {};
    return true;
}

// The fields a local header and the central directory's record share, from
// the version needed to extract to the extra field's length.
void ZipArchive::putFields(QByteArray &out, const Entry &entry) const
{
    put16(out, 20);      // needed to extract
    put16(out, 0x0800);  // names in UTF-8
    put16(out, entry.method);
    put16(out, m_dosTime);
    put16(out, m_dosDate);
    put32(out, entry.crc);
    put32(out, quint32(entry.packed));
    put32(out, quint32(entry.size));
    put16(out, quint16(entry.name.size()));
    put16(out, 0);  // extra field
}

// The local header of `entry` at `at`, or appended when `at` is negative.
void ZipArchive::writeHeader(qsizetype at, const Entry &entry)
{
    QByteArray out;
    put32(out, kLocalHeader);
    putFields(out, entry);
    out += entry.name;
    if (at < 0)
        m_archive += out;
    else
        m_archive.replace(at, out.size(), out);
}

// Deflates `bytes` onto the archive, a slice at a time (zlib counts its input
// in 32 bits); Z_FINISH ends the entry's stream.
bool ZipArchive::deflateBytes(QByteArrayView bytes, int flush)
{
    m_entry.crc = crc(m_entry.crc, bytes);
    constexpr qsizetype kSlice = qsizetype(1) << 30;
    qsizetype at = 0;
    do {
        const qsizetype slice = std::min(bytes.size() - at, kSlice);
        const bool last = at + slice == bytes.size();
        const int mode = last ? flush : Z_NO_FLUSH;
        m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data() + at));
        m_stream.avail_in = uInt(slice);
        at += slice;
        char chunk[16384];
        int status = Z_OK;
        do {
            m_stream.next_out = reinterpret_cast<Bytef *>(chunk);
            m_stream.avail_out = sizeof chunk;
            status = deflate(&m_stream, mode);
            if (status == Z_STREAM_ERROR)
                return fail();
            const qsizetype produced = qsizetype(sizeof chunk - m_stream.avail_out);
            if (!fits(quint64(m_archive.size()) + quint64(produced)))
                return false;
            m_archive.append(chunk, produced);
        } while (m_stream.avail_out == 0 || (mode == Z_FINISH && status != Z_STREAM_END));
    } while (at < bytes.size());
    return true;
}

QByteArray ZipArchive::finish()
{
    if (m_failed || m_open)
        return {};
    const quint64 directoryAt = quint64(m_archive.size());
    for (const Entry &entry : std::as_const(m_entries)) {
        put32(m_archive, kCentralHeader);
        put16(m_archive, 20);  // made by
        putFields(m_archive, entry);
        put16(m_archive, 0);  // comment
        put16(m_archive, 0);  // disk
        put16(m_archive, 0);  // internal attributes
        put32(m_archive, 0);  // external attributes
        put32(m_archive, quint32(entry.offset));
        m_archive += entry.name;
    }
    const quint64 directorySize = quint64(m_archive.size()) - directoryAt;
    if (!fits(quint64(m_archive.size()) + 22))
        return {};
    put32(m_archive, kEndOfDirectory);
    put16(m_archive, 0);
    put16(m_archive, 0);
    put16(m_archive, quint16(m_entries.size()));
    put16(m_archive, quint16(m_entries.size()));
    put32(m_archive, quint32(directorySize));
    put32(m_archive, quint32(directoryAt));
    put16(m_archive, 0);
    m_failed = true;  // handed out
    return std::move(m_archive);
}
