#pragma once

// The New Matter sheet's state: whether it shows, the draft title, the two
// optional fields, the busy flag and the reason a create failed. Submitting sends the three values unchanged
// (an empty optional field is left out). Only the presentation that sent a
// request is closed or told of its failure: after Cancel and a new
// presentation, the old request's end leaves the new sheet and its draft alone.

#include "matterstore.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

class CreateMatterForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MatterStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString practiceArea READ practiceArea WRITE setPracticeArea NOTIFY practiceAreaChanged)
    Q_PROPERTY(QString clientName READ clientName WRITE setClientName NOTIFY clientNameChanged)
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY isSubmittingChanged)
    // "Create", or "Creating…" while the request runs.
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY isSubmittingChanged)
    // Why the last create of this presentation failed; empty otherwise.
    Q_PROPERTY(QString failure READ failure NOTIFY failureChanged)

public:
    explicit CreateMatterForm(QObject *parent = nullptr) : QObject(parent) {}

    MatterStore *store() const { return m_store; }
    void setStore(MatterStore *store);
    bool shown() const { return m_shown; }
    const QString &title() const { return m_title; }
    void setTitle(const QString &title);
    const QString &practiceArea() const { return m_practiceArea; }
    void setPracticeArea(const QString &text);
    const QString &clientName() const { return m_clientName; }
    void setClientName(const QString &text);
    bool isSubmitting() const { return m_isSubmitting; }
    QString submitLabel() const;
    const QString &failure() const { return m_failure; }

    // Shows the sheet with empty optional fields; the draft title stays.
    Q_INVOKABLE void present();
    // Cancel, Escape and a successful create: closes the sheet and empties the
    // draft title (the optional fields are emptied by the next present()).
    Q_INVOKABLE void close();
    Q_INVOKABLE void submit() { submitTask(); }
    QCoro::Task<> submitTask();

Q_SIGNALS:
    void storeChanged();
    void shownChanged();
    void titleChanged();
    void practiceAreaChanged();
    void clientNameChanged();
    void isSubmittingChanged();
    void failureChanged();

private:
    void setShown(bool shown);
    void setIsSubmitting(bool value);
    void setFailure(const QString &text);

    QPointer<MatterStore> m_store;
    bool m_shown = false;
    QString m_title;
    QString m_practiceArea;
    QString m_clientName;
    bool m_isSubmitting = false;
    QString m_failure;
    quint64 m_presentation = 0;  // moves on with every present()
};
