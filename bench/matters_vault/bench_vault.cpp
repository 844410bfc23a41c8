// Run (OpenGL, under Xvfb): xvfb-run -a build/bench/matters_vault/bench_vault
// Software renderer, offscreen, for figures with no line: add --software.
//
// The vault screen with many documents against a plain ListView of the same
// titles (one Text per row, over a QStringListModel) in a window of the same
// size, timed in turns (see screenbench::paired):
//   1. open: the vault is handed 5,000 documents, the screen is created and
//      one frame is rendered: within 3x of the plain list made over their
//      titles, and within 1.3x of the same open at 100 documents. Both open in
//      one window that lives from open to open, as a screen opens in the app's
//      window: what a window pays once (its OpenGL context, the shaders Mesa
//      compiles for it, its glyph caches) is not an open's cost. Each open
//      starts from an idle window (screenbench::idle), as in the app;
//   2. scrolling: the whole list, end to end, a frame every 300 pixels; the
//      95th-percentile frame within 2x of the plain list's;
//   3. an edit made in the app (a document deleted in the vault: the
//      service's yes is taken in by VaultStore::removeDocument and the row
//      goes) and rendered, at 5,000 documents within 1.5x of the same at 100;
//   4. the whole-list refresh the service sends (a renamed, a new and a
//      deleted document reach the app only in it): its bytes decoded, the list
//      taken in and the view updated up to the frame's drawing (the drawing,
//      the same whatever changed, is the renderer's part, not the app's),
//      within 2x of decoding the same answer alone.
// The lines hold on Qt Quick's OpenGL renderer only.

#include "lines.h"
#include "matterstore.h"
#include "mattersvault.h"
#include "screenbench.h"
#include "vaultstore.h"
#include "wiretypes.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringListModel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int kMany = 5000;
constexpr int kFew = 100;
constexpr int kOpenRounds = 40;
constexpr int kChangeRounds = 150;
constexpr int kScrollRounds = 3;
constexpr qreal kScrollStep = 300;
const QSize kWindow(1100, 850);

VaultDocument document(int i, const QString &title)
{
    VaultDocument d;
    d.id = QStringLiteral("doc-%1").arg(i);
    d.title = title;
    d.fileName = QStringLiteral("deed-%1.pdf").arg(i);
    d.status = i % 7 == 0 ? QStringLiteral("processing") : QStringLiteral("ready");
    d.source = i % 3 == 0 ? VaultDocument::Source::artifact : VaultDocument::Source::upload;
    d.mimeType = QStringLiteral("application/pdf");
    d.sizeBytes = 48'000 + i;
    d.createdAt = QDateTime(QDate(2025, 3, 7), QTime(10, 0), Qt::UTC).addSecs(-3600 * i);
    if (i % 4 == 0)
        d.matterId = QStringLiteral("matter-%1").arg(i % 40);
    return d;
}

QList<VaultDocument> documents(int count)
{
    QList<VaultDocument> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i)
        list.append(document(i, QStringLiteral("Lease deed for the Jayanagar property, draft %1").arg(i)));
    return list;
}

QStringList titles(const QList<VaultDocument> &list)
{
    QStringList out;
    out.reserve(list.size());
    for (const VaultDocument &d : list)
        out.append(d.title);
    return out;
}

// The vault's list as the service's answer brings it.
using VaultList = VaultListResponseOf<VaultDocument>;

// The bytes of the service's answer with `list`.
QByteArray answerOf(const QList<VaultDocument> &list)
{
    return QJsonDocument(json::encode(VaultList{list}).toObject()).toJson();
}

// The list as a refresh brings it: every document decoded anew from the
// service's answer, so it shares no text with the list the vault holds.
QList<VaultDocument> decoded(const QList<VaultDocument> &list)
{
    using screenbench::fresh;
    QList<VaultDocument> out;
    out.reserve(list.size());
    for (const VaultDocument &d : list) {
        VaultDocument copy = d;
        copy.id = fresh(d.id);
        copy.title = fresh(d.title);
        copy.fileName = fresh(d.fileName);
        copy.status = fresh(d.status);
        copy.mimeType = fresh(d.mimeType);
        copy.matterId = fresh(d.matterId);
        out.append(std::move(copy));
    }
    return out;
}

