#pragma once

// PasskeyPrompt: the state of the app's own security key dialog, which the
// screens that start a passkey ceremony show (SecurityKeyDialog.qml).
//
// A backend drives it for one ceremony at a time:
//
//     prompt.begin(PasskeyPrompt::Ceremony::Registration);
//     std::optional<QString> pin = co_await prompt.askForPin();   // nullopt: cancelled
//     prompt.waitForTouch([device] { fido_dev_cancel(device); });  // Cancel runs the callback
//     ...
//     prompt.end();
//
// The dialog's Cancel button calls cancel(); while the PIN is asked, submitPin()
// answers. The PIN is handed to the awaiting backend and not kept here.

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class PasskeyPrompt : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A passkey prompt belongs to the auth store")
    Q_PROPERTY(bool active READ isActive NOTIFY changed)
    Q_PROPERTY(Stage stage READ stage NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)

public:
    enum class Ceremony { Registration, SignIn };
    enum class Stage { Idle, Pin, Touch };
    Q_ENUM(Stage)

    explicit PasskeyPrompt(QObject *parent = nullptr);

    bool isActive() const { return m_stage != Stage::Idle || m_active; }
    Stage stage() const { return m_stage; }
    QString title() const;
    QString message() const;

    // Backend side.
    void begin(Ceremony ceremony);
    QCoro::Task<std::optional<QString>> askForPin();
    // Shows the touch stage. A Cancel (now, or one pressed since begin()) runs
    // `onCancel` once.
    void waitForTouch(std::function<void()> onCancel);
    void end();
    // Cancel was pressed during this ceremony.
    bool cancelRequested() const { return m_cancelRequested; }

    // Dialog side.
    Q_INVOKABLE void submitPin(const QString &pin);
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void changed();
    // Internal: the PIN stage's answer.
    void pinAnswered(const QString &pin, bool canceled);

private:
    bool m_active = false;
    Ceremony m_ceremony = Ceremony::SignIn;
    Stage m_stage = Stage::Idle;
    bool m_cancelRequested = false;
    std::function<void()> m_onCancel;
};
