// Run: build/bench/conversation_ui/bench_export
//
// Exporting a 1,000-message conversation to each format (PDF, ODT, Markdown,
// HTML) through ConversationExport, as the File menu does, against the same
// file made and written on the event loop's own thread in one call (the
// plain way, which freezes the window for its whole time), in the same run:
//   - the time of each export, start to file;
//   - the longest pause of the event loop while it runs: a timer due every
//     4 ms records the largest gap between its calls, less the 4 ms; the line
//     is two frames (33 ms), so the window keeps drawing;
//   - the plain way's time, which is its pause;
//   - the same probe with nothing running, for as long as the export took: the
//     pauses the machine itself makes (a busy machine leaves a thread off the
//     processor for tens of milliseconds), for reading the export's beside;
//   - the export of 10,000 messages against that of 1,000, in each format: the
//     line is 12x for ten times the work (the PDF lays out its pages once,
//     keeping each speaker line on its text's page as it goes, in a document
//     for each slice of 250 messages; HTML and ODT are written a message at a
//     time, with no document of the whole);
//   - the ODT of one answer of one-character table rows under a 64-column
//     header, 512 KB against 64 KB: the growth of the resident memory at its
//     peak while the file is made, measured in a child process of its own
//     (fork: nothing this process did before counts). The lines are 10x for
//     eight times the text, and under 64 MB;
//   - an answer that is one long table of short rows, in two shapes (a
//     number under a 64-column header; a date and a word under a 6-column
//     one): its PDF made in one call, the text 4x longer against 4x shorter
//     (line: 6x, the cost follows the text), and against the same lines as
//     paragraphs, held against Qt's own layout of the rows as tables against
//     paragraphs (no painting, paging or cutting of ours; line: 3x Qt's own
//     ratio, since Qt lays a table out over every row and column of its
//     grid, so that a row under a wide header costs Qt alone 10-26
//     paragraphs); the formatted Copy of the longer one against
//     its lines as paragraphs (line: 4x); the HTML's size against the
//     answer's (line: 10x), a row's missing cells being one cell that spans
//     them.
// A line whose cases were filtered out (--benchmark_filter) says that nothing
// was measured, and the run fails.
// BENCH_EXPORT_TRACE=1 prints each new longest pause with the export's stage.

#include "activechatstore.h"
#include "apiclient.h"
#include "conversationdocument.h"
#include "conversationexport.h"
#include "exportwriter.h"
#include "localfiles.h"
#include "sessionliststore.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "lines.h"
#include "median.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace {

using bench::median;

constexpr int kMessages = 1000;
constexpr int kManyMessages = 10000;
constexpr int kTick = 4;  // ms between the probe timer's calls

const QStringList kQuestions{
    QStringLiteral("What is the limitation period for a cheque bounce complaint?"),
    QStringLiteral("Can anticipatory bail be granted after the charge sheet is filed?"),
};
const QStringList kAnswers{
    QStringLiteral(
        "## Limitation\n\nThe complaint must be filed within **one month** of the cause of action, which "
        "arises when the drawer fails to pay within fifteen days of the [notice](https://indiacode.nic.in)."
        "\n\n- the notice\n- the demand\n- the complaint\n\n| Step | Days |\n| --- | --- |\n| Notice | 30 |\n"
        "| Payment | 15 |\n\n> The court may condone a delay for sufficient cause."),
    QStringLiteral("Yes. Filing the charge sheet does not bar an application for anticipatory bail; the court "
                   "weighs the nature of the accusation, the antecedents of the applicant and the possibility of "
                   "flight.\n\n```\nSection 482 BNSS\n```"),
};

QList<ChatMessage> conversation(int count)
{
    QList<ChatMessage> messages;
    const QDateTime start(QDate(2025, 3, 14), QTime(10, 0));
    for (int i = 0; i < count; ++i) {
        const bool user = i % 2 == 0;
        messages.append(ChatMessage{.id = QStringLiteral("m%1").arg(i),
                                    .role = user ? MessageRole::user : MessageRole::assistant,
                                    .content = user ? kQuestions[(i / 2) % 2] : kAnswers[(i / 2) % 2],
                                    .createdAt = start.addSecs(30 * i)});
    }
    return messages;
}

