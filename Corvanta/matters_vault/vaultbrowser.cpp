#include "vaultbrowser.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <numeric>

namespace {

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

// The first `limit` characters of `text` that show (all when `limit` is
// negative), each whole: no control or format characters (a line break, a
// bidirectional override) and no line or paragraph separators. An unpaired
// surrogate becomes U+FFFD.
QString visibleCharacters(const QString &text, qsizetype limit = -1)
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

}  // namespace

// ---------------------------------------------------------------------------
// The filter and its rows

bool VaultRows::Filter::accepts(const VaultDocument &document) const
{
    if (kind == Kind::Uploads && document.source != VaultDocument::Source::upload)
        return false;
    if (kind == Kind::Artifacts && document.source != VaultDocument::Source::artifact)
        return false;
    if (matterId && document.matterId != matterId)
        return false;
    return needle.isEmpty() || document.title.contains(needle, Qt::CaseInsensitive);
}

VaultRows::VaultRows(QObject *parent) : QAbstractListModel(parent) {}

void VaultRows::setVault(VaultStore *vault)
{
    beginResetModel();
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_documents = vault ? &vault->documents() : nullptr;
    if (QAbstractItemModel *source = vault ? vault->documentModel() : nullptr) {
        using M = QAbstractItemModel;
        // A whole new list, or one laid out anew: the rows are made again.
        const auto remade = [this] {
            m_sourceRows = acceptedRows();
            endResetModel();
        };
        m_connections = {
            // Its list is gone by now: nothing is read from it again.
            connect(source, &QObject::destroyed, this,
                    [this] {
                        beginResetModel();
                        m_documents = nullptr;
                        m_sourceRows.clear();
                        endResetModel();
                    }),
            connect(source, &M::rowsInserted, this,
                    [this](const QModelIndex &, int first, int last) { sourceInserted(first, last); }),
            connect(source, &M::rowsAboutToBeRemoved, this,
                    [this](const QModelIndex &, int first, int last) { sourceAboutToBeRemoved(first, last); }),
            connect(source, &M::rowsRemoved, this,
                    [this](const QModelIndex &, int first, int last) { sourceRemoved(first, last); }),
            connect(source, &M::rowsAboutToBeMoved, this,
                    [this](const QModelIndex &, int start, int end, const QModelIndex &, int destination) {
                        sourceAboutToBeMoved(start, end, destination);
                    }),
            connect(source, &M::rowsMoved, this,
                    [this](const QModelIndex &, int start, int end, const QModelIndex &, int destination) {
                        sourceMoved(start, end, destination);
                    }),
            connect(source, &M::dataChanged, this,
                    [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                        sourceChanged(topLeft.row(), bottomRight.row());
                    }),
            connect(source, &M::modelAboutToBeReset, this, [this] { beginResetModel(); }),
            connect(source, &M::modelReset, this, remade),
            connect(source, &M::layoutAboutToBeChanged, this, [this] { beginResetModel(); }),
            connect(source, &M::layoutChanged, this, remade),
        };
    }
    m_sourceRows = acceptedRows();
    endResetModel();
}

void VaultRows::setFilter(Filter filter)
{
    if (filter == m_filter)
        return;
    m_filter = std::move(filter);
    const QList<int> wanted = acceptedRows();

    // First the rows the new filter holds back, a run of neighbours at a
    // time, from the last; then the rows it lets through anew, from the first.
    // Both lists are in the vault's order, so one walk over each finds them.
    QList<bool> kept(m_sourceRows.size(), false);
    for (qsizetype i = 0, j = 0; i < m_sourceRows.size(); ++i) {
        while (j < wanted.size() && wanted[j] < m_sourceRows[i])
            ++j;
        kept[i] = j < wanted.size() && wanted[j] == m_sourceRows[i];
    }
    for (qsizetype end = m_sourceRows.size(); end > 0;) {
        while (end > 0 && kept[end - 1])
            --end;
        qsizetype first = end;
        while (first > 0 && !kept[first - 1])
            --first;
        if (first < end) {
            beginRemoveRows({}, int(first), int(end - 1));
            m_sourceRows.remove(first, end - first);
            endRemoveRows();
        }
        end = first;
    }
    for (qsizetype at = 0; at < wanted.size();) {
        if (at < m_sourceRows.size() && m_sourceRows[at] == wanted[at]) {
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < wanted.size() && (at >= m_sourceRows.size() || wanted[end] != m_sourceRows[at]))
            ++end;
        beginInsertRows({}, int(at), int(end - 1));
        m_sourceRows.insert(at, end - at, 0);
        std::copy(wanted.begin() + at, wanted.begin() + end, m_sourceRows.begin() + at);
        endInsertRows();
        at = end;
    }
}

