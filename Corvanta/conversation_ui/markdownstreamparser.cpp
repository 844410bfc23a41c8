#include "markdownstreamparser.h"

using markdown_detail::TagScanState;

// Where a closing tag may begin that the old text ends inside of ("<", "</",
// "</Di", "</div " …): more text could complete it. The text's size when it
// ends inside none.
qsizetype MarkdownStreamParser::trailingPartialClosingTag() const
{
    const qsizetype size = m_raw.size();
    const qsizetype from = std::max<qsizetype>(0, size - markdown_detail::kMaxTagLength);
    const qsizetype open = QStringView(m_raw).sliced(from).lastIndexOf(u'<');
    if (open < 0 || m_raw.indexOf(u'>', from + open) >= 0)
        return size;
    return from + open;
}

// The index in m_scan.unclosed of the earliest tag with a closing tag in
// text[from…], or -1.
qsizetype MarkdownStreamParser::firstClosedSection(QStringView text, qsizetype from) const
{
    qsizetype first = -1;
    if (m_firstUnclosed.isEmpty())
        return first;
    for (qsizetype at = text.indexOf(u"</", from); at >= 0; at = text.indexOf(u"</", at + 2)) {
        const QString key = markdown_detail::closingTagKey(text, at);
        if (key.isEmpty())
            continue;
        const auto found = m_firstUnclosed.constFind(key);
        if (found != m_firstUnclosed.cend() && (first < 0 || *found < first))
            first = *found;
    }
    return first;
}

// Forgets what the scan met at or after raw offset `raw`: it is met again.
void MarkdownStreamParser::forgetFrom(qsizetype raw)
{
    while (!m_scan.lineStarts.isEmpty() && m_scan.lineStarts.constLast().raw >= raw)
        m_scan.lineStarts.removeLast();
    const qsizetype before = m_scan.unclosed.size();
    while (!m_scan.unclosed.isEmpty() && m_scan.unclosed.constLast().at.raw >= raw)
        m_scan.unclosed.removeLast();
    if (m_scan.unclosed.size() != before) {
        m_firstUnclosed.clear();
        for (qsizetype i = m_scan.unclosed.size() - 1; i >= 0; --i)
            m_firstUnclosed.insert(m_scan.unclosed[i].name, i);
    }
    while (!m_scan.closedLater.isEmpty() && m_scan.closedLater.constLast().first.raw >= raw)
        m_scan.closedLater.removeLast();
    m_scan.hiddenForGood = false;
}

qsizetype MarkdownStreamParser::update(const QString &text, MarkdownView::TextState state)
{
    if (state == m_state && text.size() == m_raw.size() && text == m_raw)
        return m_blocks.size();

    // 1. Tags. The scan of the old text is final up to the last line start it
    // recorded (a code span a later run may close, or a tag whose closing tag
    // may come, is what a longer text can decide otherwise), or up to an
    // open tag whose closing tag has now come. What a section opened before
    // the answer's text held back while streaming stays held back until then.
    const bool extends = state == m_state && !m_raw.isEmpty() && text.size() > m_raw.size() &&
                         QStringView(text).first(m_raw.size()) == m_raw;
    TagScanState restart;
    if (extends) {
        // A new run of backticks may pair with one before it, moving a closing
        // tag past the last line start into a code span or out of one: the
        // tags such a closing tag closes, or left open, are scanned again.
        // Before that line start every run is paired or never will be.
        const bool backticks = QStringView(text).sliced(m_raw.size()).contains(u'`');
        if (!m_scan.lineStarts.isEmpty())
            restart = m_scan.lineStarts.constLast();
        const qsizetype closed = firstClosedSection(
            text, backticks ? std::min(restart.raw, trailingPartialClosingTag()) : trailingPartialClosingTag());
        if (closed < 0 && m_scan.hiddenForGood && !backticks) {
            m_raw = text;
            return m_blocks.size();
        }
        if (closed >= 0 && m_scan.unclosed[closed].at.raw < restart.raw)
            restart = m_scan.unclosed[closed].at;
        if (backticks) {
            for (const auto &[at, close] : std::as_const(m_scan.closedLater)) {
                if (close >= restart.raw) {
                    restart = std::min(restart, at,
                                       [](const TagScanState &a, const TagScanState &b) { return a.raw < b.raw; });
                    break;
                }
            }
        }
        m_scan.closedLater.removeIf([&](const auto &entry) { return entry.second < restart.raw; });
        forgetFrom(restart.raw);
    } else {
        m_scan = {};
        m_firstUnclosed.clear();
    }
    const qsizetype known = m_scan.unclosed.size();
    markdown_detail::stripTags(text, restart, m_stripped, state, &m_scan);
    for (qsizetype i = known; i < m_scan.unclosed.size(); ++i) {
        if (!m_firstUnclosed.contains(m_scan.unclosed[i].name))
            m_firstUnclosed.insert(m_scan.unclosed[i].name, i);
    }
    const qsizetype restartStripped = restart.out;

    // 2. Trimming: only the ends can move.
    qsizetype end = m_stripped.size();
    while (end > 0 && markdown_detail::isWhitespaceOrLineBreak(m_stripped[end - 1]))
        --end;
    qsizetype begin = 0;
    while (begin < end && markdown_detail::isWhitespaceOrLineBreak(m_stripped[begin]))
        ++begin;

    // 3. Blocks. A block is final when every line it looked at lies, with its
    // line feed, in the part the old and new texts share.
    qsizetype shared = 0;
    if (extends && begin == m_begin && m_end > m_begin)
        shared = std::max<qsizetype>(0, std::min({restartStripped, m_end, end}) - begin);
    qsizetype keep = m_blocks.size();
    while (keep > 0 && m_traces[keep - 1].dependsUntil > shared)
        --keep;

    // The last block, still open, is read on from its last line when the
    // lines before it are kept: a long paragraph, table or code block
    // streamed in pieces is not read again from its start at each piece.
    const bool goOn = m_open.lastLine >= 0 && keep == m_blocks.size() - 1 && end > begin;
    std::optional<MarkdownBlock> open;
    if (goOn)
        open = std::move(m_blocks.last());
    m_blocks.resize(keep);
    m_traces.resize(keep);
    const markdown_detail::ParseState parseState = keep > 0 ? m_traces[keep - 1].after : markdown_detail::ParseState{};
    const QStringView grammarText = QStringView(m_stripped).sliced(begin, end - begin);
    const markdown_detail::OpenBlock wasOpen = std::exchange(m_open, {});
    if (!(open && markdown_detail::continueFrom(grammarText, parseState, wasOpen, std::move(*open), shared, m_blocks,
                                                &m_traces, &m_open)) &&
        end > begin)
        markdown_detail::parseFrom(grammarText, parseState, m_blocks, &m_traces, &m_open);

    m_raw = text;
    m_state = state;
    m_begin = begin;
    m_end = end;
    return keep;
}
