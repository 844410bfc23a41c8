#pragma once

// ReferralCodeForm: the attach-a-referrer widget: closed, open, submitting, error.

#include "referrals.h"
#include "referralstore.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

class ReferralCodeForm : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(ReferralStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(bool open READ isOpen NOTIFY formChanged)
    // What the field shows: the normalised form of what was typed or pasted.
    Q_PROPERTY(QString code READ code NOTIFY formChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY formChanged)
    Q_PROPERTY(QString error READ error NOTIFY formChanged)  // "" for none
    // The service accepted the last code; false again once the form reopens.
    Q_PROPERTY(bool accepted READ accepted NOTIFY formChanged)

public:
    explicit ReferralCodeForm(QObject *parent = nullptr);

    ReferralStore *store() const { return m_store; }
    void setStore(ReferralStore *store);

    bool isOpen() const { return m_open; }
    QString code() const { return referrals::normalizedCode(m_raw); }
    bool submitting() const { return m_submitting; }
    QString error() const { return m_error; }
    bool accepted() const { return m_accepted; }

    Q_INVOKABLE void openForm();
    // Closes the form and clears the error; the typed code stays.
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void setRaw(const QString &text);
    QCoro::Task<> submit();
    Q_INVOKABLE void startSubmit() { submit(); }

Q_SIGNALS:
    void storeChanged();
    void formChanged();

private:
    void reset();

    QPointer<ReferralStore> m_store;
    bool m_open = false;
    QString m_raw;
    bool m_submitting = false;
    QString m_error;
    bool m_accepted = false;
    quint64 m_generation = 0;  // moves on at sign-out
};
