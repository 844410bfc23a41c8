#pragma once

// What the screen benchmarks share: their start, the renderer they draw with
// (and the report's line that names it) and a frame on it, their stage made
// once, the check that their components compiled, the heap in use, a reporter
// that keeps each benchmark's time, two ways of one task timed in turns, and
// the frames of a list scrolled end to end, for the ratios and verdicts
// printed at the end.

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QString>
#include <QThread>

#include <benchmark/benchmark.h>

#include "lines.h"
#include "median.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace screenbench {

using bench::median;

// The renderer a screen benchmark draws with; call it first in main, before
// the application is made. By default Qt Quick's OpenGL renderer on an X
// display (run it under `xvfb-run -a`, where Mesa's llvmpipe draws): the path a
// desktop without a discrete GPU takes. Frames are rendered on the main thread
// as they are asked for (the basic render loop) and shown without waiting for a
// vertical blank, so a frame's time is its own work. With `--software` (taken
// out of the arguments) it renders offscreen with the software renderer
// instead: figures to print beside, held to no line.
inline void chooseRenderer(int &argc, char **argv)
{
    bool software = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--software") == 0) {
            software = true;
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            break;
        }
    }
    if (software) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_QUICK_BACKEND", "software");
    } else {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("QSG_RHI_BACKEND", "opengl");
        qputenv("QSG_RENDER_LOOP", "basic");
        qputenv("vblank_mode", "0");
    }
}

// Starts a screen benchmark: the renderer chosen (chooseRenderer()), each
// line of the report printed as soon as it is known, the application made and
// Google Benchmark given its arguments. Keep the application for the whole run.
//
//     int main(int argc, char **argv)
//     {
//         const auto app = screenbench::start(argc, argv);
inline std::unique_ptr<QGuiApplication> start(int &argc, char **argv)
{
    chooseRenderer(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    benchmark::Initialize(&argc, argv);
    return app;
}

// Shows `window` and waits (a few seconds at most) until the display shows it,
// so its frames are drawn and swapped as the app's are.
inline void showExposed(QQuickWindow &window)
{
    window.show();
    const auto began = std::chrono::steady_clock::now();
    while (!window.isExposed() && std::chrono::steady_clock::now() - began < std::chrono::seconds(5))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Whether `window` draws through OpenGL (the lines hold only there).
inline bool onOpenGL(QQuickWindow &window)
{
    return window.rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL;
}

// The renderer `window` drew its frames with, as a person reads it:
// "OpenGL (llvmpipe (LLVM 15.0.6, 256 bits))" or "software".
inline QString rendererName(QQuickWindow &window)
{
    if (!onOpenGL(window))
        return QStringLiteral("software (offscreen)");
    auto *context = static_cast<QOpenGLContext *>(
        window.rendererInterface()->getResource(&window, QSGRendererInterface::OpenGLContextResource));
    if (!context || !context->makeCurrent(&window))
        return QStringLiteral("OpenGL");
    const auto *name = reinterpret_cast<const char *>(context->functions()->glGetString(GL_RENDERER));
    return QStringLiteral("OpenGL (%1)").arg(QString::fromLatin1(name ? name : "unknown"));
}

// Prints the report's first line, the renderer `window` draws with (off
// OpenGL, that its lines, or its one `line`, hold on OpenGL only), and returns
// whether that is OpenGL.
inline bool reportRenderer(QQuickWindow &window, const char *lines = "the lines hold")
{
    const bool openGL = onOpenGL(window);
    const QString note =
        openGL ? QString()
               : QStringLiteral(" (%1 on OpenGL only: figures without a verdict)").arg(QLatin1StringView(lines));
    std::printf("renderer: %s%s\n", qPrintable(rendererName(window)), qPrintable(note));
    return openGL;
}

// Renders one frame of `window` now, as the app shows it: on OpenGL the frame
// is drawn and swapped to the display; offscreen it is drawn into a picture.
// Deleted items (views of removed rows) go first.
inline void frame(QQuickWindow &window)
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (onOpenGL(window) && window.isExposed()) {
        window.update();
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&window, &request);
    } else {
        benchmark::DoNotOptimize(window.grabWindow());
    }
}

using Clock = std::chrono::steady_clock;

// Lets the windows go idle, untimed: for each, the update its last change asked for (which
// frame() draws ahead of, as it does not wait for it) arrives and passes, and
// the render thread finishes the last frame. A timed step that follows then
// starts from an idle window, as a screen opened in the app does, and draws
// its own frame only: otherwise that stale request fires inside the step once
// the step outlasts the window's update delay (a few milliseconds) and draws a
// frame the app never draws, which only steps slower than that delay pay.
inline void idle()
{
    const auto until = Clock::now() + std::chrono::milliseconds(25);
    while (Clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline double millisecondsSince(Clock::time_point began)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - began).count();
}

