/*
 * Keeps one chip per document the user adds to the conversation and moves it from uploading
 * through reading to ready or failed. The upload side addresses a chip by the id that addUpload
 * returned, while intake events find it by document id or filename, since a chip has no document
 * id until an upload result or an event supplies it. Reasoning deltas wait in the stream buffer
 * until flushReasoning appends them to their chips. Events that match no chip never create one.
 */
#include "chatintake.h"

#include "optionalvariant.h"
#include "textlimits.h"

#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcIntake, CORVANTA_APP_ID ".intake")

namespace {

QString orNil(const std::optional<QString> &text)
{
    return text.value_or(QStringLiteral("nil"));
}

qlonglong orMinusOne(const std::optional<qint64> &number)
{
    return number ? qlonglong(*number) : -1;
}

QList<KeyedListModel<IntakeChip>::Role> chipRoles()
{
    using C = IntakeChip;
    // Indexed by the numeric value of IntakeChip::Status, so the names must keep the order of the
    // enumerators. A status added without a name here would read past the end of the array.
    static const char *const statusNames[] = {"uploading", "reading", "ready", "failed"};
    return {
        {"chip", [](const C &c) { return QVariant::fromValue(c); }},
        {"chipId", [](const C &c) { return QVariant(c.id); }},
        {"documentID", [](const C &c) { return detail::optionalToVariant(c.documentID); }},
        {"filename", [](const C &c) { return QVariant(c.filename); }},
        {"status", [](const C &c) { return QVariant(QString::fromLatin1(statusNames[int(c.status)])); }},
        {"statusText", [](const C &c) { return QVariant(c.statusText()); }},
        {"documentType", [](const C &c) { return detail::optionalToVariant(c.documentType); }},
        {"partyCount", [](const C &c) { return detail::optionalToVariant(c.partyCount); }},
        {"errorMessage", [](const C &c) { return QVariant(c.errorMessage.value_or(QString())); }},  // "" when none
        {"readingReasoning", [](const C &c) { return QVariant(c.readingReasoning); }},
    };
}

}  // namespace

ChatIntake::ChatIntake(StreamBuffer &buffer, std::function<void()> changed, QObject *parent)
    : m_buffer(buffer), m_chips("intake chip", chipRoles(), parent)
{
    m_chips.onChange = std::move(changed);
}

void ChatIntake::setChips(QList<IntakeChip> chips)
{
    m_chips.sync(std::move(chips));
}

// The document id decides if a chip has it; otherwise the filename is tried. Suppose one a.pdf is
// ready with id 5 and a second a.pdf is still uploading: id 5 finds the first, while id 9 with the
// name a.pdf finds the second, because unfinished chips are preferred among equal names.
std::optional<qsizetype> ChatIntake::chipIndex(const std::optional<qint64> &documentID,
                                               const std::optional<QString> &filename) const
{
    const QList<IntakeChip> &chips = m_chips.values();
    // Without this test an absent id would equal the absent id of a chip that has none yet, and
    // pick that chip wrongly.
    if (documentID) {
        for (qsizetype i = 0; i < chips.size(); ++i)
            if (chips[i].documentID == documentID)
                return i;
    }
    if (filename) {
        // A chip still on its way first, then any chip of that name.
        for (qsizetype i = 0; i < chips.size(); ++i)
            if (chips[i].filename == *filename &&
                (chips[i].status == IntakeChip::Status::uploading || chips[i].status == IntakeChip::Status::reading))
                return i;
        for (qsizetype i = 0; i < chips.size(); ++i)
            if (chips[i].filename == *filename)
                return i;
    }
    return std::nullopt;
}

std::optional<qsizetype> ChatIntake::chipWithID(const QString &chipID) const
{
    const QList<IntakeChip> &chips = m_chips.values();
    for (qsizetype i = 0; i < chips.size(); ++i)
        if (chips[i].id == chipID)
            return i;
    return std::nullopt;
}

// --- Uploads -----------------------------------------------------------------------

