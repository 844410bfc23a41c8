/*
 * Searches and ranks conversations by title and matter title for a list view. Sessions become
 * entries with folded texts in takeSessions; update then matches the folded query against them,
 * sorts the hits and publishes them in a model reset. Results store indexes into m_entries instead
 * of copies, so each replacement of the entries has to be followed by update before a row is read.
 * Matches are found in folded text but reported in positions of the original, which markup needs
 * for the highlight.
 */
#include "conversationswitcher.h"

#include "listbody.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <tuple>

namespace {

// The combining accents of the Latin, Greek and Cyrillic letters, which the
// comparison ignores. Other scripts' combining marks (Devanagari vowel signs,
// virama, nukta) are part of what a user types and stay.
bool isDroppedAccent(char32_t cp)
{
    return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) || (cp >= 0x1DC0 && cp <= 0x1DFF) ||
           (cp >= 0x20D0 && cp <= 0x20FF) || (cp >= 0xFE20 && cp <= 0xFE2F);
}

// Picks the short path in fold: lower-casing plain ASCII leaves each character at its place, so no
// position tables are needed.
bool isAscii(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// A word starts at `at`: the text's start, or after a character that belongs
// to no word (a mark belongs to the letter before it).
bool startsWord(const QString &text, qsizetype at)
{
    if (at == 0)
        return true;
    const QChar before = text.at(at - 1);
    // Half of a surrogate pair cannot be classified alone, so it counts as part of a word: text
    // right after an emoji is not a word start.
    return !before.isLetterOrNumber() && !before.isMark() && !before.isSurrogate();
}

// Where `needle` is best found in `hay` and how good that is: 0 at the start,
// 1 at the start of a word, 2 anywhere else; -1 when it is not there.
qsizetype bestMatch(const QString &hay, const QString &needle, int *rank)
{
    // When nothing is found, rank is left untouched, so the caller has to preset it to a value
    // worse than 2.
    const qsizetype first = hay.indexOf(needle);
    if (first < 0)
        return -1;
    if (first == 0) {
        *rank = 0;
        return 0;
    }
    // A later word start beats an earlier hit inside a word. For "art" in "smart art" the hit at 2
    // follows an "m", so the search goes on to 6, after the space, and returns that with rank 1.
    for (qsizetype at = first; at >= 0; at = hay.indexOf(needle, at + 1)) {
        if (startsWord(hay, at)) {
            *rank = 1;
            return at;
        }
    }
    *rank = 2;
    return first;
}

}  // namespace

// Folds one original character at a time so that each folded character can record the range it
// came from. "Straße" becomes "strasse", where both letters made from the sharp s carry the range
// [4, 5). The three containers grow together and must keep equal lengths outside the ASCII path.
FoldedText FoldedText::fold(const QString &text)
{
    FoldedText out;
    if (isAscii(text)) {
        out.text = text.toLower();
        return out;
    }
    out.text.reserve(text.size());
    out.starts.reserve(text.size());
    out.ends.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is taken as one character of width 2; a high surrogate at the very end
        // of the text counts as a single unit.
        const qsizetype width = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const int start = int(i);
        const int end = int(i + width);
        const char16_t unit = text.at(i).unicode();
        if (unit < 0x80) {
            out.text.append(QChar(unit >= 'A' && unit <= 'Z' ? char16_t(unit + 32) : unit));
            out.starts.append(start);
            out.ends.append(end);
            i += width;
            continue;
        }
        // Decomposing the character alone, not the whole text, keeps its source range known even
        // when it expands into several letters.
        const QString decomposed = text.mid(i, width).normalized(QString::NormalizationForm_KD);
        for (qsizetype k = 0; k < decomposed.size();) {
            const qsizetype cpWidth = decomposed.at(k).isHighSurrogate() && k + 1 < decomposed.size() ? 2 : 1;
            const char32_t cp = cpWidth == 2 ? QChar::surrogateToUcs4(decomposed.at(k), decomposed.at(k + 1))
                                             : decomposed.at(k).unicode();
            // With "e" at 0 followed by a separate acute accent at 1, the accent adds no folded
            // character but moves the end of the "e" from 1 to 2. An accent at the very start of a
            // text has no letter to extend and just disappears.
            if (isDroppedAccent(cp)) {
                // The accent belongs to the letter before it, in the highlight too.
                if (!out.ends.isEmpty())
                    out.ends.last() = std::max(out.ends.last(), end);
            } else {
                // Qt folds case one character to one: the sharp s is the common
                // exception a reader expects to find as "ss".
                const QString folded =
                    cp == 0x00DF || cp == 0x1E9E ? QStringLiteral("ss") : decomposed.mid(k, cpWidth).toCaseFolded();
                // One folded character may be two UTF-16 units, and each unit gets the same source
                // range.
                for (QChar c : folded) {
                    out.text.append(c);
                    out.starts.append(start);
                    out.ends.append(end);
                }
            }
            k += cpWidth;
        }
        i += width;
    }
    return out;
}

