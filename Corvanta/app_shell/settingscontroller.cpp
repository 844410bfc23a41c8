#include "settingscontroller.h"

#include "appstate.h"
#include "authstore.h"
#include "linkopener.h"
#include "loginform.h"
#include "voiceservice.h"

#include <QVariantMap>

SettingsController::SettingsController(QObject *parent) : QObject(parent), m_selection(initialSettingsSection()) {}

void SettingsController::setAuth(AuthStore *auth)
{
    if (m_auth == auth)
        return;
    if (m_auth)
        disconnect(m_auth, nullptr, this, nullptr);
    m_auth = auth;
    if (m_auth)
        connect(m_auth, &AuthStore::currentUserChanged, this, &SettingsController::accountChanged);
    Q_EMIT authChanged();
    Q_EMIT accountChanged();
}

void SettingsController::setSelection(const QString &raw)
{
    const std::optional<SettingsSection::Section> section = SettingsSection::fromRawValue(raw);
    if (!section || *section == m_selection)
        return;
    m_selection = *section;
    Q_EMIT selectionChanged();
}

void SettingsController::setSelectionIndex(int index)
{
    const QList<SettingsSection::Section> all = SettingsSection::allCases();
    if (index >= 0 && index < all.size())
        setSelection(SettingsSection::rawValue(all.at(index)));
}

QVariantList SettingsController::sections() const
{
    QVariantList rows;
    for (const SettingsSection::Section section : SettingsSection::allCases())
        rows.append(QVariant::fromValue(SettingsSectionRow{.raw = SettingsSection::rawValue(section),
                                                           .text = SettingsSection::rowText(section),
                                                           .symbol = SettingsSection::symbol(section)}));
    return rows;
}

std::optional<UserProfile> SettingsController::user() const
{
    return m_auth ? m_auth->currentUser() : std::nullopt;
}

QString SettingsController::accountName() const
{
    return SettingsText::nameRow(user());
}

QString SettingsController::accountEmail() const
{
    return SettingsText::emailRow(user());
}

QString SettingsController::accountRole() const
{
    return SettingsText::roleRow(user());
}

QString SettingsController::appVersion()
{
    return LoginForm::appVersion();
}

bool SettingsController::canTestVoice() const
{
    if (m_speaker)
        return true;
    const AppState *app = AppState::instance();
    return app && app->speak;
}

void SettingsController::signOut()
{
    if (m_auth)
        m_auth->signOut();
}

void SettingsController::setVoice(VoiceService *voice)
{
    if (m_voice == voice)
        return;
    if (m_voice)
        disconnect(m_voice, nullptr, this, nullptr);
    m_voice = voice;
    if (!voice)
        return;
    // Each failure while the test phrase is read replaces the one before: the
    // service may fail first and the local voice then stop it, and what stopped
    // it is what the page says. The chat's chip may dismiss the voice's error;
    // the page keeps what it was told until the next test.
    connect(voice, &VoiceService::readAloudFailed, this, [this](const QString &text) {
        if (m_testingVoice)
            setVoiceProblem(text);
    });
    connect(voice, &VoiceService::isSpeakingChanged, this, [this] {
        if (!m_startingTest && m_voice && !m_voice->isSpeaking())
            m_testingVoice = false;
    });
}

void SettingsController::setVoiceProblem(const QString &text)
{
    if (m_voiceProblem == text)
        return;
    m_voiceProblem = text;
    Q_EMIT voiceProblemChanged();
}

void SettingsController::testVoice()
{
    Speaker speaker = m_speaker;
    if (!speaker) {
        if (const AppState *app = AppState::instance())
            speaker = app->speak;
        if (speaker && !m_voice)
            setVoice(VoiceService::instance());  // the service AppState's speaker speaks through
    }
    if (!speaker)
        return;
    setVoiceProblem(QString());
    m_testingVoice = true;
    // A read-aloud still running stops first: that end is not the test's.
    m_startingTest = true;
    speaker(SettingsText::kTestPhrase, std::nullopt, std::nullopt, SettingsText::kTestPhraseLanguage);
    m_startingTest = false;
    if (m_voice && !m_voice->isSpeaking())
        m_testingVoice = false;  // over already
}

void SettingsController::openSite()
{
    LinkOpener::instance()->openUrl(SettingsText::siteURL());
}
