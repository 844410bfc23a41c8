// Run (OpenGL, under Xvfb): xvfb-run -a build/bench/conversation_ui/bench_chattable
// Software renderer, offscreen, for figures with no line: add --software.
//
// A table in an answer on the chat screen, against the same lines as
// paragraphs (each row's cells as one paragraph) in the same window. Each pair
// is timed in turns (screenbench::paired), the line on the median of the
// rounds' ratios:
//
// - a streamed commit of one more row of 5 cells, with its frame (the mean of
//   10 commits): with 200 rows so far within 3x the paragraphs; with 800 rows
//   within 2x the same with 10;
// - the first frame of a finished answer of an 800-row table (the answer set,
//   then two frames: parsed, laid out, drawn) within 3x the paragraphs, and the
//   heap it takes at its peak within 1.5x (the median of three, the two sides
//   in turns);
// - a key of "Rao v" typed into find over a finished 200-row table (each
//   prefix searched, marked and drawn; the mean of the five keys) within 3x the
//   paragraphs;
// - End pressed three pages up into a finished answer's table, with a short
//   question and answer after it, until the list rests at its end with its
//   frame: at 200 rows within 3x the paragraphs, at 800 within 2x 200. The
//   list has not made the last messages there and estimates them from the
//   rows it has made, the long answer among them.
//
// The lines hold on Qt Quick's OpenGL renderer only.

#include "chatscreen.h"
#include "conversationfinder.h"
#include "lines.h"
#include "screenbench.h"

#include <QKeyEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kCommits = 10;
constexpr int kRounds = 7;
const QString kSession = QStringLiteral("s1");
const QString kQuestion = QStringLiteral("List the bail decisions of the Bombay High Court on Section 34.");
const QString kFollowUp = QStringLiteral("Which of them went to the Supreme Court?");
const QString kFollowUpAnswer = QStringLiteral("Two of them, both on the conditions imposed.");

enum class Shape { table, paragraphs };

// Body row `i`'s cells.
QStringList cells(int i)
{
    return {QStringLiteral("Rao v. State of Maharashtra (%1)").arg(i + 1),
            QStringLiteral("(20%1) %2 SCC %3").arg(10 + i % 14).arg(1 + i % 9).arg(100 + 7 * i),
            QStringLiteral("Section %1 IPC read with Section 34").arg(300 + i % 120),
            QStringLiteral("Bail granted on conditions"), QStringLiteral("High Court of Bombay")};
}

// The answer's text up to `rows` body rows; a row more is line(rows).
QString line(Shape shape, int i)
{
    if (shape == Shape::table)
        return QStringLiteral("\n| ") + cells(i).join(QStringLiteral(" | ")) + QStringLiteral(" |");
    return QStringLiteral("\n\n") + cells(i).join(QStringLiteral(" · "));
}
QString answer(Shape shape, int rows)
{
    QString text = QStringLiteral("The decisions, by year:\n");
    if (shape == Shape::table)
        text += QStringLiteral("\n| Case | Citation | Provision | Outcome | Court |\n|---|---|---|---|---|");
    else
        text += QStringLiteral("\nCase · Citation · Provision · Outcome · Court");
    for (int i = 0; i < rows; ++i)
        text += line(shape, i);
    return text;
}

// The chat screen with its store, in a window of its own, and its find.
struct Screen : screenbench::ChatScreen {
    ConversationFinder *finder = nullptr;
    int turn = 0;

    Screen() : ChatScreen(kSession)
    {
        finder = view->property("finder").value<ConversationFinder *>();
        if (!finder) {
            std::fprintf(stderr, "no finder on the chat screen\n");
            std::exit(1);
        }
    }

    QString turnID() const { return QStringLiteral("turn-%1").arg(turn); }

    // A new conversation of the question and `text` as its answer (new ids,
    // so no view of the last one is kept).
    void open(const QString &text, bool streaming)
    {
        ++turn;
        store.setMessages(
            {ChatMessage{.id = QStringLiteral("u%1").arg(turn), .role = MessageRole::user, .content = kQuestion},
             ChatMessage{.id = QStringLiteral("a%1").arg(turn),
                         .role = MessageRole::assistant,
                         .content = screenbench::fresh(text),
                         .turnID = turnID(),
                         .isStreaming = streaming}});
    }
    // The same, with a short question and answer after it.
    void openWithFollowUp(const QString &text)
    {
        open(text, false);
        QList<ChatMessage> messages = store.messages();
        messages.append(
            ChatMessage{.id = QStringLiteral("u%1b").arg(turn), .role = MessageRole::user, .content = kFollowUp});
        messages.append(ChatMessage{.id = QStringLiteral("a%1b").arg(turn),
                                    .role = MessageRole::assistant,
                                    .content = kFollowUpAnswer,
                                    .turnID = turnID() + QStringLiteral("b")});
        store.setMessages(messages);
    }
    void key(Qt::Key key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &release);
    }
    QQuickItem *list() const { return view->property("messageList").value<QQuickItem *>(); }
    bool following() const { return view->property("following").toBool(); }
    // The list shows its end: its last message's foot at the visible bottom.
    bool atEnd() const
    {
        QQuickItem *messages = list();
        const double end = messages->property("originY").toDouble() + messages->property("contentHeight").toDouble() +
                           messages->property("bottomMargin").toDouble() - messages->height();
        return std::abs(messages->property("contentY").toDouble() - end) < 0.5;
    }

    void clear()
    {
        finder->setQuery(QString());
        store.setMessages({});
        settle();
    }

    // One commit of the answer: the stream's delta, the store's flush, then a
    // frame.
    void commit(const QString &delta) { ChatScreen::commit(turnID(), delta); }
};

