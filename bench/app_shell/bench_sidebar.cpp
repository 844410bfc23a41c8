// Run (OpenGL, under Xvfb): xvfb-run -a build/bench/app_shell/bench_sidebar
// Software renderer, offscreen, for figures with no line: add --software.
//
// The sidebar with many conversations against a plain ListView of the same
// titles (one Text per row) in the same window, timed in turns (see
// screenbench::paired):
//   1. open: the view is created over 5,000 conversations and one frame is
//      rendered: within 3x of the plain list, and within 1.3x of the same
//      open over 100;
//   2. scrolling: the whole list, end to end, a frame every 300 pixels; the
//      95th-percentile frame within 2x of the plain list's;
//   3. an edit made in the app: a conversation filed under a matter (it leaves
//      the open Unfiled group for the closed matter's, whose count changes)
//      and rendered, at 5,000 conversations within 1.5x of the same at 100;
//   4. the whole-list refresh the service sends (a rename reaches the app only
//      in it): its bytes decoded, the list taken in and the sidebar updated up
//      to the frame's drawing (the drawing, the same whatever changed, is the
//      renderer's part, not the app's), within 2x of decoding the same board
//      answer alone.
// The lines hold on Qt Quick's OpenGL renderer only.

#include "appstate.h"
#include "lines.h"
#include "matterstore.h"
#include "refreshedsessions.h"
#include "screenbench.h"
#include "sessionliststore.h"
#include "shellmodule.h"
#include "wiretypes.h"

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
constexpr int kPairedRounds = 100;
constexpr int kEditRounds = 60;
constexpr int kScrollRounds = 3;
constexpr qreal kScrollStep = 300;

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
        plain->setData(
            "import QtQuick\n"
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
        screenbench::showExposed(window);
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

    void frame() { screenbench::frame(window); }
};

screenbench::MadeOnce<Stage> stage;  // made after the application, gone before it

using screenbench::Clock;
using screenbench::millisecondsSince;

// One open of the sidebar over `list` (all unfiled: the open group), in
// milliseconds; the view is taken down after, untimed.
double openSidebarOnce(const QList<ChatSession> &list)
{
    stage().app->sessionList()->setSessions(list);  // the app holds them whatever shows them
    const auto began = Clock::now();
    QQuickItem *view = stage().show(*stage().sidebar);
    const double elapsed = millisecondsSince(began);
    delete view;
    stage().app->sessionList()->setSessions({});
    stage().frame();  // the scene let go of the view's nodes here, not in the next open's frame
    screenbench::idle();
    return elapsed;
}

// The same for the plain list over the titles.
double openPlainOnce(const QList<ChatSession> &list)
{
    const auto began = Clock::now();
    QQuickItem *view = stage().show(*stage().plain, {{"titles", titles(list)}});
    const double elapsed = millisecondsSince(began);
    delete view;
    stage().frame();
    screenbench::idle();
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

// The 95th-percentile frame of the sidebar's list (or the plain list) over
// `list`, scrolled end to end; the view is made and taken down untimed.
double scrollOnce(bool sidebar, const QList<ChatSession> &list)
{
    QQuickItem *view = nullptr;
    if (sidebar) {
        stage().app->sessionList()->setSessions(list);
        view = stage().show(*stage().sidebar);
    } else {
        view = stage().show(*stage().plain, {{"titles", titles(list)}});
    }
    QQuickItem *scrolled = sidebar ? view->findChild<QQuickItem *>(QStringLiteral("sidebar.list")) : view;
    const double frame = screenbench::scrollFrames(stage().window, scrolled, kScrollStep);
    delete view;
    stage().app->sessionList()->setSessions({});
    QCoreApplication::processEvents();
    return frame;
}

// The matters the conversations can be filed under (closed groups in the sidebar).
QList<Matter> matters()
{
    QList<Matter> list;
    for (int i = 0; i < 5; ++i)
        list.append(Matter{.id = QStringLiteral("matter-%1").arg(i),
                           .title = QStringLiteral("Sharma v. State, matter %1").arg(i),
                           .status = QStringLiteral("active"),
                           .createdAt = QDateTime::currentDateTimeUtc().addDays(-i)});
    return list;
}

}  // namespace

