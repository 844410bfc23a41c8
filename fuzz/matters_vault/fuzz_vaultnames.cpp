// The vault's names and kinds of documents the service lists, and
// localfiles::cleanName, which makes every file name out of service text.
// Each input is read twice:
// - as JSON: every vault document (a document, a list, a list reply, at any of
//   the top levels) through the name, type and row helpers;
// - as lines: the first byte is a byte limit for cleanName, the rest is split
//   at line breaks into a title, a file name, a MIME type, an id and a status
//   (read as UTF-8, and the title also as raw UTF-16, so that unpaired
//   surrogates arrive too), and the first eight bytes are also a moment.
// Checked:
// - cleanName: within its byte limit, whole characters (valid UTF-16), no path
//   separator, control or format character, no leading dot, dash or blank, no
//   trailing dot or blank, never "." or "..", and cleaning again changes nothing;
// - the name a download proposes: never empty, at most 255 bytes, already clean;
// - the name a preview is written under: empty, or at most 255 bytes, clean,
//   ending in the document's id part and an extension of letters and digits
//   that is the type a preview was allowed for; two documents of one title and
//   different ids never share it;
// - the kind tile's label: whole characters of no control or format character;
// - the row's texts (status, pills, date, description, the matter menu's label)
//   are made without fault, and a document is found by its own title.
// Seeds: the stand-in's data.
#include "fuzzjson.h"
#include "localfiles.h"
#include "records.h"
#include "vaultbrowser.h"
#include "vaultstore.h"
#include "wiretypes.h"

#include <QDateTime>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void fail(const char *what)
{
    std::fprintf(stderr, "vault name fuzz check failed: %s\n", what);
    std::abort();
}

void check(bool ok, const char *what)
{
    if (!ok)
        fail(what);
}

