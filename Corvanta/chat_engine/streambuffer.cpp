/*
 * Batches streamed text behind one single-shot timer, whose timeout or flushNow runs the owner's
 * callback.
 */
#include "streambuffer.h"

StreamBuffer::StreamBuffer(std::function<void()> flush) : m_flush(std::move(flush))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(flushIntervalMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { m_flush(); });
}

void StreamBuffer::schedule()
{
    // Restarting a running timer would postpone the flush as long as deltas keep coming.
    if (!m_timer.isActive())
        m_timer.start();
}

void StreamBuffer::flushNow()
{
    m_timer.stop();
    m_flush();
}

void StreamBuffer::clear()
{
    answer = {};
    thinking = {};
    delegateThinking.clear();
    intakeReasoning.clear();
}
