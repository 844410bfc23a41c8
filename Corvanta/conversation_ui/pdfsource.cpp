#include "pdfsource.h"

#include "apiclient.h"
#include "blockformat.h"
#include "linkopener.h"
#include "remoteget.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QPdfDocument>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>

Q_LOGGING_CATEGORY(lcPdf, CORVANTA_APP_ID ".chat.pdf")

namespace {

QPointer<APIClient> &defaultClient()
{
    static QPointer<APIClient> client;
    return client;
}

QString loadFailed()
{
    return PdfSource::tr("Couldn't load the PDF.");
}
QString insecureLink()
{
    return PdfSource::tr("The link isn't secure: documents are downloaded over https only.");
}
QString tooLarge()
{
    return PdfSource::tr("The document is too large to preview.");
}
QString answeredWith(int status)
{
    return PdfSource::tr("The server answered with HTTP %1.").arg(status);
}

// A folder only this user can enter, for the documents being shown.
QString privateFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    const QString folder = base + QStringLiteral("/corvanta-pdf-preview");
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const auto defaultPort = [](const QUrl &u) { return u.scheme() == u"https" ? 443 : 80; };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

QString describe(const APIError &error)
{
    if (error.kind() == APIError::Kind::HttpStatus)
        return answeredWith(error.status());
    return error.errorDescription();
}

// What a download failed with, as a short text for the user.
class DownloadFailure : public std::exception {
public:
    explicit DownloadFailure(QString text) : m_text(std::move(text)) {}
    const QString &text() const { return m_text; }
    const char *what() const noexcept override { return "download failed"; }

private:
    QString m_text;
};

}  // namespace

PdfSource::PdfSource(QObject *parent) : QObject(parent), m_client(defaultClient()) {}

PdfSource::~PdfSource() = default;

void PdfSource::setDefaultClient(APIClient *client)
{
    defaultClient() = client;
}

void PdfSource::setUrl(const QUrl &url)
{
    if (url == m_url)
        return;
    m_url = url;
    Q_EMIT urlChanged();
    scheduleLoad();
}

void PdfSource::setBytes(const QByteArray &bytes)
{
    if (bytes == m_bytes)
        return;
    m_bytes = bytes;
    Q_EMIT bytesChanged();
    scheduleLoad();
}

void PdfSource::reload()
{
    scheduleLoad();
}

void PdfSource::scheduleLoad()
{
    // Both inputs may change in one go (a new view gets url and bytes at once):
    // load once, after the current event.
    ++m_generation;
    if (m_loadScheduled)
        return;
    m_loadScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_loadScheduled = false;
        load(m_url, m_generation);
    });
}

std::optional<QString> PdfSource::unreadable(const QByteArray &bytes)
{
    // A PDF starts with its header within its first kilobyte.
    if (bytes.isEmpty() || !bytes.left(1024).contains("%PDF-"))
        return tr("This is not a PDF document.");
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    switch (document.error()) {
        case QPdfDocument::Error::None:
            break;
        case QPdfDocument::Error::IncorrectPassword:
            return tr("The document is protected by a password.");
        case QPdfDocument::Error::UnsupportedSecurityScheme:
            return tr("The document is locked in a way the preview can't open.");
        default:
            return tr("The document is damaged or incomplete.");
    }
    // Qt PDF reads a document without pages as failed with no error.
    if (document.pageCount() < 1)
        return tr("The document has no pages.");
    if (document.status() != QPdfDocument::Status::Ready)
        return tr("The document is damaged or incomplete.");
    return std::nullopt;
}

bool PdfSource::isPdf(const QByteArray &bytes)
{
    return !unreadable(bytes);
}

