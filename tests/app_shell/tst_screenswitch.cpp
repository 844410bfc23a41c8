// Leaving a screen prints no QML warning: the main window signed in to the
// stand-in's demo account (its conversations, matters, vault and usage in the
// stores), every switch between Matters, Vault, Chat and Dashboard both ways,
// then signing out on each of them.
// Any QML warning (a TypeError, a binding loop) or Qt runtime warning of the
// kind QML causes printed fails the test.
#include "appstate.h"
#include "demoservice.h"
#include "keychain.h"
#include "logcapture.h"
#include "mainwindowrun.h"
#include "palette.h"
#include "preferences.h"
#include "qmlharness.h"
#include "shellmodule.h"
#include "standinfixture.h"
#include "storedsession.h"
#include "testenv.h"
#include "vaultstore.h"

#include <QFont>
#include <QGuiApplication>
#include <QTest>

#include <algorithm>

namespace {

// The QML warnings (a binding's TypeError, a binding loop, a warning of a
// component) and Qt's warnings of misused objects (an event posted to no
// receiver) among the lines a capture of every category recorded.
QStringList qmlWarnings(const QStringList &lines)
{
    static const QStringList marks{QStringLiteral(".qml"), QStringLiteral("TypeError"),
                                   QStringLiteral("ReferenceError"), QStringLiteral("Binding loop"),
                                   QStringLiteral("Unexpected null receiver")};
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
    }

    void init()
    {
        mainwindowrun::freshStart();
        m_server = std::make_unique<StandinFixture>();
        m_demo = std::make_unique<DemoService>(m_server.get(), QDir(QStringLiteral(CORVANTA_STANDIN_SCRIPTS)));
        m_server->makeAppService();
    }

    void cleanup()
    {
        mainwindowrun::closeApp(m_harness, m_app);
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
        for (const QByteArray &screen : tour) {
            m_harness->click(find("sidebar." + screen));
            QTRY_VERIFY2(find("screen." + screen), screen.constData());
            if (screen == "vault")
                QTRY_VERIFY_WITH_TIMEOUT(!m_app->vault()->documents().isEmpty(), 10000);
            m_harness->settle(100);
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

    std::unique_ptr<StandinFixture> m_server;
    std::unique_ptr<DemoService> m_demo;
    std::unique_ptr<AppState> m_app;
    std::unique_ptr<QmlHarness> m_harness;
};

QTEST_MAIN(ScreenSwitchTest)
#include "tst_screenswitch.moc"
