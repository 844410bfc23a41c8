#include "vaultstore.h"

#include "apiclient.h"
#include "apierror.h"
#include "devauth.h"
#include "endpoints.h"
#include "linkopener.h"
#include "localfiles.h"
#include "optionalvariant.h"
#include "outcome.h"
#include "userdata.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

namespace {

using VaultList = VaultListResponseOf<VaultDocument>;

// The types a preview may hand to the desktop's default application.
const QSet<QString> &externalAllowList()
{
    static const QSet<QString> allowed{"doc", "docx", "xls", "xlsx", "txt", "md", "csv", "png", "jpg", "jpeg"};
    return allowed;
}

// The file name's extension: the text after the last "." of its last path component.
QString pathExtension(const QString &fileName)
{
    const QString last = fileName.section(u'/', -1);
    const qsizetype dot = last.lastIndexOf(u'.');
    return dot < 0 ? QString() : last.mid(dot + 1);
}

// The default opener: the kit's, which opens only documents and images the
// application wrote under its cache folder.
class DesktopOpener : public ExternalOpener {
public:
    bool openFile(const QString &path) override { return LinkOpener::instance()->openFile(path); }
};

// The title as the start of a file name of at most `maxBytes` bytes; "Document"
// when nothing of it is left.
QString titleForName(const QString &title, qsizetype maxBytes)
{
    const QString name = localfiles::cleanName(title, maxBytes);
    return name.isEmpty() ? QStringLiteral("Document") : name;
}

DesktopOpener &desktopOpener()
{
    static DesktopOpener opener;
    return opener;
}

}  // namespace

VaultStore::VaultStore(APIClient *api, QObject *parent)
    : QObject(parent),
      m_api(api),
      m_documents("vault document",
                  {{"document", [](const VaultDocument &document) { return QVariant::fromValue(document); }}}, this),
      m_opener(&desktopOpener())
{
    UserData::enroll(this);
    m_documents.onChange = [this] { Q_EMIT documentsChanged(); };
}

VaultStore::~VaultStore() = default;

void VaultStore::setExternalOpener(ExternalOpener *opener)
{
    m_opener = opener ? opener : &desktopOpener();
}

void VaultStore::setDocuments(QList<VaultDocument> documents)
{
    m_documents.sync(std::move(documents));
    setListState(true, QString());
}

void VaultStore::setListState(bool listed, const QString &loadFailure)
{
    if (m_list.set(listed, loadFailure))
        Q_EMIT listStateChanged();
}

void VaultStore::setIsLoading(bool value)
{
    if (m_isLoading == value)
        return;
    m_isLoading = value;
    Q_EMIT isLoadingChanged();
}

void VaultStore::forgetUser()
{
    setDocuments({});
    setListState(false, QString());
    setLastError(std::nullopt);
    closePdfPreview();
    removePreviews();
}

void VaultStore::setLastError(const std::optional<QString> &text)
{
    m_retry = nullptr;  // the error it would answer is gone
    if (m_lastError == text)
        return;
    m_lastError = text;
    Q_EMIT lastErrorChanged();
}

QString VaultStore::previewFolder() const
{
    if (!m_previewFolder.isEmpty())
        return m_previewFolder;
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return QDir(base).filePath(QStringLiteral("VaultPreview"));
}

void VaultStore::closePdfPreview()
{
    if (m_pdfPreview.isEmpty() && m_pdfPreviewTitle.isEmpty())
        return;
    m_pdfPreview.clear();
    m_pdfPreviewTitle.clear();
    Q_EMIT pdfPreviewChanged();
}

// ---------------------------------------------------------------------------
// Operations

QCoro::Task<> VaultStore::refresh()
{
    if (isDevAuthBypassEnabled())
        co_return;
    setIsLoading(true);
    // A new attempt: an earlier failure's banner goes, and comes back only if this fails too.
    setLastError(std::nullopt);
    auto done = co_await outcomeOf(*m_api, this, Endpoints::vaultFiles<VaultList>(*m_api));
    if (!done.current)
        co_return;
    if (done.reply) {
        setDocuments(std::move(done.reply->rows));
    } else {
        setLastError(done.failure);
        setListState(m_list.listed, done.failure.isEmpty() ? tr("Couldn't load the vault.") : done.failure);
    }
    setIsLoading(false);
}

