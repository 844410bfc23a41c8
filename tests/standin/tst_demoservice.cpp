// The demo account of the stand-in, driven by the app's own client and event
// stream: the ids it hands out, the stream's heartbeat, the profile name, the
// turn that answers clarifying questions, chat uploads in the vault, the data
// each screen reads, and referral codes.
#include "apiclient.h"
#include "apierror.h"
#include "awaittask.h"
#include "demoservice.h"
#include "endpoints.h"
#include "eventbus.h"
#include "records.h"
#include "standinfixture.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class DemoServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinFixture> server;
    std::unique_ptr<DemoService> demo;

    // A signed-in GET's reply, as JSON.
    QJsonObject get(const QString &path)
    {
        return QJsonDocument::fromJson(testing::await(server->api.getData(path)).body).object();
    }
    QJsonObject vaultDocument(const QString &fileName)
    {
        for (const QJsonValue &document : get(QStringLiteral("/api/vault/files")).value("files").toArray())
            if (document[u"original_filename"] == fileName)
                return document.toObject();
        return {};
    }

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
        // Eight heartbeats, 100 ms apart: twice the inactivity limit, on the first connection.
        QTRY_VERIFY_WITH_TIMEOUT(types.count(QStringLiteral("heartbeat")) >= 8, 10000);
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

    // Answers to clarifying questions get an answer, however their questions
    // are worded, never the same questions again.
    void clarifyingAnswersAreAnswered_data()
    {
        QTest::addColumn<QString>("question");  // the turn that asked
        QTest::addColumn<QString>("answers");   // the lines the app sends after the heading
        QTest::newRow("quashing") << "Can the FIR be quashed?"
                                  << "Which court will hear the petition?: High Court\n"
                                     "Which grounds apply?: Abuse of process";
        QTest::newRow("SLP") << "Grounds for an SLP against the decree"
                             << "Was the SLP filed within 90 days?: Yes\nWhich interim reliefs?: No answer";
        QTest::newRow("answer asks to clarify") << "Quash the summons"
                                                << "Anything else?: Please clarify the special leave route";
    }
    void clarifyingAnswersAreAnswered()
    {
        QFETCH(QString, question);
        QFETCH(QString, answers);
        EventBus bus(server->baseUrl(), server->tokenProvider());
        QHash<QString, QStringList> turns;  // turn id -> its event types, in order
        bus.subscribe([&turns](const SSEEvent &event) {
            if (event.turnID)
                turns[*event.turnID].append(event.type);
        });
        bus.connect();
        QTRY_VERIFY(bus.isConnected());

        const ResearchAck asked =
            testing::await(Endpoints::research(server->api, ResearchRequest{.message = question}));
        QVERIFY(asked.sessionId && asked.turnId);
        QTRY_VERIFY(turns.value(*asked.turnId).contains(QStringLiteral("user_workflow_complete")));
        QVERIFY(turns.value(*asked.turnId).contains(QStringLiteral("clarifying_questions")));

        const ResearchAck answered = testing::await(Endpoints::research(
            server->api, ResearchRequest{.message = "User answers to clarifying questions:\n" + answers,
                                         .sessionId = asked.sessionId}));
        QVERIFY(answered.turnId);
        QTRY_VERIFY(turns.value(*answered.turnId).contains(QStringLiteral("user_workflow_complete")));
        const QStringList events = turns.value(*answered.turnId);
        QVERIFY2(!events.contains(QStringLiteral("clarifying_questions")), qPrintable(events.join(u' ')));
        QVERIFY(events.contains(QStringLiteral("message")));
        bus.disconnect();
    }

    // A document attached in a chat is one of the vault's uploads, under the
    // conversation's matter, "processing" until the service has read it, and
    // its content is what was uploaded.
    void chatUploadsReachTheVault_data()
    {
        QTest::addColumn<QString>("session");  // "" for a new chat
        QTest::addColumn<QString>("matter");   // "" for none
        QTest::newRow("filed conversation") << "demo-session-a1"
                                            << "m-101";
        QTest::newRow("unfiled conversation") << "demo-session-u1"
                                              << "";
        QTest::newRow("new chat") << ""
                                  << "";
    }
    void chatUploadsReachTheVault()
    {
        QFETCH(QString, session);
        QFETCH(QString, matter);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Sale deed, Jayanagar.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("THIS DEED OF SALE is made at Bengaluru.");
        file.close();

        const qsizetype before = get(QStringLiteral("/api/vault/files")).value("files").toArray().size();
        const auto staged = testing::await(Endpoints::stageDocument<StageResponse>(
            server->api, path, session.isEmpty() ? std::nullopt : std::optional<QString>(session)));
        const QJsonObject document = vaultDocument(QStringLiteral("Sale deed, Jayanagar.txt"));
        QCOMPARE(get(QStringLiteral("/api/vault/files")).value("files").toArray().size(), before + 1);
        QCOMPARE(document.value("source").toString(), QStringLiteral("upload"));
        QCOMPARE(document.value("title").toString(), QStringLiteral("Sale deed, Jayanagar"));
        QCOMPARE(document.value("mime_type").toString(), QStringLiteral("text/plain"));
        QCOMPARE(document.value("matter_id").toString(), matter);
        QCOMPARE(document.value("status").toString(), QStringLiteral("processing"));
        QTRY_COMPARE(vaultDocument(QStringLiteral("Sale deed, Jayanagar.txt")).value("status").toString(),
                     QStringLiteral("ready"));

        const auto content = testing::await(Endpoints::vaultFileContent(server->api, document.value("id").toString()));
        QCOMPARE(content.body, QByteArray("THIS DEED OF SALE is made at Bengaluru."));
        QVERIFY(staged.stagingID > 0);
    }

    // What each screen lists agrees: every matter the vault's filter offers
    // (all of them) is one the sidebar and the board list (the active ones), and
    // every conversation and document is filed under a matter that exists.
    void demoDataIsConsistent()
    {
        QSet<QString> matters;
        for (const QJsonValue &matter : get(QStringLiteral("/api/matters")).value("matters").toArray()) {
            QVERIFY2(matter[u"status"].toString() == u"active", qPrintable(matter[u"id"].toString()));
            matters.insert(matter[u"id"].toString());
        }
        QVERIFY(!matters.isEmpty());

        const QJsonObject board = get(QStringLiteral("/api/matters/board"));
        QSet<QString> columns;
        qsizetype filed = 0;
        for (const QJsonValue &column : board.value("matters").toArray()) {
            columns.insert(column[u"id"].toString());
            filed += column[u"sessions"].toArray().size();
        }
        QCOMPARE(columns, matters);
        QVERIFY(filed > 0);
        QVERIFY(!board.value("unassigned").toObject().value("sessions").toArray().isEmpty());

        const QJsonArray vault = get(QStringLiteral("/api/vault/files")).value("files").toArray();
        QVERIFY(!vault.isEmpty());
        for (const QJsonValue &document : vault)
            if (document.toObject().contains(u"matter_id"))
                QVERIFY2(matters.contains(document[u"matter_id"].toString()), qPrintable(document[u"id"].toString()));
    }

    // Only the codes of the demo's colleagues attach a referrer.
    void onlyKnownReferralCodesRedeem_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("status");  // 200 or the refusal's
        QTest::newRow("made up") << "VARO-ZZZZZZ" << 404;
        QTest::newRow("not a code") << "FRIEND42" << 404;
        QTest::newRow("own code") << "VARO-7KQ2MX" << 400;
        QTest::newRow("known") << "VARO-3HT9PL" << 200;
        QTest::newRow("known, as typed") << " varo-n8cw4d " << 200;
    }
    void onlyKnownReferralCodesRedeem()
    {
        QFETCH(QString, code);
        QFETCH(int, status);
        auto redeem = Endpoints::redeemReferralCode(server->api, RedeemBody{.code = code});
        if (status == 200) {
            testing::await(std::move(redeem));
            QVERIFY(get(QStringLiteral("/api/referrals/me")).value("has_referrer").toBool());
            return;
        }
        const auto refused = testing::awaitError<APIError>(std::move(redeem));
        QVERIFY(refused);
        QCOMPARE(refused->status(), status);
        QVERIFY(!get(QStringLiteral("/api/referrals/me")).value("has_referrer").toBool());
    }
};

QTEST_GUILESS_MAIN(DemoServiceTest)
#include "tst_demoservice.moc"
