// Run (OpenGL, under Xvfb): xvfb-run -a build/bench/conversation_ui/bench_chatstream
// Software renderer, offscreen, for figures with no line: add --software.
//
// The frame cost of a streamed answer in the chat screen: the chat screen
// shows a question and an answer that streams in. One commit is what the chat store does every 16 ms: the
// answer's new text arrives as stream events, the store commits it to the
// message, the list, the bubble and the markdown view update, and a frame is
// rendered. Timed over 25 commits of 64 characters early in the answer (the
// start, ending near 2 KB) and at its end (ending at 512 KB); the end must stay
// within 2x the start. The answer is one sample answer (with a table) over and
// over, and both stretches stream the same text, so they differ only in how
// much of the answer is already there.
//
// Then the memory of the open 512 KB answer on the chat screen against a plain
// text item showing the same markdown in the same window: within 5x.
//
// The lines hold on Qt Quick's OpenGL renderer only.

#include "chatscreen.h"
#include "lines.h"
#include "screenbench.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQuickItem>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

constexpr qsizetype kStep = 64;
constexpr int kCommits = 25;
constexpr qsizetype kAnswerSize = 512 * 1024;
const QString kSession = QStringLiteral("s1");
const QString kTurn = QStringLiteral("turn-1");

// One sample answer.
const QString &sample()
{
    static const QString text = [] {
        QFile file(QStringLiteral(CORVANTA_MARKDOWN_FIXTURES "/answers/cheque-bounce.md"));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "no sample answer: %s\n", qPrintable(file.fileName()));
            std::exit(1);
        }
        return QString::fromUtf8(file.readAll()) + QStringLiteral("\n\n");
    }();
    return text;
}

// The sample, repeated to 512 KB.
const QString &answer()
{
    static const QString text = [] {
        QString all;
        while (all.size() < kAnswerSize)
            all += sample();
        return all.left(kAnswerSize);
    }();
    return text;
}

// Where the start's stretch ends: the first point past 2 KB from which the
// answer's end is a whole number of samples away.
qsizetype startEnd()
{
    const qsizetype period = sample().size();
    return kAnswerSize - ((kAnswerSize - 2048) / period) * period;
}

// The chat screen with its store, in a window of its own.
struct Screen : screenbench::ChatScreen {
    Screen() : ChatScreen(kSession) {}

    // The conversation with the answer streamed up to `text`.
    void reset(const QString &text)
    {
        ChatMessage answer{
            .id = "a1", .role = MessageRole::assistant, .content = text, .turnID = kTurn, .isStreaming = true};
        answer.thinking = {QStringLiteral("The question concerns anticipatory bail under the BNSS.")};
        answer.toolCalls = {ToolCall{.id = "t1",
                                     .name = "unified_judgment_search",
                                     .rawName = "legal__unified_judgment_search",
                                     .status = ToolStatus::completed}};
        store.setMessages({ChatMessage{.id = "u1",
                                       .role = MessageRole::user,
                                       .content = QStringLiteral("Explain anticipatory bail after the BNSS.")},
                           answer});
        settle();
    }

    // One commit of the answer: the stream's delta, the store's flush, then a
    // frame.
    void commit(const QString &delta) { ChatScreen::commit(kTurn, delta); }
};

Screen *theScreen = nullptr;  // made after the application, gone before it

Screen &screen()
{
    if (!theScreen)
        theScreen = new Screen;
    return *theScreen;
}

void streamedCommit(benchmark::State &state)
{
    const qsizetype end = state.range(0) == 0 ? startEnd() : state.range(0);
    const qsizetype start = end - kCommits * kStep;
    for (auto _ : state) {
        screen().reset(answer().left(start));
        const auto began = std::chrono::steady_clock::now();
        for (int i = 0; i < kCommits; ++i)
            screen().commit(answer().mid(start + i * kStep, kStep));
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - began;
        state.SetIterationTime(elapsed.count() / kCommits);
        if (screen().store.messages().last().content.size() != end)
            state.SkipWithError("the answer did not stream in");
    }
}
BENCHMARK(streamedCommit)
    ->Name("chat commit")
    ->Arg(0)  // replaced by startEnd() in main
    ->Arg(kAnswerSize)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The heap the open answer takes on the chat screen, and a plain text item
// with the same markdown in the same window (the text itself counts: each side
// gets its own copy).
std::pair<double, double> answerMemory()
{
    Screen &chat = screen();
    chat.store.setMessages({});
    chat.settle();
    size_t before = screenbench::heapInUse();
    {
        chat.store.setMessages({ChatMessage{.id = "u1",
                                            .role = MessageRole::user,
                                            .content = QStringLiteral("Explain anticipatory bail after the BNSS.")},
                                ChatMessage{.id = "a1",
                                            .role = MessageRole::assistant,
                                            .content = QString(answer().constData(), answer().size()),
                                            .turnID = kTurn}});
    }
    chat.settle();
    const double screenBytes = double(screenbench::heapInUse()) - double(before);
    chat.store.setMessages({});
    chat.settle();

    QQmlComponent component(&chat.engine);
    component.setData(
        "import QtQuick\n"
        "Flickable {\n"
        "    required property string markdown\n"
        "    contentHeight: plain.height\n"
        "    clip: true\n"
        "    Text { id: plain; width: parent.width; wrapMode: Text.Wrap; textFormat: Text.PlainText;"
        " text: markdown }\n"
        "}",
        QUrl());
    before = screenbench::heapInUse();
    auto *plain = qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({{"markdown", QString(answer().constData(), answer().size())}}));
    if (!plain) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    chat.view->setVisible(false);
    plain->setParentItem(chat.window->contentItem());
    plain->setSize(QSizeF(1100, 900));
    chat.settle();
    const double plainBytes = double(screenbench::heapInUse()) - double(before);
    delete plain;
    chat.view->setVisible(true);
    return {screenBytes, plainBytes};
}

}  // namespace

int main(int argc, char **argv)
{
    const auto app = screenbench::start(argc, argv);
    const bool openGL = screenbench::reportRenderer(*screen().window);
    // Memory first, while nothing else has been on screen.
    const auto [screenBytes, plainBytes] = answerMemory();
    screenbench::Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();

    const double early = recorder.times["chat commit/0/manual_time"];
    const double late = recorder.times["chat commit/524288/manual_time"];
    std::printf("\nrenderer: %s\n", openGL ? "OpenGL" : "software (no lines)");
    bench::Lines lines;
    if (lines.measured("streamed answer, end vs start", {early, late})) {
        std::printf(
            "streamed answer, one 16 ms commit of %lld characters, rendered: %.2f ms at the start (the "
            "answer at %.1f KB), %.2f ms at the end (at 512 KB): end/start = %.2f %s\n",
            static_cast<long long>(kStep), early, double(startEnd()) / 1024, late, late / early,
            screenbench::verdict(lines, openGL, late / early, 2).c_str());
    }
    if (lines.measured("open 512 KB answer", {screenBytes, plainBytes})) {
        std::printf("open 512 KB answer: chat screen %.1f MB, plain text item %.1f MB: %.2fx %s\n",
                    screenBytes / (1 << 20), plainBytes / (1 << 20), screenBytes / plainBytes,
                    screenbench::verdict(lines, openGL, screenBytes / plainBytes, 5).c_str());
    }
    delete theScreen;
    return lines.exitCode();
}
