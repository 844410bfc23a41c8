#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// One raw event of the research stream: one "data:" line and its envelope.
struct SSEEvent {
    std::optional<QString> id{};  // the "id:" line that came right before, valid or not
    QString type{};               // the envelope's "type", else "message"
    std::optional<QString> sessionID{};
    std::optional<QString> turnID{};
    QJsonObject data{};  // the envelope's "data" when it is an object, else empty
    QString raw{};       // the line after "data:" and one leading space
};
