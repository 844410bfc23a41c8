/*
 * Drives the sign-in screen in a QML window and checks the rules and texts of LoginForm beside it.
 * Before each test, init() makes a fixture server, an AuthStore on its api, and a window that gets
 * the store as its auth property; cleanup() takes them down in the opposite order. Tests click and
 * type into items found by identifier, then read the result from item properties, the store and
 * the requests the server recorded. Where a state during a request matters, the server holds its
 * reply until the test releases it. Appearance and settings outlive a single window, so init()
 * resets both.
 */
#include "accountsmodule.h"
#include "apiclient.h"
#include "authstore.h"
#include "jsonsettings.h"
#include "loginform.h"
#include "palette.h"
#include "qmlharness.h"
#include "standinfixture.h"
#include "testenv.h"

#include <QAccessible>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QJsonObject>
#include <QTest>

#include <algorithm>
#include <functional>

using standin::Reply;
using standin::Request;

namespace {

// Used both to route replies and to count requests, so the two cannot drift apart.
const QString kLogin = QStringLiteral("/api/auth/login");

// The successful answer. Tests that route it then wait for isAuthenticated() to turn true.
const QByteArray kLoginReply = R"({
    "message": "Signed in",
    "access_token": "access-1",
    "refresh_token": "refresh-1",
    "csrf_token": "csrf-1",
    "user": {"id": "u-1", "email": "asha@example.in", "full_name": "Asha Menon"}
})";

}  // namespace

// Qt Test runs the functions under private Q_SLOTS as tests, apart from the _data functions,
// initTestCase(), init() and cleanup(). Helpers such as loadView(), find() and fill() therefore
// stay outside that section.
class LoginViewTest : public QObject {
    Q_OBJECT
    void loadView()
    {
        // The new harness is constructed before the assignment destroys an old one.
        // showsTheServer() resets the pointer before it calls here, so that two windows do not
        // exist at once.
        m_harness = std::make_unique<QmlHarness>();
        // Has to precede loadSource(), because the imports in the source are resolved against this
        // engine while it loads.
        installAccountsModule(m_harness->engine());
        // On the backgrounds the main window draws behind it.
        const QByteArray qml = R"(
            import Corvanta.Accounts
            import Corvanta.Kit
            import QtQuick
            Item {
                id: root
                required property var auth
                WindowBackground { anchors.fill: parent }
                BrandCanvasPattern { anchors.fill: parent }
                LoginView { anchors.fill: parent; auth: root.auth }
            })";
        // The root item declares auth as a required property, so it must be supplied at creation
        // or the item is not made. It is passed as a plain pointer and m_auth remains the owner.
        // The width of 1280 is also what screenshots() relies on when it expects a half of 640.
        QVERIFY2(m_harness->loadSource(
                     qml, {{QStringLiteral("auth"), QVariant::fromValue(static_cast<QObject *>(m_auth.get()))}},
                     QSize(1280, 800)),
                 qPrintable(m_harness->errors()));
    }

