#pragma once

// The document behind PDFPreviewView.
//
// The view never reads a URL itself. PdfSource takes the document as bytes or
// as a URL, bytes first, and keeps a checked PDF in a private temporary file
// (0600, in a folder only the user can enter), whose pages the view shows
// through PdfPages (pdfpages.h):
//   - bytes that form a PDF are shown and the URL is not read;
//   - otherwise a URL is read: an https link (or plain http to a loopback
//     address: remote::checkUrl()) is downloaded — through the APIClient, with the session's
//     authorization, when it points at the service; without any credentials
//     from anywhere else; any other http link is refused — and a file: URL is
//     read only when it is a document the application wrote to its cache;
//     a URL that cannot be read, or does not hold a PDF, leaves the view empty
//     and says why in `lastError`;
//   - bytes that cannot be shown with no URL to read instead (a document
//     locked by a password, damaged or cut short, with no pages, or no PDF at
//     all) leave the view empty too, never showing the document before, and
//     say why;
//   - with neither, the view keeps what it showed before; a download still
//     running is dropped and the view stops loading.
// Every change of `url` or `bytes` loads again; a download still running for an
// earlier value is ignored when it ends. The document (and its file) stays
// while this source shows it or a page image is being drawn from it.

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

#include "apiclient.h"
#include "pdfpages.h"
#include "remoteget.h"

class PdfSource : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(QByteArray bytes READ bytes WRITE setBytes NOTIFY bytesChanged)
    // The file of the document shown; empty while there is nothing to show.
    Q_PROPERTY(QUrl localUrl READ localUrl NOTIFY localUrlChanged)
    // The shown document's pages (0 while there is none), and its widest
    // page's width in points.
    Q_PROPERTY(int pageCount READ pageCount NOTIFY localUrlChanged)
    Q_PROPERTY(qreal widestPage READ widestPage NOTIFY localUrlChanged)
    // The image of each page of the shown document. A new document has new
    // images, whatever its number of pages: the view's pages follow this list.
    Q_PROPERTY(QList<QUrl> pageImages READ pageImages NOTIFY localUrlChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // Why the document could not be shown; empty while nothing failed.
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)

public:
    enum class Status { Empty, Loading, Ready, Failed };
    Q_ENUM(Status)

    // Largest document accepted, downloaded or read.
    static constexpr qint64 kMaxBytes = 200LL * 1024 * 1024;

    explicit PdfSource(QObject *parent = nullptr);
    ~PdfSource() override;

    // The client used for the service's own links; the application sets it once.
    static void setDefaultClient(APIClient *client);

    QUrl url() const { return m_url; }
    void setUrl(const QUrl &url);
    QByteArray bytes() const { return m_bytes; }
    void setBytes(const QByteArray &bytes);
    QUrl localUrl() const { return m_pages ? m_pages->fileUrl() : QUrl(); }
    int pageCount() const { return m_pages ? m_pages->pageCount() : 0; }
    qreal widestPage() const { return m_pages ? m_pages->widestPage() : 0; }
    // A page's size in points, and the image that shows it.
    Q_INVOKABLE QSizeF pageSize(int page) const { return m_pages ? m_pages->pageSize(page) : QSizeF(); }
    Q_INVOKABLE QUrl pageImage(int page) const { return m_pages ? m_pages->pageImage(page) : QUrl(); }
    QList<QUrl> pageImages() const;
    // The document shown (its text for a selection), null while there is none.
    const std::shared_ptr<PdfPages> &pages() const { return m_pages; }
    Status status() const { return m_status; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    QString lastErrorText() const { return m_lastError.value_or(QString()); }
    // Forgets the text of the last failure; the view stays empty.
    Q_INVOKABLE void clearLastError();

    // True when the bytes are a PDF document that Qt PDF can open, with pages.
    static bool isPdf(const QByteArray &bytes);
    // Why the bytes cannot be shown, as a sentence for the user; nothing when
    // they can.
    static std::optional<QString> unreadable(const QByteArray &bytes);
    // Loads again from the current url and bytes, as a change of either does.
    Q_INVOKABLE void reload();

Q_SIGNALS:
    void urlChanged();
    void bytesChanged();
    void localUrlChanged();
    void statusChanged();
    void lastErrorChanged();

private:
    QCoro::Task<void> load(QUrl url, quint64 generation);
    QCoro::Task<QByteArray> download(QUrl url);
    QCoro::Task<QByteArray> downloadAnonymously(QUrl url);
    void scheduleLoad();
    void show(const QByteArray &pdf);
    void setPages(std::shared_ptr<PdfPages> pages);
    void fail(const QString &text);
    void setStatus(Status status, std::optional<QString> lastError = std::nullopt);

    QUrl m_url;
    QByteArray m_bytes;
    Status m_status = Status::Empty;
    std::optional<QString> m_lastError;
    quint64 m_generation = 0;
    bool m_loadScheduled = false;
    QPointer<APIClient> m_client;
    RemoteGet m_get;
    std::shared_ptr<PdfPages> m_pages;  // the document shown
};
