// Run: build/bench/conversation_ui/bench_widetable
//
// An answer whose table has one body row of many bars among many short rows,
// taken the ways the app takes an answer: the parse, the rich text of every
// cell the screen shows, the message's formatted Copy, and the ODT and HTML
// export of the conversation. Each at two sizes, the second with four times
// the bars in the wide row and four times the rows, so four times the text. A
// table has its header row's columns, so the cost follows the text: the line
// is 6x from the first size to the second (linear work gives 4x; padding every
// row to the widest gave 16x).

#include "conversationdocument.h"
#include "exportwriter.h"
#include "markdownblockmodel.h"
#include "markdownparser.h"
#include "markdowntablerowmodel.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>

#include <benchmark/benchmark.h>

#include "lines.h"
#include "median.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

using bench::median;

struct Size {
    int bars;  // in the wide row
    int rows;  // short rows beside it
};
const Size kSmall{100000, 4000};
const Size kLarge{400000, 16000};

QString answer(const Size &size)
{
    QString text = QStringLiteral("Limitation periods under the Act:\n\n| Step | Days |\n| --- | --- |\n");
    text += QString(size.bars, u'|') + u'\n';
    for (int row = 0; row < size.rows; ++row)
        text += QStringLiteral("| Notice %1 | %2 |\n").arg(row).arg(row % 90);
    return text;
}

ChatMessage message(const Size &size)
{
    return ChatMessage{.id = QStringLiteral("a1"),
                       .role = MessageRole::assistant,
                       .content = answer(size),
                       .createdAt = QDateTime(QDate(2025, 3, 14), QTime(10, 0))};
}

QByteArray exported(const ChatMessage &chat, exportdoc::Format format)
{
    const exportdoc::Heading heading{
        .title = QStringLiteral("Limitation"), .matter = std::nullopt, .exportedAt = QDateTime::currentDateTime()};
    return exportdoc::writeFile(format, heading, std::span<const ChatMessage>(&chat, 1));
}

// The ways an answer is taken, each the whole of it.
const std::vector<std::pair<const char *, std::function<void(const ChatMessage &)>>> kWays = {
    {"parse",
     [](const ChatMessage &chat) {
         const QList<MarkdownBlock> blocks = MarkdownView::parseBlocks(MarkdownView::preprocess(chat.content));
         benchmark::DoNotOptimize(blocks.constData());
     }},
    {"screen",
     [](const ChatMessage &chat) {
         MarkdownBlockModel model;
         model.setText(chat.content);
         model.refreshBlocks();
         model.setLiveRange(0, model.rowCount() - 1);
         // What a table's view reads: its columns' widths and, from its row
         // model, every row's cells (each made as it scrolls into view).
         for (int row = 0; row < model.rowCount(); ++row) {
             const QModelIndex index = model.index(row);
             benchmark::DoNotOptimize(model.data(index, MarkdownBlockModel::HeaderTextsRole));
             auto *table = model.data(index, MarkdownBlockModel::TableRowsRole).value<MarkdownTableRowModel *>();
             if (!table)
                 continue;
             benchmark::DoNotOptimize(table->naturalWidths());
             table->setLiveRange(0, table->count() - 1);
             for (int shown = 0; shown < table->rowCount(); ++shown) {
                 const QVariant cells = table->data(table->index(shown), MarkdownTableRowModel::CellsRole);
                 benchmark::DoNotOptimize(cells.constData());
             }
         }
     }},
    {"copy",
     [](const ChatMessage &chat) {
         std::unique_ptr<QMimeData> data(exportdoc::clipboardData(chat, true));
         benchmark::DoNotOptimize(data.get());
     }},
    {"ODT", [](const ChatMessage &chat) { benchmark::DoNotOptimize(exported(chat, exportdoc::Format::odt).size()); }},
    {"HTML", [](const ChatMessage &chat) { benchmark::DoNotOptimize(exported(chat, exportdoc::Format::html).size()); }},
};

std::map<std::string, std::vector<double>> g_ms;  // by "way/size"

void BM_Way(benchmark::State &state, std::size_t way, Size size)
{
    const ChatMessage chat = message(size);
    const std::string key = std::string(kWays[way].first) + (size.rows == kSmall.rows ? "/small" : "/large");
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        kWays[way].second(chat);
        const double ms = clock.nsecsElapsed() / 1e6;
        g_ms[key].push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (std::size_t way = 0; way < kWays.size(); ++way) {
        for (const Size &size : {kSmall, kLarge}) {
            const std::string name = std::string(kWays[way].first) + '/' + std::to_string(size.bars) + "bars/" +
                                     std::to_string(size.rows) + "rows";
            benchmark::RegisterBenchmark(name.c_str(), BM_Way, way, size)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf(
        "\na table row of %d bars among %d rows against %d among %d (four times the text), the median "
        "of 5 runs (line: 6x):\n",
        kLarge.bars, kLarge.rows, kSmall.bars, kSmall.rows);
    bench::Lines lines;
    for (const auto &entry : kWays) {
        const char *way = entry.first;
        const double small = median(g_ms[std::string(way) + "/small"]);
        const double large = median(g_ms[std::string(way) + "/large"]);
        if (!lines.measured("  " + std::string(way), {small, large}))
            continue;
        const double ratio = small > 0 ? large / small : 0;
        std::printf("  %-7s %8.1f ms -> %8.1f ms: %.2fx (%s the 6x line)\n", way, small, large, ratio,
                    lines.hold(ratio, 6));
    }
    return lines.exitCode();
}
