#include "announcementstore.h"
#include "apiclient.h"
#include "eventtransformer.h"
#include "icons.h"
#include "kit.h"
#include "palette.h"
#include "qmlharness.h"
#include "shellmodule.h"
#include "standinfixture.h"
#include "testenv.h"

#include <QFont>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using standin::Reply;
using standin::Request;

namespace {

const QString kActive = QStringLiteral("/api/announcements/active");

QByteArray announcementJson(const QString &id, bool dismissed = false, const QString &level = QStringLiteral("info"))
{
    return QStringLiteral(R"({"id":"%1","title":"Title %1","message":"Body %1","level":"%2","dismissed":%3})")
        .arg(id, level, dismissed ? QStringLiteral("true") : QStringLiteral("false"))
        .toUtf8();
}

QStringList ids(const QList<Announcement> &list)
{
    QStringList out;
    for (const Announcement &announcement : list)
        out.append(announcement.id);
    return out;
}

Announcement announcement(const QString &id, const QString &severity, const QString &body = QStringLiteral("x"))
{
    return Announcement{.id = id, .title = QStringLiteral("Title"), .body = body, .severity = severity};
}

}  // namespace

class AnnouncementsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QGuiApplication::setFont(QFont(QStringLiteral("Inter"))); }

    void init()
    {
        qunsetenv("CORVANTA_DEV_BYPASS_AUTH");
        m_server = std::make_unique<StandinFixture>(std::nullopt);
        m_transformer = std::make_unique<EventTransformer>();
        m_store = std::make_unique<AnnouncementStore>(&m_server->api, m_transformer.get());
    }

    void cleanup()
    {
        m_store.reset();
        m_transformer.reset();
        m_server.reset();
        qunsetenv("CORVANTA_DEV_BYPASS_AUTH");
    }

    void registersWithTransformer()
    {
        QVERIFY(!m_store->subscription().isNull());
        QVERIFY(m_store->announcements().isEmpty());
        QVERIFY(m_server->requests().isEmpty());
    }

    void refresh_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("expected");
        const QByteArray a = announcementJson("A");
        const QByteArray b = announcementJson("B");
        const QByteArray bGone = announcementJson("B", true);

        QTest::newRow("\"announcements\" wins even when empty")
            << QByteArray(R"({"announcements":[],"active":[)" + a + "]}") << 200 << QStringList{};
        QTest::newRow("\"announcements\" wins")
            << QByteArray(R"({"announcements":[)" + b + R"(],"active":[)" + a + "]}") << 200 << QStringList{"B"};
        QTest::newRow("\"active\", dismissed left out")
            << QByteArray(R"({"active":[)" + a + "," + bGone + "]}") << 200 << QStringList{"A"};
        QTest::newRow("neither key") << QByteArray("{}") << 200 << QStringList{};
        QTest::newRow("null list, then \"active\"")
            << QByteArray(R"({"announcements":null,"active":[)" + a + "]}") << 200 << QStringList{"A"};
        QTest::newRow("null list") << QByteArray(R"({"announcements":null})") << 200 << QStringList{};
        QTest::newRow("\"dismissed\" absent counts as false")
            << QByteArray(R"({"active":[{"id":"C","title":"t","message":"m","level":"warning"}]})") << 200
            << QStringList{"C"};
        QTest::newRow("other keys ignored")
            << QByteArray(R"({"count":2,"active":[)" + a + "]}") << 200 << QStringList{"A"};
        // Failures keep what the list had.
        QTest::newRow("element without \"message\"")
            << QByteArray(R"({"active":[)" + a + R"(,{"id":"X","title":"t","level":"info"}]})") << 200
            << QStringList{"old"};
        QTest::newRow("element without \"level\"")
            << QByteArray(R"({"announcements":[{"id":"X","title":"t","message":"m"}]})") << 200 << QStringList{"old"};
        QTest::newRow("server error") << QByteArray(R"({"error":"boom"})") << 500 << QStringList{"old"};
        QTest::newRow("not JSON") << QByteArray("<html>") << 200 << QStringList{"old"};
    }

    void refresh()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QStringList, expected);
        m_store->setAnnouncements({announcement(QStringLiteral("old"), QStringLiteral("info"))});
        m_server->route("GET", kActive, [&](const Request &) { return Reply::json(body, status); });

        QCoro::waitFor(m_store->refresh());
        QCOMPARE(ids(m_store->announcements()), expected);

        const auto requests = m_server->requestsTo(kActive);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].method, QByteArray("GET"));
        QVERIFY(requests[0].query.isEmpty());
    }

    // A reply that lands after a sign-out shows nothing of the previous user.
    void replyAfterSignOutIsDropped()
    {
        const QByteArray body = "{\"announcements\":[" + announcementJson("A") + "]}";
        m_server->route("GET", kActive, [&](const Request &) { return Reply::json(body).after(1); });
        m_server->holdDelayedReplies(true);  // the reply comes after the sign-out
        auto refresh = m_store->refresh();
        QTRY_COMPARE(m_server->heldDelays().size(), 1);
        m_server->api.advanceSignInEpoch();  // the sign-out
        m_store->setAnnouncements({});
        m_server->releaseHeld();
        m_server->holdDelayedReplies(false);
        QCoro::waitFor(std::move(refresh));
        QCOMPARE(m_server->requestsTo(kActive).size(), 1);
        QCOMPARE(ids(m_store->announcements()), QStringList());

        // The next user's refresh is shown as usual.
        QCoro::waitFor(m_store->refresh());
        QCOMPARE(ids(m_store->announcements()), QStringList{"A"});
    }

    // A refresh with the same list tells nobody; a different one does.
    void notifiesOnlyOnChange()
    {
        const QByteArray body = "{\"active\":[" + announcementJson("A") + "]}";
        m_server->route("GET", kActive, [&](const Request &) { return Reply::json(body); });
        QSignalSpy changed(m_store.get(), &AnnouncementStore::announcementsChanged);
        QCoro::waitFor(m_store->refresh());
        QCOMPARE(changed.size(), 1);
        QCoro::waitFor(m_store->refresh());
        QCOMPARE(changed.size(), 1);
    }

    void developerModeSendsNothing()
    {
        qputenv("CORVANTA_DEV_BYPASS_AUTH", "1");
        m_server->route("GET", kActive,
                        [&](const Request &) { return Reply::json("{\"active\":[" + announcementJson("A") + "]}"); });
        QCoro::waitFor(m_store->refresh());
        QVERIFY(m_store->announcements().isEmpty());
        QVERIFY(m_server->requests().isEmpty());
    }

    void dismiss()
    {
        m_store->setAnnouncements({announcement("A", "info"), announcement("B", "info"), announcement("A", "error"),
                                   announcement("C", "info")});
        m_server->route("POST", QStringLiteral("/api/announcements/:id/dismiss"),
                        [](const Request &) { return Reply::empty(204); });
        QSignalSpy changed(m_store.get(), &AnnouncementStore::announcementsChanged);

        auto task = m_store->dismiss(QStringLiteral("A"));
        // Gone at once, before the service answers; both entries with the id.
        QCOMPARE(ids(m_store->announcements()), (QStringList{"B", "C"}));
        QCOMPARE(changed.size(), 1);
        QCoro::waitFor(std::move(task));

        const auto posts = m_server->requestsTo(QStringLiteral("/api/announcements/A/dismiss"));
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts[0].method, QByteArray("POST"));
        QCOMPARE(posts[0].body, QByteArray("{}"));
        QCOMPARE(posts[0].header("content-type"), QByteArray("application/json"));
    }

    // An id that is not listed removes nothing, still notifies, and still posts.
    void dismissUnknown()
    {
        m_store->setAnnouncements({announcement("A", "info")});
        QSignalSpy changed(m_store.get(), &AnnouncementStore::announcementsChanged);
        m_server->route("POST", QStringLiteral("/api/announcements/:id/dismiss"),
                        [](const Request &) { return Reply::json("{}"); });
        QCoro::waitFor(m_store->dismiss(QStringLiteral("Z")));
        QCOMPARE(ids(m_store->announcements()), QStringList{"A"});
        QCOMPARE(changed.size(), 1);
        QCOMPARE(m_server->requestsTo(QStringLiteral("/api/announcements/Z/dismiss")).size(), 1);
    }

    // A failed dismissal stays local: nothing comes back, nothing is retried.
    void dismissFailure()
    {
        m_store->setAnnouncements({announcement("A", "info"), announcement("B", "info")});
        m_server->route("POST", QStringLiteral("/api/announcements/:id/dismiss"),
                        [](const Request &) { return Reply::json(R"({"error":"no"})", 500); });
        QCoro::waitFor(m_store->dismiss(QStringLiteral("A")));
        QCOMPARE(ids(m_store->announcements()), QStringList{"B"});
        QCOMPARE(m_server->requests().size(), 1);
    }

    // The id is one path segment: a "/" in it cannot reach another endpoint.
    void dismissEncodesTheId()
    {
        m_server->route("POST", QStringLiteral("/api/announcements/*"), [](const Request &) { return Reply::empty(); });
        QCoro::waitFor(m_store->dismiss(QStringLiteral("a/../b")));
        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(m_server->requests()[0].rawTarget, QByteArray("/api/announcements/a%2F..%2Fb/dismiss"));
    }

    void streamEventsRefresh_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("refreshes");
        QTest::newRow("announcement") << "announcement" << 1;
        QTest::newRow("announcement_ended") << "announcement_ended" << 1;
        QTest::newRow("matters refresh") << "session_update" << 0;
        QTest::newRow("usage refresh") << "token_warning" << 0;
    }

    void streamEventsRefresh()
    {
        QFETCH(QString, type);
        QFETCH(int, refreshes);
        m_server->route("GET", kActive,
                        [&](const Request &) { return Reply::json("{\"active\":[" + announcementJson("A") + "]}"); });
        SSEEvent event{.id = std::nullopt,
                       .type = type,
                       .sessionID = std::nullopt,
                       .turnID = std::nullopt,
                       .data = QJsonObject{{QStringLiteral("content"), QStringLiteral("x")}},
                       .raw = {}};
        m_transformer->handle(event);
        // The handler returns at once; the refresh runs in its own task.
        QVERIFY(m_server->requests().isEmpty());
        if (refreshes) {
            QTRY_COMPARE(ids(m_store->announcements()), QStringList{"A"});
        } else {
            QVERIFY(m_server->roundTrip());
        }
        QCOMPARE(m_server->requestsTo(kActive).size(), refreshes);
    }

    // A refresh event for a store that is gone does nothing.
    void eventAfterStoreIsGone()
    {
        m_store.reset();
        m_transformer->handle(SSEEvent{.type = QStringLiteral("announcement")});
        QVERIFY(m_server->roundTrip());
        QCOMPARE(m_server->requestPaths(), QStringList());
    }

    void style_data()
    {
        QTest::addColumn<QString>("severity");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QColor>("tint");
        QTest::addColumn<QColor>("background");
        const QString megaphone = QStringLiteral("megaphone.fill");
        const QString triangle = QStringLiteral("exclamationmark.triangle.fill");
        QTest::newRow("warning") << "warning" << triangle << Palette::warning() << Palette::warningTint();
        QTest::newRow("WaRnInG") << "WaRnInG" << triangle << Palette::warning() << Palette::warningTint();
        QTest::newRow("caution") << "caution" << triangle << Palette::warning() << Palette::warningTint();
        QTest::newRow("error") << "ERROR" << QStringLiteral("xmark.octagon.fill") << Palette::danger()
                               << Palette::dangerTint();
        QTest::newRow("success") << "Success" << QStringLiteral("checkmark.seal.fill") << Palette::success()
                                 << Palette::successTint();
        QTest::newRow("info") << "info" << megaphone << Palette::accent() << Palette::accentTint();
        QTest::newRow("empty") << "" << megaphone << Palette::accent() << Palette::accentTint();
        QTest::newRow("blank after") << "warning " << megaphone << Palette::accent() << Palette::accentTint();
        QTest::newRow("blank before") << " error" << megaphone << Palette::accent() << Palette::accentTint();
    }

    void style()
    {
        QFETCH(QString, severity);
        QFETCH(QString, icon);
        QFETCH(QColor, tint);
        QFETCH(QColor, background);
        const AnnouncementStyle style = AnnouncementStyle::forSeverity(severity);
        QCOMPARE(style.icon, icon);
        QCOMPARE(style.tint, tint);
        QCOMPARE(style.background, background);
        QVERIFY(Icons::contains(style.icon));
    }

    void banner_data()
    {
        QTest::addColumn<QString>("severity");
        QTest::addColumn<QString>("appearance");
        for (const char *appearance : {"light", "dark"})
            for (const char *severity : {"info", "warning", "error", "success"})
                QTest::addRow("%s-%s", severity, appearance) << severity << appearance;
    }

    // The banner on a window-wide strip in each severity and appearance, for a
    // person to look at; its identifiers and its one dismiss per press.
    void banner()
    {
        QFETCH(QString, severity);
        QFETCH(QString, appearance);
        Palette::instance()->setAppearance(appearance);

        QmlHarness harness;
        installShellModules(harness.engine());
        const QByteArray qml = R"(
            import Corvanta.AppShell
            import Corvanta.Kit
            import QtQuick
            import QtQuick.Layouts
            Rectangle {
                id: root
                property var announcements
                property int dismissals: 0
                color: Theme.dark ? "#1b1d24" : "#f4f6fa"
                ColumnLayout {
                    width: parent.width
                    spacing: 0
                    Repeater {
                        model: root.announcements
                        ColumnLayout {
                            required property var modelData
                            Layout.fillWidth: true
                            spacing: 0
                            AnnouncementBanner {
                                announcement: parent.modelData
                                onDismiss: root.dismissals++
                            }
                            BrandDivider {}
                        }
                    }
                }
            })";
        const QString id = QStringLiteral("ann-") + severity;
        const QVariantList list{
            QVariant::fromValue(Announcement{
                .id = id,
                .title = QStringLiteral("Scheduled maintenance"),
                .body = QStringLiteral("Research will pause on Sunday from 02:00 to 03:00 IST while we upgrade the "
                                       "citation index. Answers in progress will resume afterwards; nothing is lost."),
                .severity = severity}),
            QVariant::fromValue(Announcement{.id = id + QStringLiteral("-short"),
                                             .title = QStringLiteral("New: Supreme Court judgments of 2025"),
                                             .body = {},
                                             .severity = severity}),
        };
        QVERIFY2(harness.loadSource(qml, {{QStringLiteral("announcements"), list}}, QSize(900, 90)),
                 qPrintable(harness.errors()));

        QQuickItem *banner = harness.find(QStringLiteral("announcement.banner.") + id);
        QVERIFY(banner);
        QVERIFY(harness.find(QStringLiteral("announcement.banner.") + id + QStringLiteral("-short")));
        const AnnouncementStyle style = AnnouncementStyle::forSeverity(severity);
        QCOMPARE(banner->property("color").value<QColor>(), style.background);

        // The long body is cut to one line; the short one has no dash.
        QQuickItem *body = nullptr;
        for (QQuickItem *item : banner->findChildren<QQuickItem *>(QStringLiteral("announcement.body")))
            body = item;
        QVERIFY(body);
        QCOMPARE(body->property("lineCount").toInt(), 1);
        QVERIFY(body->property("truncated").toBool());

        QQuickItem *dismiss = harness.find(QStringLiteral("announcement.dismiss.") + id);
        QVERIFY(dismiss);
        harness.click(dismiss);
        harness.click(dismiss);
        QCOMPARE(harness.root()->property("dismissals").toInt(), 2);
        QVERIFY(harness.find(QStringLiteral("announcement.banner.") + id));  // the banner itself changes nothing

        QVERIFY(!harness.screenshot(QStringLiteral("announcement-") + severity + u'-' + appearance).isEmpty());
        Palette::instance()->setAppearance(QStringLiteral("light"));
    }

private:
    std::unique_ptr<StandinFixture> m_server;
    std::unique_ptr<EventTransformer> m_transformer;
    std::unique_ptr<AnnouncementStore> m_store;
};

QTEST_MAIN(AnnouncementsTest)
#include "tst_announcements.moc"
