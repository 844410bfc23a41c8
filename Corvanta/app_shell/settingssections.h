#pragma once

// The settings window's sections and the texts and decisions of its pages.
//
//   SettingsSection        the five sections, in sidebar order; a section's
//                          identity is its raw value ("profile" …)
//   initialSettingsSection the first section: CORVANTA_SETTINGS_TAB when it is
//                          exactly "appearance", "voice", "notifications" or
//                          "about"; profile otherwise
//   SettingsController     what SettingsView.qml shows and does: the selection,
//                          the section rows, the account rows, sign-out, the
//                          test phrase

#include "userprofile.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

class AuthStore;

namespace SettingsSection {
Q_NAMESPACE
QML_ELEMENT

enum class Section { Profile, Appearance, Voice, Notifications, About };
Q_ENUM_NS(Section)

// Every section, in sidebar order.
QList<Section> allCases();
QString rawValue(Section section);
// Exactly one of the five raw values (case-sensitive, nothing trimmed).
std::optional<Section> fromRawValue(const QString &raw);

QString rowText(Section section);  // the sidebar row
QString symbol(Section section);   // its icon
QString title(Section section);    // the page header
QString subtitle(Section section);

}  // namespace SettingsSection

// One row of the settings window's sidebar.
struct SettingsSectionRow {
    Q_GADGET
    QML_VALUE_TYPE(settingsSectionRow)
    Q_PROPERTY(QString raw MEMBER raw FINAL)  // the section's raw value ("profile" …)
    Q_PROPERTY(QString text MEMBER text FINAL)
    Q_PROPERTY(QString symbol MEMBER symbol FINAL)
public:
    QString raw{};
    QString text{};
    QString symbol{};
    bool operator==(const SettingsSectionRow &) const = default;
};

// From the process environment, read at each call.
SettingsSection::Section initialSettingsSection();

namespace SettingsText {

inline const QString kNone = QStringLiteral("\u2014");
inline const QString kTestPhrase = QStringLiteral("Hello. I am Corvanta, your sharpest colleague.");
inline const QString kTestPhraseLanguage = QStringLiteral("en-IN");

QString nameRow(const std::optional<UserProfile> &user);
QString emailRow(const std::optional<UserProfile> &user);
// The role with the first letter of each word upper case, the rest lower case.
QString roleRow(const std::optional<UserProfile> &user);
QString capitalized(const QString &text);
QString appearanceCaption();

// The About page's link: the service's site and its root page.
QString siteDomain();
QUrl siteURL();

}  // namespace SettingsText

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
    bool m_testingVoice = false;  // a test ran: the voice's next failure is its
    QString m_voiceProblem;
    void setVoiceProblem(const QString &text);
};