QString ChatIntake::addUpload(const QString &filename)
{
    // This id is made locally because the document has no id of its own yet. The caller passes it
    // back to uploaded, uploadFailed or remove.
    const QString chipID = newUuidText();
    m_chips.append(IntakeChip{.id = chipID, .filename = filename});
    return chipID;
}

void ChatIntake::uploaded(const QString &chipID, qint64 stagingID)
{
    // The chip may have been removed while the upload was running; its result is then ignored.
    const auto chip = chipWithID(chipID);
    if (!chip)
        return;
    m_chips.edit(*chip, [&](IntakeChip &c) {
        // From here on, events that carry only a document id, such as reasoning, can find the
        // chip.
        c.documentID = stagingID;
        if (c.status == IntakeChip::Status::uploading)
            c.status = IntakeChip::Status::reading;  // an intake event may have moved it on already
    });
}

void ChatIntake::uploadFailed(const QString &chipID, const QString &message)
{
    const auto chip = chipWithID(chipID);
    if (!chip)
        return;
    // The chip stays in the list as failed, with the message to show, until it is removed.
    m_chips.edit(*chip, [&](IntakeChip &c) {
        c.status = IntakeChip::Status::failed;
        c.errorMessage = message;
    });
}

void ChatIntake::remove(const QString &chipID)
{
    const auto chip = chipWithID(chipID);
    if (!chip)
        return;
    // The document id has to be read before the chip goes. Dropping the buffered text as well
    // keeps a later flush from handling reasoning for a removed chip.
    if (const auto documentID = m_chips.at(*chip).documentID)
        m_buffer.intakeReasoning.remove(*documentID);
    m_chips.removeIf([&](const IntakeChip &c) { return c.id == chipID; });
}

// --- Intake events -------------------------------------------------------------------

void ChatIntake::reasoning(qint64 documentID, const QString &text, bool isDelta)
{
    // A delta is buffered without looking for its chip; that happens only at the flush, so the
    // chip may still learn its document id in between.
    if (isDelta) {
        m_buffer.intakeReasoning[documentID] += text;
        m_buffer.schedule();
        return;
    }
    // The block replaces what the chip shows, so deltas still waiting are discarded; otherwise the
    // next flush would append them after the complete text.
    m_buffer.intakeReasoning.remove(documentID);
    const auto chip = chipIndex(documentID, std::nullopt);
    if (!chip) {
        qCCritical(lcIntake, "intake thinking (block): no chip for doc=%lld", qlonglong(documentID));
        return;
    }
    m_chips.edit(
        *chip, [&](IntakeChip &c) { c.readingReasoning = lastCharacters(text, StreamBuffer::thinkingCharacterLimit); });
    qCInfo(lcIntake, "intake thinking block: doc=%lld len=%lld", qlonglong(documentID),
           qlonglong(characterCount(text)));
}

void ChatIntake::started(const QList<qint64> &documentIDs, const QStringList &filenames)
{
    QStringList ids;
    for (qint64 id : documentIDs)
        ids.append(QString::number(id));
    qCInfo(lcIntake, "intake_started: docIDs=[%s] files=[%s]", qUtf8Printable(ids.join(u',')),
           qUtf8Printable(filenames.join(QStringLiteral(", "))));
    // The two lists are paired by position and may differ in length. With files a and b but only
    // the id 11, a receives 11, and b can still move to reading while its document id stays as it
    // was.
    for (qsizetype i = 0; i < filenames.size(); ++i) {
        const auto chip = chipIndex(std::nullopt, filenames[i]);
        if (!chip)
            continue;
        m_chips.edit(*chip, [&](IntakeChip &c) {
            if (i < documentIDs.size())
                c.documentID = documentIDs[i];
            if (c.status == IntakeChip::Status::uploading)
                c.status = IntakeChip::Status::reading;
        });
    }
}

