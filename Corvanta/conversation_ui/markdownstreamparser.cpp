#include "markdownstreamparser.h"

using markdown_detail::isTagNameChar;
using markdown_detail::TagScanState;

// Start of a closing tag cut off at the very end of the raw text ("<", "</",
// "</na" …) that more text could complete, or the text's size.
qsizetype MarkdownStreamParser::trailingPartialClosingTag() const
{
    qsizetype start = m_raw.size();
    while (start > 0 && isTagNameChar(m_raw[start - 1]))
        --start;
    if (start > 1 && m_raw[start - 1] == u'/' && m_raw[start - 2] == u'<')
        return start - 2;
    if (start == m_raw.size() && start > 0 && m_raw[start - 1] == u'<')
        return start - 1;
    return m_raw.size();
}

// The index in m_scan.unclosed of the earliest section whose closing tag has
// come with the new text, or -1.
qsizetype MarkdownStreamParser::firstClosedSection(QStringView text) const
{
    qsizetype first = -1;
    if (m_firstUnclosed.isEmpty())
        return first;
    for (qsizetype at = text.indexOf(u"</", trailingPartialClosingTag()); at >= 0; at = text.indexOf(u"</", at + 2)) {
        qsizetype end = at + 2;
        while (end < text.size() && isTagNameChar(text[end]))
            ++end;
        if (end == at + 2 || end >= text.size() || text[end] != u'>')
            continue;
        const auto found = m_firstUnclosed.constFind(text.sliced(at + 2, end - at - 2).toString());
        if (found != m_firstUnclosed.cend() && (first < 0 || *found < first))
            first = *found;
    }
    return first;
}

// Forgets what the scan met at or after raw offset `raw`: it is met again.
void MarkdownStreamParser::forgetFrom(qsizetype raw)
{
    while (!m_scan.resumePoints.isEmpty() && m_scan.resumePoints.constLast().raw >= raw)
        m_scan.resumePoints.removeLast();
    if (m_scan.openRun && m_scan.openRun->raw >= raw)
        m_scan.openRun.reset();
    const qsizetype before = m_scan.unclosed.size();
    while (!m_scan.unclosed.isEmpty() && m_scan.unclosed.constLast().at.raw >= raw)
        m_scan.unclosed.removeLast();
    if (m_scan.unclosed.size() != before) {
        m_firstUnclosed.clear();
        for (qsizetype i = m_scan.unclosed.size() - 1; i >= 0; --i)
            m_firstUnclosed.insert(m_scan.unclosed[i].name, i);
    }
    m_scan.hiddenForGood = false;
}

qsizetype MarkdownStreamParser::update(const QString &text, MarkdownView::TextState state)
{
    if (state == m_state && text.size() == m_raw.size() && text == m_raw)
        return m_blocks.size();

    // 1. Tags. The scan of the old text is final up to the last place before
    // which every decision looked only at the old text (a decision looks no
    // further than its own line, and mostly a tag's length), or up to an open
    // section whose closing tag has now come, or up to a run of backticks that
    // a backtick more on its line may close. What a section opened at a line
    // start held back while streaming stays held back until then.
    const bool extends = state == m_state && !m_raw.isEmpty() && text.size() > m_raw.size() &&
                         QStringView(text).first(m_raw.size()) == m_raw;
    TagScanState restart;
    if (extends) {
        const qsizetype closed = firstClosedSection(text);
        if (closed < 0 && m_scan.hiddenForGood) {
            m_raw = text;
            return m_blocks.size();
        }
        const qsizetype known = m_raw.size();
        std::optional<TagScanState> exact;
        if (closed >= 0)
            exact = m_scan.unclosed[closed].at;
        if (m_scan.openRun) {
            const QStringView added = QStringView(text).sliced(known);
            const qsizetype feed = added.indexOf(u'\n');
            if ((feed < 0 ? added : added.first(feed)).contains(u'`')) {
                if (!exact || m_scan.openRun->raw < exact->raw)
                    exact = m_scan.openRun;
            } else if (feed >= 0) {
                m_scan.openRun.reset();  // its line ended without a closing run: it stays text
            }
        }
        if (exact && exact->lookedTo <= known) {
            restart = *exact;
        } else {
            const qsizetype upTo = exact ? exact->raw : known;
            const QList<TagScanState> &points = m_scan.resumePoints;
            qsizetype point = points.size();
            while (point > 0 && (points[point - 1].raw > upTo || points[point - 1].lookedTo > known))
                --point;
            if (point > 0)
                restart = points[point - 1];
        }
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
