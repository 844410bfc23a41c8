// Leaving a screen prints no QML warning: the main window signed in to the
// stand-in's demo account (its conversations, matters, vault and usage in the
// stores), every switch between Matters, Vault, Chat and Dashboard both ways,
// with a matter's "Merge into…" sheet opened and closed, a vault document
// previewed and one downloaded on the way, then signing out on each of them.
// Any QML warning (a TypeError, a binding loop) or Qt runtime warning of the
// kind QML causes printed fails the test.
#include "appstate.h"
#include "demoservice.h"
#include "keychain.h"
#include "linkopener.h"
#include "logcapture.h"
#include "palette.h"
#include "preferences.h"
#include "qmlharness.h"
#include "shellmodule.h"
#include "standinfixture.h"
#include "storedsession.h"
#include "testenv.h"
#include "vaultstore.h"

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QTest>

#include <algorithm>
#include <utility>

namespace {

// The QML warnings (a binding's TypeError, a binding loop, a warning of a
// component) and Qt's warnings of misused objects (an event posted to no
// receiver) among the lines a capture of every category recorded.
QStringList qmlWarnings(const QStringList &lines)
{
    static const QStringList marks{QStringLiteral(".qml"),
                                   QStringLiteral("TypeError"),
                                   QStringLiteral("ReferenceError"),
                                   QStringLiteral("Binding loop"),
                                   QStringLiteral("Unexpected null receiver"),
                                   QStringLiteral("QObject::")};
    QStringList out;
    for (const QString &line : lines)
        if ((line.startsWith(QLatin1String("warning: ")) || line.startsWith(QLatin1String("error: "))) &&
            std::any_of(marks.cbegin(), marks.cend(), [&line](const QString &mark) { return line.contains(mark); }))
            out.append(line);
    return out;
}

}  // namespace

class ScreenSwitchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(testenv::isolated());
        QGuiApplication::setFont(QFont(QStringLiteral("Inter")));
        // A preview is handed to a recorder, not to the desktop.
        LinkOpener::instance()->setOpener([this](const QUrl &url) {
            m_opened.append(url);
            return true;
        });
    }

    void init()
    {
        testenv::resetConfig();
        Preferences::instance()->reload();
        Palette::instance()->setAppearance(QStringLiteral("light"));
        qunsetenv("CORVANTA_DEV_BYPASS_AUTH");
        qunsetenv("CORVANTA_START_SCREEN");
        storedsession::clear();
        m_server = std::make_unique<StandinFixture>();
        m_demo = std::make_unique<DemoService>(m_server.get(), QDir(QStringLiteral(CORVANTA_STANDIN_SCRIPTS)));
        m_server->makeAppService();
    }

    void cleanup()
    {
        m_harness.reset();
        if (m_app && m_app->auth()->isAuthenticated())
            QCoro::waitFor(m_app->auth()->signOut());
        AppState::setInstance(nullptr);
        m_app.reset();
        m_demo.reset();
        m_server.reset();
        storedsession::clear();
    }

    void switchingAndSigningOutPrintNoWarning_data()
    {
        QTest::addColumn<QByteArray>("last");  // the screen signed out on
        for (const char *screen : {"matters", "vault", "chat", "dashboard"})
            QTest::newRow(screen) << QByteArray(screen);
    }
    void switchingAndSigningOutPrintNoWarning()
    {
        QFETCH(QByteArray, last);
        m_app = std::make_unique<AppState>(nullptr);
        AppState::setInstance(m_app.get());
        m_harness = std::make_unique<QmlHarness>();
        installShellModules(m_harness->engine());
        const LogCapture log({});
        QVERIFY2(m_harness->load(QUrl(QStringLiteral("qrc:/Corvanta/AppShell/qml/MainWindow.qml"))),
                 qPrintable(m_harness->errors()));
        QTRY_VERIFY(find("login.email"));
        QCoro::waitFor(m_app->auth()->login(QString::fromLatin1(DemoService::kEmail),
                                            QString::fromLatin1(DemoService::kPassword)));
        QTRY_VERIFY_WITH_TIMEOUT(find("mainShell"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->sessionList()->sessions().isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->matters().isEmpty(), 10000);

        // Every switch between the four, both ways, each screen showing its data.
        const QList<QByteArray> tour{"matters",   "vault", "chat",    "dashboard", "matters", "chat",    "vault",
                                     "dashboard", "chat",  "matters", "dashboard", "vault",   "matters", last};
        bool merged = false;
        bool fetched = false;
        for (const QByteArray &screen : tour) {
            m_harness->click(find("sidebar." + screen));
            QTRY_VERIFY2(find("screen." + screen), screen.constData());
            if (screen == "vault")
                QTRY_VERIFY_WITH_TIMEOUT(!m_app->vault()->documents().isEmpty(), 10000);
            m_harness->settle(100);
            if (screen == "matters" && !std::exchange(merged, true))
                openAndCloseMerge();
            if (screen == "vault" && !std::exchange(fetched, true))
                previewAndDownload();
        }
        QVERIFY(!m_harness->screenshot(QStringLiteral("before-sign-out-") + QString::fromLatin1(last)).isEmpty());

        m_app->auth()->startSignOut();
        QTRY_VERIFY_WITH_TIMEOUT(find("login.email"), 10000);
        QTRY_VERIFY(!find("mainShell"));
        m_harness->settle(200);
        QVERIFY(m_app->vault()->documents().isEmpty());
        const QStringList warnings = qmlWarnings(log.lines());
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    }

private:
    QQuickItem *find(const QByteArray &name) { return m_harness ? m_harness->find(QString::fromUtf8(name)) : nullptr; }
    QQuickItem *findNamed(const QString &name) { return find(name.toUtf8()); }

    // A matter's "Merge into…" sheet, with its choices, opened and cancelled.
    void openAndCloseMerge()
    {
        QString id;
        for (const Matter &matter : m_app->matters())
            if (findNamed(QStringLiteral("matters.matter.%1.menu").arg(matter.id))) {
                id = matter.id;
                break;
            }
        QVERIFY2(!id.isEmpty(), "no matter column on the board");
        m_harness->click(findNamed(QStringLiteral("matters.matter.%1.menu").arg(id)));
        m_harness->settle(150);
        m_harness->click(findNamed(QStringLiteral("matters.matter.%1.merge").arg(id)));
        QTRY_VERIFY(find(QByteArray("matters.merge.cancel")) && find(QByteArray("matters.merge.cancel"))->isVisible());
        m_harness->settle(150);
        m_harness->click(find(QByteArray("matters.merge.cancel")));
        m_harness->settle(300);
    }

    // A document previewed (its own sheet for a PDF, else the desktop's
    // application) and one downloaded through the save dialog.
    void previewAndDownload()
    {
        QList<VaultDocument> previewable;
        for (const VaultDocument &document : m_app->vault()->documents())
            if (VaultStore::canPreview(document) && findNamed(QStringLiteral("vault.doc.%1.preview").arg(document.id)))
                previewable.append(document);
        QVERIFY2(!previewable.isEmpty(), "no document to preview on screen");
        const VaultDocument document = previewable.constFirst();
        m_harness->click(findNamed(QStringLiteral("vault.doc.%1.preview").arg(document.id)));
        if (VaultStore::isPdf(document)) {
            QTRY_VERIFY_WITH_TIMEOUT(find(QByteArray("vault.pdfPreview.done")), 10000);
            m_harness->settle(300);
            m_harness->click(find(QByteArray("vault.pdfPreview.done")));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!m_opened.isEmpty(), 10000);
        }
        m_harness->settle(300);

        m_harness->click(findNamed(QStringLiteral("vault.doc.%1.download").arg(document.id)));
        QObject *dialog = nullptr;
        const auto saveDialog = [this]() -> QObject * {
            for (QObject *from :
                 {static_cast<QObject *>(m_harness->root()), static_cast<QObject *>(m_harness->window())})
                if (QObject *found = from ? from->findChild<QObject *>(QStringLiteral("vault.saveDialog")) : nullptr)
                    return found;
            return nullptr;
        };
        QTRY_VERIFY((dialog = saveDialog()));
        m_harness->settle(200);
        const QUrl chosen = dialog->property("selectedFile").toUrl();
        QVERIFY(QMetaObject::invokeMethod(dialog, "accepted"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(chosen.toLocalFile()), 10000);
        QFile::remove(chosen.toLocalFile());
        m_harness->settle(200);
    }

    QList<QUrl> m_opened;

    std::unique_ptr<StandinFixture> m_server;
    std::unique_ptr<DemoService> m_demo;
    std::unique_ptr<AppState> m_app;
    std::unique_ptr<QmlHarness> m_harness;
};

QTEST_MAIN(ScreenSwitchTest)
#include "tst_screenswitch.moc"
