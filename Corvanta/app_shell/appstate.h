#pragma once

// AppState: the composition root. One per process; it builds the client, the
// auth store, the event stream and its transformer and every store, in a fixed
// order, wires the client's session callbacks and the sign-out hook, and
// carries the one navigation call through which screens and commands ask the
// main shell to switch screens. It loads, connects and requests nothing itself.
//
// QML sees the instance as the singleton `AppState` (C++ ownership): main()
// creates it and registers it with setInstance() before loading any QML. It has
// no default constructor on purpose: given one, QML would build a singleton of
// its own instead of asking create() for this one.
//
// Ownership: AppState holds the only owning references to the stores, the
// event objects and the client. The client's authProvider holds the auth store
// strongly; tokenRefresher and onSessionReplaced hold it weakly, and the auth
// store's sign-out hook holds the event bus weakly.

#include "activechatstore.h"
#include "activematters.h"
#include "announcementstore.h"
#include "apiclient.h"
#include "appdestination.h"
#include "authstore.h"
#include "billingstore.h"
#include "conversationswitcher.h"
#include "devicesstore.h"
#include "eventbus.h"
#include "eventtransformer.h"
#include "invoicestore.h"
#include "matterstore.h"
#include "oviastore.h"
#include "records.h"
#include "referralstore.h"
#include "sessionliststore.h"
#include "usagestore.h"
#include "vaultstore.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantList>

#include <functional>

#include <memory>
#include <optional>

class NotificationService;

class AppState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(AuthStore *auth READ auth CONSTANT)
    Q_PROPERTY(EventBus *eventBus READ eventBus CONSTANT)
    Q_PROPERTY(ActiveChatStore *activeChat READ activeChat CONSTANT)
    Q_PROPERTY(SessionListStore *sessionList READ sessionList CONSTANT)
    // The quick switcher's list over the conversation list.
    Q_PROPERTY(ConversationSwitcherModel *switcher READ switcher CONSTANT)
    Q_PROPERTY(MatterStore *matters READ matterStore CONSTANT)
    Q_PROPERTY(VaultStore *vault READ vault CONSTANT)
    Q_PROPERTY(AnnouncementStore *announcement READ announcement CONSTANT)
    Q_PROPERTY(DevicesStore *devices READ devices CONSTANT)
    Q_PROPERTY(UsageStore *usage READ usage CONSTANT)
    Q_PROPERTY(ReferralStore *referrals READ referrals CONSTANT)
    Q_PROPERTY(BillingStore *billing READ billing CONSTANT)
    Q_PROPERTY(InvoiceStore *invoices READ invoices CONSTANT)
    Q_PROPERTY(OviaStore *ovia READ ovia CONSTANT)

    // [Matter] for QML, worked out afresh on every read.
    Q_PROPERTY(
        QVariantList activeMattersByRecency READ activeMattersByRecencyValue NOTIFY activeMattersByRecencyChanged)
    // Whether there is any matter at all, whatever its status.
    Q_PROPERTY(bool hasMatters READ hasMatters NOTIFY mattersChanged)
    // Which settings file could not be read (and was left alone); empty when all
    // were read, or once the user has dismissed it.
    Q_PROPERTY(QString settingsNotice READ settingsNotice NOTIFY settingsNoticeChanged)