QCoro::Task<> VaultStore::deleteDocument(QString id)
{
    const auto done = co_await outcomeOf(*m_api, this, Endpoints::deleteVaultFile(*m_api, id));
    if (!done.current)
        co_return;
    // A document the service no longer has (deleted elsewhere) is gone as the
    // delete would leave it: it leaves the list too, with nothing to report.
    if (!done.ok && done.httpStatus != 404) {
        setLastError(done.failure);
        co_return;
    }
    removeDocument(id);
}

void VaultStore::removeDocument(const QString &id)
{
    m_documents.removeIf([&id](const VaultDocument &document) { return document.id == id; });
}

QCoro::Task<std::optional<QByteArray>> VaultStore::fetchContent(QString id, std::function<void()> again)
{
    auto done = co_await outcomeOf(*m_api, this, Endpoints::vaultFileContent(*m_api, id));
    if (!done.current)
        co_return std::nullopt;
    if (!done.reply) {
        fail(done.failure, std::move(again));
        co_return std::nullopt;
    }
    co_return std::move(done.reply->body);
}

QCoro::Task<> VaultStore::preview(VaultDocument document)
{
    if (isDevAuthBypassEnabled())
        co_return;
    if (!canPreview(document)) {
        setLastError(downloadOnlyReason(document));
        co_return;
    }
    // Named: GCC 12 and temporaries in co_await.
    auto fetch = fetchContent(document.id, [this, document] { preview(document); });
    const std::optional<QByteArray> bytes = co_await std::move(fetch);
    if (!bytes)
        co_return;
    if (isPdf(document)) {
        m_pdfPreview = *bytes;
        m_pdfPreviewTitle = document.title;
        Q_EMIT pdfPreviewChanged();
        co_return;
    }

    const QString folder = previewFolder();
    if (const auto error = localfiles::makePrivateFolder(folder)) {
        fail(*error, [this, document] { preview(document); });
        co_return;
    }
    const QString name = previewFileName(document);
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString path = QDir(folder).filePath(name);
    // The file must land directly inside the preview folder.
    const QFileInfo target(path);
    if (name.isEmpty() || canonicalFolder.isEmpty() ||
        QFileInfo(target.absolutePath()).canonicalFilePath() != canonicalFolder || target.isSymLink()) {
        setLastError(tr("The document could not be saved for preview."));
        co_return;
    }
    if (const auto error = localfiles::writePrivateFile(path, *bytes)) {
        fail(*error, [this, document] { preview(document); });
        co_return;
    }
    m_opener->openFile(path);
}

QCoro::Task<> VaultStore::download(VaultDocument document)
{
    if (isDevAuthBypassEnabled())
        co_return;
    if (!m_chooser) {
        setLastError(tr("Saving files isn't available here."));
        co_return;
    }
    QString suggested = suggestedFileName(document);  // named: GCC 12 and temporaries in co_await
    auto choose = m_chooser->chooseSaveLocation(std::move(suggested));
    const auto done = co_await outcomeOf(*m_api, this, std::move(choose));
    const std::optional<QString> chosen = done.reply.value_or(std::nullopt);
    if (!done.current || !chosen || chosen->isEmpty())
        co_return;
    const std::function<void()> again = [this, document] { download(document); };
    // A place that cannot be written is known before the document is fetched.
    if (const auto reason = localfiles::unwritableReason(*chosen)) {
        fail(saveFailureText(*chosen, *reason), again);
        co_return;
    }
    auto fetch = fetchContent(document.id, again);
    const std::optional<QByteArray> bytes = co_await std::move(fetch);
    if (!bytes)
        co_return;
    if (const auto error = localfiles::writeUserFile(*chosen, *bytes))
        fail(saveFailureText(*chosen, *error), again);
}

QString VaultStore::saveFailureText(const QString &path, const QString &reason)
{
    const QFileInfo file(path);
    return QStringLiteral("Couldn't save \u201c%1\u201d in %2: %3.")
        .arg(file.fileName(), QDir::toNativeSeparators(file.absolutePath()), reason);
}