// One engine for every view, and the window the opens are shown in.
struct Stage {
    QQmlEngine engine;
    MatterStore matters{nullptr, nullptr, nullptr};
    std::unique_ptr<QQmlComponent> vaultView;
    std::unique_ptr<QQmlComponent> plainView;
    QQuickWindow window;

    Stage()
    {
        installMattersVault(engine);
        vaultView = std::make_unique<QQmlComponent>(&engine);
        vaultView->setData("import Corvanta.MattersVault\nVaultView {}", QUrl());
        plainView = std::make_unique<QQmlComponent>(&engine);
        plainView->setData(
            "import QtQuick\n"
            "ListView {\n"
            "    clip: true\n"
            "    delegate: Text { required property string display; width: ListView.view.width;"
            " height: 28; text: display; textFormat: Text.PlainText; font.pixelSize: 13;"
            " elide: Text.ElideRight }\n"
            "}",
            QUrl());
        screenbench::exitUnlessCompiled({vaultView.get(), plainView.get()});
        window.resize(kWindow);
        screenbench::showExposed(window);
    }
};

screenbench::MadeOnce<Stage> stage;  // made after the application, gone before it

using screenbench::frame;

// A view over a vault or over a plain model of titles, shown in a window of its
// own or in the stage's.
struct Shown {
    std::unique_ptr<QQuickWindow> ownWindow;
    QQuickWindow &window;
    VaultStore vault{nullptr};
    QStringListModel titles;
    std::unique_ptr<QQuickItem> view;

    Shown() : ownWindow(std::make_unique<QQuickWindow>()), window(*ownWindow)
    {
        window.resize(kWindow);
        screenbench::showExposed(window);
    }
    explicit Shown(QQuickWindow &shared) : window(shared) {}
    ~Shown() { view.reset(); }

    void showVault(const QList<VaultDocument> &list)
    {
        vault.setDocuments(list);
        showVault();
    }
    void showPlain(const QList<VaultDocument> &list)
    {
        titles.setStringList(::titles(list));
        showPlain();
    }
    // The screen over what the vault (or the plain model) holds.
    void showVault()
    {
        show(*stage().vaultView,
             {{"vault", QVariant::fromValue(&vault)}, {"matters", QVariant::fromValue(&stage().matters)}});
    }
    void showPlain() { show(*stage().plainView, {{"model", QVariant::fromValue(&titles)}}); }
    void show(QQmlComponent &component, const QVariantMap &properties)
    {
        view.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties)));
        if (!view) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
        view->setParentItem(window.contentItem());
        view->setSize(kWindow);
        frame(window);
    }
    void takeDown()
    {
        view.reset();
        vault.setDocuments({});
        titles.setStringList({});
        QCoreApplication::processEvents();
    }
};

using screenbench::Clock;
using screenbench::millisecondsSince;

// One open over `list` in the stage's window, in milliseconds: the vault (or
// the plain model) holds the list already, as the app's vault does; the view is
// taken down after and the emptied window drawn, untimed (the scene lets go of
// a deleted view's nodes in the next frame, which the next open would pay).
double openOnce(bool vault, const QList<VaultDocument> &list)
{
    double elapsed = 0;
    {
        Shown shown(stage().window);
        if (vault)
            shown.vault.setDocuments(list);
        else
            shown.titles.setStringList(titles(list));
        const auto began = Clock::now();
        if (vault)
            shown.showVault();
        else
            shown.showPlain();
        elapsed = millisecondsSince(began);
        shown.takeDown();
        frame(shown.window);
    }
    screenbench::idle();
    return elapsed;
}

// The three changes, each applied to an open view and rendered; each leaves the
// list as it found it but for the renamed title.
enum class Change { Rename, Add, Remove, Delete };

// An open vault over `count` documents that takes the changes as refreshes.
struct OpenVault {
    Shown shown;
    QList<VaultDocument> list;
    int round = 0;

    explicit OpenVault(int count) : list(documents(count)) { shown.showVault(decoded(list)); }

    // The service's whole-list refresh with the first document renamed: its
    // bytes decoded, the list taken in and the row updated, up to the frame's
    // drawing (see screenbench::millisecondsUntilSynchronized).
    double refresh()
    {
        list[0].title = QStringLiteral("Renamed lease deed %1").arg(++round);
        const QByteArray answer = answerOf(list);
        const auto began = Clock::now();
        shown.vault.setDocuments(json::decodeBytes<VaultList>(answer).rows);
        return screenbench::millisecondsUntilSynchronized(shown.window, began);
    }