screenbench::MadeOnce<Screen> screen;

// The mean milliseconds of a commit of one more row, with `rows` rows so far.
double streamedCommit(Shape shape, int rows)
{
    Screen &chat = screen();
    chat.open(answer(shape, rows), true);
    chat.settle();
    screenbench::idle();
    const auto began = screenbench::Clock::now();
    for (int i = 0; i < kCommits; ++i)
        chat.commit(line(shape, rows + i));
    const double ms = screenbench::millisecondsSince(began) / kCommits;
    if (chat.store.messages().last().content != answer(shape, rows + kCommits)) {
        std::fprintf(stderr, "the answer did not stream in\n");
        std::exit(1);
    }
    chat.clear();
    return ms;
}

// The milliseconds to the first frame of a finished answer of `rows` rows.
double firstFrame(Shape shape, int rows)
{
    Screen &chat = screen();
    const QString text = answer(shape, rows);
    screenbench::idle();
    const auto began = screenbench::Clock::now();
    chat.open(text, false);
    chat.frame();
    chat.frame();
    const double ms = screenbench::millisecondsSince(began);
    chat.clear();
    return ms;
}

// The heap the finished answer takes at its peak while it opens and settles.
double peakBytes(Shape shape, int rows)
{
    Screen &chat = screen();
    const QString text = answer(shape, rows);
    const size_t before = screenbench::heapInUse();
    size_t peak = before;
    chat.open(text, false);
    for (int i = 0; i < 6; ++i) {
        chat.frame();
        peak = std::max(peak, screenbench::heapInUse());
    }
    chat.clear();
    return double(peak) - double(before);
}

// The mean milliseconds of a key of "Rao v" in find over a finished answer.
double findKey(Shape shape, int rows)
{
    Screen &chat = screen();
    chat.open(answer(shape, rows), false);
    chat.settle();
    screenbench::idle();
    const QString query = QStringLiteral("Rao v");
    const auto began = screenbench::Clock::now();
    for (qsizetype i = 1; i <= query.size(); ++i) {
        chat.finder->setQuery(query.left(i));
        chat.frame();
    }
    const double ms = screenbench::millisecondsSince(began) / double(query.size());
    if (chat.finder->count() < rows) {
        std::fprintf(stderr, "find found %d matches in %d rows\n", chat.finder->count(), rows);
        std::exit(1);
    }
    chat.clear();
    return ms;
}

// The milliseconds from End, pressed three pages up into the answer, until
// the list rests at its end with its frame.
double backToTheEnd(Shape shape, int rows)
{
    Screen &chat = screen();
    chat.openWithFollowUp(answer(shape, rows));
    chat.settle();
    chat.list()->forceActiveFocus(Qt::OtherFocusReason);
    for (int page = 0; page < 3; ++page) {
        chat.key(Qt::Key_PageUp);
        chat.frame();
    }
    chat.settle();
    if (chat.following() || chat.atEnd()) {
        std::fprintf(stderr, "PageUp did not take the list away from its end\n");
        std::exit(1);
    }
    screenbench::idle();
    const auto began = screenbench::Clock::now();
    chat.key(Qt::Key_End);
    chat.frame();
    for (int frame = 0; frame < 60 && !(chat.following() && chat.atEnd()); ++frame)
        chat.frame();
    const double ms = screenbench::millisecondsSince(began);
    if (!chat.following() || !chat.atEnd()) {
        std::fprintf(stderr, "the list did not come to rest at its end in 60 frames\n");
        std::exit(1);
    }
    chat.clear();
    return ms;
}

}  // namespace

