/*
 * Finds a query in a conversation's messages, keeps track of a current match and marks matches in
 * rich text. Each model row has an entry caching its case-folded visible texts, filled when the
 * row is first searched and invalidated when the row changes. Matches are kept sorted by row, so
 * the row handlers locate the affected stretch by binary search, replace only that and move the
 * current index along. Entries must stay aligned with the model's rows even while the query is
 * empty, since a later search reuses them. The marking functions are independent of that state and
 * search the text they are given anew.
 */
#include "conversationfinder.h"

#include "chatmessage.h"
#include "markdowninline.h"
#include "markdownparser.h"
#include "markdownrichtext.h"

#include <algorithm>

namespace {

// Where each visible character of our rich text lies in it: [start, end).
struct VisibleChar {
    // `start` equals `end` for a line break, which marking takes as the sign to leave it out.
    int start = 0;
    int end = 0;
};

// Returns exactly one character per entity, so that visible text and places grow together. "#x27"
// is read as hexadecimal 27, which is 39, an apostrophe. Unknown names, bad numbers and codes of
// 0x10000 and above, which do not fit one QChar, become U+FFFD.
QChar decodeEntity(QStringView entity)
{
    if (entity == u"amp")
        return u'&';
    if (entity == u"lt")
        return u'<';
    if (entity == u"gt")
        return u'>';
    if (entity == u"quot")
        return u'"';
    if (entity == u"apos")
        return u'\'';
    if (entity == u"nbsp")
        return QChar(0x00A0);
    if (entity.startsWith(u'#')) {
        bool ok = false;
        // The size test comes first because a bare "#" has no character at index 1; its empty
        // number then fails to parse.
        const uint code = entity.size() > 1 && (entity.at(1) == u'x' || entity.at(1) == u'X')
                              ? entity.mid(2).toUInt(&ok, 16)
                              : entity.mid(1).toUInt(&ok, 10);
        if (ok && code > 0 && code < 0x10000)
            return QChar(char16_t(code));
    }
    return QChar(0xFFFD);
}

// Matches do not overlap, as the search resumes after the whole needle: "aa" in "aaaa" is found at
// 0 and 2, not at 1.
QList<int> occurrences(const QString &folded, const QString &needle)
{
    QList<int> out;
    // An empty needle is found everywhere without moving `at` forward, so the loop would never
    // end.
    if (needle.isEmpty())
        return out;
    for (qsizetype at = folded.indexOf(needle); at >= 0; at = folded.indexOf(needle, at + needle.size()))
        out.append(int(at));
    return out;
}

// `name()` writes #rrggbb without alpha, so a translucent colour comes out opaque.
QString spanOpen(const QColor &color)
{
    // Dark text on the mark in both appearances, as on a highlighter's stroke.
    return QStringLiteral("<span style=\"background-color:%1;color:#1d1d1f;\">").arg(color.name());
}

}  // namespace

ConversationFinder::ConversationFinder(QObject *parent) : QObject(parent) {}

void ConversationFinder::setMessages(QAbstractItemModel *model)
{
    if (m_model == model)
        return;
    // The old model is disconnected first, or its row signals would go on editing entries that now
    // belong to another model.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    m_messageRole = -1;
    if (m_model) {
        // The role is looked up by name once per model. If there is no "message" role it stays -1,
        // and `searchRow` then finds nothing.
        m_messageRole = m_model->roleNames().key(QByteArrayLiteral("message"), -1);
        connect(m_model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &from, const QModelIndex &to) { rowsChanged(from.row(), to.row()); });
        connect(m_model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int first, int last) { rowsInserted(first, last); });
        connect(m_model, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex &, int first, int last) { rowsRemoved(first, last); });
        // These changes can reorder or replace any row, so the entries are thrown away rather than
        // patched.
        connect(m_model, &QAbstractItemModel::modelReset, this, &ConversationFinder::reset);
        connect(m_model, &QAbstractItemModel::layoutChanged, this, &ConversationFinder::reset);
        connect(m_model, &QAbstractItemModel::rowsMoved, this, &ConversationFinder::reset);
    }
    Q_EMIT messagesChanged();
    reset();
}

void ConversationFinder::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    m_needle = query.toCaseFolded();
    // The first search of the conversation: each message's texts are folded
    // as it is searched, and kept for the searches after.
    if (!m_needle.isEmpty() && m_entries.isEmpty() && m_model)
        m_entries = QList<Entry>(m_model->rowCount());
    Q_EMIT queryChanged();
    // Clearing the query empties the matches but keeps the entries, so the next search need not
    // fold the texts again. A new query starts at the first match, and the signals are forced
    // because index 0 may now be a different match.
    searchAll();
    setCurrent(m_matches.isEmpty() ? -1 : 0, true);
}