bool isDropped(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

// A file name keeps the zero-width non-joiner and joiner, which shape
// Devanagari, Bengali and Malayalam words; a label drops them too.
bool hasDropped(const QString &text, bool keepJoiners = false)
{
    for (const char32_t c : text.toUcs4())
        if (isDropped(c) && !(keepJoiners && (c == 0x200C || c == 0x200D)))
            return true;
    return false;
}

// What every name made for the file system is.
void checkCleanText(const QString &name, qsizetype maxBytes, const char *what)
{
    if (name.isEmpty())
        return;
    if (name.toUtf8().size() > std::max<qsizetype>(maxBytes, 0))
        fail(what);
    check(name.isValidUtf16(), "a name with a broken character");
    check(!name.contains(u'/') && !name.contains(u'\\') && !name.contains(u':'), "a name with a path separator");
    for (const QChar c : QStringView(u"?*<>\"|"))
        check(!name.contains(c), "a name with a character FAT, exFAT or NTFS cannot hold");
    check(!hasDropped(name, true), "a name with a control or format character");
    check(name != u"." && name != u"..", "a name that is a folder's");
    const QChar first = name.front();
    check(first != u'.' && first != u'-' && !first.isSpace(), "a name starting with a dot, dash or blank");
    const QChar last = name.back();
    check(last != u'.' && !last.isSpace(), "a name ending in a dot or blank");
}

void checkCleanName(const QString &text, qsizetype maxBytes)
{
    const QString cleaned = localfiles::cleanName(text, maxBytes);
    checkCleanText(cleaned, maxBytes, "cleanName is longer than its limit");
    check(localfiles::cleanName(cleaned, maxBytes) == cleaned, "cleanName changes a clean name");
}

void checkLabel(const QString &label, const char *what)
{
    check(label.isValidUtf16(), what);
    check(!hasDropped(label), what);
}

void checkDocument(const VaultDocument &document)
{
    // The names of files.
    const QString suggested = VaultStore::suggestedFileName(document);
    check(!suggested.isEmpty(), "a download without a proposed name");
    checkCleanText(suggested, localfiles::kMaxNameBytes, "a proposed name longer than 255 bytes");
    check(localfiles::cleanName(suggested) == suggested, "a proposed name that is not clean");

    const QString preview = VaultStore::previewFileName(document);
    if (!preview.isEmpty()) {
        checkCleanText(preview, localfiles::kMaxNameBytes, "a preview name longer than 255 bytes");
        check(QFileInfo(preview).fileName() == preview, "a preview name that is a path");
        const QString extension = QFileInfo(preview).suffix();
        const bool hasExtension = preview.endsWith(QLatin1Char(u'.') + extension) && !preview.endsWith(u')');
        if (VaultStore::canPreview(document) && !VaultStore::isPdf(document))
            check(hasExtension && extension.compare(VaultStore::fileExtension(document).value_or(QString()),
                                                    Qt::CaseInsensitive) == 0,
                  "a preview written under another type than the one allowed");
        VaultDocument other = document;
        other.id += u'x';
        check(VaultStore::previewFileName(other) != preview, "two documents share a preview file");
    }
    (void)VaultStore::extensionSuffix(document);
    const QString reason = VaultStore::downloadOnlyReason(document);
    check(reason.isEmpty() == VaultStore::canPreview(document), "a reason for a document that can be previewed");

    // The row.
    checkLabel(VaultBrowser::kindLabel(document.mimeType, document.fileName), "a kind label with a broken character");
    check(!VaultBrowser::kindLabel(document.mimeType, document.fileName).isEmpty(), "an empty kind label");
    (void)VaultBrowser::statusPill(document.status);
    (void)VaultBrowser::sourcePill(document.sourceText());
    (void)VaultBrowser::dateText(document.createdAt);
    (void)VaultBrowser::accessibleDescription(document);
    (void)VaultBrowser::deleteTitle(document.title);
    const VaultRows::Filter byTitle{.needle = document.title.trimmed()};
    check(byTitle.accepts(document), "a document not found by its own title");
    const Matter matter{.id = document.matterId.value_or(QString()), .title = document.title};
    (void)VaultBrowser::matterFilterLabel(document.matterId, {matter});

    checkCleanName(document.title, localfiles::kMaxNameBytes);
}

void readDocuments(const QJsonValue &value)
{
    const auto decodeEach = [](const auto &read) {
        try {
            read();
        } catch (const json::DecodingError &) {
        }
    };
    decodeEach([&] { checkDocument(json::decode<VaultDocument>(value, json::KeyStrategy::SnakeCase)); });
    decodeEach([&] {
        for (const VaultDocument &document : json::decode<QList<VaultDocument>>(value, json::KeyStrategy::SnakeCase))
            checkDocument(document);
    });
    decodeEach([&] {
        const auto reply = json::decode<VaultListResponseOf<VaultDocument>>(value, json::KeyStrategy::SnakeCase);
        for (const VaultDocument &document : reply.rows)
            checkDocument(document);
    });
}

void readLines(const uint8_t *data, size_t size)
{
    const qsizetype maxBytes = data[0];
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QList<QByteArray> lines = rest.split('\n');
    const auto line = [&lines](qsizetype i) { return i < lines.size() ? QString::fromUtf8(lines[i]) : QString(); };

    VaultDocument document;
    document.title = line(0);
    document.fileName = line(1);
    if (lines.size() > 2)
        document.mimeType = line(2);
    document.id = line(3);
    document.status = line(4);
    document.source = (data[0] & 1) ? VaultDocument::Source::artifact : VaultDocument::Source::upload;
    if (size >= 9) {
        qint64 msecs = 0;
        std::memcpy(&msecs, data + 1, sizeof msecs);
        document.createdAt = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
    }
    checkDocument(document);

    // Every character, paired or not.
    const QString raw(reinterpret_cast<const QChar *>(rest.constData()), rest.size() / 2);
    checkCleanName(raw, maxBytes);
    checkCleanName(line(0), maxBytes);
    checkLabel(VaultBrowser::kindLabel(std::nullopt, raw), "a kind label with a broken character");
    checkLabel(VaultBrowser::kindLabel(raw, QString()), "a kind label with a broken character");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const std::optional<QJsonValue> value = fuzzjson::parse(bytes))
        fuzzjson::forEachLevel(*value, readDocuments);
    readLines(data, size);
    return 0;
}
