#include "appcommands.h"
#include "appstate.h"
#include "demoservice.h"
#include "handdrivenanimations.h"
#include "jsonsettings.h"
#include "keychain.h"
#include "linkopener.h"
#include "loginform.h"
#include "mainwindowrun.h"
#include "mainwindowsize.h"
#include "palette.h"
#include "preferences.h"
#include "qmlharness.h"
#include "relativeclock.h"
#include "screenshots.h"
#include "shellmodule.h"
#include "sidebarcontroller.h"
#include "standinfixture.h"
#include "storedsession.h"
#include "testenv.h"

#include <QAccessible>
#include <QCoroTask>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QMetaEnum>
#include <QPointer>
#include <QQmlListReference>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

#include <QtGui/private/qwindow_p.h>

#include <algorithm>
#include <utility>

using standin::Reply;
using standin::Request;

namespace {

// The time every relative label is read against, held still for the whole
// run: the clock's tick, every 30 seconds, never moves a label on while a test
// reads it, however slowly the machine runs.
QDateTime testNow()
{
    static const QDateTime now = QDateTime::currentDateTimeUtc();
    return now;
}

QDateTime minutesAgo(int minutes)
{
    return testNow().addSecs(-60 * minutes);
}

QList<ChatSession> someSessions()
{
    return {
        ChatSession{.id = QStringLiteral("s1"),
                    .title = QStringLiteral("Anticipatory bail under section 438"),
                    .lastMessageAt = minutesAgo(5)},
        ChatSession{.id = QStringLiteral("s2"), .title = QStringLiteral(" \n "), .lastMessageAt = minutesAgo(90)},
        ChatSession{.id = QStringLiteral("s3"),
                    .title = QStringLiteral("Filed under a matter"),
                    .matterId = QStringLiteral("m1")},
        ChatSession{.id = QStringLiteral("s4"), .title = QStringLiteral("Limitation for cheque bounce")},
    };
}

// Every focus stop of the chat screen with the side assistant, in Tab order:
// "objectName | Role | name".
const QStringList kChatStops{
    QStringLiteral("announcement.dismiss.a1 | Button | Dismiss announcement"),
    QStringLiteral("sidebar.search | Button | Search"),
    QStringLiteral("sidebar.chat | Button | Chat"),
    QStringLiteral("sidebar.vault | Button | Vault"),
    QStringLiteral("sidebar.matters | Button | Matters"),
    QStringLiteral("sidebar.dashboard | Button | Dashboard"),
    QStringLiteral("sidebar.briefcase | Button | Briefcase"),
    QStringLiteral("sidebar.unfiled | Button | Unfiled, 4"),
    QStringLiteral("sidebar.user_menu/\u2026 | Button | Asha Menon"),
    QStringLiteral("header.sidebarToggle | Button | Hide Sidebar"),
    QStringLiteral("header.newChat | Button | New Chat"),
    QStringLiteral("chat.oviaToggle | Button | Hide Ovia"),
    QStringLiteral("chat.input.text | EditableText | Message"),
    QStringLiteral("chat.voiceMode | Button | Voice mode"),
    QStringLiteral("chat.attach | Button | Attach a document"),
    QStringLiteral("chat.verifierToggle | Button | Response mode"),
    QStringLiteral("tip.starterPrompt | Button | Try a starter prompt"),
    // The stand-in serves no skills here: the pane says they could not load, with Retry.
    QStringLiteral("ovia.skillsFailed.retry | Button | Retry"),
};

// The main window's keys: each as the menus write it, pressed, and the command
// it runs.
struct WindowKey {
    const char *written;
    Qt::KeyboardModifiers modifiers;
    Qt::Key key;
    AppCommands::Command command;
};
const WindowKey kWindowKeys[] = {
    {"Ctrl+N", Qt::ControlModifier, Qt::Key_N, AppCommands::NewChat},
    {"Ctrl+,", Qt::ControlModifier, Qt::Key_Comma, AppCommands::Settings},
    {"Ctrl+Q", Qt::ControlModifier, Qt::Key_Q, AppCommands::Quit},
    {"Ctrl+Shift+E", Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_E, AppCommands::ExportConversation},
    {"Ctrl+P", Qt::ControlModifier, Qt::Key_P, AppCommands::PrintConversation},
    {"Ctrl+F", Qt::ControlModifier, Qt::Key_F, AppCommands::FindInConversation},
    {"Ctrl+Alt+S", Qt::ControlModifier | Qt::AltModifier, Qt::Key_S, AppCommands::ToggleSidebar},
    {"Ctrl+Alt+I", Qt::ControlModifier | Qt::AltModifier, Qt::Key_I, AppCommands::ToggleInspector},
    {"Ctrl+K", Qt::ControlModifier, Qt::Key_K, AppCommands::FindConversation},
};

// The commands a spy saw, in order.
QList<int> commandsIn(const QSignalSpy &spy)
{
    QList<int> commands;
    for (const QList<QVariant> &arguments : spy)
        commands.append(arguments.at(0).toInt());
    return commands;
}

}  // namespace

