#pragma once

// The chat screen on the application's window background, with the real chat
// store on an event bus to the stand-in on loopback, all made fresh for each
// test. A test class derives from chatscreen::Fixture and calls start() and
// finish() from its init() and cleanup().

#include "activechatstore.h"
#include "chatsamples.h"
#include "conversationui.h"
#include "eventbus.h"
#include "eventtransformer.h"
#include "palette.h"
#include "qmlharness.h"
#include "standinfixture.h"
#include "testenv.h"

#include <QSize>
#include <QTest>

#include <memory>

namespace chatscreen {

// The screen, its view's parts reachable from the root.
inline constexpr const char *kScreen =
    "import QtQuick\n"
    "import Corvanta.Kit\n"
    "import Corvanta.ConversationUi\n"
    "Item {\n"
    "    required property QtObject chat\n"
    "    property alias eventBus: view.eventBus\n"
    "    property alias view: view\n"
    "    property alias ovia: view.ovia\n"
    "    property alias input: view.input\n"
    "    property alias inputFocused: view.inputFocused\n"
    "    property alias following: view.following\n"
    "    property alias messageList: view.messageList\n"
    "    WindowBackground { anchors.fill: parent }\n"
    "    ChatView { id: view; anchors.fill: parent; chat: parent.chat }\n"
    "}\n";

// A conversation of `count` messages: questions and the sample answer in turn.
inline QList<ChatMessage> sampleConversation(int count)
{
    QList<ChatMessage> messages;
    for (int i = 0; i < count; ++i)
        messages.append(i % 2 == 0
                            ? chatsamples::question(QStringLiteral("u%1").arg(i), QStringLiteral("Question %1").arg(i))
                            : ChatMessage{.id = QStringLiteral("a%1").arg(i),
                                          .role = MessageRole::assistant,
                                          .content = chatsamples::kAnswer,
                                          .createdAt = chatsamples::at(15, 43)});
    return messages;
}

struct Fixture {
    std::unique_ptr<StandinFixture> server;
    std::unique_ptr<EventBus> bus;
    std::unique_ptr<EventTransformer> transformer;
    std::unique_ptr<ActiveChatStore> store;
    std::unique_ptr<QmlHarness> harness;

    // A fresh configuration in the light appearance, the stand-in, the store
    // on its event bus (not yet connected) and a harness with the chat's module.
    void start()
    {
        testenv::resetConfig();
        Palette::instance()->setAppearance(QStringLiteral("light"));
        server = std::make_unique<StandinFixture>();
        bus = std::make_unique<EventBus>(server->baseUrl(), server->tokenProvider());
        transformer = std::make_unique<EventTransformer>(*bus);
        store = std::make_unique<ActiveChatStore>(&server->api, transformer.get());
        harness = std::make_unique<QmlHarness>();
        installConversationUi(harness->engine());
    }
    void finish()
    {
        harness.reset();
        store.reset();
        transformer.reset();
        bus->disconnect();
        bus.reset();
        server.reset();
    }

    // The event bus connected; false when it does not connect.
    bool connectBus()
    {
        bus->connect();
        return QTest::qWaitFor([&] { return bus->isConnected(); }, 10000);
    }

    // The chat screen with the store, connected unless told otherwise.
    bool loadChat(bool connect = true, QSize size = QSize(1000, 760))
    {
        if (connect && !connectBus())
            return false;
        return harness->loadSource(kScreen,
                                   {{"chat", QVariant::fromValue<QObject *>(store.get())},
                                    {"eventBus", QVariant::fromValue<QObject *>(bus.get())}},
                                   size);
    }
};

}  // namespace chatscreen
