#pragma once

// A chat store wired as the app wires it: the real API client against the
// stand-in service on loopback, and a transformer that raw stream events are
// fed into by hand. The clock is the test's, and the long-turn completion's
// sound, notification and speech are recorded in one log, in order.

#include "activechatstore.h"
#include "apiclient.h"
#include "chatstoreinternals.h"
#include "eventtransformer.h"
#include "jsonsettings.h"
#include "standinfixture.h"
#include "testenv.h"

#include <QCoroSignal>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace chattest {

// Opens when the test says so; a notifier awaits it to show what waits for it.
class Gate : public QObject {
    Q_OBJECT
public:
    bool isOpen = true;
    void open()
    {
        isOpen = true;
        Q_EMIT opened();
    }
Q_SIGNALS:
    void opened();
};

struct Fixture {
    StandinFixture server;
    EventTransformer transformer;
    std::unique_ptr<ActiveChatStore> store;
    QDateTime clock = QDateTime(QDate(2025, 3, 14), QTime(9, 30), Qt::UTC);
    QStringList log;  // "sound", "notify <session> | <preview>", "speak <text> | <message id> | <turn> | <language>"
    Gate gate;

    Fixture()
    {
        store = std::make_unique<ActiveChatStore>(&server.api, &transformer);
        store->setClock([this] { return clock; });
        store->setCompletionSoundPlayer([this] { log.append(QStringLiteral("sound")); });
        store->setResearchCompleteNotifier([this](QString sessionID, QString preview) -> QCoro::Task<> {
            log.append(QStringLiteral("notify %1 | %2").arg(sessionID, preview));
            if (!gate.isOpen)
                co_await qCoro(&gate, &Gate::opened);
        });
        store->setSpeaker([this](const QString &text, const std::optional<QString> &messageID,
                                 const std::optional<QString> &turnID, const QString &language) {
            log.append(QStringLiteral("speak %1 | %2 | %3 | %4")
                           .arg(text, messageID.value_or("nil"), turnID.value_or("nil"), language));
        });
    }

    void advance(double seconds) { clock = clock.addMSecs(qint64(seconds * 1000)); }

    // What sign-out does to the chat store (AppState::forgetUserData).
    void signOut()
    {
        server.api.advanceSignInEpoch();
        store->forgetUser();
    }

    // One raw event of the stream, as the bus hands it to the transformer.
    void feed(const QString &type, const QJsonObject &data = {}, const std::optional<QString> &turnID = {},
              const std::optional<QString> &sessionID = {})
    {
        QJsonObject envelope{{"type", type}, {"data", data}};
        if (sessionID)
            envelope.insert("session_id", *sessionID);
        if (turnID)
            envelope.insert("turn_id", *turnID);
        transformer.handle(SSEEvent{
            .type = type,
            .sessionID = sessionID,
            .turnID = turnID,
            .data = data,
            .raw = QString::fromUtf8(QJsonDocument(envelope).toJson(QJsonDocument::Compact)),
        });
    }

    // Lets a waiting flush run.
    bool settle()
    {
        return QTest::qWaitFor([&] { return !internals(*store).flushScheduled(); }, 5000);
    }

    // Sends through the store and waits until the service has answered.
    bool send(const QString &text)
    {
        auto task = store->send(text);
        return QTest::qWaitFor([&] { return task.isReady(); }, 10000);
    }

    // POST /api/research answers with this session and turn.
    void acknowledge(const QJsonObject &ack, int delayMs = 0)
    {
        server.route("POST", QStringLiteral("/api/research"), [ack, delayMs](const standin::Request &) {
            return standin::Reply::json(QJsonDocument(ack)).after(delayMs);
        });
    }
};

// Compares two messages field by field, so that a failure names the field.
inline bool sameMessage(const ChatMessage &actual, const ChatMessage &expected, QString *why)
{
#define CHAT_FIELD(f)                                                  \
    if (!(actual.f == expected.f)) {                                   \
        *why = QStringLiteral("message %1: field " #f).arg(actual.id); \
        return false;                                                  \
    }
    CHAT_FIELD(id)
    CHAT_FIELD(role)
    CHAT_FIELD(content)
    CHAT_FIELD(turnID)
    CHAT_FIELD(sessionID)
    CHAT_FIELD(contentType)
    CHAT_FIELD(createdAt)
    CHAT_FIELD(costUSD)
    CHAT_FIELD(agentType)
    CHAT_FIELD(isStreaming)
    CHAT_FIELD(thinking)
    CHAT_FIELD(toolCalls)
    CHAT_FIELD(artifacts)
    CHAT_FIELD(clarifyingQuestions)
    CHAT_FIELD(rating)
    CHAT_FIELD(liveProgress)
    CHAT_FIELD(verification)
    CHAT_FIELD(delegateRuns)
    CHAT_FIELD(sharedFiles)
#undef CHAT_FIELD
    return actual == expected;
}

}  // namespace chattest

#define COMPARE_MESSAGES(actualList, expectedList)                                    \
    do {                                                                              \
        const QList<ChatMessage> &a_ = (actualList);                                  \
        const QList<ChatMessage> &e_ = (expectedList);                                \
        QCOMPARE(a_.size(), e_.size());                                               \
        for (qsizetype i_ = 0; i_ < a_.size(); ++i_) {                                \
            QString why_;                                                             \
            QVERIFY2(chattest::sameMessage(a_[i_], e_[i_], &why_), qPrintable(why_)); \
        }                                                                             \
    } while (false)
