// Run (OpenGL, under Xvfb): xvfb-run -a build/bench/matters_vault/bench_matters
// Software renderer, offscreen, for figures with no line: add --software.
//
// The matters board with 200 active matters and 5,000 filed conversations
// against a plain board (a horizontal ListView of 200 ListViews of Text
// titles) in a window of the same size, timed in turns (see screenbench::paired):
//   1. open: the board is created over the stores and one frame is rendered;
//      the plain board gets the titles grouped by matter and renders one
//      frame. Within 2x of the plain board, and within 1.3x of the board's
//      own open over 100 conversations (filed so that the columns on screen
//      are as full as at 5,000: the same screen, less held off it);
//   2. scrolling: the whole board, sideways end to end, a frame every 300
//      pixels; the 95th-percentile frame within 2x of the plain board's;
//   3. edits made in the app, filing a conversation into another matter and
//      adding a matter, each rendered: at 5,000 conversations within 1.5x of
//      the same at 100;
//   4. the whole-list refresh the service sends (a rename reaches the app only
//      in it): its bytes decoded, the list taken in and the board updated up
//      to the frame's drawing (the drawing, the same whatever changed, is the
//      renderer's part, not the app's), within 2x of decoding the same board
//      answer alone.
// The two sides of each pair draw on one window. The lines hold on Qt Quick's
// OpenGL renderer only.

#include "apiclient.h"
#include "lines.h"
#include "matterstore.h"
#include "mattersvault.h"
#include "refreshedsessions.h"
#include "screenbench.h"
#include "sessionliststore.h"
#include "wiretypes.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

using screenbench::decoded;

constexpr int kMatters = 200;
constexpr int kMany = 5000;
constexpr int kFew = 100;
// Conversations a column holds at least, where there are enough: more than a
// column shows, so the board at 100 conversations shows as many cards as at
// 5,000 and the two differ only in what is off screen.
constexpr int kFullColumn = 20;
constexpr int kOpenRounds = 20;
constexpr int kChangeRounds = 100;
constexpr int kScrollRounds = 3;
constexpr qreal kScrollStep = 300;
constexpr QSize kWindow{1400, 900};

QList<Matter> matters(int count)
{
    QList<Matter> out;
    const QDateTime created = QDateTime::currentDateTimeUtc().addDays(-30);
    for (int i = 0; i < count; ++i)
        out.append(Matter{.id = QStringLiteral("matter-%1").arg(i),
                          .title = QStringLiteral("Sharma Textiles v. Union of India, matter %1").arg(i),
                          .status = QStringLiteral("active"),
                          .createdAt = created.addSecs(i)});
    return out;
}

// `count` conversations, the newest first, filed round the matters: all 200
// at 5,000 conversations (25 each); at 100, round the first five (20 each),
// so the columns on screen are as full as at 5,000. Spread over all 200, 100
// conversations would leave the columns on screen with one card or none, and
// a comparison of the two would weigh the cards drawn, not the conversations
// held.
QList<ChatSession> sessions(int count)
{
    QList<ChatSession> out;
    out.reserve(count);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const int filedRound = std::clamp(count / kFullColumn, 1, kMatters);
    for (int i = 0; i < count; ++i)
        out.append(ChatSession{.id = QStringLiteral("session-%1").arg(i),
                               .title = QStringLiteral("Anticipatory bail under section 438, question %1").arg(i),
                               .matterId = QStringLiteral("matter-%1").arg(i % filedRound),
                               .createdAt = now.addSecs(-600 * i),
                               .lastMessageAt = now.addSecs(-60 * i)});
    return out;
}

// The plain board's model: each matter's titles, in the board's order.
QVariantList groupedTitles(const QList<ChatSession> &list, const QList<Matter> &ordered)
{
    QHash<QString, QStringList> byMatter;
    for (const ChatSession &session : list)
        byMatter[session.matterId.value_or(QString())].append(session.title);
    QVariantList out;
    out.reserve(ordered.size());
    for (const Matter &matter : ordered)
        out.append(byMatter.value(matter.id));
    return out;
}