private Q_SLOTS:
    // Runs once, ahead of the first init(). If the isolation check fails, Qt Test runs no test
    // function, so resetConfig() is not reached with a configuration that is not isolated.
    void initTestCase()
    {
        QVERIFY(testenv::isolated());
        // Set before the first window exists, so that items without a font of their own start out
        // with it.
        QGuiApplication::setFont(QFont(QStringLiteral("Inter")));
    }

    // Runs before every test function and every data row. The order is fixed by what each step
    // uses: settings first, then the server, the store built on its api, and last the window that
    // is given the store.
    void init()
    {
        testenv::resetConfig();
        // Also covers a test that failed halfway: its own return to light at the end would not
        // have run.
        Palette::instance()->setAppearance(QStringLiteral("light"));
        m_server = std::make_unique<StandinFixture>(std::nullopt);
        m_auth = std::make_unique<AuthStore>(m_server->api);
        // The screen is under test here, not the keychain.
        m_auth->keychain = {
            [](QString, QString) -> QCoro::Task<void> { co_return; },
            [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
            [](QString) -> QCoro::Task<void> { co_return; },
        };
        // Comes after the keychain functions are replaced, so the screen meets a store whose
        // keychain reads find nothing and whose writes do nothing.
        loadView();
    }

    // Runs after a failed test as well. The window goes first because its items refer to the
    // store, and the store goes before the server whose api it was built on.
    void cleanup()
    {
        m_harness.reset();
        m_auth.reset();
        m_server.reset();
    }

    // Five rows vary the texts with no request running; the last turns loading on.
    void submitRules_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("both empty") << ""
                                    << "" << false << false;
        QTest::newRow("email only") << "a@b.in"
                                    << "" << false << false;
        QTest::newRow("password only") << ""
                                       << "secret" << false << false;
        QTest::newRow("both") << "a@b.in"
                              << "secret" << false << true;
        // Three blanks and one blank are enough, so the rule tests for empty text without
        // trimming. returnSubmits() shows the matching half: blanks around the address are sent as
        // typed.
        QTest::newRow("blanks count") << "   "
                                      << " " << false << true;
        // Same texts as the row "both", so the different result can come from loading alone.
        QTest::newRow("loading") << "a@b.in"
                                 << "secret" << true << false;
    }

    // Asks the static function directly; controls() sees the same rule through the button's
    // enabled state.
    void submitRules()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, loading);
        QFETCH(bool, enabled);
        QCOMPARE(LoginForm::canSubmit(email, password, loading), enabled);
    }

    void texts()
    {
        QCOMPARE(LoginForm::submitLabel(false), QStringLiteral("Sign In"));
        QCOMPARE(LoginForm::submitLabel(true), QStringLiteral("Signing in\u2026"));
        // The expectation follows the version macro of the build, so a new version needs no edit
        // here.
        QCOMPARE(LoginForm::appVersion(), QStringLiteral(CORVANTA_VERSION));
        // A null string, as opposed to no argument, takes the fallback version.
        QCOMPARE(LoginForm::appVersion(QString()), QStringLiteral("0.0.0"));
        QCOMPARE(LoginForm::loginURL().toString(), QStringLiteral("https://corvanta.app/login"));
        QCOMPARE(LoginForm::homeURL().toString(), QStringLiteral("https://corvanta.app/"));
        QCOMPARE(LoginForm::webLinkText(),
                 QStringLiteral("Need an account or lost your password? Continue on corvanta.app \u2192"));
    }

    // The branding panel shows the four benefits, in order, each title over its
    // description.
    void benefitsShown()
    {
        QStringList shown;
        // A std::function rather than auto, because the lambda calls itself by name.
        const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            if (!item->isVisible())
                return;
            // Compared by class name, since QQuickText is not part of Qt's public C++ API.
            // inherits() accepts derived types too.
            if (item->inherits("QQuickText"))
                shown << item->property("text").toString();
            // Depth first, in child order, so the list follows the item tree and not the positions
            // on the screen. A hidden item returned above, which leaves out its whole subtree.
            for (QQuickItem *child : item->childItems())
                collect(child);
        };
        collect(m_harness->window()->contentItem());
        const QStringList expected{"Multi-Agent AI",       "4 specialized agents working together",
                                   "24/7 Availability",    "Research anytime, anywhere",
                                   "Orvel-Grade Accuracy", "Citation-accurate legal opinions",
                                   "Secure & Private",     "Your data stays protected"};
        // Other texts may come before the benefits, so the comparison starts at the first title
        // found. A missing title gives -1, and the message then lists the texts that were
        // collected.
        const qsizetype first = shown.indexOf(expected.first());
        QVERIFY2(first >= 0, qPrintable(shown.join(u'|')));
        // Takes eight texts from there, four titles and four descriptions. A foreign text in
        // between, a swapped pair or a shorter list all fail the comparison.
        QCOMPARE(shown.mid(first, expected.size()), expected);
        QCOMPARE(shown.count(expected.first()), 1);
    }

    // Identifiers, human names, and the button that follows the fields.
    void controls()
    {
        QQuickItem *email = find("login.email");
        QQuickItem *password = find("login.password");
        QQuickItem *submit = find("login.submit");
        QQuickItem *web = find("login.webRecovery");
        QCOMPARE(accessibleName(email), QStringLiteral("Email"));
        QCOMPARE(accessibleName(password), QStringLiteral("Password"));
        QCOMPARE(accessibleName(submit), QStringLiteral("Sign In"));
        QVERIFY(accessibleName(web).startsWith(QStringLiteral("Need an account")));
        // The error item exists from the start and is merely hidden: find() would abort the run if
        // it were absent.
        QVERIFY(!find("login.error")->isVisible());
        QVERIFY(!submit->isEnabled());

        m_harness->click(email);
        m_harness->type(QStringLiteral("asha@example.in"));
        // With an address but no password the button has to stay disabled, as in the row "email
        // only".
        QVERIFY(!submit->isEnabled());
        m_harness->click(password);
        m_harness->type(QStringLiteral("x"));
        QVERIFY(submit->isEnabled());
        // displayText is what the field paints, while text holds the typed characters, which
        // signingInThenFailure() reads back.
        QCOMPARE(password->property("displayText").toString().contains(u'x'), false);  // masked
    }

    // Return in a field submits when the button is enabled, with the texts as typed.
    void returnSubmits()
    {
        // Routed before any key is pressed, so that a login request sent too early would be
        // answered and counted as well.
        m_server->route("POST", kLogin, [](const Request &) { return Reply::json(kLoginReply); });
        m_harness->click(find("login.email"));
        m_harness->key(Qt::Key_Return);  // nothing typed: nothing sent
        // (the one login request counted below, sent after it, shows that none went out here)
        QVERIFY(m_server->requests().isEmpty());

        // No second click: the focus is still in the e-mail field after Return.
        m_harness->type(QStringLiteral(" Asha@Example.in "));
        m_harness->click(find("login.password"));
        m_harness->type(QStringLiteral("pa ss"));
        m_harness->key(Qt::Key_Return);
        QTRY_VERIFY(m_auth->isAuthenticated());
        // Exactly one request for two presses of Return, so the first press sent nothing.
        QCOMPARE(m_server->requestsTo(kLogin).size(), 1);
        const QJsonObject body = m_server->requestsTo(kLogin)[0].json().object();
        // Blanks and capitals arrive unchanged; the screen neither trims nor lowers the case of
        // the address.
        QCOMPARE(body.value(QStringLiteral("email")).toString(), QStringLiteral(" Asha@Example.in "));
        QCOMPARE(body.value(QStringLiteral("password")).toString(), QStringLiteral("pa ss"));
    }

    // While signing in: spinner, "Signing in…", button disabled, fields editable.
    // A wrong password then shows the store's text; the fields keep theirs.
    void signingInThenFailure()
    {
        // Must be on before the request is made. A reply marked with after() then waits in
        // heldDelays() until releaseHeld(), so the checks in between do not race the answer.
        m_server->holdDelayedReplies(true);  // each answer comes when the test lets it
        m_server->route("POST", kLogin, [](const Request &) {
            return Reply::json(R"({"error":"invalid_credentials","message":"Invalid email or password"})", 401)
                .after(1);
        });
        fill(QStringLiteral("asha@example.in"), QStringLiteral("wrong"));
        m_harness->click(find("login.submit"));
        // One held reply means the request has reached the server and the client is still waiting
        // for it.
        QTRY_COMPARE(m_server->heldDelays().size(), 1);
        QVERIFY(m_auth->isLoading());
        QCOMPARE(find("login.submit")->property("text").toString(), QStringLiteral("Signing in\u2026"));
        QVERIFY(!find("login.submit")->isEnabled());
        QVERIFY(find("login.email")->isEnabled());
        QVERIFY(!m_harness->screenshot(QStringLiteral("login-signing-in")).isEmpty());

        m_server->releaseHeld();
        QTRY_VERIFY(!m_auth->isLoading());
        QVERIFY(find("login.error")->isVisible());
        // The server's message was worded "Invalid email or password", so this text shows that the
        // wording is not passed through from the reply.
        QCOMPARE(find("login.error")->property("text").toString(), QStringLiteral("Incorrect email or password."));
        QCOMPARE(find("login.email")->property("text").toString(), QStringLiteral("asha@example.in"));
        QCOMPARE(find("login.password")->property("text").toString(), QStringLiteral("wrong"));
        QVERIFY(find("login.submit")->isEnabled());

        // Typing keeps the box; a new attempt clears it.
        m_harness->type(QStringLiteral("!"));
        QVERIFY(find("login.error")->isVisible());
        // Replaces the failing answer for the next attempt, and is delayed again so that the state
        // before the answer can be seen.
        m_server->route("POST", kLogin, [](const Request &) { return Reply::json(kLoginReply).after(1); });
        m_harness->click(find("login.submit"));
        QTRY_COMPARE(m_server->heldDelays().size(), 1);
        // The reply is still held here, as the next check confirms. The box is therefore cleared
        // by the start of the attempt and not by its success.
        QTRY_VERIFY(!find("login.error")->isVisible());
        QVERIFY(!m_auth->isAuthenticated());
        m_server->releaseHeld();
        QTRY_VERIFY(m_auth->isAuthenticated());
    }

    // A sign-out message left in the store shows when the screen opens.
    void showsSignOutMessage()
    {
        // The window is already loaded at this point, so the screen has to follow a change in the
        // store; settle() comes before the checks for that reason.
        m_auth->setLastError(QStringLiteral("Session expired \u2014 please sign in again."));
        m_harness->settle();
        QVERIFY(find("login.error")->isVisible());
        QCOMPARE(find("login.error")->property("text").toString(),
                 QStringLiteral("Session expired \u2014 please sign in again."));
    }

    // Which server a sign-in goes to, when it is not the built-in one, and why a
    // configured one was passed over.
    void showsTheServer()
    {
        // init() has reset the settings, so no server is configured and the line stays hidden.
        QVERIFY(!find("login.server")->isVisible());

        // The window is rebuilt around each change of the setting; the test does not ask an open
        // screen to follow it. No sign-in is sent, so what is checked is the wording.
        m_harness.reset();
        auto settings = JsonSettings::standard();
        settings->setValue(QStringLiteral("APIBaseURL"), QStringLiteral("http://192.168.1.20:8000"));
        // Synced before the reload, so that the new window reads the changed value.
        settings->sync();
        loadView();
        m_harness->settle();
        QVERIFY(find("login.server")->isVisible());
        // The address is on a private network, which is not loopback, so plain http is refused.
        // The text names the settings file, the refused value and the server used in its place.
        QCOMPARE(find("login.serverText")->property("text").toString(),
                 QStringLiteral("The server set in %1 (\u201chttp://192.168.1.20:8000\u201d) was not used: plain http "
                                "is allowed only to a loopback address. Signing in to https://api.corvanta.app.")
                     .arg(JsonSettings::standardPath()));
        QVERIFY(!m_harness->screenshot(QStringLiteral("login-server-refused")).isEmpty());

        m_harness.reset();
        // An https address is accepted, and the text then names it together with where it was set.
        settings->setValue(QStringLiteral("APIBaseURL"), QStringLiteral("https://research.kapoor-mehta.in"));
        settings->sync();
        loadView();
        m_harness->settle();
        QCOMPARE(find("login.serverText")->property("text").toString(),
                 QStringLiteral("Signing in to https://research.kapoor-mehta.in (set in the settings file)."));
        QVERIFY(!m_harness->screenshot(QStringLiteral("login-server-configured")).isEmpty());
    }

    // The keyboard meets the screen's controls in the order the eye does: the
    // back link first, then the fields, Sign In and the web link; each link
    // shows a ring while it has the focus, and every control has a name a
    // screen reader says (the password field too).
    void keyboardWalk_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void keyboardWalk()
    {
        QFETCH(QString, appearance);
        Palette::instance()->setAppearance(appearance);
        // Filled so that Sign In is enabled: Qt passes over disabled items when Tab moves the
        // focus, and the stops below include the button.
        fill(QStringLiteral("asha@example.in"), QStringLiteral("secret"));
        // Compared with an empty list rather than by count, so that a failure prints the controls
        // that lack a name.
        QCOMPARE(unnamedControls(m_harness->window()), QStringList());
        // Asks the accessibility interface, the way assistive tools do, where accessibleName()
        // reads the attached QML object.
        QCOMPARE(QAccessible::queryAccessibleInterface(find("login.password"))->text(QAccessible::Name),
                 QStringLiteral("Password"));
        QStringList stops{
            QStringLiteral("login.backHome | Button | \u2190 Back to home"),
            QStringLiteral("login.email | EditableText | Email"),
            QStringLiteral("login.password | EditableText | Password"),
            QStringLiteral("login.submit | Button | Sign In"),
        };
        // The passkey button is not visible in every setup. Its entry is described from the item
        // itself, so the walk checks its place in the order and not its wording.
        if (find("login.passkey")->isVisible())
            stops.append(describeStop(find("login.passkey")));
        stops.append(QStringLiteral("login.webRecovery | Button | ") + LoginForm::webLinkText());
        // The screen starts in the e-mail field; the back link comes before it.
        find("login.email")->forceActiveFocus(Qt::TabFocusReason);
        // One step back from the e-mail field must land on the back link, which is where the
        // forward walk then starts.
        QCOMPARE(m_harness->tabWalk(1, true), QStringList{stops.first()});
        // Without the passkey button there are five stops. Five steps from the back link give
        // e-mail, password, Sign In, web link and, after wrapping round, the back link again.
        QCOMPARE(m_harness->tabWalk(int(stops.size())), stops.mid(1) + stops.first(1));
        // Shift+Tab walks back the same way.
        QStringList back = stops;
        // The focus is on the back link again, so the first step back wraps to the web link, and
        // the reversed list fits as it is.
        std::reverse(back.begin(), back.end());
        QCOMPARE(m_harness->tabWalk(int(stops.size()), true), back);

        // A focused link shows its ring.
        for (const char *link : {"login.backHome", "login.webRecovery"}) {
            // Given with the Tab reason, so that the item sees the focus as coming from the
            // keyboard.
            find(link)->forceActiveFocus(Qt::TabFocusReason);
            QQuickItem *ring = find((QByteArray(link) + ".focusRing").constData());
            QVERIFY(ring->isVisible());
            // Wider than the link, so the ring goes beyond the text instead of lying on it.
            QVERIFY(ring->width() > find(link)->width());
        }
        m_harness->settle();
        QVERIFY(!m_harness->screenshot(QStringLiteral("login-focus-link-") + appearance).isEmpty());
        find("login.email")->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(!find("login.webRecovery.focusRing")->isVisible());
        Palette::instance()->setAppearance(QStringLiteral("light"));
    }

    // Sign In looks unavailable until it can sign in, in both appearances: a
    // grey fill, where the enabled button is the brand blue.
    void disabledSignInLooksDisabled_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void disabledSignInLooksDisabled()
    {
        QFETCH(QString, appearance);
        Palette::instance()->setAppearance(appearance);
        QQuickItem *submit = find("login.submit");
        // A point of the fill, clear of the label.
        const auto fill = [&] {
            // Settled first, so that the grab shows the current state of the button. Scene
            // coordinates are used as image pixels below, which fits a device pixel ratio of 1.
            m_harness->settle();
            const QImage shot = m_harness->window()->grabWindow();
            return shot.pixelColor(submit->mapToScene(QPointF(10, submit->height() / 2)).toPoint());
        };
        QVERIFY(!submit->isEnabled());
        const QColor disabled = fill();
        // Saturation runs from 0 for pure grey to 255, so the limit of 40 leaves room for a
        // slightly tinted grey.
        QVERIFY2(disabled.hsvSaturation() < 40, qPrintable(disabled.name()));
        QVERIFY(!m_harness->screenshot(QStringLiteral("login-disabled-") + appearance).isEmpty());
        // The local lambda hides the member function of the same name, hence this->.
        this->fill(QStringLiteral("asha@example.in"), QStringLiteral("secret"));
        QVERIFY(submit->isEnabled());
        const QColor enabled = fill();
        // The accent is read while the row's appearance is still set, so the return to light has
        // to stay below.
        QCOMPARE(enabled, Palette::accent());
        Palette::instance()->setAppearance(QStringLiteral("light"));
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }

    // The screen at the window's minimum size, empty and with an error, in both
    // appearances, for a person to look at.
    void screenshots()
    {
        QFETCH(QString, appearance);
        Palette::instance()->setAppearance(appearance);
        m_harness->settle();
        QVERIFY(!m_harness->screenshot(QStringLiteral("login-") + appearance).isEmpty());
        fill(QStringLiteral("asha@example.in"), QStringLiteral("secret"));
        // Put straight into the store, which shows the error box without a request.
        m_auth->setLastError(QStringLiteral("Incorrect email or password."));
        m_harness->settle();
        QVERIFY(!m_harness->screenshot(QStringLiteral("login-error-") + appearance).isEmpty());

        // The halves share the width.
        QQuickItem *branding = find("login.branding");
        // Half of the 1280 that loadView() gives the window.
        QCOMPARE(branding->width(), 640.0);
        Palette::instance()->setAppearance(QStringLiteral("light"));
    }