QString ConversationFinder::statusText() const
{
    if (m_needle.isEmpty())
        return {};
    if (m_matches.isEmpty())
        return tr("No results");
    // The index counts from 0 and the text from 1: index 0 among 5 matches reads "1 of 5".
    return tr("%1 of %2").arg(m_current + 1).arg(m_matches.size());
}

// Wraps around at the end: with 3 matches, index 2 goes to (2 + 1) % 3 = 0.
void ConversationFinder::next()
{
    if (!m_matches.isEmpty())
        setCurrent(m_current < 0 ? 0 : int((m_current + 1) % m_matches.size()), false);
}

// Wraps from the first match, or from no current match, to the last one.
void ConversationFinder::previous()
{
    if (!m_matches.isEmpty())
        setCurrent(m_current <= 0 ? int(m_matches.size()) - 1 : m_current - 1, false);
}

// `notifyResults` forces both signals when the match list has changed, since the same index can
// then stand for another match or another total. Without it, an unchanged index stays silent.
void ConversationFinder::setCurrent(int index, bool notifyResults)
{
    const bool changed = index != m_current;
    m_current = index;
    if (notifyResults || changed)
        Q_EMIT resultsChanged();  // the status text holds the current number
    if (changed || notifyResults)
        Q_EMIT currentChanged();
}

QString ConversationFinder::blockText(const MarkdownBlock &block)
{
    if (std::holds_alternative<MarkdownBlock::Code>(block.kind))
        return block.content;
    if (std::holds_alternative<MarkdownBlock::ThematicBreak>(block.kind))
        return {};
    // Cells are joined by tabs and rows by line breaks, headers first, so a word cannot match
    // across two neighbouring cells. Headers A, B over a row 1, 2 give "A\tB\n1\t2", where "1"
    // lies at offset 4.
    if (const auto *table = std::get_if<MarkdownBlock::Table>(&block.kind)) {
        QStringList lines;
        QStringList cells;
        for (const QString &header : table->headers)
            cells.append(MarkdownView::inlinePlainText(header));
        lines.append(cells.join(u'\t'));
        for (const QStringList &row : table->rows) {
            cells.clear();
            for (const QString &cell : row)
                cells.append(MarkdownView::inlinePlainText(cell));
            lines.append(cells.join(u'\t'));
        }
        return lines.join(u'\n');
    }
    return MarkdownView::inlinePlainText(block.content);
}

QStringList ConversationFinder::visibleTexts(const ChatMessage &message)
{
    if (message.role == MessageRole::user)
        return {message.content};
    // One text per parsed block, empty ones included: a thematic break adds "" so that a position
    // in this list remains the block's index, which `searchRow` stores in the match.
    QStringList out;
    const QString text = message.answerText();
    for (const MarkdownBlock &block :
         MarkdownView::parseBlocks(MarkdownView::preprocess(text, MarkdownView::textState(message.isStreaming))))
        out.append(blockText(block));
    return out;
}

// Needs a row within `m_entries`, a model and a valid role; `searchRow` checks the last two. The
// reference points into the list and must not be kept across an insertion or removal.
const ConversationFinder::Entry &ConversationFinder::entry(int row)
{
    Entry &e = m_entries[row];
    if (!e.valid) {
        const ChatMessage message = m_model->index(row, 0).data(m_messageRole).value<ChatMessage>();
        e.user = message.role == MessageRole::user;
        e.folded = visibleTexts(message);
        for (QString &text : e.folded)
            text = text.toCaseFolded();
        e.valid = true;
    }
    return e;
}

QList<ConversationFinder::Match> ConversationFinder::searchRow(int row)
{
    QList<Match> out;
    if (m_needle.isEmpty() || !m_model || m_messageRole < 0)
        return out;
    const Entry &e = entry(row);
    // Blocks and offsets are visited in ascending order, which keeps a row's matches in reading
    // order. A user message is one undivided text and is given block -1.
    for (int block = 0; block < e.folded.size(); ++block)
        for (int at : occurrences(e.folded.at(block), m_needle))
            out.append(Match{row, e.user ? -1 : block, at});
    return out;
}

void ConversationFinder::searchAll()
{
    m_matches.clear();
    if (m_needle.isEmpty() || !m_model)
        return;
    const int rows = int(m_entries.size());
    // Going through the rows in order gives the sorting by row that the binary searches in the row
    // handlers depend on.
    for (int row = 0; row < rows; ++row)
        m_matches.append(searchRow(row));
}

void ConversationFinder::reset()
{
    // Nothing a message until the conversation is searched: a long one opens
    // without the finder taking room for each of its messages.
    m_entries = m_needle.isEmpty() || !m_model ? QList<Entry>() : QList<Entry>(m_model->rowCount());
    searchAll();
    setCurrent(m_matches.isEmpty() ? -1 : 0, true);
}