// Maps the first folded character to its start and the last one to its end, so a match on part of
// an expanded character covers the whole original one. In "strasse" from "Straße", the folded
// range (5, 1) gives (4, 1). Ranges outside the text give (-1, 0), the same values a result
// without a match holds.
std::pair<int, int> FoldedText::originalRange(int start, int length) const
{
    if (start < 0 || length <= 0 || start + length > text.size())
        return {-1, 0};
    if (starts.isEmpty())
        return {start, length};
    const int from = starts.at(start);
    const int to = ends.at(start + length - 1);
    return {from, to - from};
}

ConversationSwitcherModel::ConversationSwitcherModel(QObject *parent) : QAbstractListModel(parent)
{
    update();
}

QString ConversationSwitcherModel::untitledText()
{
    return tr("Untitled chat");
}

void ConversationSwitcherModel::setSessions(SessionListStore *store)
{
    if (m_store == store)
        return;
    // Without this, the former store's signals would keep replacing the rows with the new store's
    // sessions.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store) {
        connect(m_store, &SessionListStore::sessionsChanged, this, [this] { setSessionList(m_store->sessions()); });
        // Loading and failure change the status text without touching a row, and statusText is
        // notified through countChanged.
        connect(m_store, &SessionListStore::listStateChanged, this, &ConversationSwitcherModel::countChanged);
    }
    setSessionList(m_store ? m_store->sessions() : QList<ChatSession>{});
    Q_EMIT sessionsChanged();
}

void ConversationSwitcherModel::setSessionList(const QList<ChatSession> &sessions)
{
    takeSessions(sessions);
    update();
}

// Builds the new entries beside the old ones, which are looked up by conversation id. The old list
// has to stay intact until the loop ends, because old points into it.
void ConversationSwitcherModel::takeSessions(const QList<ChatSession> &sessions)
{
    // A conversation whose titles are unchanged keeps its folded texts: a change
    // of the list folds only what changed.
    QHash<QString, qsizetype> previous;
    previous.reserve(m_entries.size());
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        previous.insert(m_entries.at(i).id, i);
    const QString untitled = untitledText();
    QList<Entry> entries;
    entries.reserve(sessions.size());
    for (const ChatSession &session : sessions) {
        Entry entry;
        entry.id = session.id;
        // The placeholder is stored as the title itself, so typing it finds the untitled
        // conversations too.
        entry.title = session.title.trimmed().isEmpty() ? untitled : session.title;
        entry.matterTitle = session.matterTitle.value_or(QString());
        const auto before = previous.constFind(session.id);
        const Entry *old = before == previous.cend() ? nullptr : &m_entries.at(*before);
        entry.foldedTitle = old && old->title == entry.title ? old->foldedTitle : FoldedText::fold(entry.title);
        entry.foldedMatter =
            old && old->matterTitle == entry.matterTitle ? old->foldedMatter : FoldedText::fold(entry.matterTitle);
        const QDateTime when = session.lastMessageAt.value_or(session.createdAt);
        // A conversation without a valid date gets the smallest value and sorts behind the dated
        // ones of its rank.
        entry.recency = when.isValid() ? when.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
        entries.append(std::move(entry));
    }
    m_entries = std::move(entries);
}

void ConversationSwitcherModel::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    update();
}

void ConversationSwitcherModel::setHighlightColor(const QColor &color)
{
    if (m_highlight == color)
        return;
    m_highlight = color;
    Q_EMIT highlightColorChanged();
    // Only the two markup roles contain the colour, so the rows are refreshed in place, without a
    // new search or a reset. An empty list has no last index to name.
    if (!m_results.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_results.size()) - 1), {TitleMarkupRole, MatterMarkupRole});
}

// Recomputes all rows from m_entries and m_query. It ends in a model reset, so views lose their
// indexes with each new query or session list.
void ConversationSwitcherModel::update()
{
    QList<Result> results;
    // The query goes through the same fold as the titles, otherwise the two could not be compared.
    // If nothing remains after trimming and folding, every entry becomes a candidate for the
    // recent list.
    const QString needle = FoldedText::fold(m_query.trimmed()).text;
    if (needle.isEmpty()) {
        results.reserve(m_entries.size());
        for (int i = 0; i < m_entries.size(); ++i)
            results.append(Result{i, 0});
    } else {
        for (int i = 0; i < m_entries.size(); ++i) {
            const Entry &entry = m_entries.at(i);
            // 3 stands for no match and loses to the 0 to 2 that bestMatch gives.
            int titleRank = 3, matterRank = 3;
            const qsizetype inTitle = bestMatch(entry.foldedTitle.text, needle, &titleRank);
            const qsizetype inMatter =
                entry.foldedMatter.text.isEmpty() ? -1 : bestMatch(entry.foldedMatter.text, needle, &matterRank);
            if (inTitle < 0 && inMatter < 0)
                continue;
            // The matter's rank is never better than 1, which keeps rank 0 for titles that start
            // with the text. A title hit inside a word (2) with a matter that starts with the text
            // (0) gives min(2, max(0, 1)) = 1.
            Result result{i, std::min(titleRank, std::max(matterRank, 1))};
            if (inTitle >= 0)
                std::tie(result.titleStart, result.titleLength) =
                    entry.foldedTitle.originalRange(int(inTitle), int(needle.size()));
            if (inMatter >= 0)
                std::tie(result.matterStart, result.matterLength) =
                    entry.foldedMatter.originalRange(int(inMatter), int(needle.size()));
            results.append(result);
        }
    }
    // Better rank first, then the newer one, then the order of the session list. That last step
    // leaves no ties, so the result is the same each time although the sorts used here are not
    // stable.
    const auto better = [this](const Result &a, const Result &b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        const qint64 ra = m_entries.at(a.entry).recency, rb = m_entries.at(b.entry).recency;
        if (ra != rb)
            return ra > rb;
        return a.entry < b.entry;
    };
    // Only the recent list is capped, and only its ten rows need ordering. Forty matches for a
    // typed text give forty rows.
    if (needle.isEmpty() && results.size() > kRecentCount) {
        std::partial_sort(results.begin(), results.begin() + kRecentCount, results.end(), better);
        results.resize(kRecentCount);
    } else {
        std::sort(results.begin(), results.end(), better);
    }
    beginResetModel();
    m_results = std::move(results);
    endResetModel();
    // The status text follows the query as well as the count.
    Q_EMIT countChanged();
}

