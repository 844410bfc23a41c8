#pragma once

// The documents staged in the composer of the open conversation, one chip each:
// from its upload, through its reading by the service (the intake events of the
// stream), to ready or failed. The chips are a list model; an edit of one chip
// emits dataChanged for that row only.
//
// The reasoning the service streams while it reads a document collects in the
// stream buffer; the buffer's flush commits it (flushReasoning). The uploads are
// the chat store's: it adds a chip, sends the file and reports how that went.

#include "chatmessage.h"
#include "keyedlistmodel.h"
#include "streambuffer.h"

#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcIntake)

class ChatIntake {
public:
    // `changed` runs after every change of the chips; `parent` owns their model.
    ChatIntake(StreamBuffer &buffer, std::function<void()> changed, QObject *parent);

    QAbstractListModel *model() { return &m_chips; }
    const QList<IntakeChip> &chips() const { return m_chips.values(); }
    void setChips(QList<IntakeChip> chips);

    // The chip an intake event is about: by document id, else by file name.
    std::optional<qsizetype> chipIndex(const std::optional<qint64> &documentID,
                                       const std::optional<QString> &filename) const;

    // --- Uploads ---------------------------------------------------------------
    // A new chip for a file about to be uploaded; returns its id.
    QString addUpload(const QString &filename);
    // How the upload of a chip went. A chip removed meanwhile stays removed.
    void uploaded(const QString &chipID, qint64 stagingID);
    void uploadFailed(const QString &chipID, const QString &message);
    // Removes a chip and the reasoning not yet committed for its document.
    void remove(const QString &chipID);

    // --- Intake events -----------------------------------------------------------
    void started(const QList<qint64> &documentIDs, const QStringList &filenames);
    void processing(const std::optional<qint64> &documentID, const std::optional<QString> &filename,
                    const std::optional<QString> &status);
    void ready(const std::optional<qint64> &documentID, const std::optional<QString> &filename,
               const std::optional<QString> &documentType, const std::optional<qint64> &partyCount);
    void failed(const std::optional<qint64> &documentID, const std::optional<QString> &filename,
                const std::optional<QString> &message);
    // A piece of a document's reasoning (buffered), or its whole text so far.
    void reasoning(qint64 documentID, const QString &text, bool isDelta);
    // Commits the buffered reasoning to the chips; pieces for a document without
    // a chip are dropped.
    void flushReasoning();

private:
    std::optional<qsizetype> chipWithID(const QString &chipID) const;

    StreamBuffer &m_buffer;
    KeyedListModel<IntakeChip> m_chips;
};