bool VaultRows::accepts(int sourceRow) const
{
    // With nothing held back every row passes unread.
    return m_documents && sourceRow >= 0 && sourceRow < m_documents->size() &&
           (!m_filter.narrows() || m_filter.accepts(m_documents->at(sourceRow)));
}

QList<int> VaultRows::acceptedRows() const
{
    QList<int> rows;
    if (!m_documents)
        return rows;
    const int count = int(m_documents->size());
    if (!m_filter.narrows()) {
        rows.resize(count);
        std::iota(rows.begin(), rows.end(), 0);
        return rows;
    }
    for (int row = 0; row < count; ++row)
        if (m_filter.accepts(m_documents->at(row)))
            rows.append(row);
    return rows;
}

int VaultRows::rowFor(int sourceRow) const
{
    return int(std::lower_bound(m_sourceRows.cbegin(), m_sourceRows.cend(), sourceRow) - m_sourceRows.cbegin());
}

void VaultRows::sourceInserted(int first, int last)
{
    const int count = last - first + 1;
    const int at = rowFor(first);
    for (qsizetype i = at; i < m_sourceRows.size(); ++i)
        m_sourceRows[i] += count;
    QList<int> added;
    for (int row = first; row <= last; ++row)
        if (accepts(row))
            added.append(row);
    if (added.isEmpty())
        return;
    beginInsertRows({}, at, at + int(added.size()) - 1);
    m_sourceRows.insert(at, added.size(), 0);
    std::copy(added.cbegin(), added.cend(), m_sourceRows.begin() + at);
    endInsertRows();
}

void VaultRows::sourceAboutToBeRemoved(int first, int last)
{
    const int from = rowFor(first);
    const int to = rowFor(last + 1);
    if (from == to)
        return;
    beginRemoveRows({}, from, to - 1);
    m_sourceRows.remove(from, to - from);
    endRemoveRows();
}

void VaultRows::sourceRemoved(int first, int last)
{
    const int count = last - first + 1;
    for (qsizetype i = rowFor(first); i < m_sourceRows.size(); ++i)
        m_sourceRows[i] -= count;
}

void VaultRows::sourceAboutToBeMoved(int start, int end, int destination)
{
    // The rows let through among the moved ones move together, unless no row
    // let through lies between where they are and where they go.
    const int from = rowFor(start);
    const int to = rowFor(end + 1);
    const int before = rowFor(destination);
    m_moving = from < to && (before < from || before > to) && beginMoveRows({}, from, to - 1, {}, before);
}

void VaultRows::sourceMoved(int start, int end, int destination)
{
    const int count = end - start + 1;
    for (int &row : m_sourceRows) {
        if (row >= start && row <= end)
            row += destination > end ? destination - end - 1 : destination - start;
        else if (destination > end && row > end && row < destination)
            row -= count;
        else if (destination < start && row >= destination && row < start)
            row += count;
    }
    std::sort(m_sourceRows.begin(), m_sourceRows.end());
    if (m_moving)
        endMoveRows();
    m_moving = false;
}

void VaultRows::sourceChanged(int first, int last)
{
    // From the last, so that a row taken out or let in moves none still to come.
    for (int source = last; source >= first; --source) {
        const int at = rowFor(source);
        const bool here = at < m_sourceRows.size() && m_sourceRows[at] == source;
        const bool wanted = accepts(source);
        if (here && wanted) {
            Q_EMIT dataChanged(index(at), index(at));
        } else if (here) {
            beginRemoveRows({}, at, at);
            m_sourceRows.remove(at);
            endRemoveRows();
        } else if (wanted) {
            beginInsertRows({}, at, at);
            m_sourceRows.insert(at, source);
            endInsertRows();
        }
    }
}

const VaultDocument *VaultRows::documentAt(int row) const
{
    if (!m_documents || row < 0 || row >= m_sourceRows.size())
        return nullptr;
    const int source = m_sourceRows[row];
    return source >= 0 && source < m_documents->size() ? &m_documents->at(source) : nullptr;
}

int VaultRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_sourceRows.size());
}

QVariant VaultRows::data(const QModelIndex &index, int role) const
{
    const VaultDocument *found = index.isValid() && index.model() == this ? documentAt(index.row()) : nullptr;
    if (!found)
        return {};
    const VaultDocument &document = *found;
    switch (role) {
        case DocumentIdRole:
            return document.id;
        case TitleRole:
            return document.title;
        case KindRole:
            return VaultBrowser::kindLabel(document.mimeType, document.fileName);
        case DateRole:
            return VaultBrowser::dateText(document.createdAt);
        case StatusTextRole:
            return VaultBrowser::statusPill(document.status).text;
        case StatusToneRole:
            return VaultBrowser::statusPill(document.status).tone;
        case SourceTextRole:
            return VaultBrowser::sourcePill(document.sourceText()).text;
        case SourceToneRole:
            return VaultBrowser::sourcePill(document.sourceText()).tone;
        case ArtifactRole:
            return document.source == VaultDocument::Source::artifact;
        case DownloadOnlyReasonRole:
            return VaultStore::downloadOnlyReason(document);
        case DescriptionRole:
            return VaultBrowser::accessibleDescription(document);
        default:
            return {};
    }
}

