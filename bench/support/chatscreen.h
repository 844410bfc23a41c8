#pragma once

// What the chat screen's benchmarks share (they link the conversation UI and
// the chat engine): the chat screen with its store, in a window of its own,
// fed as the service's stream feeds it.

#include "activechatstore.h"
#include "chatstoreinternals.h"
#include "conversationui.h"
#include "eventtransformer.h"
#include "screenbench.h"

#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace screenbench {

// The chat screen (ChatView) over its own store, 1100 by 900, shown; its
// store on session `session`.
struct ChatScreen {
    EventTransformer transformer;
    ActiveChatStore store{nullptr, &transformer};
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem *view = nullptr;

    explicit ChatScreen(const QString &session) : m_session(session)
    {
        installConversationUi(engine);
        QQmlComponent component(&engine);
        component.setData("import Corvanta.ConversationUi\nChatView {}", QUrl());
        QObject *object = component.createWithInitialProperties({{"chat", QVariant::fromValue<QObject *>(&store)}});
        view = qobject_cast<QQuickItem *>(object);
        if (!view) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
        window = std::make_unique<QQuickWindow>();
        window->resize(1100, 900);
        view->setParentItem(window->contentItem());
        view->setSize(QSizeF(1100, 900));
        showExposed(*window);
        store.setSessionID(session);
    }
    ~ChatScreen() { delete view; }
    ChatScreen(const ChatScreen &) = delete;
    ChatScreen &operator=(const ChatScreen &) = delete;

    // One commit of turn `turnID`'s answer: the stream's delta, the store's
    // flush, then a frame.
    void commit(const QString &turnID, const QString &delta)
    {
        transformer.handle(SSEEvent{.type = QStringLiteral("message"),
                                    .sessionID = m_session,
                                    .turnID = turnID,
                                    .data = QJsonObject{{"content", delta}, {"delta", true}}});
        internals(store).flushPendingAssistant();
        frame();
    }

    // The markdown view parses on the next turn of the event loop, which the
    // frame runs first.
    void frame() { screenbench::frame(*window); }

    // Lets a new conversation settle: parsed, laid out, pinned to its end.
    void settle()
    {
        for (int i = 0; i < 6; ++i)
            frame();
    }

private:
    QString m_session;
};

}  // namespace screenbench
