// Run: build/bench/conversation_ui/bench_markdown
//
// 1. The block parser (tag stripping and the block grammar) against cmark-gfm
//    with its table extension, on the same 1 MB of answers: ours takes the
//    UTF-16 text the app holds, cmark-gfm the UTF-8 bytes. cmark-gfm always
//    parses inlines too, so a second line adds our inline runs for every block.
// 2. One commit of a streamed answer (40 more characters): the model's update
//    plus the rich text of the rows it reports, the work a view does,
//    averaged over 25 commits ending at 2 KB and at 32 KB. The 25 pieces are
//    the same at both sizes (a table and what follows it), so that only the
//    answer before them differs.
// 3. Growth on unusual answers, at 64 KB and at 512 KB: many distinct tags
//    left unclosed, formatting pairs, sections and code spans on many lines
//    and on one long line, lists nested deeper than the nesting goes, one long
//    numbered list, a long table, long lines of "*" and "[" for the inline
//    parser, a run of "[" alone, backslashes, backticks in runs of many
//    lengths, emphasis and links in one paragraph, and quotes nested on one
//    line (what the Markdown file's reader, cmark, would take the square of
//    the length over). Each is measured
//    three times: the parse (tag stripping, blocks and every block's inline
//    runs), the message's formatted copy (the rich text that Copy puts on the
//    clipboard and that the exports write), and its Markdown as the Markdown
//    file writes it (a message of link references and words in brackets
//    among them, written again with links of its own). The 512 KB answer
//    costs at most 10x the 64 KB one (8x the work).
// 4. One line of 64 KB and of 512 KB, with no line feed, streamed in pieces of
//    40 characters through the stream parser (the tag scan and the block
//    grammar): each piece is read once, so the 512 KB line costs at most 10x
//    the 64 KB one.

#include "conversationdocument.h"
#include "lines.h"
#include "markdownblockmodel.h"
#include "markdowninline.h"
#include "markdownparser.h"
#include "markdownstreamparser.h"
#include "markdowntablerowmodel.h"
#include "markdownwriter.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMap>
#include <QString>

#include <benchmark/benchmark.h>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <limits>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

QString answers()
{
    QString all;
    const QDir dir(QStringLiteral(CORVANTA_MARKDOWN_FIXTURES "/answers"));
    for (const QString &name : dir.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            all += QString::fromUtf8(file.readAll()) + QStringLiteral("\n\n");
    }
    return all;
}

// Answers repeated to `size` (in UTF-8 bytes when `bytes`, else characters).
QString repeatedAnswers(qsizetype size, bool bytes)
{
    const QString one = answers();
    QString text;
    while ((bytes ? text.toUtf8().size() : text.size()) < size)
        text += one;
    return bytes ? text : text.left(size);
}

const QString &megabyte()
{
    static const QString text = repeatedAnswers(1 << 20, true);
    return text;
}

const QByteArray &megabyteUtf8()
{
    static const QByteArray bytes = megabyte().toUtf8();
    return bytes;
}

void blocksCorvanta(benchmark::State &state)
{
    const QString &text = megabyte();
    for (auto _ : state) {
        const QList<MarkdownBlock> blocks = MarkdownView::parseBlocks(MarkdownView::preprocess(text));
        benchmark::DoNotOptimize(blocks.constData());
    }
    state.SetBytesProcessed(state.iterations() * megabyteUtf8().size());
}
BENCHMARK(blocksCorvanta)->Name("blocks/corvanta")->Unit(benchmark::kMillisecond);