QHash<int, QByteArray> VaultRows::roleNames() const
{
    return {
        {DocumentIdRole, "documentId"},
        {TitleRole, "title"},
        {KindRole, "kind"},
        {DateRole, "date"},
        {StatusTextRole, "statusText"},
        {StatusToneRole, "statusTone"},
        {SourceTextRole, "sourceText"},
        {SourceToneRole, "sourceTone"},
        {ArtifactRole, "artifact"},
        {DownloadOnlyReasonRole, "downloadOnlyReason"},
        {DescriptionRole, "description"},
    };
}

// ---------------------------------------------------------------------------
// The screen

VaultBrowser::VaultBrowser(QObject *parent) : QObject(parent)
{
    for (const auto signal : {&VaultRows::rowsInserted, &VaultRows::rowsRemoved})
        connect(&m_rows, signal, this, &VaultBrowser::contentChanged);
    connect(&m_rows, &VaultRows::modelReset, this, &VaultBrowser::contentChanged);
    for (const auto signal :
         {&VaultBrowser::contentChanged, &VaultBrowser::filterChanged, &VaultBrowser::matterFilterLabelChanged})
        connect(this, signal, this, &VaultBrowser::emptyTextChanged);
}

void VaultBrowser::setVault(VaultStore *vault)
{
    if (m_vault == vault)
        return;
    disconnect(m_vaultConnection);
    m_vault = vault;
    m_rows.setVault(vault);
    if (vault)
        m_vaultConnection = connect(vault, &VaultStore::documentsChanged, this, &VaultBrowser::contentChanged);
    Q_EMIT vaultChanged();
    Q_EMIT contentChanged();
}

void VaultBrowser::setMatters(MatterStore *matters)
{
    if (m_matters == matters)
        return;
    disconnect(m_mattersConnection);
    m_matters = matters;
    if (matters)
        m_mattersConnection =
            connect(matters, &MatterStore::mattersChanged, this, &VaultBrowser::matterFilterLabelChanged);
    Q_EMIT mattersChanged();
    Q_EMIT matterFilterLabelChanged();
}

void VaultBrowser::setFilter(Kind filter)
{
    if (m_filter == filter)
        return;
    m_filter = filter;
    Q_EMIT filterChanged();
    applyFilter();
}

void VaultBrowser::setSearch(const QString &search)
{
    if (m_search == search)
        return;
    m_search = search;
    Q_EMIT searchChanged();
    applyFilter();
    Q_EMIT contentChanged();
}

void VaultBrowser::setMatterFilter(const QString &id)
{
    const std::optional<QString> value = id.isEmpty() ? std::nullopt : std::optional(id);
    if (m_matterFilter == value)
        return;
    m_matterFilter = value;
    Q_EMIT matterFilterChanged();
    Q_EMIT matterFilterLabelChanged();
    applyFilter();
}

void VaultBrowser::applyFilter()
{
    m_rows.setFilter(VaultRows::Filter{.kind = m_filter, .matterId = m_matterFilter, .needle = m_search.trimmed()});
}

VaultBrowser::Content VaultBrowser::content() const
{
    return contentFor(m_rows.rowCount(), m_search, m_vault ? m_vault->documents().size() : 0);
}

QString VaultBrowser::matterFilterLabel() const
{
    return matterFilterLabel(m_matterFilter, m_matters ? m_matters->matters() : QList<Matter>());
}

QString VaultBrowser::searchEmptyText() const
{
    return QStringLiteral("No results for \u201C") + m_search + QStringLiteral("\u201D");
}

QString VaultBrowser::emptyDescription() const
{
    return emptyDescription(content(), m_filter, m_matterFilter ? std::optional(matterFilterLabel()) : std::nullopt);
}

QString VaultBrowser::clearFiltersTitle() const
{
    return clearFiltersTitle(m_filter, m_matterFilter.has_value());
}

void VaultBrowser::clearFilters()
{
    setFilter(Kind::All);
    setMatterFilter(QString());
}

