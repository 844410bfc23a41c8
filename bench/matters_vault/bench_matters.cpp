// Run: build/bench/matters_vault/bench_matters
//
// The matters board with 200 active matters and 5,000 filed conversations,
// offscreen with the software renderer, against a plain board (a horizontal
// ListView of 200 ListViews of Text titles) in a window of the same size:
//   1. open: the board is created over the stores and one frame is rendered;
//      the plain board gets the titles grouped by matter and renders one
//      frame. Within 2x, timed in turns (see screenbench::paired);
//   2. memory: the heap the open board takes per conversation (5,000 against
//      100) over the stores that hold them, within 2x of the plain board's,
//      which owns a copy of the titles;
//   3. renaming a conversation (the session list handed a refreshed list,
//      decoded anew, in which one title changed), filing a conversation into
//      another matter, and adding a matter, each with a frame rendered: at
//      5,000 conversations within 2x of the same at 100, the two boards timed
//      in turns.

#include "apiclient.h"
#include "matterstore.h"
#include "mattersvault.h"
#include "refreshedsessions.h"
#include "screenbench.h"
#include "sessionliststore.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

using screenbench::decoded;

constexpr int kMatters = 200;
constexpr int kMany = 5000;
constexpr int kFew = 100;
constexpr int kOpenRounds = 20;
constexpr int kChangeRounds = 100;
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

