// Sign-out forgets the user in every store that holds the user's data, through
// the one list the stores join when they are made (UserData), once per
// sign-out. Against the demo account of the stand-in: each store is filled the
// way the app fills it, the user signs out, and each store is found empty. The
// list itself is checked against the stores the app makes, so a new store that
// does not join it fails here.

#include "appstate.h"
#include "demoservice.h"
#include "fakenotificationserver.h"
#include "mainwindowrun.h"
#include "notificationservice.h"
#include "standinfixture.h"
#include "storedsession.h"
#include "testenv.h"
#include "userdata.h"
#include "voiceservice.h"

#include <QCoroTask>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

// One store that holds the user's data: where the app keeps it, how the app
// fills it, and what a store that holds nothing of anyone looks like.
struct UserStore {
    const char *name;
    std::function<QObject *(AppState &)> store;
    std::function<void(AppState &)> fill;
    std::function<bool(AppState &)> isEmpty;
};

QString firstSession(AppState &app)
{
    QCoro::waitFor(app.sessionList()->refresh());
    return app.sessionList()->sessions().value(0).id;
}

const QList<UserStore> &userStores()
{
    static const QList<UserStore> stores{
        {"activeChat", [](AppState &app) { return app.activeChat(); },
         [](AppState &app) {
             app.activeChat()->openSession(firstSession(app));
             QTRY_VERIFY(!app.activeChat()->messages().isEmpty());
         },
         [](AppState &app) { return !app.activeChat()->sessionID() && app.activeChat()->messages().isEmpty(); }},
        {"sessionList", [](AppState &app) { return app.sessionList(); },
         [](AppState &app) { QCoro::waitFor(app.sessionList()->refresh()); },
         [](AppState &app) { return app.sessionList()->sessions().isEmpty(); }},
        {"vault", [](AppState &app) { return app.vault(); },
         [](AppState &app) { QCoro::waitFor(app.vault()->refresh()); },
         [](AppState &app) { return app.vault()->documents().isEmpty(); }},
        {"matters", [](AppState &app) { return app.matterStore(); },
         [](AppState &app) { QCoro::waitFor(app.matterStore()->load()); },
         [](AppState &app) { return app.matterStore()->matters().isEmpty(); }},
        {"referrals", [](AppState &app) { return app.referrals(); },
         [](AppState &app) { QCoro::waitFor(app.referrals()->load()); },
         [](AppState &app) { return !app.referrals()->hasSummary(); }},
        {"ovia", [](AppState &app) { return app.ovia(); },
         [](AppState &app) { QCoro::waitFor(app.ovia()->loadCatalog()); },
         [](AppState &app) { return app.ovia()->catalog().isEmpty(); }},
        {"announcement", [](AppState &app) { return app.announcement(); },
         [](AppState &app) { QCoro::waitFor(app.announcement()->refresh()); },
         [](AppState &app) { return app.announcement()->announcements().isEmpty(); }},
        {"usage", [](AppState &app) { return app.usage(); },
         [](AppState &app) { QCoro::waitFor(app.usage()->refresh()); },
         [](AppState &app) { return app.usage()->values() == UsageValues{}; }},
        // Nothing of the service lists the devices yet; the store holds what it is given.
        {"devices", [](AppState &app) { return app.devices(); },
         [](AppState &app) {
             SignedInDevice device;
             device.id = QStringLiteral("d1");
             app.devices()->setDevices({device});
         },
         [](AppState &app) { return app.devices()->devices().isEmpty(); }},
        {"billing", [](AppState &app) { return app.billing(); },
         [](AppState &app) { QCoro::waitFor(app.billing()->load()); },
         [](AppState &app) { return app.billing()->values() == dashboard::BillingValues{}; }},
        {"invoices", [](AppState &app) { return app.invoices(); },
         [](AppState &app) { QCoro::waitFor(app.invoices()->load()); },
         [](AppState &app) { return app.invoices()->count() == 0; }},
        {"notifications", [](AppState &app) { return app.notifications(); },
         [](AppState &app) {
             app.notifications()->postResearchComplete(firstSession(app), QStringLiteral("Bail granted."));
             QTRY_VERIFY(!app.notifications()->issued().isEmpty());
         },
         [](AppState &app) { return app.notifications()->issued().isEmpty(); }},
        // A dictated draft, as a transcription leaves it (recording needs a microphone).
        {"voice", [](AppState &) { return VoiceService::instance(); },
         [](AppState &) { VoiceService::instance()->setLiveTranscript(QStringLiteral("Grounds for bail?")); },
         [](AppState &) { return VoiceService::instance()->liveTranscript().isEmpty(); }},
    };
    return stores;
}

