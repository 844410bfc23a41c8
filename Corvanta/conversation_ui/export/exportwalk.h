#pragma once

// One walk over a conversation's parts, for every form of the export: the
// heading (the title, the matter, the time of export, a rule), then each
// message as its speaker line, its text (the user's as typed, an answer
// rendered: headings, lists, tables, quotes, code, links to web addresses
// only), its generated documents, its verification and its shared files. The
// order of the parts, their words and the nesting of lists are written only
// here; a writer spells each part in its own language, with the looks of
// exportstyle.h:
//
//     richwriter.h      the rich document (the PDF, the printout)
//     htmlwriter.h      HTML (the file, and the clipboard's rich text)
//     odtwriter.h       ODT
//     markdownwriter.h  Markdown, which keeps each message's text as written
//
// A writer is a class with the calls of PartWriter. One that renders answers
// (AnswerWriter) also takes tables, a row at a time, so an answer of any
// length is walked holding one block or one row; one that keeps a message's
// text as written (TextWriter) takes it whole instead.
//
//     HtmlWriter writer(...);
//     exportdoc::walkHeading(writer, heading, locale);
//     for (const ChatMessage &message : messages)
//         exportdoc::walkMessage(writer, message, locale);
//
// A new kind of block is a new call here and in each writer's class, which
// then does not build until it spells it.

#include "conversationdocument.h"
#include "exportparts.h"
#include "markdownblock.h"
#include "markdownparser.h"

#include <QCoreApplication>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <concepts>
#include <optional>
#include <variant>

namespace exportdoc {

template <class W>
concept PartWriter = requires(W &writer, Para kind, int level, const Spans &spans, OpenLists lists)
{
    // A paragraph; `level` is a heading's, 1 to 6, else 0 (1 for the title).
    writer.paragraph(kind, level, spans);
    // A list holds items (each a Para::item paragraph first); an item may
    // hold a list after its text. The walk keeps the open lists: each call
    // has them, the last the one opened or closed, or whose item is.
    writer.openList(lists);
    writer.closeList(lists);
    writer.openItem(lists);
    writer.closeItem(lists);
    writer.rule();
};

template <class W>
concept AnswerWriter = PartWriter<W> && requires(W &writer, const QList<Spans> &cells, qsizetype missing)
{
    // A table: its header's cells, then each body row's own cells, as many as
    // the header's or fewer, then its end. `missing` is the number of cells a
    // row lacks, written as one element that stands for them all: a cell
    // that spans them (the HTML's colspan, the rich document's merged cell)
    // or one empty cell repeated (the ODT's), never an element each, so a row
    // of one cell under a wide header costs what it holds.
    writer.openTable(cells);
    writer.tableRow(cells, missing);
    writer.closeTable();
};

template <class W>
concept TextWriter = PartWriter<W> && requires(W &writer, QStringView markdown)
{
    // A message's text as written: the user's as typed, an answer's markdown.
    // Its lists are then the walk's own lines only (the generated documents,
    // the shared files, the verification's passes): bulleted, of one level.
    writer.markdown(markdown);
};

namespace walk_detail {

// False for every type: a static_assert in a branch that no kind may reach.
template <class>
inline constexpr bool always_false = false;

// The runs of inline markdown: its code, strong and emphasis, on `base`; a
// link only to a web address.
Spans inlineSpans(QStringView markdown, quint8 base = 0);

// A bulleted list of one paragraph an item.
template <PartWriter W>
void walkBullets(W &writer, const QList<Spans> &items)
{
    OpenList list{false, 1, 0};
    const OpenLists lists(&list, 1);
    writer.openList(lists);
    for (const Spans &item : items) {
        ++list.items;
        writer.openItem(lists);
        writer.paragraph(Para::item, 0, item);
        writer.closeItem(lists);
    }
    writer.closeList(lists);
}

// A small label, then the items as a bulleted list: each its name (a link
// when it has a web address) and its note in brackets.
template <PartWriter W>
void walkLinkedItems(W &writer, const QString &label, const QList<LinkedItem> &items)
{
    if (items.isEmpty())
        return;
    writer.paragraph(Para::body, 0, {{label, run::label, {}}});
    QList<Spans> bullets;
    for (const LinkedItem &item : items) {
        Spans spans{item.link ? Span{item.name, run::link, QString::fromUtf8(item.link->toEncoded())}
                              : Span{item.name, 0, {}}};
        if (!item.note.isEmpty())
            spans.append({QStringLiteral(" (") + item.note + u')', run::secondary, {}});
        bullets.append(spans);
    }
    walkBullets(writer, bullets);
}

// An answer's blocks, in order, its tables a row at a time.
template <AnswerWriter W>
class AnswerWalk {
public:
    explicit AnswerWalk(W &writer) : m_writer(writer) {}

