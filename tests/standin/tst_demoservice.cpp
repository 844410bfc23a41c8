// The demo account of the stand-in, driven by the app's own client and event
// stream: the ids it hands out, the stream's heartbeat, and the profile name.
#include "apiclient.h"
#include "awaittask.h"
#include "demoservice.h"
#include "endpoints.h"
#include "eventbus.h"
#include "records.h"
#include "standinfixture.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class DemoServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinFixture> server;
    std::unique_ptr<DemoService> demo;

private Q_SLOTS:
    void init()
    {
        server = std::make_unique<StandinFixture>(std::nullopt);
        demo = std::make_unique<DemoService>(server.get(), QDir(QStringLiteral(CORVANTA_STANDIN_SCRIPTS)));
        demo->setPace(0.01);
        const LoginResponse login = testing::await(Endpoints::login(
            server->api, LoginRequest{.email = DemoService::kEmail, .password = DemoService::kPassword}));
        server->tokens = AuthTokens{login.accessToken, login.refreshToken, login.csrfToken};
    }

    void cleanup()
    {
        demo.reset();
        server.reset();
    }

    // New matters never take an id the account holds or held.
    void newIdsAreUnique()
    {
        using Matters = MattersListResponseOf<Matter>;
        const QList<Matter> before = testing::await(Endpoints::listMatters<Matters>(server->api)).matters;
        QVERIFY(!before.isEmpty());
        QSet<QString> ids;
        for (const Matter &matter : before)
            ids.insert(matter.id);
        for (int i = 0; i < before.size() + 2; ++i) {
            const auto created = testing::await(Endpoints::createMatter<MatterCreateResponseOf<Matter>>(
                server->api, MatterCreateRequest{.title = QStringLiteral("Matter %1").arg(i)}));
            QVERIFY2(!ids.contains(created.matter.id), qPrintable(created.matter.id));
            ids.insert(created.matter.id);
        }
        // A deleted demo matter's id is not handed out again either.
        testing::await(Endpoints::deleteMatter(server->api, before.first().id));
        const auto again = testing::await(Endpoints::createMatter<MatterCreateResponseOf<Matter>>(
            server->api, MatterCreateRequest{.title = QStringLiteral("Again")}));
        QVERIFY(!ids.contains(again.matter.id));
    }

    // The stream carries a heartbeat, so an idle connection outlives the
    // client's inactivity limit on the first connection.
    void heartbeatKeepsTheStreamOpen()
    {
        demo->setHeartbeatInterval(std::chrono::milliseconds(100));
        EventBusTiming timing;
        timing.inactivityTimeout = std::chrono::milliseconds(400);
        timing.backoffUnit = std::chrono::milliseconds(10);
        EventBus bus(server->baseUrl(), server->tokenProvider(), timing);
        QStringList types;
        bus.subscribe([&types](const SSEEvent &event) { types.append(event.type); });
        bus.connect();
        QTRY_VERIFY(bus.isConnected());
        QTest::qWait(1200);
        QVERIFY(bus.isConnected());
        QCOMPARE(server->streamConnections().size(), 1);
        QVERIFY(types.contains(QStringLiteral("heartbeat")));
        bus.disconnect();
    }

    // The name shown follows a change of the first or last name.
    void profileNameFollowsTheNames_data()
    {
        QTest::addColumn<QVariant>("first");  // a text, null to remove, or nothing to leave
        QTest::addColumn<QVariant>("last");
        QTest::addColumn<QString>("fullName");  // "" for none
        QTest::newRow("first name") << QVariant("Meera") << QVariant() << "Meera Rao";
        QTest::newRow("last name") << QVariant() << QVariant("Iyer") << "Aditi Iyer";
        QTest::newRow("both") << QVariant("Meera") << QVariant("Iyer") << "Meera Iyer";
        QTest::newRow("last removed") << QVariant() << QVariant::fromValue(nullptr) << "Aditi";
        QTest::newRow("both removed") << QVariant::fromValue(nullptr) << QVariant::fromValue(nullptr) << "";
    }
    void profileNameFollowsTheNames()
    {
        QFETCH(QVariant, first);
        QFETCH(QVariant, last);
        QFETCH(QString, fullName);
        const auto change = [](const QVariant &value) -> ProfileUpdatePatch::Change<QString> {
            if (!value.isValid())
                return std::nullopt;
            if (value.isNull())
                return std::optional<QString>();
            return std::optional<QString>(value.toString());
        };
        ProfileUpdatePatch patch;
        patch.firstName = change(first);
        patch.lastName = change(last);
        const ProfileUpdateResponse reply = testing::await(Endpoints::updateProfile(server->api, patch));
        QCOMPARE(reply.user.fullName.value_or(QString()), fullName);
    }
};

QTEST_GUILESS_MAIN(DemoServiceTest)
#include "tst_demoservice.moc"
