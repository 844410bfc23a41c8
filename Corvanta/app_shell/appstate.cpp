#include "appstate.h"

#include "appconfig.h"
#include "jsonsettings.h"
#include "notificationservice.h"
#include "sessionwiring.h"
#include "userdata.h"
#include "voiceservice.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <type_traits>

AppState::AppState(QObject *parent, EventBusTiming eventTiming) : QObject(parent)
{
    // 1. The one client, for the configured base URL.
    m_api = std::make_unique<APIClient>(AppConfig::apiBaseURL());
    step("api");

    // 2. The auth store: signed out, nothing loading, no sign-out hook yet.
    m_auth = std::make_shared<AuthStore>(*m_api);
    step("auth");

    // 3-5. The client's three callbacks.
    connectSession(*m_api, m_auth);
    step("callbacks");

    // A settings file that could not be read is left as it was; say so once.
    m_settingsNotice = settingsNoticeText(JsonSettings::unreadableFiles());

    // 6. The event stream, which reads the auth store's tokens before each
    //    connection and refreshes or ends the session on its auth errors. Its
    //    refresh is the client's shared one: a 401 on the stream and 401s on
    //    requests at the same time make one refresh.
    const QPointer<AuthStore> weakAuth(m_auth.get());
    m_eventBus = std::make_unique<EventBus>(
        m_api->baseURL(),
        [weakAuth]() -> std::optional<AuthTokens> { return weakAuth ? weakAuth->currentTokens() : std::nullopt; },
        eventTiming);
    APIClient *api = m_api.get();
    m_eventBus->refreshSession = [api]() -> QCoro::Task<bool> { return api->refreshSession(); };
    m_eventBus->signOut = [weakAuth](const QString &message) -> QCoro::Task<void> {
        if (weakAuth)
            co_await weakAuth->signOut(message);
    };
    step("eventBus");

    // 7. A sign-out disconnects the stream at once; the stores forget the user
    //    when it ends (below).
    wireSignOut(*m_auth, *m_eventBus);
    step("onSignOut");

    // 8. The one voice service gets the client.
    VoiceService::instance()->setApi(m_api.get());

    // 9. The transformer subscribes to the bus as it is created.
    m_eventTransformer = std::make_unique<EventTransformer>(*m_eventBus);
    step("eventTransformer");

    // 10. The stores, in this order; those that react to the stream register
    //     with the transformer while they are built.
    m_activeChat = std::make_unique<ActiveChatStore>(m_api.get(), m_eventTransformer.get());
    step("activeChat");
    m_sessionList = std::make_unique<SessionListStore>(m_api.get());
    m_switcher = std::make_unique<ConversationSwitcherModel>();
    m_switcher->setSessions(m_sessionList.get());
    step("sessionList");
    m_vault = std::make_unique<VaultStore>(m_api.get());
    m_vault->removePreviews();  // a crashed run may have left some
    step("vault");
    m_matters = std::make_unique<MatterStore>(m_api.get(), m_eventTransformer.get(), m_sessionList.get());
    m_matters->setColumnOrder(&::activeMattersByRecency);
    step("matters");
    m_referrals = std::make_unique<ReferralStore>(m_api.get(), m_eventTransformer.get());
    step("referrals");
    m_ovia = std::make_unique<OviaStore>(m_api.get(), m_eventTransformer.get());
    step("ovia");
    m_announcement = std::make_unique<AnnouncementStore>(m_api.get(), m_eventTransformer.get());
    step("announcement");
    m_usage = std::make_unique<UsageStore>(m_api.get(), m_eventTransformer.get());
    step("usage");
    m_devices = std::make_unique<DevicesStore>(*m_api);
    step("devices");
    m_billing = std::make_unique<BillingStore>(m_api.get());
    step("billing");
    m_invoices = std::make_unique<InvoiceStore>(m_api.get());
    step("invoices");

    // The chat store's long-turn completion posts "Research complete" and reads
    // the answer aloud.
    m_activeChat->setResearchCompleteNotifier([](QString sessionID, QString preview) -> QCoro::Task<> {
        NotificationService::instance()->postResearchComplete(sessionID, preview);
        co_return;
    });
    speak = [](const QString &text, const std::optional<QString> &messageID, const std::optional<QString> &turnID,
               const QString &language) { VoiceService::instance()->speak(text, messageID, turnID, language); };
    m_activeChat->setSpeaker(speak);

    // The conversation list shows a conversation as soon as the service has
    // acknowledged it: the open chat learns a conversation the list lacks (a new
    // chat's first reply), and every "session_update" of the stream (a new
    // conversation, a new title or message) reloads the list, as it reloads the
    // matters.
    connect(m_activeChat.get(), &ActiveChatStore::sessionIDChanged, this, [this] {
        if (const std::optional<QString> &id = m_activeChat->sessionID())
            m_sessionList->acknowledge(*id);
    });
    const QPointer<SessionListStore> weakSessions(m_sessionList.get());
    m_eventTransformer->subscribe([weakSessions](const TransformedEvent &event) {
        if (!std::holds_alternative<varo::MattersShouldRefresh>(event.kind) || !weakSessions)
            return;
        // Started after the handler has returned; dropped if the list is gone by then.
        QTimer::singleShot(0, weakSessions.data(), [weakSessions] {
            if (weakSessions)
                weakSessions->reload();
        });
    });

    connect(m_sessionList.get(), &SessionListStore::sessionsChanged, this, &AppState::activeMattersByRecencyChanged);
    connect(m_matters.get(), &MatterStore::mattersChanged, this, &AppState::activeMattersByRecencyChanged);
    connect(m_matters.get(), &MatterStore::mattersChanged, this, &AppState::mattersChanged);
    // Every sign-out ends with the stores forgetting the user, once: after the
    // logout request, so that nothing a request of the session brings back in
    // the meantime outlives it.
    connect(m_auth.get(), &AuthStore::signedOut, this, &AppState::forgetUserData);
}

