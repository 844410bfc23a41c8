// Run (OpenGL, under Xvfb): xvfb-run -a build/bench/conversation_ui/bench_longchat
// Software renderer, offscreen, for figures with no line: add --software.
//
// A conversation of 10,000 messages on the chat screen against a plain ListView
// of the same texts (one wrapped Text per message) in the same window, side by
// side (the lines hold on Qt Quick's OpenGL renderer only):
//   1. open: within kOpenMadeLine (2x) and kOpenChosenLine (1.75x) of the
//      plain list, in two ways, each ratio taken from opens of the two sides
//      timed in turns (see screenbench::paired):
//      - the screen is made with the conversation: the messages are set, the
//        view is created and settles at the end, rendered;
//      - the conversation is chosen while the screen shows (as in the app,
//        where the chat screen stays up from one conversation to the next):
//        the screen, already made and empty, is given the messages and settles;
//        the plain list, already made, is given a copy of the texts; each side
//        makes what it shows from (the chat store packs the messages, the
//        plain list copies the texts) on the clock, and each settles at the
//        conversation's end;
//      and, with no line, how the chat screen's open grows with the length of
//      the conversation: 10,000 messages against their last 100;
//   2. memory: the heap the messages and the open view take (the median of
//      five readings of each): at most kMemoryLine (3x) the plain list's
//      (which holds its own copy of the texts), and the chat store's share at
//      most kStoreLine (1x) the plain list's texts; printed with the share of
//      each side's view;
//   3. scrolling: from the end upwards 40 px a frame, each frame rendered, the
//      two sides timed in turns: the chat screen's 95th-percentile frame within
//      2x of the plain list's; the median and worst frames printed beside.
//      (On Mesa's llvmpipe every frame rasterises the whole window on the
//      processor, so a frame's time in milliseconds says more about the
//      machine than about the screen; the plain list is the measure.)

#include "activechatstore.h"
#include "conversationui.h"
#include "eventtransformer.h"
#include "lines.h"
#include "screenbench.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kMessages = 10000;
constexpr int kScrollFrames = 600;
constexpr int kScrollRounds = 3;
constexpr int kOpenRounds = 40;
constexpr qreal kScrollStep = 40;

// The lines, each with what was measured to set it (OpenGL on Mesa's llvmpipe
// under Xvfb, a 1100 by 900 window, 7 message rows on screen).
//
// The screen made with the conversation: the empty chat screen (composer,
// scroll bar, follower, finder) costs about 15 ms of its own and its seven
// rows about 35 ms, where the plain list makes seven Texts. An answer's row is
// about 130 objects: its card, a footer of three buttons, and for each
// paragraph and list item a selectable TextEdit with a text document of its
// own (about 25 KB each, heaptrack); a question's row about 30. Measured
// 1.49x-1.95x at loads of 1 to 22; 2x leaves the rows little room to grow.
constexpr double kOpenMadeLine = 2;
// The conversation chosen while the screen shows: the screen is already
// made, so the difference is the rows' 35 ms against the plain list's copy of
// the texts and its Texts: measured 1.11x-1.51x (1.48x-1.51x on a quiet
// machine, where the plain list is quickest); 1.75x leaves that room and no
// more than another row's worth.
constexpr double kOpenChosenLine = 1.75;
// The heap: the chat screen's view is the screen itself (about 1 MB), its
// rows' objects (about 0.06 MB a question and 0.28 MB an answer, the
// answer's text documents the most), their scene graph nodes (0.02-0.07 MB a
// row), and llvmpipe's own memory for drawing them, which is the heap here
// (1.4-2.4 MB for the same rows from run to run, heaptrack). The plain list's
// view is 0.2-1.7 MB, llvmpipe's again the most. Measured 1.44x-2.47x. A
// view that made a row for every message would take hundreds of megabytes,
// far over 3x.
constexpr double kMemoryLine = 3;
// The messages alone: the chat store keeps each text once, packed, where the
// plain list holds a list of strings: measured 0.65x. A second copy of the
// texts anywhere in the store would pass 1x.
constexpr double kStoreLine = 1;

const QStringList kQuestions{
    QStringLiteral("What is the limitation period for a cheque bounce complaint?"),
    QStringLiteral("Can anticipatory bail be granted after the charge sheet is filed?"),
    QStringLiteral("Summarise the ratio of the judgment in two paragraphs."),
};
const QStringList kAnswers{
    QStringLiteral("The complaint must be filed within **one month** of the cause of action, which arises when the "
                   "drawer fails to pay within fifteen days of receiving the notice.\n\nThe court may take "
                   "cognizance of a later complaint if the complainant shows sufficient cause for the delay."),
    QStringLiteral("Yes. Filing the charge sheet does not bar an application for anticipatory bail; the court "
                   "weighs the nature of the accusation, the antecedents of the applicant and the possibility of "
                   "flight.\n\n- the gravity of the offence\n- the applicant's conduct\n- the stage of the trial"),
    QStringLiteral("The court held that the presumption under section 139 is rebuttable on a preponderance of "
                   "probabilities, and that the accused need not step into the witness box to rebut it."),
};