public:
    // `eventTiming`: the event stream's durations and clock (a test hands in a
    // manual clock to move its back-off on by hand).
    explicit AppState(QObject *parent, EventBusTiming eventTiming = {});
    ~AppState() override;

    // The process's instance for QML; main() sets it once.
    static void setInstance(AppState *instance);
    static AppState *instance();
    // QML's way to the instance main() set.
    static AppState *create(QQmlEngine *, QJSEngine *);

    AuthStore *auth() const { return m_auth.get(); }
    APIClient *api() const { return m_api.get(); }
    EventBus *eventBus() const { return m_eventBus.get(); }
    EventTransformer *eventTransformer() const { return m_eventTransformer.get(); }
    ActiveChatStore *activeChat() const { return m_activeChat.get(); }
    SessionListStore *sessionList() const { return m_sessionList.get(); }
    ConversationSwitcherModel *switcher() const { return m_switcher.get(); }
    MatterStore *matterStore() const { return m_matters.get(); }
    VaultStore *vault() const { return m_vault.get(); }
    AnnouncementStore *announcement() const { return m_announcement.get(); }
    DevicesStore *devices() const { return m_devices.get(); }
    UsageStore *usage() const { return m_usage.get(); }
    ReferralStore *referrals() const { return m_referrals.get(); }
    BillingStore *billing() const { return m_billing.get(); }
    InvoiceStore *invoices() const { return m_invoices.get(); }
    OviaStore *ovia() const { return m_ovia.get(); }
    NotificationService *notifications() const;

    // The one way to move between screens: asks the main shell to show
    // `destination` and to open there what `opening` says (on the chat, a new
    // conversation, or the conversation `sessionId`). The menus and shortcuts
    // reach it through AppCommands. A shell acts only on the requests made
    // while it is on screen.
    Q_INVOKABLE void navigate(AppDestination::Value destination,
                              AppDestination::Opening opening = AppDestination::AsLeft, const QString &sessionId = {});

    // The matter store's list.
    const QList<Matter> &matters() const;
    bool hasMatters() const { return !matters().isEmpty(); }
    QList<Matter> activeMattersByRecency() const;

    // Forgets everything of the signed-in user in every store that holds it (each
    // registered with UserData when it was made), so that nothing of one user is
    // shown to the next. Runs once per sign-out, when it has cleared the session
    // (AuthStore::signedOut).
    void forgetUserData();

    const QString &settingsNotice() const { return m_settingsNotice; }
    Q_INVOKABLE void dismissSettingsNotice();
    static QString settingsNoticeText(const QStringList &unreadableFiles);

    // The session wiring of the construction, on its own for tests (the client's
    // callbacks are connectSession(), sessionwiring.h).
    // The auth store's sign-out hook: disconnects the bus (held weakly), then `then`.
    static void wireSignOut(AuthStore &auth, EventBus &bus, std::function<void()> then = {});

    // The voice service's speak(text, messageID, turnID, language): the chat
    // store's long-turn summary and the settings window's "Test voice" use it.
    ActiveChatStore::Speaker speak;

    // The construction steps in the order they ran, for tests.
    const QStringList &constructionLog() const { return m_constructionLog; }

Q_SIGNALS:
    void navigationRequested(AppDestination::Value destination, AppDestination::Opening opening,
                             const QString &sessionId);
    void activeMattersByRecencyChanged();
    void mattersChanged();
    void settingsNoticeChanged();

private:
    QVariantList activeMattersByRecencyValue() const;
    void step(const char *name) { m_constructionLog.append(QString::fromLatin1(name)); }

    QStringList m_constructionLog;
    QString m_settingsNotice;

    // Declared in construction order, so they are destroyed in reverse.
    std::unique_ptr<APIClient> m_api;
    std::shared_ptr<AuthStore> m_auth;  // shared with the client's authProvider
    std::unique_ptr<EventBus> m_eventBus;
    std::unique_ptr<EventTransformer> m_eventTransformer;
    std::unique_ptr<ActiveChatStore> m_activeChat;
    std::unique_ptr<SessionListStore> m_sessionList;
    std::unique_ptr<ConversationSwitcherModel> m_switcher;
    std::unique_ptr<VaultStore> m_vault;
    std::unique_ptr<MatterStore> m_matters;
    std::unique_ptr<ReferralStore> m_referrals;
    std::unique_ptr<OviaStore> m_ovia;
    std::unique_ptr<AnnouncementStore> m_announcement;
    std::unique_ptr<UsageStore> m_usage;
    std::unique_ptr<DevicesStore> m_devices;
    std::unique_ptr<BillingStore> m_billing;
    std::unique_ptr<InvoiceStore> m_invoices;

    static inline QPointer<AppState> s_instance;
};
