#pragma once

// ReferralFacts: what the referral card shows (the code, the progress pill) and
// its share actions (copy, mail, the delivery page).

#include "referralstore.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QTimer>

class ReferralFacts : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(ReferralStore *store READ store WRITE setStore NOTIFY changed)
    Q_PROPERTY(bool hasSummary READ hasSummary NOTIFY changed)
    Q_PROPERTY(bool hasCode READ hasCode NOTIFY changed)
    Q_PROPERTY(QString codeRest READ codeRest NOTIFY changed)  // shown after "VARO-"
    Q_PROPERTY(bool unlocked READ unlocked NOTIFY changed)
    Q_PROPERTY(QString pillText READ pillText NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(bool showShareButtons READ showShareButtons NOTIFY changed)
    Q_PROPERTY(bool showAttach READ showAttach NOTIFY changed)
    // True for 1.5 s after the invite message was copied.
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)

public:
    explicit ReferralFacts(QObject *parent = nullptr);

    ReferralStore *store() const { return m_store; }
    void setStore(ReferralStore *store);

    bool hasSummary() const { return m_store && m_store->hasSummary(); }
    bool hasCode() const;
    QString codeRest() const;
    bool unlocked() const { return hasSummary() && m_store->summary()->unlocked; }
    QString pillText() const;
    double progress() const;
    bool showShareButtons() const { return !unlocked() && hasCode(); }
    bool showAttach() const { return hasSummary() && !m_store->summary()->hasReferrer; }

    bool copied() const { return m_copiedShown.isActive(); }
    // Puts the invite message on the clipboard as plain text and says so.
    Q_INVOKABLE void copyInvite();
    // Opens a new message with the invitation in the mail application.
    Q_INVOKABLE void emailInvite() const;
    // The delivery address page of the web site, in the browser.
    Q_INVOKABLE void confirmDelivery() const;

Q_SIGNALS:
    void changed();
    void copiedChanged();

private:
    QString code() const;

    QPointer<ReferralStore> m_store;
    QTimer m_copiedShown;
};