AppState::~AppState()
{
    // The client's callbacks go first, so the auth store they share is destroyed
    // in its place below (before the client it refers to).
    m_api->authProvider = {};
    m_api->tokenRefresher = {};
    m_api->onSessionReplaced = {};
    if (s_instance == this)
        s_instance = nullptr;
}

void AppState::wireSignOut(AuthStore &auth, EventBus &bus, std::function<void()> then)
{
    const QPointer<EventBus> weakBus(&bus);
    auth.setOnSignOut([weakBus, then = std::move(then)] {
        if (weakBus)
            weakBus->disconnect();
        if (then)
            then();
    });
}

QString AppState::settingsNoticeText(const QStringList &unreadableFiles)
{
    if (unreadableFiles.isEmpty())
        return {};
    if (unreadableFiles.size() == 1)
        return tr("The settings file %1 could not be read. It was left as it was, and the default "
                  "settings are in use until it is repaired.")
            .arg(unreadableFiles.first());
    return tr("The settings files %1 could not be read. They were left as they were, and the default "
              "settings are in use until they are repaired.")
        .arg(unreadableFiles.join(tr(" and ")));
}

void AppState::dismissSettingsNotice()
{
    if (m_settingsNotice.isEmpty())
        return;
    m_settingsNotice.clear();
    Q_EMIT settingsNoticeChanged();
}

void AppState::setInstance(AppState *instance)
{
    s_instance = instance;
}

AppState *AppState::instance()
{
    return s_instance;
}

// Qt 6.4 prefers a default constructor to create() when it makes a singleton.
static_assert(!std::is_default_constructible_v<AppState>);

AppState *AppState::create(QQmlEngine *, QJSEngine *)
{
    AppState *app = AppState::instance();
    if (!app)
        qFatal("AppState: create the AppState and call AppState::setInstance before loading QML");
    QJSEngine::setObjectOwnership(app, QJSEngine::CppOwnership);
    return app;
}

NotificationService *AppState::notifications() const
{
    return NotificationService::instance();
}

void AppState::forgetUserData()
{
    // First, so that no reply still in flight writes into a store after this.
    m_api->advanceSignInEpoch();
    UserData::forgetAll();
}

const QList<Matter> &AppState::matters() const
{
    return m_matters->matters();
}

QList<Matter> AppState::activeMattersByRecency() const
{
    return ::activeMattersByRecency(m_sessionList->sessions(), matters());
}

QVariantList AppState::activeMattersByRecencyValue() const
{
    QVariantList values;
    for (const Matter &matter : activeMattersByRecency())
        values.append(QVariant::fromValue(matter));
    return values;
}

void AppState::navigate(AppDestination::Value destination, AppDestination::Opening opening, const QString &sessionId)
{
    Q_EMIT navigationRequested(destination, opening, sessionId);
}
