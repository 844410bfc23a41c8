// The clarifying-questions wizard: its state object, and the card driven with
// the mouse and keyboard the way a person answers it.

#include "blockvalues.h"
#include "clarifyingwizard.h"
#include "conversationui.h"
#include "palette.h"
#include "qmlharness.h"

#include <QFont>
#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

namespace {

// Checks a questionnaire at two levels: first the state object on its own, called directly, then
// the QML card, driven by clicks and keys. Both levels draw their questions from the same small
// builders, and the tests read answers back by question id and option position. In either level a
// question must be answered before the primary button moves on, so the tests answer and advance in
// turn. Submitted answers are caught by a signal spy and decoded into typed responses for
// comparison. The card tests share one QML harness, which is built afresh before each test
// function and dropped after it.
ClarifyingQuestion single(const QString &id, QStringList options, bool allowOther = false)
{
    // Designated initialisers must follow the order in which the fields are declared; a field left
    // out keeps its default.
    return {.id = id,
            .question = "Which court is the matter before?",
            .type = "single_select",
            .options = std::move(options),
            .allowOther = allowOther};
}

// Differs from single() in its type string, which is what makes the wizard take ticks instead of
// one choice. The question's wording is the same for every id, so tests tell questions apart by id
// and options.
ClarifyingQuestion multi(const QString &id, QStringList options, bool allowOther = false)
{
    return {.id = id,
            .question = "Which reliefs should the notice seek?",
            .type = "multi_select",
            .options = std::move(options),
            .allowOther = allowOther};
}

// One bundle that takes a walk through each supported kind: a single choice with "Other", a
// multiple choice with "Other", and a single choice without it. Tests rely on this order and on
// the option positions, for example option 2 of "court" being Supreme Court.
ClarifyingQuestionsBundle threeQuestions()
{
    return {.questions = {single("court", {"District Court", "High Court", "Supreme Court"}, true),
                          multi("relief", {"Refund", "Interest", "Compensation"}, true),
                          single("urgency", {"This week", "This month"})},
            .context = "I need a few facts before drafting the legal notice."};
}

// Decodes the first argument of the spy's recorded emission number call. It serves the state
// object's signal and the card's alike, since a spy records arguments as variants. The emission
// must exist, so callers compare the spy's count first.
QList<ClarifyingQuestionResponse> responsesOf(const QSignalSpy &spy, int call = 0)
{
    return blockvalues::readList<ClarifyingQuestionResponse>(spy.at(call).at(0));
}

}  // namespace