struct Stage {
    APIClient api{QUrl(QStringLiteral("http://127.0.0.1:9"))};
    ActiveChatStore chat{&api, nullptr};
    SessionListStore sessions{&api};
    ConversationExport exporter;
    QTemporaryDir folder;

    explicit Stage(int count)
    {
        sessions.setSessions(
            {ChatSession{.id = "s1", .title = "Cheque bounce research", .matterTitle = "Rao v. Iyer"}});
        chat.setSessionID(QStringLiteral("s1"));
        chat.setMessages(conversation(count));
        exporter.setChat(&chat);
        exporter.setSessions(&sessions);
    }
};
std::unique_ptr<Stage> stage;
std::unique_ptr<Stage> manyStage;

struct Run {
    double ms = 0;
    double pauseMs = 0;
};

// One export through ConversationExport, with the event loop's longest pause.
Run exportOnce(Stage &on, const QString &name)
{
    const QString path = on.folder.filePath(name);
    QFile::remove(path);
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    double longest = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(kTick);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const double gap = sinceTick.nsecsElapsed() / 1e6 - kTick;
        if (gap > longest && qEnvironmentVariableIsSet("BENCH_EXPORT_TRACE"))
            std::fprintf(stderr, "gap %.1f ms at %.0f ms: %s\n", gap, clock.nsecsElapsed() / 1e6,
                         qPrintable(on.exporter.progressText()));
        longest = std::max(longest, gap);
        sinceTick.restart();
    });
    bool done = false;
    const auto finished = QObject::connect(&on.exporter, &ConversationExport::finished, [&] { done = true; });
    const auto failed = QObject::connect(&on.exporter, &ConversationExport::failed, [&](const QString &why) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(why));
        done = true;
    });
    clock.start();
    sinceTick.start();
    probe.start();
    on.exporter.start(QUrl::fromLocalFile(path));
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double ms = clock.nsecsElapsed() / 1e6;
    // The last gap, up to the end.
    longest = std::max(longest, sinceTick.nsecsElapsed() / 1e6 - kTick);
    probe.stop();
    QObject::disconnect(finished);
    QObject::disconnect(failed);
    return {ms, std::max(0.0, longest)};
}

// The probe alone, for `ms` milliseconds with nothing else running: the
// longest pause the machine itself gives the event loop.
double idleOnce(double ms)
{
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    double longest = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(kTick);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed() / 1e6 - kTick);
        sinceTick.restart();
    });
    clock.start();
    sinceTick.start();
    probe.start();
    while (clock.nsecsElapsed() / 1e6 < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, kTick);
    longest = std::max(longest, sinceTick.nsecsElapsed() / 1e6 - kTick);
    return std::max(0.0, longest);
}

// A PDF of `messages` made in one call on this thread, taken in a slice of 250
// messages at a time, each in a document of its own, as the export does.
QByteArray plainPdf(const exportdoc::Heading &heading, std::span<const ChatMessage> messages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(300);
    exportdoc::PageChain chain(heading, writer);
    for (std::size_t at = 0; at < messages.size(); at += 250)
        chain.append(messages.subspan(at, std::min<std::size_t>(250, messages.size() - at)));
    chain.paint(writer, {});
    return bytes;
}

// The same document made and written in one call on this thread.
double plainOnce(exportdoc::Format format, const QString &name)
{
    QElapsedTimer clock;
    clock.start();
    const QList<ChatMessage> messages = stage->chat.messages();
    const exportdoc::Heading heading{
        .title = "Cheque bounce research", .matter = "Rao v. Iyer", .exportedAt = QDateTime::currentDateTime()};
    const std::span<const ChatMessage> all(messages.constData(), messages.size());
    const QByteArray bytes =
        format != exportdoc::Format::pdf ? exportdoc::writeFile(format, heading, all) : plainPdf(heading, all);
    localfiles::writeUserFile(stage->folder.filePath(name), bytes);
    return clock.nsecsElapsed() / 1e6;
}

// --- the ODT's memory -----------------------------------------------------------

