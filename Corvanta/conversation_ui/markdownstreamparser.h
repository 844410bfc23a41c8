#pragma once

#include "markdownblock.h"
#include "markdownparser.h"

#include <QHash>
#include <QList>
#include <QString>

// Keeps the blocks of a text that grows while it streams in. Each update gives
// exactly MarkdownView::parseBlocks(MarkdownView::preprocess(text)), but when
// the new text extends the previous one only the unfinished tail is stripped
// and parsed again: the blocks before it are final.
class MarkdownStreamParser {
public:
    // Returns the position of the first block parsed again: the blocks before
    // it are the ones of the previous text, unchanged.
    qsizetype update(const QString &text);

    const QString &text() const { return m_raw; }
    const QList<MarkdownBlock> &blocks() const { return m_blocks; }

private:
    qsizetype trailingPartialTag(bool openingOnly) const;
    void forgetUnclosedFrom(qsizetype index);

    QString m_raw;
    QString m_stripped;                          // m_raw without tagged sections, untrimmed
    QList<markdown_detail::OpenTag> m_unclosed;  // opening tags still waiting for their closing tag
    QHash<QString, qsizetype> m_firstUnclosed;   // name -> index of its earliest entry in m_unclosed
    qsizetype m_begin = 0;                       // the preprocessed text is m_stripped[m_begin, m_end)
    qsizetype m_end = 0;
    QList<MarkdownBlock> m_blocks;
    QList<markdown_detail::BlockTrace> m_traces;
};
