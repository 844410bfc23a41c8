#pragma once

// The billing details card's editable copy of the billing store. It follows the
// session: a sign-out empties it, so nothing of one user's form reaches the next.

#include "billingstore.h"
#include "dashboardtext.h"
#include "savednotice.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class BillingForm : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(BillingStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QString firmOrChambers READ firmOrChambers WRITE setFirmOrChambers NOTIFY formChanged)
    Q_PROPERTY(QString billingState READ billingState WRITE setBillingState NOTIFY formChanged)
    Q_PROPERTY(QString gstin READ gstin WRITE setGstin NOTIFY formChanged)
    // "Select state" first, then the 36 names.
    Q_PROPERTY(QStringList stateChoices READ stateChoices CONSTANT)
    // The picker's index: 0 for no state, -1 for a state the list lacks.
    Q_PROPERTY(int stateIndex READ stateIndex NOTIFY formChanged)
    Q_PROPERTY(bool hasChanges READ hasChanges NOTIFY formChanged)
    // Whether Save does something now: a change to send, or, while a save is on
    // its way, an edit made since that save took the fields.
    Q_PROPERTY(bool canSave READ canSave NOTIFY formChanged)
    Q_PROPERTY(QString saveTitle READ saveTitle NOTIFY formChanged)
    // "Saved" for 2 s after the service took the fields, and only while they
    // still hold what it took; else "".
    Q_PROPERTY(QString saveFeedback READ saveFeedback NOTIFY formChanged)
    // The store's error while it still speaks of the fields: a failed save's
    // error goes once the fields no longer hold what that save sent.
    Q_PROPERTY(QString lastError READ lastError NOTIFY formChanged)

public:
    static constexpr int kFeedbackMs = SavedNotice::kShownMs;

    explicit BillingForm(QObject *parent = nullptr);

    BillingStore *store() const { return m_store; }
    void setStore(BillingStore *store);

    const dashboard::BillingFormTexts &texts() const { return m_texts; }
    QString firmOrChambers() const { return m_texts.firmOrChambers; }
    void setFirmOrChambers(const QString &value);
    QString billingState() const { return m_texts.billingState; }
    void setBillingState(const QString &value);
    QString gstin() const { return m_texts.gstin; }
    void setGstin(const QString &value);  // upper-cased, at most 15 characters
    static QStringList stateChoices();
    int stateIndex() const;
    Q_INVOKABLE void chooseState(int index);

    bool hasChanges() const;
    bool canSave() const;
    QString saveTitle() const;
    QString saveFeedback() const { return hasChanges() ? QString() : m_saved.text(); }
    QString lastError() const;

    // Copies the store's three values into the fields, whatever they hold.
    Q_INVOKABLE void loadFromStore();
    Q_INVOKABLE void startLoad();
    // Sends the changes. Pressed while a save is on its way, it is kept and
    // sent once that save has answered, with the fields as they are then: a
    // correction typed during a save is never dropped.
    QCoro::Task<> save();
    Q_INVOKABLE void startSave() { save(); }

Q_SIGNALS:
    void storeChanged();
    void formChanged();

private:
    using Field = QString dashboard::BillingFormTexts::*;
    void onStoreValues();
    void onStoreReset();
    // Each field that `untouched` picks takes the store's value.
    void follow(const std::function<bool(Field)> &untouched);

    QPointer<BillingStore> m_store;
    dashboard::BillingFormTexts m_texts;
    dashboard::BillingValues m_copied;                     // the store's values the fields were last filled from
    std::optional<dashboard::BillingFormTexts> m_sent;     // the fields as the running save sent them
    std::optional<dashboard::BillingFormTexts> m_refused;  // the fields as the last failed save sent them
    bool m_queued = false;                                 // Save pressed again while one is on its way
    SavedNotice m_saved;                                   // on the store's clock
    quint64 m_generation = 0;                              // moves on when the store is reset at sign-out
};
