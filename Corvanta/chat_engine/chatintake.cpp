// ActiveChatStore: document staging and the intake of staged documents.

#include "activechatstore.h"

#include "apiclient.h"
#include "endpoints.h"
#include "outcome.h"
#include "records.h"
#include "textlimits.h"

namespace {

QString orNil(const std::optional<QString> &text)
{
    return text.value_or(QStringLiteral("nil"));
}

qlonglong orMinusOne(const std::optional<qint64> &number)
{
    return number ? qlonglong(*number) : -1;
}

}  // namespace

std::optional<qsizetype> ActiveChatStore::intakeChipIndex(const std::optional<qint64> &documentID,
                                                          const std::optional<QString> &filename) const
{
    const QList<IntakeChip> &chips = m_intakeChips.values();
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

std::optional<qsizetype> ActiveChatStore::chipWithID(const QString &chipID) const
{
    const QList<IntakeChip> &chips = m_intakeChips.values();
    for (qsizetype i = 0; i < chips.size(); ++i)
        if (chips[i].id == chipID)
            return i;
    return std::nullopt;
}

QCoro::Task<> ActiveChatStore::stageFiles(QList<QUrl> fileURLs)
{
    const quint64 generation = m_generation;
    for (const QUrl &url : fileURLs) {
        // A run belongs to the conversation it was started in: after "New Chat" or
        // opening another conversation the rest of it is not uploaded.
        if (generation != m_generation)
            co_return;
        const QString filename = url.fileName();
        const QString chipID = newUuidText();
        m_intakeChips.append(IntakeChip{.id = chipID, .filename = filename});
        qCInfo(lcIntake, "stage: uploading '%s' session=%s", qUtf8Printable(filename),
               qUtf8Printable(orNil(m_sessionID)));

        const auto done = co_await outcomeOf(
            *m_api, this, Endpoints::stageDocument<StageResponse>(*m_api, url.toLocalFile(), m_sessionID));
        if (!done.current)
            co_return;
        const std::optional<StageResponse> &reply = done.reply;
        const QString &failure = done.failure;

        const auto chip = chipWithID(chipID);  // it may have been removed meanwhile
        if (reply) {
            if (generation == m_generation && !m_sessionID && !reply->sessionID.isEmpty())
                setSessionID(reply->sessionID);
            if (chip) {
                m_intakeChips.edit(*chip, [&](IntakeChip &c) {
                    c.documentID = reply->stagingID;
                    if (c.status == IntakeChip::Status::uploading)
                        c.status = IntakeChip::Status::reading;  // an intake event may have moved it on already
                });
            }
            qCInfo(lcIntake, "stage: uploaded '%s' OK doc=%lld session=%s", qUtf8Printable(filename),
                   qlonglong(reply->stagingID), qUtf8Printable(orNil(m_sessionID)));
        } else {
            qCCritical(lcIntake, "stage: upload FAILED '%s': %s", qUtf8Printable(filename), qUtf8Printable(failure));
            if (chip) {
                m_intakeChips.edit(*chip, [&](IntakeChip &c) {
                    c.status = IntakeChip::Status::failed;
                    c.errorMessage = failure;
                });
            }
        }
    }
}

void ActiveChatStore::stageFileURLs(const QList<QUrl> &fileURLs)
{
    stageFiles(fileURLs);
}

void ActiveChatStore::removeIntakeChip(const QString &id)
{
    const auto chip = chipWithID(id);
    if (!chip)
        return;
    if (const auto documentID = m_intakeChips.at(*chip).documentID)
        m_buffer.intakeReasoning.remove(*documentID);
    m_intakeChips.removeIf([&](const IntakeChip &c) { return c.id == id; });
}

void ActiveChatStore::handleIntakeThinking(qint64 documentID, const QString &text, bool isDelta)
{
    if (isDelta) {
        m_buffer.intakeReasoning[documentID] += text;
        scheduleFlush();
        return;
    }
    m_buffer.intakeReasoning.remove(documentID);
    const auto chip = intakeChipIndex(documentID, std::nullopt);
    if (!chip) {
        qCCritical(lcIntake, "intake thinking (block): no chip for doc=%lld", qlonglong(documentID));
        return;
    }
    m_intakeChips.edit(*chip,
                       [&](IntakeChip &c) { c.readingReasoning = lastCharacters(text, thinkingCharacterLimit); });
    qCInfo(lcIntake, "intake thinking block: doc=%lld len=%lld", qlonglong(documentID),
           qlonglong(characterCount(text)));
}

void ActiveChatStore::handleIntakeStarted(const QList<qint64> &documentIDs, const QStringList &filenames)
{
    QStringList ids;
    for (qint64 id : documentIDs)
        ids.append(QString::number(id));
    qCInfo(lcIntake, "intake_started: docIDs=[%s] files=[%s]", qUtf8Printable(ids.join(u',')),
           qUtf8Printable(filenames.join(QStringLiteral(", "))));
    for (qsizetype i = 0; i < filenames.size(); ++i) {
        const auto chip = intakeChipIndex(std::nullopt, filenames[i]);
        if (!chip)
            continue;
        m_intakeChips.edit(*chip, [&](IntakeChip &c) {
            if (i < documentIDs.size())
                c.documentID = documentIDs[i];
            if (c.status == IntakeChip::Status::uploading)
                c.status = IntakeChip::Status::reading;
        });
    }
}

void ActiveChatStore::handleDocumentProcessing(const std::optional<qint64> &documentID,
                                               const std::optional<QString> &filename,
                                               const std::optional<QString> &status)
{
    qCInfo(lcIntake, "document_processing: doc=%lld status=%s", orMinusOne(documentID), qUtf8Printable(orNil(status)));
    const auto chip = intakeChipIndex(documentID, filename);
    if (!chip) {
        qCCritical(lcIntake, "document_processing: no chip for doc=%lld file=%s", orMinusOne(documentID),
                   qUtf8Printable(orNil(filename)));
        return;
    }
    m_intakeChips.edit(*chip, [&](IntakeChip &c) {
        if (documentID)
            c.documentID = documentID;
        if (status == u"extracting" && c.status == IntakeChip::Status::uploading)
            c.status = IntakeChip::Status::reading;  // never back from ready or failed
    });
}

void ActiveChatStore::handleDocumentReady(const std::optional<qint64> &documentID,
                                          const std::optional<QString> &filename,
                                          const std::optional<QString> &documentType,
                                          const std::optional<qint64> &partyCount)
{
    qCInfo(lcIntake, "document_ready: doc=%lld type=%s parties=%lld", orMinusOne(documentID),
           qUtf8Printable(orNil(documentType)), orMinusOne(partyCount));
    const auto chip = intakeChipIndex(documentID, filename);
    if (!chip) {
        qCCritical(lcIntake, "document_ready: no chip for doc=%lld file=%s", orMinusOne(documentID),
                   qUtf8Printable(orNil(filename)));
        return;
    }
    m_intakeChips.edit(*chip, [&](IntakeChip &c) {
        if (documentID)
            c.documentID = documentID;
        c.status = IntakeChip::Status::ready;
        c.errorMessage.reset();
        if (documentType)
            c.documentType = documentType;
        if (partyCount)
            c.partyCount = partyCount;
    });
}

void ActiveChatStore::handleDocumentError(const std::optional<qint64> &documentID,
                                          const std::optional<QString> &filename, const std::optional<QString> &message)
{
    qCCritical(lcIntake, "document_error: doc=%lld file=%s msg=%s", orMinusOne(documentID),
               qUtf8Printable(orNil(filename)), qUtf8Printable(orNil(message)));
    const auto chip = intakeChipIndex(documentID, filename);
    if (!chip)
        return;
    m_intakeChips.edit(*chip, [&](IntakeChip &c) {
        c.status = IntakeChip::Status::failed;
        c.errorMessage = message;
    });
}