QList<ChatMessage> conversation()
{
    QList<ChatMessage> messages;
    messages.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i) {
        const bool user = i % 2 == 0;
        const QString text = user ? kQuestions[(i / 2) % kQuestions.size()] : kAnswers[(i / 2) % kAnswers.size()];
        messages.append(ChatMessage{.id = QStringLiteral("m%1").arg(i),
                                    .role = user ? MessageRole::user : MessageRole::assistant,
                                    .content = QString(text.constData(), text.size()),
                                    .turnID = QStringLiteral("turn-%1").arg(i / 2)});
    }
    return messages;
}

QStringList texts(const QList<ChatMessage> &messages)
{
    QStringList out;
    out.reserve(messages.size());
    for (const ChatMessage &message : messages)
        out.append(QString(message.content.constData(), message.content.size()));
    return out;
}

struct Stage {
    EventTransformer transformer;
    ActiveChatStore store{nullptr, &transformer};
    QQmlEngine engine;
    QQuickWindow window;
    QQmlComponent chat{&engine};
    QQmlComponent plain{&engine};

    Stage()
    {
        installConversationUi(engine);
        chat.setData("import Corvanta.ConversationUi\nChatView {}", QUrl());
        plain.setData(
            "import QtQuick\n"
            "ListView {\n"
            "    required property var texts\n"
            "    clip: true\n"
            "    spacing: 16\n"
            "    model: texts\n"
            "    delegate: Text { required property string modelData; x: 32; width: ListView.view.width - 64;"
            " wrapMode: Text.Wrap; textFormat: Text.PlainText; font.pixelSize: 14; text: modelData }\n"
            "    onCountChanged: positionViewAtEnd()\n"
            "}",
            QUrl());
        screenbench::exitUnlessCompiled({&chat, &plain});
        window.resize(1100, 900);
        screenbench::showExposed(window);
        // As in the app, whose window's engine incubates list rows between frames.
        engine.setIncubationController(window.incubationController());
        store.setSessionID(QStringLiteral("s1"));
    }

    QQuickItem *create(QQmlComponent &component, const QVariantMap &properties)
    {
        auto *item = qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties));
        if (!item) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
        item->setParentItem(window.contentItem());
        item->setSize(QSizeF(1100, 900));
        return item;
    }

    void frame() { screenbench::frame(window); }
    void settle()
    {
        for (int i = 0; i < 4; ++i)
            frame();
    }

    // The chat screen or the plain list over the conversation.
    QQuickItem *open(bool chatScreen, const QList<ChatMessage> &messages)
    {
        if (chatScreen) {
            store.setMessages(messages);
            QQuickItem *view = create(chat, {{"chat", QVariant::fromValue<QObject *>(&store)}});
            settle();
            return view;
        }
        QQuickItem *view = create(plain, {{"texts", texts(messages)}});
        settle();
        return view;
    }
    void close(bool chatScreen, QQuickItem *view)
    {
        delete view;
        if (chatScreen)
            store.setMessages({});
        QCoreApplication::processEvents();
        // What the closed view left to the script engine (the plain list's
        // copy of the texts among it) and its scene graph nodes, which go at
        // the next frame, are freed now, not in the next reading.
        engine.collectGarbage();
        frame();
    }

    static QQuickItem *list(bool chatScreen, QQuickItem *view)
    {
        return chatScreen ? view->property("messageList").value<QQuickItem *>() : view;
    }
};

screenbench::MadeOnce<Stage> stage;  // made after the application, gone before it

using screenbench::Clock;
using screenbench::millisecondsSince;

// One side made with the conversation and settled, in milliseconds; taken
// down after, untimed.
double openOnce(bool chatScreen, const QList<ChatMessage> &messages)
{
    const auto began = Clock::now();
    QQuickItem *view = stage().open(chatScreen, messages);
    const double elapsed = millisecondsSince(began);
    stage().close(chatScreen, view);
    screenbench::idle();
    return elapsed;
}

void open(benchmark::State &state)
{
    const bool chatScreen = state.range(0) == 1;
    const QList<ChatMessage> messages = conversation();
    for (auto _ : state)
        state.SetIterationTime(openOnce(chatScreen, messages) / 1000);
}
BENCHMARK(open)->Name("open 10000")->ArgName("chat")->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);

