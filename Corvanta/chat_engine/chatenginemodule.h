#pragma once

class QQmlEngine;

// Makes Corvanta.ChatEngine (the chat store, the conversation list and the
// event stream's connection state as QML types) available to an engine. The
// screens that receive these stores call it; once per engine is enough.
void installChatEngine(QQmlEngine &engine);
