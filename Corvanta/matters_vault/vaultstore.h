#pragma once

// VaultStore: the user's vault, the documents they attached in conversations
// and the artifacts the agent generated, as the service lists them. It
// refreshes the list, deletes a document (removed once the service agrees),
// previews one and downloads one.
//
// Preview: a PDF opens in the application's own PDF view (`pdfPreview`);
// another document of an allowed type (office documents, text, images) is
// written under the cache folder's "VaultPreview" (a private folder of
// private files, emptied at start and sign-out) and opened with the
// desktop's default application; anything else (scripts, web pages, desktop
// entries, archives, no extension) is offered for download only. Download asks
// where to save first, then fetches and writes atomically. No file written
// here carries an executable bit.
//
// Operations never throw: a failure becomes lastError. Every continuation
// checks the client's sign-in epoch before it writes.

#include "keyedlistmodel.h"
#include "listbody.h"
#include "localfiles.h"
#include "records.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <optional>

class APIClient;

// Opens a file the application wrote with the desktop's default application.
class ExternalOpener {
public:
    virtual ~ExternalOpener() = default;
    virtual bool openFile(const QString &path) = 0;
};

// Asks the user where to save a file; nothing when they cancel.
class SaveLocationChooser {
public:
    virtual ~SaveLocationChooser() = default;
    virtual QCoro::Task<std::optional<QString>> chooseSaveLocation(QString suggestedName) = 0;
};

class VaultStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AppState owns the vault store")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)
    // The list has come from the service (or the sample data) since sign-in.
    Q_PROPERTY(bool listed READ isListed NOTIFY listStateChanged)
    // Why the latest load of the list failed; empty unless it did. Unlike
    // lastError, dismissing the banner leaves it: the list still did not load.
    Q_PROPERTY(QString loadFailure READ loadFailure NOTIFY listStateChanged)
    // The PDF the application's own view shows, with its title; empty for none.
    Q_PROPERTY(QByteArray pdfPreview READ pdfPreview NOTIFY pdfPreviewChanged)
    Q_PROPERTY(QString pdfPreviewTitle READ pdfPreviewTitle NOTIFY pdfPreviewChanged)

public:
    explicit VaultStore(APIClient *api, QObject *parent = nullptr);
    ~VaultStore() override;

    // The documents in the service's order, and the same as a list model whose
    // changes come as row edits (the vault screen's rows follow it).
    const QList<VaultDocument> &documents() const { return m_documents.values(); }
    KeyedListModel<VaultDocument> *documentModel() { return &m_documents; }
    // Applies a new list as row edits, matched by id; notifies only on a change.
    // Also the sample data.
    void setDocuments(QList<VaultDocument> documents);
    // Sign-out (UserData): no document, error or open preview of the signed-in
    // user is kept, and every preview copy on disk is removed.
    void forgetUser();
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    // The same for QML: empty when there is none.
    QString lastErrorText() const { return m_lastError.value_or(QString()); }
    bool isListed() const { return m_list.listed; }
    QString loadFailure() const { return m_list.loadFailure; }
    void setLastError(const std::optional<QString> &text);
    const QByteArray &pdfPreview() const { return m_pdfPreview; }
    const QString &pdfPreviewTitle() const { return m_pdfPreviewTitle; }

    // The platform pieces; the defaults are the desktop's. Not owned.
    void setExternalOpener(ExternalOpener *opener);
    void setSaveLocationChooser(SaveLocationChooser *chooser) { m_chooser = chooser; }
    SaveLocationChooser *saveLocationChooser() const { return m_chooser; }
    // Where previews are written; the cache folder's "VaultPreview" unless set.
    void setPreviewFolder(const QString &folder) { m_previewFolder = folder; }
    QString previewFolder() const;

    QCoro::Task<> refresh();
    QCoro::Task<> deleteDocument(QString id);
    // Takes a document the service has deleted off the list: its row goes, nothing else changes.
    void removeDocument(const QString &id);
    QCoro::Task<> preview(VaultDocument document);
    QCoro::Task<> download(VaultDocument document);

    // File names.
    // The extension for a document, without the dot: the usual one of its MIME
    // type, else its file name's, else none.
    static std::optional<QString> fileExtension(const VaultDocument &document);
    // What to append to the title for a file name: "" when there is no
    // extension or the title already ends with it (in any letter case).
    static QString extensionSuffix(const VaultDocument &document);
    // The name a download proposes: the title cleaned as a preview's is (and
    // shortened to fit 255 bytes with the suffix), "Document" when nothing is
    // left of it, then the suffix when it is a plain extension.
    static QString suggestedFileName(const VaultDocument &document);
    // The name a preview is written under: the title cleaned (localfiles::cleanName),
    // the document's id (or a hash of it) so two documents never share a file,
    // the extension; at most 255 bytes. Empty when no safe name can be made.
    static QString previewFileName(const VaultDocument &document);
    // Whether a preview opens at all: a PDF (in the app) or an allowed type
    // (with the default application).
    static bool canPreview(const VaultDocument &document);
    static bool isPdf(const VaultDocument &document);
    // Why a document is offered for download only; empty when it can be previewed.
    static QString downloadOnlyReason(const VaultDocument &document);
    // The first `limit` characters of `text` that show (all when `limit` is
    // negative), each whole: no control or format characters (a line break, a
    // bidirectional override) and no line or paragraph separators, so a name
    // from the service keeps a sentence on its line. An unpaired surrogate
    // becomes U+FFFD.
    static QString visibleCharacters(const QString &text, qsizetype limit = -1);

    // For QML: each starts its operation and returns at once.
    Q_INVOKABLE void startRefresh() { refresh(); }
    Q_INVOKABLE void startDelete(const QString &id) { deleteDocument(id); }
    Q_INVOKABLE void clearLastError() { setLastError(std::nullopt); }
    Q_INVOKABLE void closePdfPreview();
    // The banner's Retry: a failed download or preview starts again; after any
    // other failure the list is refreshed.
    Q_INVOKABLE void retry();
    // Deletes every preview file; at start and at sign-out.
    void removePreviews() const { localfiles::emptyFolder(previewFolder()); }

Q_SIGNALS:
    void documentsChanged();
    void isLoadingChanged();
    void listStateChanged();
    void lastErrorChanged();
    void pdfPreviewChanged();

private:
    // The document's bytes; on failure the error is shown and nothing is
    // returned, as after a sign-out.
    QCoro::Task<std::optional<QByteArray>> fetchContent(QString id, std::function<void()> again);
    // Shows `text` as the error, with `again` as what Retry runs.
    void fail(const QString &text, std::function<void()> again);
    static QString saveFailureText(const QString &path, const QString &reason);
    void setIsLoading(bool value);
    void setListState(bool listed, const QString &loadFailure);

    APIClient *m_api;
    KeyedListModel<VaultDocument> m_documents;
    bool m_isLoading = false;
    lists::State m_list;
    std::optional<QString> m_lastError;
    QByteArray m_pdfPreview;
    QString m_pdfPreviewTitle;
    ExternalOpener *m_opener = nullptr;
    SaveLocationChooser *m_chooser = nullptr;
    QString m_previewFolder;
    std::function<void()> m_retry;  // what Retry runs for the error shown; none: a refresh
};