void blocksAndInlinesCorvanta(benchmark::State &state)
{
    const QString &text = megabyte();
    for (auto _ : state) {
        const QList<MarkdownBlock> blocks = MarkdownView::parseBlocks(MarkdownView::preprocess(text));
        for (const MarkdownBlock &block : blocks) {
            if (const auto *table = std::get_if<MarkdownBlock::Table>(&block.kind)) {
                for (const QStringList &row : table->rows) {
                    for (const QString &cell : row)
                        benchmark::DoNotOptimize(MarkdownView::inlineRuns(cell).constData());
                }
            } else if (!std::holds_alternative<MarkdownBlock::Code>(block.kind)) {
                benchmark::DoNotOptimize(MarkdownView::inlineRuns(block.content).constData());
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * megabyteUtf8().size());
}
BENCHMARK(blocksAndInlinesCorvanta)->Name("blocks+inlines/corvanta")->Unit(benchmark::kMillisecond);

void documentCmarkGfm(benchmark::State &state)
{
    const QByteArray &bytes = megabyteUtf8();
    cmark_gfm_core_extensions_ensure_registered();
    cmark_syntax_extension *table = cmark_find_syntax_extension("table");
    for (auto _ : state) {
        cmark_parser *parser = cmark_parser_new(CMARK_OPT_DEFAULT);
        cmark_parser_attach_syntax_extension(parser, table);
        cmark_parser_feed(parser, bytes.constData(), size_t(bytes.size()));
        cmark_node *document = cmark_parser_finish(parser);
        benchmark::DoNotOptimize(document);
        cmark_node_free(document);
        cmark_parser_free(parser);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(documentCmarkGfm)->Name("blocks+inlines/cmark-gfm")->Unit(benchmark::kMillisecond);

constexpr qsizetype kStep = 40;
constexpr int kCommits = 25;
constexpr int kScreenRows = 20;  // a table's rows near the screen at its end

// An answer of `end` characters whose last kCommits pieces are the same at
// every size: a table and what follows it, after whole answers and a
// paragraph of words up to its start. Only what stands before the pieces
// grows with the size, so the commits differ by the answer's length alone.
QString streamedAnswer(qsizetype end)
{
    const QString one = answers();
    const qsizetype table = std::max<qsizetype>(0, one.indexOf(QStringLiteral("\n|")) + 1);
    const QString pieces = one.mid(table, kCommits * kStep);
    const qsizetype before = end - pieces.size();
    QString text;
    while (text.size() + one.size() + 2 <= before)
        text += one;
    QString words;
    while (text.size() + words.size() + 2 < before)
        words += QStringLiteral("words ");
    text += words.left(before - text.size() - 2) + QStringLiteral("\n\n") + pieces;
    return text;
}

void streamedCommit(benchmark::State &state)
{
    const qsizetype end = state.range(0);
    const QString answer = streamedAnswer(end);
    const qsizetype start = end - kCommits * kStep;
    // Every prefix shares the answer's characters: building them costs nothing.
    QList<QString> prefixes;
    for (int i = 0; i <= kCommits; ++i)
        prefixes.append(QString::fromRawData(answer.constData(), start + i * kStep));

    for (auto _ : state) {
        MarkdownBlockModel model;
        QList<int> rows;
        QObject::connect(&model, &QAbstractItemModel::dataChanged, [&](const QModelIndex &from, const QModelIndex &to) {
            for (int row = from.row(); row <= to.row(); ++row)
                rows.append(row);
        });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex &, int from, int to) {
            for (int row = from; row <= to; ++row)
                rows.append(row);
        });
        model.setText(prefixes.front());
        model.refreshBlocks();

        const auto began = std::chrono::steady_clock::now();
        for (int i = 1; i <= kCommits; ++i) {
            rows.clear();
            model.setText(prefixes[i]);
            model.refreshBlocks();
            for (const int row : rows) {
                const QModelIndex index = model.index(row);
                benchmark::DoNotOptimize(model.data(index, MarkdownBlockModel::RichTextRole));
                // A table's view reads its last rows, as they stream in, from its row model.
                auto *table = model.data(index, MarkdownBlockModel::TableRowsRole).value<MarkdownTableRowModel *>();
                if (!table)
                    continue;
                table->setLiveRange(table->count() - kScreenRows, std::numeric_limits<int>::max());
                for (int shown = 0; shown < table->rowCount(); ++shown)
                    benchmark::DoNotOptimize(table->data(table->index(shown), MarkdownTableRowModel::CellsRole));
                benchmark::DoNotOptimize(table->naturalWidths());
            }
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - began;
        state.SetIterationTime(elapsed.count() / kCommits);
    }
}
BENCHMARK(streamedCommit)
    ->Name("stream commit")
    ->Arg(2 * 1024)
    ->Arg(32 * 1024)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// --- One long line streamed in small pieces -------------------------------------

// A line with no line feed: prose with formatting tags, raised marks, code
// spans, a section and a "<" that is no tag, as a long answer's paragraph.
QString longLine(qsizetype size)
{
    static const QString piece = QStringLiteral(
        "The accused is <u>not</u> liable under Section 138<sup>2</sup>, as held in `Rangappa` and "
        "<i>Dashrath</i> <note>an aside</note>; a cheque of Rs. 5 < 10 lakh is no bar. ");
    QString text;
    while (text.size() < size)
        text += piece;
    text.truncate(size);
    return text;
}

constexpr qsizetype kLinePiece = 40;

// The text as the stream parser reads it: every piece of the line, each read
// once, as the model's update has it read.
void streamedLongLine(benchmark::State &state)
{
    const QString text = longLine(state.range(0));
    for (auto _ : state) {
        MarkdownStreamParser parser;
        for (qsizetype length = kLinePiece;; length += kLinePiece) {
            parser.update(QString::fromRawData(text.constData(), std::min(length, text.size())),
                          MarkdownView::TextState::Streaming);
            if (length >= text.size())
                break;
        }
        benchmark::DoNotOptimize(parser.blocks().constData());
    }
}
BENCHMARK(streamedLongLine)->Name("stream long line")->Arg(64 * 1024)->Arg(512 * 1024)->Unit(benchmark::kMillisecond);

// --- Growth on unusual answers ------------------------------------------------

// Lines made by `line(i)` for i = 0, 1, … up to `size` characters.
QString grown(qsizetype size, const std::function<QString(qsizetype)> &line)
{
    QString text;
    for (qsizetype i = 0; text.size() < size; ++i)
        text += line(i);
    text.truncate(size);
    return text;
}

struct GrowthInput {
    const char *name;
    std::function<QString(qsizetype)> line;
};

const QList<GrowthInput> &growthInputs()
{
    static const QList<GrowthInput> inputs{
        {"unclosed tags", [](qsizetype i) { return QStringLiteral("<tag%1> text ").arg(i); }},
        {"unclosed tags of one name, closed at the end",
         [](qsizetype i) { return i % 512 == 511 ? QStringLiteral("</x> ") : QStringLiteral("<x> a <y%1> ").arg(i); }},
        {"formatting pairs, sections and code spans",
         [](qsizetype i) {
             return QStringLiteral(
                        "The accused is <u>not</u> liable<sup>%1</sup>, <span class=\"x\">see</span> "
                        "`<party>A</party>` <note>an aside</note> <B>held</B>\n")
                 .arg(i % 10);
         }},
        {"one line of tags and backticks",
         [](qsizetype i) {
             return QStringLiteral("<b>x</b> <q%1> `%2 <i>y</i> ").arg(i).arg(QString(i % 7 + 1, u'`'));
         }},
        {"elements of HTML, placeholders and code",
         [](qsizetype i) {
             return QStringLiteral(
                        "<p>Held <address> in <td>A%1</td><td>B</td></p> 2019<sup>1,%2</sup><br>\n"
                        "    <n>indented</n>\n\n~~~\n</p> <n>x</n>\n~~~\n")
                 .arg(i)
                 .arg(i % 10);
         }},
        {"one paragraph of open runs of backticks",
         [](qsizetype i) { return QStringLiteral("<b>x</b> %1 <n>y</n>\n").arg(QString(i % 9 + 1, u'`')); }},
        {"deep lists",
         [](qsizetype i) {
             // Down 64 levels and up again, bullets and numbers by turns.
             const qsizetype depth = i % 128 < 64 ? i % 64 : 63 - i % 64;
             return QString(depth * 2, u' ') + (i % 2 ? QStringLiteral("1. item\n") : QStringLiteral("- item\n"));
         }},
        {"long list",
         [](qsizetype i) { return i % 64 == 63 ? QStringLiteral("  - nested\n") : QStringLiteral("1. item\n"); }},
        {"long table",
         [](qsizetype i) {
             return i == 0 ? QStringLiteral("| A | B | C |\n| --- | --- | --- |\n")
                           : QStringLiteral("| %1 | **b** | [c](https://example.com) |\n").arg(i);
         }},
        {"line of asterisks", [](qsizetype i) { return i % 2 ? QStringLiteral("*a **b ") : QStringLiteral("a* "); }},
        {"line of brackets", [](qsizetype i) { return i % 2 ? QStringLiteral("[a ") : QStringLiteral("[b](c) "); }},
        {"run of \"[\"", [](qsizetype) { return QStringLiteral("["); }},
        {"backslashes", [](qsizetype i) { return i % 3 ? QStringLiteral("\\\\") : QStringLiteral("\\[a "); }},
        {"backtick runs of growing lengths",
         [](qsizetype i) { return QString(i % 400 + 1, u'`') + QStringLiteral(" a "); }},
        {"emphasis and links in one paragraph",
         [](qsizetype i) {
             return i % 2 ? QStringLiteral("_b_ [c](https://example.com) ") : QStringLiteral("~~d~~ ");
         }},
        {"quotes nested on one line", [](qsizetype) { return QStringLiteral("> "); }},
        {"link references",
         [](qsizetype i) {
             return QStringLiteral(
                        "See [case %1][r%1], [R%2] and [sic].\n\n[r%1]: https://example.com/%1 \"Order\"\n\n")
                 .arg(i)
                 .arg(i / 2);
         }},
    };
    return inputs;
}

void parseEverything(const QString &text)
{
    for (const MarkdownBlock &block : MarkdownView::parseBlocks(MarkdownView::preprocess(text))) {
        if (const auto *table = std::get_if<MarkdownBlock::Table>(&block.kind)) {
            for (const QString &header : table->headers)
                benchmark::DoNotOptimize(MarkdownView::inlineRuns(header).constData());
            for (const QStringList &row : table->rows) {
                for (const QString &cell : row)
                    benchmark::DoNotOptimize(MarkdownView::inlineRuns(cell).constData());
            }
        } else if (!std::holds_alternative<MarkdownBlock::Code>(block.kind)) {
            benchmark::DoNotOptimize(MarkdownView::inlineRuns(block.content).constData());
        }
    }
}

void markdownCopy(const QString &text)
{
    benchmark::DoNotOptimize(exportdoc::messageMarkdown(text).constData());
}

void formattedCopy(const QString &text)
{
    const ChatMessage message{.id = QStringLiteral("a"), .role = MessageRole::assistant, .content = text};
    benchmark::DoNotOptimize(exportdoc::messageHtml(message).constData());
}

constexpr qsizetype kSmall = 64 * 1024;
constexpr qsizetype kLarge = 512 * 1024;

void registerGrowth()
{
    for (const GrowthInput &input : growthInputs()) {
        for (const auto &[what, work] : {std::pair{"parse", &parseEverything}, std::pair{"copy", &formattedCopy},
                                         std::pair{"markdown", &markdownCopy}}) {
            for (const qsizetype size : {kSmall, kLarge}) {
                const std::string name = std::string("growth/") + what + "/" + input.name + "/" + std::to_string(size);
                // `work = work`: clang 14 cannot capture a structured binding by name.
                benchmark::RegisterBenchmark(name.c_str(), [line = input.line, size,
                                                            work = work](benchmark::State &state) {
                    const QString text = grown(size, line);
                    for (auto _ : state)
                        work(text);
                })->Unit(benchmark::kMillisecond);
            }
        }
    }
}

// Keeps each benchmark's time per iteration, in nanoseconds, for the summary.
class Recorder : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration)
                times[QString::fromStdString(run.benchmark_name())] =
                    run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMillisecond   ? 1e6
                                                 : run.time_unit == benchmark::kMicrosecond ? 1e3
                                                                                            : 1);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    QMap<QString, double> times;
};

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);  // the formatted copy lays out fonts
    // Large blocks stay in the heap between iterations, as small ones do: the
    // growth lines weigh the work, not the kernel mapping fresh pages for
    // every 512 KB parse (which alone reads as 20–50x on a busy machine).
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    benchmark::Initialize(&argc, argv);
    registerGrowth();
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();

    const auto time = [&](const char *name) { return recorder.times.value(QString::fromLatin1(name)); };
    const double ours = time("blocks/corvanta");
    const double oursWithInlines = time("blocks+inlines/corvanta");
    const double cmark = time("blocks+inlines/cmark-gfm");
    const double early = time("stream commit/2048/manual_time");
    const double late = time("stream commit/32768/manual_time");
    std::printf("\n");
    bench::Lines lines;
    if (lines.measured("block parser vs cmark-gfm", {ours, cmark})) {
        std::printf(
            "block parser on %.2f MB of answers: %.2f ms, cmark-gfm %.2f ms: cmark-gfm/ours = %.2f (%s: ours no "
            "slower)\n",
            double(megabyteUtf8().size()) / (1 << 20), ours / 1e6, cmark / 1e6, cmark / ours,
            lines.hold(ours / cmark, 1));
    }
    if (lines.measured("blocks and inline runs vs cmark-gfm", {oursWithInlines, cmark})) {
        std::printf("blocks and inline runs: %.2f ms: cmark-gfm/ours = %.2f\n", oursWithInlines / 1e6,
                    cmark / oursWithInlines);
    }
    if (lines.measured("streamed commit at 32 KB vs 2 KB", {early, late})) {
        std::printf(
            "streamed commit of %lld characters: %.2f us at 2 KB, %.2f us at 32 KB: 32 KB/2 KB = %.2f (%s 2x)\n",
            static_cast<long long>(kStep), early / 1e3, late / 1e3, late / early, lines.hold(late / early, 2));
    }
    const double lineSmall = time("stream long line/65536");
    const double lineLarge = time("stream long line/524288");
    if (lines.measured("one long line streamed, 512 KB vs 64 KB", {lineSmall, lineLarge})) {
        std::printf(
            "one line streamed in pieces of %lld characters: %.2f ms at 64 KB, %.2f ms at 512 KB: "
            "512 KB/64 KB = %.2f (%s)\n",
            static_cast<long long>(kLinePiece), lineSmall / 1e6, lineLarge / 1e6, lineLarge / lineSmall,
            lineLarge <= 10 * lineSmall ? "within 10x" : "OVER 10x");
    }
    for (const GrowthInput &input : growthInputs()) {
        for (const char *what : {"parse", "copy", "markdown"}) {
            const QString prefix = QStringLiteral("growth/%1/%2/").arg(QLatin1String(what), QLatin1String(input.name));
            const double small = recorder.times.value(prefix + QString::number(kSmall));
            const double large = recorder.times.value(prefix + QString::number(kLarge));
            if (!lines.measured(std::string(input.name) + ", " + what, {small, large}))
                continue;
            std::printf("%s, %s: %.2f ms at 64 KB, %.2f ms at 512 KB: 512 KB/64 KB = %.2f (%s 10x)\n", input.name, what,
                        small / 1e6, large / 1e6, large / small, lines.hold(large / small, 10));
        }
    }
    return lines.exitCode();
}
