#pragma once

// A zip archive made in memory (the ODT's package): entries stored or
// deflated, a deflated one taking its bytes in parts as they come, so its
// text is never held whole. A zip's sizes and offsets are 32-bit: an archive
// that would pass them (4 GiB) is refused, never written with sizes that wrap.
//
//     ZipArchive zip;
//     zip.addStored("mimetype", type);
//     zip.begin("content.xml");
//     zip.write(part);  // as often as needed
//     zip.end();
//     const QByteArray bytes = zip.finish();  // empty when it failed

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <zlib.h>

#include <limits>

class ZipArchive {
public:
    // The bytes an entry, and the archive, hold stay below this (0xFFFFFFFF,
    // a ZIP64 marker); the entries below kMaxEntries (0xFFFF, the same).
    static constexpr quint64 kLimit = std::numeric_limits<quint32>::max();
    static constexpr qsizetype kMaxEntries = std::numeric_limits<quint16>::max();

    // `limit` is below kLimit only in tests, to reach it with little data.
    explicit ZipArchive(quint64 limit = kLimit);
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    // Each returns false, and the archive is failed, when the entry cannot
    // be made or the archive would reach its limit.
    bool addStored(QByteArrayView name, QByteArrayView bytes);
    bool addDeflated(QByteArrayView name, QByteArrayView bytes);
    // An entry whose bytes come in parts, deflated as they come.
    bool begin(QByteArrayView name);
    bool write(QByteArrayView bytes);
    bool end();

    // Whether the archive failed because it would reach its limit of bytes.
    bool tooLarge() const { return m_tooLarge; }

    // The archive, its central directory written; empty when it failed. Call
    // it once, last.
    QByteArray finish();

private:
    struct Entry {
        QByteArray name;
        quint16 method = 0;
        quint32 crc = 0;
        quint64 packed = 0;
        quint64 size = 0;
        quint64 offset = 0;
    };

    bool fits(quint64 size);
    bool fitsEntry();
    bool fail();
    void putFields(QByteArray &out, const Entry &entry) const;
    void writeHeader(qsizetype at, const Entry &entry);
    bool deflateBytes(QByteArrayView bytes, int flush);

    quint64 m_limit;
    QByteArray m_archive;
    QList<Entry> m_entries;
    quint16 m_dosDate = 0;
    quint16 m_dosTime = 0;
    bool m_failed = false;
    bool m_tooLarge = false;
    // The entry being deflated, its local header at its offset in m_archive.
    z_stream m_stream = {};
    bool m_open = false;
    Entry m_entry;
};