int main(int argc, char **argv)
{
    screenbench::chooseRenderer(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each result line as soon as it is known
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
    const bool openGL = screenbench::onOpenGL(stage().window);
    std::printf("renderer: %s%s\n", qPrintable(screenbench::rendererName(stage().window)),
                openGL ? "" : " (the lines hold on OpenGL only: figures without a verdict)");
    screenbench::Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();
    bench::Lines lines;
    const auto verdict = [&lines, openGL](double ratio, double limit) {
        return screenbench::verdict(lines, openGL, ratio, limit);
    };

    const QList<ChatSession> many = sessions(kMany);
    const QList<ChatSession> few = sessions(kFew);
    const screenbench::Paired open = screenbench::paired(
        kPairedRounds, [&] { return openSidebarOnce(many); }, [&] { return openPlainOnce(many); });
    const screenbench::Paired growth = screenbench::paired(
        kPairedRounds, [&] { return openSidebarOnce(many); }, [&] { return openSidebarOnce(few); });
    const screenbench::Paired scroll = screenbench::paired(
        kScrollRounds, [&] { return scrollOnce(true, many); }, [&] { return scrollOnce(false, many); });

    // Filing, in the open sidebar at 5,000 and at 100 conversations in turns:
    // the list is set to the round's size untimed, the first conversation is
    // filed (timed) and put back (untimed).
    stage().app->matterStore()->setMatters(matters());
    QQuickItem *view = stage().show(*stage().sidebar);
    const auto fileTurn = [](const QList<ChatSession> &list) {
        return [&list] {
            SessionListStore *store = stage().app->sessionList();
            store->setSessions(list);
            stage().frame();
            const auto began = Clock::now();
            store->setMatter(list.first().id, QStringLiteral("matter-2"));
            stage().frame();
            const double elapsed = millisecondsSince(began);
            store->setMatter(list.first().id, std::nullopt);
            return elapsed;
        };
    };
    const screenbench::Paired filing = screenbench::paired(kEditRounds, fileTurn(many), fileTurn(few));

    // The refresh: the board answer with one conversation renamed, its bytes
    // decoded and the list taken in up to the frame's drawing (the drawing, the
    // same whatever changed, is the renderer's part, not the app's), next to
    // decoding the same answer's bytes alone.
    QList<ChatSession> renamed = many;
    stage().app->sessionList()->setSessions(decoded(many));
    stage().frame();
    int round = 0;
    const auto refreshTurn = [&] {
        renamed[0].title = QStringLiteral("Renamed %1").arg(++round);
        const QByteArray answer = screenbench::boardAnswer(renamed);
        const auto began = Clock::now();
        stage().app->sessionList()->setSessions(
            SessionListStore::sessionsFromBoard(json::decodeBytes<BoardResponse>(answer)));
        return screenbench::millisecondsUntilSynchronized(stage().window, began);
    };
    const auto decodeTurn = [&] {
        const QByteArray answer = screenbench::boardAnswer(renamed);
        const auto began = Clock::now();
        benchmark::DoNotOptimize(SessionListStore::sessionsFromBoard(json::decodeBytes<BoardResponse>(answer)));
        return millisecondsSince(began);
    };
    const screenbench::Paired refresh = screenbench::paired(kEditRounds, refreshTurn, decodeTurn);
    delete view;

    std::printf("\nrenderer: %s\n", openGL ? "OpenGL" : "software (no lines)");
    if (lines.measured("open vs a plain list", {open.first, open.second}))
        std::printf(
            "open at %d conversations vs a plain list of the titles, timed in turns (%d rounds): sidebar "
            "%.2f ms, plain list %.2f ms: %.2fx %s\n",
            kMany, kPairedRounds, open.first, open.second, open.ratio, verdict(open.ratio, 3).c_str());
    if (lines.measured("open at 5,000 vs at 100", {growth.first, growth.second}))
        std::printf("open at %d vs at %d conversations, timed in turns (%d rounds): %.2f ms, %.2f ms: %.2fx %s\n",
                    kMany, kFew, kPairedRounds, growth.first, growth.second, growth.ratio,
                    verdict(growth.ratio, 1.3).c_str());
    if (lines.measured("scrolling", {scroll.first, scroll.second}))
        std::printf(
            "scrolling the whole list at %d conversations, 95th-percentile frame, timed in turns (%d rounds): "
            "sidebar %.2f ms, plain list %.2f ms: %.2fx %s\n",
            kMany, kScrollRounds, scroll.first, scroll.second, scroll.ratio, verdict(scroll.ratio, 2).c_str());
    if (lines.measured("filing", {filing.first, filing.second}))
        std::printf(
            "a conversation filed under a matter, rendered, timed in turns (%d rounds): %.2f ms at %d, %.2f ms "
            "at %d: %.2fx %s\n",
            kEditRounds, filing.first, kMany, filing.second, kFew, filing.ratio, verdict(filing.ratio, 1.5).c_str());
    if (lines.measured("the refresh", {refresh.first, refresh.second}))
        std::printf(
            "the whole-list refresh at %d conversations (one renamed), decoded and taken in up to the frame's "
            "drawing, timed in turns (%d rounds): %.2f ms; decoding the same answer alone: %.2f ms: %.2fx %s\n",
            kMany, kEditRounds, refresh.first, refresh.second, refresh.ratio, verdict(refresh.ratio, 2).c_str());
    stage.reset();
    return lines.exitCode();
}