void ConversationFinder::rowsChanged(int first, int last)
{
    // Before the first search there are no entries, so every change ends here.
    if (first < 0 || last >= m_entries.size())
        return;
    // Invalidated even with no query, or a later search would use the old text.
    for (int row = first; row <= last; ++row)
        m_entries[row].valid = false;
    if (m_needle.isEmpty())
        return;
    // `lo` is the first match at or after `first`, `hi` the first one beyond `last`. With matches
    // in rows 0, 2, 2, 5 and row 2 changed, they stand at 1 and 3, so `at` is 1 and `removed` is
    // 2.
    const auto lo = std::lower_bound(m_matches.begin(), m_matches.end(), first,
                                     [](const Match &m, int row) { return m.row < row; });
    const auto hi =
        std::lower_bound(lo, m_matches.end(), last + 1, [](const Match &m, int row) { return m.row < row; });
    const int at = int(lo - m_matches.begin());
    const int removed = int(hi - lo);
    QList<Match> found;
    for (int row = first; row <= last; ++row)
        found.append(searchRow(row));
    // Equal results send no signals, so a message that changes without affecting its matches does
    // not disturb the view.
    if (found == m_matches.mid(at, removed))
        return;
    m_matches.remove(at, removed);
    m_matches.insert(at, found.size(), Match{});
    std::copy(found.begin(), found.end(), m_matches.begin() + at);
    // The current match stays where the reader is: before the changed rows it
    // keeps its number, inside them it keeps its place as far as there is one,
    // after them it moves with them.
    int current = m_current;
    // With `at` 1, `removed` 2 and 3 matches found, index 3 becomes 3 + 3 - 2 = 4 and index 2
    // stays. With one found, index 2 drops to 1. With none found, it takes the match that follows,
    // or the last one.
    if (current >= at + removed)
        current += int(found.size()) - removed;
    else if (current >= at)
        current = found.isEmpty() ? (at < m_matches.size() ? at : int(m_matches.size()) - 1)
                                  : std::min(current, at + int(found.size()) - 1);
    // There was no current match before, so the first match to appear becomes current.
    if (current < 0 && !m_matches.isEmpty())
        current = 0;
    setCurrent(m_matches.isEmpty() ? -1 : current, true);
}

void ConversationFinder::rowsInserted(int first, int last)
{
    const int n = last - first + 1;
    // Not searched yet: the first search makes the entries.
    if (m_entries.isEmpty() && m_needle.isEmpty())
        return;
    if (first < 0 || n <= 0 || first > m_entries.size())
        return;
    // Must come before the search below, which reads the new rows through their entries. It
    // happens without a query too, to keep later entries on their own rows.
    m_entries.insert(first, n, Entry{});
    if (m_needle.isEmpty())
        return;
    auto lo = std::lower_bound(m_matches.begin(), m_matches.end(), first,
                               [](const Match &m, int row) { return m.row < row; });
    const int at = int(lo - m_matches.begin());
    // Matches from the insertion point on belong to rows that moved down. Shifting them before the
    // new ones go in keeps the list sorted.
    for (auto it = m_matches.begin() + at; it != m_matches.end(); ++it)
        it->row += n;
    QList<Match> found;
    for (int row = first; row <= last; ++row)
        found.append(searchRow(row));
    m_matches.insert(at, found.size(), Match{});
    std::copy(found.begin(), found.end(), m_matches.begin() + at);
    int current = m_current;
    // With `at` 2 and 3 matches found, current index 2 becomes 5 and still means the same match;
    // index 1 is unaffected.
    if (current >= at)
        current += int(found.size());
    if (current < 0 && !m_matches.isEmpty())
        current = 0;
    setCurrent(m_matches.isEmpty() ? -1 : current, true);
}

void ConversationFinder::rowsRemoved(int first, int last)
{
    const int n = last - first + 1;
    if (first < 0 || n <= 0 || last >= m_entries.size())
        return;
    m_entries.remove(first, n);
    if (m_needle.isEmpty())
        return;
    const auto lo = std::lower_bound(m_matches.begin(), m_matches.end(), first,
                                     [](const Match &m, int row) { return m.row < row; });
    const auto hi =
        std::lower_bound(lo, m_matches.end(), last + 1, [](const Match &m, int row) { return m.row < row; });
    const int at = int(lo - m_matches.begin());
    const int removed = int(hi - lo);
    // The matches of removed rows go first, so that the loop below renumbers only those in later
    // rows.
    m_matches.remove(at, removed);
    for (auto it = m_matches.begin() + at; it != m_matches.end(); ++it)
        it->row -= n;
    int current = m_current;
    // With matches in rows 0, 2, 2, 5 and row 2 removed, index 3 becomes 1, the same match now in
    // row 4. Index 2 also lands there, as its own match is gone. If no match is left, the result
    // is -1.
    if (current >= at + removed)
        current -= removed;
    else if (current >= at)
        current = std::min(at, int(m_matches.size()) - 1);
    setCurrent(m_matches.isEmpty() ? -1 : current, true);
}

