#include "markdownstreamparser.h"

using markdown_detail::isTagNameChar;
using markdown_detail::isTagNameStart;

// Start of an unfinished tag at the very end of the raw text ("<", "<na",
// "</na" …) that more text could complete, or the text's size. With
// `openingOnly`, closing tags do not count.
qsizetype MarkdownStreamParser::trailingPartialTag(bool openingOnly) const
{
    // Walk back over the name characters at the end, then look for "<" or "</".
    qsizetype start = m_raw.size();
    while (start > 0 && isTagNameChar(m_raw[start - 1]))
        --start;
    if (start < m_raw.size() && !isTagNameStart(m_raw[start]))
        return m_raw.size();
    if (start > 0 && m_raw[start - 1] == u'<')
        return start - 1;
    if (!openingOnly && start > 1 && m_raw[start - 1] == u'/' && m_raw[start - 2] == u'<')
        return start - 2;
    return m_raw.size();
}

void MarkdownStreamParser::forgetUnclosedFrom(qsizetype index)
{
    if (index >= m_unclosed.size())
        return;
    m_unclosed.resize(index);
    m_firstUnclosed.clear();
    for (qsizetype i = m_unclosed.size() - 1; i >= 0; --i)
        m_firstUnclosed.insert(m_unclosed[i].name, i);
}

qsizetype MarkdownStreamParser::update(const QString &text)
{
    if (text.size() == m_raw.size() && text == m_raw)
        return m_blocks.size();

    // 1. Tagged sections. The scan of the old text is final up to its first
    // unclosed opening tag whose closing tag has now arrived, or up to an
    // unfinished tag at its end; the rest is scanned again.
    qsizetype restartRaw = 0;
    qsizetype restartStripped = 0;
    const qsizetype partial = trailingPartialTag(true);
    const bool extends = !m_raw.isEmpty() && text.size() >= partial &&
                         QStringView(text).first(partial) == QStringView(m_raw).first(partial);
    if (extends) {
        restartRaw = partial;
        restartStripped = m_stripped.size() - (m_raw.size() - partial);
        qsizetype reopened = m_unclosed.size();
        if (!m_firstUnclosed.isEmpty()) {
            const QStringView t(text);
            for (qsizetype at = t.indexOf(u"</", trailingPartialTag(false)); at >= 0; at = t.indexOf(u"</", at + 2)) {
                qsizetype end = at + 2;
                while (end < t.size() && isTagNameChar(t[end]))
                    ++end;
                if (end == at + 2 || end >= t.size() || t[end] != u'>' || !isTagNameStart(t[at + 2]))
                    continue;
                const auto found = m_firstUnclosed.constFind(t.sliced(at + 2, end - at - 2).toString());
                if (found != m_firstUnclosed.cend())
                    reopened = std::min(reopened, *found);
            }
        }
        if (reopened < m_unclosed.size()) {
            restartRaw = m_unclosed[reopened].raw;
            restartStripped = m_unclosed[reopened].stripped;
            forgetUnclosedFrom(reopened);
        }
    } else {
        forgetUnclosedFrom(0);
    }
    m_stripped.truncate(restartStripped);
    const qsizetype known = m_unclosed.size();
    markdown_detail::stripTaggedSections(text, restartRaw, m_stripped, &m_unclosed);
    for (qsizetype i = known; i < m_unclosed.size(); ++i) {
        if (!m_firstUnclosed.contains(m_unclosed[i].name))
            m_firstUnclosed.insert(m_unclosed[i].name, i);
    }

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

    m_blocks.resize(keep);
    m_traces.resize(keep);
    const markdown_detail::ParseState state = keep > 0 ? m_traces[keep - 1].after : markdown_detail::ParseState{};
    if (end > begin)
        markdown_detail::parseFrom(QStringView(m_stripped).sliced(begin, end - begin), state, m_blocks, &m_traces);

    m_raw = text;
    m_begin = begin;
    m_end = end;
    return keep;
}
