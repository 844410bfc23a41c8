#include "streambuffer.h"

StreamBuffer::StreamBuffer(std::function<void()> flush)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(flushIntervalMs);
    QObject::connect(&m_timer, &QTimer::timeout, [flush = std::move(flush)] { flush(); });
}

void StreamBuffer::schedule()
{
    if (!m_timer.isActive())
        m_timer.start();
}

void StreamBuffer::clear()
{
    answer = {};
    thinking = {};
    delegateThinking.clear();
    intakeReasoning.clear();
}
