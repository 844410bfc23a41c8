#include "passkeyprompt.h"

#include <QCoroSignal>

PasskeyPrompt::PasskeyPrompt(QObject *parent) : QObject(parent) {}

QString PasskeyPrompt::title() const
{
    return m_ceremony == Ceremony::Registration ? tr("Set up a passkey") : tr("Sign in with a passkey");
}

QString PasskeyPrompt::message() const
{
    switch (m_stage) {
        case Stage::Pin:
            return tr("Enter the PIN of your security key.");
        case Stage::Touch:
            return tr("Touch your security key to continue.");
        case Stage::Idle:
            break;
    }
    return {};
}

void PasskeyPrompt::begin(Ceremony ceremony)
{
    m_ceremony = ceremony;
    m_active = true;
    m_stage = Stage::Idle;
    m_cancelRequested = false;
    m_onCancel = nullptr;
    emit changed();
}

QCoro::Task<std::optional<QString>> PasskeyPrompt::askForPin()
{
    if (m_cancelRequested)
        co_return std::nullopt;
    m_stage = Stage::Pin;
    m_onCancel = nullptr;
    emit changed();
    const auto [pin, canceled] = co_await qCoro(this, &PasskeyPrompt::pinAnswered);
    if (canceled)
        co_return std::nullopt;
    co_return pin;
}

void PasskeyPrompt::waitForTouch(std::function<void()> onCancel)
{
    m_stage = Stage::Touch;
    m_onCancel = std::move(onCancel);
    emit changed();
    if (m_cancelRequested && m_onCancel)
        std::exchange(m_onCancel, nullptr)();
}

void PasskeyPrompt::end()
{
    const bool wasActive = isActive();
    m_active = false;
    m_stage = Stage::Idle;
    m_onCancel = nullptr;
    if (wasActive)
        emit changed();
}

void PasskeyPrompt::submitPin(const QString &pin)
{
    if (m_stage != Stage::Pin || pin.isEmpty())
        return;
    m_stage = Stage::Touch;
    emit changed();
    emit pinAnswered(pin, false);
}

void PasskeyPrompt::cancel()
{
    if (!isActive())
        return;
    m_cancelRequested = true;
    if (m_stage == Stage::Pin) {
        m_stage = Stage::Idle;
        emit changed();
        emit pinAnswered(QString(), true);
    } else if (auto onCancel = std::exchange(m_onCancel, nullptr)) {
        onCancel();
    }
}
