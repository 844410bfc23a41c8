#pragma once

// The referrals screen's texts and decisions, and its two view objects:
//   ReferralFacts     what the referral card shows and its share actions
//   ReferralCodeForm  the attach-a-referrer widget: closed, open, submitting, error

#include "referralstore.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QTimer>
#include <QUrl>

namespace referrals {

// Upper-cased (fully: "ß" becomes "SS"), letters and numbers of any script and
// "-" kept, everything else dropped, then cut to 11 characters.
QString normalizedCode(const QString &raw);
// Exactly "VARO-" and six of A-Z and 0-9.
bool isValidCode(const QString &code);
// The code as the card shows it after its "VARO-" prefix: every "VARO-" removed.
QString codeWithoutPrefix(const QString &code);
// The invite message: four lines, an empty line, then the invite link with the
// code percent-encoded.
QString inviteMessage(const QString &code);
QUrl inviteLink(const QString &code);
// A new message without recipient, its subject and body encoded as query values.
QUrl inviteMail(const QString &code);
QString progressPillText(const ReferrerSummary &summary);
double progressValue(const ReferrerSummary &summary);
QString outcomeText(RedeemOutcome outcome);  // "" for attached

// What the retroactive code field says of text that is not a code.
QString invalidCodeText();

}  // namespace referrals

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