private:
    // Does not return null: a missing identifier ends the whole run through qFatal(), so callers
    // use the result unchecked.
    QQuickItem *find(const char *name)
    {
        QQuickItem *item = m_harness->find(QString::fromLatin1(name));
        if (!item)
            qFatal("no item %s", name);
        return item;
    }

    // Goes by class name because the attached type is private to Qt. An item without one gives an
    // empty string, which fails the comparison in the caller.
    static QString accessibleName(QQuickItem *item)
    {
        // The attached Accessible object holds the name.
        for (QObject *child : item->children())
            if (child->inherits("QQuickAccessibleAttached"))
                return child->property("name").toString();
        return {};
    }

    // Types into whatever the fields already hold, without clearing them, so callers use it on a
    // freshly loaded window. It leaves the focus in the password field.
    void fill(const QString &email, const QString &password)
    {
        m_harness->click(find("login.email"));
        m_harness->type(email);
        m_harness->click(find("login.password"));
        m_harness->type(password);
    }

    // Declared in the order of creation, so that plain member destruction also runs window, store,
    // server.
    std::unique_ptr<StandinFixture> m_server;
    std::unique_ptr<AuthStore> m_auth;
    std::unique_ptr<QmlHarness> m_harness;
};

// Creates a GUI application object, which the window and the font set in initTestCase() need.
QTEST_MAIN(LoginViewTest)
#include "tst_loginview.moc"
