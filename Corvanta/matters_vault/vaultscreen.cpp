/*
 * Shows the vault's documents as a filtered list and works out the texts that go with it.
 * VaultRows keeps m_rows, the ascending source row numbers of the documents that pass the filter,
 * and turns each change in the source model into matching row signals of its own. VaultScreen
 * holds the chosen kind, matter and search, hands them to VaultRows as one VaultFilter, and
 * re-emits row changes as changes of content and empty text. The static functions work on plain
 * values, and both the list roles and the screen's own getters call them.
 */
#include "vaultscreen.h"

#include <QTextBoundaryFinder>
#include <QTimeZone>

#include <algorithm>

namespace {

// The first `count` user-perceived characters of `text`, and how many it has.
QString firstGraphemes(const QString &text, qsizetype count, qsizetype *total)
{
    // Counting goes on past `count` to the end of the text, because matterFilterLabel() needs the
    // total to decide whether to cut at all.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    // Stays at the full size when `count` is never reached, so a shorter text comes back whole.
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
    // toUcs4() joins surrogate pairs, so each pass sees one code point and a cut never splits a
    // pair.
    for (const char32_t c : text.toUcs4()) {
        // `taken` starts at 0 and only grows, so a limit of -1 never matches and the whole text is
        // read, while a limit of 0 gives an empty string.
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

bool VaultFilter::accepts(const VaultDocument &document) const
{
    // 1 and 2 are the numbers of Kind::Uploads and Kind::Artifacts, which applyFilter() casts to
    // int; any other number lets both sources through.
    if (kind == 1 && document.source != VaultDocument::Source::upload)
        return false;
    if (kind == 2 && document.source != VaultDocument::Source::artifact)
        return false;
    if (matterId && document.matterId != matterId)
        return false;
    // The needle is compared as given: applyFilter() has already trimmed it, so a search of blanks
    // arrives empty and accepts every title.
    return needle.isEmpty() || document.title.contains(needle, Qt::CaseInsensitive);
}

VaultRows::VaultRows(QObject *parent) : QAbstractListModel(parent) {}

void VaultRows::setSource(QAbstractListModel *model, const QList<VaultDocument> *documents)
{
    // The old source is cut off first, so none of its later signals can renumber rows that belong
    // to the new one.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    // m_documents still points at the old list here, so a view that reads a row during the removal
    // gets the document that row number belongs to.
    applyRows({});  // the rows of the list that was the source go first
    m_documents = model ? documents : nullptr;
    if (!model)
        return;
    using M = QAbstractItemModel;
    // Insertions, moves and data changes are followed after the source has made them, but a
    // removal takes two steps: the shown rows go before it and the later ones are renumbered after
    // it. A reset becomes the removal of every row and then the insertion of those that pass.
    m_connections = {
        connect(model, &M::rowsInserted, this, [this](const QModelIndex &, int f, int l) { sourceInserted(f, l); }),
        connect(model, &M::rowsAboutToBeRemoved, this,
                [this](const QModelIndex &, int f, int l) { sourceAboutToRemove(f, l); }),
        connect(model, &M::rowsRemoved, this, [this](const QModelIndex &, int f, int l) { sourceRemoved(f, l); }),
        connect(model, &M::rowsMoved, this,
                [this](const QModelIndex &, int f, int l, const QModelIndex &, int to) { sourceMoved(f, l, to); }),
        connect(model, &M::dataChanged, this,
                [this](const QModelIndex &a, const QModelIndex &b) { sourceChanged(a.row(), b.row()); }),
        connect(model, &M::modelAboutToBeReset, this, [this] { applyRows({}); }),
        connect(model, &M::modelReset, this, [this] { applyRows(passing()); }),
        // Its list is gone by now: nothing is read from it again.
        connect(model, &QObject::destroyed, this,
                [this] {
                    m_documents = nullptr;
                    applyRows({});
                }),
    };
    applyRows(passing());
}

void VaultRows::setFilter(VaultFilter filter)
{
    if (filter == m_filter)
        return;
    m_filter = std::move(filter);
    // Goes through applyRows() rather than a model reset, so rows that pass both the old and the
    // new filter stay in place in the views.
    applyRows(passing());
}

// The result is in ascending order, which applyRows() needs for its binary searches; without a
// source it is empty.
QList<int> VaultRows::passing() const
{
    QList<int> rows;
    if (!m_documents)
        return rows;
    for (int i = 0; i < m_documents->size(); ++i)
        if (accepts(i))
            rows.append(i);
    return rows;
}

// The index of the first shown row whose source row is `sourceRow` or later, which is also where
// that source row would be inserted. With m_rows {1, 4, 7}, 4 gives 1, 5 gives 2 and 8 gives 3,
// the end. It holds only while m_rows is ascending.
qsizetype VaultRows::lowerBound(int sourceRow) const
{
    return std::lower_bound(m_rows.cbegin(), m_rows.cend(), sourceRow) - m_rows.cbegin();
}

// Turns m_rows into `rows` with the fewest row signals, one per run; both lists must be ascending
// and use the same source numbering. From {0, 2, 3, 5} to {2, 4, 5}, it removes index 2, then
// index 0, which leaves {2, 5}, and then inserts 4 at index 1.
void VaultRows::applyRows(const QList<int> &rows)
{
    // Removals, by runs from the end: the rows that `rows` lacks.
    for (qsizetype end = m_rows.size(); end > 0;) {
        // Working from the end keeps the indexes still to be visited valid after each removal.
        qsizetype first = end;
        while (first > 0 && !std::binary_search(rows.cbegin(), rows.cend(), m_rows[first - 1]))
            --first;
        if (first < end) {
            beginRemoveRows({}, int(first), int(end - 1));
            m_rows.remove(first, end - first);
            endRemoveRows();
        }
        end = first;
        while (end > 0 && std::binary_search(rows.cbegin(), rows.cend(), m_rows[end - 1]))
            --end;
    }
    // Insertions, by runs: what is left is part of `rows`, in the same order.
    for (qsizetype i = 0; i < rows.size();) {
        if (i < m_rows.size() && m_rows[i] == rows[i]) {
            ++i;
            continue;
        }
        // m_rows[i] is now the next row that stays, so the run takes every wanted row below it, or
        // all the rest once the shown rows are used up.
        qsizetype last = i + 1;
        while (last < rows.size() && (i >= m_rows.size() || rows[last] < m_rows[i]))
            ++last;
        beginInsertRows({}, int(i), int(last - 1));
        // Opens a gap of placeholder zeros that the copy fills before endInsertRows(), so no view
        // is told of the rows until they hold real numbers.
        m_rows.insert(i, last - i, 0);
        std::copy(rows.cbegin() + i, rows.cbegin() + last, m_rows.begin() + i);
        endInsertRows();
        i = last;
    }
}

// Runs after the source has grown, so the shown rows behind the insertion are renumbered first,
// even when none of the new rows is accepted. With m_rows {1, 4} and new rows 2 to 3, `at` is 1
// and m_rows becomes {1, 6}; the accepted new rows then go in at index 1.
void VaultRows::sourceInserted(int first, int last)
{
    const int count = last - first + 1;
    const qsizetype at = lowerBound(first);
    for (qsizetype i = at; i < m_rows.size(); ++i)
        m_rows[i] += count;
    QList<int> added;
    for (int row = first; row <= last; ++row)
        if (accepts(row))
            added.append(row);
    if (added.isEmpty())
        return;
    beginInsertRows({}, int(at), int(at + added.size() - 1));
    m_rows.insert(at, added.size(), 0);
    std::copy(added.cbegin(), added.cend(), m_rows.begin() + at);
    endInsertRows();
}

void VaultRows::sourceAboutToRemove(int first, int last)
{
    // Gone from here while the vault still holds them, so a view reading them meanwhile finds them.
    const qsizetype from = lowerBound(first);
    // `from` and `to` bound a half-open range, so equal values mean that none of the rows about to
    // go is shown.
    const qsizetype to = lowerBound(last + 1);
    if (from == to)
        return;
    beginRemoveRows({}, int(from), int(to - 1));
    m_rows.remove(from, to - from);
    endRemoveRows();
}

// The removed rows left m_rows in sourceAboutToRemove(), so lowerBound(first) finds the first row
// behind them. Removing 2 to 3 from {1, 3, 6} leaves {1, 6} there and {1, 4} here. No signal is
// sent, as the same documents stay at the same places.
void VaultRows::sourceRemoved(int first, int last)
{
    const int count = last - first + 1;
    for (qsizetype i = lowerBound(first); i < m_rows.size(); ++i)
        m_rows[i] -= count;
}

void VaultRows::sourceMoved(int first, int last, int destination)
{
    // The vault's rows [first, last] now stand before its old row `destination`.
    const int count = last - first + 1;
    // All three positions are looked up before any renumbering, while m_rows still holds the old
    // source rows in ascending order.
    const qsizetype from = lowerBound(first);
    const qsizetype to = lowerBound(last + 1);
    const qsizetype before = lowerBound(destination);
    const bool down = destination > last;
    // Maps an old source row to its new one. Moving 1 to 2 before 5 sends 1 and 2 to 3 and 4, and
    // 3 and 4 to 1 and 2; moving 3 to 4 before 1 sends 3 and 4 to 1 and 2, and 1 and 2 to 3 and 4.
    const auto place = [&](int row) {
        if (row >= first && row <= last)
            return down ? row + destination - last - 1 : row - first + destination;
        if (down && row > last && row < destination)
            return row - count;
        if (!down && row >= destination && row < first)
            return row + count;
        return row;
    };
    // Shown rows move here only when their place among the shown rows changes.
    const bool shown =
        from < to && before != from && before != to && beginMoveRows({}, int(from), int(to - 1), {}, int(before));
    // Every number is mapped even when no shown row changes place, because hidden rows that move
    // past a shown one still change its source row.
    for (int &row : m_rows)
        row = place(row);
    // Renumbering leaves the moved block out of order, and the rotation makes m_rows ascending
    // again. With rows 0 to 5 all shown and 1 to 2 moved before 5, the numbers read {0, 3, 4, 1,
    // 2, 5} until the rotation restores {0, 1, 2, 3, 4, 5}.
    if (down)
        std::rotate(m_rows.begin() + from, m_rows.begin() + to, m_rows.begin() + before);
    else
        std::rotate(m_rows.begin() + before, m_rows.begin() + from, m_rows.begin() + to);
    if (shown)
        endMoveRows();
}

// An edit can change whether a document passes, such as a new title under a search, so each row is
// compared before and after: it is updated, removed, inserted or left hidden. The position is
// looked up afresh for each row because the previous one may have shifted it.
void VaultRows::sourceChanged(int first, int last)
{
    for (int row = first; row <= last; ++row) {
        const qsizetype at = lowerBound(row);
        const bool was = at < m_rows.size() && m_rows[at] == row;
        const bool now = accepts(row);
        if (was && now) {
            Q_EMIT dataChanged(index(int(at)), index(int(at)));
        } else if (was) {
            beginRemoveRows({}, int(at), int(at));
            m_rows.removeAt(at);
            endRemoveRows();
        } else if (now) {
            beginInsertRows({}, int(at), int(at));
            m_rows.insert(at, row);
            endInsertRows();
        }
    }
}

// The pointer leads into the vault's own list, so it must not be kept across a change to that
// list.
const VaultDocument *VaultRows::documentAt(int row) const
{
    // Between a removal in the vault and sourceRemoved(), a shown row can still carry its old,
    // higher number; the last test keeps such a number from reading past the end of the list.
    if (!m_documents || row < 0 || row >= m_rows.size() || m_rows[row] >= m_documents->size())
        return nullptr;
    return &m_documents->at(m_rows[row]);
}

int VaultRows::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant VaultRows::data(const QModelIndex &index, int role) const
{
    const VaultDocument *found = index.isValid() ? documentAt(index.row()) : nullptr;
    if (!found)
        return {};
    const VaultDocument &document = *found;
    switch (role) {
        case DocumentIdRole:
            return document.id;
        case TitleRole:
            return document.title;
        case KindRole:
            // The texts are worked out at each read and not stored, so a dataChanged() is enough
            // to bring a row up to date.
            return VaultScreen::kindLabel(document.mimeType, document.fileName);
        case DateRole:
            return VaultScreen::dateText(document.createdAt);
        case StatusTextRole:
            return VaultScreen::statusPill(document.status).text;
        case StatusToneRole:
            return VaultScreen::statusPill(document.status).tone;
        case SourceTextRole:
            return VaultScreen::sourcePill(document.sourceText()).text;
        case SourceToneRole:
            return VaultScreen::sourcePill(document.sourceText()).tone;
        case ArtifactRole:
            return document.source == VaultDocument::Source::artifact;
        case DownloadOnlyReasonRole:
            return VaultStore::downloadOnlyReason(document);
        case DescriptionRole:
            return VaultScreen::accessibleDescription(document);
        default:
            return {};
    }
}

// Delegates bind to these names, so renaming one here means renaming it in the views too.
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

VaultScreen::VaultScreen(QObject *parent) : QObject(parent)
{
    // Only insertions and removals change the number of shown rows, which is what content()
    // depends on; moves and edits do not.
    for (const auto signal : {&VaultRows::rowsInserted, &VaultRows::rowsRemoved})
        connect(&m_rows, signal, this, &VaultScreen::contentChanged);
    // The empty text is built from the content, the kind and the matter's label, so a change in
    // any of them announces it too.
    for (const auto signal :
         {&VaultScreen::contentChanged, &VaultScreen::filterChanged, &VaultScreen::matterFilterLabelChanged})
        connect(this, signal, this, &VaultScreen::emptyTextChanged);
}

void VaultScreen::setVault(VaultStore *vault)
{
    if (m_vault == vault)
        return;
    disconnect(m_vaultConnection);
    // Set before the rows change, because their signals lead to contentChanged() and content()
    // reads the document count from m_vault.
    m_vault = vault;
    m_rows.setSource(vault ? vault->documentModel() : nullptr, vault ? &vault->documents() : nullptr);
    // Documents hidden by the filter come and go without a row signal, yet the first or last of
    // them switches content() between NoDocuments and NoMatches.
    if (vault)
        m_vaultConnection = connect(vault, &VaultStore::documentsChanged, this, &VaultScreen::contentChanged);
    Q_EMIT vaultChanged();
    Q_EMIT contentChanged();
}

void VaultScreen::setMatters(MatterStore *matters)
{
    if (m_matters == matters)
        return;
    disconnect(m_mattersConnection);
    m_matters = matters;
    // A matter's title can change or its list can arrive later, and the label is looked up in that
    // list.
    if (matters)
        m_mattersConnection =
            connect(matters, &MatterStore::mattersChanged, this, &VaultScreen::matterFilterLabelChanged);
    Q_EMIT mattersChanged();
    Q_EMIT matterFilterLabelChanged();
}

void VaultScreen::setFilter(int filter)
{
    // Any number other than 1 or 2 counts as All.
    const Kind kind = filter == 1 ? Kind::Uploads : filter == 2 ? Kind::Artifacts : Kind::All;
    if (m_filter == kind)
        return;
    m_filter = kind;
    Q_EMIT filterChanged();
    applyFilter();
}

void VaultScreen::setSearch(const QString &search)
{
    if (m_search == search)
        return;
    // Kept as typed, blanks included, for searchEmptyText(); only the filter's needle is trimmed.
    m_search = search;
    Q_EMIT searchChanged();
    applyFilter();
    // Sent even when no row changes: with nothing shown, clearing the search turns SearchEmpty
    // into NoMatches or NoDocuments without a row signal.
    Q_EMIT contentChanged();
}

void VaultScreen::setMatterFilter(const QString &id)
{
    // An empty id means no matter filter, so it is stored as nullopt and setting it twice changes
    // nothing.
    const std::optional<QString> value = id.isEmpty() ? std::nullopt : std::optional(id);
    if (m_matterFilter == value)
        return;
    m_matterFilter = value;
    Q_EMIT matterFilterChanged();
    Q_EMIT matterFilterLabelChanged();
    applyFilter();
}

void VaultScreen::applyFilter()
{
    m_rows.setFilter(VaultFilter{.kind = int(m_filter), .matterId = m_matterFilter, .needle = m_search.trimmed()});
}

VaultScreen::Content VaultScreen::content() const
{
    return contentFor(m_rows.rowCount(), m_search, m_vault ? m_vault->documents().size() : 0);
}

QString VaultScreen::matterFilterLabel() const
{
    return matterFilterLabel(m_matterFilter, m_matters ? m_matters->matters() : QList<Matter>());
}

QString VaultScreen::searchEmptyText() const
{
    return QStringLiteral("No results for \u201C") + m_search + QStringLiteral("\u201D");
}

QString VaultScreen::emptyDescription() const
{
    // The label is passed only when a matter is chosen; otherwise matterFilterLabel() would give
    // "All Matters" and the text would name it as a filter.
    return emptyDescription(content(), m_filter, m_matterFilter ? std::optional(matterFilterLabel()) : std::nullopt);
}

QString VaultScreen::clearFiltersTitle() const
{
    return clearFiltersTitle(m_filter, m_matterFilter.has_value());
}

// Each setter returns early when its filter is already off. The search is left as it is.
void VaultScreen::clearFilters()
{
    setFilter(int(Kind::All));
    setMatterFilter(QString());
}

// Names the filters in force so the reader knows what was left out. A search that finds nothing
// among uploads of one matter gives "Only uploads in “Lease dispute” were searched. Clear the
// filters to search every document."
QString VaultScreen::emptyDescription(Content content, Kind kind, const std::optional<QString> &matterLabel)
{
    if (content == Content::NoDocuments)
        return QStringLiteral("Attach a document in chat \u2014 Varo reads it and it'll appear here.");
    const bool kindChosen = kind != Kind::All;
    // With no filter on there is nothing to clear, so the text gives general advice instead.
    if (!kindChosen && !matterLabel)
        return content == Content::SearchEmpty ? QStringLiteral("Check the spelling or try a different search.")
                                               : QStringLiteral("Try a different filter or matter.");
    // "uploads in “Lease dispute”", "artifacts", "documents in “Lease dispute”"
    QString scope = kind == Kind::Uploads     ? QStringLiteral("uploads")
                    : kind == Kind::Artifacts ? QStringLiteral("artifacts")
                                              : QStringLiteral("documents");
    if (matterLabel)
        scope += QStringLiteral(" in \u201C") + *matterLabel + QStringLiteral("\u201D");
    const QString clear =
        kindChosen && matterLabel ? QStringLiteral("Clear the filters") : QStringLiteral("Clear the filter");
    if (content == Content::SearchEmpty)
        return QStringLiteral("Only ") + scope + QStringLiteral(" were searched. ") + clear +
               QStringLiteral(" to search every document.");
    return QStringLiteral("There are no ") + scope + QStringLiteral(". ") + clear +
           QStringLiteral(" to see every document.");
}

QString VaultScreen::clearFiltersTitle(Kind kind, bool matterChosen)
{
    // Counts the filters that are on, 0 to 2, to choose between no title, the singular and the
    // plural; the search is not counted.
    const int on = int(kind != Kind::All) + int(matterChosen);
    return on == 0 ? QString() : on == 1 ? QStringLiteral("Clear filter") : QStringLiteral("Clear filters");
}

// The order of the tests decides: a search that finds nothing is SearchEmpty even in an empty
// vault. With no rows, "lease" gives SearchEmpty, while blanks give NoMatches for 12 documents and
// NoDocuments for none. The search is trimmed here as it is for the filter, so the two agree on
// what counts as a search.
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
    // Stays when the chosen id is not among the matters, for instance before they have loaded.
    QString label = QStringLiteral("Matter");
    for (const Matter &matter : matters) {
        if (matter.id == *matterId) {
            label = matter.title;
            break;
        }
    }
    qsizetype total = 0;
    const QString head = firstGraphemes(label, 26, &total);
    // A label of 28 characters is shown whole, while one of 29 becomes its first 26 and an
    // ellipsis, so a cut always drops at least three characters.
    return total >= 29 ? head + QStringLiteral("\u2026") : label;
}

QString VaultScreen::kindLabel(const std::optional<QString> &mimeType, const QString &fileName)
{
    if (mimeType) {
        const QString mime = mimeType->toLower();
        // The first match wins, so the general "text/" stands last: "text/markdown" gives MD, and
        // "text/csv" falls through to TXT. A type that matches nothing, such as "image/png",
        // leaves the choice to the file name.
        static const std::pair<const char16_t *, const char *> rules[] = {
            {u"pdf", "PDF"},      {u"wordprocessingml", "DOC"}, {u"msword", "DOC"}, {u"spreadsheetml", "XLS"},
            {u"ms-excel", "XLS"}, {u"markdown", "MD"},          {u"plain", "TXT"},  {u"text/", "TXT"},
        };
        for (const auto &[needle, label] : rules)
            if (mime.contains(QStringView(needle)))
                return QString::fromLatin1(label);
    }
    // Only the last path component counts, so a dot in a folder name is no extension.
    // "scans/photo.jpeg" gives "JPEG", which matches no rule below and is cut to "JPE".
    const QString last = fileName.section(u'/', -1);
    const qsizetype dot = last.lastIndexOf(u'.');
    const QString extension = visibleCharacters(dot < 0 ? QString() : last.mid(dot + 1).toUpper());
    if (extension == u"PDF")
        return QStringLiteral("PDF");
    // A name without an extension also counts as a document.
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

// The known statuses are matched exactly, in lower case; any other is capitalised word by word, so
// "needs review" becomes "Needs Review". Only white space starts a new word.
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

// The tone depends on the exact status, not on the label: "READY" also reads "Ready" but gets the
// neutral tone.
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
    // Any source other than "artifact" is shown as an upload.
    return {QStringLiteral("Upload"), QStringLiteral("accent")};
}

QString VaultScreen::dateText(const QDateTime &moment)
{
    // An invalid moment gives an empty text, which accessibleDescription() leaves out.
    if (!moment.isValid())
        return {};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Converted before the day is taken, since the zone can change it: 23:30 UTC on 31 March is "1
    // Apr 2025" in a zone two hours ahead.
    const QDate date = moment.toTimeZone(QTimeZone::systemTimeZone()).date();
    return QString::number(date.day()) + u' ' + QLatin1String(months[date.month() - 1]) + u' ' +
           QString::number(date.year());
}

QString VaultScreen::deleteTitle(const QString &title)
{
    return QStringLiteral("Delete \"") + title + QStringLiteral("\"?");
}

// Preview and download go straight to the vault and do nothing without one; delete only emits
// deleteRequested(), and nothing is removed here.
void VaultScreen::act(RowAction action, const VaultDocument &document)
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

// Searches the shown rows only, so an id that the filter hides or that has left the vault does
// nothing.
void VaultScreen::act(RowAction action, const QString &documentId)
{
    for (int row = 0, count = m_rows.rowCount(); row < count; ++row) {
        const VaultDocument *document = m_rows.documentAt(row);
        if (document && document->id == documentId) {
            act(action, *document);
            return;
        }
    }
}

QString VaultScreen::accessibleDescription(const VaultDocument &document)
{
    QStringList parts{kindLabel(document.mimeType, document.fileName), dateText(document.createdAt),
                      statusPill(document.status).text, sourcePill(document.sourceText()).text};
    // Drops empty parts, such as a missing date, so that no two commas meet.
    parts.removeAll(QString());
    QString text = parts.join(QStringLiteral(", "));
    const QString reason = VaultStore::downloadOnlyReason(document);
    return reason.isEmpty() ? text : text + QStringLiteral(". ") + reason;
}

void VaultScreen::start()
{
    // VaultStore::retry() repeats a failed preview or download if one is waiting, and otherwise
    // loads the list.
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
    // Clearing the error also drops the action stored for a retry, so a later retry() reloads the
    // list instead.
    if (m_vault)
        m_vault->setLastError(std::nullopt);
}
