#include "vaultscreen.h"

#include "valuelistmodel.h"

#include <QTextBoundaryFinder>
#include <QTimeZone>

namespace {

std::optional<VaultDocument> documentOf(const QVariant &value)
{
    if (!value.canConvert<VaultDocument>())
        return std::nullopt;
    return value.value<VaultDocument>();
}

// The first `count` user-perceived characters of `text`, and how many it has.
QString firstGraphemes(const QString &text, qsizetype count, qsizetype *total)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    qsizetype cut = text.size();
    while (finder.toNextBoundary() >= 0) {
        ++seen;
        if (seen == count)
            cut = finder.position();
    }
    *total = seen;
    return text.left(cut);
}

}  // namespace

VaultScreen::VaultScreen(QObject *parent) : QObject(parent) {}

void VaultScreen::setVault(VaultStore *vault)
{
    if (m_vault == vault)
        return;
    disconnect(m_vaultConnection);
    m_vault = vault;
    if (vault)
        m_vaultConnection = connect(vault, &VaultStore::documentsChanged, this, &VaultScreen::recompute);
    Q_EMIT vaultChanged();
    recompute();
}

void VaultScreen::setMatters(MatterStore *matters)
{
    if (m_matters == matters)
        return;
    disconnect(m_mattersConnection);
    m_matters = matters;
    if (matters)
        m_mattersConnection =
            connect(matters, &MatterStore::mattersChanged, this, &VaultScreen::matterFilterLabelChanged);
    Q_EMIT mattersChanged();
    Q_EMIT matterFilterLabelChanged();
}

void VaultScreen::setFilter(int filter)
{
    const Kind kind = filter == 1 ? Kind::Uploads : filter == 2 ? Kind::Artifacts : Kind::All;
    if (m_filter == kind)
        return;
    m_filter = kind;
    Q_EMIT filterChanged();
    recompute();
}

void VaultScreen::setSearch(const QString &search)
{
    if (m_search == search)
        return;
    m_search = search;
    Q_EMIT searchChanged();
    recompute();
}

void VaultScreen::setMatterFilter(const QString &id)
{
    const std::optional<QString> value = id.isEmpty() ? std::nullopt : std::optional(id);
    if (m_matterFilter == value)
        return;
    m_matterFilter = value;
    Q_EMIT matterFilterChanged();
    Q_EMIT matterFilterLabelChanged();
    recompute();
}

void VaultScreen::recompute()
{
    m_filtered = m_vault ? filtered(m_vault->documents(), m_filter, m_matterFilter, m_search) : QList<VaultDocument>();
    Q_EMIT filteredChanged();
}

QVariantList VaultScreen::filteredValue() const
{
    return toVariantList(m_filtered);
}

VaultScreen::Content VaultScreen::content() const
{
    return contentFor(m_filtered.size(), m_search, m_vault ? m_vault->documents().size() : 0);
}

QString VaultScreen::matterFilterLabel() const
{
    return matterFilterLabel(m_matterFilter, m_matters ? m_matters->matters() : QList<Matter>());
}

QString VaultScreen::searchEmptyText() const
{
    return QStringLiteral("No results for \u201C") + m_search + QStringLiteral("\u201D");
}

QList<VaultDocument> VaultScreen::filtered(const QList<VaultDocument> &documents, Kind kind,
                                           const std::optional<QString> &matterId, const QString &search)
{
    const QString needle = search.trimmed().toLower();
    QList<VaultDocument> out;
    for (const VaultDocument &document : documents) {
        if (kind == Kind::Uploads && document.source != VaultDocument::Source::upload)
            continue;
        if (kind == Kind::Artifacts && document.source != VaultDocument::Source::artifact)
            continue;
        if (matterId && document.matterId != matterId)
            continue;
        if (!needle.isEmpty() && !document.title.toLower().contains(needle))
            continue;
        out.append(document);
    }
    return out;
}

VaultScreen::Content VaultScreen::contentFor(qsizetype filteredCount, const QString &search, qsizetype documentCount)
{
    if (filteredCount > 0)
        return Content::List;
    if (!search.trimmed().isEmpty())
        return Content::SearchEmpty;
    if (documentCount > 0)
        return Content::NoMatches;
    return Content::NoDocuments;
}

