// The list rows as people see them: the vault's documents and the sidebar's
// destinations, groups and conversations. Under CTest, the sidebar's rows read
// their times from the one clock. The gallery slots (`cmake --build build
// --target gallery`, which runs them at the pixel ratios 1, 1.25, 1.5 and 2)
// save pictures of the rows, light and dark, with a hovered row and a focused
// row button, for a person to look at; with CORVANTA_ROWS_BEFORE naming a
// folder of pictures saved earlier (from another build, e.g. before a change
// to the rows), each is compared with its namesake there: the pixels that
// differ by more than one step of a colour channel, the largest difference and
// where they lie are printed (fonts and pixel ratios make no two builds'
// pictures a test's business).
#include "activechatstore.h"
#include "appstate.h"
#include "contrast.h"
#include "gallerymain.h"
#include "matterstore.h"
#include "palette.h"
#include "qmlharness.h"
#include "relativeclock.h"
#include "sessionliststore.h"
#include "shellmodule.h"
#include "standinfixture.h"
#include "testenv.h"
#include "vaultstore.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>
#include <QTest>
#include <QTimeZone>

#include <ctime>
#include <memory>
#include <utility>

namespace {

using standin::Reply;
using standin::Request;

VaultDocument document(const QString &id, const QString &title, VaultDocument::Source source, const QString &status,
                       const QString &mime, const QString &fileName)
{
    VaultDocument d;
    d.id = id;
    d.title = title;
    d.source = source;
    d.status = status;
    d.mimeType = mime;
    d.fileName = fileName;
    d.createdAt = QDateTime(QDate(2025, 3, 6), QTime(20, 0), Qt::UTC);
    return d;
}

QList<VaultDocument> shelf()
{
    using S = VaultDocument::Source;
    return {
        document("a1", "Draft reply to show-cause notice under Section 74", S::artifact, "ready", "application/pdf",
                 "reply.pdf"),
        document("u1", "Lease deed \u2014 Jayanagar property", S::upload, "ready",
                 "application/vnd.openxmlformats-officedocument.wordprocessingml.document", "lease.docx"),
        document("u2", "FIR No. 217 of 2024 (scan)", S::upload, "queued", "image/png", "fir.png"),
        document("u3", "Evidence index", S::upload, "processing", "text/html", "index.html"),
        document("a2",
                 "A very long title of a generated memorandum on the limitation for a cheque bounce complaint "
                 "under section 138 of the Negotiable Instruments Act, cut at the end",
                 S::artifact, "error", "text/markdown", "memo.md"),
        document("u4", "Sale deed \u2014 Whitefield plot", S::upload, "ready", "application/pdf", "sale.pdf"),
    };
}

const QDateTime kNow(QDate(2025, 3, 10), QTime(12, 0), Qt::UTC);

QList<ChatSession> sessions()
{
    return {
        ChatSession{.id = "s1", .title = "Anticipatory bail under section 438", .lastMessageAt = kNow.addSecs(-300)},
        ChatSession{.id = "s2", .title = "", .lastMessageAt = kNow.addSecs(-5400)},
        ChatSession{.id = "s3", .title = "Filed under a matter", .matterId = "m1", .lastMessageAt = kNow.addDays(-2)},
        ChatSession{.id = "s4", .title = "Limitation for cheque bounce under the Negotiable Instruments Act, 1881"},
        ChatSession{.id = "s5", .title = "Quashing of an FIR under section 482", .lastMessageAt = kNow.addDays(-9)},
    };
}

}  // namespace

class RowLooksTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinFixture> server;
    std::unique_ptr<AppState> app;

    // Saves the window as <name>-<ratio>.png and compares it with the earlier picture, if any.
    void keep(QQuickWindow *window, const QString &name)
    {
        const QString ratio = QString::number(window->effectiveDevicePixelRatio());
        const QString shot = saveScreenshot(window, name + u'@' + ratio);
        QVERIFY(!shot.isEmpty());
        const QString before = qEnvironmentVariable("CORVANTA_ROWS_BEFORE");
        if (before.isEmpty())
            return;
        const QImage was(QDir(before).filePath(QFileInfo(shot).fileName()));
        const QImage now(shot);
        QVERIFY2(!was.isNull(), qPrintable(QFileInfo(shot).fileName()));
        QCOMPARE(now.size(), was.size());
        const QImage a = was.convertToFormat(QImage::Format_ARGB32), b = now.convertToFormat(QImage::Format_ARGB32);
        int differing = 0, worst = 0;
        QRect where;
        for (int y = 0; y < a.height(); ++y) {
            const auto *p = reinterpret_cast<const QRgb *>(a.constScanLine(y));
            const auto *q = reinterpret_cast<const QRgb *>(b.constScanLine(y));
            for (int x = 0; x < a.width(); ++x) {
                const int d = std::max({std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                                        std::abs(qBlue(p[x]) - qBlue(q[x])), std::abs(qAlpha(p[x]) - qAlpha(q[x]))});
                if (d > 1) {
                    ++differing;
                    where |= QRect(x, y, 1, 1);
                }
                worst = std::max(worst, d);
            }
        }
        qInfo("%s: %d pixels differ (largest channel difference %d) within (%d,%d %dx%d)",
              qPrintable(QFileInfo(shot).fileName()), differing, worst, where.x(), where.y(), where.width(),
              where.height());
    }

    // The sidebar with two matters and five conversations, both matters open.
    void loadSidebar(QmlHarness &harness)
    {
        app->matterStore()->setMatters({
            Matter{.id = "m1", .title = "Sharma v. State of Maharashtra", .status = "active", .createdAt = kNow},
            Matter{.id = "m2", .title = "Estate of R. K. Iyer", .status = "active", .createdAt = kNow.addDays(-1)},
        });
        app->sessionList()->setSessions(sessions());
        app->activeChat()->setSessionID(QStringLiteral("s1"));
        installShellModules(harness.engine());
        QVERIFY2(harness.loadSource("import QtQuick\nimport Corvanta.Kit\nimport Corvanta.AppShell\n"
                                    "Item { WindowBackground { anchors.fill: parent }\n"
                                    "  SidebarView { width: 264; height: parent.height }"
                                    " }\n",
                                    {}, QSize(264, 640)),
                 qPrintable(harness.errors()));
        QVERIFY(harness.find("sidebar"));
        harness.settle();
        for (const char *open : {"sidebar.matter.m1", "sidebar.matter.m2"}) {
            QQuickItem *group = harness.find(open);
            QVERIFY2(group, open);
            harness.click(group);
            harness.settle();
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(testenv::isolated());
        qputenv("TZ", "Asia/Kolkata");
        tzset();
        QGuiApplication::setFont(QFont(QStringLiteral("Inter")));
        // Every relative time on screen reads the one clock: fixed here, so the
        // pictures show the same times on any day.
        RelativeClock::instance()->setSource([] { return kNow; });
    }

    void cleanupTestCase() { RelativeClock::instance()->setSource({}); }

    void init()
    {
        server = std::make_unique<StandinFixture>();
        server->route("GET", "/api/vault/files", [](const Request &) { return Reply::json("{}", 503); });
        app = std::make_unique<AppState>(nullptr);
        AppState::setInstance(app.get());
    }

    void cleanup()
    {
        Palette::instance()->setAppearance(QStringLiteral("light"));
        AppState::setInstance(nullptr);
        app.reset();
        server.reset();
    }

    void looks_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << QStringLiteral("light");
        QTest::newRow("dark") << QStringLiteral("dark");
    }

    // The vault's rows: one of each kind, status and source, a download-only
    // note, a title cut short; the pointer over one row's download button, the
    // keyboard on another's delete button.
    void galleryVault_data() { looks_data(); }
    void galleryVault()
    {
        QFETCH(QString, appearance);
        Palette::instance()->setAppearance(appearance);
        VaultStore vault(&server->api);
        MatterStore matters(&server->api, nullptr, nullptr);
        vault.setDocuments(shelf());
        QmlHarness harness;
        installShellModules(harness.engine());
        QVERIFY2(
            harness.loadSource("import Corvanta.Kit\nimport Corvanta.MattersVault\n"
                               "VaultView { WindowBackground { anchors.fill: parent; z: -1 } }\n",
                               {{"vault", QVariant::fromValue(&vault)}, {"matters", QVariant::fromValue(&matters)}},
                               QSize(900, 640)),
            qPrintable(harness.errors()));
        QTRY_VERIFY(vault.lastError().has_value());
        vault.clearLastError();
        // The pictures show the rows at rest: the error banner has slid away
        // (on a loaded machine its leaving can outlast the waits below).
        QTRY_VERIFY(errorBannersAtRest(harness.window()));
        harness.settle();
        QQuickItem *focused = harness.find("vault.doc.u1.delete");
        QVERIFY(focused);
        focused->forceActiveFocus(Qt::TabFocusReason);
        QQuickItem *hovered = harness.find("vault.doc.u2.download");
        QVERIFY(hovered);
        QTest::mouseMove(harness.window(), QPoint(1, 1));
        QTest::mouseMove(harness.window(), hovered->mapToScene(QPointF(13, 13)).toPoint());
        QTRY_VERIFY(!shownToolTip(harness.window()).isEmpty());
        harness.settle();
        keep(harness.window(), "rows-vault-" + appearance);
    }

    // The sidebar's conversations read their times since the last message
    // from the one clock.
    void sidebarTimes()
    {
        QmlHarness harness;
        loadSidebar(harness);
        for (const auto &[id, time] : {std::pair{"session.s1", "5m ago"}, std::pair{"session.s2", "1h ago"},
                                       std::pair{"session.s3", "2d ago"}, std::pair{"session.s5", "9d ago"}}) {
            QQuickItem *row = harness.find(id);
            QVERIFY2(row, id);
            QCOMPARE(row->property("trailing").toString(), QString::fromLatin1(time));
        }
    }

    // A sidebar row the keyboard puts the focus on shows it: the kit's focus
    // ring along its wash, a line at least as long as the wash's edge that
    // stands out at 3:1 from what was drawn there before, on the chosen
    // conversation and destination as on the others.
    void rowsShowFocus_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<QString>("row");
        for (const char *look : {"light", "dark"})
            for (const char *row : {"session.s1", "session.s2", "sidebar.chat", "sidebar.vault"})
                QTest::addRow("%s, %s", look, row) << QString::fromLatin1(look) << QString::fromLatin1(row);
    }
    void rowsShowFocus()
    {
        QFETCH(QString, appearance);
        QFETCH(QString, row);
        Palette::instance()->setAppearance(appearance);
        QmlHarness harness;
        loadSidebar(harness);
        QQuickItem *focused = harness.find(row);
        QVERIFY(focused);
        harness.window()->contentItem()->forceActiveFocus();
        QVERIFY(!focused->hasActiveFocus());
        QVERIFY(harness.settle());
        const QImage before = harness.window()->grabWindow();
        focused->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(harness.settle());
        const QImage after = harness.window()->grabWindow();
        QVERIFY(!saveScreenshot(harness.window(),
                                QStringLiteral("sidebar-focus-%1-%2").arg(appearance, row).replace(u'.', u'-'))
                     .isEmpty());
        QCOMPARE(after.size(), before.size());

        const qreal scale = after.devicePixelRatio();
        const QRectF box = focused->mapRectToScene(QRectF(0, 0, focused->width(), focused->height()));
        const QRect area = QRect(QPoint(qFloor(box.left() * scale), qFloor(box.top() * scale)),
                                 QPoint(qCeil(box.right() * scale) - 1, qCeil(box.bottom() * scale) - 1))
                               .intersected(after.rect());
        int seen = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (contrast::ratio(after.pixelColor(x, y), before.pixelColor(x, y)) >= 3.0)
                    ++seen;
        // The wash stands 8 px inside the row on either side.
        const int edge = qRound(2 * (box.width() - 16 + box.height()) * scale);
        qInfo("%d pixels at 3:1 (the wash's edge %d)", seen, edge);
        QVERIFY2(seen >= edge, qPrintable(QStringLiteral("%1 pixels show the focus at 3:1").arg(seen)));
    }

    // The sidebar's rows: the destinations with Chat chosen, the Vault under the
    // pointer, a matter's group with its conversation, an open matter with "No
    // chats", Unfiled with a chosen, an untitled and a focused conversation.
    void gallerySidebar_data() { looks_data(); }
    void gallerySidebar()
    {
        QFETCH(QString, appearance);
        Palette::instance()->setAppearance(appearance);
        QmlHarness harness;
        loadSidebar(harness);
        QQuickItem *focused = harness.find("session.s4");
        QVERIFY(focused);
        focused->forceActiveFocus(Qt::TabFocusReason);
        QQuickItem *hovered = harness.find("sidebar.vault");
        QTest::mouseMove(harness.window(), QPoint(1, 1));
        QTest::mouseMove(harness.window(), hovered->mapToScene(QPointF(60, 10)).toPoint());
        harness.settle();
        keep(harness.window(), "rows-sidebar-" + appearance);
    }
};

CORVANTA_TEST_MAIN_WITH_GALLERY(RowLooksTest)
#include "tst_rowlooks.moc"