// One side, already made, empty and shown, given the conversation (the chat
// store its messages, the plain list a copy of the texts) until it settles at
// the end, in milliseconds; emptied after, untimed.
double chooseOnce(bool chatScreen, QQuickItem *view, const QList<ChatMessage> &messages)
{
    Stage &s = stage();
    const auto began = Clock::now();
    if (chatScreen)
        s.store.setMessages(messages);
    else
        view->setProperty("texts", texts(messages));
    s.settle();
    const double elapsed = millisecondsSince(began);
    if (chatScreen)
        s.store.setMessages({});
    else
        view->setProperty("texts", QStringList());
    s.settle();
    return elapsed;
}

void openShown(benchmark::State &state)
{
    const bool chatScreen = state.range(0) == 1;
    Stage &s = stage();
    const QList<ChatMessage> messages = conversation();
    QQuickItem *view = s.open(chatScreen, {});
    for (auto _ : state)
        state.SetIterationTime(chooseOnce(chatScreen, view, messages) / 1000);
    s.close(chatScreen, view);
}
BENCHMARK(openShown)
    ->Name("open 10000 in a shown screen")
    ->ArgName("chat")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Both openings with the two sides timed in turns (see screenbench::paired).
// For the shown screen both sides stay made, the one not in turn hidden.
struct Openings {
    screenbench::Paired made;
    screenbench::Paired chosen;
    screenbench::Paired grows;  // the chat screen: the whole conversation against its last 100 messages
};

Openings openingsInTurns(int rounds)
{
    Stage &s = stage();
    const QList<ChatMessage> messages = conversation();
    Openings out;
    out.made = screenbench::paired(
        rounds, [&] { return openOnce(true, messages); }, [&] { return openOnce(false, messages); });
    QQuickItem *chat = s.open(true, {});
    QQuickItem *plain = s.open(false, {});
    const auto inTurn = [&](bool chatScreen, const QList<ChatMessage> &conversation) {
        chat->setVisible(chatScreen);
        plain->setVisible(!chatScreen);
        s.settle();
        return chooseOnce(chatScreen, chatScreen ? chat : plain, conversation);
    };
    out.chosen = screenbench::paired(
        rounds, [&] { return inTurn(true, messages); }, [&] { return inTurn(false, messages); });
    const QList<ChatMessage> lastHundred = messages.mid(messages.size() - 100);
    out.grows = screenbench::paired(
        rounds, [&] { return inTurn(true, messages); }, [&] { return inTurn(true, lastHundred); });
    s.close(false, plain);
    s.close(true, chat);
    return out;
}

// The heap one side takes: its messages (the chat store's, or the plain list's
// own copy of the texts) and then the open view on them.
struct Heap {
    double messages = 0;
    double total = 0;
    double view() const { return total - messages; }
};

Heap heapOf(bool chatScreen)
{
    Stage &s = stage();
    const double before = double(screenbench::heapInUse());
    Heap heap;
    QQuickItem *view = nullptr;
    if (chatScreen) {
        s.store.setMessages(conversation());
        heap.messages = double(screenbench::heapInUse()) - before;
        view = s.create(s.chat, {{"chat", QVariant::fromValue<QObject *>(&s.store)}});
    } else {
        QVariantMap properties{{"texts", texts(conversation())}};
        heap.messages = double(screenbench::heapInUse()) - before;
        view = s.create(s.plain, properties);
    }
    s.settle();
    heap.total = double(screenbench::heapInUse()) - before;
    s.close(chatScreen, view);
    return heap;
}

struct Frames {
    double p95 = 0;
    double worst = 0;
    double median = 0;
};

// Scrolls from the end towards the start, a frame per step.
Frames scrolling(bool chatScreen)
{
    QQuickItem *view = stage().open(chatScreen, conversation());
    QQuickItem *list = Stage::list(chatScreen, view);
    std::vector<double> times;
    times.reserve(kScrollFrames);
    for (int i = 0; i < kScrollFrames; ++i) {
        const auto began = std::chrono::steady_clock::now();
        list->setProperty("contentY", list->property("contentY").toReal() - kScrollStep);
        stage().frame();
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - began;
        times.push_back(elapsed.count());
    }
    stage().close(chatScreen, view);
    std::sort(times.begin(), times.end());
    return {times[size_t(0.95 * double(times.size()))], times.back(), times[times.size() / 2]};
}

}  // namespace