QString VaultBrowser::emptyDescription(Content content, Kind kind, const std::optional<QString> &matterLabel)
{
    if (content == Content::NoDocuments)
        return tr("Attach a document in chat \u2014 Varo reads it and it'll appear here.");
    const bool kindChosen = kind != Kind::All;
    if (!kindChosen && !matterLabel)
        return content == Content::SearchEmpty ? tr("Check the spelling or try a different search.")
                                               : tr("Try a different filter or matter.");
    // "uploads in “Lease dispute”", "artifacts", "documents in “Lease dispute”"
    QString scope = kind == Kind::Uploads ? tr("uploads") : kind == Kind::Artifacts ? tr("artifacts") : tr("documents");
    if (matterLabel)
        scope = tr("%1 in \u201C%2\u201D").arg(scope, *matterLabel);
    const QString clear = kindChosen && matterLabel ? tr("Clear the filters") : tr("Clear the filter");
    if (content == Content::SearchEmpty)
        return tr("Only %1 were searched. %2 to search every document.").arg(scope, clear);
    return tr("There are no %1. %2 to see every document.").arg(scope, clear);
}

QString VaultBrowser::clearFiltersTitle(Kind kind, bool matterChosen)
{
    const int on = int(kind != Kind::All) + int(matterChosen);
    return on == 0 ? QString() : on == 1 ? tr("Clear filter") : tr("Clear filters");
}

VaultBrowser::Content VaultBrowser::contentFor(qsizetype filteredCount, const QString &search, qsizetype documentCount)
{
    if (filteredCount > 0)
        return Content::List;
    if (!search.trimmed().isEmpty())
        return Content::SearchEmpty;
    if (documentCount > 0)
        return Content::NoMatches;
    return Content::NoDocuments;
}

QString VaultBrowser::matterFilterLabel(const std::optional<QString> &matterId, const QList<Matter> &matters)
{
    if (!matterId)
        return tr("All Matters");
    QString label = tr("Matter");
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

QString VaultBrowser::kindLabel(const std::optional<QString> &mimeType, const QString &fileName)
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
    const QString extension = visibleCharacters(dot < 0 ? QString() : last.mid(dot + 1).toUpper());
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
    // The first three characters, each whole.
    return visibleCharacters(extension, 3);
}

QString VaultBrowser::statusLabel(const QString &status)
{
    if (status == u"ready")
        return tr("Ready");
    if (status == u"processing")
        return tr("Processing");
    if (status == u"error")
        return tr("Error");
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

VaultPill VaultBrowser::statusPill(const QString &status)
{
    const QString tone = status == u"ready"        ? QStringLiteral("success")
                         : status == u"processing" ? QStringLiteral("accent")
                         : status == u"error"      ? QStringLiteral("danger")
                                                   : QStringLiteral("neutral");
    return {statusLabel(status), tone};
}

VaultPill VaultBrowser::sourcePill(const QString &source)
{
    if (source == u"artifact")
        return {QStringLiteral("Artifact"), QStringLiteral("highlight")};
    return {QStringLiteral("Upload"), QStringLiteral("accent")};
}

QString VaultBrowser::dateText(const QDateTime &moment)
{
    if (!moment.isValid())
        return {};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Local time is the system's time zone, converted by the C library: no
    // time zone object is made for each row.
    const QDate date = moment.toLocalTime().date();
    return QString::number(date.day()) + u' ' + QLatin1String(months[date.month() - 1]) + u' ' +
           QString::number(date.year());
}

QString VaultBrowser::deleteTitle(const QString &title)
{
    return QStringLiteral("Delete \"") + title + QStringLiteral("\"?");
}

void VaultBrowser::act(RowAction action, const VaultDocument &document)
{
    switch (action) {
        case RowAction::Preview:
            if (m_vault)
                m_vault->preview(document);
            break;
        case RowAction::Download:
            if (m_vault)
                m_vault->download(document);
            break;
        case RowAction::Delete:
            Q_EMIT deleteRequested(document.id, document.title);
            break;
    }
}

void VaultBrowser::act(RowAction action, const QString &documentId)
{
    for (int row = 0, count = m_rows.rowCount(); row < count; ++row) {
        const VaultDocument *document = m_rows.documentAt(row);
        if (document && document->id == documentId) {
            act(action, *document);
            return;
        }
    }
}

QString VaultBrowser::accessibleDescription(const VaultDocument &document)
{
    QStringList parts{kindLabel(document.mimeType, document.fileName), dateText(document.createdAt),
                      statusPill(document.status).text, sourcePill(document.sourceText()).text};
    parts.removeAll(QString());
    QString text = parts.join(QStringLiteral(", "));
    const QString reason = VaultStore::downloadOnlyReason(document);
    return reason.isEmpty() ? text : text + QStringLiteral(". ") + reason;
}

void VaultBrowser::start()
{
    if (m_vault)
        m_vault->retry();
}

void VaultBrowser::retry()
{
    if (m_vault)
        m_vault->retry();
}