constexpr int kColumns = 64;
constexpr qsizetype kSmallAnswer = 64 * 1024;
constexpr qsizetype kLargeAnswer = 512 * 1024;
constexpr double kMemoryLineMB = 64;
constexpr rlim_t kChildAddressSpace = rlim_t(8) << 30;

// An answer of `size` bytes: a table's 64-column header, then rows of one
// character each ("|"), every cell but the first missing.
ChatMessage rowsAnswer(qsizetype size)
{
    QString text;
    text.reserve(size + 2);
    QString separator;
    for (int c = 1; c <= kColumns; ++c) {
        text += QStringLiteral("| C%1 ").arg(c);
        separator += QStringLiteral("| --- ");
    }
    text += QStringLiteral("|\n") + separator + QStringLiteral("|\n");
    while (text.size() < size)
        text += QStringLiteral("|\n");
    return ChatMessage{.id = QStringLiteral("rows"),
                       .role = MessageRole::assistant,
                       .content = text,
                       .createdAt = QDateTime(QDate(2025, 3, 14), QTime(10, 0))};
}

// A line of /proc/self/status, in bytes ("VmRSS", "VmHWM"), or -1.
qint64 statusBytes(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

struct MemoryRun {
    double peakMB = -1;  // the growth of the resident memory at its peak; -1 when it failed
    double fileKB = 0;
};

// The ODT of an answer of `size` bytes made in a child process: its resident
// memory's high-water mark, which starts at the child's size when it is
// forked, less its size once the answer is made (and the heap trimmed). The
// child may map at most 8 GiB; past that the run fails.
MemoryRun odtMemoryOnce(qsizetype size)
{
    int channel[2];
    if (pipe(channel) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        // An export that takes gigabytes fails in the child instead of
        // taking the machine's memory.
        const rlimit cap{kChildAddressSpace, kChildAddressSpace};
        setrlimit(RLIMIT_AS, &cap);
        const ChatMessage answer = rowsAnswer(size);
        const exportdoc::Heading heading{
            .title = "Rows", .matter = std::nullopt, .exportedAt = QDateTime::currentDateTime()};
        malloc_trim(0);
        const qint64 before = statusBytes("VmRSS");
        const QByteArray file =
            exportdoc::writeFile(exportdoc::Format::odt, heading, std::span<const ChatMessage>(&answer, 1));
        const qint64 peak = statusBytes("VmHWM");
        const MemoryRun run{file.isEmpty() || before < 0 || peak < 0 ? -1 : double(peak - before) / (1 << 20),
                            double(file.size()) / 1024};
        const bool sent = write(channel[1], &run, sizeof run) == ssize_t(sizeof run);
        _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    MemoryRun run;
    if (child < 0 || read(channel[0], &run, sizeof run) != ssize_t(sizeof run))
        run = {};
    close(channel[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return run;
}

std::map<qsizetype, std::vector<MemoryRun>> g_memory;

void BM_OdtMemory(benchmark::State &state, qsizetype size)
{
    for (auto _ : state) {
        const MemoryRun run = odtMemoryOnce(size);
        g_memory[size].push_back(run);
        state.counters["peak_MB"] = run.peakMB;
    }
}

// --- long tables ----------------------------------------------------------------

// A table's shape: its header's columns and a body row's cells (each row
// numbered by `n`), short as in a schedule of dates or a list of sections.
struct TableShape {
    const char *label;
    int columns;
    QStringList (*cells)(int n);
    qsizetype smallSize;  // bytes of answer
    qsizetype largeSize;  // 4x smallSize
};

const TableShape kTableShapes[] = {
    {"64cols", 64, [](int n) { return QStringList{QString::number(n)}; }, 4 * 1024, 16 * 1024},
    {"6cols", 6,
     [](int n) {
         return QStringList{QDate(2025, 1, 1).addDays(n).toString(Qt::ISODate), QStringLiteral("Hearing")};
     },
     16 * 1024, 64 * 1024},
};

// An answer of about `size` bytes: the shape's table, or (`asTable` false)
// the same rows' text as paragraphs, a line each.
ChatMessage tableAnswer(const TableShape &shape, qsizetype size, bool asTable)
{
    QString text;
    text.reserve(size + 1024);
    if (asTable) {
        QString separator;
        for (int c = 1; c <= shape.columns; ++c) {
            text += QStringLiteral("| C%1 ").arg(c);
            separator += QStringLiteral("| --- ");
        }
        text += QStringLiteral("|\n") + separator + QStringLiteral("|\n");
    }
    for (int n = 1; text.size() < size; ++n) {
        const QStringList cells = shape.cells(n);
        text += asTable ? QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |\n")
                        : cells.join(u' ') + QStringLiteral("\n\n");
    }
    return ChatMessage{.id = QStringLiteral("table"),
                       .role = MessageRole::assistant,
                       .content = text,
                       .createdAt = QDateTime(QDate(2025, 3, 14), QTime(10, 0))};
}

// The PDF of one answer, made in one call as plainOnce() does (plainPdf()).
double tablePdfOnce(const ChatMessage &answer)
{
    QElapsedTimer clock;
    clock.start();
    const exportdoc::Heading heading{
        .title = "Schedule", .matter = std::nullopt, .exportedAt = QDateTime::currentDateTime()};
    benchmark::DoNotOptimize(plainPdf(heading, std::span<const ChatMessage>(&answer, 1)).size());
    return clock.nsecsElapsed() / 1e6;
}

// The formatted Copy of one answer, as a message's Copy makes it.
double tableCopyOnce(const ChatMessage &answer)
{
    QElapsedTimer clock;
    clock.start();
    const std::unique_ptr<QMimeData> data(exportdoc::clipboardData(answer, true));
    benchmark::DoNotOptimize(data->html().size());
    return clock.nsecsElapsed() / 1e6;
}

// What Qt's own layout makes of the answer's rows, the reference for a
// cell's cost: the rows as Qt tables of kRowsPerPiece rows, each row's cells
// and then one cell merged over the columns it lacks (as the PDF writes
// them), or (`asTable` false) as paragraphs, laid out on pages of the
// export's size (A4, 18 mm margins, at 96 dpi); no painting, paging or
// cutting of ours. Qt lays a table out over every row and column of its
// grid, a merged cell's too, so a row under a wide header costs Qt many
// paragraphs (measured: 4.9 under 6 columns, 15.6 under 64).
double qtLayoutOnce(const TableShape &shape, qsizetype size, bool asTable)
{
    const ChatMessage answer = tableAnswer(shape, size, asTable);
    const qsizetype rows =
        answer.content.count(asTable ? QStringLiteral("|\n") : QStringLiteral("\n\n")) - (asTable ? 2 : 0);
    QElapsedTimer clock;
    clock.start();
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    document.setPageSize(QSizeF(210 - 36, 297 - 36) / 25.4 * 96);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    constexpr int kRowsPerPiece = 48;
    for (qsizetype first = 0; first < rows; first += kRowsPerPiece) {
        const int count = int(std::min<qsizetype>(kRowsPerPiece, rows - first));
        QTextTable *table = asTable ? cursor.insertTable(count, shape.columns) : nullptr;
        for (int r = 0; r < count; ++r) {
            const QStringList cells = shape.cells(int(first + r + 1));
            if (!table) {
                if (first + r > 0)
                    cursor.insertBlock();
                cursor.insertText(cells.join(u' '));
                continue;
            }
            for (int c = 0; c < cells.size(); ++c)
                table->cellAt(r, c).firstCursorPosition().insertText(cells[c]);
            if (cells.size() < shape.columns)
                table->mergeCells(r, int(cells.size()), 1, shape.columns - int(cells.size()));
        }
        cursor.movePosition(QTextCursor::End);
    }
    cursor.endEditBlock();
    benchmark::DoNotOptimize(document.documentLayout()->documentSize());
    return clock.nsecsElapsed() / 1e6;
}

// What a case measured, by its name.
std::map<std::string, std::vector<double>> g_tables;

// The line of a table's PDF against its lines as paragraphs, as a multiple
// of the same for Qt's own layout (qtLayoutOnce).
constexpr double kOverQtLayout = 3;

void BM_QtLayout(benchmark::State &state, const std::string &name, const TableShape &shape, bool asTable)
{
    for (auto _ : state) {
        const double ms = qtLayoutOnce(shape, shape.largeSize, asTable);
        g_tables[name].push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
}

void BM_Table(benchmark::State &state, const std::string &name, const ChatMessage &answer,
              double (*once)(const ChatMessage &))
{
    for (auto _ : state) {
        const double ms = once(answer);
        g_tables[name].push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
}

void BM_HtmlSize(benchmark::State &state, const std::string &name, const ChatMessage &answer)
{
    const exportdoc::Heading heading{.title = "Schedule", .matter = std::nullopt, .exportedAt = {}};
    for (auto _ : state) {
        const QByteArray file =
            exportdoc::writeFile(exportdoc::Format::html, heading, std::span<const ChatMessage>(&answer, 1));
        g_tables[name].push_back(double(file.size()) / double(answer.content.toUtf8().size()));
        state.counters["times_the_answer"] = g_tables[name].back();
    }
}

const std::vector<std::pair<exportdoc::Format, const char *>> kFormats = {
    {exportdoc::Format::pdf, "PDF"},
    {exportdoc::Format::odt, "ODT"},
    {exportdoc::Format::markdown, "Markdown"},
    {exportdoc::Format::html, "HTML"},
};

std::map<exportdoc::Format, std::vector<Run>> g_runs;
std::map<exportdoc::Format, std::vector<double>> g_many;
std::map<exportdoc::Format, std::vector<double>> g_plain;
std::map<exportdoc::Format, std::vector<double>> g_idle;

void BM_Export(benchmark::State &state, exportdoc::Format format)
{
    const QString name = QStringLiteral("export.") + exportdoc::extension(format);
    for (auto _ : state) {
        const Run run = exportOnce(*stage, name);
        g_runs[format].push_back(run);
        state.SetIterationTime(run.ms / 1000);
        state.PauseTiming();
        g_idle[format].push_back(idleOnce(run.ms));
        state.ResumeTiming();
    }
    state.counters["pause_ms"] = benchmark::Counter(
        std::max_element(g_runs[format].begin(), g_runs[format].end(), [](const Run &a, const Run &b) {
            return a.pauseMs < b.pauseMs;
        })->pauseMs);
}

void BM_ExportMany(benchmark::State &state, exportdoc::Format format)
{
    const QString name = QStringLiteral("many.") + exportdoc::extension(format);
    for (auto _ : state) {
        const Run run = exportOnce(*manyStage, name);
        g_many[format].push_back(run.ms);
        state.SetIterationTime(run.ms / 1000);
    }
}

void BM_Plain(benchmark::State &state, exportdoc::Format format)
{
    const QString name = QStringLiteral("plain.") + exportdoc::extension(format);
    for (auto _ : state) {
        const double ms = plainOnce(format, name);
        g_plain[format].push_back(ms);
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
    stage = std::make_unique<Stage>(kMessages);
    manyStage = std::make_unique<Stage>(kManyMessages);
    for (const auto &[format, label] : kFormats) {
        benchmark::RegisterBenchmark((std::string("export/") + label).c_str(), BM_Export, format)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
        benchmark::RegisterBenchmark((std::string("plain/") + label).c_str(), BM_Plain, format)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
        benchmark::RegisterBenchmark((std::string("export10000/") + label).c_str(), BM_ExportMany, format)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    for (const qsizetype size : {kSmallAnswer, kLargeAnswer})
        benchmark::RegisterBenchmark(("odt-memory/" + std::to_string(size / 1024) + "KB").c_str(), BM_OdtMemory, size)
            ->Iterations(3);
    for (const TableShape &shape : kTableShapes) {
        const auto add = [&](const std::string &name, const ChatMessage &answer, double (*once)(const ChatMessage &)) {
            benchmark::RegisterBenchmark(name.c_str(), BM_Table, name, answer, once)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
        };
        const std::string label = shape.label;
        add("table-pdf/" + label + "/small", tableAnswer(shape, shape.smallSize, true), tablePdfOnce);
        add("table-pdf/" + label + "/large", tableAnswer(shape, shape.largeSize, true), tablePdfOnce);
        add("lines-pdf/" + label + "/large", tableAnswer(shape, shape.largeSize, false), tablePdfOnce);
        add("table-copy/" + label + "/large", tableAnswer(shape, shape.largeSize, true), tableCopyOnce);
        add("lines-copy/" + label + "/large", tableAnswer(shape, shape.largeSize, false), tableCopyOnce);
        for (const bool asTable : {true, false}) {
            const std::string name = (asTable ? "qt-table/" : "qt-lines/") + label + "/large";
            benchmark::RegisterBenchmark(name.c_str(), BM_QtLayout, name, shape, asTable)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
        }
        const std::string html = "table-html-size/" + label + "/large";
        benchmark::RegisterBenchmark(html.c_str(), BM_HtmlSize, html, tableAnswer(shape, shape.largeSize, true))
            ->Iterations(1);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    bench::Lines lines;
    std::printf(
        "\nexport of %d messages, the median of 5 runs each; the event loop's longest pause, the worst of "
        "the 5 (line: 33 ms, two frames):\n",
        kMessages);
    for (const auto &[format, label] : kFormats) {
        const std::vector<Run> &runs = g_runs[format];
        std::vector<double> times;
        double pause = 0;
        for (const Run &run : runs) {
            times.push_back(run.ms);
            pause = std::max(pause, run.pauseMs);
        }
        if (!lines.measured(std::string("  ") + label + " export vs one call",
                            {median(times), median(g_plain[format])}))
            continue;
        const std::vector<double> &idle = g_idle[format];
        const double idlePause = idle.empty() ? 0 : *std::max_element(idle.begin(), idle.end());
        const double plain = median(g_plain[format]);
        std::printf(
            "  %-8s export %.0f ms, longest pause %.1f ms (%s the 33 ms line; with nothing running, as long, "
            "%.1f ms); made in one call on the window's thread %.0f ms, all of it a pause: %.2fx the time\n",
            label, median(times), pause, lines.hold(pause, 33), idlePause, plain,
            plain > 0 ? median(times) / plain : 0);
    }
    std::printf("\nexport of %d messages against %d, the median of 3 and of 5 runs (line: 12x):\n", kManyMessages,
                kMessages);
    for (const auto &[format, label] : kFormats) {
        std::vector<double> few;
        for (const Run &run : g_runs[format])
            few.push_back(run.ms);
        if (!lines.measured(std::string("  ") + label + " 10,000 vs 1,000 messages",
                            {median(g_many[format]), median(few)}))
            continue;
        const double ratio = median(few) > 0 ? median(g_many[format]) / median(few) : 0;
        std::printf("  %-8s %.0f ms against %.0f ms: %.1fx (%s the 12x line)\n", label, median(g_many[format]),
                    median(few), ratio, lines.hold(ratio, 12));
    }
    std::printf(
        "\nthe ODT of an answer of one-character rows under a %d-column header, %lld KB against %lld KB: the "
        "resident memory's growth at its peak, the median of 3 runs (lines: 10x, and under %.0f MB):\n",
        kColumns, static_cast<long long>(kLargeAnswer / 1024), static_cast<long long>(kSmallAnswer / 1024),
        kMemoryLineMB);
    const auto peaks = [](qsizetype size) {
        std::vector<double> values;
        for (const MemoryRun &run : g_memory[size])
            values.push_back(run.peakMB);
        return values;
    };
    const bool memoryRun =  // runs counted: a growth may be nothing, a file not made is below zero
        lines.measured("  ODT memory", {double(g_memory[kSmallAnswer].size()), double(g_memory[kLargeAnswer].size())});
    if (memoryRun && (std::ranges::min(peaks(kSmallAnswer)) < 0 || std::ranges::min(peaks(kLargeAnswer)) < 0)) {
        std::printf("  ODT      the file could not be made (%s the lines)\n", lines.over());
    } else if (memoryRun) {
        const double small = median(peaks(kSmallAnswer));
        const double large = median(peaks(kLargeAnswer));
        const double ratio = small > 0 ? large / small : 0;
        std::printf(
            "  ODT      +%.1f MB against +%.1f MB: %.1fx (%s the 10x line); +%.1f MB (%s the %.0f MB line); "
            "the file %.0f KB\n",
            large, small, ratio, lines.hold(ratio, 10), large, lines.hold(large, kMemoryLineMB), kMemoryLineMB,
            g_memory[kLargeAnswer].back().fileKB);
    }
    std::printf(
        "\nan answer that is one long table of short rows, made in one call, the median of 3 runs (lines: the PDF "
        "of 4x the rows within 6x the time, and against its lines as paragraphs within 3x Qt's own layout's "
        "ratio; the formatted Copy within 4x "
        "its lines as paragraphs; the HTML within 10x the answer's size):\n");
    for (const TableShape &shape : kTableShapes) {
        const std::string label = shape.label;
        const auto measured = [&](const std::string &name) -> const std::vector<double> * {
            const auto found = g_tables.find(name);
            return found == g_tables.end() || found->second.empty() ? nullptr : &found->second;
        };
        const auto ratioLine = [&](const QString &what, const std::string &top, const std::string &bottom,
                                   double line) {
            const std::vector<double> *a = measured(top);
            const std::vector<double> *b = measured(bottom);
            if (!lines.measured(std::string("  ") + shape.label + " " + qPrintable(what),
                                {a ? median(*a) : 0, b ? median(*b) : 0}))
                return;
            const double ratio = median(*b) > 0 ? median(*a) / median(*b) : 0;
            std::printf("  %-8s %s: %.0f ms against %.0f ms: %.1fx (%s the %.0fx line)\n", shape.label,
                        qPrintable(what), median(*a), median(*b), ratio, lines.hold(ratio, line), line);
        };
        const qsizetype large = shape.largeSize / 1024;
        ratioLine(QStringLiteral("PDF of %1 KB of rows against %2 KB").arg(large).arg(shape.smallSize / 1024),
                  "table-pdf/" + label + "/large", "table-pdf/" + label + "/small", 6);
        // A cell cannot cost about a paragraph in the PDF: Qt's own layout of
        // the rows as tables costs many paragraphs a row, more under a wider
        // header (it lays out every row and column of the grid, merged cells
        // too), before any painting of ours. So the PDF's ratio is held
        // against Qt's own: at most kOverQtLayout times it (the PDF also lays
        // a table too wide for its page out as groups of columns, each with
        // every row, paints each cell and cuts the pieces at their pages).
        {
            const std::vector<double> *pdf = measured("table-pdf/" + label + "/large");
            const std::vector<double> *paragraphs = measured("lines-pdf/" + label + "/large");
            const std::vector<double> *qtTable = measured("qt-table/" + label + "/large");
            const std::vector<double> *qtLines = measured("qt-lines/" + label + "/large");
            if (lines.measured(std::string("  ") + shape.label + " PDF of rows against its lines, against Qt's own",
                               {pdf ? median(*pdf) : 0, paragraphs ? median(*paragraphs) : 0,
                                qtTable ? median(*qtTable) : 0, qtLines ? median(*qtLines) : 0})) {
                const double ours = median(*pdf) / median(*paragraphs);
                const double qt = median(*qtTable) / median(*qtLines);
                std::printf(
                    "  %-8s PDF of %lld KB of rows against its lines as paragraphs: %.1fx; Qt's own layout of "
                    "them as tables against paragraphs: %.1fx; the PDF's over Qt's: %.1fx (%s the %.0fx "
                    "line)\n",
                    shape.label, static_cast<long long>(large), ours, qt, ours / qt,
                    ours / qt <= kOverQtLayout ? "within" : "OVER", kOverQtLayout);
            }
        }
        ratioLine(QStringLiteral("Copy of %1 KB of rows against its lines as paragraphs").arg(large),
                  "table-copy/" + label + "/large", "lines-copy/" + label + "/large", 4);
        const std::vector<double> *html = measured("table-html-size/" + label + "/large");
        if (lines.measured("  " + label + " HTML size", {html ? median(*html) : 0})) {
            const double ratio = median(*html);
            std::printf("  %-8s HTML of %lld KB of rows: %.1fx the answer's size (%s the 10x line)\n", shape.label,
                        static_cast<long long>(large), ratio, lines.hold(ratio, 10));
        }
    }
    manyStage.reset();
    stage.reset();
    return lines.exitCode();
}
