#pragma once

// Turns each raw stream event into a typed event, or drops it, and hands the
// result to every registered handler. It keeps nothing from one event to the
// next: each decision depends on the one raw event alone.

#include "chatmessage.h"
#include "sseevent.h"
#include "toolevent.h"
#include "varoevent.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>
#include <utility>

class EventBus;

Q_DECLARE_LOGGING_CATEGORY(lcTransform)

// Which part of the research a turn id belongs to.
struct TurnScope {
    enum class Kind { none, main, delegate, verification, document, matter, session };
    Kind kind = Kind::none;
    QString scopeID{};  // the whole turn id, for a delegated run

    bool operator==(const TurnScope &) const = default;
};

class EventTransformer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const TransformedEvent &)>;

    // Registers with the bus at once; the bus's handler holds the transformer weakly.
    explicit EventTransformer(EventBus &bus, QObject *parent = nullptr);
    // A transformer fed by hand through handle().
    explicit EventTransformer(QObject *parent = nullptr);

    // Adds a handler under a new UUID; handlers are never removed. A handler
    // added while an event is delivered first sees the next event.
    QUuid subscribe(Handler handler);
    const std::optional<QUuid> &busSubscription() const { return m_busSubscription; }

    // Transforms one raw event and calls every handler with the result, one
    // after the other, in the order they were added.
    void handle(const SSEEvent &event);

    // The stages of the transformation; none means the event is dropped.
    static std::optional<TransformedEvent> transform(const SSEEvent &event);
    static std::optional<VaroEvent> eventKind(const SSEEvent &event);
    static TurnScope classifyScope(const std::optional<QString> &turnID);
    static std::optional<qint64> intakeDocumentID(const std::optional<QString> &turnID);
    static ToolEvent parseToolEvent(const QString &type, const QJsonObject &data);
    static QString eventMessage(const QJsonObject &data);
    static void logDropped(const QString &reason, const SSEEvent &event);
    static const QSet<QString> &ignoredTypes();

private:
    QList<std::pair<QUuid, Handler>> m_subscribers;
    std::optional<QUuid> m_busSubscription;
};

// Each element of an array through anyToInt, keeping those that convert; an
// empty list for anything that is not an array.
QList<qint64> anyToIntArray(const QJsonValue &value);

// One clarifying question from an untyped object: "id", "question" and "type"
// must be text; "options" (all text) else empty; "allow_other" (a Bool) else false.
std::optional<ClarifyingQuestion> parseClarifyingQuestion(const QJsonObject &object);
