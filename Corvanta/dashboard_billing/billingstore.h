#pragma once

// BillingStore: the account's billing details for tax invoices (billing state,
// GSTIN, firm or chambers), read and written through GET and PATCH
// /api/account/billing-details. The billing details card loads it when it comes
// on screen and saves through it. In the developer sign-in mode it serves sample
// values and sends nothing. forgetUser() empties it at sign-out.

#include "dashboardtext.h"
#include "timerclock.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <optional>

class APIClient;

class BillingStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AppState owns the billing store")

    Q_PROPERTY(QString billingState READ billingStateText NOTIFY valuesChanged)
    Q_PROPERTY(QString gstin READ gstinText NOTIFY valuesChanged)
    Q_PROPERTY(QString firmOrChambers READ firmText NOTIFY valuesChanged)
    Q_PROPERTY(bool hasSeenPrompt READ hasSeenPrompt NOTIFY hasSeenPromptChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY isSavingChanged)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)
    Q_PROPERTY(bool lastSaveSucceeded READ lastSaveSucceeded NOTIFY lastSaveSucceededChanged)

public:
    static constexpr auto kPath = "/api/account/billing-details";
    static inline const QString kSampleFirm = QStringLiteral("Kapoor & Mehta Advocates");
    // A save whose reply does not hold every change.
    static QString notKeptMessage() { return tr("Some changes weren't saved. Check the details and save again."); }

    explicit BillingStore(APIClient *api, QObject *parent = nullptr);

    // The clock the form's "Saved" runs on; tests hand in a manual one.
    TimerClock *clock = &TimerClock::system();

    const dashboard::BillingValues &values() const { return m_values; }
    bool hasSeenPrompt() const { return m_hasSeenPrompt; }
    bool isLoading() const { return m_isLoading; }
    bool isSaving() const { return m_isSaving; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    Q_INVOKABLE void clearLastError() { setLastError(std::nullopt); }
    bool lastSaveSucceeded() const { return m_lastSaveSucceeded; }

    // Never throws; failures end in lastError and keep the details.
    QCoro::Task<> load();
    // Sends only the fields the patch names (null clears one). True when the
    // service answered and its reply holds every change asked for.
    QCoro::Task<bool> save(BillingDetailsPatch patch);

    // Sign-out: empty details, nothing in flight shown, no error.
    void forgetUser();

Q_SIGNALS:
    void valuesChanged();
    void hasSeenPromptChanged();
    void isLoadingChanged();
    void isSavingChanged();
    void lastErrorChanged();
    void lastSaveSucceededChanged();
    // The store was emptied at sign-out; forms drop what they hold.
    void wasReset();

private:
    void apply(const BillingDetailsResponse &reply);
    void setValues(const dashboard::BillingValues &values);
    void setHasSeenPrompt(bool value);
    void setLoading(bool value);
    void setSaving(bool value);
    void setLastError(const std::optional<QString> &error);
    void setLastSaveSucceeded(bool value);
    QString billingStateText() const { return m_values.billingState.value_or(QString()); }
    QString gstinText() const { return m_values.gstin.value_or(QString()); }
    QString firmText() const { return m_values.firmOrChambers.value_or(QString()); }
    QString lastErrorText() const { return m_lastError.value_or(QString()); }

    APIClient *m_api;
    dashboard::BillingValues m_values;
    bool m_hasSeenPrompt = false;
    bool m_isLoading = false;
    bool m_isSaving = false;
    std::optional<QString> m_lastError;
    bool m_lastSaveSucceeded = false;
};
