// libFuzzer target for the markdown renderer's parsers:
//   build/fuzz/conversation_ui/fuzz_markdown fuzz/conversation_ui/corpus
// Each input is read as UTF-8 (and, for the inline runs, also as raw UTF-16, so
// that unpaired surrogates reach the parser) and checked for:
// - preprocessing that only trims a text with no tag in it, and that holds
//   back, while a text streams, only what follows in the text,
// - well-formed blocks,
// - the streaming parser, fed the input in pieces, equal to a full parse, of a
//   whole text and of one streaming in,
// - inline runs and rich text that carry no markup of the input's own.

#include "markdownblock.h"
#include "markdowninline.h"
#include "markdownparser.h"
#include "markdownrichtext.h"
#include "markdownstreamparser.h"

#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void fail(const char *what)
{
    std::fprintf(stderr, "markdown fuzz check failed: %s\n", what);
    std::abort();
}

bool isHorizontalSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

void checkBlocks(const QList<MarkdownBlock> &blocks)
{
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const MarkdownBlock &block = blocks[i];
        if (block.position != i)
            fail("positions are not 0, 1, 2 …");
        if (const auto *heading = std::get_if<MarkdownBlock::Heading>(&block.kind)) {
            if (heading->level < 1 || heading->level > 6)
                fail("heading level out of range");
            if (!block.content.isEmpty() &&
                (isHorizontalSpace(block.content.front()) || isHorizontalSpace(block.content.back())))
                fail("heading content not trimmed");
        }
        if (const auto *code = std::get_if<MarkdownBlock::Code>(&block.kind);
            code && code->lang && code->lang->isEmpty())
            fail("empty code label");
        if (const auto *item = std::get_if<MarkdownBlock::ListItem>(&block.kind);
            item && item->ordered != (item->index > 0))
            fail("list item numbering");
        if (block.content.contains(u'\n') && !std::holds_alternative<MarkdownBlock::Code>(block.kind))
            fail("line break outside code");
    }
}

// Rich text may hold only the tags the renderer writes; every character of
// the input is escaped.
void checkRichText(const QString &html)
{
    static const QRegularExpression ownTags(
        QStringLiteral(R"(<(p|span) style="[^"<>]*">|<a href="[^"<>]*">|</(p|span|a)>)"));
    QString rest = html;
    for (QChar &c : rest) {
        if (c.isSurrogate())
            c = u'x';  // the regular expression engine refuses unpaired surrogates; they are no markup
    }
    rest.remove(ownTags);
    if (rest.contains(u'<') || rest.contains(u'>') || rest.contains(u'"'))
        fail("rich text carries markup of the input");
}

void checkInline(QStringView text)
{
    const QList<InlineRun> runs = MarkdownView::inlineRuns(text);
    for (const InlineRun &run : runs) {
        if (run.text.isEmpty())
            fail("empty run");
    }
    for (qsizetype i = 1; i < runs.size(); ++i) {
        if (runs[i].styles == runs[i - 1].styles && runs[i].link == runs[i - 1].link)
            fail("runs with the same style not merged");
    }
    checkRichText(MarkdownView::inlineText(text, 17, 700, InlineColors{Qt::blue, Qt::gray}, 3));
}

}  // namespace

// Inputs over this size teach nothing a shorter one does not (an answer is
// parsed block by block), and each costs dozens of full parses below: they are
// passed over, so the fuzzer explores rather than grinds (the test also gives
// libFuzzer -max_len at this size).
constexpr size_t kMaxInput = 1024;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    const QString preprocessed = MarkdownView::preprocess(text);
    if (!text.contains(u'<') && preprocessed != text.trimmed())
        fail("a text with no tag is more than trimmed");
    const QList<MarkdownBlock> blocks = MarkdownView::parseBlocks(preprocessed);
    checkBlocks(blocks);

    // Streamed in at most 8 pieces of an input-chosen size: each piece costs a
    // full parse to compare with, and more of them add no new paths, only time.
    const qsizetype step = std::max<qsizetype>(size > 0 ? 1 + data[0] % 64 : 1, text.size() / 8);
    for (const auto state : {MarkdownView::TextState::Complete, MarkdownView::TextState::Streaming}) {
        MarkdownStreamParser stream;
        for (qsizetype length = 0; length < text.size(); length += step) {
            stream.update(text.left(length), state);
            if (stream.blocks() != MarkdownView::parseBlocks(MarkdownView::preprocess(text.left(length), state)))
                fail("streaming parse differs from a full parse");
        }
        stream.update(text, state);
        if (stream.blocks() != MarkdownView::parseBlocks(MarkdownView::preprocess(text, state)))
            fail("streaming parse differs from a full parse at the end");
        stream.update(text);
        if (stream.blocks() != blocks)
            fail("the streamed text, once complete, differs from a full parse");
    }
    // While a text streams, what shows is what the whole text shows up to
    // where the held-back part begins.
    if (!preprocessed.startsWith(MarkdownView::preprocess(text, MarkdownView::TextState::Streaming)))
        fail("streaming shows what the whole text does not");

    for (const MarkdownBlock &block : blocks) {
        if (const auto *table = std::get_if<MarkdownBlock::Table>(&block.kind)) {
            for (const QStringList &row : table->rows) {
                for (const QString &cell : row)
                    checkInline(cell);
            }
        } else {
            checkInline(block.content);
        }
    }
    QString raw(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(raw.data(), data, size / 2 * 2);
    checkInline(raw);
    return 0;
}
