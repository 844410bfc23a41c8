#pragma once

// A zip archive read back whole, as a strict reader would: the end of the
// central directory, every entry of it, each entry's local header agreeing
// with it, and each entry's bytes (stored, or inflated with zlib) of the size
// and CRC the archive gives. For the tests and the fuzz target of the ODT.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtEndian>

#include <zlib.h>

#include <optional>

namespace zipreader {

struct Entry {
    QByteArray name;
    QByteArray bytes;
};

struct Archive {
    QList<Entry> entries;  // in the central directory's order
    QString error;         // why it could not be read, empty when it was

    QByteArray file(const QByteArray &name) const
    {
        for (const Entry &entry : entries) {
            if (entry.name == name)
                return entry.bytes;
        }
        return {};
    }
};

namespace detail {

inline std::optional<quint32> read32(const QByteArray &bytes, qsizetype at)
{
    if (at < 0 || at + 4 > bytes.size())
        return std::nullopt;
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

inline std::optional<quint16> read16(const QByteArray &bytes, qsizetype at)
{
    if (at < 0 || at + 2 > bytes.size())
        return std::nullopt;
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// Raw deflate data inflated: exactly `size` bytes, and all of the input used.
inline std::optional<QByteArray> inflated(QByteArrayView packed, quint32 size)
{
    z_stream stream = {};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.data()));
    stream.avail_in = uInt(packed.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = inflate(&stream, Z_FINISH);
    const bool whole = status == Z_STREAM_END && stream.avail_out == 0 && stream.avail_in == 0;
    inflateEnd(&stream);
    return whole ? std::optional<QByteArray>(out) : std::nullopt;
}

}  // namespace detail

inline Archive read(const QByteArray &zip)
{
    using detail::read16;
    using detail::read32;
    Archive archive;
    const auto failed = [&archive](const QString &why) {
        archive.entries.clear();
        archive.error = why;
        return archive;
    };
    // The end record: 22 bytes, no comment.
    const qsizetype end = zip.size() - 22;
    if (read32(zip, end) != 0x06054b50u)
        return failed(QStringLiteral("no end of central directory"));
    const quint16 count = *read16(zip, end + 10);
    const quint32 directorySize = *read32(zip, end + 12);
    const quint32 directoryAt = *read32(zip, end + 16);
    if (*read16(zip, end + 8) != count || quint64(directoryAt) + directorySize != quint64(end))
        return failed(QStringLiteral("the central directory is not where the end record says"));
    qsizetype at = directoryAt;
    quint64 nextLocal = 0;  // the entries lie in order, end to end
    for (quint16 i = 0; i < count; ++i) {
        if (read32(zip, at) != 0x02014b50u || at + 46 > end)
            return failed(QStringLiteral("entry %1: no central header").arg(i));
        const quint16 method = *read16(zip, at + 10);
        const quint32 crc = *read32(zip, at + 16);
        const quint32 packed = *read32(zip, at + 20);
        const quint32 size = *read32(zip, at + 24);
        const quint16 nameLength = *read16(zip, at + 28);
        const quint16 extra = *read16(zip, at + 30);
        const quint16 comment = *read16(zip, at + 32);
        const quint32 local = *read32(zip, at + 42);
        if (at + 46 + nameLength > end)
            return failed(QStringLiteral("entry %1: its name runs past the directory").arg(i));
        const QByteArray name = zip.mid(at + 46, nameLength);
        at += 46 + nameLength + extra + comment;
        if (local != nextLocal)
            return failed(
                QStringLiteral("%1: its local header is not after the entry before").arg(QString::fromUtf8(name)));
        if (read32(zip, local) != 0x04034b50u || *read16(zip, local + 8) != method || read32(zip, local + 14) != crc ||
            read32(zip, local + 18) != packed || read32(zip, local + 22) != size ||
            read16(zip, local + 26) != nameLength || zip.mid(local + 30, nameLength) != name)
            return failed(
                QStringLiteral("%1: its local header differs from the central directory").arg(QString::fromUtf8(name)));
        const qsizetype dataAt = qsizetype(local) + 30 + nameLength + *read16(zip, local + 28);
        if (quint64(dataAt) + packed > directoryAt)
            return failed(QStringLiteral("%1: its data runs into the central directory").arg(QString::fromUtf8(name)));
        const QByteArrayView data(zip.constData() + dataAt, qsizetype(packed));
        std::optional<QByteArray> bytes;
        if (method == 0 && packed == size)
            bytes = data.toByteArray();
        else if (method == 8)
            bytes = detail::inflated(data, size);
        if (!bytes)
            return failed(
                QStringLiteral("%1: its data does not unpack to %2 bytes").arg(QString::fromUtf8(name)).arg(size));
        if (quint32(crc32_z(0, reinterpret_cast<const Bytef *>(bytes->constData()), z_size_t(bytes->size()))) != crc)
            return failed(QStringLiteral("%1: its CRC differs").arg(QString::fromUtf8(name)));
        archive.entries.append({name, *bytes});
        nextLocal = quint64(dataAt) + packed;
    }
    if (nextLocal != directoryAt)
        return failed(QStringLiteral("bytes between the entries and the central directory"));
    return archive;
}

}  // namespace zipreader