QString VaultScreen::matterFilterLabel(const std::optional<QString> &matterId, const QList<Matter> &matters)
{
    if (!matterId)
        return QStringLiteral("All Matters");
    QString label = QStringLiteral("Matter");
    for (const Matter &matter : matters) {
        if (matter.id == *matterId) {
            label = matter.title;
            break;
        }
    }
    qsizetype total = 0;
    const QString head = firstGraphemes(label, 26, &total);
    return total >= 29 ? head + QStringLiteral("\u2026") : label;
}

QString VaultScreen::kindLabel(const QVariant &document)
{
    const std::optional<VaultDocument> doc = documentOf(document);
    return doc ? kindLabel(doc->mimeType, doc->fileName) : QStringLiteral("DOC");
}

QString VaultScreen::kindLabel(const std::optional<QString> &mimeType, const QString &fileName)
{
    if (mimeType) {
        const QString mime = mimeType->toLower();
        static const std::pair<const char16_t *, const char *> rules[] = {
            {u"pdf", "PDF"},      {u"wordprocessingml", "DOC"}, {u"msword", "DOC"}, {u"spreadsheetml", "XLS"},
            {u"ms-excel", "XLS"}, {u"markdown", "MD"},          {u"plain", "TXT"},  {u"text/", "TXT"},
        };
        for (const auto &[needle, label] : rules)
            if (mime.contains(QStringView(needle)))
                return QString::fromLatin1(label);
    }
    const QString last = fileName.section(u'/', -1);
    const qsizetype dot = last.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : last.mid(dot + 1).toUpper();
    if (extension == u"PDF")
        return QStringLiteral("PDF");
    if (extension == u"DOC" || extension == u"DOCX" || extension.isEmpty())
        return QStringLiteral("DOC");
    if (extension == u"XLS" || extension == u"XLSX")
        return QStringLiteral("XLS");
    if (extension == u"MD" || extension == u"MARKDOWN")
        return QStringLiteral("MD");
    if (extension == u"TXT")
        return QStringLiteral("TXT");
    return extension.left(3);
}

QString VaultScreen::statusLabel(const QString &status)
{
    if (status == u"ready")
        return QStringLiteral("Ready");
    if (status == u"processing")
        return QStringLiteral("Processing");
    if (status == u"error")
        return QStringLiteral("Error");
    // Every word capitalised: its first letter upper case, the rest lower.
    QString out;
    out.reserve(status.size());
    bool wordStart = true;
    for (const QChar ch : status) {
        if (ch.isSpace()) {
            wordStart = true;
            out += ch;
            continue;
        }
        out += wordStart ? ch.toUpper() : ch.toLower();
        wordStart = false;
    }
    return out;
}

VaultPill VaultScreen::statusPill(const QString &status)
{
    const QString tone = status == u"ready"        ? QStringLiteral("success")
                         : status == u"processing" ? QStringLiteral("accent")
                         : status == u"error"      ? QStringLiteral("danger")
                                                   : QStringLiteral("neutral");
    return {statusLabel(status), tone};
}

VaultPill VaultScreen::sourcePill(const QString &source)
{
    if (source == u"artifact")
        return {QStringLiteral("Artifact"), QStringLiteral("highlight")};
    return {QStringLiteral("Upload"), QStringLiteral("accent")};
}

QString VaultScreen::dateText(const QDateTime &moment)
{
    if (!moment.isValid())
        return {};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate date = moment.toTimeZone(QTimeZone::systemTimeZone()).date();
    return QString::number(date.day()) + u' ' + QLatin1String(months[date.month() - 1]) + u' ' +
           QString::number(date.year());
}

bool VaultScreen::canPreview(const QVariant &document)
{
    const std::optional<VaultDocument> doc = documentOf(document);
    return doc && VaultStore::canPreview(*doc);
}

QString VaultScreen::downloadOnlyReason(const QVariant &document)
{
    const std::optional<VaultDocument> doc = documentOf(document);
    return doc ? VaultStore::downloadOnlyReason(*doc) : QString();
}

QString VaultScreen::deleteTitle(const QString &title)
{
    return QStringLiteral("Delete \"") + title + QStringLiteral("\"?");
}

void VaultScreen::start()
{
    if (m_vault)
        m_vault->retry();
}

void VaultScreen::retry()
{
    if (m_vault)
        m_vault->retry();
}

void VaultScreen::dismissError()
{
    if (m_vault)
        m_vault->setLastError(std::nullopt);
}