int main(int argc, char **argv)
{
    const auto app = screenbench::start(argc, argv);
    const bool openGL = screenbench::reportRenderer(*screen().window);
    const char *renderer = openGL ? "OpenGL" : "software (no lines)";

    // Memory first, while little else has been on screen: each side after
    // the other in turns, the median of three.
    peakBytes(Shape::table, 800);  // the components compiled, caches filled
    peakBytes(Shape::paragraphs, 800);
    std::vector<double> tableRuns, paragraphRuns;
    for (int round = 0; round < 3; ++round) {
        paragraphRuns.push_back(peakBytes(Shape::paragraphs, 800));
        tableRuns.push_back(peakBytes(Shape::table, 800));
    }
    const double tableBytes = screenbench::median(tableRuns);
    const double paragraphBytes = screenbench::median(paragraphRuns);

    const auto commitAt = [](Shape shape, int rows) { return [=] { return streamedCommit(shape, rows); }; };
    streamedCommit(Shape::table, 10);  // warm
    const screenbench::Paired commit200 =
        screenbench::paired(kRounds, commitAt(Shape::table, 200), commitAt(Shape::paragraphs, 200));
    const screenbench::Paired commit800 =
        screenbench::paired(kRounds, commitAt(Shape::table, 800), commitAt(Shape::table, 10));
    const screenbench::Paired opened = screenbench::paired(
        kRounds, [] { return firstFrame(Shape::table, 800); }, [] { return firstFrame(Shape::paragraphs, 800); });
    const screenbench::Paired keys = screenbench::paired(
        kRounds, [] { return findKey(Shape::table, 200); }, [] { return findKey(Shape::paragraphs, 200); });
    const auto endAt = [](Shape shape, int rows) { return [=] { return backToTheEnd(shape, rows); }; };
    backToTheEnd(Shape::table, 200);  // warm
    const screenbench::Paired end200 =
        screenbench::paired(kRounds, endAt(Shape::table, 200), endAt(Shape::paragraphs, 200));
    const screenbench::Paired end800 = screenbench::paired(kRounds, endAt(Shape::table, 800), endAt(Shape::table, 200));

    std::printf("\nrenderer: %s\n", renderer);
    bench::Lines lines;
    if (lines.measured("a commit at 200 rows vs paragraphs", {commit200.first, commit200.second}))
        std::printf(
            "streamed table, a commit of one row with its frame at 200 rows: %.2f ms, the same lines as "
            "paragraphs %.2f ms: %.2fx %s\n",
            commit200.first, commit200.second, commit200.ratio,
            screenbench::verdict(lines, openGL, commit200.ratio, 3).c_str());
    if (lines.measured("a commit at 800 rows vs 10", {commit800.first, commit800.second}))
        std::printf(
            "streamed table, a commit of one row with its frame: %.2f ms at 800 rows, %.2f ms at 10: %.2fx %s\n",
            commit800.first, commit800.second, commit800.ratio,
            screenbench::verdict(lines, openGL, commit800.ratio, 2).c_str());
    if (lines.measured("the first frame of 800 rows", {opened.first, opened.second}))
        std::printf(
            "finished 800-row table, its first frame: %.2f ms, the same lines as paragraphs %.2f ms: %.2fx %s\n",
            opened.first, opened.second, opened.ratio, screenbench::verdict(lines, openGL, opened.ratio, 3).c_str());
    if (lines.measured("the peak heap of 800 rows", {tableBytes, paragraphBytes})) {
        std::printf("finished 800-row table, its peak heap: %.1f MB, the same lines as paragraphs %.1f MB: %.2fx %s\n",
                    tableBytes / (1 << 20), paragraphBytes / (1 << 20), tableBytes / paragraphBytes,
                    screenbench::verdict(lines, openGL, tableBytes / paragraphBytes, 1.5).c_str());
    }
    if (lines.measured("find over 200 rows", {keys.first, keys.second}))
        std::printf(
            "find over a 200-row table, a key of \"Rao v\" with its marks and frame: %.2f ms, the same lines as "
            "paragraphs %.2f ms: %.2fx %s\n",
            keys.first, keys.second, keys.ratio, screenbench::verdict(lines, openGL, keys.ratio, 3).c_str());
    if (lines.measured("End from inside 200 rows vs paragraphs", {end200.first, end200.second}))
        std::printf(
            "End from three pages up into a 200-row table, to rest at the end with its frame: %.2f ms, the same lines "
            "as paragraphs %.2f ms: %.2fx %s\n",
            end200.first, end200.second, end200.ratio, screenbench::verdict(lines, openGL, end200.ratio, 3).c_str());
    if (lines.measured("End from inside 800 rows vs 200", {end800.first, end800.second}))
        std::printf(
            "End from three pages up into a table, to rest at the end with its frame: %.2f ms at 800 rows, %.2f ms at "
            "200: %.2fx %s\n",
            end800.first, end800.second, end800.ratio, screenbench::verdict(lines, openGL, end800.ratio, 2).c_str());
    screen.reset();
    benchmark::Shutdown();
    return lines.exitCode();
}