// Renders one frame of `window` (as frame() does) and returns the milliseconds
// from `began` until the scene graph had taken the frame's changes: the items
// polished (a list's delegates made, placed and laid out) and synchronised into
// the scene graph, before anything is drawn. That is the application's own part
// of a frame; the drawing that follows is the renderer's (on OpenGL under Xvfb,
// Mesa rasterising the whole window on the processor) and costs the same
// whatever changed. Ends the run when no frame was synchronised.
inline double millisecondsUntilSynchronized(QQuickWindow &window, Clock::time_point began)
{
    std::optional<Clock::time_point> synchronized;
    const QMetaObject::Connection connection = QObject::connect(
        &window, &QQuickWindow::afterSynchronizing, &window,
        [&synchronized] {
            if (!synchronized)
                synchronized = Clock::now();
        },
        Qt::DirectConnection);
    frame(window);
    QObject::disconnect(connection);
    if (!synchronized) {
        std::fprintf(stderr, "no frame was synchronised: the window is not shown\n");
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(*synchronized - began).count();
}

// "(within the 3x line)", "(OVER the 3x line)" (the line held through
// `lines`, so an over line fails the run), or, on any renderer but OpenGL,
// "(software renderer: no line)".
inline std::string verdict(bench::Lines &lines, bool openGL, double ratio, double limit)
{
    char text[64];
    if (!openGL)
        return "(software renderer: no line)";
    std::snprintf(text, sizeof text, "(%s the %gx line)", lines.hold(ratio, limit), limit);
    return text;
}

// What a benchmark sets up once (engine, components, windows): made at first
// use, after the application, and let go with reset() before main returns,
// while the application still stands.
//
//     screenbench::MadeOnce<Stage> stage;
//     ... stage().engine ...
//     stage.reset();
template <class T>
class MadeOnce {
public:
    T &operator()()
    {
        if (!m_made)
            m_made = std::make_unique<T>();
        return *m_made;
    }
    void reset() { m_made.reset(); }

private:
    std::unique_ptr<T> m_made;
};

// A copy of `text` that shares nothing with it, as a list decoded anew from
// the service's answer shares no text with the one a store holds.
inline QString fresh(const QString &text)
{
    return QString(text.constData(), text.size());
}
inline std::optional<QString> fresh(const std::optional<QString> &text)
{
    return text ? std::optional<QString>(fresh(*text)) : std::nullopt;
}

// Ends the run with QML's own words when a component did not compile.
inline void exitUnlessCompiled(std::initializer_list<const QQmlComponent *> components)
{
    for (const QQmlComponent *component : components) {
        if (component->isError()) {
            std::fprintf(stderr, "%s\n", qPrintable(component->errorString()));
            std::exit(1);
        }
    }
}

// Heap bytes in use, large blocks included, once deleted objects are gone.
inline size_t heapInUse()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The console report, plus each benchmark's time per iteration in the unit it
// was declared with (milliseconds for the screens).
class Recorder : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

// Two ways of doing one task, timed in turns: `rounds` rounds of one run of
// each. A machine that slows down or speeds up for a while (a shared host does)
// weighs on both alike, where cases run one after the other can each meet a
// different stretch of it. Each run reports its own milliseconds (what it does
// untimed before and after is its own business).
struct Paired {
    double first = 0;   // median milliseconds
    double second = 0;  // median milliseconds
    double ratio = 0;   // median of the rounds' first / second
};

template <typename First, typename Second>
Paired paired(int rounds, First first, Second second)
{
    std::vector<double> a, b, ratios;
    for (int round = 0; round < rounds; ++round) {
        const double one = first();
        const double two = second();
        a.push_back(one);
        b.push_back(two);
        if (two > 0)
            ratios.push_back(one / two);
    }
    return Paired{.first = median(a), .second = median(b), .ratio = median(ratios)};
}

// The 95th-percentile frame, in milliseconds, of `view` (a Flickable) scrolled
// from its start to its end by `step` pixels a frame, vertically or
// sideways; the view is put back at its start, untimed.
inline double scrollFrames(QQuickWindow &window, QQuickItem *view, qreal step, bool sideways = false)
{
    const char *position = sideways ? "contentX" : "contentY";
    const char *origin = sideways ? "originX" : "originY";
    const qreal start = view->property(origin).toReal();
    const qreal end = start + (sideways ? view->property("contentWidth").toReal() - view->width()
                                        : view->property("contentHeight").toReal() - view->height());
    std::vector<double> frames;
    for (qreal at = start; at < end + step; at += step) {
        const auto began = Clock::now();
        view->setProperty(position, std::min(at, end));
        frame(window);
        frames.push_back(millisecondsSince(began));
    }
    view->setProperty(position, start);
    frame(window);
    if (frames.empty())
        return 0;
    const auto at95 = frames.begin() + std::ptrdiff_t(std::ceil(0.95 * double(frames.size())) - 1);
    std::nth_element(frames.begin(), at95, frames.end());
    return *at95;
}

}  // namespace screenbench