    double apply(Change change)
    {
        switch (change) {
            case Change::Rename:
                list[0].title = QStringLiteral("Renamed lease deed %1").arg(++round);
                break;
            case Change::Add:
                ++round;
                list.prepend(document(kMany + round, QStringLiteral("New sale deed %1").arg(round)));
                break;
            case Change::Remove:
                list.removeFirst();
                break;
            case Change::Delete: {
                // Deleted in the vault: the service's yes takes the row away.
                const QString id = list.takeFirst().id;
                const auto began = Clock::now();
                shown.vault.removeDocument(id);
                frame(shown.window);
                return millisecondsSince(began);
            }
        }
        QList<VaultDocument> refreshed = decoded(list);
        const auto began = Clock::now();
        shown.vault.setDocuments(std::move(refreshed));
        frame(shown.window);
        return millisecondsSince(began);
    }
};

// The plain list over the titles of `count` documents, changed through its model.
struct OpenPlain {
    Shown shown;
    int round = 0;

    explicit OpenPlain(int count) { shown.showPlain(documents(count)); }

    double apply(Change change)
    {
        const auto began = Clock::now();
        QStringListModel &model = shown.titles;
        switch (change) {
            case Change::Rename:
                model.setData(model.index(0), QStringLiteral("Renamed lease deed %1").arg(++round));
                break;
            case Change::Add:
                model.insertRows(0, 1);
                model.setData(model.index(0), QStringLiteral("New sale deed %1").arg(++round));
                break;
            case Change::Remove:
            case Change::Delete:
                model.removeRows(0, 1);
                break;
        }
        frame(shown.window);
        return millisecondsSince(began);
    }
};

void openVault(benchmark::State &state)
{
    const QList<VaultDocument> list = documents(int(state.range(0)));
    for (auto _ : state)
        state.SetIterationTime(openOnce(true, list) / 1000);
}
BENCHMARK(openVault)->Name("open/vault")->Arg(kFew)->Arg(kMany)->UseManualTime()->Unit(benchmark::kMillisecond);

void openPlain(benchmark::State &state)
{
    const QList<VaultDocument> list = documents(int(state.range(0)));
    for (auto _ : state)
        state.SetIterationTime(openOnce(false, list) / 1000);
}
BENCHMARK(openPlain)->Name("open/plain list")->Arg(kMany)->UseManualTime()->Unit(benchmark::kMillisecond);

// A rename in the open view; a new document, then the same deleted, in turns.
template <class Open>
void change(benchmark::State &state)
{
    Open open(int(state.range(0)));
    for (auto _ : state) {
        const double elapsed = open.apply(Change::Rename) + open.apply(Change::Add) + open.apply(Change::Remove);
        state.SetIterationTime(elapsed / 3000);
    }
}
BENCHMARK_TEMPLATE(change, OpenVault)
    ->Name("change/vault (rename, new, delete)")
    ->Arg(kFew)
    ->Arg(kMany)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(change, OpenPlain)
    ->Name("change/plain list (setData, insertRows, removeRows)")
    ->Arg(kMany)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The 95th-percentile frame of the list of `shown`, scrolled end to end.
double scrollOnce(Shown &shown)
{
    QQuickItem *list = shown.view->findChild<QQuickItem *>(QStringLiteral("vault.list"));
    return screenbench::scrollFrames(shown.window, list ? list : shown.view.get(), kScrollStep);
}

}  // namespace