// The stores AppState makes and shows, by property name, that hold nothing of
// the user's own: the auth store ends the session itself, the event stream is
// disconnected when a sign-out starts, and the quick switcher's list holds only
// what the conversation list holds and empties with it (its query is cleared
// whenever the switcher opens).
const QStringList kHoldNoUserData{QStringLiteral("auth"), QStringLiteral("eventBus"), QStringLiteral("switcher")};

}  // namespace

class SignOutTest : public QObject, private mainwindowrun::Service, private mainwindowrun::Notifications {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(testenv::isolated());
        registerNotifications();
    }

    void init()
    {
        testenv::resetConfig();
        qunsetenv("CORVANTA_DEV_BYPASS_AUTH");
        startService(/*demo=*/true);
    }

    void cleanup()
    {
        stopService();
        storedsession::clear();
    }

    // Every store the app makes is either on the list or holds nothing of the
    // user, and the list holds nothing else: a store added to AppState (or
    // made by a store) without joining the list fails here, and so does one
    // that joins it without a row in the table below.
    void everyUserStoreIsListed()
    {
        AppState app(nullptr);
        QList<QObject *> expected;
        for (const UserStore &store : userStores())
            expected.append(store.store(app));

        const QMetaObject *meta = app.metaObject();
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (!(property.metaType().flags() & QMetaType::PointerToQObject))
                continue;
            QObject *store = property.read(&app).value<QObject *>();
            QVERIFY(store);
            if (kHoldNoUserData.contains(QString::fromLatin1(property.name())))
                QVERIFY2(!UserData::stores().contains(store), property.name());
            else
                QVERIFY2(expected.contains(store), property.name());
        }

        QList<QObject *> listed = UserData::stores();
        const auto byAddress = [](QObject *a, QObject *b) { return a < b; };
        std::sort(listed.begin(), listed.end(), byAddress);
        std::sort(expected.begin(), expected.end(), byAddress);
        QCOMPARE(listed, expected);
    }

    void signOutForgetsTheUser_data()
    {
        QTest::addColumn<int>("row");
        for (int row = 0; row < userStores().size(); ++row)
            QTest::newRow(userStores()[row].name) << row;
    }

    // Each store, filled from the demo account, holds nothing after sign-out;
    // the list was called once and the sign-in epoch moved on once.
    void signOutForgetsTheUser()
    {
        QFETCH(int, row);
        const UserStore &store = userStores()[row];
        if (QByteArray(store.name) == "notifications" && !m_haveNotifications)
            QSKIP("no session bus for the fake notification server");

        AppState app(nullptr);
        QCoro::waitFor(
            app.auth()->login(QString::fromLatin1(DemoService::kEmail), QString::fromLatin1(DemoService::kPassword)));
        QVERIFY(app.auth()->isAuthenticated());
        store.fill(app);
        QVERIFY(!store.isEmpty(app));
        QObject probe;
        int forgotten = 0;
        UserData::add(&probe, [&forgotten] { ++forgotten; });

        const quint64 epoch = app.api()->signInEpoch();
        QCoro::waitFor(app.auth()->signOut());
        QVERIFY(!app.auth()->isAuthenticated());
        QVERIFY(store.isEmpty(app));
        QCOMPARE(forgotten, 1);
        QCOMPARE(app.api()->signInEpoch(), epoch + 1);
    }
};

QTEST_MAIN(SignOutTest)
#include "tst_signout.moc"