QString ConversationSwitcherModel::statusText() const
{
    // A list that could not load is not a list without a match.
    if (m_store && m_entries.isEmpty()) {
        // The count is 0 because this branch runs only without entries. Rows and Empty leave the
        // switch for the ordinary texts below.
        switch (lists::body(0, m_store->isListed(), !m_store->loadFailure().isEmpty())) {
            case lists::Body::Failed:
                return tr("Couldn't load your conversations.");
            case lists::Body::Waiting:
                return tr("Loading conversations\u2026");
            case lists::Body::Rows:
            case lists::Body::Empty:
                break;
        }
    }
    if (m_query.trimmed().isEmpty())
        return m_results.isEmpty() ? tr("No conversations yet") : tr("Recent conversations");
    if (m_results.isEmpty())
        return tr("No conversations match “%1”").arg(m_query.trimmed());
    return m_results.size() == 1 ? tr("1 conversation") : tr("%1 conversations").arg(m_results.size());
}

QString ConversationSwitcherModel::sessionIdAt(int row) const
{
    // A row outside the results, such as -1 for no current row, gives an empty id.
    return row >= 0 && row < m_results.size() ? m_entries.at(m_results.at(row).entry).id : QString();
}

// Cuts the text first and escapes the three pieces separately, because start and length count
// unescaped characters. In "A & B" the "B" is at 4, but escaping the whole text first would move
// it to 8. A range that does not fit gives the escaped text with no highlight.
QString ConversationSwitcherModel::markup(const QString &text, int start, int length) const
{
    if (start < 0 || length <= 0 || start + length > text.size())
        return text.toHtmlEscaped();
    return text.left(start).toHtmlEscaped() + QStringLiteral("<b><font color=\"") + m_highlight.name() +
           QStringLiteral("\">") + text.mid(start, length).toHtmlEscaped() + QStringLiteral("</font></b>") +
           text.mid(start + length).toHtmlEscaped();
}

int ConversationSwitcherModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_results.size());
}

QVariant ConversationSwitcherModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_results.size())
        return {};
    const Result &result = m_results.at(index.row());
    // A row leads to its result, and the result to the entry that holds the texts.
    const Entry &entry = m_entries.at(result.entry);
    switch (role) {
        case SessionIdRole:
            return entry.id;
        case Qt::DisplayRole:
        case TitleRole:
            return entry.title;
        case MatterTitleRole:
            return entry.matterTitle;
        case TitleMarkupRole:
            return markup(entry.title, result.titleStart, result.titleLength);
        case MatterMarkupRole:
            return markup(entry.matterTitle, result.matterStart, result.matterLength);
        case TitleMatchStartRole:
            return result.titleStart;
        case TitleMatchLengthRole:
            return result.titleLength;
        case MatterMatchStartRole:
            return result.matterStart;
        case MatterMatchLengthRole:
            return result.matterLength;
        case AccessibleNameRole:
            return entry.matterTitle.isEmpty() ? entry.title : tr("%1, in %2").arg(entry.title, entry.matterTitle);
        default:
            return {};
    }
}

QHash<int, QByteArray> ConversationSwitcherModel::roleNames() const
{
    // QML delegates read the roles by these names, so renaming one breaks its bindings.
    return {
        {SessionIdRole, "sessionId"},
        {TitleRole, "title"},
        {MatterTitleRole, "matterTitle"},
        {TitleMarkupRole, "titleMarkup"},
        {MatterMarkupRole, "matterMarkup"},
        {TitleMatchStartRole, "titleMatchStart"},
        {TitleMatchLengthRole, "titleMatchLength"},
        {MatterMatchStartRole, "matterMatchStart"},
        {MatterMatchLengthRole, "matterMatchLength"},
        {AccessibleNameRole, "accessibleName"},
    };
}
