#pragma once

// The profile card's editable copy of the signed-in profile. It follows the
// session: a new user (or none) empties it, so nothing of one user's form
// reaches the next.

#include "authstore.h"
#include "dashboardtext.h"
#include "savednotice.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

class ProfileForm : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AuthStore *auth READ auth WRITE setAuth NOTIFY authChanged)
    Q_PROPERTY(QString firstName READ firstName WRITE setFirstName NOTIFY formChanged)
    Q_PROPERTY(QString lastName READ lastName WRITE setLastName NOTIFY formChanged)
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY formChanged)
    Q_PROPERTY(QString companyName READ companyName WRITE setCompanyName NOTIFY formChanged)
    Q_PROPERTY(QString designation READ designation WRITE setDesignation NOTIFY formChanged)
    Q_PROPERTY(QString barCouncilId READ barCouncilId WRITE setBarCouncilId NOTIFY formChanged)
    Q_PROPERTY(QString yearsOfPractice READ yearsOfPractice WRITE setYearsOfPractice NOTIFY formChanged)
    Q_PROPERTY(QString addressLine1 READ addressLine1 WRITE setAddressLine1 NOTIFY formChanged)
    Q_PROPERTY(QString city READ city WRITE setCity NOTIFY formChanged)
    Q_PROPERTY(QString state READ state WRITE setState NOTIFY formChanged)
    Q_PROPERTY(QString pincode READ pincode WRITE setPincode NOTIFY formChanged)
    Q_PROPERTY(QString practiceAreasRaw READ practiceAreasRaw WRITE setPracticeAreasRaw NOTIFY formChanged)

    Q_PROPERTY(QString email READ email NOTIFY formChanged)
    Q_PROPERTY(bool hasChanges READ hasChanges NOTIFY formChanged)
    Q_PROPERTY(bool yearsValid READ yearsValid NOTIFY formChanged)
    Q_PROPERTY(QString yearsHint READ yearsHint NOTIFY formChanged)
    // Whether Save does something now: a change to send, or, while a save is on
    // its way, an edit made since that save took the fields.
    Q_PROPERTY(bool canSave READ canSave NOTIFY formChanged)
    // A save is on its way to the service (not while "Saved" shows: the form may be saved again then).
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY formChanged)
    Q_PROPERTY(QString saveTitle READ saveTitle NOTIFY formChanged)
    // "Saved" for 2 s after the service took the fields, and only while they
    // still hold what it took; else "".
    Q_PROPERTY(QString saveFeedback READ saveFeedback NOTIFY formChanged)
    Q_PROPERTY(QString saveProblem READ saveProblem NOTIFY formChanged)    // the save failed or lacked a change

public:
    static QString yearsHintText() { return tr("Enter a whole number of years."); }
    static QString notKeptMessage() { return tr("Some changes weren't saved. Check the fields and save again."); }
    static QString notSavedMessage() { return tr("Your changes weren't saved. Try again."); }
    static constexpr int kFeedbackMs = SavedNotice::kShownMs;

    explicit ProfileForm(QObject *parent = nullptr);

    AuthStore *auth() const { return m_auth; }
    void setAuth(AuthStore *auth);

    const dashboard::ProfileFormTexts &texts() const { return m_texts; }
#define PROFILE_TEXT(getter, setter)                          \
    QString getter() const                                    \
    {                                                         \
        return m_texts.getter;                                \
    }                                                         \
    void setter(const QString &value)                         \
    {                                                         \
        setText(&dashboard::ProfileFormTexts::getter, value); \
    }
    PROFILE_TEXT(firstName, setFirstName)
    PROFILE_TEXT(lastName, setLastName)
    PROFILE_TEXT(phone, setPhone)
    PROFILE_TEXT(companyName, setCompanyName)
    PROFILE_TEXT(designation, setDesignation)
    PROFILE_TEXT(barCouncilId, setBarCouncilId)
    PROFILE_TEXT(yearsOfPractice, setYearsOfPractice)
    PROFILE_TEXT(addressLine1, setAddressLine1)
    PROFILE_TEXT(city, setCity)
    PROFILE_TEXT(state, setState)
    PROFILE_TEXT(pincode, setPincode)
    PROFILE_TEXT(practiceAreasRaw, setPracticeAreasRaw)
#undef PROFILE_TEXT

    QString email() const;
    bool hasChanges() const;
    bool yearsValid() const
    {
        return dashboard::yearsOfPracticeValid(m_texts.yearsOfPractice);
    }
    QString yearsHint() const
    {
        return yearsValid() ? QString() : yearsHintText();
    }
    bool canSave() const;
    bool isSaving() const
    {
        return m_isSaving;
    }
    QString saveTitle() const;
    QString saveFeedback() const
    {
        return hasChanges() ? QString() : m_saved.text();
    }
    QString saveProblem() const
    {
        return m_saveProblem;
    }

    // Copies the signed-in profile into the form (all empty without one).
    Q_INVOKABLE void loadFromProfile();
    // Sends the changes. Pressed while a save is on its way, it is kept and
    // sent once that save has answered, with the fields as they are then: a
    // correction typed during a save is never dropped.
    QCoro::Task<> save();
    Q_INVOKABLE void startSave()
    {
        save();
    }

Q_SIGNALS:
    void authChanged();
    void formChanged();

private:
    void setText(QString dashboard::ProfileFormTexts::*field, const QString &value);
    void onUserChanged();
    // Why the service did not take `patch` (sent from `sent`); empty when it did.
    QString problemAfter(bool ok, const ProfileUpdatePatch &patch, const dashboard::ProfileFormTexts &sent) const;

    QPointer<AuthStore> m_auth;
    std::optional<QString> m_loadedUserId;
    dashboard::ProfileFormTexts m_texts;
    bool m_isSaving = false;
    std::optional<dashboard::ProfileFormTexts> m_sending;  // the fields as the save on its way took them
    bool m_queued = false;                                 // Save pressed again while it is on its way
    SavedNotice m_saved;  // on the auth store's clock
    QString m_saveProblem;
    quint64 m_generation = 0;  // moves on whenever the form is reloaded for another user
};