const char *const kPlainBoard = R"(
import QtQuick
ListView {
    required property var columns
    orientation: ListView.Horizontal
    spacing: 16
    clip: true
    model: columns
    delegate: ListView {
        required property var modelData
        width: 260
        height: ListView.view.height
        clip: true
        spacing: 6
        model: modelData
        delegate: Text {
            required property string modelData
            width: 236
            height: 40
            text: modelData
            textFormat: Text.PlainText
            font.pixelSize: 12
            wrapMode: Text.Wrap
            elide: Text.ElideRight
        }
    }
}
)";

// One window with its own stores: the board shown over them, or the plain board.
struct Board {
    APIClient api{QUrl(QStringLiteral("http://127.0.0.1:9"))};
    SessionListStore sessionList{&api};
    MatterStore store{&api, nullptr, &sessionList};
    QQuickWindow window;
    QQuickWindow *shownOn = &window;  // the window the view is shown in
    QQuickItem *view = nullptr;

    Board()
    {
        window.resize(kWindow);
        screenbench::showExposed(window);
    }

    void fill(int conversations)
    {
        store.setMatters(matters(kMatters));
        sessionList.setSessions(sessions(conversations));
    }

    void show(QQmlComponent &component, const QVariantMap &properties)
    {
        view = qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties));
        if (!view) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
        view->setParentItem(shownOn->contentItem());
        view->setSize(kWindow);
        frame();
    }

    void close()
    {
        delete view;
        view = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    void frame() { screenbench::frame(*shownOn); }
};

struct Stage {
    QQmlEngine engine;
    QQmlComponent board{&engine};
    QQmlComponent plain{&engine};
    Board few;
    Board many;

    Stage()
    {
        installMattersVault(engine);
        board.setData("import Corvanta.MattersVault\nMattersView {}", QUrl());
        plain.setData(kPlainBoard, QUrl());
        screenbench::exitUnlessCompiled({&board, &plain});
    }
};

screenbench::MadeOnce<Stage> stage;  // made after the application, gone before it

using screenbench::Clock;
using screenbench::millisecondsSince;

// One open of the board over stores holding `conversations`, in milliseconds.
double openBoardOnce(Board &board, int conversations)
{
    board.fill(conversations);
    const auto began = Clock::now();
    board.show(stage().board, {{"store", QVariant::fromValue(&board.store)}});
    const double elapsed = millisecondsSince(began);
    board.close();
    screenbench::idle();
    return elapsed;
}

double openPlainOnce(Board &board, int conversations)
{
    board.fill(conversations);
    const auto began = Clock::now();
    board.show(stage().plain, {{"columns", groupedTitles(board.sessionList.sessions(), board.store.columnMatters())}});
    const double elapsed = millisecondsSince(began);
    board.close();
    screenbench::idle();
    return elapsed;
}

void openBoard(benchmark::State &state)
{
    for (auto _ : state)
        state.SetIterationTime(openBoardOnce(stage().many, int(state.range(0))) / 1000);
}
BENCHMARK(openBoard)->Name("open/board")->Arg(kFew)->Arg(kMany)->UseManualTime()->Unit(benchmark::kMillisecond);

void openPlain(benchmark::State &state)
{
    for (auto _ : state)
        state.SetIterationTime(openPlainOnce(stage().many, int(state.range(0))) / 1000);
}
BENCHMARK(openPlain)->Name("open/plain board")->Arg(kMany)->UseManualTime()->Unit(benchmark::kMillisecond);

// The three changes, each one round on an open board, in milliseconds.
struct Changes {
    Board &board;
    QList<ChatSession> list;
    int round = 0;
    bool moved = false;

    // Both sizes' boards are open at once, shown on one window, each only in
    // its own turns (two windows in turns would switch OpenGL contexts on the
    // clock, as the open's pairs showed).
    Changes(Board &on, int conversations, QQuickWindow &display) : board(on), list(sessions(conversations))
    {
        board.shownOn = &display;
        board.store.setMatters(matters(kMatters));
        board.sessionList.setSessions(decoded(list));
        board.show(stage().board, {{"store", QVariant::fromValue(&board.store)}});
        board.view->setVisible(false);
    }
    ~Changes()
    {
        board.close();
        board.shownOn = &board.window;
    }

