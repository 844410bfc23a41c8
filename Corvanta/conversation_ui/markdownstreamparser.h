#pragma once

#include "markdownblock.h"
#include "markdownparser.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// Keeps the blocks of a text that grows while it streams in. Each update gives
// exactly MarkdownView::parseBlocks(MarkdownView::preprocess(text, state)), but
// when the new text extends the previous one only the unfinished tail is
// scanned and parsed again: the blocks before it are final.
class MarkdownStreamParser {
public:
    // Returns the position of the first block parsed again: the blocks before
    // it are the ones of the previous text, unchanged.
    qsizetype update(const QString &text, MarkdownView::TextState state = MarkdownView::TextState::Complete);

    const QString &text() const { return m_raw; }
    MarkdownView::TextState state() const { return m_state; }
    const QList<MarkdownBlock> &blocks() const { return m_blocks; }

private:
    qsizetype trailingPartialClosingTag() const;
    qsizetype firstClosedSection(QStringView text, qsizetype from) const;
    void forgetFrom(qsizetype raw);

    QString m_raw;
    MarkdownView::TextState m_state = MarkdownView::TextState::Complete;
    QString m_stripped;  // m_raw as the tag scan leaves it, untrimmed
    markdown_detail::TagScanRecord m_scan;
    QHash<QString, qsizetype> m_firstUnclosed;  // name -> index of its earliest entry in m_scan.unclosed
    qsizetype m_begin = 0;                      // the preprocessed text is m_stripped[m_begin, m_end)
    qsizetype m_end = 0;
    QList<MarkdownBlock> m_blocks;
    QList<markdown_detail::BlockTrace> m_traces;
    markdown_detail::OpenBlock m_open;  // what the last block left open
};
