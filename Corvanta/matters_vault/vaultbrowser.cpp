/*
 * Turns the vault's document list into the rows and texts a browsing screen shows. VaultBrowser
 * holds the chosen kind, matter and search; each setter stores the new value, announces it and,
 * through applyFilter(), hands one combined Filter to VaultRows, which decides which documents
 * remain. VaultRows answers its roles by calling VaultBrowser's static text functions, so a row
 * and its screen reader description use the same wording. What shows in place of rows is computed
 * on demand from the row count, the search and the vault's list state, so the code's main duty is
 * to emit contentChanged and emptyTextChanged whenever one of those inputs moves.
 */
#include "vaultbrowser.h"

#include <QTextBoundaryFinder>

namespace {

// The first `count` user-perceived characters of `text`, and how many it has.
QString firstGraphemes(const QString &text, qsizetype count, qsizetype *total)
{
    // Counts graphemes rather than QChars, so a cut never splits a surrogate pair or a letter from
    // its combining mark. The loop runs on past the cut because the caller needs the full count
    // too. A text with fewer than `count` graphemes never sets `cut` and comes back whole.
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

// ---------------------------------------------------------------------------
// The filter and its rows

bool VaultRows::Filter::accepts(const VaultDocument &document) const
{
    // The tests are joined by "and", with the cheap comparisons before the title scan. The needle
    // is used as it stands; applyFilter() has already trimmed it.
    if (kind == Kind::Uploads && document.source != VaultDocument::Source::upload)
        return false;
    if (kind == Kind::Artifacts && document.source != VaultDocument::Source::artifact)
        return false;
    if (matterId && document.matterId != matterId)
        return false;
    return needle.isEmpty() || document.title.contains(needle, Qt::CaseInsensitive);
}

VaultRows::VaultRows(QObject *parent) : KeyedFilterModel(parent) {}

void VaultRows::setVault(VaultStore *vault)
{
    setSource(vault ? vault->documentModel() : nullptr);
}

void VaultRows::setFilter(Filter filter)
{
    // An equal filter stops here, so applyFilter() may be called after every setter, even when
    // only the spaces around the search changed.
    if (filter == m_filter)
        return;
    // From here on the parameter is moved from, so the predicate below takes its own copy of
    // m_filter. That copy also keeps the predicate unchanged until the next setAccepts().
    m_filter = std::move(filter);
    // With nothing held back every row passes unread.
    if (m_filter.narrows())
        setAccepts([filter = m_filter](const VaultDocument &document) { return filter.accepts(document); });
    else
        setAccepts({});
}

QVariant VaultRows::data(const QModelIndex &index, int role) const
{
    // An index of another model, such as the source list, has row numbers that mean nothing here,
    // so it gets an empty value, as does a row without a document.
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
    // Delegates find the roles by these strings, so renaming one here means renaming it in the QML
    // that reads it.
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
    // rowsInserted and rowsRemoved share one signature and fit in one list; modelReset has another
    // and is connected by itself.
    for (const auto signal : {&VaultRows::rowsInserted, &VaultRows::rowsRemoved})
        connect(&m_rows, signal, this, &VaultBrowser::contentChanged);
    connect(&m_rows, &VaultRows::modelReset, this, &VaultBrowser::contentChanged);
    // emptyDescription and clearFiltersTitle are built from the content, the kind and the matter
    // label, so a change of any of these three renews them. Emitting one of the three is enough;
    // the setters need not emit emptyTextChanged themselves.
    for (const auto signal :
         {&VaultBrowser::contentChanged, &VaultBrowser::filterChanged, &VaultBrowser::matterFilterLabelChanged})
        connect(this, signal, this, &VaultBrowser::emptyTextChanged);
}

void VaultBrowser::setVault(VaultStore *vault)
{
    if (m_vault == vault)
        return;
    // The old vault may live on, so its connections are cut before the pointer changes; otherwise
    // its edits would still refresh this screen.
    disconnect(m_vaultConnection);
    disconnect(m_listStateConnection);
    m_vault = vault;
    m_rows.setVault(vault);
    if (vault) {
        // Row signals alone are not enough: if the first document to arrive is held back by the
        // filter, no row appears, yet the content goes from NoDocuments to NoMatches.
        m_vaultConnection = connect(vault, &VaultStore::documentsChanged, this, &VaultBrowser::contentChanged);
        m_listStateConnection = connect(vault, &VaultStore::listStateChanged, this, &VaultBrowser::contentChanged);
    }
    Q_EMIT vaultChanged();
    Q_EMIT contentChanged();
}

void VaultBrowser::setMatters(MatterStore *matters)
{
    if (m_matters == matters)
        return;
    disconnect(m_mattersConnection);
    m_matters = matters;
    // The label shows a matter's title, so a rename or a reload of the matters must renew it even
    // though the chosen id stays the same.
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
    // Emitted even if no row moved, because content() reads the search itself. With a kind filter
    // that already leaves no rows, typing "lease" turns NoMatches into SearchEmpty without a row
    // edit.
    Q_EMIT contentChanged();
}

void VaultBrowser::setMatterFilter(const QString &id)
{
    // An empty id means every matter and is stored as no value, so the rest of the class has only
    // one form of "no matter filter" to test.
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
    // Only the needle is trimmed; m_search keeps what was typed, for the search property and
    // searchEmptyText().
    m_rows.setFilter(VaultRows::Filter{.kind = m_filter, .matterId = m_matterFilter, .needle = m_search.trimmed()});
}

VaultBrowser::Content VaultBrowser::content() const
{
    // Without a vault the list state defaults to Kit::Empty, so the result is NoDocuments, or
    // SearchEmpty when a search is typed.
    if (!m_vault)
        return contentFor(m_rows.rowCount(), m_search, 0);
    // The unfiltered count, which tells a vault with no documents from one whose documents are all
    // held back.
    const qsizetype documents = m_vault->documents().size();
    return contentFor(m_rows.rowCount(), m_search, documents,
                      Kit::listBody(documents, m_vault->isListed(), !m_vault->loadFailure().isEmpty()));
}

QString VaultBrowser::matterFilterLabel() const
{
    // Without a matter store the list is empty, and a chosen id is then labelled with the general
    // word "Matter".
    return matterFilterLabel(m_matterFilter, m_matters ? m_matters->matters() : QList<Matter>());
}

QString VaultBrowser::searchEmptyText() const
{
    return QStringLiteral("No results for \u201C") + m_search + QStringLiteral("\u201D");
}

QString VaultBrowser::emptyDescription() const
{
    // The label is passed only when a matter is chosen: matterFilterLabel() otherwise returns "All
    // Matters", which would read as the name of a filter.
    return emptyDescription(content(), m_filter, m_matterFilter ? std::optional(matterFilterLabel()) : std::nullopt);
}

QString VaultBrowser::clearFiltersTitle() const
{
    return clearFiltersTitle(m_filter, m_matterFilter.has_value());
}

void VaultBrowser::clearFilters()
{
    // Going through the setters sends the signals and refilters the rows; a filter that is already
    // off returns early.
    setFilter(Kind::All);
    setMatterFilter(QString());
}

QString VaultBrowser::emptyDescription(Content content, Kind kind, const std::optional<QString> &matterLabel)
{
    if (content == Content::List || content == Content::Waiting || content == Content::LoadFailed)
        return {};  // the rows, nothing yet, or the failure's own sentence
    if (content == Content::NoDocuments)
        return tr("Attach a document in chat \u2014 Varo reads it and it'll appear here.");
    const bool kindChosen = kind != Kind::All;
    if (!kindChosen && !matterLabel)
        return content == Content::SearchEmpty ? tr("Check the spelling or try a different search.")
                                               : tr("Try a different filter or matter.");
    // "uploads in “Lease dispute”", "artifacts", "documents in “Lease dispute”"
    QString scope = kind == Kind::Uploads ? tr("uploads") : kind == Kind::Artifacts ? tr("artifacts") : tr("documents");
    // The two-argument arg() fills both places in one pass, so a matter title that itself contains
    // "%1" or "%2" stays as written. The same holds for the sentences below.
    if (matterLabel)
        scope = tr("%1 in \u201C%2\u201D").arg(scope, *matterLabel);
    const QString clear = kindChosen && matterLabel ? tr("Clear the filters") : tr("Clear the filter");
    // For uploads in the matter "Lease dispute" this reads: Only uploads in “Lease dispute” were
    // searched. Clear the filters to search every document.
    if (content == Content::SearchEmpty)
        return tr("Only %1 were searched. %2 to search every document.").arg(scope, clear);
    return tr("There are no %1. %2 to see every document.").arg(scope, clear);
}

QString VaultBrowser::clearFiltersTitle(Kind kind, bool matterChosen)
{
    const int on = int(kind != Kind::All) + int(matterChosen);
    return on == 0 ? QString() : on == 1 ? tr("Clear filter") : tr("Clear filters");
}

VaultBrowser::Content VaultBrowser::contentFor(qsizetype filteredCount, const QString &search, qsizetype documentCount,
                                               Kit::ListBody list)
{
    // Rows win over everything else, so a failed reload does not hide documents that are already
    // listed.
    if (filteredCount > 0)
        return Content::List;
    // With no document at hand, whether the list came decides first.
    if (documentCount == 0 && list == Kit::Failed)
        return Content::LoadFailed;
    if (documentCount == 0 && list == Kit::Waiting)
        return Content::Waiting;
    // A search of only spaces counts as none, matching the trimmed needle. This test precedes the
    // document count, so a search in an empty vault gives SearchEmpty, not NoDocuments.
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
    // Stays as the label when the list does not hold the chosen id.
    QString label = tr("Matter");
    for (const Matter &matter : matters) {
        if (matter.id == *matterId) {
            label = matter.title;
            break;
        }
    }
    qsizetype total = 0;
    const QString head = firstGraphemes(label, 26, &total);
    // The cut starts at 29 graphemes, not 27, so the ellipsis always replaces at least three. A
    // title of 28 shows whole; one of 29 shows its first 26 and the ellipsis.
    return total >= 29 ? head + QStringLiteral("\u2026") : label;
}

QString VaultBrowser::kindLabel(const std::optional<QString> &mimeType, const QString &fileName)
{
    if (mimeType) {
        const QString mime = mimeType->toLower();
        // The first rule found anywhere in the lower-cased type wins, so needles must be lower
        // case and specific ones must come before "text/". "text/markdown" gives MD, while
        // "text/csv" reaches the last rule and gives TXT whatever the file name says.
        static const std::pair<const char16_t *, const char *> rules[] = {
            {u"pdf", "PDF"},      {u"wordprocessingml", "DOC"}, {u"msword", "DOC"}, {u"spreadsheetml", "XLS"},
            {u"ms-excel", "XLS"}, {u"markdown", "MD"},          {u"plain", "TXT"},  {u"text/", "TXT"},
        };
        for (const auto &[needle, label] : rules)
            if (mime.contains(QStringView(needle)))
                return QString::fromLatin1(label);
    }
    // Only the part after the last slash is searched for a dot, so "v1.2/notes" has no extension
    // rather than "2/notes", and ends up as DOC.
    const QString last = fileName.section(u'/', -1);
    const qsizetype dot = last.lastIndexOf(u'.');
    const QString extension = VaultStore::visibleCharacters(dot < 0 ? QString() : last.mid(dot + 1).toUpper());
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
    return VaultStore::visibleCharacters(extension, 3);
}

QString VaultBrowser::statusLabel(const QString &status)
{
    // The known words are matched exactly; any other status is shown in its own words, so a new
    // one from the service still gets a readable pill.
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
    // Only white space starts a new word: "awaiting REVIEW" becomes "Awaiting Review", while
    // "on_hold" becomes "On_hold". An empty status gives an empty label.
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
    // The tone follows the raw status, not the label, which may be translated.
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
    // Must come before the month lookup: an invalid date has month 0, which would index before the
    // table.
    if (!moment.isValid())
        return {};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Local time is the system's time zone, converted by the C library: no
    // time zone object is made for each row.
    const QDate date = moment.toLocalTime().date();
    // Months count from 1 and the table from 0, so March, month 3, is months[2].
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
            // Nothing is deleted here; the id and title go out with the signal so that the view
            // can name the document when it asks.
            Q_EMIT deleteRequested(document.id, document.title);
            break;
    }
}

void VaultBrowser::act(RowAction action, const QString &documentId)
{
    // Searches the filtered rows, so a document that the filters hold back is not found and
    // nothing happens.
    for (int row = 0, count = m_rows.rowCount(); row < count; ++row) {
        const VaultDocument *document = m_rows.documentAt(row);
        if (document && document->id == documentId) {
            act(action, *document);
            // Leaves at once, because the action may change the vault's list, after which the row
            // count and the document pointer may no longer hold.
            return;
        }
    }
}

QString VaultBrowser::accessibleDescription(const VaultDocument &document)
{
    QStringList parts{kindLabel(document.mimeType, document.fileName), dateText(document.createdAt),
                      statusPill(document.status).text, sourcePill(document.sourceText()).text};
    // Drops the empty parts, so a ready PDF upload without a valid date reads "PDF, Ready,
    // Upload", with no doubled comma.
    parts.removeAll(QString());
    QString text = parts.join(QStringLiteral(", "));
    const QString reason = VaultStore::downloadOnlyReason(document);
    return reason.isEmpty() ? text : text + QStringLiteral(". ") + reason;
}

void VaultBrowser::start()
{
    // Makes the same call as retry(). The QPointer turns null when the vault is destroyed, so a
    // late call does nothing.
    if (m_vault)
        m_vault->retry();
}

void VaultBrowser::retry()
{
    if (m_vault)
        m_vault->retry();
}
