#include "rootcontroller.h"

#include "appstate.h"
#include "sampledata.h"

RootController::RootController(QObject *parent) : QObject(parent) {}

void RootController::setApp(AppState *app)
{
    if (m_app == app)
        return;
    Q_ASSERT_X(!m_app, "RootController", "the root view's AppState is set once");
    m_app = app;
    m_passkeyNudge->setAuth(app ? app->auth() : nullptr);
    Q_EMIT appChanged();
    if (app)
        connect(app->auth(), &AuthStore::isAuthenticatedChanged, this, &RootController::afterSignIn);
}

QCoro::Task<> RootController::startUp()
{
    const QPointer<RootController> self(this);
    const QPointer<AppState> app = m_app;
    if (!app)
        co_return;

    // The root view may go (the window closes) at any wait; then the steps
    // after it do not run.
    co_await app->auth()->restoreSession();
    if (!self || !app)
        co_return;
    if (app->auth()->isAuthenticated()) {
        co_await refreshAfterSignIn();  // 3. usage, 4. the passkey nudge
        if (!self || !app)
            co_return;
    }
    seedSampleData(*app);
    m_startUpDone = true;
    Q_EMIT startUpDoneChanged();
}

void RootController::afterSignIn()
{
    if (m_app && m_app->auth()->isAuthenticated())
        refreshAfterSignIn();
}

QCoro::Task<> RootController::refreshAfterSignIn()
{
    const QPointer<RootController> self(this);
    const QPointer<AppState> app = m_app;
    if (app)
        co_await app->usage()->refresh();
    if (!self)
        co_return;
    co_await m_passkeyNudge->nudge();
}

void RootController::seedSampleData(AppState &app)
{
    const QPointer<AnnouncementStore> announcement = app.announcement();
    const QPointer<OviaStore> ovia = app.ovia();
    const QPointer<MatterStore> matters = app.matterStore();
    const QPointer<VaultStore> vault = app.vault();
    ::seedSampleData(SampleDataTargets{
        .sessionList = app.sessionList(),
        .activeChat = app.activeChat(),
        .setMatters =
            [matters](const QList<Matter> &list) {
                if (matters)
                    matters->setMatters(list);
            },
        .setVaultDocuments =
            [vault](const QList<VaultDocument> &documents) {
                if (vault)
                    vault->setDocuments(documents);
            },
        .setReferralSummary =
            [referrals = QPointer<ReferralStore>(app.referrals())](const ReferrerSummary &summary) {
                if (referrals)
                    referrals->setSummary(summary);
            },
        .setTips =
            [ovia](const QList<OviaTip> &tips, const OviaTip &current) {
                if (ovia) {
                    ovia->setTips(tips);
                    ovia->setCurrentTip(current);
                }
            },
        .clearAnnouncements =
            [announcement] {
                if (announcement)
                    announcement->setAnnouncements({});
            },
    });
}