// Searches the text without its tags, then maps each match back to places in the markup.
// `currentOffset` counts characters of that visible text; when no match starts there, all of them
// get the ordinary colour.
QString ConversationFinder::markRichText(const QString &richText, const QString &query, int currentOffset,
                                         const QColor &match, const QColor &currentMatch)
{
    const QString needle = query.toCaseFolded();
    if (needle.isEmpty())
        return richText;
    // The visible text and where each of its characters lies.
    QString visible;
    QList<VisibleChar> places;
    visible.reserve(richText.size());
    places.reserve(richText.size());
    for (int i = 0; i < richText.size();) {
        const QChar c = richText.at(i);
        if (c == u'<') {
            const int close = int(richText.indexOf(u'>', i));
            // A tag that never closes swallows the rest of the string, which also guarantees that
            // the loop ends.
            const int end = close < 0 ? int(richText.size()) : close + 1;
            if (QStringView(richText).mid(i, end - i).startsWith(u"<br", Qt::CaseInsensitive)) {
                visible.append(u'\n');
                places.append({i, i});  // a line break is never marked
            }
            i = end;
        } else if (c == u'&') {
            const int semi = int(richText.indexOf(u';', i));
            // A semicolon too far away is taken as ordinary punctuation, and the ampersand then
            // counts as a plain character.
            if (semi > i && semi - i <= 10) {
                visible.append(decodeEntity(QStringView(richText).mid(i + 1, semi - i - 1)));
                // The whole entity counts as one character, so a mark can never split it. In "a
                // &amp; b" the ampersand covers [2, 7), and a match on "& b" is marked from 2 to
                // 9.
                places.append({i, semi + 1});
                i = semi + 1;
            } else {
                visible.append(c);
                places.append({i, i + 1});
                ++i;
            }
        } else {
            visible.append(c);
            places.append({i, i + 1});
            ++i;
        }
    }
    const QList<int> found = occurrences(visible.toCaseFolded(), needle);
    if (found.isEmpty())
        return richText;
    // Marks go in as (place, text) pairs, a closing one before an opening one at the same place.
    QList<std::pair<int, QString>> marks;
    const QString close = QStringLiteral("</span>");
    for (int at : found) {
        const QString open = spanOpen(at == currentOffset ? currentMatch : match);
        bool isOpen = false;
        for (int k = at; k < at + needle.size(); ++k) {
            const VisibleChar &p = places.at(k);
            if (p.start == p.end) {  // a line break: close around it
                if (isOpen)
                    marks.append({p.start, close});
                isOpen = false;
                continue;
            }
            // A gap between neighbouring places means a tag lies there, and the mark is closed
            // before it and reopened after it to keep the nesting valid. "foo" in "fo<b>o</b>" is
            // marked over [0, 2) and [5, 6). Testing `isOpen` first also avoids looking up index
            // -1 at the start of the text.
            if (!isOpen || places.at(k - 1).end != p.start) {
                if (isOpen)
                    marks.append({places.at(k - 1).end, close});
                marks.append({p.start, open});
                isOpen = true;
            }
        }
        if (isOpen)
            marks.append({places.at(at + needle.size() - 1).end, close});
    }
    // Where two matches touch, as for "a" in "aa", one mark ends and the next begins at 1; closing
    // first keeps the spans from nesting.
    std::stable_sort(marks.begin(), marks.end(), [&](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first < b.first;
        return a.second == close && b.second != close;
    });
    QString out;
    out.reserve(richText.size() + marks.size() * 48);
    int from = 0;
    // Copies the markup between marks unchanged, so the result differs from the input only by the
    // added spans.
    for (const auto &[place, text] : marks) {
        out.append(QStringView(richText).mid(from, place - from));
        out.append(text);
        from = place;
    }
    out.append(QStringView(richText).mid(from));
    return out;
}

QString ConversationFinder::markPlainText(const QString &text, const QString &query, int currentOffset,
                                          const QColor &match, const QColor &currentMatch)
{
    // Escaping comes before the break tags are added, so that the tags themselves are not escaped.
    // `markRichText` reads each one back as a single line break, which keeps offsets in step with
    // the plain text.
    QString escaped = MarkdownView::escapeRichText(text);
    escaped.replace(u'\n', QStringLiteral("<br>"));
    return markRichText(escaped, query, currentOffset, match, currentMatch);
}
