// Run: build/bench/matters_vault/bench_vault
//
// The vault screen with many documents, offscreen with the software renderer,
// against a plain ListView of the same titles (one Text per row, over a
// QStringListModel) in a window of the same size, measured side by side and
// timed in turns (see screenbench::paired):
//   1. open: the vault is handed 5,000 documents, the screen is created and
//      one frame is rendered, within 2x of the plain list made over their titles;
//   2. a renamed, a new and a deleted document: the vault is handed the list a
//      refresh brings (decoded anew: it shares no text with the one it holds,
//      made before the clock starts) with the first document renamed, a new one
//      at the top, or the top one gone, and a frame is rendered. Each costs
//      the same at 5,000 documents as at 100 within 2x, and within 3x of the
//      plain list's own row change (setData, insertRows, removeRows) and frame;
//   3. a document deleted in the vault itself: the service's yes is taken in
//      (VaultStore::removeDocument, the row goes) and a frame is rendered, with
//      the same two lines.

#include "matterstore.h"
#include "mattersvault.h"
#include "screenbench.h"
#include "vaultstore.h"

#include <QGuiApplication>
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

// One engine for every view; each view in a window of its own.
struct Stage {
    QQmlEngine engine;
    MatterStore matters{nullptr, nullptr, nullptr};
    std::unique_ptr<QQmlComponent> vaultView;
    std::unique_ptr<QQmlComponent> plainView;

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
    }
};

screenbench::MadeOnce<Stage> stage;  // made after the application, gone before it

void frame(QQuickWindow &window)
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // views of removed rows
    benchmark::DoNotOptimize(window.grabWindow());
}

// A view shown in its own window, over a vault or over a plain model of titles.
struct Shown {
    QQuickWindow window;
    VaultStore vault{nullptr};
    QStringListModel titles;
    std::unique_ptr<QQuickItem> view;

    Shown()
    {
        window.resize(kWindow);
        window.show();
    }
    ~Shown() { view.reset(); }

    void showVault(const QList<VaultDocument> &list)
    {
        vault.setDocuments(list);
        show(*stage().vaultView,
             {{"vault", QVariant::fromValue(&vault)}, {"matters", QVariant::fromValue(&stage().matters)}});
    }
    void showPlain(const QList<VaultDocument> &list)
    {
        titles.setStringList(::titles(list));
        show(*stage().plainView, {{"model", QVariant::fromValue(&titles)}});
    }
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

// One open over `list`, in milliseconds; the view is taken down after, untimed.
double openOnce(bool vault, const QList<VaultDocument> &list)
{
    double elapsed = 0;
    {
        Shown shown;
        const auto began = Clock::now();
        if (vault)
            shown.showVault(list);
        else
            shown.showPlain(list);
        elapsed = millisecondsSince(began);
        shown.takeDown();
    }
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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

const char *line(double ratio, double limit)
{
    return ratio <= limit ? "within" : "OVER";
}

}  // namespace

int main(int argc, char **argv)
{
    screenbench::steadyAllocator();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each result line as soon as it is known
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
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
    screenbench::Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();

    const QList<VaultDocument> many = documents(kMany);
    const screenbench::Paired open = screenbench::paired(
        kOpenRounds, [&] { return openOnce(true, many); }, [&] { return openOnce(false, many); });
    std::printf(
        "\nopen at %d documents, timed in turns (%d rounds): vault %.2f ms, plain list %.2f ms: %.2fx "
        "(%s the 2x line)\n",
        kMany, kOpenRounds, open.first, open.second, open.ratio, line(open.ratio, 2));

    // Each change in the vault at 5,000 and at 100 documents, and in the plain
    // list at 5,000, in turns.
    OpenVault vaultMany(kMany);
    OpenVault vaultFew(kFew);
    OpenPlain plainMany(kMany);
    const struct {
        Change change;
        const char *name;
    } changes[] = {{Change::Rename, "a renamed document"},
                   {Change::Add, "a new document"},
                   {Change::Remove, "a document deleted elsewhere (in a refresh)"},
                   {Change::Delete, "a document deleted in the vault"}};
    for (const auto &[change, name] : changes) {
        // Untimed after each round: a new document is deleted again, and a new
        // one takes a deleted one's place, so every round meets as many documents.
        const auto undo = [change = change](auto &open) {
            if (change == Change::Add)
                open.apply(Change::Remove);
            else if (change == Change::Remove || change == Change::Delete)
                open.apply(Change::Add);
        };
        const auto turn = [&undo, change = change](auto &open) {
            return [&undo, &open, change] {
                const double elapsed = open.apply(change);
                undo(open);
                return elapsed;
            };
        };
        const screenbench::Paired growth = screenbench::paired(kChangeRounds, turn(vaultMany), turn(vaultFew));
        const screenbench::Paired plain = screenbench::paired(kChangeRounds, turn(vaultMany), turn(plainMany));
        std::printf(
            "%s, rendered, timed in turns (%d rounds): %.2f ms at %d, %.2f ms at %d: %.2fx (%s the 2x "
            "line); plain list's own row change at %d: %.2f ms: %.2fx (%s the 3x line)\n",
            name, kChangeRounds, growth.second, kFew, growth.first, kMany, growth.ratio, line(growth.ratio, 2), kMany,
            plain.second, plain.ratio, line(plain.ratio, 3));
    }
    stage.reset();
    return 0;
}