    void walk(QStringView markdown)
    {
        MarkdownView::forEachBlock(
            markdown, [this](MarkdownBlock &&block) { add(block); },
            [this](QStringList &&cells) {
                QList<Spans> row;
                const qsizetype count = std::min(cells.size(), m_columns);
                row.reserve(count);
                for (qsizetype c = 0; c < count; ++c)
                    row.append(inlineSpans(cells.at(c)));
                m_writer.tableRow(row, m_columns - count);
            });
        closeTable();
        closeLists(0);
    }

private:
    void add(const MarkdownBlock &block)
    {
        closeTable();
        std::visit(
            [&](const auto &kind) {
                using Kind = std::decay_t<decltype(kind)>;
                if constexpr (!std::is_same_v<Kind, MarkdownBlock::ListItem>)
                    closeLists(0);
                if constexpr (std::is_same_v<Kind, MarkdownBlock::ListItem>) {
                    addListItem(kind, block.content);
                } else if constexpr (std::is_same_v<Kind, MarkdownBlock::Heading>) {
                    m_writer.paragraph(Para::heading, int(std::clamp<qint64>(kind.level, 1, 6)),
                                       inlineSpans(block.content));
                } else if constexpr (std::is_same_v<Kind, MarkdownBlock::Code>) {
                    m_writer.paragraph(Para::code, 0, {{block.content, 0, {}}});
                } else if constexpr (std::is_same_v<Kind, MarkdownBlock::Table>) {
                    QList<Spans> header;
                    header.reserve(kind.headers.size());
                    for (const QString &cell : kind.headers)
                        header.append(inlineSpans(cell));
                    m_columns = header.size();
                    m_writer.openTable(header);
                    m_inTable = true;
                } else if constexpr (std::is_same_v<Kind, MarkdownBlock::Quote>) {
                    m_writer.paragraph(Para::quote, 0, inlineSpans(block.content));
                } else if constexpr (std::is_same_v<Kind, MarkdownBlock::ThematicBreak>) {
                    m_writer.rule();
                } else if constexpr (std::is_same_v<Kind, MarkdownBlock::Paragraph>) {
                    m_writer.paragraph(Para::body, 0, inlineSpans(block.content));
                } else {
                    static_assert(always_false<Kind>,
                                  "exportwalk.h: a kind of MarkdownBlock the walk does not know; give it its "
                                  "call here and in each writer");
                }
            },
            block.kind);
    }

    void closeTable()
    {
        if (m_inTable)
            m_writer.closeTable();
        m_inTable = false;
    }

    // An item joins the open list of its depth while the items there run on
    // with the same kind and numbering, else starts a new list there; a
    // deeper one opens in the item above it. It closes the lists nested
    // deeper than it.
    void addListItem(const MarkdownBlock::ListItem &item, QStringView content)
    {
        const qsizetype depth = std::min<qsizetype>(std::max<qint64>(item.depth, 0), m_lists.size());
        closeLists(depth + 1);
        if (m_lists.size() == depth + 1) {
            const OpenList &open = m_lists.last();
            if (open.ordered == item.ordered && (!item.ordered || item.index == open.number() + 1))
                m_writer.closeItem(lists());
            else
                closeLists(depth);
        }
        if (m_lists.size() == depth) {
            m_lists.append({item.ordered, item.ordered ? item.index : 1, 0});
            m_writer.openList(lists());
        }
        ++m_lists.last().items;
        m_writer.openItem(lists());
        m_writer.paragraph(Para::item, 0, inlineSpans(content));
    }