void ChatIntake::processing(const std::optional<qint64> &documentID, const std::optional<QString> &filename,
                            const std::optional<QString> &status)
{
    qCInfo(lcIntake, "document_processing: doc=%lld status=%s", orMinusOne(documentID), qUtf8Printable(orNil(status)));
    const auto chip = chipIndex(documentID, filename);
    if (!chip) {
        qCCritical(lcIntake, "document_processing: no chip for doc=%lld file=%s", orMinusOne(documentID),
                   qUtf8Printable(orNil(filename)));
        return;
    }
    m_chips.edit(*chip, [&](IntakeChip &c) {
        // When the chip was found by filename, this records its id so that later events match
        // directly. An event without an id leaves the known one alone.
        if (documentID)
            c.documentID = documentID;
        // An absent status compares unequal to the text, so such an event changes no status.
        if (status == u"extracting" && c.status == IntakeChip::Status::uploading)
            c.status = IntakeChip::Status::reading;  // never back from ready or failed
    });
}

void ChatIntake::ready(const std::optional<qint64> &documentID, const std::optional<QString> &filename,
                       const std::optional<QString> &documentType, const std::optional<qint64> &partyCount)
{
    qCInfo(lcIntake, "document_ready: doc=%lld type=%s parties=%lld", orMinusOne(documentID),
           qUtf8Printable(orNil(documentType)), orMinusOne(partyCount));
    const auto chip = chipIndex(documentID, filename);
    if (!chip) {
        qCCritical(lcIntake, "document_ready: no chip for doc=%lld file=%s", orMinusOne(documentID),
                   qUtf8Printable(orNil(filename)));
        return;
    }
    m_chips.edit(*chip, [&](IntakeChip &c) {
        if (documentID)
            c.documentID = documentID;
        // Ready applies from any earlier status, including failed, which is why the old error is
        // cleared too. The type and party count are overwritten only when the event brings them,
        // so a sparse event does not erase known values.
        c.status = IntakeChip::Status::ready;
        c.errorMessage.reset();
        if (documentType)
            c.documentType = documentType;
        if (partyCount)
            c.partyCount = partyCount;
    });
}

void ChatIntake::failed(const std::optional<qint64> &documentID, const std::optional<QString> &filename,
                        const std::optional<QString> &message)
{
    // Logged before the lookup, so the failure is on record even when no chip matches it.
    qCCritical(lcIntake, "document_error: doc=%lld file=%s msg=%s", orMinusOne(documentID),
               qUtf8Printable(orNil(filename)), qUtf8Printable(orNil(message)));
    const auto chip = chipIndex(documentID, filename);
    if (!chip)
        return;
    m_chips.edit(*chip, [&](IntakeChip &c) {
        c.status = IntakeChip::Status::failed;
        // Assigned even when the event has no message, so that an earlier error text does not
        // linger; the errorMessage role then yields an empty string.
        c.errorMessage = message;
    });
}

void ChatIntake::flushReasoning()
{
    if (m_buffer.intakeReasoning.isEmpty())
        return;
    // The buffer is emptied before any chip is edited. The loop runs over its own map, and deltas
    // that arrive in the meantime collect for the next flush instead of disturbing the iteration
    // or being cleared with it.
    const QMap<qint64, QString> pending = std::exchange(m_buffer.intakeReasoning, {});
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        const qint64 documentID = it.key();
        const QString &text = it.value();
        const QList<IntakeChip> &chips = m_chips.values();
        const auto chip =
            std::find_if(chips.cbegin(), chips.cend(), [&](const IntakeChip &c) { return c.documentID == documentID; });
        // Text without a matching chip is not put back into the buffer, so it is lost to a chip
        // that gets its document id later.
        if (chip == chips.cend()) {
            qCDebug(lcIntake, "intake reasoning flush: no chip yet for doc=%lld, dropped %lld chars",
                    qlonglong(documentID), qlonglong(characterCount(text)));
            continue;
        }
        QString reasoning;
        m_chips.edit(chip - chips.cbegin(), [&](IntakeChip &c) {
            // The limit applies after joining, so the newest text survives: with a limit of 5,
            // "abcd" followed by "ef" leaves "bcdef".
            c.readingReasoning = lastCharacters(c.readingReasoning + text, StreamBuffer::thinkingCharacterLimit);
            reasoning = c.readingReasoning;
        });
        qCDebug(lcIntake, "intake reasoning committed: doc=%lld +%lld total=%lld", qlonglong(documentID),
                qlonglong(characterCount(text)), qlonglong(characterCount(reasoning)));
    }
}
