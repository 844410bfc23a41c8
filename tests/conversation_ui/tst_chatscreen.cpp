// The main road, end to end and offscreen: the whole main window against the
// stand-in's demo account. Sign in through the sign-in screen, type a question
// into the chat and press Return; the scripted turn streams in over the real
// event stream, and the message shows its thinking, tool calls, progress, the
// markdown answer, the artifact and the verification. A gallery slot (left out
// of CTest) saves the conversation in both appearances.

#include "appstate.h"
#include "blocks.h"
#include "demoservice.h"
#include "gallerymain.h"
#include "keychain.h"
#include "palette.h"
#include "preferences.h"
#include "qmlharness.h"
#include "shellmodule.h"
#include "standinfixture.h"
#include "storedsession.h"
#include "testenv.h"

#include <QFont>
#include <QGuiApplication>
#include <QQuickItem>
#include <QSet>
#include <QTest>

#include <functional>
#include <limits>
#include <memory>

namespace {

// The last assistant card in the list: the one lowest on screen.
QQuickItem *lastCard(QQuickItem *list)
{
    // Stays null when the list holds no visible card, as at the start of a turn. shownIn() accepts
    // that null, so both can be polled before the answer exists.
    QQuickItem *card = nullptr;
    // Starting at minus infinity lets a card scrolled above the top of the scene count too: one at
    // y = -300 still beats the start value, where a start of 0 would lose it.
    double lowest = -std::numeric_limits<double>::infinity();
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (item->objectName() == QLatin1String("chat.bubble.card") && item->isVisible()) {
            // Each card's y is relative to its own parent, so the heights can only be compared
            // once they are mapped to the scene.
            const double y = item->mapToScene(QPointF()).y();
            if (y > lowest) {
                lowest = y;
                card = item;
            }
        }
        const auto children = item->childItems();
        for (QQuickItem *child : children)
            walk(child);
    };
    walk(list);
    return card;
}

// False for a null card, for an item that is not there and for one that is hidden. QQuickItem's
// isVisible() takes the parents into account, so a block inside a hidden parent does not count as
// shown.
bool shownIn(QQuickItem *card, const char *name)
{
    QQuickItem *item = card ? findItem(card, QString::fromLatin1(name)) : nullptr;
    return item && item->isVisible();
}

}  // namespace