// Slots that build a ClarifyingWizard themselves test the state alone; those named card go through
// load(). The helpers at the end are private but not slots, which keeps Qt Test from running them
// as tests.
class ClarifyingWizardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Font and palette are application-wide, so they are set once here, before init() builds
        // the first harness, and hold for every card and screenshot.
        QGuiApplication::setFont(QFont(QStringLiteral("Inter")));
        Palette::instance()->setAppearance(QStringLiteral("light"));
    }

    // The percentage is the finished share counting the current question, rounded down: 2 of 3 is
    // 66.67 and shows 66%, not 67%. The index column counts from 0, the text from 1.
    void progressHeader_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("percent");
        QTest::newRow("1 of 3") << 3 << 0 << "Question 1 of 3"
                                << "33%";
        QTest::newRow("2 of 3") << 3 << 1 << "Question 2 of 3"
                                << "66%";
        QTest::newRow("3 of 3") << 3 << 2 << "Question 3 of 3"
                                << "100%";
        QTest::newRow("1 of 5") << 5 << 0 << "Question 1 of 5"
                                << "20%";
        QTest::newRow("2 of 5") << 5 << 1 << "Question 2 of 5"
                                << "40%";
        QTest::newRow("1 of 1") << 1 << 0 << "Question 1 of 1"
                                << "100%";
    }
    // Reaches the wanted question by answering the ones before it, as there is no direct way used
    // here to set the position.
    void progressHeader()
    {
        QFETCH(int, count);
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(QString, percent);
        ClarifyingQuestionsBundle bundle;
        // Each question gets its own id, "0", "1" and so on, because answers are looked up by id.
        for (int i = 0; i < count; ++i)
            bundle.questions.append(single(QString::number(i), {"Yes", "No"}));
        ClarifyingWizard wizard;
        wizard.setBundle(bundle);
        // The choice has to come before primary(), which does nothing on an unanswered question.
        // For the row "2 of 5" the loop runs once and leaves index 1.
        for (int i = 0; i < index; ++i) {
            wizard.chooseOption(0);
            wizard.primary();
        }
        QCOMPARE(wizard.currentIndex(), index);
        QCOMPARE(wizard.progressText(), text);
        QCOMPARE(wizard.percentText(), percent);
        // progress() is the unrounded fraction, (1 + 1) / 5 = 0.4 for "2 of 5"; only percentText()
        // drops the remainder.
        QCOMPARE(wizard.progress(), double(index + 1) / count);
    }

    void singleSelect()
    {
        ClarifyingWizard wizard;
        wizard.setBundle({.questions = {single("court", {"District Court", "High Court"}, true)}});
        QCOMPARE(wizard.kind(), QStringLiteral("single"));
        QVERIFY(!wizard.isAnswered());
        QVERIFY(!wizard.primaryEnabled());

        wizard.chooseOption(1);
        QVERIFY(wizard.isAnswered());
        // One flag for each option, in the order of the bundle's options.
        QCOMPARE(wizard.optionChosen(), (QVariantList{false, true}));
        QVERIFY(!wizard.otherChosen());

        // "Other" drops the option and is unanswered until it has non-blank text.
        wizard.chooseOther();
        QCOMPARE(wizard.optionChosen(), (QVariantList{false, false}));
        QVERIFY(wizard.otherChosen());
        QVERIFY(!wizard.isAnswered());
        wizard.setOtherText(" \n\t ");
        QVERIFY(!wizard.isAnswered());
        wizard.setOtherText("Consumer Commission");
        QVERIFY(wizard.isAnswered());

        // Choosing "Other" again keeps the text; an option drops it for good.
        wizard.chooseOther();
        QCOMPARE(wizard.otherText(), QStringLiteral("Consumer Commission"));
        wizard.chooseOption(0);
        QVERIFY(!wizard.otherChosen());
        wizard.chooseOther();
        QCOMPARE(wizard.otherText(), QString());
        // "Other" chosen but still empty is recorded as an empty string, not as std::nullopt, so a
        // response can tell it from "Other" not being chosen. The option chosen earlier is gone
        // from the list.
        QCOMPARE(wizard.responses().value("court"), (ClarifyingQuestionResponse{"court", {}, QString()}));
    }

    // Ticks are independent here: "Other" and options can be on together, where a single choice
    // swaps one for the other.
    void multiSelect()
    {
        ClarifyingWizard wizard;
        wizard.setBundle({.questions = {multi("relief", {"A", "B", "C"}, true)}});
        QCOMPARE(wizard.kind(), QStringLiteral("multi"));

        // "Other" on and empty does not answer; one ticked option does.
        wizard.setOtherTicked(true);
        QVERIFY(wizard.otherChosen());
        QVERIFY(!wizard.isAnswered());
        wizard.setOptionTicked(2, true);
        wizard.setOptionTicked(0, true);
        wizard.setOptionTicked(0, true);  // ticking twice adds once
        QVERIFY(wizard.isAnswered());
        QCOMPARE(wizard.optionChosen(), (QVariantList{true, false, true}));
        // The response keeps the order of ticking, 2 then 0, giving C before A, while
        // optionChosen() above follows the order of the options. Code that compares responses must
        // not assume they are sorted.
        QCOMPARE(wizard.responses().value("relief").selected, (QStringList{"C", "A"}));

        // Turning "Other" off and on empties its text.
        wizard.setOtherText("Costs");
        wizard.setOtherTicked(false);
        // With "Other" off the response holds no text at all, so "Costs" cannot be sent along by
        // mistake.
        QCOMPARE(wizard.responses().value("relief").other, std::nullopt);
        wizard.setOtherTicked(true);
        QCOMPARE(wizard.otherText(), QString());

        wizard.setOptionTicked(2, false);
        wizard.setOptionTicked(0, false);
        // "Other" is still on at this point, with its text emptied, so taking the last option away
        // leaves nothing that counts as an answer.
        QVERIFY(!wizard.isAnswered());
    }

    void unsupportedAndOutOfRange()
    {
        ClarifyingWizard wizard;
        wizard.setBundle({.questions = {ClarifyingQuestion{.id = "q", .question = "Describe", .type = "free_text"}}});
        QCOMPARE(wizard.kind(), QStringLiteral("unsupported"));
        QCOMPARE(wizard.unsupportedText(), QStringLiteral("Unsupported question type: free_text"));
        // It can never be answered, whatever is called.
        wizard.chooseOther();
        wizard.setOtherText("anything");
        wizard.chooseOption(0);
        QVERIFY(!wizard.isAnswered());
        QVERIFY(!wizard.primaryEnabled());
        // The calls above leave no entry behind, not even an empty one, for a question of an
        // unsupported type.
        QVERIFY(wizard.responses().isEmpty());
        wizard.primary();
        QCOMPARE(wizard.currentIndex(), 0);

        // A bundle that shrinks under a living wizard shows no question.
        ClarifyingWizard moving;
        // Both earlier questions are answered on the way, which puts the wizard at index 2 before
        // the bundle changes.
        moving.setBundle(threeQuestions());
        moving.chooseOption(0);
        moving.primary();
        moving.setOptionTicked(0, true);
        moving.primary();
        QCOMPARE(moving.currentIndex(), 2);
        moving.setBundle({.questions = {single("court", {"X"})}});
        // The position stays at 2 while the bundle now has only index 0. The accessors have to
        // cope with that: kind() is empty and the primary button is off, rather than reading past
        // the list.
        QVERIFY(!moving.hasQuestion());
        QCOMPARE(moving.kind(), QString());
        QVERIFY(!moving.primaryEnabled());
        moving.back();
        // back() takes one step from the old position and does not jump into range: 2 becomes 1,
        // which is still past the only question.
        QCOMPARE(moving.currentIndex(), 1);
    }

    // Setting an equal bundle again (the store re-publishing the message) keeps
    // every answer and the position.
    void equalBundleKeepsState()
    {
        ClarifyingWizard wizard;
        QSignalSpy changed(&wizard, &ClarifyingWizard::bundleChanged);
        // The map is built anew for each call, so the second one is equal by value and not the
        // same object.
        wizard.setBundleValue(blockvalues::toMap(threeQuestions()));
        wizard.chooseOption(1);
        wizard.primary();
        wizard.setBundleValue(blockvalues::toMap(threeQuestions()));
        // The spy was there before the first bundle, so the one emission belongs to that bundle
        // and the equal one added none.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(wizard.currentIndex(), 1);
        QCOMPARE(wizard.responses().size(), 1);
    }

    void submitOnce()
    {
        ClarifyingWizard wizard;
        // With a turn id the wizard stays open after submitting, which the check on closed()
        // further down depends on.
        wizard.setTurnID("turn-7");
        wizard.setBundle(threeQuestions());
        QSignalSpy submitted(&wizard, &ClarifyingWizard::submitted);
        wizard.chooseOption(2);
        wizard.primary();
        wizard.setOptionTicked(1, true);
        wizard.primary();
        QVERIFY(wizard.isLast());
        QCOMPARE(wizard.primaryTitle(), QStringLiteral("Submit"));
        QCOMPARE(wizard.primaryIcon(), QStringLiteral("checkmark"));
        wizard.primary();  // unanswered: nothing
        QCOMPARE(submitted.count(), 0);
        wizard.chooseOption(0);
        // The first call submits; the second primary() and the direct submit() then find the
        // wizard already submitting and are ignored.
        wizard.primary();
        wizard.primary();
        wizard.submit();
        QCOMPARE(submitted.count(), 1);
        QVERIFY(wizard.submitting());
        QVERIFY(!wizard.primaryEnabled());
        QVERIFY(!wizard.closed());  // the store dismisses it
        // Responses come in the order of the questions. The positions chosen were 2, 1 and 0,
        // hence Supreme Court, Interest and This week.
        QCOMPARE(responsesOf(submitted), (QList<ClarifyingQuestionResponse>{
                                             {"court", {"Supreme Court"}, std::nullopt},
                                             {"relief", {"Interest"}, std::nullopt},
                                             {"urgency", {"This week"}, std::nullopt},
                                         }));
    }

    // Without a turn id no store can dismiss the questions: the wizard puts
    // itself away on Cancel and after Submit instead of staying dead.
    void withoutTurnIdClosesItself()
    {
        ClarifyingWizard cancelled;
        cancelled.setBundle(threeQuestions());
        QSignalSpy cancelSpy(&cancelled, &ClarifyingWizard::cancelled);
        cancelled.cancel();
        // The signal is still sent when the wizard closes itself, so a listener hears of the
        // cancel in either case.
        QCOMPARE(cancelSpy.count(), 1);
        QVERIFY(cancelled.closed());

        ClarifyingWizard withTurn;
        withTurn.setTurnID("t");
        withTurn.setBundle(threeQuestions());
        withTurn.cancel();
        QVERIFY(!withTurn.closed());

        ClarifyingWizard submitted;
        submitted.setBundle({.questions = {single("q", {"Yes"})}});
        submitted.chooseOption(0);
        // The only question is also the last, so this one call submits.
        submitted.primary();
        QVERIFY(submitted.submitting());
        QVERIFY(submitted.closed());
    }

    // --- the card, driven like a person ------------------------------------

    void init()
    {
        // Runs before every test function and data row, the state-only ones included. Assigning a
        // new harness destroys the old one, and with it the items that item() returned.
        m_harness = std::make_unique<QmlHarness>();
        // Must come before load(), whose source imports the module this sets up on the engine.
        installConversationUi(m_harness->engine());
    }
    void cleanup() { m_harness.reset(); }

    void cardWalkthrough()
    {
        QVERIFY2(load(threeQuestions(), "turn-1"), qPrintable(m_harness->errors()));
        // The card's signals are named by their signature because the root is reached as a plain
        // item, with no C++ class here to take a member pointer from.
        QSignalSpy submitted(m_harness->root(), SIGNAL(submitted(QVariant)));
        QSignalSpy cancelled(m_harness->root(), SIGNAL(cancelled()));

        // The context shows with the first question only; it is checked again as hidden on the
        // second.
        QVERIFY(item("chat.clarifying.context")->isVisible());
        QCOMPARE(text("chat.clarifying.progress"), QStringLiteral("Question 1 of 3"));
        QCOMPARE(text("chat.clarifying.percent"), QStringLiteral("33%"));
        QVERIFY(!item("chat.clarifying.back")->isVisible());
        QVERIFY(!item("chat.clarifying.primary")->isEnabled());
        QCOMPARE(item("chat.clarifying.primary")->property("text").toString(), QStringLiteral("Next"));
        m_harness->screenshot("wizard-single-select-unanswered");

        // "Other" with only spaces keeps Next disabled; real text enables it.
        m_harness->click(item("chat.clarifying.other"));
        QQuickItem *field = item("chat.clarifying.otherText");
        QVERIFY(field->isVisible());
        m_harness->click(field);
        m_harness->type("   ");
        QVERIFY(!item("chat.clarifying.primary")->isEnabled());
        m_harness->type("NCLT");
        QVERIFY(item("chat.clarifying.primary")->isEnabled());
        // Return in the field moves nowhere.
        m_harness->key(Qt::Key_Return);
        // Next is enabled by now, so a Return that reached it would show question 2 here.
        QCOMPARE(text("chat.clarifying.progress"), QStringLiteral("Question 1 of 3"));

        // An option drops the typed text; choosing "Other" again shows it empty.
        m_harness->click(item("chat.clarifying.option.1"));
        // The field is hidden and not destroyed, so the same pointer serves when "Other" is chosen
        // again.
        QVERIFY(!field->isVisible());
        m_harness->click(item("chat.clarifying.other"));
        QCOMPARE(field->property("text").toString(), QString());
        m_harness->click(item("chat.clarifying.option.1"));
        QVERIFY(item("chat.clarifying.primary")->isEnabled());

        m_harness->click(item("chat.clarifying.primary"));
        QCOMPARE(text("chat.clarifying.progress"), QStringLiteral("Question 2 of 3"));
        QVERIFY(!item("chat.clarifying.context")->isVisible());
        QVERIFY(item("chat.clarifying.back")->isVisible());

        // Multi select: tick C, then A, with "Other" on and typed.
        m_harness->click(item("chat.clarifying.option.2"));
        m_harness->click(item("chat.clarifying.option.0"));
        m_harness->click(item("chat.clarifying.other"));
        m_harness->click(item("chat.clarifying.otherText"));
        m_harness->type("Costs of the notice");
        m_harness->screenshot("wizard-multi-select-other");

        // Back keeps the answer; Next returns to the ticked boxes.
        m_harness->click(item("chat.clarifying.back"));
        QCOMPARE(text("chat.clarifying.progress"), QStringLiteral("Question 1 of 3"));
        QVERIFY(item("chat.clarifying.option.1")->property("chosen").toBool());
        m_harness->click(item("chat.clarifying.primary"));
        QVERIFY(item("chat.clarifying.option.2")->property("chosen").toBool());
        QVERIFY(item("chat.clarifying.option.0")->property("chosen").toBool());
        QVERIFY(!item("chat.clarifying.option.1")->property("chosen").toBool());

        m_harness->click(item("chat.clarifying.primary"));
        QCOMPARE(text("chat.clarifying.percent"), QStringLiteral("100%"));
        QCOMPARE(item("chat.clarifying.primary")->property("text").toString(), QStringLiteral("Submit"));
        // The last question starts unanswered, so Submit is off although both earlier ones have
        // answers.
        QVERIFY(!item("chat.clarifying.primary")->isEnabled());
        m_harness->click(item("chat.clarifying.option.0"));
        m_harness->screenshot("wizard-last-step");

        // A double click on Submit hands the answers over once.
        QQuickItem *primary = item("chat.clarifying.primary");
        // The point is worked out once, before the first click. The clicks then go to the window
        // at that spot, whatever the button's state has become in between.
        const QPoint centre = primary->mapToScene(QPointF(primary->width() / 2, primary->height() / 2)).toPoint();
        QTest::mouseClick(m_harness->window(), Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseClick(m_harness->window(), Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseDClick(m_harness->window(), Qt::LeftButton, Qt::NoModifier, centre);
        // Events are given time to run before the count, so that a second hand-over would be seen.
        m_harness->settle();
        QCOMPARE(submitted.count(), 1);
        QVERIFY(!primary->isEnabled());
        // The reliefs come in the order they were clicked, option 2 and then option 0, and
        // survived going back a question. The text typed for the court is absent, as choosing High
        // Court dropped it.
        QCOMPARE(responsesOf(submitted), (QList<ClarifyingQuestionResponse>{
                                             {"court", {"High Court"}, std::nullopt},
                                             {"relief", {"Compensation", "Refund"}, "Costs of the notice"},
                                             {"urgency", {"This week"}, std::nullopt},
                                         }));
        QVERIFY(m_harness->root()->isVisible());  // waits for the store to dismiss it

        // Cancel works at any step, even after Submit.
        m_harness->click(item("chat.clarifying.cancel"));
        QCOMPARE(cancelled.count(), 1);
    }

    void cardCancelWithoutTurnId()
    {
        // An empty turn id counts as none, so the card puts itself away on Cancel.
        QVERIFY2(load(threeQuestions(), ""), qPrintable(m_harness->errors()));
        QSignalSpy cancelled(m_harness->root(), SIGNAL(cancelled()));
        m_harness->click(item("chat.clarifying.cancel"));
        QCOMPARE(cancelled.count(), 1);
        QVERIFY(!m_harness->root()->isVisible());
        // The closed card gives up its height as well as its visibility, so a layout that goes by
        // implicit height keeps no gap for it.
        QCOMPARE(m_harness->root()->implicitHeight(), 0.0);
    }

    void cardUnsupportedAndEmpty()
    {
        const ClarifyingQuestionsBundle bundle{
            .questions = {ClarifyingQuestion{.id = "q", .question = "Describe the dispute", .type = "free_text"}}};
        QVERIFY2(load(bundle, "t"), qPrintable(m_harness->errors()));
        QVERIFY(item("chat.clarifying.unsupported")->isVisible());
        QCOMPARE(text("chat.clarifying.unsupported"), QStringLiteral("Unsupported question type: free_text"));
        QVERIFY(!item("chat.clarifying.primary")->isEnabled());
        // This bundle carries no context, so its line stays hidden even on the first question.
        QVERIFY(!item("chat.clarifying.context")->isVisible());

        // Called by hand to get a fresh harness for a second card in the same test; items fetched
        // above must not be used after this.
        init();
        QVERIFY2(load(ClarifyingQuestionsBundle{.context = "ctx"}, "t"), qPrintable(m_harness->errors()));
        // A context alone does not show the card: without questions the whole of it is hidden.
        QVERIFY(!m_harness->root()->isVisible());
    }

private:
    // Makes the card with its bundle and turn id as starting properties, in a window as wide as
    // the card. Returns false when loading fails, and callers then print the harness's errors.
    bool load(const ClarifyingQuestionsBundle &bundle, const QString &turnID)
    {
        return m_harness->loadSource(
            "import Corvanta.ConversationUi\n"
            "ClarifyingQuestionsWizard { width: 560 }\n",
            {{"bundle", QVariant::fromValue(bundle)}, {"turnID", turnID}}, QSize(560, 480));
    }
    // Aborts the run when the name is not found. QVERIFY cannot be used in a function that returns
    // a value, and stopping here lets callers use the result without checking for null.
    QQuickItem *item(const char *name)
    {
        QQuickItem *found = findItem(m_harness->window()->contentItem(), QString::fromLatin1(name));
        if (!found)
            qFatal("no item %s", name);
        return found;
    }
    // A misspelt item name aborts in item(), but an item without a text property reads as an empty
    // string.
    QString text(const char *name) { return item(name)->property("text").toString(); }

    // Set by init() and emptied by cleanup(), so it is null outside a running test.
    std::unique_ptr<QmlHarness> m_harness;
};

// Supplies main() with the application object and runs the slots. The moc output is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ClarifyingWizardTest)
#include "tst_clarifyingwizard.moc"