void VaultStore::fail(const QString &text, std::function<void()> again)
{
    setLastError(text);
    m_retry = std::move(again);
}

void VaultStore::retry()
{
    if (const auto again = std::exchange(m_retry, nullptr)) {
        setLastError(std::nullopt);
        again();
    } else {
        refresh();
    }
}

// ---------------------------------------------------------------------------
// File names

std::optional<QString> VaultStore::fileExtension(const VaultDocument &document)
{
    if (document.mimeType) {
        static const QMimeDatabase database;
        const QMimeType type = database.mimeTypeForName(*document.mimeType);
        if (type.isValid() && !type.preferredSuffix().isEmpty())
            return type.preferredSuffix();
    }
    const QString extension = pathExtension(document.fileName);
    if (!extension.isEmpty())
        return extension;
    return std::nullopt;
}

QString VaultStore::extensionSuffix(const VaultDocument &document)
{
    const std::optional<QString> extension = fileExtension(document);
    if (!extension)
        return {};
    if (document.title.toLower().endsWith(u'.' + extension->toLower()))
        return {};
    return u'.' + *extension;
}

QString VaultStore::suggestedFileName(const VaultDocument &document)
{
    // The suffix only when it is a plain extension, so that the title is what gets shortened.
    static const QRegularExpression plainSuffix(
        QRegularExpression::anchoredPattern(QStringLiteral("\\.[A-Za-z0-9]{1,16}")));
    QString suffix = extensionSuffix(document);
    if (!plainSuffix.match(suffix).hasMatch())
        suffix.clear();
    return titleForName(document.title, localfiles::kMaxNameBytes - suffix.size()) + suffix;
}

bool VaultStore::isPdf(const VaultDocument &document)
{
    return fileExtension(document).value_or(QString()).toLower() == u"pdf";
}

bool VaultStore::canPreview(const VaultDocument &document)
{
    const QString extension = fileExtension(document).value_or(QString()).toLower();
    return extension == u"pdf" || externalAllowList().contains(extension);
}

QString VaultStore::downloadOnlyReason(const VaultDocument &document)
{
    if (canPreview(document))
        return {};
    // An extension holding a character that does not show (a line break, a
    // direction mark) is no type a reader could name: the sentence never
    // carries it, so the name cannot break or turn the sentence.
    const QString extension = fileExtension(document).value_or(QString());
    if (extension.isEmpty() || visibleCharacters(extension) != extension)
        return tr("This file has no known type, so it can't be opened here. Download it instead.");
    return QStringLiteral(".%1 files can't be opened from the vault, to keep your computer safe. Download it instead.")
        .arg(extension.toLower());
}

QString VaultStore::visibleCharacters(const QString &text, qsizetype limit)
{
    QString out;
    qsizetype taken = 0;
    for (const char32_t c : text.toUcs4()) {
        if (taken == limit)
            break;
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            continue;
        out += QString::fromUcs4(&c, 1);
        ++taken;
    }
    return out;
}

QString VaultStore::previewFileName(const VaultDocument &document)
{
    // The id keeps two documents of one title apart; one that is not plain
    // letters, digits, "-" and "_" (or is long) goes in as a short hash.
    static const QRegularExpression plainId(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{1,40}")));
    QString id = document.id;
    if (!plainId.match(id).hasMatch())
        id = QString::fromLatin1(QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));

    // The extension: letters and digits only.
    QString extension = fileExtension(document).value_or(QString());
    extension.removeIf([](QChar ch) { return !(ch.isLetterOrNumber() && ch.unicode() < 0x80); });
    const QString tail = QStringLiteral(" (") + id + u')' + (extension.isEmpty() ? QString() : u'.' + extension);

    // At most 255 bytes in all: the title is what gets shortened.
    const QString title = titleForName(document.title, localfiles::kMaxNameBytes - tail.toUtf8().size());
    if ((title + tail).toUtf8().size() > localfiles::kMaxNameBytes)
        return {};
    return title + tail;
}
