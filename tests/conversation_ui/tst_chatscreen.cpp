// The main road, end to end and offscreen: sign in to the stand-in's demo
// account, type a question into the chat screen and press Return; the scripted
// turn streams in over the real event stream, and the message shows its
// thinking, tool calls, progress, the markdown answer, the artifact and the
// verification. Screenshots of the finished conversation in both appearances.

#include "activechatstore.h"
#include "apiclient.h"
#include "authstore.h"
#include "blocks.h"
#include "conversationui.h"
#include "demoservice.h"
#include "eventbus.h"
#include "eventtransformer.h"
#include "palette.h"
#include "qmlharness.h"
#include "sessionwiring.h"
#include "standinserver.h"
#include "testenv.h"

#include <QCoroTask>
#include <QFont>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>

#include <memory>

namespace {

constexpr const char *kChatScreen =
    "import QtQuick\n"
    "import Corvanta.Kit\n"
    "import Corvanta.ConversationUi\n"
    "Item {\n"
    "    required property QtObject chat\n"
    "    property alias eventBus: view.eventBus\n"
    "    property alias messageList: view.messageList\n"
    "    WindowBackground { anchors.fill: parent }\n"
    "    ChatView { id: view; anchors.fill: parent; chat: parent.chat }\n"
    "}\n";

QQuickItem *findItem(QQuickItem *from, const QString &name)
{
    if (from->objectName() == name)
        return from;
    const auto children = from->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

// The assistant's bubble: the last card in the list.
QQuickItem *lastCard(QQuickItem *list)
{
    QQuickItem *card = nullptr;
    double bottom = -1;
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (item->objectName() == QLatin1String("chat.bubble.card") && item->isVisible()) {
            const double y = item->mapToScene(QPointF()).y();
            if (y > bottom) {
                bottom = y;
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

bool shownIn(QQuickItem *card, const char *name)
{
    QQuickItem *item = card ? findItem(card, QString::fromLatin1(name)) : nullptr;
    return item && item->isVisible();
}

}  // namespace

class ChatScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<standin::Server> server;
    std::unique_ptr<DemoService> demo;
    std::unique_ptr<APIClient> api;
    std::unique_ptr<AuthStore> auth;
    std::unique_ptr<EventBus> bus;
    std::unique_ptr<EventTransformer> transformer;
    std::unique_ptr<ActiveChatStore> store;
    std::unique_ptr<QmlHarness> harness;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(testenv::isolated());
        QGuiApplication::setFont(QFont(QStringLiteral("Inter")));
        Blocks::instance()->setReduceMotion(true);  // still pictures
        Palette::instance()->setAppearance(QStringLiteral("light"));
        testenv::resetConfig();

        server = std::make_unique<standin::Server>();
        QVERIFY(server->listen());
        demo = std::make_unique<DemoService>(server.get(), QDir(QStringLiteral(CORVANTA_STANDIN_SCRIPTS)));
        demo->setPace(0.3);

        // Signed in as the app signs in: the auth store's tokens are the client's.
        api = std::make_unique<APIClient>(server->baseUrl());
        auth = std::make_unique<AuthStore>(*api);
        connectSession(*api, auth.get());
        QCoro::waitFor(
            auth->login(QString::fromLatin1(DemoService::kEmail), QString::fromLatin1(DemoService::kPassword)));
        QVERIFY2(auth->isAuthenticated(), qPrintable(auth->lastError().value_or(QString())));

        bus = std::make_unique<EventBus>(server->baseUrl(), [this] { return auth->currentTokens(); });
        transformer = std::make_unique<EventTransformer>(*bus);
        store = std::make_unique<ActiveChatStore>(api.get(), transformer.get());
        store->setCompletionSoundPlayer([] {});
        auth->setOnSignOut([this] { bus->disconnect(); });
        bus->connect();
        QVERIFY(QTest::qWaitFor([&] { return bus->isConnected(); }, 10000));

        harness = std::make_unique<QmlHarness>();
        installConversationUi(harness->engine());
        QVERIFY2(harness->loadSource(kChatScreen,
                                     {{"chat", QVariant::fromValue<QObject *>(store.get())},
                                      {"eventBus", QVariant::fromValue<QObject *>(bus.get())}},
                                     QSize(1100, 1400)),
                 qPrintable(harness->errors()));
    }

    void cleanupTestCase()
    {
        harness.reset();
        if (auth)
            QCoro::waitFor(auth->signOut());
        store.reset();
        transformer.reset();
        bus.reset();
        auth.reset();
        api.reset();
        demo.reset();
        server.reset();
    }

    void questionToAnswer()
    {
        const QString question =
            QStringLiteral("Draft an opinion: is a two-year non-compete clause in an employment contract enforceable?");
        harness->click(harness->find(QStringLiteral("chat.input")));
        harness->type(question);
        harness->key(Qt::Key_Return);
        QCOMPARE(harness->root()->findChild<QQuickItem *>(QStringLiteral("screen.chat"))->property("input").toString(),
                 QString());

        // Watch the assistant's card while the turn streams in.
        QQuickItem *list = harness->find(QStringLiteral("chat.messages"));
        QSet<QString> seen;
        const char *blocks[] = {"chat.bubble.thinking", "chat.bubble.toolCalls", "chat.bubble.progress",
                                "chat.bubble.artifacts", "chat.bubble.verification"};
        int answerBlocks = 0;
        const bool finished = QTest::qWaitFor(
            [&] {
                QQuickItem *card = lastCard(list);
                for (const char *name : blocks)
                    if (shownIn(card, name))
                        seen.insert(QString::fromLatin1(name));
                if (card)
                    if (QQuickItem *answer = findItem(card, QStringLiteral("chat.bubble.answer")))
                        answerBlocks = answer->property("blockCount").toInt();
                return !store->isWorking() && store->messages().size() >= 2 && !store->messages().last().isStreaming &&
                       store->messages().last().verification &&
                       store->messages().last().verification->status != u"verifying";
            },
            60000);
        QVERIFY2(finished, "the scripted turn did not finish");
        harness->settle(300);

        QCOMPARE(store->messages().first().content, question);
        for (const char *name : blocks)
            QVERIFY2(seen.contains(QString::fromLatin1(name)), name);

        // The finished message: every block the turn produced, in its card.
        QQuickItem *card = lastCard(list);
        QVERIFY(card);
        for (const char *name : {"chat.bubble.thinking", "chat.bubble.toolCalls", "chat.bubble.answer",
                                 "chat.bubble.artifacts", "chat.bubble.verification", "chat.bubble.rateUp"})
            QVERIFY2(shownIn(card, name), name);
        QVERIFY(answerBlocks > 0);
        QVERIFY(findItem(card, QStringLiteral("chat.tools.line.0")));
        QVERIFY(findItem(card, QStringLiteral("artifact.card")));
        QQuickItem *verification = findItem(card, QStringLiteral("chat.verification.title"));
        QVERIFY(verification);
        QVERIFY(!verification->property("text").toString().isEmpty());
        QVERIFY(findItem(card, QStringLiteral("chat.delegate")));
        const QString answer = store->messages().last().content;
        QVERIFY(answer.contains(QStringLiteral("Section 27")));
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void screenshots()
    {
        QFETCH(QString, appearance);
        Palette::instance()->setAppearance(appearance);
        QQuickItem *list = harness->find(QStringLiteral("chat.messages"));
        // From the top of the conversation.
        list->setProperty("contentY", list->property("originY").toDouble() - list->property("topMargin").toDouble());
        harness->settle(300);
        QVERIFY(!harness->screenshot(QStringLiteral("chat-end-to-end-%1").arg(appearance)).isEmpty());
    }
};

QTEST_MAIN(ChatScreenTest)
#include "tst_chatscreen.moc"
