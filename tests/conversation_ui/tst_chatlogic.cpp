// The chat screen's decisions, case by case: following the bottom, when the
// composer can send and what it says, the Speed/Accuracy setting, a staged
// document's chip, the text editor's keys, and which items a message shows.

#include "activechatstore.h"
#include "chatscrollfollower.h"
#include "composer.h"
#include "jsonsettings.h"
#include "messagebubble.h"
#include "palette.h"
#include "preferences.h"
#include "tablewheel.h"
#include "testenv.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

// Checks the chat screen's rules as plain calls: values go in, the returned struct, optional or
// text is compared, and no screen is drawn. Most checks come in pairs, where a slot ending in
// _data fills a table and the slot of the same name runs once for each row and reads it by column
// name. Checks on the store, the row model and the bubble instead drive one object through a
// sequence, so their signal counts build up and their steps depend on order. The stored settings
// are shared by the whole process and are reset before each run. The declarations here let the
// tables carry types that Qt does not know by itself.
Q_DECLARE_METATYPE(IntakeChip::Status)
Q_DECLARE_METATYPE(editor::KeyAction)
Q_DECLARE_METATYPE(ChatScrollState)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// Gives the plainest message a case can start from: a role, a fixed id and some content, with the
// optional parts left unset. Because the id stays the same, two messages built here count as the
// same message to code that compares ids.
ChatMessage assistant(const QString &content = QStringLiteral("Answer"))
{
    return ChatMessage{.id = "m1", .role = MessageRole::assistant, .content = content};
}

// A shared file as a message part, its size standing for what else it holds.
KeyedValue filePart(const QString &key, qint64 size)
{
    // The id is the key's length, so one-letter keys share the id 1. Rows can therefore be told
    // apart by key alone, and a change of size is the one difference between two parts with the
    // same key.
    return {key, SharedFile{.id = key.size(), .filename = key, .fileSizeBytes = size}};
}

qint64 fileSizeAt(const QAbstractItemModel &model, int row)
{
    // QVariant's value() gives a default-constructed SharedFile when the role holds another type,
    // so a row of the wrong kind shows up as a wrong size, not as a crash.
    return model.data(model.index(row, 0), KeyedValueModel::FileRole).value<SharedFile>().fileSizeBytes;
}

// Reads the keys through the model's public data(), in row order, so a comparison checks both
// which rows exist and where they stand.
QStringList rowKeys(const QAbstractItemModel &model)
{
    QStringList keys;
    // rowCount() is asked again at each turn, and an empty model gives an empty list.
    for (int row = 0; row < model.rowCount(); ++row)
        keys.append(model.data(model.index(row, 0), KeyedValueModel::KeyRole).toString());
    return keys;
}

}  // namespace

