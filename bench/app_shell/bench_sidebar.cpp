// Run: build/bench/app_shell/bench_sidebar
//
// The sidebar with many conversations, offscreen with the software renderer,
// against a plain ListView of the same titles (one Text per row) in the same
// window, measured side by side:
//   1. open: the view is created over N conversations and one frame is
//      rendered; at 5,000 it must stay within 1.5x the plain list. The ratio
//      is taken from opens of the two timed in turns (see screenbench::paired):
//      one after the other, each case meets its own stretch of a shared
//      machine's speed;
//   2. rename: the session list is handed a refreshed list (decoded anew, as
//      a refresh from the service brings it) in which one conversation's title
//      changed, and a frame is rendered; at 5,000 it must cost within 2x of the
//      same at 100;
//   3. memory: the heap the open view takes per conversation (5,000 against
//      100) over the session list it shows, within 2x of the plain list's,
//      which owns a copy of the titles.

#include "appstate.h"
#include "refreshedsessions.h"
#include "sessionliststore.h"
#include "shellmodule.h"
#include "screenbench.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringListModel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using screenbench::decoded;

constexpr int kMany = 5000;
constexpr int kFew = 100;
constexpr int kPairedRounds = 300;

QList<ChatSession> sessions(int count)
{
    QList<ChatSession> list;
    list.reserve(count);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < count; ++i) {
        list.append(ChatSession{.id = QStringLiteral("session-%1").arg(i),
                                .title = QStringLiteral("Anticipatory bail under section 438, question %1").arg(i),
                                .createdAt = now.addSecs(-600 * i),
                                .lastMessageAt = now.addSecs(-60 * i)});
    }
    return list;
}

QStringList titles(const QList<ChatSession> &list)
{
    QStringList out;
    out.reserve(list.size());
    for (const ChatSession &session : list)
        out.append(session.title);
    return out;
}

// One engine, one window, one app state for every case.
struct Stage {
    QTemporaryDir home;
    std::unique_ptr<AppState> app;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQmlComponent> sidebar;
    std::unique_ptr<QQmlComponent> plain;

    Stage()
    {
        app = std::make_unique<AppState>(nullptr);
        AppState::setInstance(app.get());
        installShellModules(engine);
        sidebar = std::make_unique<QQmlComponent>(&engine);
        sidebar->setData("import Corvanta.AppShell\nSidebarView {}", QUrl());
        plain = std::make_unique<QQmlComponent>(&engine);
        plain->setData("import QtQuick\n"
                       "ListView {\n"
                       "    required property var titles\n"
                       "    clip: true\n"
                       "    model: titles\n"
                       "    delegate: Text { required property string modelData; width: ListView.view.width;"
                       " height: 28; text: modelData; textFormat: Text.PlainText; font.pixelSize: 13;"
                       " elide: Text.ElideRight }\n"
                       "}",
                       QUrl());
        screenbench::exitUnlessCompiled({sidebar.get(), plain.get()});
        window.resize(264, 900);
        window.show();
    }

    QQuickItem *show(QQmlComponent &component, const QVariantMap &properties = {})
    {
        auto *item = qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties));
        if (!item) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
        item->setParentItem(window.contentItem());
        item->setSize(QSizeF(264, 900));
        frame();
        return item;
    }

    void frame()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // views of removed rows
        benchmark::DoNotOptimize(window.grabWindow());
    }
};

screenbench::MadeOnce<Stage> stage;  // made after the application, gone before it

using screenbench::Clock;
using screenbench::millisecondsSince;

// One open of the sidebar over `list` (all unfiled: the open group), in
// milliseconds; the view is taken down after, untimed.
double openSidebarOnce(const QList<ChatSession> &list)
{
    const auto began = Clock::now();
    stage().app->sessionList()->setSessions(list);
    QQuickItem *view = stage().show(*stage().sidebar);
    const double elapsed = millisecondsSince(began);
    delete view;
    stage().app->sessionList()->setSessions({});
    QCoreApplication::processEvents();
    return elapsed;
}

// The same for the plain list over the titles.
double openPlainOnce(const QList<ChatSession> &list)
{
    const auto began = Clock::now();
    QQuickItem *view = stage().show(*stage().plain, {{"titles", titles(list)}});
    const double elapsed = millisecondsSince(began);
    delete view;
    QCoreApplication::processEvents();
    return elapsed;
}

void openSidebar(benchmark::State &state)
{
    const QList<ChatSession> list = sessions(int(state.range(0)));
    for (auto _ : state)
        state.SetIterationTime(openSidebarOnce(list) / 1000);
}
BENCHMARK(openSidebar)->Name("open/sidebar")->Arg(kFew)->Arg(kMany)->UseManualTime()->Unit(benchmark::kMillisecond);