int main(int argc, char **argv)
{
    screenbench::chooseRenderer(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each result line as soon as it is known
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const bool openGL = screenbench::onOpenGL(stage().window);
    std::printf("renderer: %s%s\n", qPrintable(screenbench::rendererName(stage().window)),
                openGL ? "" : " (the lines hold on OpenGL only: figures without a verdict)");
    // Load and compile both screens once before anything is measured.
    for (const bool chatScreen : {true, false})
        stage().close(chatScreen, stage().open(chatScreen, conversation().mid(0, 20)));
    // Memory first, before the timed runs leave their caches behind.
    heapOf(true);  // warm both once
    heapOf(false);
    // The median of five readings of each side, taken in turn: a cache let go
    // of at some point (pictures, script garbage) then moves one reading only.
    std::vector<Heap> chatHeaps;
    std::vector<Heap> plainHeaps;
    for (int i = 0; i < 5; ++i) {
        chatHeaps.push_back(heapOf(true));
        plainHeaps.push_back(heapOf(false));
    }
    const auto median = [](std::vector<Heap> heaps) {
        std::sort(heaps.begin(), heaps.end(), [](const Heap &a, const Heap &b) { return a.total < b.total; });
        return heaps[heaps.size() / 2];
    };
    const Heap chatHeap = median(chatHeaps);
    const Heap plainHeap = median(plainHeaps);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    bench::Lines lines;
    const auto verdict = [&lines, openGL](double ratio, double limit) {
        return screenbench::verdict(lines, openGL, ratio, limit);
    };
    const Openings openings = openingsInTurns(kOpenRounds);
    std::printf("\nrenderer: %s\n", openGL ? "OpenGL" : "software (no lines)");
    if (lines.measured("open vs a plain list", {openings.made.first, openings.made.second}))
        std::printf("open %d messages, timed in turns (%d rounds): chat screen %.1f ms, plain list %.1f ms: %.2fx %s\n",
                    kMessages, kOpenRounds, openings.made.first, openings.made.second, openings.made.ratio,
                    verdict(openings.made.ratio, kOpenMadeLine).c_str());
    if (lines.measured("open in a shown screen vs a plain list", {openings.chosen.first, openings.chosen.second}))
        std::printf(
            "open %d messages in a shown screen, timed in turns (%d rounds): chat screen %.1f ms, plain list "
            "%.1f ms: %.2fx %s\n",
            kMessages, kOpenRounds, openings.chosen.first, openings.chosen.second, openings.chosen.ratio,
            verdict(openings.chosen.ratio, kOpenChosenLine).c_str());

    if (lines.measured("open in a shown screen, all vs the last 100", {openings.grows.first, openings.grows.second}))
        std::printf(
            "open in a shown screen, timed in turns (%d rounds): %d messages %.1f ms, their last 100 %.1f ms: "
            "%.2fx (how the chat screen's cost grows with the conversation's length; no line)\n",
            kOpenRounds, kMessages, openings.grows.first, openings.grows.second, openings.grows.ratio);

    constexpr double mb = 1 << 20;
    if (lines.measured("memory", {chatHeap.total, plainHeap.total}))
        std::printf(
            "memory of %d messages: chat screen %.1f MB, plain list %.1f MB: %.2fx %s; "
            "chat store %.2f MB + view %.2f MB, plain texts %.2f MB + view %.2f MB\n",
            kMessages, chatHeap.total / mb, plainHeap.total / mb, chatHeap.total / plainHeap.total,
            verdict(chatHeap.total / plainHeap.total, kMemoryLine).c_str(), chatHeap.messages / mb,
            chatHeap.view() / mb, plainHeap.messages / mb, plainHeap.view() / mb);
    if (lines.measured("the messages' memory", {chatHeap.messages, plainHeap.messages}))
        std::printf("memory of the %d messages alone: chat store %.2f MB, plain texts %.2f MB: %.2fx %s\n", kMessages,
                    chatHeap.messages / mb, plainHeap.messages / mb, chatHeap.messages / plainHeap.messages,
                    verdict(chatHeap.messages / plainHeap.messages, kStoreLine).c_str());

    // The scroll timed in turns: each round scrolls the chat screen, then the
    // plain list; the median of the rounds' frames is printed for each side.
    std::vector<double> medians[2], worsts[2];
    const auto scrollTurn = [&](bool chatScreen) {
        const Frames frames = scrolling(chatScreen);
        medians[chatScreen ? 0 : 1].push_back(frames.median);
        worsts[chatScreen ? 0 : 1].push_back(frames.worst);
        return frames.p95;
    };
    const screenbench::Paired scroll = screenbench::paired(
        kScrollRounds, [&] { return scrollTurn(true); }, [&] { return scrollTurn(false); });
    if (lines.measured("scrolling", {scroll.first, scroll.second}))
        std::printf(
            "scrolling %d frames of %.0f px, timed in turns (%d rounds): 95th-percentile frame chat screen %.2f ms, "
            "plain list %.2f ms: %.2fx %s; median frame %.2f ms and %.2f ms, worst %.2f ms and %.2f ms\n",
            kScrollFrames, kScrollStep, kScrollRounds, scroll.first, scroll.second, scroll.ratio,
            verdict(scroll.ratio, 2).c_str(), screenbench::median(medians[0]), screenbench::median(medians[1]),
            screenbench::median(worsts[0]), screenbench::median(worsts[1]));
    stage.reset();
    return lines.exitCode();
}
