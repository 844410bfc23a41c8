#pragma once

// Streamed text on its way into the open conversation: the agent's answer and
// thinking deltas, the thinking of delegated runs and the reasoning of documents
// being read. Deltas collect here and one flush commits them together, at most
// every 16 ms, so a fast stream changes a message about sixty times a second
// instead of once a delta.

#include <QMap>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class StreamBuffer {
public:
    static constexpr int flushIntervalMs = 16;
    // Delegated-run thinking and a document's reasoning keep their last 4000 characters.
    static constexpr qsizetype thinkingCharacterLimit = 4000;

    // Text of one turn that is not committed yet.
    struct TurnText {
        QString text;
        std::optional<QString> turnID;
    };

    // `flush` runs once the interval has passed after the first delta of a batch.
    explicit StreamBuffer(std::function<void()> flush);

    TurnText answer;
    TurnText thinking;
    QMap<QString, QString> delegateThinking;  // delegate scope id -> thinking
    QMap<qint64, QString> intakeReasoning;    // document id -> reasoning

    // Starts the interval unless a flush already waits.
    void schedule();
    bool isScheduled() const { return m_timer.isActive(); }
    // Runs the flush now, as the end of the interval would; a waiting flush is
    // taken back.
    void flushNow();

    // Drops every text not yet committed (another conversation opens). A waiting
    // flush still runs, and then finds nothing.
    void clear();

private:
    std::function<void()> m_flush;
    QTimer m_timer;
};
