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
//
// Then one keystroke in the find field over one long answer: "d" typed into
// the empty field, with its frame, in a conversation whose one answer holds
// 100,000 characters (about 5,000 matches for "d") against the same at 10,000.
// The search waits for a pause in typing, so the key's frame only shows the
// letter; then, timed on its own, the search after the pause with the marking
// of the blocks on screen and its frame. The lines: each within 2x of the
// same at 10,000 characters.

#include "activechatstore.h"
#include "conversationfinder.h"
#include "conversationui.h"
#include "eventtransformer.h"
#include "lines.h"
#include "screenbench.h"

#include <QGuiApplication>
#include <QKeyEvent>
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

// About a thousand characters of an answer with every kind of block, repeated
// to `chars` characters.
QString longAnswer(int chars)
{
    const QString part = QStringLiteral(
        "## Discharge under Section 250 BNSS\n\n"
        "The accused may seek discharge once the documents under **Section 230** are supplied. The court "
        "considers the record and the documents produced, and hears the prosecution and the defence; it "
        "does not weigh the evidence as at trial. See [the judgment](https://example.in/j) in *State of Bihar "
        "v. Ramesh Singh*, (1977) 4 SCC 39.\n\n"
        "- the charge sheet and the documents relied on\n"
        "- the statements recorded during the investigation\n"
        "- any defence document of sterling quality\n\n"
        "| Stage | Provision | Court |\n|---|---|---|\n"
        "| Discharge | Section 250 | Sessions Court |\n| Framing of charge | Section 251 | Sessions Court |\n\n"
        "```text\nApplication under Section 250 BNSS\nfiled by the accused, dated the 2nd day of May\n```\n\n"
        "> A discharge order is a final order for the accused and may be revised by the High Court.\n\n");
    QString out;
    while (out.size() < chars)
        out += part;
    return out;
}

struct LongAnswerScreen {
    EventTransformer transformer;
    ActiveChatStore store{nullptr, &transformer};
    QQuickItem *view = nullptr;
    ConversationFinder *finder = nullptr;
    QQuickItem *bar = nullptr;
    QQuickItem *field = nullptr;
    int matches = 0;
};

void sendKey(QQuickWindow &window, Qt::Key key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&window, &release);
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
    void open(LongAnswerScreen &screen, int chars)
    {
        screen.store.setSessionID(QStringLiteral("long%1").arg(chars));
        screen.store.setMessages(
            {ChatMessage{.id = QStringLiteral("q"), .role = MessageRole::user, .content = kQuestion},
             ChatMessage{.id = QStringLiteral("a"),
                         .role = MessageRole::assistant,
                         .content = longAnswer(chars),
                         .turnID = QStringLiteral("turn")}});
        screen.view = qobject_cast<QQuickItem *>(
            chat.createWithInitialProperties({{"chat", QVariant::fromValue<QObject *>(&screen.store)}}));
        if (!screen.view) {
            std::fprintf(stderr, "%s\n", qPrintable(chat.errorString()));
            std::exit(1);
        }
        screen.view->setParentItem(window.contentItem());
        screen.view->setSize(QSizeF(1100, 900));
        for (int i = 0; i < 4; ++i)
            frame();
        screen.finder = screen.view->property("finder").value<ConversationFinder *>();
        QMetaObject::invokeMethod(screen.view, "openFind");
        screen.bar = screen.view->property("findBar").value<QQuickItem *>();
        screen.field = screen.view->findChild<QQuickItem *>(QStringLiteral("chat.find.field"));
        if (!screen.bar || !screen.field) {
            std::fprintf(stderr, "no find bar\n");
            std::exit(1);
        }
        for (int i = 0; i < 4; ++i)
            frame();
        screen.view->setVisible(false);
    }
    // "d" typed into the empty field with its frame, then the search after
    // the pause with its marks and frame; the field emptied again, untimed.
    struct Keystroke {
        double key = 0;
        double marking = 0;
    };
    Keystroke keystroke(LongAnswerScreen &screen)
    {
        screen.view->setVisible(true);
        screen.field->forceActiveFocus();
        frame();
        screenbench::idle();
        Keystroke out;
        auto began = screenbench::Clock::now();
        sendKey(window, Qt::Key_D, QStringLiteral("d"));
        frame();
        out.key = screenbench::millisecondsSince(began);
        if (screen.field->property("text").toString() != u"d") {
            std::fprintf(stderr, "the key did not reach the find field\n");
            std::exit(1);
        }
        screenbench::idle();
        began = screenbench::Clock::now();
        QMetaObject::invokeMethod(screen.bar, "searchNow");
        frame();
        out.marking = screenbench::millisecondsSince(began);
        if (screen.finder->query() != u"d" || screen.finder->count() == 0) {
            std::fprintf(stderr, "the search did not run\n");
            std::exit(1);
        }
        screen.matches = screen.finder->count();
        sendKey(window, Qt::Key_Backspace, QString());
        QMetaObject::invokeMethod(screen.bar, "searchNow");
        frame();
        screen.view->setVisible(false);
        frame();
        screenbench::idle();
        return out;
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
    const auto app = screenbench::start(argc, argv);
    Stage stage;
    const bool openGL = screenbench::reportRenderer(stage.window, "the line holds");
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
    bench::Lines lines;
    std::printf("\nrenderer: %s\n", openGL ? "OpenGL" : "software (no lines)");
    if (lines.measured("find next", {result.first, result.second}))
        std::printf("find next with its scroll and frame: %.2f ms at 10,000 messages, %.2f ms at 100: %.2fx %s\n",
                    result.first, result.second, result.ratio,
                    screenbench::verdict(lines, openGL, result.ratio, 1.5).c_str());
    delete small.view;
    delete large.view;
    small.view = large.view = nullptr;

    LongAnswerScreen short_, long_;
    stage.open(short_, 10000);
    stage.open(long_, 100000);
    {
        // Warm both, and count the matches.
        stage.keystroke(short_);
        stage.keystroke(long_);
        std::printf("matches for \"d\": %d in 10,000 characters, %d in 100,000\n", short_.matches, long_.matches);
    }
    std::vector<double> shortMarks, longMarks, markRatios;
    const screenbench::Paired keys = screenbench::paired(
        kRounds,
        [&] {
            const auto k = stage.keystroke(long_);
            longMarks.push_back(k.marking);
            return k.key;
        },
        [&] {
            const auto k = stage.keystroke(short_);
            shortMarks.push_back(k.marking);
            markRatios.push_back(longMarks.back() / std::max(k.marking, 1e-6));
            return k.key;
        });
    std::printf("\nrenderer: %s\n", openGL ? "OpenGL" : "software (no lines)");
    if (lines.measured("one keystroke", {keys.first, keys.second}))
        std::printf(
            "one keystroke with its frame: %.2f ms at a 100,000-character answer, %.2f ms at 10,000: %.2fx %s\n",
            keys.first, keys.second, keys.ratio, screenbench::verdict(lines, openGL, keys.ratio, 2).c_str());
    const double longMark = screenbench::median(longMarks);
    const double shortMark = screenbench::median(shortMarks);
    const double markRatio = screenbench::median(markRatios);
    if (lines.measured("the search after the pause", {longMark, shortMark, markRatio}))
        std::printf(
            "the search after the pause, marks on screen and frame: %.2f ms at 100,000 characters, %.2f ms at "
            "10,000: %.2fx %s\n",
            longMark, shortMark, markRatio, screenbench::verdict(lines, openGL, markRatio, 2).c_str());
    benchmark::Shutdown();
    delete short_.view;
    delete long_.view;
    return lines.exitCode();
}
