#include "appstate.h"

#include "appconfig.h"
#include "notificationservice.h"

#include <QMetaObject>

AppState::AppState(QObject *parent) : QObject(parent)
{
    // 1. The request counters start at 0 (member initialisers).
    step("counters");

    // 2. The one client, for the configured base URL.
    m_api = std::make_unique<APIClient>(AppConfig::apiBaseURL());
    step("api");

    // 3. The auth store: signed out, nothing loading, no sign-out hook yet.
    m_auth = std::make_shared<AuthStore>(*m_api);
    step("auth");

    // 4-6. The client's three callbacks.
    wireClient(*m_api, m_auth);
    step("callbacks");

    // 7. The event stream, which reads the auth store's tokens before each
    //    connection and refreshes or ends the session on its auth errors.
    const QPointer<AuthStore> weakAuth(m_auth.get());
    m_eventBus = std::make_unique<EventBus>(m_api->baseURL(), [weakAuth]() -> std::optional<AuthTokens> {
        return weakAuth ? weakAuth->currentTokens() : std::nullopt;
    });
    m_eventBus->refreshSession = [weakAuth]() -> QCoro::Task<bool> {
        if (!weakAuth)
            co_return false;
        co_return co_await weakAuth->refresh();
    };
    m_eventBus->signOut = [weakAuth](const QString &message) -> QCoro::Task<void> {
        if (weakAuth)
            co_await weakAuth->signOut(message);
    };
    step("eventBus");

    // 8. A sign-out disconnects the stream, then clears every per-user store.
    const QPointer<AppState> self(this);
    wireSignOut(*m_auth, *m_eventBus, [self] {
        if (self)
            self->resetUserData();
    });
    step("onSignOut");

    // 9. VoiceService.shared gets the client here once the voice service exists.

    // 10. The transformer subscribes to the bus as it is created.
    m_eventTransformer = std::make_unique<EventTransformer>(*m_eventBus);
    step("eventTransformer");

    // 11. The stores, in this order; those that react to the stream register
    //     with the transformer while they are built.
    m_activeChat = std::make_unique<ActiveChatStore>(m_api.get(), m_eventTransformer.get());
    step("activeChat");
    m_sessionList = std::make_unique<SessionListStore>(m_api.get());
    step("sessionList");
    // VaultStore, MatterStore, ReferralStore, OviaStore: built here once they exist.
    m_announcement = std::make_unique<AnnouncementStore>(m_api.get(), m_eventTransformer.get());
    step("announcement");
    // UsageStore: built here once it exists.
    m_devices = std::make_unique<DevicesStore>(*m_api);
    step("devices");
    // BillingStore, InvoiceStore: built here once they exist.

    // The chat store's long-turn completion posts "Research complete"; reading
    // the answer aloud waits for the voice service.
    m_activeChat->setResearchCompleteNotifier([](QString sessionID, QString preview) -> QCoro::Task<> {
        NotificationService::instance()->postResearchComplete(sessionID, preview);
        co_return;
    });

    connect(m_sessionList.get(), &SessionListStore::sessionsChanged, this, &AppState::activeMattersByRecencyChanged);
    // The rest of a sign-out's reset, once it has finished.
    connect(m_auth.get(), &AuthStore::isAuthenticatedChanged, this, [this] {
        if (!m_auth->isAuthenticated())
            resetUserData();
    });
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

void AppState::wireClient(APIClient &api, const std::shared_ptr<AuthStore> &auth)
{
    // 4. The current tokens, read at every request; holds the store.
    api.authProvider = [auth]() -> std::optional<AuthTokens> { return auth->currentTokens(); };

    // 5. One refresh through a weak reference; false once the store is gone.
    const QPointer<AuthStore> weak(auth.get());
    api.tokenRefresher = [weak]() -> QCoro::Task<bool> {
        if (!weak)
            co_return false;
        co_return co_await weak->refresh();
    };

    // 6. A replaced session signs out with the server's message, in a task of its
    //    own: the request that noticed returns at once.
    api.onSessionReplaced = [weak](const QString &message) {
        if (!weak)
            return;
        QMetaObject::invokeMethod(
            weak.data(),
            [weak, message] {
                if (weak)
                    weak->signOut(message);
            },
            Qt::QueuedConnection);
    };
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

void AppState::setInstance(AppState *instance)
{
    s_instance = instance;
}

AppState *AppState::instance()
{
    return s_instance;
}

AppState *AppStateSingleton::create(QQmlEngine *, QJSEngine *)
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

void AppState::resetUserData()
{
    // First, so that no reply still in flight writes into a store after this.
    m_api->advanceSignInEpoch();
    m_activeChat->startNewChat();
    m_sessionList->setSessions({});
    m_sessionList->setLastError(std::nullopt);
    m_announcement->setAnnouncements({});
    m_devices->setDevices({});
    m_devices->setTotalFilteredOut(0);
    m_devices->setLastError(std::nullopt);
    NotificationService::instance()->reset();
    // The vault, matters, referrals, side assistant, usage, billing and invoice
    // stores are reset here too, once they exist.
}

const QList<Matter> &AppState::matters() const
{
    static const QList<Matter> none;
    return none;  // the matters store's list, once it exists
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

#define COUNTER_SETTER(Name, member, signal) \
    void AppState::Name(qint64 value)        \
    {                                        \
        if (member == value)                 \
            return;                          \
        member = value;                      \
        Q_EMIT signal();                     \
    }

COUNTER_SETTER(setNewChatRequestToken, m_newChatRequestToken, newChatRequestTokenChanged)
COUNTER_SETTER(setShowChatRequestToken, m_showChatRequestToken, showChatRequestTokenChanged)
COUNTER_SETTER(setDashboardRequestToken, m_dashboardRequestToken, dashboardRequestTokenChanged)
COUNTER_SETTER(setVaultRequestToken, m_vaultRequestToken, vaultRequestTokenChanged)
COUNTER_SETTER(setMattersRequestToken, m_mattersRequestToken, mattersRequestTokenChanged)
COUNTER_SETTER(setReferralsRequestToken, m_referralsRequestToken, referralsRequestTokenChanged)

#undef COUNTER_SETTER