    // The turn's board comes on screen, untimed; the other one is hidden.
    void enter()
    {
        board.view->setVisible(true);
        board.frame();
    }
    void leave() { board.view->setVisible(false); }

    // The service's whole-list refresh with the newest conversation (first
    // card of the first column) renamed: its bytes decoded, the list taken in
    // and the board's cards updated, up to the frame's drawing (see
    // screenbench::millisecondsUntilSynchronized).
    double refresh()
    {
        list[0].title = QStringLiteral("Renamed %1").arg(++round);
        const QByteArray answer = screenbench::boardAnswer(list);
        enter();
        const auto began = Clock::now();
        board.sessionList.setSessions(SessionListStore::sessionsFromBoard(json::decodeBytes<BoardResponse>(answer)));
        const double elapsed = screenbench::millisecondsUntilSynchronized(*board.shownOn, began);
        leave();
        return elapsed;
    }

    // The newest conversation goes to the next matter, and back on the next round.
    double file()
    {
        moved = !moved;
        const QString to = moved ? QStringLiteral("matter-1") : QStringLiteral("matter-0");
        enter();
        const auto began = Clock::now();
        board.store.assign(QStringLiteral("session-0"), to);
        board.frame();
        const double elapsed = millisecondsSince(began);
        leave();
        return elapsed;
    }

    // A new matter comes first in the list; it is taken away again untimed.
    double addMatter()
    {
        QList<Matter> more = matters(kMatters);
        more.prepend(Matter{.id = QStringLiteral("new-%1").arg(++round),
                            .title = QStringLiteral("Kulkarni IP"),
                            .status = QStringLiteral("active"),
                            .createdAt = QDateTime::currentDateTimeUtc()});
        enter();
        const auto began = Clock::now();
        board.store.setMatters(std::move(more));
        board.frame();
        const double elapsed = millisecondsSince(began);
        board.store.setMatters(matters(kMatters));
        board.frame();
        leave();
        return elapsed;
    }
};

// The 95th-percentile frame of the board (or the plain board) over 5,000
// conversations, scrolled sideways end to end; made and taken down untimed.
double scrollOnce(bool board)
{
    Board &on = stage().many;
    on.fill(kMany);
    if (board)
        on.show(stage().board, {{"store", QVariant::fromValue(&on.store)}});
    else
        on.show(stage().plain, {{"columns", groupedTitles(on.sessionList.sessions(), on.store.columnMatters())}});
    QQuickItem *scrolled = board ? on.view->findChild<QQuickItem *>(QStringLiteral("matters.board")) : on.view;
    const double frame = screenbench::scrollFrames(on.window, scrolled ? scrolled : on.view, kScrollStep, true);
    on.close();
    return frame;
}

}  // namespace

