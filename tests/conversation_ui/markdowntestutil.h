/*
 * Turns parsed Markdown into compact text, builds the blocks a test expects, and reads the sample
 * documents from disk. A test can make its expected list with the builders, pass it through
 * numberedBlocks() to set the positions, and compare its describe() text with that of the parsed
 * list. The describe() overloads cover one block, a list of blocks and a list of inline runs. The
 * file names that answerFixtures() returns can go straight to fixture().
 */
#pragma once

#include "markdownblock.h"
#include "markdowninline.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

// Readable forms of blocks and runs, so that a failing comparison shows what
// differs.
namespace markdowntest {

inline QString describe(const MarkdownBlock &block)
{
    // Each kind prints the fields that set it apart. A code block without a language prints
    // code(none), while one with an empty language prints code().
    QString kind;
    if (const auto *h = std::get_if<MarkdownBlock::Heading>(&block.kind))
        kind = QStringLiteral("heading(%1)").arg(h->level);
    else if (const auto *l = std::get_if<MarkdownBlock::ListItem>(&block.kind))
        kind = QStringLiteral("listItem(%1,%2,depth %3)")
                   .arg(l->ordered ? "ordered" : "bullet")
                   .arg(l->index)
                   .arg(l->depth);
    else if (const auto *c = std::get_if<MarkdownBlock::Code>(&block.kind))
        kind = c->lang ? QStringLiteral("code(%1)").arg(*c->lang) : QStringLiteral("code(none)");
    else if (const auto *t = std::get_if<MarkdownBlock::Table>(&block.kind)) {
        // Headers A and B over one row 1 and 2 give table([A|B] [1|2]).
        QStringList rows;
        for (const QStringList &row : t->rows)
            rows.append(u'[' + row.join(u'|') + u']');
        kind = QStringLiteral("table([%1] %2)").arg(t->headers.join(u'|'), rows.join(u' '));
    } else if (std::holds_alternative<MarkdownBlock::Paragraph>(block.kind))
        kind = QStringLiteral("paragraph");
    else if (std::holds_alternative<MarkdownBlock::Quote>(block.kind))
        kind = QStringLiteral("quote");
    else
        kind = QStringLiteral("thematicBreak");
    // Kind and content go in through one arg() call, so a %1 inside the content is left as it
    // stands. A level 2 heading "Scope" at position 0 gives 0:heading(2) "Scope".
    return QStringLiteral("%1:%2 \"%3\"").arg(block.position).arg(kind, block.content);
}

inline QString describe(const QList<MarkdownBlock> &blocks)
{
    QStringList lines;
    for (const MarkdownBlock &block : blocks)
        lines.append(describe(block));
    return lines.join(u'\n');
}

inline QString describe(const QList<InlineRun> &runs)
{
    QStringList parts;
    for (const InlineRun &run : runs) {
        // Letters are added in a fixed order, so equal styles print equally: a strong and
        // emphasised x without a link gives [x|SE|].
        QString styles;
        if (run.has(InlineRun::Code))
            styles += u'C';
        if (run.has(InlineRun::Strong))
            styles += u'S';
        if (run.has(InlineRun::Emphasis))
            styles += u'E';
        if (run.has(InlineRun::Strikethrough))
            styles += u'X';
        if (run.has(InlineRun::Raised))
            styles += u'R';
        if (run.has(InlineRun::Lowered))
            styles += u'L';
        parts.append(QStringLiteral("[%1|%2|%3]").arg(run.text, styles, run.link));
    }
    return parts.join(QString());
}

// Builders for expected blocks; positions are filled in by numbered().
inline MarkdownBlock heading(qint64 level, const QString &content)
{
    return {0, MarkdownBlock::Heading{level}, content};
}
inline MarkdownBlock paragraph(const QString &content)
{
    return {0, MarkdownBlock::Paragraph{}, content};
}
inline MarkdownBlock numbered(qint64 index, const QString &content, qint64 depth = 0)
{
    // The index is the item's list number; the block's position is still 0 here.
    return {0, MarkdownBlock::ListItem{true, index, depth}, content};
}
inline MarkdownBlock bullet(const QString &content, qint64 depth = 0)
{
    return {0, MarkdownBlock::ListItem{false, 0, depth}, content};
}
inline MarkdownBlock quote(const QString &content)
{
    return {0, MarkdownBlock::Quote{}, content};
}
inline MarkdownBlock thematicBreak()
{
    return {0, MarkdownBlock::ThematicBreak{}, QString()};
}
inline MarkdownBlock code(std::optional<QString> lang, const QString &content)
{
    return {0, MarkdownBlock::Code{std::move(lang)}, content};
}
inline MarkdownBlock table(const QStringList &headers, const QList<QStringList> &rows)
{
    return {0, MarkdownBlock::Table{headers, rows}, QString()};
}
inline QList<MarkdownBlock> numberedBlocks(QList<MarkdownBlock> blocks)
{
    // Positions count from 0 in list order, replacing what the blocks held. The list is taken by
    // value, so the caller's copy keeps its own.
    for (qsizetype i = 0; i < blocks.size(); ++i)
        blocks[i].position = i;
    return blocks;
}

inline QString fixture(const QString &name)
{
    QFile file(QStringLiteral(CORVANTA_MARKDOWN_FIXTURES "/") + name);
    // A file that cannot be opened gives an empty string, just as an empty file does, so a caller
    // that must tell them apart has to check.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

inline QStringList answerFixtures()
{
    QStringList names;
    // The macro must be a string literal, since it is joined to the path at compile time.
    const QDir dir(QStringLiteral(CORVANTA_MARKDOWN_FIXTURES "/answers"));
    for (const QString &file : dir.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name))
        names.append(QStringLiteral("answers/") + file);
    // Added without looking on disk, so the list is never empty even when the answers folder has
    // no matches.
    names.append(QStringLiteral("every-block.md"));
    return names;
}

}  // namespace markdowntest