int main(int argc, char **argv)
{
    screenbench::chooseRenderer(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each result line as soon as it is known
    qputenv("CORVANTA_DEV_BYPASS_AUTH", "1");  // the screen's start-up refresh stays local
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Load and compile both views once before anything is timed.
    for (int warm = 0; warm < 2; ++warm) {
        openOnce(true, documents(kFew));
        openOnce(false, documents(kFew));
    }
    bool openGL = false;
    {
        Shown probe;
        probe.showPlain(documents(kFew));
        openGL = screenbench::onOpenGL(probe.window);
        std::printf("renderer: %s%s\n", qPrintable(screenbench::rendererName(probe.window)),
                    openGL ? "" : " (the lines hold on OpenGL only: figures without a verdict)");
    }
    screenbench::Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();
    bench::Lines lines;
    const auto verdict = [&lines, openGL](double ratio, double limit) {
        return screenbench::verdict(lines, openGL, ratio, limit);
    };

    const QList<VaultDocument> many = documents(kMany);
    const QList<VaultDocument> few = documents(kFew);
    const screenbench::Paired open = screenbench::paired(
        kOpenRounds, [&] { return openOnce(true, many); }, [&] { return openOnce(false, many); });
    const screenbench::Paired growth = screenbench::paired(
        kOpenRounds, [&] { return openOnce(true, many); }, [&] { return openOnce(true, few); });

    double scrollRatio = 0, vaultFrame = 0, plainFrame = 0;
    {
        OpenVault vault(kMany);
        OpenPlain plain(kMany);
        const screenbench::Paired scroll = screenbench::paired(
            kScrollRounds, [&] { return scrollOnce(vault.shown); }, [&] { return scrollOnce(plain.shown); });
        scrollRatio = scroll.ratio;
        vaultFrame = scroll.first;
        plainFrame = scroll.second;
    }

    // A document deleted in the vault at 5,000 and at 100 documents, in turns;
    // untimed after each, a new one takes its place, so every round meets as many.
    OpenVault vaultMany(kMany);
    OpenVault vaultFew(kFew);
    const auto deleteTurn = [](OpenVault &open) {
        return [&open] {
            const double elapsed = open.apply(Change::Delete);
            open.apply(Change::Add);
            return elapsed;
        };
    };
    const screenbench::Paired edit = screenbench::paired(kChangeRounds, deleteTurn(vaultMany), deleteTurn(vaultFew));

    // The refresh: a renamed document in the list the service sends, decoded
    // and taken in up to the frame's drawing, next to decoding the same answer
    // alone.
    const auto refreshTurn = [&vaultMany] { return vaultMany.refresh(); };
    const auto decodeTurn = [&vaultMany] {
        const QByteArray answer = answerOf(vaultMany.list);
        const auto began = Clock::now();
        benchmark::DoNotOptimize(json::decodeBytes<VaultList>(answer));
        return millisecondsSince(began);
    };
    const screenbench::Paired refresh = screenbench::paired(kChangeRounds, refreshTurn, decodeTurn);

    std::printf("\nrenderer: %s\n", openGL ? "OpenGL" : "software (no lines)");
    if (lines.measured("open vs a plain list", {open.first, open.second}))
        std::printf(
            "open at %d documents vs a plain list of the titles, timed in turns (%d rounds): vault %.2f ms, "
            "plain list %.2f ms: %.2fx %s\n",
            kMany, kOpenRounds, open.first, open.second, open.ratio, verdict(open.ratio, 3).c_str());
    if (lines.measured("open at 5,000 vs at 100", {growth.first, growth.second}))
        std::printf("open at %d vs at %d documents, timed in turns (%d rounds): %.2f ms, %.2f ms: %.2fx %s\n", kMany,
                    kFew, kOpenRounds, growth.first, growth.second, growth.ratio, verdict(growth.ratio, 1.3).c_str());
    if (lines.measured("scrolling", {vaultFrame, plainFrame}))
        std::printf(
            "scrolling the whole list at %d documents, 95th-percentile frame, timed in turns (%d rounds): "
            "vault %.2f ms, plain list %.2f ms: %.2fx %s\n",
            kMany, kScrollRounds, vaultFrame, plainFrame, scrollRatio, verdict(scrollRatio, 2).c_str());
    if (lines.measured("a document deleted in the vault", {edit.first, edit.second}))
        std::printf(
            "a document deleted in the vault, rendered, timed in turns (%d rounds): %.2f ms at %d, %.2f ms at "
            "%d: %.2fx %s\n",
            kChangeRounds, edit.first, kMany, edit.second, kFew, edit.ratio, verdict(edit.ratio, 1.5).c_str());
    if (lines.measured("the refresh", {refresh.first, refresh.second}))
        std::printf(
            "the whole-list refresh at %d documents (one renamed), decoded and taken in up to the frame's drawing, "
            "timed in turns (%d rounds): %.2f ms; decoding the same answer alone: %.2f ms: %.2fx %s\n",
            kMany, kChangeRounds, refresh.first, refresh.second, refresh.ratio, verdict(refresh.ratio, 2).c_str());
    stage.reset();
    return lines.exitCode();
}