QCoro::Task<void> PdfSource::load(QUrl url, quint64 generation)
{
    // Bytes first; bytes that cannot be shown leave the view empty, saying
    // why, unless there is a link to load instead.
    if (!m_bytes.isEmpty()) {
        const std::optional<QString> problem = unreadable(m_bytes);
        if (!problem) {
            show(m_bytes);
            co_return;
        }
        if (url.isEmpty()) {
            fail(*problem);
            co_return;
        }
    }
    if (url.isEmpty()) {
        // Nothing to load: a download still running is dropped (its generation
        // is stale), and the view shows what it showed before it.
        if (m_status == Status::Loading)
            setStatus(m_pages ? Status::Ready : Status::Empty);
        co_return;
    }

    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        QFile file(path);
        if (!LinkOpener::instance()->isAllowedFile(path) || file.size() > kMaxBytes ||
            !file.open(QIODevice::ReadOnly)) {
            qCWarning(lcPdf, "pdf file refused name=%s", qPrintable(QFileInfo(path).fileName()));
            fail(tr("This file can't be shown here."));
            co_return;
        }
        const QByteArray bytes = file.readAll();
        if (const std::optional<QString> problem = unreadable(bytes); !problem)
            show(bytes);
        else if (bytes.left(1024).contains("%PDF-"))
            fail(*problem);
        else
            fail(tr("The file is not a PDF document."));
        co_return;
    }

    if (!links::webURL(url.toString(QUrl::FullyEncoded))) {
        qCWarning(lcPdf, "pdf link refused reason=not_web_url");
        fail(links::refusedMessage());
        co_return;
    }
    if (!remote::isAllowedUrl(url)) {
        qCWarning(lcPdf, "pdf link refused reason=plain_http host=%s", qPrintable(url.host()));
        fail(insecureLink());
        co_return;
    }

    setStatus(Status::Loading);
    QPointer<PdfSource> self(this);
    QByteArray bytes;
    QString failure;
    try {
        bytes = co_await download(url);
    } catch (const DownloadFailure &error) {
        failure = error.text();
    } catch (const APIError &error) {
        failure = describe(error);
    } catch (const TransportError &error) {
        failure = TransportError::describe(error.code());
    }
    if (!self || generation != m_generation)
        co_return;  // gone, or asked for another document meanwhile
    if (!failure.isEmpty()) {
        qCWarning(lcPdf, "pdf download failed host=%s", qPrintable(url.host()));
        fail(failure);
        co_return;
    }
    if (const std::optional<QString> problem = unreadable(bytes)) {
        fail(bytes.left(1024).contains("%PDF-") ? *problem : tr("The link did not return a PDF document."));
        co_return;
    }
    show(bytes);
}

QCoro::Task<QByteArray> PdfSource::download(QUrl url)
{
    // The service's own links carry the session; nothing of it goes anywhere else.
    if (m_client && sameOrigin(url, m_client->baseURL())) {
        const APIClient::RawReply reply = co_await m_client->getData(url.toString(QUrl::FullyEncoded));
        if (reply.body.size() > kMaxBytes)
            throw DownloadFailure(tooLarge());
        co_return reply.body;
    }
    co_return co_await downloadAnonymously(url);
}

QCoro::Task<QByteArray> PdfSource::downloadAnonymously(QUrl url)
{
    // A named value: g++ 12 destroys a braced temporary in a co_await expression twice.
    const RemoteGet::Limits limits{.maxBytes = kMaxBytes, .timeoutMs = 60'000, .accept = {}};
    try {
        co_return co_await m_get.get(url, limits);
    } catch (const RemoteGetFailure &failure) {
        switch (failure.kind()) {
            case RemoteGetFailure::Kind::RefusedUrl:
            case RemoteGetFailure::Kind::RefusedRedirect:
                throw DownloadFailure(insecureLink());
            case RemoteGetFailure::Kind::TooLarge:
                throw DownloadFailure(tooLarge());
            case RemoteGetFailure::Kind::Transport:
                throw DownloadFailure(TransportError::describe(failure.code()));
            case RemoteGetFailure::Kind::HttpStatus:
                throw DownloadFailure(answeredWith(failure.status()));
        }
        throw DownloadFailure(insecureLink());
    }
}

void PdfSource::show(const QByteArray &pdf)
{
    auto file = std::make_unique<QTemporaryFile>(privateFolder() + QStringLiteral("/preview-XXXXXX.pdf"));
    if (!file->open() || file->write(pdf) != pdf.size() || !file->flush()) {
        fail(tr("Couldn't prepare the PDF for display."));
        return;
    }
    file->close();
    std::shared_ptr<PdfPages> pages = PdfPages::open(std::move(file));
    if (!pages) {
        fail(tr("Couldn't prepare the PDF for display."));
        return;
    }
    setPages(std::move(pages));  // the previous document goes once nothing draws from it
    setStatus(Status::Ready);
}

QList<QUrl> PdfSource::pageImages() const
{
    QList<QUrl> images;
    const int count = pageCount();
    images.reserve(count);
    for (int page = 0; page < count; ++page)
        images.append(m_pages->pageImage(page));
    return images;
}

void PdfSource::setPages(std::shared_ptr<PdfPages> pages)
{
    if (pages == m_pages)
        return;
    m_pages = std::move(pages);
    Q_EMIT localUrlChanged();
}

void PdfSource::fail(const QString &text)
{
    setPages(nullptr);
    setStatus(Status::Failed, loadFailed() + u' ' + text);
}

void PdfSource::setStatus(Status status, std::optional<QString> lastError)
{
    const bool statusMoved = status != m_status;
    const bool errorMoved = lastError != m_lastError;
    m_status = status;
    m_lastError = std::move(lastError);
    if (statusMoved)
        Q_EMIT statusChanged();
    if (errorMoved)
        Q_EMIT lastErrorChanged();
}

void PdfSource::clearLastError()
{
    if (!m_lastError)
        return;
    m_lastError.reset();
    Q_EMIT lastErrorChanged();
}
