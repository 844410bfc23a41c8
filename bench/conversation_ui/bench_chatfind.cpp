// Run (OpenGL, under Xvfb): xvfb-run -a build/bench/conversation_ui/bench_chatfind
// Software renderer, offscreen, for figures with no line: add --software.
//
// "Find next" on the chat screen: the finder
// moves to the next match and the list scrolls to it, then the window renders
// the frame. In a conversation of 10,000 messages against the same at 100
// messages, one match every tenth message in both, so each step jumps about
// as far. The two sizes are timed in turns (screenbench::paired), each round
// the median of 20 steps; the line: 10,000 within 1.5x of 100.
//
// Also printed, with no line: the first search over the whole conversation
// (the kept texts made once) at each size.

#include "activechatstore.h"
#include "conversationfinder.h"
#include "conversationui.h"
#include "eventtransformer.h"
#include "screenbench.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int kSteps = 20;
constexpr int kRounds = 15;

const QString kQuestion = QStringLiteral("Can anticipatory bail be granted after the charge sheet is filed?");
const QString kAnswer = QStringLiteral(
    "Yes. Filing the charge sheet does not bar an application for anticipatory bail; the court weighs the nature "
    "of the accusation, the antecedents of the applicant and the possibility of flight.\n\n"
    "- the gravity of the offence\n- the applicant's conduct\n- the stage of the trial");
const QString kCited = QStringLiteral(
    "The guidelines were laid down in **Vishaka v. State of Rajasthan**, (1997) 6 SCC 241, and bind every "
    "employer until the statute.\n\n| Case | Citation |\n|---|---|\n| Medha Kotwal | (2013) 1 SCC 297 |");

QList<ChatMessage> conversation(int count)
{
    QList<ChatMessage> messages;
    for (int i = 0; i < count; ++i) {
        const bool user = i % 2 == 0;
        const QString &text = user ? kQuestion : (i % 10 == 1 ? kCited : kAnswer);
        messages.append(ChatMessage{.id = QStringLiteral("m%1").arg(i),
                                    .role = user ? MessageRole::user : MessageRole::assistant,
                                    .content = QString(text.constData(), text.size()),
                                    .turnID = QStringLiteral("turn-%1").arg(i / 2)});
    }
    return messages;
}

struct Screen {
    EventTransformer transformer;
    ActiveChatStore store{nullptr, &transformer};
    QQuickItem *view = nullptr;
    ConversationFinder *finder = nullptr;
    double firstSearchMs = 0;
};

struct Stage {
    QQmlEngine engine;
    QQuickWindow window;
    QQmlComponent chat{&engine};

    Stage()
    {
        installConversationUi(engine);
        chat.setData("import Corvanta.ConversationUi\nChatView {}", QUrl());
        screenbench::exitUnlessCompiled({&chat});
        window.resize(1100, 900);
        screenbench::showExposed(window);
        engine.setIncubationController(window.incubationController());
    }
    void frame() { screenbench::frame(window); }
    void open(Screen &screen, int messages)
    {
        screen.store.setSessionID(QStringLiteral("s%1").arg(messages));
        screen.store.setMessages(conversation(messages));
        screen.view = qobject_cast<QQuickItem *>(
            chat.createWithInitialProperties({{"chat", QVariant::fromValue<QObject *>(&screen.store)}}));
        if (!screen.view) {
            std::fprintf(stderr, "%s\n", qPrintable(chat.errorString()));
            std::exit(1);
        }
        screen.view->setParentItem(window.contentItem());
        screen.view->setSize(QSizeF(1100, 900));
        screen.view->setVisible(false);
        for (int i = 0; i < 4; ++i)
            frame();
        screen.finder = screen.view->property("finder").value<ConversationFinder *>();
        screen.view->setVisible(true);
        QMetaObject::invokeMethod(screen.view, "openFind");
        const auto began = screenbench::Clock::now();
        screen.finder->setQuery(QStringLiteral("vishaka v"));
        screen.firstSearchMs = screenbench::millisecondsSince(began);
        for (int i = 0; i < 4; ++i)
            frame();
        screen.view->setVisible(false);
    }
    // The median milliseconds of `kSteps` steps of "find next", each with its frame.
    double steps(Screen &screen)
    {
        screen.view->setVisible(true);
        frame();
        std::vector<double> times;
        for (int i = 0; i < kSteps; ++i) {
            const auto began = screenbench::Clock::now();
            screen.finder->next();
            frame();
            times.push_back(screenbench::millisecondsSince(began));
        }
        screen.view->setVisible(false);
        frame();
        return screenbench::median(times);
    }
};

}  // namespace

int main(int argc, char **argv)
{
    screenbench::chooseRenderer(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Stage stage;
    const bool openGL = screenbench::onOpenGL(stage.window);
    std::printf("renderer: %s%s\n", qPrintable(screenbench::rendererName(stage.window)),
                openGL ? "" : " (the line holds on OpenGL only: figures without a verdict)");
    Screen small, large;
    stage.open(small, 100);
    stage.open(large, 10000);
    std::printf("matches: %d at 100 messages, %d at 10,000\n", small.finder->count(), large.finder->count());
    std::printf("first search (texts made once): %.2f ms at 100 messages, %.2f ms at 10,000\n", small.firstSearchMs,
                large.firstSearchMs);
    // Warm both.
    stage.steps(small);
    stage.steps(large);
    const screenbench::Paired result = screenbench::paired(
        kRounds, [&] { return stage.steps(large); }, [&] { return stage.steps(small); });
    std::printf("\nrenderer: %s\n", openGL ? "OpenGL" : "software (no lines)");
    std::printf("find next with its scroll and frame: %.2f ms at 10,000 messages, %.2f ms at 100: %.2fx %s\n",
                result.first, result.second, result.ratio, screenbench::verdict(openGL, result.ratio, 1.5).c_str());
    benchmark::Shutdown();
    delete small.view;
    delete large.view;
    return 0;
}