class ShellViewsTest : public QObject, private mainwindowrun::MainWindow {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        RelativeClock::instance()->setSource(testNow);
        QVERIFY(prepare());
    }
    void init() { start(); }
    void cleanup()
    {
        finish();
        qunsetenv("CORVANTA_DEV_BYPASS_AUTH");
    }

    // Signing in through the real sign-in screen, as a person would, reaches the
    // main shell with the sidebar filled from the board.
    void signInThroughTheLoginView()
    {
        serveDemo();
        loadRoot();
        QTRY_VERIFY(find("login.email"));
        QVERIFY(!find("mainShell"));
        QVERIFY(!m_harness->screenshot(QStringLiteral("root-login")).isEmpty());

        m_harness->click(find("login.email"));
        m_harness->type(QString::fromLatin1(DemoService::kEmail));
        m_harness->click(find("login.password"));
        m_harness->type(QString::fromLatin1(DemoService::kPassword));
        m_harness->key(Qt::Key_Return);

        QTRY_VERIFY_WITH_TIMEOUT(find("mainShell"), 10000);
        QVERIFY(m_app->auth()->isAuthenticated());
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->sessionList()->sessions().isEmpty(), 10000);
        // Every unfiled conversation of the board has its row.
        const QList<ChatSession> unfiled = m_app->sessionList()->unfiledSessions();
        QVERIFY(!unfiled.isEmpty());
        QTRY_VERIFY(find("sidebar.unfiled"));
        for (const ChatSession &session : unfiled)
            QVERIFY2(find("session." + session.id.toUtf8()), qPrintable(session.id));
        QVERIFY(find("screen.chat"));
        QCOMPARE(footerName(), m_app->auth()->currentUser()->resolvedDisplayName().value_or(QString()));

        // The start-up loads the matters too: the sidebar groups conversations under them.
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->matters().isEmpty(), 10000);
        const QList<Matter> grouped = m_app->activeMattersByRecency();
        QVERIFY(!grouped.isEmpty());
        QTRY_VERIFY(find("sidebar.matter." + grouped.first().id.toUtf8()));

        QVERIFY(saveScreenshots(m_harness->window(), QStringLiteral("shell-signed-in")));

        // The Matters destination shows the board, one column per active matter.
        m_harness->click(find("sidebar.matters"));
        QTRY_VERIFY(find("screen.matters"));
        for (const Matter &matter : grouped)
            QTRY_VERIFY2(find("matters.column." + matter.id.toUtf8()), qPrintable(matter.id));
        QVERIFY(saveScreenshots(m_harness->window(), QStringLiteral("shell-matters")));
    }

    // The sign-in screen as the main window shows it, from the keyboard and
    // through a screen reader: the window starts in the e-mail field; Tab
    // goes round the controls in the order the eye reads them, "Back to home"
    // (first on screen) first; Shift+Tab walks back the same way; a link
    // holding the focus shows its ring; every control, the password field
    // included, has a name.
    void signInScreenByKeyboard_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void signInScreenByKeyboard()
    {
        QFETCH(QString, appearance);
        Palette::instance()->setAppearance(appearance);
        loadRoot();
        QTRY_VERIFY(find("login.email"));
        QTRY_COMPARE(m_harness->window()->activeFocusItem(), find("login.email"));

        const QStringList unnamed = unnamedControls(m_harness->window());
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
        for (const auto &[item, name] : {std::pair{"login.email", "Email"}, std::pair{"login.password", "Password"}}) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(find(item));
            QVERIFY2(face, item);
            QCOMPARE(face->role(), QAccessible::EditableText);
            QCOMPARE(face->text(QAccessible::Name), QString::fromLatin1(name));
        }
        QVERIFY(QAccessible::queryAccessibleInterface(find("login.password"))->state().passwordEdit);

        // Typed in, so that Sign In takes the focus too.
        m_harness->type(QStringLiteral("asha@example.in"));
        find("login.password")->forceActiveFocus(Qt::TabFocusReason);
        m_harness->type(QStringLiteral("secret"));
        find("login.email")->forceActiveFocus(Qt::TabFocusReason);

        QStringList stops{
            QStringLiteral("login.backHome | Button | \u2190 Back to home"),
            QStringLiteral("login.email | EditableText | Email"),
            QStringLiteral("login.password | EditableText | Password"),
            QStringLiteral("login.submit | Button | Sign In"),
        };
        if (find("login.passkey")->isVisible())
            stops.append(describeStop(find("login.passkey")));
        stops.append(QStringLiteral("login.webRecovery | Button | ") + LoginForm::webLinkText());
        // Once round from the e-mail field, back to it, and back round.
        const QStringList forwards = m_harness->tabWalk(int(stops.size()));
        QCOMPARE(forwards, stops.mid(2) + stops.mid(0, 2));
        QStringList backwards = stops;
        std::reverse(backwards.begin(), backwards.end());
        QCOMPARE(m_harness->tabWalk(int(stops.size())), stops.mid(2) + stops.mid(0, 2));
        QCOMPARE(m_harness->tabWalk(int(stops.size()), true),
                 backwards.mid(int(stops.size()) - 1) + backwards.mid(0, int(stops.size()) - 1));

        // Each link, reached by Tab, shows its ring, which stands clear of its text.
        for (const char *link : {"login.backHome", "login.webRecovery"}) {
            find("login.email")->forceActiveFocus(Qt::TabFocusReason);
            for (int i = 0; i < stops.size() && m_harness->window()->activeFocusItem() != find(link); ++i)
                m_harness->key(Qt::Key_Tab);
            QCOMPARE(m_harness->window()->activeFocusItem(), find(link));
            QQuickItem *ring = find((QByteArray(link) + ".focusRing").constData());
            QVERIFY2(ring && ring->isVisible(), link);
            QVERIFY(ring->width() > find(link)->width());
            QVERIFY(insideVisiblePart(ring));
            QVERIFY(!m_harness
                         ->screenshot(
                             QStringLiteral("root-login-focus-%1-%2").arg(QString::fromLatin1(link).mid(6), appearance))
                         .isEmpty());
            m_harness->key(Qt::Key_Tab);
            QVERIFY(!ring->isVisible());
        }
        Palette::instance()->setAppearance(QStringLiteral("light"));
    }

    // The developer sign-in mode: the built-in user and the sample data.
    void developerModeWithSampleData()
    {
        qputenv("CORVANTA_DEV_BYPASS_AUTH", "1");
        loadRoot();
        QTRY_VERIFY(find("mainShell"));
        QTRY_VERIFY(!m_app->sessionList()->sessions().isEmpty());
        QVERIFY(m_server->requests().isEmpty());  // nothing goes to the network
        QVERIFY(saveScreenshots(m_harness->window(), QStringLiteral("shell-dev")));
    }

    // An hour after the nudge was armed, signing in presents the passkey
    // enrolment sheet over the main shell; "Not now" resolves the prompt for good.
    void passkeyNudgePresentsTheEnrollmentSheet()
    {
        auto settings = JsonSettings::standard();
        settings->setValue(QStringLiteral("passkey.nudgeArmedAt"),
                           double(QDateTime::currentSecsSinceEpoch() - 2 * 3600));
        settings->sync();
        m_server->route("GET", QStringLiteral("/api/auth/webauthn/credentials"),
                        [](const Request &) { return Reply::json("{\"credentials\": []}"); });
        signInDirectly();
        QTRY_VERIFY(shown("passkey.enroll"));
        QVERIFY(shown("passkey.skip"));
        QVERIFY(!m_harness->screenshot(QStringLiteral("root-passkey-enrollment")).isEmpty());

        m_harness->click(find("passkey.skip"));
        QTRY_VERIFY(!shown("passkey.enroll"));
        QCOMPARE(JsonSettings::standard()->value(QStringLiteral("passkey.promptResolved")).toBool(), true);
        QVERIFY(m_server->requestsTo(QStringLiteral("/api/auth/webauthn/register/options")).isEmpty());
    }

    // A passkey list that could not be loaded shows no sheet and arms nothing.
    void passkeyNudgeIgnoresAFailedList()
    {
        m_server->route("GET", QStringLiteral("/api/auth/webauthn/credentials"),
                        [](const Request &) { return Reply::json("{\"error\": \"unavailable\"}", 503); });
        signInDirectly();
        QTRY_VERIFY(!m_server->requestsTo(QStringLiteral("/api/auth/webauthn/credentials")).isEmpty());
        m_harness->settle();
        QVERIFY(!shown("passkey.enroll"));
        QVERIFY(!JsonSettings::standard()->contains(QStringLiteral("passkey.nudgeArmedAt")));
    }

    // A conversation list that could not load says so in the sidebar, with
    // the reason and Retry, never "No conversations yet."; a failed reload of
    // a list with rows keeps them.
    void sidebarListThatCouldNotLoad_data()
    {
        QTest::addColumn<bool>("hadRows");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("first load, service down") << false << 503 << QByteArray(R"({"error":"unavailable"})");
        QTest::newRow("first load, refused")
            << false << 500 << QByteArray(R"({"error":"internal","message":"The board is being rebuilt"})");
        QTest::newRow("reload with rows, service down") << true << 503 << QByteArray(R"({"error":"unavailable"})");
    }
    void sidebarListThatCouldNotLoad()
    {
        QFETCH(bool, hadRows);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        signInDirectly();
        SessionListStore *list = m_app->sessionList();
        list->forgetUser();
        if (hadRows)
            list->setSessions(someSessions());
        m_server->route("GET", QStringLiteral("/api/matters/board"),
                        [body, status](const Request &) { return Reply::json(body, status); });
        QCoro::waitFor(list->refresh());
        m_harness->settle();
        QVERIFY(!shown("sidebar.empty"));
        QCOMPARE(shown("sidebar.loadFailed"), !hadRows);
        QCOMPARE(bool(find("session.s1")), hadRows);
        QVERIFY(!m_harness->screenshot(QStringLiteral("sidebar-not-loaded-") + (hadRows ? "rows" : "none")).isEmpty());
        if (hadRows)
            return;
        QCOMPARE(find("sidebar.loadFailed")->property("heading").toString(),
                 QStringLiteral("Couldn't load your conversations."));
        const QString sentence = find("sidebar.loadFailed")->property("text").toString();
        QVERIFY2(!sentence.isEmpty() && !sentence.contains(u'{'), qPrintable(sentence));
        // The banner's error dismissed: the list still did not load.
        list->clearLastError();
        m_harness->settle();
        QVERIFY(shown("sidebar.loadFailed"));
        QVERIFY(!shown("sidebar.empty"));

        m_server->route("GET", QStringLiteral("/api/matters/board"), [](const Request &) {
            return Reply::json(
                R"({"matters":[],"unassigned":{"sessions":[{"session_id":"s9","title":"Writ petition"}]}})");
        });
        m_harness->click(find("sidebar.retry"));
        QTRY_VERIFY(find("session.s9"));
        m_harness->settle();
        QVERIFY(!shown("sidebar.loadFailed"));
        QVERIFY(!shown("sidebar.empty"));
    }

    // With matters on record and the conversation list failing, every view of
    // that list says it could not load, with the reason and Retry, and Retry
    // there brings the list back: the sidebar (over the matters' groups, and
    // an opened matter says its chats are not loaded, never "No chats"), the
    // matters board (no column counts or offers a drop), the dashboard's
    // recent chats.
    void conversationListThatCouldNotLoad_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QByteArray>("failure");  // the view's failure box
        QTest::addColumn<QByteArray>("retry");
        QTest::newRow("sidebar") << "sidebar" << QByteArray("sidebar.loadFailed") << QByteArray("sidebar.retry");
        QTest::newRow("matters board") << "matters" << QByteArray("matters.conversationsFailed")
                                       << QByteArray("matters.conversationsFailed.retry");
        QTest::newRow("dashboard") << "dashboard" << QByteArray("dashboard.recentChats.loadFailed")
                                   << QByteArray("dashboard.recentChats.retry");
    }
    void conversationListThatCouldNotLoad()
    {
        QFETCH(QString, screen);
        QFETCH(QByteArray, failure);
        QFETCH(QByteArray, retry);
        const QByteArray reason = R"({"error":"internal","message":"The board is being rebuilt"})";
        const QJsonArray matters{QJsonObject{{"id", "m1"},
                                             {"title", "Sharma Textiles — MSA dispute"},
                                             {"status", "active"},
                                             {"created_at", "2025-01-10T10:00:00Z"}},
                                 QJsonObject{{"id", "m2"},
                                             {"title", "Kapoor bail application"},
                                             {"status", "active"},
                                             {"created_at", "2025-01-12T10:00:00Z"}}};
        m_server->route("GET", QStringLiteral("/api/matters"), [matters](const Request &) {
            return Reply::json(QJsonDocument(QJsonObject{{"matters", matters}}));
        });
        signInDirectly();
        SessionListStore *list = m_app->sessionList();
        list->forgetUser();
        m_server->route("GET", QStringLiteral("/api/matters/board"),
                        [reason](const Request &) { return Reply::json(reason, 500); });
        QCoro::waitFor(m_app->matterStore()->load());
        QCoro::waitFor(list->refresh());
        QVERIFY(m_app->hasMatters());
        QVERIFY(!list->loadFailure().isEmpty());
        list->clearLastError();  // the banner's error dismissed: the list still did not load
        if (screen == u"matters")
            m_app->navigate(AppDestination::Matters);
        else if (screen == u"dashboard")
            m_app->navigate(AppDestination::Dashboard);
        QTRY_VERIFY(shown(failure));
        m_harness->settle();
        QCOMPARE(find(failure)->property("heading").toString(), QStringLiteral("Couldn't load your conversations."));
        QCOMPARE(text(failure), QStringLiteral("The board is being rebuilt"));
        QVERIFY(shown(retry));
        if (screen == u"sidebar") {
            QVERIFY(shown("sidebar.matter.m1"));
            QVERIFY(!shown("sidebar.empty"));
            m_harness->click(find("sidebar.matter.m1"));
            QTRY_VERIFY(shown("sidebar.noChats.m1"));
            QCOMPARE(text("sidebar.noChats.m1"), QStringLiteral("Chats not loaded"));
        } else if (screen == u"matters") {
            QTRY_VERIFY(find("matters.column.m1"));
            m_harness->settle();
            QVERIFY(!shown("matters.column.m1.count"));
            QVERIFY(!shown("matters.column.unassigned.count"));
            QVERIFY2(!showsText(m_harness->window()->contentItem(), QStringLiteral("Drop conversations here")),
                     "an unloaded column offers a drop");
            QVERIFY(showsText(find("matters.column.m1"), QStringLiteral("Conversations not loaded")));
        }
        QVERIFY(!m_harness->screenshot(QStringLiteral("conversations-not-loaded-") + screen).isEmpty());

        // Retry there brings the list back, and the box goes.
        m_server->route("GET", QStringLiteral("/api/matters/board"), [](const Request &) {
            return Reply::json(R"({"matters":[{"id":"m1","title":"Sharma Textiles — MSA dispute",)"
                               R"("sessions":[{"session_id":"s7","title":"Arbitration notice"}]}],)"
                               R"("unassigned":{"sessions":[{"session_id":"s9","title":"Writ petition"}]}})");
        });
        m_harness->click(find(retry));
        QTRY_COMPARE(list->sessions().size(), 2);
        m_harness->settle();
        QVERIFY(!shown(failure));
        if (screen == u"sidebar") {
            QTRY_VERIFY(shown("session.s7"));
            QVERIFY(!shown("sidebar.noChats.m1"));
        } else if (screen == u"matters") {
            QTRY_COMPARE(text("matters.column.m1.count"), QStringLiteral("1"));
            QVERIFY(shown("matters.column.m1.count"));
        } else {
            QTRY_VERIFY(shown("dashboard.recentChat.s9"));
        }
    }

    // Rows, selection, the empty note, and the delete confirmation's texts.
    void sidebar()
    {
        m_server->route("DELETE", QStringLiteral("/api/conversations/session/:id"),
                        [](const Request &) { return Reply::empty(); });
        // Each conversation opened here has one message. Unserved, its history
        // fails and the chat's error notice opens whenever the answer comes: on
        // a loaded machine over the delete dialog, where it takes the clicks.
        m_server->route("GET", QStringLiteral("/api/conversations/session/:id"), [](const Request &) {
            return Reply::json(R"({"messages":[{"id":"m1","role":"user","content":"Is bail available?"}]})");
        });
        signInDirectly();
        m_app->sessionList()->setSessions(someSessions());
        m_harness->settle();

        // No matters store yet: the filed conversation shows nowhere.
        QVERIFY(find("sidebar.unfiled"));
        QVERIFY(find("session.s1"));
        QVERIFY(!find("session.s3"));
        QVERIFY(!shown("sidebar.empty"));
        QCOMPARE(rowText("session.s2"), QStringLiteral("Untitled chat"));

        // Opening a conversation from the vault switches to the chat.
        m_harness->click(find("sidebar.vault"));
        QVERIFY(find("screen.vault"));
        m_harness->click(find("session.s1"));
        QCOMPARE(m_app->activeChat()->sessionID(), std::optional<QString>(QStringLiteral("s1")));
        QVERIFY(find("screen.chat"));
        QTRY_COMPARE(m_app->activeChat()->messageCount(), 1);  // its history has landed
        QCOMPARE(m_app->activeChat()->lastErrorText(), QString());

        // "Delete Chat" asks first; Cancel deletes nothing.
        SidebarController *sidebar = controller();
        sidebar->requestDelete(QStringLiteral("s2"));
        // The dialog's buttons take clicks once it has opened (its entrance ended).
        const auto deleteDialogOpened = [this] {
            const auto dialogs = m_harness->window()->findChildren<QObject *>(QStringLiteral("sidebar.deleteDialog"));
            return std::any_of(dialogs.begin(), dialogs.end(),
                               [](const QObject *dialog) { return dialog->property("opened").toBool(); });
        };
        QTRY_VERIFY(deleteDialogOpened());
        QVERIFY(sidebar->deletePending());
        QVERIFY(shown("sidebar.deleteTitle"));
        QCOMPARE(text("sidebar.deleteTitle"), QStringLiteral("Delete \" \n \"?"));
        QCOMPARE(text("sidebar.deleteMessage"),
                 QStringLiteral("This permanently deletes the conversation. This can't be undone."));
        QVERIFY(!m_harness->screenshot(QStringLiteral("sidebar-delete-confirmation")).isEmpty());
        m_harness->click(find("sidebar.deleteCancel"));
        QVERIFY(!sidebar->deletePending());
        QVERIFY(m_server->requestsTo(QStringLiteral("/api/conversations/session/s2")).isEmpty());

        // Deleting the open conversation starts a new chat once the service agrees.
        sidebar->requestDelete(QStringLiteral("s1"));
        QTRY_VERIFY(deleteDialogOpened());
        QCOMPARE(text("sidebar.deleteTitle"), QStringLiteral("Delete \"Anticipatory bail under section 438\"?"));
        m_harness->click(find("sidebar.deleteConfirm"));
        QVERIFY(!sidebar->deletePending());
        QTRY_VERIFY(!m_app->activeChat()->sessionID());
        int deletes = 0;
        for (const Request &r : m_server->requestsTo(QStringLiteral("/api/conversations/session/s1")))
            deletes += r.method == "DELETE";
        QCOMPARE(deletes, 1);
        QVERIFY(!find("session.s1"));

        // With nothing left: "No conversations yet."
        m_app->sessionList()->setSessions({});
        m_harness->settle();
        QVERIFY(shown("sidebar.empty"));
        QVERIFY(!find("sidebar.unfiled"));
    }

    // Thousands of conversations: only the rows near the screen exist; a rename
    // changes its row in place; a group closes and opens; the keyboard walks the
    // rows and reaches "Delete Chat"; times read from the last message.
    void sidebarWithThousandsOfConversations()
    {
        QList<ChatSession> many = signInWithManyConversations(3000);
        QVERIFY(find("session.c0"));
        QVERIFY(!find("session.c2999"));
        const int rows = countItems(m_harness->window()->contentItem(), QStringLiteral("session."));
        QVERIFY2(rows > 10 && rows < 100, qPrintable(QString::number(rows)));
        QCOMPARE(find("session.c0")->property("trailing").toString(), QStringLiteral("5m ago"));
        // The clock moves on ten minutes: the rows on screen read their times again.
        RelativeClock::instance()->setSource([] { return testNow().addSecs(10 * 60); });
        const auto clockBack = qScopeGuard([] { RelativeClock::instance()->setSource(testNow); });
        m_harness->settle();
        QCOMPARE(find("session.c0")->property("trailing").toString(), QStringLiteral("15m ago"));
        QCOMPARE(find("session.c1")->property("trailing").toString(), QStringLiteral("1h ago"));
        QVERIFY(!m_harness->screenshot(QStringLiteral("sidebar-thousands")).isEmpty());

        // A rename updates the same row.
        QPointer<QQuickItem> row = find("session.c1");
        many[1].title = QStringLiteral("Renamed conversation");
        m_app->sessionList()->setSessions(many);
        m_harness->settle();
        QCOMPARE(find("session.c1"), row.data());
        QCOMPARE(rowText("session.c1"), QStringLiteral("Renamed conversation"));

        // The far end of the list is reachable.
        QQuickItem *list = find("sidebar.list");
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        m_harness->settle();
        QVERIFY(find("session.c2999"));
        QVERIFY(!find("session.c0"));
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        m_harness->settle();

        // Unfiled closes and opens again.
        m_harness->click(find("sidebar.unfiled"));
        m_harness->settle();
        QVERIFY(!find("session.c0"));
        QVERIFY(!controller()->unfiledExpanded());
        m_harness->click(find("sidebar.unfiled"));
        m_harness->settle();
        QVERIFY(find("session.c0"));
        // A clicked row takes the keyboard focus, so the arrows go on from it.
        QCOMPARE(m_harness->window()->activeFocusItem(), find("sidebar.unfiled"));

        // Up and Down walk the rows; the menu key offers "Delete Chat", which asks first.
        find("session.c0")->forceActiveFocus();
        m_harness->key(Qt::Key_Down);
        QCOMPARE(m_harness->window()->activeFocusItem(), find("session.c1"));
        m_harness->key(Qt::Key_Up);
        m_harness->key(Qt::Key_Up);
        QCOMPARE(m_harness->window()->activeFocusItem(), find("sidebar.unfiled"));
        m_harness->key(Qt::Key_Down);
        QCOMPARE(m_harness->window()->activeFocusItem(), find("session.c0"));
        m_harness->key(Qt::Key_Menu);
        m_harness->settle();
        QTRY_VERIFY(shown("session.c0.delete"));
        m_harness->click(find("session.c0.delete"));
        m_harness->settle();
        QVERIFY(controller()->deletePending());
        QCOMPARE(text("sidebar.deleteTitle"), QStringLiteral("Delete \"Conversation 0\"?"));
        m_harness->click(find("sidebar.deleteCancel"));
        m_harness->settle();
        QVERIFY(!controller()->deletePending());
        QVERIFY(!find("sidebar.deleteTitle"));  // the dialog is gone, not hidden
        QVERIFY(!find("session.c0.delete"));

        // Return opens a conversation.
        find("session.c0")->forceActiveFocus();
        m_harness->key(Qt::Key_Return);
        QCOMPARE(m_app->activeChat()->sessionID(), std::optional<QString>(QStringLiteral("c0")));
        QVERIFY(find("session.c0")->property("selected").toBool());
    }

    // A right click on a conversation offers its "Delete Chat", also on a row
    // scrolled into view from further down (a reused row).
    void sidebarRightClickOffersTheRowsMenu()
    {
        signInWithManyConversations(300);
        QQuickItem *list = find("sidebar.list");
        QVERIFY(list);
        const auto rightClick = [&](QQuickItem *item) {
            const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
            QTest::mouseClick(m_harness->window(), Qt::RightButton, Qt::NoModifier, centre);
            m_harness->settle();
        };

        QVERIFY(find("session.c0"));
        list->setProperty("contentY", 40 * 28);
        m_harness->settle();
        int shownRow = -1;  // the first conversation wholly on screen, well down the list
        for (int i = 20; i < 300 && shownRow < 0; ++i) {
            QQuickItem *row = find(QStringLiteral("session.c%1").arg(i).toUtf8());
            if (row && row->isVisible() && insideVisiblePart(row))
                shownRow = i;
        }
        QVERIFY(shownRow >= 0);
        const QByteArray name = QStringLiteral("session.c%1").arg(shownRow).toUtf8();
        rightClick(find(name));
        QTRY_VERIFY(shown(name + ".delete"));
        m_harness->click(find(name + ".delete"));
        m_harness->settle();
        QVERIFY(controller()->deletePending());
        QCOMPARE(text("sidebar.deleteTitle"), QStringLiteral("Delete \"Conversation %1\"?").arg(shownRow));
        m_harness->click(find("sidebar.deleteCancel"));
        m_harness->settle();
        QVERIFY(!controller()->deletePending());
    }

    // A right click on a group's header neither closes nor opens it (the
    // header has no menu, so none opens); a left click on the same spot does.
    void sidebarRightClickLeavesAGroupAsItIs()
    {
        signInWithManyConversations(30);
        QQuickItem *group = find("sidebar.unfiled");
        QVERIFY(group);
        QVERIFY(group->property("expanded").toBool());
        const auto clickAt = [&](Qt::MouseButton button) {
            QQuickItem *header = find("sidebar.unfiled");
            const QPoint centre = header->mapToScene(QPointF(header->width() / 2, header->height() / 2)).toPoint();
            QTest::mouseClick(m_harness->window(), button, Qt::NoModifier, centre);
            m_harness->settle();
            return header->property("expanded").toBool();
        };

        QVERIFY(clickAt(Qt::RightButton));
        QVERIFY(find("session.c0"));
        QVERIFY(!shown("session." + group->property("key").toString().toUtf8() + ".delete"));
        QVERIFY(!clickAt(Qt::LeftButton));
        QVERIFY(!find("session.c0"));
        QVERIFY(!clickAt(Qt::RightButton));
        QVERIFY(!find("session.c0"));
        QVERIFY(clickAt(Qt::LeftButton));
        QTRY_VERIFY(find("session.c0"));
    }

    // Down along a long list of conversations and Up back over rows the list
    // has reused: each step reaches the next (previous) row, and the focused
    // row lies wholly inside the list's visible part.
    void sidebarArrowWalkOverReusedRows()
    {
        signInWithManyConversations(300);
        QQuickItem *list = find("sidebar.list");
        QVERIFY(list);
        const auto check = [&](int row) {
            QQuickItem *focused = m_harness->window()->activeFocusItem();
            const QString name = QStringLiteral("session.c%1").arg(row);
            return focused && focused->objectName() == name && insideVisiblePart(focused);
        };
        const auto where = [&] {
            QQuickItem *focused = m_harness->window()->activeFocusItem();
            return QStringLiteral("%1 at y %2, contentY %3")
                .arg(describeStop(focused))
                .arg(focused ? focused->y() : -1)
                .arg(list->property("contentY").toReal());
        };
        find("session.c0")->forceActiveFocus(Qt::TabFocusReason);
        m_harness->settle();
        for (int row = 1; row <= 60; ++row) {
            m_harness->key(Qt::Key_Down);
            QVERIFY2(check(row), qPrintable(QStringLiteral("Down to %1: ").arg(row) + where()));
        }
        for (int row = 59; row >= 0; --row) {
            m_harness->key(Qt::Key_Up);
            QVERIFY2(check(row), qPrintable(QStringLiteral("Up to %1: ").arg(row) + where()));
        }
        // Once more from a row the list shows only in part, at its bottom edge.
        QQuickItem *partly = nullptr;
        for (int nudge = 0; nudge < 3 && !partly; ++nudge) {
            list->setProperty("contentY", list->property("contentY").toReal() + (nudge == 0 ? 1500 : 11));
            m_harness->settle();
            for (QQuickItem *child : list->property("contentItem").value<QQuickItem *>()->childItems()) {
                if (!child->objectName().startsWith(u"session.") || !child->isVisible())
                    continue;
                const QRectF area = child->mapRectToItem(list, QRectF(0, 0, child->width(), child->height()));
                if (area.bottom() > list->height() + 1 && area.top() < list->height() - 1)
                    partly = child;
            }
        }
        QVERIFY(partly);
        const int partlyRow = partly->objectName().mid(int(qstrlen("session.c"))).toInt();
        partly->forceActiveFocus(Qt::TabFocusReason);
        m_harness->settle();
        QVERIFY2(check(partlyRow), qPrintable(where()));
        for (int row = partlyRow - 1; row >= partlyRow - 30; --row) {
            m_harness->key(Qt::Key_Up);
            QVERIFY2(check(row), qPrintable(QStringLiteral("Up to %1: ").arg(row) + where()));
        }
    }

    // A row scrolled out of the list while it has the focus keeps it (the list
    // keeps its current row made): no other conversation's row takes it when
    // the list reuses rows, and Down goes on from it.
    void sidebarFocusLeavesARowScrolledAway()
    {
        signInWithManyConversations(300);
        QQuickItem *list = find("sidebar.list");
        QPointer<QQuickItem> first = find("session.c0");
        QVERIFY(list && first);
        first->forceActiveFocus(Qt::TabFocusReason);
        m_harness->settle();
        m_harness->scrollToEnd(list);
        QQuickItem *focused = m_harness->window()->activeFocusItem();
        QVERIFY(focused);
        QVERIFY2(focused == first, qPrintable(describeStop(focused)));
        QCOMPARE(first->objectName(), QStringLiteral("session.c0"));
        m_harness->key(Qt::Key_Down);
        focused = m_harness->window()->activeFocusItem();
        QVERIFY2(focused && focused->objectName() == u"session.c1" && insideVisiblePart(focused),
                 qPrintable(describeStop(focused)));
    }

    // Each row and destination is one item drawn in C++: a screen reader still
    // finds its name, role and state and can press it; Tab reaches the rows; a
    // row keeps its item and reads its new place when rows arrive above it.
    void sidebarRowsForScreenReadersAndKeyboard()
    {
        signInDirectly();
        m_app->sessionList()->setSessions(someSessions());
        m_harness->settle();

        struct Expected {
            QByteArray item;
            QAccessible::Role role;
            QString name;
            QString description;
        };
        const QList<Expected> expected = {
            {"sidebar.vault", QAccessible::Button, QStringLiteral("Vault"), QString()},
            {"sidebar.unfiled", QAccessible::Button, QStringLiteral("Unfiled, 3"), QStringLiteral("Expanded")},
            {"session.s1", QAccessible::Button, QStringLiteral("Anticipatory bail under section 438, 5m ago"),
             QString()},
            {"session.s2", QAccessible::Button, QStringLiteral("Untitled chat, 1h ago"), QString()},
            {"session.s4", QAccessible::Button, QStringLiteral("Limitation for cheque bounce"), QString()},
        };
        for (const Expected &row : expected) {
            QQuickItem *item = find(row.item);
            QVERIFY2(item, row.item.constData());
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(item);
            QVERIFY2(face, row.item.constData());
            QCOMPARE(face->role(), row.role);
            QCOMPARE(face->text(QAccessible::Name), row.name);
            QCOMPARE(face->text(QAccessible::Description), row.description);
            QVERIFY(face->state().focusable);
        }

        // Pressing through the screen reader: a destination switches, a
        // conversation opens, a group closes (and says so).
        QAccessible::queryAccessibleInterface(find("sidebar.vault"))
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(find("screen.vault"));
        QAccessible::queryAccessibleInterface(find("session.s1"))
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(m_app->activeChat()->sessionID(), std::optional<QString>(QStringLiteral("s1")));
        QTRY_VERIFY(find("screen.chat"));
        QVERIFY(find("session.s1")->property("selected").toBool());
        QVERIFY(find("sidebar.chat")->property("selected").toBool());
        QVERIFY(!find("sidebar.vault")->property("selected").toBool());
        QAccessibleInterface *unfiled = QAccessible::queryAccessibleInterface(find("sidebar.unfiled"));
        unfiled->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        m_harness->settle();
        QVERIFY(!find("session.s1"));
        QCOMPARE(QAccessible::queryAccessibleInterface(find("sidebar.unfiled"))->text(QAccessible::Description),
                 QStringLiteral("Collapsed"));
        // Right opens it again from the keyboard.
        find("sidebar.unfiled")->forceActiveFocus();
        m_harness->key(Qt::Key_Right);
        m_harness->settle();
        QVERIFY(find("session.s1"));

        // Tab goes from the last destination into the rows, and on out of them.
        find("sidebar.briefcase")->forceActiveFocus(Qt::TabFocusReason);
        m_harness->key(Qt::Key_Tab);
        QCOMPARE(m_harness->window()->activeFocusItem(), find("sidebar.unfiled"));
        m_harness->key(Qt::Key_Tab);
        QCOMPARE(m_harness->window()->activeFocusItem()->parentItem(), find("sidebar.user_menu"));

        // A conversation arriving above keeps each row's item, which now reads
        // its new place: Down from it reaches the row below it.
        QPointer<QQuickItem> first = find("session.s1");
        QList<ChatSession> more = someSessions();
        more.prepend(ChatSession{.id = QStringLiteral("s0"), .title = QStringLiteral("Bail in a POCSO case")});
        m_app->sessionList()->setSessions(more);
        m_harness->settle();
        QCOMPARE(find("session.s1"), first.data());
        QCOMPARE(first->property("index").toInt(), 2);
        QCOMPARE(first->property("text").toString(), QStringLiteral("Anticipatory bail under section 438"));
        first->forceActiveFocus();
        m_harness->key(Qt::Key_Down);
        QCOMPARE(m_harness->window()->activeFocusItem(), find("session.s2"));
        m_harness->key(Qt::Key_Up);
        m_harness->key(Qt::Key_Up);
        QCOMPARE(m_harness->window()->activeFocusItem(), find("session.s0"));
    }

    // The header, the assistance pane and the columns as the destination changes.
    void headerAndPanes()
    {
        signInDirectly();
        QVERIFY(find("screen.chat"));
        QQuickItem *pane = find("inspector");
        QVERIFY(pane && pane->isVisible());
        QCOMPARE(text("chat.oviaToggle"), QStringLiteral("Hide Ovia"));

        // On the vault: no toggle, no pane; "New Chat" brings the chat back, emptied.
        m_app->activeChat()->setSessionID(QStringLiteral("s9"));
        m_harness->click(find("sidebar.vault"));
        QVERIFY(find("screen.vault"));
        QVERIFY(!shown("chat.oviaToggle"));
        QVERIFY(!pane->isVisible());
        m_harness->click(find("header.newChat"));
        QVERIFY(find("screen.chat"));
        QVERIFY(!m_app->activeChat()->sessionID());
        QVERIFY(pane->isVisible());

        // The pane sits right of the detail column, whatever came before.
        QQuickItem *detail = find("detail");
        const qreal detailRight = detail->mapToScene(QPointF(detail->width(), 0)).x();
        QVERIFY2(pane->mapToScene(QPointF(0, 0)).x() >= detailRight,
                 qPrintable(QStringLiteral("%1 < %2").arg(pane->mapToScene(QPointF(0, 0)).x()).arg(detailRight)));
        QCOMPARE(pane->width(), 320.0);
        QCOMPARE(find("sidebar")->width(), 264.0);

        // Hiding the pane is remembered.
        m_harness->click(find("chat.oviaToggle"));
        QVERIFY(!pane->isVisible());
        QCOMPARE(text("chat.oviaToggle"), QStringLiteral("Show Ovia"));
        QVERIFY(Preferences::instance()->oviaHidden());

        // Ctrl+N from anywhere: a new chat.
        m_app->activeChat()->setSessionID(QStringLiteral("s9"));
        m_harness->click(find("sidebar.dashboard"));
        m_harness->key(Qt::Key_N, Qt::ControlModifier);
        QVERIFY(find("screen.chat"));
        QVERIFY(!m_app->activeChat()->sessionID());
    }

    // The first announcement shows; dismissing it shows the next at once.
    void announcementBanner()
    {
        m_server->route("GET", QStringLiteral("/api/announcements/active"), [](const Request &) {
            return Reply::json(R"({"active":[
                {"id":"a1","title":"First","message":"One","level":"warning"},
                {"id":"a2","title":"Second","message":"Two","level":"info"}]})");
        });
        m_server->route("POST", QStringLiteral("/api/announcements/:id/dismiss"),
                        [](const Request &) { return Reply::empty().after(1); });
        m_server->holdDelayedReplies(true);  // the service's yes comes after the next one shows
        signInDirectly(false);
        QTRY_VERIFY(find("announcement.banner.a1"));
        QVERIFY(!find("announcement.banner.a2"));
        m_harness->click(find("announcement.dismiss.a1"));
        QVERIFY(find("announcement.banner.a2"));
        QVERIFY(!find("announcement.banner.a1"));
        QTRY_COMPARE(m_server->heldDelays().size(), 1);
        QCOMPARE(m_server->requestsTo(QStringLiteral("/api/announcements/a1/dismiss")).size(), 1);
        QVERIFY(find("announcement.banner.a2"));
        m_server->releaseHeld();
    }

    // A sign-in whose session the keyring would not keep: the notice says so in
    // its title, and sits above the shell, which it pushes down: it covers
    // neither the announcement nor the toolbar, and leaves with its dismissal.
    void sessionNoticeSitsAboveTheShell_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void sessionNoticeSitsAboveTheShell()
    {
        QFETCH(QString, appearance);
        Palette::instance()->setAppearance(appearance);
        m_server->route("GET", QStringLiteral("/api/announcements/active"), [](const Request &) {
            return Reply::json(
                R"({"active":[{"id":"a1","title":"Scheduled maintenance",)"
                R"("message":"Research pauses on Sunday from 02:00 to 03:00 IST.","level":"warning"}]})");
        });
        m_server->route("POST", QStringLiteral("/api/auth/login"), [](const Request &) {
            return Reply::json(R"({"access_token":"A1","refresh_token":"R1",)"
                               R"("user":{"id":"u-1","email":"a@b.in","first_name":"Asha","last_name":"Menon"}})");
        });
        m_server->route("GET", QStringLiteral("/api/matters/board"),
                        [](const Request &) { return Reply::json(R"({"matters":[],"unassigned":{"sessions":[]}})"); });
        m_server->route("GET", QStringLiteral("/api/events"), [](const Request &) { return Reply::eventStream(); });
        m_server->route("POST", QStringLiteral("/api/auth/logout"), [](const Request &) { return Reply::empty(); });
        loadRoot();
        // A keyring that takes the items and keeps none.
        m_app->auth()->keychain = AuthStore::KeychainAccess{
            .save = [](QString, QString) -> QCoro::Task<void> { co_return; },
            .load = [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
            .remove = [](QString) -> QCoro::Task<void> { co_return; },
        };
        QCoro::waitFor(m_app->auth()->login(QStringLiteral("a@b.in"), QStringLiteral("pass word")));
        QVERIFY(!m_app->auth()->sessionNotice().isEmpty());
        QTRY_VERIFY(find("mainShell"));
        QTRY_VERIFY(find("announcement.banner.a1"));
        QQuickItem *notice = find("root.sessionNotice");
        QVERIFY(notice);
        QTRY_VERIFY(errorBannersAtRest(m_harness->window()));
        m_harness->settle();
        QQuickItem *title = findItem(notice, QStringLiteral("errorBanner.title"));
        QVERIFY(title && title->isVisible());
        QCOMPARE(title->property("text").toString(), QStringLiteral("Couldn't keep your session in the keyring"));
        const auto scene = [](QQuickItem *at) { return at->mapRectToScene(QRectF(0, 0, at->width(), at->height())); };
        const QRectF shown = scene(findItem(notice, QStringLiteral("errorBanner")));
        for (const char *below : {"announcement.banner.a1", "header", "header.newChat", "sidebar.search"}) {
            QQuickItem *item = find(below);
            QVERIFY2(item && item->isVisible(), below);
            QVERIFY2(!shown.intersects(scene(item)), below);
            QVERIFY2(scene(item).top() >= shown.bottom(), below);
        }
        QVERIFY(!m_harness->screenshot(QStringLiteral("root-session-notice-") + appearance).isEmpty());

        m_harness->click(findItem(notice, QStringLiteral("errorBanner.dismiss")));
        QCOMPARE(m_app->auth()->sessionNotice(), QString());
        QTRY_VERIFY(!notice->isVisible());
        QTRY_VERIFY(scene(find("announcement.banner.a1")).top() < shown.bottom());  // moved up into its place
        Palette::instance()->setAppearance(QStringLiteral("light"));
    }

    // The user's card names the signed-in user by the profile's first present
    // name, "Signed in" for a profile without one, and follows a new profile.
    void footerNamesTheSignedInUser_data()
    {
        // A name column holds a string, or nothing for a field the profile lacks.
        QTest::addColumn<QVariant>("fullName");
        QTest::addColumn<QVariant>("displayName");
        QTest::addColumn<QVariant>("firstName");
        QTest::addColumn<QVariant>("lastName");
        QTest::addColumn<QString>("shown");
        const QVariant none;
        QTest::newRow("full name") << QVariant("Ravi Kumar") << QVariant("Ravi") << none << none << "Ravi Kumar";
        QTest::newRow("display name") << none << QVariant("RK") << none << none << "RK";
        QTest::newRow("first and last") << none << none << QVariant("Meera") << QVariant("Iyer") << "Meera Iyer";
        QTest::newRow("no name") << none << none << none << none << "Signed in";
        QTest::newRow("blank names") << QVariant("") << QVariant("") << none << none << "Signed in";
    }
    void footerNamesTheSignedInUser()
    {
        QFETCH(QVariant, fullName);
        QFETCH(QVariant, displayName);
        QFETCH(QVariant, firstName);
        QFETCH(QVariant, lastName);
        QFETCH(QString, shown);
        const auto present = [](const QVariant &name) {
            return name.isValid() ? std::optional(name.toString()) : std::nullopt;
        };
        signInDirectly();
        QTRY_COMPARE(footerName(), QStringLiteral("Asha Menon"));
        m_app->auth()->setCurrentUser(UserProfile{.id = QStringLiteral("u-2"),
                                                  .email = QStringLiteral("r@k.in"),
                                                  .firstName = present(firstName),
                                                  .lastName = present(lastName),
                                                  .fullName = present(fullName),
                                                  .displayName = present(displayName)});
        QTRY_COMPARE(footerName(), shown);
    }

    // The small and tinted texts of the main window read at 4.5:1 (WCAG AA) on
    // what is drawn behind them, measured on the grabbed window in both
    // appearances by the colour of their strokes: the token line under the
    // user's name, the hint above the assistance pane's skills and its "Report
    // an Issue", a maintenance notice's title and text, the times under the
    // messages of an open conversation and on the matters board's cards, and
    // those of the sidebar's conversations, the chosen one's included. The
    // demo account's data, with a subscription and a maintenance notice.
    void secondaryTextsContrast_data()
    {
        QTest::addColumn<QString>("look");
        QTest::addColumn<QByteArray>("screen");  // the sidebar's row that shows the text
        QTest::addColumn<QString>("name");
        for (const char *look : {"light", "dark"}) {
            QTest::addRow("tokens left, %s", look) << look << QByteArray("sidebar.chat") << "sidebar.user_menu.tokens";
            QTest::addRow("skills hint, %s", look) << look << QByteArray("sidebar.chat") << "ovia.skillsHint";
            QTest::addRow("report skill, %s", look) << look << QByteArray("sidebar.chat") << "skill.43.title";
            QTest::addRow("notice title, %s", look) << look << QByteArray("sidebar.chat") << "announcement.title";
            QTest::addRow("notice text, %s", look) << look << QByteArray("sidebar.chat") << "announcement.body";
            QTest::addRow("message times, %s", look)
                << look << QByteArray("session.demo-session-u1") << "chat.bubble.time";
            QTest::addRow("card times, %s", look) << look << QByteArray("sidebar.matters") << "matters.card.time";
            // The times of the sidebar's conversations, the chosen one's on the accent's wash.
            QTest::addRow("sidebar times, %s", look)
                << look << QByteArray("session.demo-session-u1") << "sidebar.row.time";
        }
    }
    void secondaryTextsContrast()
    {
        QFETCH(QString, look);
        QFETCH(QByteArray, screen);
        QFETCH(QString, name);
        Palette::instance()->setAppearance(look);
        const auto light = qScopeGuard([] { Palette::instance()->setAppearance(QStringLiteral("light")); });
        serveDemo();
        m_server->route("GET", QString::fromLatin1(UsageStore::kPath), [](const Request &) {
            return Reply::json(
                R"({"period_start": "2026-04-01", "period_end": "2026-04-30", "days_until_reset": 12,)"
                R"("credits_used": 976, "credits_limit": 1500, "percent_used": 65.1, "message_count": 34,)"
                R"("stats": {"conversations": 30, "documents": 12, "artifacts": 8},)"
                R"("subscription": {"has_subscription": true, "subscription_remaining": 184000,)"
                R"("subscription_used": 16000, "tokens_granted": 200000, "topup_remaining": 250,)"
                R"("total_remaining": 184250, "percent_used": 8.0, "plan_slug": "professional",)"
                R"("plan_name": "Corvanta Professional"}})");
        });
        m_server->route("GET", QStringLiteral("/api/announcements/active"), [](const Request &) {
            return Reply::json(R"({"active":[{"id":"a1","title":"Scheduled maintenance","level":"warning",)"
                               R"("message":"Research pauses on Sunday from 02:00 to 03:00 IST."}]})");
        });
        loadRoot();
        QVERIFY(signInToDemo());
        QTRY_VERIFY(shown("sidebar.user_menu.tokens"));
        QTRY_VERIFY(shown("announcement.banner.a1"));
        QTRY_VERIFY(find(screen));
        m_harness->click(find(screen));
        QTRY_VERIFY_WITH_TIMEOUT(shown(name.toUtf8()), 10000);
        m_harness->settle();
        const QString shot =
            m_harness->screenshot(QStringLiteral("secondary-texts-%1-%2")
                                      .arg(QString::fromLatin1(screen.mid(screen.indexOf('.') + 1)), look));
        QVERIFY(!shot.isEmpty());
        // Every such text on screen, by the colour of its strokes.
        QList<double> ratios;
        for (QQuickItem *text : findItems(m_harness->window()->contentItem(), name))
            if (text->isVisible() && insideVisiblePart(text))
                ratios.append(shownContrast(QImage(shot), text, 0.05));
        QVERIFY(!ratios.isEmpty());
        const auto [least, most] = std::minmax_element(ratios.cbegin(), ratios.cend());
        qInfo("%s %s: %.2f-%.2f:1", qPrintable(look), qPrintable(name), *least, *most);
        QVERIFY2(*least >= 4.5, qPrintable(QString::number(*least, 'f', 2)));
    }

    // The main window fits the screen it opens on: at most the available area,
    // a remembered size clamped to it, and the whole sidebar, the user's card at
    // its foot included, on the screen. (Also run on 1366 × 768 and 1280 × 720
    // screens.)
    void mainWindowFitsTheScreen()
    {
        const QSize available = QGuiApplication::primaryScreen()->availableSize();
        auto settings = JsonSettings::standard();
        settings->setValue(Preferences::kMainWindowSizeKey, QVariantMap{{"width", 2560}, {"height", 1600}});
        settings->sync();
        signInDirectly();
        QQuickWindow *window = m_harness->window();
        QCOMPARE(window->size(), QSize(2560, 1600).boundedTo(available));
        QVERIFY(window->minimumSize().width() <= available.width());
        QVERIFY(window->minimumSize().height() <= available.height());
        for (const char *name : {"sidebar", "sidebar.user_menu", "sidebar.chat", "header.newChat", "chat.input"})
            QVERIFY2(insideVisiblePart(find(name)), name);
        const QString shot = QStringLiteral("main-window-%1x%2").arg(available.width()).arg(available.height());
        QVERIFY(!m_harness->screenshot(shot).isEmpty());

        // The size at quit is what the next start opens at, within the screen.
        window->resize(QSize(1300, 700).boundedTo(available));
        QMetaObject::invokeMethod(qApp, "aboutToQuit");
        QCOMPARE(MainWindowSize::remembered(), QSize(1300, 700).boundedTo(available));
    }

    // Tab walks the chat screen as the eye reads it: the announcement and its
    // Dismiss first, the destinations, the conversations newest first, the
    // user's card, the header, the composer with its response mode switch, and
    // the side assistant; each stop lies inside the visible part of its page.
    void chatKeyboardWalk_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void chatKeyboardWalk()
    {
        QFETCH(QString, appearance);
        Palette::instance()->setAppearance(appearance);
        m_server->route("GET", QStringLiteral("/api/announcements/active"), [](const Request &) {
            return Reply::json(R"({"active":[{"id":"a1","title":"Maintenance","message":"Tonight","level":"info"}]})");
        });
        signInDirectly(false);
        QTRY_VERIFY(find("announcement.banner.a1"));
        m_app->sessionList()->setSessions(someSessions());
        m_harness->settle();
        // The newest conversation arrives after the others were drawn.
        QList<ChatSession> sessions = someSessions();
        sessions.prepend(ChatSession{
            .id = QStringLiteral("s0"), .title = QStringLiteral("Newest question"), .lastMessageAt = testNow()});
        m_app->sessionList()->setSessions(sessions);
        m_harness->settle();
        QCOMPARE(unnamedControls(m_harness->window()), QStringList());  // every control has a name
        // Once round, from the window's first stop back to it.
        QStringList stops = m_harness->tabWalk(1);
        for (int i = 0; i < 80 && (stops.size() < 2 || stops.first() != stops.last()); ++i) {
            stops += m_harness->tabWalk(1);
            QVERIFY2(insideVisiblePart(m_harness->window()->activeFocusItem()), qPrintable(stops.last()));
            if (stops.last().startsWith(u"chat.verifierToggle"))
                QVERIFY(!m_harness->screenshot(QStringLiteral("chat-focus-mode-") + appearance).isEmpty());
        }
        stops.removeLast();
        QCOMPARE(stops, kChatStops);
        Palette::instance()->setAppearance(QStringLiteral("light"));
    }

    void deleteResetsOnlyTheStillOpenConversation_data()
    {
        QTest::addColumn<QString>("openBefore");  // empty: a new chat
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<QString>("openDuring");  // empty: nothing opened meanwhile
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("openAfter");  // empty: a new chat
        QTest::newRow("the open one") << "s1"
                                      << "s1"
                                      << "" << 204 << "";
        QTest::newRow("another one") << "s4"
                                     << "s1"
                                     << "" << 204 << "s4";
        QTest::newRow("another opened meanwhile") << "s1"
                                                  << "s1"
                                                  << "s4" << 204 << "s4";
        QTest::newRow("opened meanwhile") << "s4"
                                          << "s1"
                                          << "s1" << 204 << "";
        QTest::newRow("failed") << "s1"
                                << "s1"
                                << "" << 500 << "s1";
    }

    // The chat starts anew only if the deleted conversation is the open one when
    // the deletion has succeeded.
    void deleteResetsOnlyTheStillOpenConversation()
    {
        QFETCH(QString, openBefore);
        QFETCH(QString, deleted);
        QFETCH(QString, openDuring);
        QFETCH(int, status);
        QFETCH(QString, openAfter);
        m_server->route("DELETE", QStringLiteral("/api/conversations/session/:id"), [status](const Request &) {
            return (status == 204 ? Reply::empty() : Reply::json(R"({"error":"x"})", status)).after(1);
        });
        m_server->route("GET", QStringLiteral("/api/conversations/session/:id"),
                        [](const Request &) { return Reply::json(R"({"messages":[]})"); });
        AppState app(nullptr);
        app.auth()->setCurrentUser(UserProfile{.id = QStringLiteral("u"), .email = QStringLiteral("e")});
        app.auth()->setCurrentTokens(AuthTokens{QStringLiteral("t"), std::nullopt, std::nullopt});
        app.sessionList()->setSessions(someSessions());
        if (!openBefore.isEmpty())
            app.activeChat()->openSession(openBefore);
        SidebarController sidebar;
        sidebar.setApp(&app);

        m_server->holdDelayedReplies(true);  // the answer comes after the conversation opened meanwhile
        sidebar.requestDelete(deleted);
        sidebar.confirmDelete();
        QSignalSpy done(&sidebar, &SidebarController::sessionDeleted);
        QTRY_COMPARE(m_server->heldDelays().size(), 1);
        if (!openDuring.isEmpty())
            app.activeChat()->openSession(openDuring);
        m_server->releaseHeld();
        QVERIFY(done.wait(5000));
        QCOMPARE(done[0][1].toBool(), status == 204);
        QCOMPARE(app.activeChat()->sessionID().value_or(QString()), openAfter);
    }

    // The File and Edit menus: Export Conversation… and Print… with their keys,
    // Cut, Copy, Paste and Select All; every entry named; no key taken twice;
    // the keys do what the menus say.
    void fileAndEditMenus()
    {
        signInDirectly();
        QQuickWindow *window = m_harness->window();
        auto *file = window->findChild<QObject *>(QStringLiteral("menu.file"));
        auto *edit = window->findChild<QObject *>(QStringLiteral("menu.edit"));
        QVERIFY(file && edit);
        const QStringList unnamedBefore = unnamedControls(window);
        // Menus and dialogs are in the window's overlay, beside the root view.
        const auto anywhere = [window](const char *name) {
            return findItem(window->contentItem(), QString::fromUtf8(name));
        };

        struct Entry {
            const char *name;
            QString text;
            QString keys;
        };
        const QList<std::pair<QObject *, QList<Entry>>> menus{
            {file,
             {{"menu.newChat", "New Chat", "Ctrl+N"},
              {"menu.exportConversation", "Export Conversation\u2026", "Ctrl+Shift+E"},
              {"menu.print", "Print\u2026", "Ctrl+P"}}},
            {edit,
             {{"menu.cut", "Cut", "Ctrl+X"},
              {"menu.copy", "Copy", "Ctrl+C"},
              {"menu.paste", "Paste", "Ctrl+V"},
              {"menu.selectAll", "Select All", "Ctrl+A"}}},
        };
        QStringList menuKeys;
        for (const auto &[menu, entries] : menus) {
            QVERIFY(QMetaObject::invokeMethod(menu, "open"));
            QTRY_VERIFY(menu->property("visible").toBool());
            qreal lastY = -1;
            for (const Entry &entry : entries) {
                QQuickItem *item = anywhere(entry.name);
                QVERIFY2(item, entry.name);
                QCOMPARE(item->property("text").toString(), entry.text);
                QCOMPARE(item->property("shortcutText").toString(), entry.keys);
                QVERIFY2(item->y() > lastY, entry.name);  // in this order
                lastY = item->y();
                // No conversation open: nothing to export or print.
                if (entry.keys == u"Ctrl+Shift+E" || entry.keys == u"Ctrl+P")
                    QVERIFY2(!item->isEnabled(), entry.name);
                menuKeys << entry.keys;
            }
            QCOMPARE(unnamedControls(window), unnamedBefore);
            m_harness->screenshot(menu->objectName().replace(u'.', u'-'));
            QMetaObject::invokeMethod(menu, "close");
            QTRY_VERIFY(!menu->property("visible").toBool());
        }

        // Every window key is taken once, and each menu key is a window key
        // or a text control's own (Cut, Copy, Paste, Select All).
        QStringList windowKeys;
        // A shortcut names its key in `sequence` or its keys in `sequences`.
        for (QObject *object : window->findChildren<QObject *>()) {
            if (!object->inherits("QQuickShortcut"))
                continue;
            const QString sequence = object->property("sequence").toString();
            const QStringList sequences =
                sequence.isEmpty() ? object->property("sequences").toStringList() : QStringList{sequence};
            for (const QString &keys : sequences)
                windowKeys << QKeySequence(keys).toString();
        }
        QCOMPARE(QSet<QString>(windowKeys.begin(), windowKeys.end()).size(), windowKeys.size());
        QCOMPARE(QSet<QString>(menuKeys.begin(), menuKeys.end()).size(), menuKeys.size());
        for (const QString &keys : std::as_const(menuKeys)) {
            const QKeySequence sequence(keys);
            const bool textKey =
                sequence == QKeySequence(QKeySequence::Cut) || sequence == QKeySequence(QKeySequence::Copy) ||
                sequence == QKeySequence(QKeySequence::Paste) || sequence == QKeySequence(QKeySequence::SelectAll);
            QVERIFY2(textKey || windowKeys.contains(sequence.toString()), qPrintable(keys));
            QVERIFY2(!textKey || !windowKeys.contains(sequence.toString()), qPrintable(keys));
        }

        // With a conversation open, Ctrl+Shift+E asks where to save it.
        m_app->activeChat()->setMessages({ChatMessage{.id = "m1",
                                                      .role = MessageRole::user,
                                                      .content = QStringLiteral("Bail after the BNSS?"),
                                                      .createdAt = QDateTime::currentDateTime()}});
        QVERIFY(QMetaObject::invokeMethod(file, "open"));
        QTRY_VERIFY(anywhere("menu.exportConversation") && anywhere("menu.exportConversation")->isEnabled());
        QVERIFY(anywhere("menu.print")->isEnabled());
        QMetaObject::invokeMethod(file, "close");
        QTRY_VERIFY(!file->property("visible").toBool());
        m_harness->key(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        QObject *dialog = nullptr;
        QTRY_VERIFY((dialog = window->findChild<QObject *>(QStringLiteral("export.saveDialog"))));
        QTRY_VERIFY(dialog->property("visible").toBool());
        QCOMPARE(QFileInfo(dialog->property("selectedFile").toUrl().toLocalFile()).fileName(),
                 QStringLiteral("Conversation.pdf"));
        QMetaObject::invokeMethod(dialog, "reject");
        QTRY_VERIFY(!dialog->property("visible").toBool());
        // Without a QApplication there is no print dialog: Ctrl+P says so.
        m_harness->key(Qt::Key_P, Qt::ControlModifier);
        QQuickItem *ok = nullptr;
        QTRY_VERIFY((ok = anywhere("export.errorOK")) && ok->isVisible());
        m_harness->click(ok);
        QTRY_VERIFY(!ok->isVisible());
    }

    // Over the export's dialogs nothing stays in the way: the search button's
    // tooltip (with its key, Ctrl+K) goes once the save dialog has opened over
    // it, and the notice of a finished export covers none of the composer's
    // enabled buttons (nor the header's).
    void exportDialogsCoverNothing()
    {
        qputenv("QT_QUICK_CONTROLS_HOVER_ENABLED", "1");
        const auto hoverAsBefore = qScopeGuard([] { qunsetenv("QT_QUICK_CONTROLS_HOVER_ENABLED"); });
        signInDirectly();
        QQuickWindow *window = m_harness->window();
        m_app->activeChat()->setMessages({ChatMessage{.id = "m1",
                                                      .role = MessageRole::user,
                                                      .content = QStringLiteral("Bail after the BNSS?"),
                                                      .createdAt = QDateTime::currentDateTime()}});
        m_harness->settle();
        QQuickItem *search = find("sidebar.search");
        QVERIFY(search);
        QTest::mouseMove(window, search->mapToScene(QPointF(search->width() / 2, search->height() / 2)).toPoint());
        QTRY_VERIFY2(shownToolTip(window).contains(QStringLiteral("Ctrl+K")), qPrintable(shownToolTip(window)));
        QCOMPARE(toolTipsMade(window), 1);
        m_harness->key(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        QObject *dialog = nullptr;
        QTRY_VERIFY((dialog = window->findChild<QObject *>(QStringLiteral("export.saveDialog"))));
        QTRY_VERIFY(dialog->property("visible").toBool());
        m_harness->settle();
        QVERIFY(!m_harness->screenshot(QStringLiteral("export-dialog-opened-under-pointer")).isEmpty());
        QCOMPARE(shownToolTip(window), QString());
        // Nor does it come back under the dialog when the pointer moves.
        QTRY_COMPARE(toolTipsMade(window), 0);
        QTest::mouseMove(window, QPoint(window->width() - 5, window->height() - 5));
        QTRY_VERIFY(!search->property("hovered").toBool());
        QTest::mouseMove(window, search->mapToScene(QPointF(search->width() / 2 + 3, search->height() / 2)).toPoint());
        QTRY_VERIFY(search->property("hovered").toBool());
        m_harness->settle();
        QVERIFY(!m_harness->screenshot(QStringLiteral("export-dialog-pointer-back")).isEmpty());
        QCOMPARE(toolTipsMade(window), 0);  // none shown, none waiting out its delay
        QMetaObject::invokeMethod(dialog, "reject");
        QTRY_VERIFY(!dialog->property("visible").toBool());

        // The notice of a written file, as an export leaves it.
        auto *notice = window->findChild<QObject *>(QStringLiteral("export.done"));
        QVERIFY(notice && notice->parent());
        notice->parent()->setProperty("exportedPath", QStringLiteral("/home/asha/Downloads/Bail after the BNSS.pdf"));
        QVERIFY(QMetaObject::invokeMethod(notice, "open"));
        QTRY_VERIFY(notice->property("opened").toBool());
        m_harness->settle();
        QVERIFY(!m_harness->screenshot(QStringLiteral("export-done-notice")).isEmpty());
        auto *frame = notice->property("contentItem").value<QQuickItem *>()->parentItem();
        QVERIFY(frame);
        const QRectF covered = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
        QStringList buttons;
        const std::function<void(QQuickItem *)> look = [&](QQuickItem *item) {
            if (!item->isVisible())
                return;
            if (item->inherits("QQuickAbstractButton") && item->isEnabled()) {
                const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
                buttons << item->objectName();
                QVERIFY2(!box.intersects(covered),
                         qPrintable(QStringLiteral("%1 under the notice").arg(describeStop(item))));
            }
            for (QQuickItem *child : item->childItems())
                look(child);
        };
        for (const char *part : {"chat.composer", "header"}) {
            QVERIFY(find(part));
            look(find(part));
        }
        QVERIFY(buttons.contains(QStringLiteral("chat.attach")));
        QVERIFY(buttons.contains(QStringLiteral("header.newChat")));
        QMetaObject::invokeMethod(notice, "close");
    }

    // Edit → "Find…" and Ctrl+F act only where a conversation shows: on the
    // chat with messages the key opens the find bar; on a new chat and on the
    // other screens the item is disabled and the key opens nothing.
    void findOnlyWhereAConversationShows_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("withMessages");
        QTest::addColumn<bool>("findable");
        QTest::newRow("chat with a conversation") << "chat" << true << true;
        QTest::newRow("new chat") << "chat" << false << false;
        QTest::newRow("matters board") << "matters" << true << false;
        QTest::newRow("vault") << "vault" << true << false;
        QTest::newRow("dashboard") << "dashboard" << true << false;
    }
    void findOnlyWhereAConversationShows()
    {
        QFETCH(QString, screen);
        QFETCH(bool, withMessages);
        QFETCH(bool, findable);
        signInDirectly();
        QQuickWindow *window = m_harness->window();
        if (withMessages)
            m_app->activeChat()->setMessages({ChatMessage{.id = "m1",
                                                          .role = MessageRole::user,
                                                          .content = QStringLiteral("Bail after the BNSS?"),
                                                          .createdAt = QDateTime::currentDateTime()}});
        if (screen == u"matters")
            m_app->navigate(AppDestination::Matters);
        else if (screen == u"vault")
            m_app->navigate(AppDestination::Vault);
        else if (screen == u"dashboard")
            m_app->navigate(AppDestination::Dashboard);
        m_harness->settle();
        auto *edit = window->findChild<QObject *>(QStringLiteral("menu.edit"));
        QVERIFY(edit);
        QVERIFY(QMetaObject::invokeMethod(edit, "open"));
        QTRY_VERIFY(edit->property("visible").toBool());
        QQuickItem *item = findItem(window->contentItem(), QStringLiteral("menu.find"));
        QVERIFY(item);
        QCOMPARE(item->property("text").toString(), QStringLiteral("Find\u2026"));
        QCOMPARE(item->property("shortcutText").toString(), QStringLiteral("Ctrl+F"));
        QCOMPARE(item->isEnabled(), findable);
        QMetaObject::invokeMethod(edit, "close");
        QTRY_VERIFY(!edit->property("visible").toBool());

        m_harness->key(Qt::Key_F, Qt::ControlModifier);
        m_harness->settle();
        QQuickItem *bar = find("chat.findBar");
        QCOMPARE(bar && bar->isVisible(), findable);
        if (findable) {
            QQuickItem *focus = window->activeFocusItem();
            QVERIFY(focus && focus->objectName() == QStringLiteral("chat.find.field"));
        }
        // Going back to a new chat takes the item away again.
        m_app->navigate(AppDestination::Chat, AppDestination::NewConversation);
        m_harness->settle();
        QTRY_VERIFY(!m_app->activeChat()->messageModel()->rowCount());
        QVERIFY(!AppCommands::instance()->findInConversationEnabled());
    }

    // Each key of the main window runs its command through AppCommands, once;
    // New Chat goes on through the one navigation call, and no other key moves.
    void keysRunTheirCommands_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("command");
        for (const WindowKey &row : kWindowKeys)
            QTest::newRow(row.written) << int(row.modifiers) << int(row.key) << int(row.command);
    }
    void keysRunTheirCommands()
    {
        QFETCH(int, modifiers);
        QFETCH(int, key);
        QFETCH(int, command);
        signInDirectly();
        // Find… and New Chat act on an open conversation; Export and Print
        // find none, so no dialog opens.
        const bool conversation = command == AppCommands::FindInConversation || command == AppCommands::NewChat;
        if (conversation) {
            m_app->activeChat()->setMessages({ChatMessage{.id = "m1",
                                                          .role = MessageRole::user,
                                                          .content = QStringLiteral("Bail after the BNSS?"),
                                                          .createdAt = QDateTime::currentDateTime()}});
            m_harness->settle();
        }
        QSignalSpy requested(AppCommands::instance(), &AppCommands::requested);
        QSignalSpy navigations(m_app.get(), &AppState::navigationRequested);
        m_harness->key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        m_harness->settle();
        QCOMPARE(commandsIn(requested), QList<int>{command});
        if (command == AppCommands::NewChat) {
            QCOMPARE(navigations.size(), 1);
            QCOMPARE(navigations[0].at(0).value<AppDestination::Value>(), AppDestination::Chat);
            QCOMPARE(navigations[0].at(1).value<AppDestination::Opening>(), AppDestination::NewConversation);
            QTRY_COMPARE(m_app->activeChat()->messageModel()->rowCount(), 0);
        } else {
            QCOMPARE(navigations.size(), 0);
        }
        if (command == AppCommands::FindInConversation)
            QTRY_VERIFY(shown("chat.findBar"));
    }

    // The window's keys are the command table's, each with its command's key,
    // and every item of the menus is a command: all of them, each once, showing
    // its command's key; an item chosen runs its command through AppCommands.
    void everyKeyAndMenuItemIsACommand()
    {
        QList<QUrl> opened;
        LinkOpener::instance()->setOpener([&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        const auto restore = qScopeGuard([] { LinkOpener::instance()->setOpener({}); });
        signInDirectly();
        QQuickWindow *window = m_harness->window();

        QList<int> tableKeys;
        for (const WindowKey &row : kWindowKeys) {
            QCOMPARE(AppCommands::shortcut(row.command), QString::fromLatin1(row.written));
            tableKeys.append(row.command);
        }
        QList<int> windowKeys;
        // The window's own keys (a screen's keys, such as the find bar's F3, are the screen's).
        QObject *content = window->property("contentItem").value<QObject *>();
        QVERIFY(content);
        for (QObject *owner :
             {static_cast<QObject *>(window), static_cast<QObject *>(window->contentItem()), content}) {
            for (QObject *child : owner->children()) {
                if (!child->inherits("QQuickShortcut"))
                    continue;
                const QVariant command = child->property("command");
                QVERIFY2(command.isValid(), qPrintable(child->property("sequence").toString()));
                QCOMPARE(child->property("sequence").toString(),
                         AppCommands::shortcut(AppCommands::Command(command.toInt())));
                windowKeys.append(command.toInt());
            }
        }
        std::sort(tableKeys.begin(), tableKeys.end());
        std::sort(windowKeys.begin(), windowKeys.end());
        QCOMPARE(windowKeys, tableKeys);

        const QMetaEnum commands = QMetaEnum::fromType<AppCommands::Command>();
        QList<QObject *> items;
        QList<int> itemCommands;
        QQmlListReference menus(find("menuBar"), "menus");
        QVERIFY(menus.isValid() && menus.count() > 0);
        for (qsizetype m = 0; m < menus.count(); ++m) {
            QQmlListReference entries(menus.at(m), "contentData");
            QVERIFY(entries.isValid());
            for (qsizetype i = 0; i < entries.count(); ++i) {
                QObject *entry = entries.at(i);
                if (!entry->inherits("QQuickMenuItem"))
                    continue;
                const QVariant command = entry->property("command");
                QVERIFY2(command.isValid(), qPrintable(entry->property("text").toString()));
                QCOMPARE(entry->property("shortcutText").toString(),
                         AppCommands::shortcut(AppCommands::Command(command.toInt())));
                items.append(entry);
                itemCommands.append(command.toInt());
            }
        }
        QList<int> all;
        for (int i = 0; i < commands.keyCount(); ++i)
            all.append(commands.value(i));
        std::sort(itemCommands.begin(), itemCommands.end());
        QCOMPARE(itemCommands, all);

        // Choosing each item a person could choose (all but Sign out…, which
        // would end the test's session).
        int chosen = 0;
        for (QObject *item : items) {
            const int command = item->property("command").toInt();
            if (!item->property("enabled").toBool() || command == AppCommands::SignOut)
                continue;
            QSignalSpy requested(AppCommands::instance(), &AppCommands::requested);
            QVERIFY(QMetaObject::invokeMethod(item, "triggered"));
            m_harness->settle();
            QVERIFY2(commandsIn(requested) == QList<int>{command}, commands.valueToKey(command));
            ++chosen;
        }
        QVERIFY2(chosen >= 8, qPrintable(QString::number(chosen)));
        QCOMPARE(opened, QList<QUrl>{AppCommands::helpURL()});
    }

    // The user's card at the sidebar's foot is opaque: the conversations
    // scrolled under it do not show through, in either appearance. Around
    // its name the card shows its own fill alone, and it looks the same
    // whichever rows lie under it.
    void accountCardHidesTheRowsUnderIt_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void accountCardHidesTheRowsUnderIt()
    {
        QFETCH(QString, appearance);
        Palette::instance()->setAppearance(appearance);
        const auto lightAgain = qScopeGuard([] { Palette::instance()->setAppearance(QStringLiteral("light")); });
        signInWithManyConversations(300);
        QQuickItem *list = find("sidebar.list");
        QQuickItem *name = find("sidebar.user_menu.name");
        QVERIFY(list && name);
        QQuickItem *content = name->parentItem()->parentItem();  // the card's row: initials, name and line
        QQuickItem *card = content->parentItem();
        const QRectF cardBox = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        const QRectF contentBox = content->mapRectToScene(QRectF(0, 0, content->width(), content->height()));
        const double radius = card->property("radius").toDouble();
        QVERIFY(list->mapRectToScene(QRectF(0, 0, list->width(), list->height())).contains(cardBox));
        const QColor fill = Palette::instance()->controlBackground();

        // The card's pixels, with the rows at two places under it.
        const auto cardImage = [&] {
            m_harness->settle();
            QImage shot = m_harness->window()->grabWindow();
            const qreal ratio = shot.devicePixelRatio();
            shot.setDevicePixelRatio(1);
            return shot.copy(QRectF(cardBox.topLeft() * ratio, cardBox.size() * ratio).toAlignedRect());
        };
        // Whether a point of the card lies inside its rounded edge, its border
        // and the border's smoothing (the card stands at a fractional x) left out.
        const auto inside = [&](QPointF at) {
            const QRectF inner = cardBox.adjusted(3, 3, -3, -3);
            if (!inner.contains(at))
                return false;
            const double r = std::max(0.0, radius - 3);
            const double dx = std::max({inner.left() + r - at.x(), 0.0, at.x() - (inner.right() - r)});
            const double dy = std::max({inner.top() + r - at.y(), 0.0, at.y() - (inner.bottom() - r)});
            return dx * dx + dy * dy <= r * r;
        };
        const auto showsThrough = [&](const QImage &image) {
            const qreal ratio = m_harness->window()->devicePixelRatio();
            int stray = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QPointF at = cardBox.topLeft() + QPointF(x + 0.5, y + 0.5) / ratio;
                    if (!inside(at) || contentBox.adjusted(-1, -1, 1, 1).contains(at))
                        continue;
                    const QColor pixel = image.pixelColor(x, y);
                    if (std::abs(pixel.red() - fill.red()) > 2 || std::abs(pixel.green() - fill.green()) > 2 ||
                        std::abs(pixel.blue() - fill.blue()) > 2)
                        ++stray;
                }
            }
            return stray;
        };
        const double top = list->property("contentY").toDouble();
        const QImage first = cardImage();
        QCOMPARE(showsThrough(first), 0);
        QVERIFY(!m_harness->screenshot(QStringLiteral("sidebar-account-card-") + appearance).isEmpty());
        for (const double by : {14.0, 290.0}) {
            list->setProperty("contentY", top + by);
            const QImage moved = cardImage();
            QCOMPARE(showsThrough(moved), 0);
            int changed = 0;  // inside the card's edge, whose smoothing blends with what is behind
            for (int y = 0; y < moved.height(); ++y)
                for (int x = 0; x < moved.width(); ++x)
                    if (inside(cardBox.topLeft() +
                               QPointF(x + 0.5, y + 0.5) / m_harness->window()->devicePixelRatio()) &&
                        moved.pixel(x, y) != first.pixel(x, y))
                        ++changed;
            QVERIFY2(changed == 0,
                     qPrintable(
                         QStringLiteral("%1 pixels of the card changed with the rows %2 px on").arg(changed).arg(by)));
        }
    }

    // The conversations' list is one Tab stop however many rows it holds:
    // Tab comes in on its current row (the first at the start, then the one
    // last focused) and goes on out of it; Up, Down, Home and End move within
    // it, keeping the focused row in view, and a screen reader hears each row
    // as it takes the focus; Return opens a conversation.
    void sidebarIsOneTabStop()
    {
        signInDirectly();
        QList<ChatSession> sessions;
        for (int i = 0; i < 32; ++i)
            sessions.append(ChatSession{.id = QStringLiteral("c%1").arg(i),
                                        .title = QStringLiteral("Conversation %1").arg(i),
                                        .lastMessageAt = minutesAgo(5 + 60 * i)});
        m_app->sessionList()->setSessions(sessions);
        m_harness->settle();
        const auto focused = [&] { return m_harness->window()->activeFocusItem(); };
        const auto inSidebar = [&](QQuickItem *item) {
            for (QQuickItem *up = item; up; up = up->parentItem())
                if (up == find("sidebar"))
                    return true;
            return false;
        };

        // From the Vault to the first stop past the sidebar.
        find("sidebar.vault")->forceActiveFocus(Qt::TabFocusReason);
        QStringList stops;
        for (int i = 0; i < 60 && inSidebar(focused()); ++i)
            stops += m_harness->tabWalk(1);
        QVERIFY2(!inSidebar(focused()), qPrintable(stops.join(u'\n')));
        const QStringList expected{
            QStringLiteral("sidebar.matters | Button | Matters"),
            QStringLiteral("sidebar.dashboard | Button | Dashboard"),
            QStringLiteral("sidebar.briefcase | Button | Briefcase"),
            QStringLiteral("sidebar.unfiled | Button | Unfiled, 32"),
            QStringLiteral("sidebar.user_menu/\u2026 | Button | Asha Menon"),
        };
        QCOMPARE(stops.mid(0, stops.size() - 1), expected);

        // Into the list again from behind, then along it with the arrows: the
        // screen reader's focus follows each row.
        m_harness->tabWalk(2, true);
        QCOMPARE(focused(), find("sidebar.unfiled"));
        QAccessibleInterface *top = QAccessible::queryAccessibleInterface(m_harness->window());
        for (int row = 0; row < 3; ++row) {
            m_harness->key(Qt::Key_Down);
            QCOMPARE(focused(), find(QStringLiteral("session.c%1").arg(row).toUtf8()));
            QAccessibleInterface *heard = top->focusChild();
            QVERIFY(heard);
            QCOMPARE(heard->text(QAccessible::Name),
                     QStringLiteral("Conversation %1, ").arg(row) +
                         find(QStringLiteral("session.c%1").arg(row).toUtf8())->property("trailing").toString());
        }
        // End reaches the last row, in view; Home the first.
        m_harness->key(Qt::Key_End);
        QCOMPARE(focused(), find("session.c31"));
        QVERIFY(insideVisiblePart(focused()));
        // Tab leaves the list from there, and Shift+Tab comes back to the same row.
        m_harness->tabWalk(1);
        QVERIFY(!focused()->objectName().startsWith(u"session."));
        find("sidebar.list")->setProperty("contentY", 0);
        m_harness->settle();
        m_harness->tabWalk(1, true);
        QCOMPARE(focused(), find("session.c31"));
        QVERIFY(insideVisiblePart(focused()));
        m_harness->key(Qt::Key_Home);
        QCOMPARE(focused(), find("sidebar.unfiled"));
        QVERIFY(insideVisiblePart(focused()));
        m_harness->key(Qt::Key_Down);
        m_harness->key(Qt::Key_Down);
        m_harness->key(Qt::Key_Return);
        QCOMPARE(m_app->activeChat()->sessionID(), std::optional<QString>(QStringLiteral("c1")));
        QTRY_VERIFY(find("session.c1")->property("selected").toBool());
    }

    // With nothing changing, the main window draws nothing: once it has
    // settled on a destination of the developer's sample data, no animation,
    // timer or indicator (shown or hidden) asks it for another frame as the
    // animation clock moves on. A frame asked for is waited for and counted.
    void idleWindowDrawsNothing_data()
    {
        QTest::addColumn<QByteArray>("screen");
        for (const char *screen : {"chat", "vault", "matters", "dashboard", "briefcase"})
            QTest::newRow(screen) << QByteArray(screen);
    }
    void idleWindowDrawsNothing()
    {
        QFETCH(QByteArray, screen);
        // The caret's blink runs on a timer of its own, not on the animation
        // clock: it is left out here.
        const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
        QGuiApplication::styleHints()->setCursorFlashTime(0);
        const auto blinkAgain =
            qScopeGuard([flashTime] { QGuiApplication::styleHints()->setCursorFlashTime(flashTime); });
        HandDrivenAnimations clock;  // the window's animations and timers run on it
        // Opened on the screen, so no pointer rests on a control.
        qputenv("CORVANTA_DEV_BYPASS_AUTH", "1");
        qputenv("CORVANTA_START_SCREEN", screen);
        loadRoot();
        QTRY_VERIFY(find("mainShell"));
        QTRY_VERIFY(!m_app->sessionList()->sessions().isEmpty());
        // What the start sets off (a fade, a scroll bar shown for a while) ends.
        for (int second = 0; second < 8; ++second) {
            clock.advanceBy(1000);
            QVERIFY(m_harness->settle());
        }

        QQuickWindow *window = m_harness->window();
        QSignalSpy frames(window, &QQuickWindow::frameSwapped);
        int asked = 0;
        for (int tick = 0; tick < 120; ++tick) {
            clock.advanceBy(16);
            QCoreApplication::processEvents();
            if (QWindowPrivate::get(window)->updateRequestPending) {
                ++asked;
                QVERIFY(frames.wait());
            }
        }
        QCOMPARE(asked, 0);
        QCOMPARE(frames.count(), 0);
    }

private:
    // Signed in with `count` conversations "Conversation 0", "Conversation 1", …,
    // newest first, one hour apart: more than the sidebar's list shows at once.
    // Returns the list as given to the session list.
    QList<ChatSession> signInWithManyConversations(int count)
    {
        signInDirectly();
        QList<ChatSession> many;
        for (int i = 0; i < count; ++i)
            many.append(ChatSession{.id = QStringLiteral("c%1").arg(i),
                                    .title = QStringLiteral("Conversation %1").arg(i),
                                    .lastMessageAt = minutesAgo(5 + 60 * i)});
        m_app->sessionList()->setSessions(many);
        m_harness->settle();
        return many;
    }

    void serveDemo()
    {
        m_demo = std::make_unique<DemoService>(m_server.get(), QDir(QStringLiteral(CORVANTA_STANDIN_SCRIPTS)));
    }

    void loadRoot()
    {
        // The whole main window: menu bar, background, root view.
        QVERIFY2(openMainWindow(), qPrintable(m_harness->errors()));
        // At its ideal (or remembered) size where the screen has room for it.
        const QSize available = m_harness->window()->screen()->availableSize();
        QCOMPARE(m_harness->window()->size(), MainWindowSize::fitted(MainWindowSize::remembered(), available));
        QCOMPARE(m_harness->window()->minimumSize(), MainWindowSize::fitted(MainWindowSize::kMinimum, available));
    }

    // A signed-in user without a sign-in screen in between.
    void signInDirectly(bool routeAnnouncements = true)
    {
        m_server->route("GET", QStringLiteral("/api/matters/board"),
                        [](const Request &) { return Reply::json(R"({"matters":[],"unassigned":{"sessions":[]}})"); });
        if (routeAnnouncements)
            m_server->route("GET", QStringLiteral("/api/announcements/active"),
                            [](const Request &) { return Reply::json("{}"); });
        m_server->route("GET", QStringLiteral("/api/events"), [](const Request &) { return Reply::eventStream(); });
        m_server->route("POST", QStringLiteral("/api/auth/logout"), [](const Request &) { return Reply::empty(); });
        loadRoot();
        m_app->auth()->setCurrentUser(UserProfile{
            .id = QStringLiteral("u-1"), .email = QStringLiteral("a@b.in"), .fullName = QStringLiteral("Asha Menon")});
        m_app->auth()->setCurrentTokens(AuthTokens{QStringLiteral("t-1"), std::nullopt, std::nullopt});
        QTRY_VERIFY(find("mainShell"));
        QTRY_VERIFY(!m_server->requestsTo(QStringLiteral("/api/announcements/active")).isEmpty());
        m_harness->settle();
    }

    SidebarController *controller()
    {
        QQuickItem *sidebar = find("sidebar");
        return sidebar ? sidebar->findChild<SidebarController *>() : nullptr;
    }

    QString rowText(const QByteArray &name)
    {
        QQuickItem *row = find(name);
        return row ? row->property("untitled").toBool() ? QStringLiteral("Untitled chat")
                                                        : row->property("rowTitle").toString()
                   : QString();
    }

    static int countItems(QQuickItem *item, const QString &prefix)
    {
        int count = item->objectName().startsWith(prefix) && item->isVisible() ? 1 : 0;
        for (QQuickItem *child : item->childItems())
            count += countItems(child, prefix);
        return count;
    }

    QString footerName()
    {
        QQuickItem *name = find("sidebar.user_menu.name");
        return name ? name->property("text").toString() : QString();
    }

    // Whether an item shown at or below `from` reads `text`.
    static bool showsText(QQuickItem *from, const QString &text)
    {
        if (!from || !from->isVisible())
            return false;
        if (from->property("text").toString() == text)
            return true;
        const QList<QQuickItem *> children = from->childItems();
        return std::any_of(children.cbegin(), children.cend(),
                           [&](QQuickItem *child) { return showsText(child, text); });
    }

    bool shown(const QByteArray &name)
    {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }

    QString text(const QByteArray &name)
    {
        QQuickItem *item = find(name);
        return item ? item->property("text").toString() : QStringLiteral("<no item %1>").arg(QString::fromUtf8(name));
    }
};

QTEST_MAIN(ShellViewsTest)
#include "tst_shellviews.moc"