int main(int argc, char **argv)
{
    screenbench::chooseRenderer(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each result line as soon as it is known
    qputenv("CORVANTA_DEV_BYPASS_AUTH", "1");  // the stores stay local: no service to wait for
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Load and compile both boards once before anything is timed.
    for (int warm = 0; warm < 2; ++warm) {
        openBoardOnce(stage().few, kFew);
        openPlainOnce(stage().few, kFew);
    }
    const bool openGL = screenbench::onOpenGL(stage().many.window);
    std::printf("renderer: %s%s\n", qPrintable(screenbench::rendererName(stage().many.window)),
                openGL ? "" : " (the lines hold on OpenGL only: figures without a verdict)");
    screenbench::Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();
    bench::Lines lines;
    const auto verdict = [&lines, openGL](double ratio, double limit) {
        return screenbench::verdict(lines, openGL, ratio, limit);
    };

    const screenbench::Paired open = screenbench::paired(
        kOpenRounds, [] { return openBoardOnce(stage().many, kMany); },
        [] { return openPlainOnce(stage().many, kMany); });
    // Both sides on the one window, as the open against the plain board: sides
    // on two windows in turns switch OpenGL contexts every run, which cost the
    // open at 5,000 four times its time in the pair before it.
    const screenbench::Paired growth = screenbench::paired(
        kOpenRounds, [] { return openBoardOnce(stage().many, kMany); },
        [] { return openBoardOnce(stage().many, kFew); });
    const screenbench::Paired scroll = screenbench::paired(
        kScrollRounds, [] { return scrollOnce(true); }, [] { return scrollOnce(false); });

    screenbench::Paired filing, adding, refresh;
    {
        Changes few(stage().few, kFew, stage().many.window);
        Changes many(stage().many, kMany, stage().many.window);
        filing = screenbench::paired(
            kChangeRounds, [&] { return many.file(); }, [&] { return few.file(); });
        adding = screenbench::paired(
            kChangeRounds, [&] { return many.addMatter(); }, [&] { return few.addMatter(); });
        // The refresh: the board answer with one conversation renamed,
        // decoded and taken in up to the frame's drawing, next to decoding the
        // same answer alone.
        const auto decode = [&many] {
            const QByteArray answer = screenbench::boardAnswer(many.list);
            const auto began = Clock::now();
            benchmark::DoNotOptimize(SessionListStore::sessionsFromBoard(json::decodeBytes<BoardResponse>(answer)));
            return millisecondsSince(began);
        };
        refresh = screenbench::paired(
            kChangeRounds, [&] { return many.refresh(); }, decode);
    }

    std::printf("\nrenderer: %s\n", openGL ? "OpenGL" : "software (no lines)");
    if (lines.measured("open vs a plain board", {open.first, open.second}))
        std::printf(
            "open, %d matters and %d conversations vs a plain board of the titles, timed in turns (%d rounds): "
            "board %.1f ms, plain board %.1f ms: %.2fx %s\n",
            kMatters, kMany, kOpenRounds, open.first, open.second, open.ratio, verdict(open.ratio, 2).c_str());
    if (lines.measured("open at 5,000 vs at 100", {growth.first, growth.second}))
        std::printf("open at %d vs at %d conversations, timed in turns (%d rounds): %.1f ms, %.1f ms: %.2fx %s\n",
                    kMany, kFew, kOpenRounds, growth.first, growth.second, growth.ratio,
                    verdict(growth.ratio, 1.3).c_str());
    if (lines.measured("scrolling", {scroll.first, scroll.second}))
        std::printf(
            "scrolling the whole board sideways, 95th-percentile frame, timed in turns (%d rounds): board "
            "%.2f ms, plain board %.2f ms: %.2fx %s\n",
            kScrollRounds, scroll.first, scroll.second, scroll.ratio, verdict(scroll.ratio, 2).c_str());
    if (lines.measured("filing", {filing.first, filing.second}))
        std::printf(
            "file a conversation into another matter, rendered, timed in turns (%d rounds): %.2f ms at %d, "
            "%.2f ms at %d conversations: %.2fx %s\n",
            kChangeRounds, filing.first, kMany, filing.second, kFew, filing.ratio, verdict(filing.ratio, 1.5).c_str());
    if (lines.measured("add a matter", {adding.first, adding.second}))
        std::printf(
            "add a matter, rendered, timed in turns (%d rounds): %.2f ms at %d, %.2f ms at %d conversations: "
            "%.2fx %s\n",
            kChangeRounds, adding.first, kMany, adding.second, kFew, adding.ratio, verdict(adding.ratio, 1.5).c_str());
    if (lines.measured("the refresh", {refresh.first, refresh.second}))
        std::printf(
            "the whole-list refresh at %d conversations (one renamed), decoded and taken in up to the frame's "
            "drawing, timed in turns (%d rounds): %.2f ms; decoding the same answer alone: %.2f ms: %.2fx %s\n",
            kMany, kChangeRounds, refresh.first, refresh.second, refresh.ratio, verdict(refresh.ratio, 2).c_str());
    stage.reset();
    return lines.exitCode();
}