    // Closes the open lists (and their open items) down to `count`.
    void closeLists(qsizetype count)
    {
        while (m_lists.size() > count) {
            m_writer.closeItem(lists());
            m_writer.closeList(lists());
            m_lists.removeLast();
        }
    }

    OpenLists lists() const { return OpenLists(m_lists.constData(), std::size_t(m_lists.size())); }

    W &m_writer;
    QList<OpenList> m_lists;  // the one stack of open lists (a numbered one runs on by one)
    bool m_inTable = false;
    qsizetype m_columns = 0;  // the open table's
};

}  // namespace walk_detail

// The document's first lines: the title, the matter, the time of export, a rule.
template <PartWriter W>
void walkHeading(W &writer, const Heading &heading, const QLocale &locale = QLocale())
{
    writer.paragraph(Para::title, 1, {{documentTitle(heading.title), 0, {}}});
    if (heading.matter && !heading.matter->trimmed().isEmpty()) {
        const QString matter =
            QCoreApplication::translate("ConversationDocument", "Matter: ") + heading.matter->trimmed();
        writer.paragraph(Para::secondary, 0, {{matter, 0, {}}});
    }
    const QString exported =
        QCoreApplication::translate("ConversationDocument", "Exported ") + timeText(heading.exportedAt, locale);
    writer.paragraph(Para::secondary, 0, {{exported, 0, {}}});
    writer.rule();
}

// A message's text: the user's as typed, in paragraphs; an answer rendered.
template <PartWriter W>
void walkText(W &writer, const ChatMessage &message)
{
    const QString markdown = visibleMarkdown(message);
    if (markdown.isEmpty())
        return;
    if constexpr (TextWriter<W>) {
        writer.markdown(markdown);
    } else {
        static_assert(AnswerWriter<W>, "a writer takes a message's text as written or renders it");
        if (message.role == MessageRole::user) {
            for (const QString &text : markdown.split(QStringLiteral("\n\n")))
                writer.paragraph(Para::body, 0, {{text, 0, {}}});
            return;
        }
        walk_detail::AnswerWalk<W>(writer).walk(markdown);
    }
}

// One message: its speaker line, its text, its generated documents, its
// verification and its shared files.
template <PartWriter W>
void walkMessage(W &writer, const ChatMessage &message, const QLocale &locale = QLocale())
{
    Spans line{{speaker(message), run::strong, {}}};
    const QString time = timeText(message.createdAt, locale);
    if (!time.isEmpty())
        line.append({QStringLiteral(" \u00B7 ") + time, run::secondary, {}});
    writer.paragraph(Para::speaker, 0, line);
    walkText(writer, message);
    walk_detail::walkLinkedItems(writer, QCoreApplication::translate("ConversationDocument", "Generated documents"),
                                 linkedDocuments(message));
    if (const std::optional<VerificationLines> lines = verificationLines(message)) {
        const QString label = QCoreApplication::translate("ConversationDocument", "Verification: ");
        writer.paragraph(Para::body, 0, {{label, run::label, {}}, {lines->title, 0, {}}});
        QList<Spans> passes;
        for (const QString &pass : lines->passes)
            passes.append(Spans{{pass, 0, {}}});
        if (!passes.isEmpty())
            walk_detail::walkBullets(writer, passes);
    }
    walk_detail::walkLinkedItems(writer, QCoreApplication::translate("ConversationDocument", "Shared files"),
                                 linkedFiles(message));
}

}  // namespace exportdoc