// Qt Test finds the cases through the meta-object, as private slots without parameters that return
// nothing. A new case needs no registration, but its table must be named exactly after it with
// _data added.
class ChatLogicTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before every test function and again before every row of a table, so a
    // setting written by one case cannot decide the next.
    void init() { testenv::resetConfig(); }

    // --- Following the bottom ----------------------------------------------------

    // A list's positions: a content from -24 to 2024 in a view 600 tall.
    static ChatScrollState at(double position, double end = 1424, double top = -24)
    {
        // The end is a position, not the content's bottom: 2024 less the view's 600 gives 1424,
        // where the last line meets the bottom of the view. Qt Test does not run this helper as a
        // case, since it takes parameters and returns a value.
        return ChatScrollState{.top = top, .end = end, .position = position};
    }

    // Checks two steps together: turning the content's start, finish and position into a state,
    // and judging from that state whether the list is near its end.
    void snapshot_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("finish");
        QTest::addColumn<double>("position");
        QTest::addColumn<ChatScrollState>("state");
        QTest::addColumn<bool>("nearEnd");
        QTest::newRow("at the end") << -24.0 << 2024.0 << 1424.0 << at(1424) << true;
        // 1424 less 1344.5 is 79.5, just inside the limit. With the next row, which is exactly 80
        // away, it fixes the comparison as strictly less than 80.
        QTest::newRow("79.5 away") << -24.0 << 2024.0 << 1344.5 << at(1344.5) << true;
        QTest::newRow("exactly 80 away") << -24.0 << 2024.0 << 1344.0 << at(1344) << false;
        QTest::newRow("far away") << -24.0 << 2024.0 << -24.0 << at(-24) << false;
        // Rows above measured move the start, not the end or the position.
        QTest::newRow("a start estimated higher") << -524.0 << 2024.0 << 1424.0 << at(1424, 1424, -524) << true;
        // 300 less the view's 600 would put the end at -300, above the start. The end is held at
        // the start, -24, so a short list counts as being at its end.
        QTest::newRow("shorter than the view") << -24.0 << 300.0 << -24.0 << at(-24, -24) << true;
        // The same limit applies with no content: 0 less 600 would be -600, and the end stays at
        // 0.
        QTest::newRow("empty") << 0.0 << 0.0 << 0.0 << at(0, 0, 0) << true;
        // An overshoot of 50 is kept in the position and not cut back to 1424. The distance left
        // is then negative, which still counts as near.
        QTest::newRow("past the end") << -24.0 << 2024.0 << 1474.0 << at(1474) << true;
    }
    void snapshot()
    {
        QFETCH(double, start);
        QFETCH(double, finish);
        QFETCH(double, position);
        QFETCH(ChatScrollState, state);
        QFETCH(bool, nearEnd);
        // The whole state is compared, so a wrong top or end fails here even when the judgement in
        // the next line would come out right.
        QCOMPARE(chatscroll::snapshot(start, finish, position, 600), state);
        QCOMPARE(chatscroll::nearEnd(state), nearEnd);
    }

    // The reader's own scrolls: away from the end however small, back only
    // within 80 of it.
    void readerScrolls_data()
    {
        QTest::addColumn<bool>("following");
        QTest::addColumn<bool>("towardsEnd");
        QTest::addColumn<ChatScrollState>("before");
        QTest::addColumn<ChatScrollState>("after");
        QTest::addColumn<bool>("follows");
        // One wheel notch (72) stays within 80 of the end, and lets go of it.
        QTest::newRow("a notch up from the end") << true << false << at(1424) << at(1352) << false;
        // 1423 is well within 80 of the end, yet following stops. The near-end test must not be
        // applied to upward scrolls, or small ones could not free the reader from a growing
        // answer.
        QTest::newRow("one pixel up from the end") << true << false << at(1424) << at(1423) << false;
        // Judged as the wheel turns, before the list moves.
        QTest::newRow("up, before the list moves") << true << false << at(1424) << at(1424) << false;
        QTest::newRow("up from far away") << false << false << at(200) << at(128) << false;
        // Start and end are both -24, so the list has nowhere to go. Letting go here would leave a
        // short conversation not following once it grew past the view.
        QTest::newRow("up at the start") << true << false << at(-24, -24) << at(-24, -24) << true;
        // 1424 less 1272 leaves 152, so moving the right way is not enough on its own.
        QTest::newRow("down, still away") << false << true << at(1200) << at(1272) << false;
        QTest::newRow("down to 79.5 away") << false << true << at(1272) << at(1344.5) << true;
        // The same strict limit as in the snapshot rows: 80 away is still away, while 79.5 in the
        // row above takes up following again.
        QTest::newRow("down to exactly 80 away") << false << true << at(1272) << at(1344) << false;
        QTest::newRow("down to the end") << false << true << at(1352) << at(1424) << true;
        // Neither state differs from the other, so a downward turn at the very end must leave the
        // following on and not require movement.
        QTest::newRow("down while following") << true << true << at(1424) << at(1424) << true;
    }
    void readerScrolls()
    {
        QFETCH(bool, following);
        QFETCH(bool, towardsEnd);
        QFETCH(ChatScrollState, before);
        QFETCH(ChatScrollState, after);
        QFETCH(bool, follows);
        const auto scroll = towardsEnd ? chatscroll::ReaderScroll::towardsEnd : chatscroll::ReaderScroll::towardsStart;
        QCOMPARE(chatscroll::followsAfter(following, scroll, before, after), follows);
    }

    // What is not the reader's never changes the following; whatever takes the
    // end off the visible bottom of a list that follows puts it back.
    void follow_data()
    {
        QTest::addColumn<bool>("following");
        QTest::addColumn<ChatScrollState>("after");
        QTest::addColumn<bool>("pin");
        // The end moved from 1424 to 1464 while the position stayed, so the last 40 are out of
        // view and must be brought back.
        QTest::newRow("grew while following") << true << at(1424, 1464) << true;
        QTest::newRow("grew 1000 while not following") << false << at(1352, 2424) << false;
        // Here the position lies 100 past the new end of 1324. Being beyond the end asks for a pin
        // just as falling short of it does.
        QTest::newRow("shrank under the list") << true << at(1424, 1324) << true;
        // The list has already moved to the new end by itself, so a second move would be needless.
        QTest::newRow("shrank, the list with it") << true << at(1324, 1324) << false;
        // Rows above measured: the start moves, the end and the list stay.
        QTest::newRow("rows above measured") << true << at(1424, 1424, -900) << false;
        // The list keeps the text in view still as a block above grows: the
        // position moves first, then the end by as much.
        QTest::newRow("text kept still, position first") << true << at(1464) << true;
        // Between the two steps the position is 40 past the old end, which asks for a pin. Once
        // the end reaches 1464 as well they agree, and nothing more is asked.
        QTest::newRow("text kept still, then the end") << true << at(1464, 1464) << false;
        // The list's own move (a conversation just opened laid out from its start).
        QTest::newRow("moved by the list") << true << at(-24) << true;
        QTest::newRow("moved by the list, not following") << false << at(-24) << false;
        // A quarter of a pixel short is treated as being there. Without some tolerance, fractional
        // positions could ask for a pin again and again.
        QTest::newRow("at the end within rounding") << true << at(1423.75) << false;
    }
    void follow()
    {
        QFETCH(bool, following);
        QFETCH(ChatScrollState, after);
        QFETCH(bool, pin);
        // The expected step repeats the following that went in, so every row also proves that a
        // layout change cannot turn following on or off.
        QCOMPARE(chatscroll::follow(following, after),
                 (chatscroll::FollowStep{.following = following, .pinToEnd = pin}));
    }

    void easeOutEndsGently()
    {
        // The curve must start at exactly 0 and finish at exactly 1, or an animated scroll would
        // jump at its start or stop short of its target.
        const QEasingCurve curve = chatscroll::easeOut();
        QCOMPARE(curve.valueForProgress(0), 0.0);
        QCOMPARE(curve.valueForProgress(1), 1.0);
        // Ease-out: fast at first, slow at the end.
        QVERIFY(curve.valueForProgress(0.25) > 0.25);
        // A straight line would cover 0.1 between 0.8 and 0.9, so covering less shows that the
        // movement is slowing down there.
        QVERIFY(curve.valueForProgress(0.9) - curve.valueForProgress(0.8) < 0.1);
    }

    // A turn over a wide table goes by its main direction, or its swipe's so
    // far: only one more sideways than vertical, or Shift with the wheel,
    // scrolls the table; a turn that moves nothing goes on.
    void sidewaysWheel_data()
    {
        QTest::addColumn<QPointF>("swipe");   // the swipe so far, this turn included; none outside a swipe
        QTest::addColumn<QPointF>("pixels");  // a touchpad's; none from a mouse's wheel
        QTest::addColumn<QPointF>("angle");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<std::optional<double>>("sideways");  // nothing: the conversation scrolls
        // A null point, (0, 0), stands for a value that the event did not carry, such as the
        // pixels of a mouse's wheel.
        const QPointF none;
        // An empty optional hands the turn to the conversation. That differs from a value of 0.0,
        // with which the table takes the turn but does not move.
        const std::optional<double> goesOn;
        QTest::newRow("swipe up") << none << QPointF(0, 12) << QPointF(0, 24) << false << goesOn;
        QTest::newRow("swipe up, 1 px sideways") << none << QPointF(1, 12) << QPointF(2, 24) << false << goesOn;
        QTest::newRow("swipe down, 3 px sideways") << none << QPointF(-3, -12) << QPointF(-6, -24) << false << goesOn;
        QTest::newRow("swipe up, 8 px sideways") << none << QPointF(8, 12) << QPointF(16, 24) << false << goesOn;
        // 10 against 10 is a tie, and ties go to the conversation: sideways must be strictly
        // greater.
        QTest::newRow("as much sideways as up") << none << QPointF(10, 10) << QPointF(20, 20) << false << goesOn;
        // The result is -16, the pixels' sideways part, and not the angle's -32. Pixels are used
        // whenever there are any.
        QTest::newRow("swipe mostly sideways")
            << none << QPointF(-16, 3) << QPointF(-32, 6) << false << std::optional(-16.0);
        QTest::newRow("swipe sideways") << none << QPointF(16, 0) << QPointF(32, 0) << false << std::optional(16.0);
        // Taken alone, this step is purely sideways. The swipe so far is (1, 96), clearly
        // vertical, and that outweighs the single step.
        QTest::newRow("a sideways step of a swipe up")
            << QPointF(1, 96) << QPointF(-3, 0) << QPointF(-6, 0) << false << goesOn;
        // The swipe is sideways by 64 against 2, so the table keeps this turn although its own
        // sideways part is 0. An empty result would let the conversation jump by the stray 2
        // pixels.
        QTest::newRow("an upward step of a sideways swipe")
            << QPointF(-64, 2) << QPointF(0, 2) << QPointF(0, 4) << false << std::optional(0.0);
        // The opening event moves nothing, so it goes on, even though the swipe passed in still
        // looks sideways.
        QTest::newRow("a swipe's start") << QPointF(-64, 0) << none << none << false << goesOn;
        // The two values disagree on purpose: the pixels point up and the angle points sideways.
        // The pixels decide, so the conversation scrolls.
        QTest::newRow("pixels before the angle") << none << QPointF(0, 12) << QPointF(-120, 0) << false << goesOn;
        QTest::newRow("wheel up") << none << none << QPointF(0, 120) << false << goesOn;
        // With no pixels the angle both decides and supplies the amount, here -120.
        QTest::newRow("wheel tilted sideways") << none << none << QPointF(-120, 0) << false << std::optional(-120.0);
        QTest::newRow("wheel, a notch up and a little sideways") << none << none << QPointF(30, 120) << false << goesOn;
        // The wheel turned vertically, and Shift carries its vertical -120 over to the sideways
        // movement, sign included.
        QTest::newRow("Shift with the wheel") << none << none << QPointF(0, -120) << true << std::optional(-120.0);
        // Some systems swap the axes themselves when Shift is held. The amount already sits in the
        // sideways part and must be neither lost nor swapped back to 0.
        QTest::newRow("Shift with the wheel, turned by the system")
            << none << none << QPointF(-120, 0) << true << std::optional(-120.0);
        // Shift takes the larger of the two parts, 12 and not the sideways 2, so the table moves
        // by what the fingers mainly did.
        QTest::newRow("Shift with a swipe up")
            << none << QPointF(2, 12) << QPointF(4, 24) << true << std::optional(12.0);
        QTest::newRow("nothing") << none << none << none << false << goesOn;
        // Shift alone must not make the table take a turn that carries no movement.
        QTest::newRow("nothing, with Shift") << none << none << none << true << goesOn;
    }
    void sidewaysWheel()
    {
        QFETCH(QPointF, swipe);
        QFETCH(QPointF, pixels);
        QFETCH(QPointF, angle);
        QFETCH(bool, shift);
        QFETCH(std::optional<double>, sideways);
        // The swipe so far, the turn's pixels and its angle go in separately: the first helps to
        // choose who scrolls, the other two supply the amount.
        QCOMPARE(tablewheel::sidewaysScroll(swipe, pixels, angle, shift ? Qt::ShiftModifier : Qt::NoModifier),
                 sideways);
    }

    // A swipe adds up from its start through its momentum; its end, and a
    // turn outside a swipe, leave nothing over for the next.
    void swipeSoFar()
    {
        tablewheel::Swipe swipe{.moved = QPointF(-30, 1)};  // what an earlier swipe left
        // Each entry holds a phase, that turn's pixels and the total expected after it. For
        // example, (1, 20) and then (-3, 20) add up to (-2, 40), and a momentum step of (0, 8)
        // makes it (-2, 48).
        const QList<std::tuple<Qt::ScrollPhase, QPointF, QPointF>> turns{
            {Qt::ScrollBegin, QPointF(), QPointF()},
            {Qt::ScrollUpdate, QPointF(1, 20), QPointF(1, 20)},
            {Qt::ScrollUpdate, QPointF(-3, 20), QPointF(-2, 40)},
            {Qt::ScrollMomentum, QPointF(0, 8), QPointF(-2, 48)},
            {Qt::ScrollEnd, QPointF(), QPointF()},
            {Qt::ScrollUpdate, QPointF(-16, 0), QPointF(-16, 0)},  // a swipe whose start went elsewhere
            {Qt::NoScrollPhase, QPointF(5, 2), QPointF(5, 2)},
        };
        for (const auto &[phase, pixels, after] : turns) {
            // Each result feeds the next call, so the entries must stay in this order. The time is
            // 0 throughout, which leaves the phases to separate the swipes: the last turn, without
            // a phase, gives (5, 2) and not (-11, 2).
            swipe = tablewheel::swipeSoFar(swipe, pixels, phase, 0);
            QCOMPARE(swipe.moved, after);
        }
    }

    // --- Sending, placeholders and help texts --------------------------------------

    void canSend_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("working");
        QTest::addColumn<QString>("draft");
        QTest::addColumn<bool>("canSend");
        QTest::newRow("ready") << true << false << "Is this bailable?" << true;
        // Surrounding white space does not block sending; the draft is judged by what remains
        // without it.
        QTest::newRow("padded text") << true << false << "  hi \n" << true;
        QTest::newRow("spaces and newlines") << true << false << " \n\t \r\n" << false;
        // Blank means white space in the Unicode sense. A check for plain spaces, tabs and
        // newlines would let this draft through.
        QTest::newRow("no-break and ideographic spaces")
            << true << false << QString::fromUtf16(u"\u00A0\u3000") << false;
        QTest::newRow("empty") << true << false << "" << false;
        QTest::newRow("disconnected") << false << false << "text" << false;
        QTest::newRow("working") << true << true << "text" << false;
    }
    void canSend()
    {
        QFETCH(bool, connected);
        QFETCH(bool, working);
        QFETCH(QString, draft);
        QFETCH(bool, canSend);
        // The fetched column has the same name as the function under test, so the call needs its
        // namespace to reach the function and not the local Boolean.
        QCOMPARE(composer::canSend(connected, working, draft), canSend);
    }

    // The rows fix an order of precedence: developer mode's offline text, then connecting, then
    // the team at work, then working, then report mode, and last the idle text. Several flags are
    // set at once where two texts compete.
    void placeholder_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("delegates");
        QTest::addColumn<bool>("working");
        QTest::addColumn<bool>("reportMode");
        QTest::addColumn<bool>("developerMode");  // CORVANTA_DEV_BYPASS_AUTH=1
        QTest::addColumn<QString>("placeholder");
        const QString ellipsis = QStringLiteral("\u2026");
        QTest::newRow("idle") << true << false << false << false << false << "Ask Corvanta anything" + ellipsis;
        // Delegates, working and report mode are all on here, and the missing connection still
        // decides the text.
        QTest::newRow("disconnected wins") << false << true << true << true << false << "Connecting" + ellipsis;
        QTest::newRow("delegates before working")
            << true << true << true << false << false << "Corvanta's team is working" + ellipsis;
        QTest::newRow("working") << true << false << true << false << false << "Corvanta is working" + ellipsis;
        QTest::newRow("working wins over report mode")
            << true << false << true << true << false << "Corvanta is working" + ellipsis;
        QTest::newRow("report mode") << true << false << false << true << false
                                     << "Describe what went wrong" + ellipsis;
        QTest::newRow("developer mode has no stream")
            << false << false << false << false << true << "Offline (developer mode)";
        // Every flag that could lead to another text is on, so this row fails if the developer
        // check is made any later than the others.
        QTest::newRow("developer mode, offline wins")
            << false << true << true << true << true << "Offline (developer mode)";
    }
    void placeholder()
    {
        QFETCH(bool, connected);
        QFETCH(bool, delegates);
        QFETCH(bool, working);
        QFETCH(bool, reportMode);
        QFETCH(bool, developerMode);
        QFETCH(QString, placeholder);
        // The variable is set or removed for each row, so the text must depend on its value at the
        // time of the call. Removing it also clears one inherited from the shell that started the
        // tests.
        if (developerMode)
            qputenv("CORVANTA_DEV_BYPASS_AUTH", "1");
        else
            qunsetenv("CORVANTA_DEV_BYPASS_AUTH");
        // The text is kept first and compared after the variable is gone. A failing QCOMPARE
        // leaves the function at once, and would otherwise leave developer mode on for later
        // cases.
        const QString shown = composer::placeholder(connected, delegates, working, reportMode);
        qunsetenv("CORVANTA_DEV_BYPASS_AUTH");
        QCOMPARE(shown, placeholder);
    }

    // These texts are compared word for word, dashes and full stops included, so a change of
    // wording has to be made here too.
    void helpTexts()
    {
        QCOMPARE(composer::attachHelp(false), "Attach a document");
        QCOMPARE(composer::attachHelp(true), "Wait for Corvanta to finish");
        QCOMPARE(verifier::help(true),
                 QString::fromUtf16(u"Accuracy \u2014 Varo fact-checks every artifact before showing it. Slower, more "
                                    u"thorough."));
        QCOMPARE(verifier::help(false),
                 QString::fromUtf16(u"Speed \u2014 Varo answers directly, no second-pass check. Faster."));
        QCOMPARE(verifier::accessibleValue(true), "Accuracy");
        QCOMPARE(verifier::accessibleValue(false), "Speed");
        QCOMPARE(composer::intakeCaption(),
                 QString::fromUtf16(u"Type freely \u2014 Corvanta will tell you once she's read your documents."));
    }

    // A failed send's text goes back only into an empty draft, a failed
    // report's beside the draft; a side-assistant prompt replaces the draft
    // only when it has text.
    void draftHandOvers()
    {
        // A draft of nothing but white space is replaced, so the report does not end up below
        // blank lines. A draft with text keeps its place, with an empty line between it and the
        // report.
        QCOMPARE(composer::draftWithReport("", "Upload fails"), "Upload fails");
        QCOMPARE(composer::draftWithReport(" \n", "Upload fails"), "Upload fails");
        QCOMPARE(composer::draftWithReport("New question", "Upload fails"), "New question\n\nUpload fails");

        // The first argument is the draft as it stands now, the second the text that failed to
        // send. An empty optional means that the draft must be left as it is.
        QCOMPARE(composer::restoredDraft("", "What is the limitation period?"),
                 std::optional<QString>("What is the limitation period?"));
        QCOMPARE(composer::restoredDraft("new question", "old question"), std::nullopt);
        // An empty text is nothing to restore, so this gives no value and not an empty string.
        QCOMPARE(composer::restoredDraft("", ""), std::nullopt);
        QCOMPARE(composer::restoredDraft(" ", "old"), std::nullopt);  // the user has started typing

        QCOMPARE(composer::adoptedPrompt(QStringLiteral("Draft a legal notice")),
                 std::optional<QString>("Draft a legal notice"));
        // A null string and an absent prompt are treated alike, and neither may wipe the user's
        // draft. Two spaces are adopted unchanged, though: this check is for emptiness, not for
        // blankness as in sending.
        QCOMPARE(composer::adoptedPrompt(QString()), std::nullopt);
        QCOMPARE(composer::adoptedPrompt(std::nullopt), std::nullopt);
        QCOMPARE(composer::adoptedPrompt(QStringLiteral("  ")), std::optional<QString>("  "));

        // The same rules through the Composer object, which passes QVariant: an absent result
        // arrives as a null variant, a present one as a string.
        QCOMPARE(Composer::instance()->adoptedPrompt(QVariant()).isNull(), true);
        QCOMPARE(Composer::instance()->restoredDraft("", "again").toString(), "again");
    }

    // --- The Speed/Accuracy setting ------------------------------------------------

    void verifierSetting()
    {
        ActiveChatStore store(nullptr, nullptr);
        // Watches the first store alone. The second store, made further down, adds nothing to
        // these counts.
        QSignalSpy storeChanged(&store, &ActiveChatStore::verifierEnabledChanged);

        // Absent: Accuracy; appearing changes nothing in the store.
        QCOMPARE(verifier::stored(), true);
        verifier::mirror(&store);
        QCOMPARE(store.verifierEnabled(), true);
        QCOMPARE(storeChanged.count(), 0);
        // Clicking Accuracy while it is selected does nothing.
        QCOMPARE(verifier::select(true, &store), false);
        // The key must still be missing: choosing the default again does not write it down.
        QVERIFY(!JsonSettings::standard()->contains(Preferences::kVerifierEnabledKey));

        // Speed: stored (as a Boolean) and copied; again: nothing.
        QCOMPARE(verifier::select(false, &store), true);
        // The type matters as much as the value, because a stored value that is not a Boolean is
        // ignored when read.
        QCOMPARE(JsonSettings::standard()->value(Preferences::kVerifierEnabledKey).typeId(), QMetaType::Bool);
        QCOMPARE(verifier::stored(), false);
        QCOMPARE(store.verifierEnabled(), false);
        QCOMPARE(storeChanged.count(), 1);
        // Compared with the stored false, this is no change, so it neither writes nor signals a
        // second time.
        QCOMPARE(verifier::select(false, &store), false);
        QCOMPARE(storeChanged.count(), 1);

        // A store made later (the next run) starts at true until the pill appears.
        ActiveChatStore next(nullptr, nullptr);
        // A new store does not read the setting by itself. Until mirror() copies the stored false
        // into it, it would run with Accuracy on.
        QCOMPARE(next.verifierEnabled(), true);
        verifier::mirror(&next);
        QCOMPARE(next.verifierEnabled(), false);

        // When the store and the setting differ, clicking the stored choice leaves
        // the store alone; the next appearance brings them in line.
        store.setVerifierEnabled(true);
        // select() compares with the setting and not with the store. Choosing false again is
        // therefore no change, and the store keeps its true until mirror() runs.
        QCOMPARE(verifier::select(false, &store), false);
        QCOMPARE(store.verifierEnabled(), true);
        verifier::mirror(&store);
        QCOMPARE(store.verifierEnabled(), false);

        // A real change again: true is written over the stored false and copied to the store in
        // the same call.
        QCOMPARE(verifier::select(true, &store), true);
        QCOMPARE(verifier::stored(), true);
        QCOMPARE(store.verifierEnabled(), true);
    }

    // The text "false" would turn into a Boolean false under QVariant's own conversion. Reading
    // must check the type first and fall back to the default, true.
    void verifierSettingIgnoresOtherTypes()
    {
        JsonSettings::standard()->setValue(Preferences::kVerifierEnabledKey, QStringLiteral("false"));
        QCOMPARE(verifier::stored(), true);
    }

    // --- Staged documents ----------------------------------------------------------

    void chipLooks_data()
    {
        QTest::addColumn<IntakeChip::Status>("status");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("spinner");
        QTest::addColumn<QString>("indicator");
        QTest::addColumn<QColor>("indicatorColour");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("foreground");
        QTest::addColumn<QString>("label");
        const QString read = QStringLiteral("What Corvanta read");
        using S = IntakeChip::Status;
        // Runs the four states once light and once dark, eight rows in all. The fill is the one
        // column whose expected value depends on the appearance.
        for (const bool dark : {false, true}) {
            const char *a = dark ? "dark" : "light";
            // The appearance is part of the row's name, so a failure says which of the two runs it
            // came from. While the spinner turns, the indicator's symbol is empty.
            QTest::addRow("uploading %s", a)
                << S::uploading << dark << true << "" << Palette::accent() << "arrow.up.circle"
                << Palette::wash(Palette::warning(), dark) << Palette::warning() << read;
            // Differs from uploading in the pill's symbol and in the label, which speaks of
            // reading still going on; the colours stay the same.
            QTest::addRow("reading %s", a)
                << S::reading << dark << true << "" << Palette::accent() << "doc.text.magnifyingglass"
                << Palette::wash(Palette::warning(), dark) << Palette::warning()
                << QString::fromUtf16(u"Reading \u2014 show what she's looking at");
            // Once the work is over the spinner gives way to a symbol. Indicator, pill and fill
            // then share one colour, success here and danger for a failure.
            QTest::addRow("ready %s", a) << S::ready << dark << false << "checkmark.circle" << Palette::success()
                                         << "checkmark.seal" << Palette::wash(Palette::success(), dark)
                                         << Palette::success() << read;
            QTest::addRow("failed %s", a)
                << S::failed << dark << false << "exclamationmark.triangle" << Palette::danger()
                << "exclamationmark.triangle" << Palette::wash(Palette::danger(), dark) << Palette::danger() << read;
        }
    }
    void chipLooks()
    {
        QFETCH(IntakeChip::Status, status);
        QFETCH(bool, dark);
        QFETCH(bool, spinner);
        QFETCH(QString, indicator);
        QFETCH(QColor, indicatorColour);
        QFETCH(QString, pill);
        QFETCH(QColor, fill);
        QFETCH(QColor, foreground);
        QFETCH(QString, label);
        // One call gives the whole look, and the fields are compared one by one so that a failure
        // names the field that is wrong.
        const intake::ChipLook look = intake::chipLook(status, dark);
        QCOMPARE(look.spinner, spinner);
        QCOMPARE(look.indicatorSymbol, indicator);
        QCOMPARE(look.indicatorColour, indicatorColour);
        QCOMPARE(look.pillSymbol, pill);
        QCOMPARE(look.pillFill, fill);
        QCOMPARE(look.pillForeground, foreground);
        QCOMPARE(look.reasoningLabel, label);
    }

    void chipExpansion()
    {
        using S = IntakeChip::Status;
        // The result has three outcomes: an empty optional while uploading, whatever the flag; the
        // flag itself while reading; and false once the document is ready or has failed. A caller
        // must keep an empty result apart from false.
        QCOMPARE(intake::expansion(S::uploading, true), std::nullopt);
        QCOMPARE(intake::expansion(S::uploading, false), std::nullopt);
        QCOMPARE(intake::expansion(S::reading, true), std::optional(true));
        QCOMPARE(intake::expansion(S::reading, false), std::optional(false));
        // The flag is true here and the answer is still false, so the flag counts for nothing once
        // reading has ended.
        QCOMPARE(intake::expansion(S::ready, true), std::optional(false));
        QCOMPARE(intake::expansion(S::failed, true), std::optional(false));
        QVERIFY(intake::followsReasoning(S::reading));
        QVERIFY(!intake::followsReasoning(S::ready));

        // Names match by exact case, so "Reading" gives no status and is not taken for "reading".
        QCOMPARE(intake::statusFromName(u"reading"), std::optional(S::reading));
        QCOMPARE(intake::statusFromName(u"Reading"), std::nullopt);
        // Through the Composer object the status comes as a name, and the empty result becomes a
        // null variant. Calling toBool() on that would give false and hide the difference, hence
        // isNull().
        QVERIFY(Composer::instance()->chipExpansion("uploading", true).isNull());
        QCOMPARE(Composer::instance()->chipExpansion("reading", true).toBool(), true);
    }

    void chipTooltip()
    {
        QCOMPARE(intake::tooltip(QStringLiteral("File too large"), "Failed"), "File too large");
        QCOMPARE(intake::tooltip(std::nullopt, "Failed"), "Failed");
        // A null string counts as no message, just like an absent one, so the tooltip falls back
        // to the status text and is not left empty.
        QCOMPARE(intake::tooltip(QString(), "Failed"), "Failed");
        // The status text is put together from the fields: the underscore in "sale_deed" becomes a
        // space, and a count of 2 reads "2 parties".
        const IntakeChip ready{.status = IntakeChip::Status::ready, .documentType = "sale_deed", .partyCount = 2};
        QCOMPARE(intake::tooltip(std::nullopt, ready.statusText()),
                 QString::fromUtf16(u"Read \u00B7 sale deed \u00B7 2 parties"));
    }

    // --- The text editor's keys ----------------------------------------------------

    void editorKeys_data()
    {
        QTest::addColumn<int>("key");
        // Qt Test checks each value against its column's exact type. A single flag such as
        // Qt::ShiftModifier is an enumerator and not a set of flags, so the rows wrap it, and keys
        // are cast to int for the same reason.
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("composing");
        QTest::addColumn<editor::KeyAction>("action");
        using A = editor::KeyAction;
        const Qt::KeyboardModifiers none = Qt::NoModifier;
        QTest::newRow("Return") << int(Qt::Key_Return) << none << false << A::submit;
        // The keypad's Enter arrives with a modifier of its own. A check that accepts Enter only
        // when no modifier is set would stop it from submitting.
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << false
                                      << A::submit;
        QTest::newRow("Shift+Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false
                                      << A::newline;
        QTest::newRow("Alt+Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::AltModifier) << false
                                    << A::newline;
        // While an input method is composing, Return belongs to it, usually to accept the
        // suggested text. Submitting here would send a half-written word.
        QTest::newRow("Return while composing") << int(Qt::Key_Return) << none << true << A::none;
        QTest::newRow("Shift+Return while composing")
            << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier) << true << A::none;
        QTest::newRow("Tab") << int(Qt::Key_Tab) << none << false << A::focusNext;
        QTest::newRow("Shift+Tab") << int(Qt::Key_Tab) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false
                                   << A::focusPrevious;
        // Qt usually reports Shift+Tab as its own key, Backtab, so both forms must lead backwards.
        QTest::newRow("Backtab") << int(Qt::Key_Backtab) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false
                                 << A::focusPrevious;
        // With Control held, Tab is left to others, such as a shortcut for switching tabs, and
        // does not move the focus.
        QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << Qt::KeyboardModifiers(Qt::ControlModifier) << false << A::none;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << none << false << A::none;
        QTest::newRow("a letter") << int(Qt::Key_A) << none << false << A::none;
    }
    void editorKeys()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, composing);
        QFETCH(editor::KeyAction, action);
        QCOMPARE(editor::keyAction(key, modifiers, composing), action);
    }

    // --- The message bubble --------------------------------------------------------

    void bubbleItems_data()
    {
        QTest::addColumn<ChatMessage>("message");
        QTest::addColumn<QString>("shown");  // the items shown, in order

        const ToolCall call{.id = "t", .name = "unified_judgment_search", .rawName = "legal__unified_judgment_search"};
        const ClarifyingQuestionsBundle bundle{
            .questions = {ClarifyingQuestion{.id = "q", .question = "Which court?"}}};
        // One variable is reused for all rows. Assigning a fresh message clears the parts set so
        // far; where that line is missing, the row builds on the one before it.
        ChatMessage m = assistant();
        QTest::newRow("answer only") << m << "";
        m = assistant();
        m.thinking = {"Reading the section"};
        QTest::newRow("thinking alone") << m << "thinking dividerAboveAnswer";
        m = assistant();
        m.toolCalls = {call};
        QTest::newRow("tools alone") << m << "toolCalls dividerAboveAnswer";
        // The tool call from the previous row is still set. With both parts present a divider
        // between them appears, besides the one above the answer.
        m.thinking = {"Reading the section"};
        QTest::newRow("thinking and tools") << m << "thinking dividerAfterThinking toolCalls dividerAboveAnswer";
        m = assistant();
        // Progress that is present but empty brings the divider above the answer without a line of
        // its own, so presence and content are judged separately.
        m.liveProgress = QString();
        QTest::newRow("empty progress") << m << "dividerAboveAnswer";
        m.liveProgress = QStringLiteral("Searching judgments");
        QTest::newRow("progress") << m << "liveProgress dividerAboveAnswer";
        m = assistant();
        // Artifacts and verification bring no divider above the answer, unlike thinking, tools and
        // progress.
        m.artifacts = {ArtifactRef{.id = "a", .title = "Opinion", .kind = "markdown"}};
        m.verification = VerificationRun{.verificationId = "v", .status = "verifying"};
        QTest::newRow("artifacts and verification") << m << "artifacts verification";
        m = assistant();
        m.turnID = QStringLiteral("turn-1");
        QTest::newRow("turn id gives ratings") << m << "ratings";
        // Assigning a null string to the optional still gives it a value. The ratings depend on
        // that presence, not on the text in it.
        m.turnID = QString();
        QTest::newRow("an empty turn id is a turn id") << m << "ratings";
        m = assistant();
        m.clarifyingQuestions = bundle;
        QTest::newRow("live questions") << m << "clarifying";
        // The content type adds the summary to the questions still shown from the row before.
        m.contentType = QStringLiteral("clarifying_questions");
        QTest::newRow("questions from history") << m << "clarifying clarifyingSummary";
        // Dismissal outweighs the content type, which is still set: both the questions and their
        // summary go.
        m.clarifyingQuestions->dismissed = true;
        QTest::newRow("dismissed questions") << m << "";
        m = assistant();
        m.role = MessageRole::system;
        m.thinking = {"x"};
        QTest::newRow("system message uses the card") << m << "thinking dividerAboveAnswer";
    }
    void bubbleItems()
    {
        QFETCH(ChatMessage, message);
        QFETCH(QString, shown);
        const bubble::Items items = bubble::items(message);
        QStringList names;
        // Turns the flags into a line of names, so that one text comparison covers all of them and
        // a failure shows which item is missing or extra. The order is this list's own; the layout
        // of the bubble is not checked here.
        const std::pair<const char *, bool> order[] = {
            {"thinking", items.thinking},
            {"dividerAfterThinking", items.dividerAfterThinking},
            {"toolCalls", items.toolCalls},
            {"liveProgress", items.liveProgress},
            {"dividerAboveAnswer", items.dividerAboveAnswer},
            {"artifacts", items.artifacts},
            {"verification", items.verification},
            {"clarifying", items.clarifying},
            {"clarifyingSummary", items.clarifyingSummary},
            {"ratings", items.ratings},
        };
        for (const auto &[name, on] : order)
            if (on)
                names.append(QString::fromLatin1(name));
        QCOMPARE(names.join(' '), shown);
    }

    void answerText()
    {
        // The ellipsis needs both an empty content and a running stream. When the stream ends
        // empty, the text is empty too and no ellipsis is left behind.
        ChatMessage m = assistant(QString());
        m.isStreaming = true;
        QCOMPARE(m.answerText(), QString::fromUtf16(u"\u2026"));
        m.isStreaming = false;
        QCOMPARE(m.answerText(), QString());
        // Two spaces are content, so they are shown as they are, even while streaming.
        m.content = QStringLiteral("  ");
        m.isStreaming = true;
        QCOMPARE(m.answerText(), QStringLiteral("  "));

        // Both the role and the content type must fit: the same user message without the type, and
        // an assistant's message with it, show no summary.
        ChatMessage user{.role = MessageRole::user, .content = "x", .contentType = "clarifying_answers"};
        QVERIFY(bubble::showsAnswersSummary(user));
        user.contentType = std::nullopt;
        QVERIFY(!bubble::showsAnswersSummary(user));
        ChatMessage other = assistant();
        other.contentType = QStringLiteral("clarifying_answers");
        QVERIFY(!bubble::showsAnswersSummary(other));
    }

    void shortTime()
    {
        // The 30 seconds are there to be dropped: the expected minute is 41 and is not rounded up
        // to 42.
        const QDateTime at(QDate(2025, 3, 14), QTime(15, 41, 30));
        QCOMPARE(bubble::shortTime(at, QLocale(QLocale::English, QLocale::UnitedStates)), "3:41 PM");
        QCOMPARE(bubble::shortTime(at, QLocale(QLocale::German, QLocale::Germany)), "15:41");
        QCOMPARE(bubble::shortTime(at, QLocale::c()), "15:41");
        QCOMPARE(bubble::shortTime(at, QLocale(QLocale::English, QLocale::India)), "3:41 PM");
        // An invalid time gives an empty text, so a message without a time shows none.
        QCOMPARE(bubble::shortTime(QDateTime()), QString());
    }

    void ratingLooks_data()
    {
        QTest::addColumn<QString>("kind");
        // A variant can be left invalid, which lets the table say that there is no rating at all
        // and not just an empty one.
        QTest::addColumn<QVariant>("rating");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("name");
        QTest::newRow("up, rated up") << "up" << QVariant("up") << "hand.thumbsup.fill" << true << "Helpful";
        QTest::newRow("down, rated up") << "down" << QVariant("up") << "hand.thumbsdown" << false << "Not helpful";
        QTest::newRow("down, rated down")
            << "down" << QVariant("down") << "hand.thumbsdown.fill" << true << "Not helpful";
        QTest::newRow("up, no rating") << "up" << QVariant() << "hand.thumbsup" << false << "Helpful";
        // A rating that is neither up nor down looks just like none.
        QTest::newRow("up, unknown rating") << "up" << QVariant("meh") << "hand.thumbsup" << false << "Helpful";
    }
    void ratingLooks()
    {
        QFETCH(QString, kind);
        QFETCH(QVariant, rating);
        QFETCH(QString, symbol);
        QFETCH(bool, selected);
        QFETCH(QString, name);
        // Turns the invalid variant into an empty optional. Without the check it would become an
        // empty string, which is a rating of sorts.
        const std::optional<QString> value = rating.isValid() ? std::optional(rating.toString()) : std::nullopt;
        // Bold and highlight must both follow the selection, so one column feeds both fields.
        QCOMPARE(bubble::ratingLook(kind, value),
                 (bubble::ButtonLook{
                     .symbol = symbol, .semibold = selected, .highlighted = selected, .accessibleName = name}));
    }

    void readAloudLooks()
    {
        // Another message, or none, is being read.
        bubble::ReadAloudLook idle = bubble::readAloudLook("m1", std::nullopt, false, false);
        QCOMPARE(idle.active, false);
        QCOMPARE(idle.button.symbol, "speaker.wave.2");
        QCOMPARE(idle.button.accessibleName, "Read aloud");
        QCOMPARE(idle.scale, 1.0);
        // Audio is playing, but for m2. The whole look must equal the idle one, so playing alone
        // does not light up the button of another message.
        QCOMPARE(bubble::readAloudLook("m1", QStringLiteral("m2"), true, false), idle);

        const bubble::ReadAloudLook playing = bubble::readAloudLook("m1", QStringLiteral("m1"), true, false);
        QCOMPARE(playing.active, true);
        QCOMPARE(playing.waiting, false);
        // Filled in by position: the symbol, semibold, highlighted, then the accessible name,
        // which changes to say that pressing it now stops the reading.
        QCOMPARE(playing.button, (bubble::ButtonLook{"speaker.wave.2.fill", true, true, "Stop reading"}));
        QCOMPARE(playing.scale, 1.12);
        QCOMPARE(playing.opacity, 1.0);
        QCOMPARE(playing.pulsing, true);

        // Named as the one being read, but no audio yet: dimmed, still pulsing.
        const bubble::ReadAloudLook waiting = bubble::readAloudLook("m1", QStringLiteral("m1"), false, false);
        // Waiting means that the ids match while nothing plays yet. The pulse already runs, and
        // the opacity of 0.55 sets this state apart from playing.
        QCOMPARE(waiting.waiting, true);
        QCOMPARE(waiting.opacity, 0.55);
        QCOMPARE(waiting.pulsing, true);

        // Reduced motion: filled and highlighted, neither enlarged nor pulsing.
        const bubble::ReadAloudLook still = bubble::readAloudLook("m1", QStringLiteral("m1"), true, true);
        // Only the movement goes: the scale falls back from 1.12 to 1.0 and the pulse stops, while
        // the filled symbol still marks the message being read.
        QCOMPARE(still.button.symbol, "speaker.wave.2.fill");
        QCOMPARE(still.scale, 1.0);
        QCOMPARE(still.pulsing, false);
    }

    // Opening takes three things: a value of exactly the one byte "1", no preview shown yet, and
    // at least one artifact. Near misses such as "true", "01" or a trailing space count as off.
    void openArtifactSwitch_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("artifacts");
        QTest::addColumn<bool>("opens");
        QTest::newRow("1") << QByteArray("1") << false << 2 << true;
        QTest::newRow("1, preview already shown") << QByteArray("1") << true << 2 << false;
        QTest::newRow("1, no artifacts") << QByteArray("1") << false << 0 << false;
        QTest::newRow("true") << QByteArray("true") << false << 1 << false;
        QTest::newRow("01") << QByteArray("01") << false << 1 << false;
        QTest::newRow("1 with a space") << QByteArray("1 ") << false << 1 << false;
        QTest::newRow("absent") << QByteArray() << false << 1 << false;
    }
    void openArtifactSwitch()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, shown);
        QFETCH(int, artifacts);
        QFETCH(bool, opens);
        QCOMPARE(bubble::opensFirstArtifact(value, shown, artifacts), opens);
    }

    // Rows keep their place (and their items) while their keys stay.
    void keyedRows()
    {
        KeyedValueModel model;
        // Watches the model during the whole case and fails it if the signals do not fit the rows,
        // for example when an insertion is announced at the wrong place.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        model.setValues({filePart("a", 1), filePart("b", 2)});
        QCOMPARE(rowKeys(model), QStringList({"a", "b"}));
        // Two rows arrived but the signal came once, as one range. The later counts build on this
        // 1.
        QCOMPARE(inserted.count(), 1);  // the first fill, as one edit

        // One value changed: one row changed, nothing inserted or removed.
        model.setValues({filePart("a", 1), filePart("b", 3)});
        QCOMPARE(changed.count(), 1);
        // The signal's first argument is the index where the change begins, so this checks that
        // row 1 was named and not the unchanged row 0.
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
        QCOMPARE(inserted.count(), 1);

        // The same values: no signal.
        model.setValues({filePart("a", 1), filePart("b", 3)});
        // Equal values must be recognised, or every update of a streaming message would redraw
        // rows that did not change.
        QCOMPARE(changed.count(), 1);

        // Insert in the middle, move, remove.
        model.setValues({filePart("c", 5), filePart("a", 1), filePart("x", 9), filePart("b", 3)});
        QCOMPARE(rowKeys(model), QStringList({"c", "a", "x", "b"}));
        // Three changes at once: a and x go, b moves ahead of c, and c's value changes from 5 to
        // 6. The order and the new size are checked separately.
        model.setValues({filePart("b", 3), filePart("c", 6)});
        QCOMPARE(rowKeys(model), QStringList({"b", "c"}));
        QCOMPARE(fileSizeAt(model, 1), 6);
        // This also covers the move, since taking b out and putting it back would count as another
        // removal.
        QCOMPARE(removed.count(), 1);  // a and x, next to each other: one edit

        // A key given twice keeps its first value.
        model.setValues({filePart("b", 3), filePart("b", 4)});
        // Two rows with one key could not be told apart at the next update, so the second is
        // dropped, value and all: the size stays 3, not 4.
        QCOMPARE(rowKeys(model), QStringList({"b"}));
        QCOMPARE(fileSizeAt(model, 0), 3);
        // Each part reads as its own type, under its own role.
        model.setValues({{"r", DelegateRun{.id = "r", .label = "Check the lease"}}, filePart("f", 7)});
        QCOMPARE(model.data(model.index(0, 0), KeyedValueModel::RunRole).value<DelegateRun>().label,
                 QStringLiteral("Check the lease"));
        QCOMPARE(fileSizeAt(model, 1), 7);
        model.setValues({});
        QCOMPARE(model.rowCount(), 0);
        // A reset would satisfy every check on the contents above, but a view would then rebuild
        // all its items and lose their state. The count covers the whole sequence.
        QCOMPARE(resets.count(), 0);
    }

    // While an answer streams, the bubble reports only the answer's change.
    void bubbleReportsOnlyWhatChanged()
    {
        MessageBubble view;
        ChatMessage m = assistant(QString());
        m.isStreaming = true;
        m.thinking = {"Reading"};
        m.toolCalls = {ToolCall{.id = "t", .name = "n", .rawName = "r"}};
        m.delegateRuns = {DelegateRun{.id = "d1", .label = "Check limitation"}};
        // The first fill happens before any spy exists, so the counts below start from a bubble
        // that already shows something.
        view.setMessage(m);
        QCOMPARE(view.answerText(), QString::fromUtf16(u"\u2026"));
        QCOMPARE(view.delegateRuns()->rowCount(), 1);

        QSignalSpy answer(&view, &MessageBubble::answerTextChanged);
        QSignalSpy thinking(&view, &MessageBubble::thinkingChanged);
        QSignalSpy tools(&view, &MessageBubble::toolCallsChanged);
        QSignalSpy items(&view, &MessageBubble::itemsChanged);
        QSignalSpy identity(&view, &MessageBubble::identityChanged);
        // This spy holds on to the model returned now. The row checks below rely on the bubble
        // updating that same model and not replacing it.
        QSignalSpy runsChanged(view.delegateRuns(), &QAbstractItemModel::dataChanged);
        QSignalSpy runsInserted(view.delegateRuns(), &QAbstractItemModel::rowsInserted);

        m.content = QStringLiteral("**Anticipatory bail**");
        view.setMessage(m);
        m.content += QStringLiteral(" is governed by Section 482 BNSS.");
        view.setMessage(m);
        // One signal for each update: the ellipsis gives way to the first words, then the text
        // grows. Thinking and tools were passed in again unchanged and stay silent.
        QCOMPARE(answer.count(), 2);
        QCOMPARE(thinking.count(), 0);
        QCOMPARE(tools.count(), 0);
        QCOMPARE(items.count(), 0);
        QCOMPARE(identity.count(), 0);

        // A delegated run's status changes in its row.
        m.delegateRuns[0].status = ToolStatus::completed;
        view.setMessage(m);
        QCOMPARE(runsChanged.count(), 1);
        QCOMPARE(runsInserted.count(), 0);

        // The same message again: nothing at all.
        QSignalSpy any(&view, &MessageBubble::messageChanged);
        view.setMessage(m);
        QCOMPARE(any.count(), 0);

        m.turnID = QStringLiteral("turn-1");
        view.setMessage(m);
        QCOMPARE(identity.count(), 1);
        // The turn id touches two things: the message's identity and, by bringing in the ratings,
        // the set of items shown. A count of 1 also proves that no earlier step reported the
        // items.
        QCOMPARE(items.count(), 1);
        QVERIFY(view.showsRatings());
    }

    // On a system that sends no phases, turns close together are one swipe,
    // whose main direction so far decides for each turn; a gap of
    // kPhaselessGapMs or more by the events' timestamps (or a timestamp that
    // goes back) starts another swipe, which its own first turn decides.
    void phaselessTurns_data()
    {
        QTest::addColumn<QList<QPointF>>("turns");  // each turn's pixels
        QTest::addColumn<QList<quint64>>("times");  // each turn's timestamp
        QTest::addColumn<QList<bool>>("sideways");  // whether each turn scrolls the table
        const quint64 gap = tablewheel::kPhaselessGapMs;
        // A vertical swipe whose fingers drift: four of its twelve turns go
        // more sideways than up taken alone.
        const QList<QPointF> drifting{{1, 12}, {2, 10}, {6, 3}, {1, 12}, {7, 2}, {0, 14},
                                      {5, 4},  {1, 9},  {8, 1}, {0, 8},  {2, 6}, {1, 5}};
        QList<quint64> every16;
        for (int i = 0; i < drifting.size(); ++i)
            every16.append(1000 + quint64(i) * 16);
        QTest::newRow("a drifting vertical swipe") << drifting << every16 << QList<bool>(drifting.size(), false);
        // Spaces the same turns one millisecond under the gap, the longest pause that must still
        // count as one swipe.
        QList<quint64> justUnderGap;
        for (int i = 0; i < drifting.size(); ++i)
            justUnderGap.append(1000 + quint64(i) * (gap - 1));
        QTest::newRow("a slow drifting vertical swipe")
            << drifting << justUnderGap << QList<bool>(drifting.size(), false);
        // The third turn is (-2, 6), more up than sideways, but the sum is then (-24, 9), so the
        // table keeps it. The last turn moves the table by 0 and is still the table's.
        QTest::newRow("a sideways swipe that drifts up")
            << QList<QPointF>{{-12, 1}, {-10, 2}, {-2, 6}, {-9, 0}, {0, 3}} << QList<quint64>{0, 16, 32, 48, 64}
            << QList<bool>{true, true, true, true, true};
        // Each pause is at least a full gap, so every turn starts anew. Added together, the second
        // would be (9, 14) and would go to the conversation.
        QTest::newRow("turns a gap apart decide alone")
            << QList<QPointF>{{0, 12}, {9, 2}, {0, 12}, {-9, 3}} << QList<quint64>{0, gap, 2 * gap, 3 * gap + 1}
            << QList<bool>{false, true, false, true};
        // The pause before the third turn is exactly the gap, which already ends the swipe. The
        // new one then adds up to (10, 1) and (20, 2); with the old movement still in it, the
        // third turn would give (10, 25).
        QTest::newRow("a new swipe after a pause")
            << QList<QPointF>{{0, 12}, {0, 12}, {10, 1}, {10, 1}} << QList<quint64>{0, 16, 16 + gap, 32 + gap}
            << QList<bool>{false, false, true, true};
        // Timestamps are unsigned, so 480 less 500 is not -20. A step back has to count as a new
        // swipe, or (9, 2) would be added to (0, 12) and lose.
        QTest::newRow("a timestamp that goes back")
            << QList<QPointF>{{0, 12}, {9, 2}} << QList<quint64>{500, 480} << QList<bool>{false, true};
        // The notch comes only 16 ms after the first turn and still ends the swipe. Otherwise the
        // third turn would be judged as (9, 14) and go to the conversation.
        QTest::newRow("a mouse's notch between touchpad turns")
            << QList<QPointF>{{0, 12}, {}, {9, 2}} << QList<quint64>{0, 16, 32} << QList<bool>{false, false, true};
    }
    void phaselessTurns()
    {
        QFETCH(QList<QPointF>, turns);
        QFETCH(QList<quint64>, times);
        QFETCH(QList<bool>, sideways);
        tablewheel::Swipe swipe;
        for (qsizetype i = 0; i < turns.size(); ++i) {
            // A mouse's notch (no pixels) goes up.
            const QPointF angle = turns[i].isNull() ? QPointF(0, 120) : turns[i] * 2;
            // Must come before the question of who scrolls, because the sum has to include the
            // turn being judged. A swipe's first turn would otherwise be judged on an empty or
            // outdated sum.
            swipe = tablewheel::swipeSoFar(swipe, turns[i], Qt::NoScrollPhase, times[i]);
            const std::optional<double> moved =
                tablewheel::sidewaysScroll(swipe.moved, turns[i], angle, Qt::NoModifier);
            // The message names the turn's index, since the row's name alone does not say which
            // turn of the swipe went wrong.
            QVERIFY2(moved.has_value() == sideways[i], qPrintable(QStringLiteral("turn %1").arg(i)));
            if (moved)
                QCOMPARE(*moved, turns[i].x());
        }
    }
};

// Starts the tests with a QCoreApplication and no graphical one, so they run without a display.
// New cases must therefore keep clear of windows and of other things that need a QGuiApplication.
QTEST_GUILESS_MAIN(ChatLogicTest)
#include "tst_chatlogic.moc"