// `count` conversations, filed round the matters, the newest first.
QList<ChatSession> sessions(int count)
{
    QList<ChatSession> out;
    out.reserve(count);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < count; ++i)
        out.append(ChatSession{.id = QStringLiteral("session-%1").arg(i),
                               .title = QStringLiteral("Anticipatory bail under section 438, question %1").arg(i),
                               .matterId = QStringLiteral("matter-%1").arg(i % kMatters),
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
    QQuickItem *view = nullptr;

    Board()
    {
        window.resize(kWindow);
        window.show();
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
        view->setParentItem(window.contentItem());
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

    void frame()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // views of removed rows
        benchmark::DoNotOptimize(window.grabWindow());
    }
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
    return elapsed;
}

double openPlainOnce(Board &board, int conversations)
{
    board.fill(conversations);
    const auto began = Clock::now();
    board.show(stage().plain, {{"columns", groupedTitles(board.sessionList.sessions(), board.store.columnMatters())}});
    const double elapsed = millisecondsSince(began);
    board.close();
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

// The heap the open board (or the plain board, with its copy of the titles)
// takes over stores that already hold `conversations`.
double heapOf(bool board, int conversations)
{
    Board &on = stage().many;
    on.fill(conversations);
    QCoreApplication::processEvents();
    const size_t before = screenbench::heapInUse();
    if (board) {
        on.show(stage().board, {{"store", QVariant::fromValue(&on.store)}});
    } else {
        QList<ChatSession> copies = decoded(on.sessionList.sessions());
        on.show(stage().plain, {{"columns", groupedTitles(copies, on.store.columnMatters())}});
    }
    const size_t after = screenbench::heapInUse();
    on.close();
    return double(after) - double(before);
}

// The three changes, each one round on an open board, in milliseconds.
struct Changes {
    Board &board;
    QList<ChatSession> list;
    int round = 0;
    bool moved = false;

    Changes(Board &on, int conversations) : board(on), list(sessions(conversations))
    {
        board.store.setMatters(matters(kMatters));
        board.sessionList.setSessions(decoded(list));
        board.show(stage().board, {{"store", QVariant::fromValue(&board.store)}});
    }
    ~Changes() { board.close(); }

    // The newest conversation (first card of the first column) gets a new title.
    double rename()
    {
        list[0].title = QStringLiteral("Renamed %1").arg(++round);
        QList<ChatSession> refreshed = decoded(list);
        const auto began = Clock::now();
        board.sessionList.setSessions(std::move(refreshed));
        board.frame();
        return millisecondsSince(began);
    }

    // The newest conversation goes to the next matter, and back on the next round.
    double file()
    {
        moved = !moved;
        const QString to = moved ? QStringLiteral("matter-1") : QStringLiteral("matter-0");
        const auto began = Clock::now();
        board.store.assign(QStringLiteral("session-0"), to);
        board.frame();
        return millisecondsSince(began);
    }

    // A new matter comes first in the list; it is taken away again untimed.
    double addMatter()
    {
        QList<Matter> more = matters(kMatters);
        more.prepend(Matter{.id = QStringLiteral("new-%1").arg(++round),
                            .title = QStringLiteral("Kulkarni IP"),
                            .status = QStringLiteral("active"),
                            .createdAt = QDateTime::currentDateTimeUtc()});
        const auto began = Clock::now();
        board.store.setMatters(std::move(more));
        board.frame();
        const double elapsed = millisecondsSince(began);
        board.store.setMatters(matters(kMatters));
        board.frame();
        return elapsed;
    }
};

}  // namespace

int main(int argc, char **argv)
{
    screenbench::steadyAllocator();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each result line as soon as it is known
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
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
    screenbench::Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();

    auto line = [](double ratio, double limit) { return ratio <= limit ? "within" : "OVER"; };
    const screenbench::Paired open = screenbench::paired(
        kOpenRounds, [] { return openBoardOnce(stage().many, kMany); },
        [] { return openPlainOnce(stage().many, kMany); });
    std::printf(
        "\nopen, %d matters and %d conversations, timed in turns (%d rounds): board %.1f ms, plain board "
        "%.1f ms: %.2fx (%s the 2x line)\n",
        kMatters, kMany, kOpenRounds, open.first, open.second, open.ratio, line(open.ratio, 2));

    heapOf(true, kFew);
    heapOf(false, kFew);
    const double boardGrowth = heapOf(true, kMany) - heapOf(true, kFew);
    const double plainGrowth = heapOf(false, kMany) - heapOf(false, kFew);
    if (plainGrowth > 0)
        std::printf(
            "memory growth from %d to %d conversations: board %.0f KB, plain board %.0f KB: %.2fx (%s the "
            "2x line)\n",
            kFew, kMany, boardGrowth / 1024, plainGrowth / 1024, boardGrowth / plainGrowth,
            line(boardGrowth / plainGrowth, 2));

    {
        Changes few(stage().few, kFew);
        Changes many(stage().many, kMany);
        const auto report = [&](const char *what, const screenbench::Paired &paired) {
            std::printf(
                "%s, rendered, timed in turns (%d rounds): %.2f ms at %d, %.2f ms at %d conversations: "
                "%.2fx (%s the 2x line)\n",
                what, kChangeRounds, paired.second, kFew, paired.first, kMany, paired.ratio, line(paired.ratio, 2));
        };
        report("rename a conversation",
               screenbench::paired(
                   kChangeRounds, [&] { return many.rename(); }, [&] { return few.rename(); }));
        report("file a conversation into another matter",
               screenbench::paired(
                   kChangeRounds, [&] { return many.file(); }, [&] { return few.file(); }));
        report("add a matter", screenbench::paired(
                                   kChangeRounds, [&] { return many.addMatter(); }, [&] { return few.addMatter(); }));
    }
    {
        // Where a rename's growth comes from: the session list's own intake of
        // the refreshed list (compared with the one it holds, the old one let
        // go), with no board open.
        APIClient api(QUrl(QStringLiteral("http://127.0.0.1:9")));
        SessionListStore fewList(&api), manyList(&api);
        QList<ChatSession> fewSessions = sessions(kFew), manySessions = sessions(kMany);
        fewList.setSessions(decoded(fewSessions));
        manyList.setSessions(decoded(manySessions));
        int round = 0;
        const auto intake = [&round](SessionListStore &store, QList<ChatSession> &list) {
            list[0].title = QStringLiteral("Renamed %1").arg(++round);
            QList<ChatSession> refreshed = decoded(list);
            const auto began = Clock::now();
            store.setSessions(std::move(refreshed));
            return millisecondsSince(began);
        };
        const screenbench::Paired alone = screenbench::paired(
            kChangeRounds, [&] { return intake(manyList, manySessions); },
            [&] { return intake(fewList, fewSessions); });
        std::printf(
            "of which the session list's intake of the refreshed list, no board open: %.2f ms at %d, %.2f ms "
            "at %d conversations (no line)\n",
            alone.second, kFew, alone.first, kMany);
    }
    stage.reset();
    return 0;
}
