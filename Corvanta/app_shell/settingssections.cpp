#include "settingssections.h"

#include "appconfig.h"
#include "appstate.h"
#include "authstore.h"
#include "linkopener.h"
#include "loginform.h"
#include "voiceservice.h"

#include <QVariantMap>

namespace SettingsSection {

QList<Section> allCases()
{
    return {Section::Profile, Section::Appearance, Section::Voice, Section::Notifications, Section::About};
}

QString rawValue(Section section)
{
    switch (section) {
        case Section::Profile:
            return QStringLiteral("profile");
        case Section::Appearance:
            return QStringLiteral("appearance");
        case Section::Voice:
            return QStringLiteral("voice");
        case Section::Notifications:
            return QStringLiteral("notifications");
        case Section::About:
            return QStringLiteral("about");
    }
    return {};
}

std::optional<Section> fromRawValue(const QString &raw)
{
    for (const Section section : allCases())
        if (rawValue(section) == raw)
            return section;
    return std::nullopt;
}

QString rowText(Section section)
{
    return title(section);
}

QString symbol(Section section)
{
    switch (section) {
        case Section::Profile:
            return QStringLiteral("person.crop.circle");
        case Section::Appearance:
            return QStringLiteral("paintbrush");
        case Section::Voice:
            return QStringLiteral("waveform");
        case Section::Notifications:
            return QStringLiteral("bell");
        case Section::About:
            return QStringLiteral("info.circle");
    }
    return {};
}

QString title(Section section)
{
    switch (section) {
        case Section::Profile:
            return QObject::tr("Profile");
        case Section::Appearance:
            return QObject::tr("Appearance");
        case Section::Voice:
            return QObject::tr("Voice");
        case Section::Notifications:
            return QObject::tr("Notifications");
        case Section::About:
            return QObject::tr("About");
    }
    return {};
}

QString subtitle(Section section)
{
    switch (section) {
        case Section::Profile:
            return QObject::tr("Your account and sign-in.");
        case Section::Appearance:
#ifdef Q_OS_MACOS
            return QObject::tr("How Corvanta looks on your Mac.");
#else
            return QObject::tr("How Corvanta looks on your computer.");
#endif
        case Section::Voice:
            return QObject::tr("Read-aloud speed and behaviour.");
        case Section::Notifications:
            return QObject::tr("When Corvanta interrupts you.");
        case Section::About:
            return QObject::tr("Build details and where to reach us.");
    }
    return {};
}

}  // namespace SettingsSection

SettingsSection::Section initialSettingsSection()
{
    using SettingsSection::Section;
    const QString value = qEnvironmentVariable("CORVANTA_SETTINGS_TAB");
    for (const Section section : {Section::Appearance, Section::Voice, Section::Notifications, Section::About})
        if (value == SettingsSection::rawValue(section))
            return section;
    return Section::Profile;
}

namespace SettingsText {

QString capitalized(const QString &text)
{
    QString out = text;
    bool startOfWord = true;
    for (QChar &c : out) {
        if (c.isSpace()) {
            startOfWord = true;
            continue;
        }
        c = startOfWord ? c.toUpper() : c.toLower();
        startOfWord = false;
    }
    return out;
}

QString nameRow(const std::optional<UserProfile> &user)
{
    const std::optional<QString> name = user ? user->resolvedDisplayName() : std::nullopt;
    return name && !name->isEmpty() ? *name : kNone;
}

QString emailRow(const std::optional<UserProfile> &user)
{
    return user ? user->email : kNone;
}

QString roleRow(const std::optional<UserProfile> &user)
{
    return capitalized(user && user->role ? *user->role : kNone);
}

QString appearanceCaption()
{
#ifdef Q_OS_MACOS
    return QObject::tr("Brand colors stay constant in both modes; backgrounds and text adapt to the macOS appearance.");
#else
    return QObject::tr(
        "Brand colors stay constant in both modes; backgrounds and text adapt to the desktop's appearance.");
#endif
}

QString siteDomain()
{
    return QString::fromLatin1(AppConfig::kBuiltInSiteDomain);
}

QUrl siteURL()
{
    return QUrl(QStringLiteral("https://") + siteDomain() + u'/');
}

}  // namespace SettingsText

// ---------------------------------------------------------------------------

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
    if (voice)
        connect(voice, &VoiceService::lastErrorChanged, this, [this] {
            // The chat's chip may dismiss the error; the page keeps what it was told.
            if (m_testingVoice && m_voice && m_voice->lastError()) {
                m_testingVoice = false;
                setVoiceProblem(*m_voice->lastError());
            }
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
    speaker(SettingsText::kTestPhrase, std::nullopt, std::nullopt, SettingsText::kTestPhraseLanguage);
}

void SettingsController::openSite()
{
    LinkOpener::instance()->openUrl(SettingsText::siteURL());
}
