#pragma once

// What SettingsView.qml shows and does: the selection, the section rows, the
// account rows, sign-out, the test phrase.

#include "settingssections.h"
#include "settingstext.h"
#include "userprofile.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

class AuthStore;
class VoiceService;

class SettingsController : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AuthStore *auth READ auth WRITE setAuth NOTIFY authChanged)
    // The selected section's raw value; starts at initialSettingsSection().
    Q_PROPERTY(QString selection READ selection WRITE setSelection NOTIFY selectionChanged)
    // The selected section's row in `sections`; a row outside them is ignored.
    Q_PROPERTY(int selectionIndex READ selectionIndex WRITE setSelectionIndex NOTIFY selectionChanged)
    // [{raw, text, symbol}] in sidebar order.
    Q_PROPERTY(QVariantList sections READ sections CONSTANT)  // a SettingsSectionRow each
    Q_PROPERTY(QString pageTitle READ pageTitle NOTIFY selectionChanged)
    Q_PROPERTY(QString pageSubtitle READ pageSubtitle NOTIFY selectionChanged)
    Q_PROPERTY(QString accountName READ accountName NOTIFY accountChanged)
    Q_PROPERTY(QString accountEmail READ accountEmail NOTIFY accountChanged)
    Q_PROPERTY(QString accountRole READ accountRole NOTIFY accountChanged)
    Q_PROPERTY(QString appVersion READ appVersion CONSTANT)
    Q_PROPERTY(QString siteDomain READ siteDomain CONSTANT)
    Q_PROPERTY(bool canTestVoice READ canTestVoice NOTIFY speakerChanged)
    // Why the test phrase could not be spoken ("Voice unavailable: …", the text
    // the chat shows); empty until a test fails, cleared by the next test.
    Q_PROPERTY(QString voiceProblem READ voiceProblem NOTIFY voiceProblemChanged)
    Q_PROPERTY(QString appearanceCaption READ appearanceCaption CONSTANT)

public:
    // speak(text, messageID, turnID, language): the voice service's speak.
    using Speaker = std::function<void(const QString &text, const std::optional<QString> &messageID,
                                       const std::optional<QString> &turnID, const QString &language)>;

    explicit SettingsController(QObject *parent = nullptr);

    AuthStore *auth() const { return m_auth; }
    void setAuth(AuthStore *auth);

    QString selection() const { return SettingsSection::rawValue(m_selection); }
    SettingsSection::Section selectedSection() const { return m_selection; }
    // Anything but one of the five raw values is ignored.
    void setSelection(const QString &raw);
    int selectionIndex() const { return int(SettingsSection::allCases().indexOf(m_selection)); }
    void setSelectionIndex(int index);

    QVariantList sections() const;
    QString pageTitle() const { return SettingsSection::title(m_selection); }
    QString pageSubtitle() const { return SettingsSection::subtitle(m_selection); }
    QString accountName() const;
    QString accountEmail() const;
    QString accountRole() const;
    static QString appVersion();
    static QString siteDomain() { return SettingsText::siteDomain(); }
    bool canTestVoice() const;
    QString voiceProblem() const { return m_voiceProblem; }
    static QString appearanceCaption() { return SettingsText::appearanceCaption(); }

    // Starts a sign-out without a message and returns at once; the window stays.
    Q_INVOKABLE void signOut();
    // Speaks the test phrase at the stored speed.
    Q_INVOKABLE void testVoice();
    Q_INVOKABLE void openSite();

    // The voice service whose failures the test reports; by default the
    // process's one, when AppState's speaker is used.
    void setVoice(VoiceService *voice);

    // Where the test phrase goes; by default AppState's speaker, when it has one.
    void setSpeaker(Speaker speaker)
    {
        m_speaker = std::move(speaker);
        Q_EMIT speakerChanged();
    }

Q_SIGNALS:
    void authChanged();
    void selectionChanged();
    void accountChanged();
    void speakerChanged();
    void voiceProblemChanged();

private:
    std::optional<UserProfile> user() const;

    QPointer<AuthStore> m_auth;
    SettingsSection::Section m_selection;
    Speaker m_speaker;
    QPointer<VoiceService> m_voice;
    bool m_testingVoice = false;  // the test phrase is being read: the voice's failures are its
    bool m_startingTest = false;  // inside the speaker's call that starts it
    QString m_voiceProblem;
    void setVoiceProblem(const QString &text);
};