void openPlain(benchmark::State &state)
{
    const QList<ChatSession> list = sessions(int(state.range(0)));
    for (auto _ : state)
        state.SetIterationTime(openPlainOnce(list) / 1000);
}
BENCHMARK(openPlain)->Name("open/plain list")->Arg(kMany)->UseManualTime()->Unit(benchmark::kMillisecond);

// One rename in the open sidebar: the first conversation, on screen. In the app
// a rename arrives as the whole list refreshed from the service, so each round
// hands the store a newly decoded list (made before the clock starts).
void rename(benchmark::State &state)
{
    QList<ChatSession> list = sessions(int(state.range(0)));
    stage().app->sessionList()->setSessions(decoded(list));
    QQuickItem *view = stage().show(*stage().sidebar);
    int round = 0;
    for (auto _ : state) {
        list[0].title = QStringLiteral("Renamed %1").arg(++round);
        QList<ChatSession> refreshed = decoded(list);
        const auto began = std::chrono::steady_clock::now();
        stage().app->sessionList()->setSessions(std::move(refreshed));
        stage().frame();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - began;
        state.SetIterationTime(elapsed.count());
    }
    delete view;
    stage().app->sessionList()->setSessions({});
    QCoreApplication::processEvents();
}
BENCHMARK(rename)->Name("rename")->Arg(kFew)->Arg(kMany)->UseManualTime()->Unit(benchmark::kMillisecond);


// The heap the open view takes over `count` conversations that the session
// list already holds (the app holds them whatever shows them); the plain list
// owns a copy of their titles.
double heapOf(bool sidebar, int count)
{
    stage().app->sessionList()->setSessions(sessions(count));
    QCoreApplication::processEvents();
    const size_t before = screenbench::heapInUse();
    QQuickItem *view = nullptr;
    if (sidebar) {
        view = stage().show(*stage().sidebar);
    } else {
        QStringList copies;
        for (const ChatSession &session : stage().app->sessionList()->sessions())
            copies.append(QString(session.title.constData(), session.title.size()));
        view = stage().show(*stage().plain, {{"titles", copies}});
    }
    const size_t after = screenbench::heapInUse();
    delete view;
    stage().app->sessionList()->setSessions({});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return double(after) - double(before);
}


}  // namespace

int main(int argc, char **argv)
{
    screenbench::steadyAllocator();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each result line as soon as it is known
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Load and compile both views once before anything is timed.
    for (int warm = 0; warm < 2; ++warm) {
        stage().app->sessionList()->setSessions(sessions(kFew));
        delete stage().show(*stage().sidebar);
        stage().app->sessionList()->setSessions({});
        delete stage().show(*stage().plain, {{"titles", titles(sessions(kFew))}});
    }
    screenbench::Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();

    auto line = [](double ratio, double limit) { return ratio <= limit ? "within" : "OVER"; };
    const QList<ChatSession> conversations = sessions(kMany);
    const screenbench::Paired open = screenbench::paired(
        kPairedRounds, [&] { return openSidebarOnce(conversations); }, [&] { return openPlainOnce(conversations); });
    std::printf("\nopen at %d conversations, timed in turns (%d rounds): sidebar %.2f ms, plain list %.2f ms: "
                "%.2fx (%s the 1.5x line)\n",
                kMany, kPairedRounds, open.first, open.second, open.ratio, line(open.ratio, 1.5));
    const double sidebarOpen = recorder.times["open/sidebar/5000/manual_time"];
    const double openFew = recorder.times["open/sidebar/100/manual_time"];
    if (openFew > 0 && sidebarOpen > 0)
        std::printf("open, sidebar alone: %.2f ms at %d, %.2f ms at %d: %.2fx (how its cost grows with the "
                    "number of conversations; no line)\n",
                    openFew, kFew, sidebarOpen, kMany, sidebarOpen / openFew);
    const double few = recorder.times["rename/100/manual_time"];
    const double many = recorder.times["rename/5000/manual_time"];
    if (few > 0 && many > 0)
        std::printf("one rename, rendered: %.2f ms at %d, %.2f ms at %d: %.2fx (%s the 2x line)\n", few, kFew, many,
                    kMany, many / few, line(many / few, 2));

    // Memory: warm both views once, then the growth from 100 to 5,000 rows.
    heapOf(true, kFew);
    heapOf(false, kFew);
    const double sidebarPer = (heapOf(true, kMany) - heapOf(true, kFew)) / (kMany - kFew);
    const double plainPer = (heapOf(false, kMany) - heapOf(false, kFew)) / (kMany - kFew);
    if (plainPer > 0)
        std::printf("heap per conversation: sidebar %.0f bytes, plain list %.0f bytes: %.2fx (%s the 2x line)\n",
                    sidebarPer, plainPer, sidebarPer / plainPer, line(sidebarPer / plainPer, 2));
    stage.reset();
    return 0;
}