// Qt Test runs the slots in the order they are declared, and here they share one window, one
// account and one conversation. signIn() has to come first, everyBlock() adds to the conversation
// that questionToAnswer() began, and the gallery pictures what both left behind.
class ChatScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinFixture> server;
    // Holds a plain pointer to the server, so the server has to outlive it. Members are destroyed
    // in reverse order of declaration, which gives the same order as cleanupTestCase().
    std::unique_ptr<DemoService> demo;
    std::unique_ptr<AppState> app;
    std::unique_ptr<QmlHarness> harness;

    // Searches through the harness first and then from the window's content item. The result is
    // null when neither has the item, so callers wait for an item with QTRY_VERIFY before they use
    // one that may not be there yet.
    QQuickItem *find(const char *name) const
    {
        QQuickItem *item = harness->find(QString::fromLatin1(name));
        return item ? item : findItem(harness->window()->contentItem(), QString::fromLatin1(name));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(testenv::isolated());
        // A value is saved and read back to learn whether the keychain works here. If nothing
        // comes back, QSKIP in this slot skips the whole class instead of failing it.
        QCoro::waitFor(Keychain::save(QStringLiteral("probe"), QStringLiteral("probe")));
        if (!QCoro::waitFor(Keychain::load(QStringLiteral("probe"))))
            QSKIP("no Secret Service: run through tools/test.sh");
        QCoro::waitFor(Keychain::remove(QStringLiteral("probe")));

        QGuiApplication::setFont(QFont(QStringLiteral("Inter")));
        Blocks::instance()->setReduceMotion(true);  // still pictures
        Palette::instance()->setAppearance(QStringLiteral("light"));
        testenv::resetConfig();
        // Both variables are cleared before AppState is made, so values from the shell that
        // started the test cannot change which screen it meets.
        qunsetenv("CORVANTA_DEV_BYPASS_AUTH");
        qunsetenv("CORVANTA_START_SCREEN");
        storedsession::clear();

        server = std::make_unique<StandinFixture>();
        demo = std::make_unique<DemoService>(server.get(), QDir(QStringLiteral(CORVANTA_STANDIN_SCRIPTS)));
        demo->setPace(0.3);
        server->makeAppService();
        // Preferences is a single shared object, so it is read again now that the configuration
        // has been reset and the server is set up.
        Preferences::instance()->reload();

        app = std::make_unique<AppState>(nullptr);
        // The instance is set and the shell modules are installed before the window loads, because
        // QML resolves its imports and first evaluates its bindings during load().
        AppState::setInstance(app.get());
        harness = std::make_unique<QmlHarness>();
        installShellModules(harness->engine());
        QVERIFY2(harness->load(QUrl(QStringLiteral("qrc:/Corvanta/AppShell/qml/MainWindow.qml"))),
                 qPrintable(harness->errors()));
    }

    void cleanupTestCase()
    {
        // The window goes first, while the objects its bindings read still exist. Signing out
        // comes next, while the server is still there to talk to.
        harness.reset();
        // app is still null when initTestCase() skipped or failed before making it, and this slot
        // runs even then.
        if (app && app->auth()->isAuthenticated())
            QCoro::waitFor(app->auth()->signOut());
        // Cleared before the object is deleted, so the global instance never points at a destroyed
        // AppState.
        AppState::setInstance(nullptr);
        app.reset();
        demo.reset();
        server.reset();
        storedsession::clear();
    }

    void signIn()
    {
        QTRY_VERIFY(find("login.email"));
        harness->click(find("login.email"));
        harness->type(QString::fromLatin1(DemoService::kEmail));
        harness->click(find("login.password"));
        harness->type(QString::fromLatin1(DemoService::kPassword));
        harness->key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(find("screen.chat"), 10000);
        QVERIFY(app->auth()->isAuthenticated());
        // The composer can send once the event stream is connected.
        QTRY_VERIFY_WITH_TIMEOUT(app->eventBus()->isConnected(), 10000);
        QTRY_VERIFY(find("chat.input")->isEnabled());
    }

    void questionToAnswer()
    {
        const QString question =
            QStringLiteral("Draft an opinion: is a two-year non-compete clause in an employment contract enforceable?");
        harness->click(find("chat.input"));
        harness->type(question);
        harness->key(Qt::Key_Return);
        QCOMPARE(find("screen.chat")->property("input").toString(), QString());

        // Watch the assistant's card while the turn streams in.
        QQuickItem *list = find("chat.messages");
        ActiveChatStore *store = app->activeChat();
        // Collects the blocks over all polls, because a block may be shown for only part of the
        // turn. The progress line is required here but is not in the list checked on the finished
        // message.
        QSet<QString> seen;
        const char *blocks[] = {"chat.bubble.thinking", "chat.bubble.toolCalls", "chat.bubble.progress",
                                "chat.bubble.artifacts", "chat.bubble.verification"};
        bool grabbedMidway = false;
        // The condition does work as well as testing: each poll records the visible blocks and
        // takes the midway picture once. An empty screenshot result leaves grabbedMidway false, so
        // the next poll tries again.
        const bool finished = QTest::qWaitFor(
            [&] {
                QQuickItem *card = lastCard(list);
                for (const char *name : blocks)
                    if (shownIn(card, name))
                        seen.insert(QString::fromLatin1(name));
                if (!grabbedMidway && shownIn(card, "chat.bubble.progress")) {
                    grabbedMidway = !harness->screenshot(QStringLiteral("chat-end-to-end-streaming")).isEmpty();
                }
                // The size is tested before last(), which must not be called on an empty list. The
                // turn counts as finished only when the text has stopped streaming and the
                // verification has also left its "verifying" state.
                return !store->isWorking() && store->messages().size() >= 2 && !store->messages().last().isStreaming &&
                       store->messages().last().verification &&
                       store->messages().last().verification->status != u"verifying";
            },
            60000);
        QVERIFY2(finished, "the scripted turn did not finish");
        harness->settle();

        QCOMPARE(store->messages().first().content, question);
        for (const char *name : blocks)
            QVERIFY2(seen.contains(QString::fromLatin1(name)), name);

        // The finished message: every block the turn produced, in its card.
        QQuickItem *card = lastCard(list);
        QVERIFY(card);
        for (const char *name : {"chat.bubble.thinking", "chat.bubble.toolCalls", "chat.bubble.answer",
                                 "chat.bubble.artifacts", "chat.bubble.verification", "chat.bubble.rateUp"})
            QVERIFY2(shownIn(card, name), name);
        QVERIFY(findItem(card, QStringLiteral("chat.bubble.answer"))->property("blockCount").toInt() > 0);
        QVERIFY(findItem(card, QStringLiteral("chat.tools.line.0")));
        QVERIFY(findItem(card, QStringLiteral("artifact.card")));
        QVERIFY(findItem(card, QStringLiteral("chat.delegate")));
        QQuickItem *verification = findItem(card, QStringLiteral("chat.verification.title"));
        QVERIFY(verification && !verification->property("text").toString().isEmpty());
        QVERIFY(store->messages().last().content.contains(QStringLiteral("Section 27")));
        // The conversation is now in the sidebar too.
        QTRY_VERIFY_WITH_TIMEOUT(!app->sessionList()->sessions().isEmpty(), 10000);
    }

    // The demo's SLP turn brings every block a message has, a shared document and
    // clarifying questions among them.
    void everyBlock()
    {
        ActiveChatStore *store = app->activeChat();
        // The conversation already has messages, so the wait is for two more, the question and its
        // answer: with 2 before, it needs at least 4. Without this count the previous answer could
        // be taken for the new one.
        const qsizetype before = store->messages().size();
        harness->click(find("chat.input"));
        harness->type(QStringLiteral("Prepare an SLP against the High Court's judgment in the second appeal"));
        harness->key(Qt::Key_Return);
        const bool finished = QTest::qWaitFor(
            [&] {
                return !store->isWorking() && store->messages().size() >= before + 2 &&
                       store->messages().last().clarifyingQuestions.has_value();
            },
            60000);
        QVERIFY2(finished, "the scripted turn did not finish");
        harness->settle();
        QQuickItem *list = find("chat.messages");
        QQuickItem *card = lastCard(list);
        QVERIFY(card);
        for (const char *name : {"chat.bubble.thinking", "chat.bubble.toolCalls", "chat.bubble.answer",
                                 "chat.bubble.artifacts", "chat.bubble.verification", "chat.bubble.clarifying"})
            QVERIFY2(shownIn(card, name), name);
        QVERIFY(findItem(card, QStringLiteral("chat.delegate")));
        QVERIFY(findItem(card, QStringLiteral("chat.file")));
        QVERIFY(findItem(card, QStringLiteral("chat.clarifying.wizard")));
        QVERIFY(!harness->screenshot(QStringLiteral("chat-end-to-end-every-block")).isEmpty());
    }

    void galleryChatEndToEnd_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    // For a person to look at: the whole conversation from its top.
    void galleryChatEndToEnd()
    {
        QFETCH(QString, appearance);
        Palette::instance()->setAppearance(appearance);
        // A ListView's origin can move away from 0 as its row heights become known, so the top is
        // worked out from it. With an origin of -300 and a top margin of 24, contentY becomes -324
        // and the margin is in the picture.
        QQuickItem *list = find("chat.messages");
        // From the top of the conversation.
        list->setProperty("contentY", list->property("originY").toDouble() - list->property("topMargin").toDouble());
        harness->settle();
        QVERIFY(!harness->screenshot(QStringLiteral("chat-end-to-end-%1").arg(appearance)).isEmpty());
    }
};

CORVANTA_TEST_MAIN_WITH_GALLERY(ChatScreenTest)
#include "tst_chatscreen.moc"
