// The passkey screens offscreen: the enrolment sheet, the sign-in screen's
// passkey button and the security key dialog, driven like a person would and
// grabbed as PNGs under the build folder's test output.

#include "accountsmodule.h"
#include "authstore.h"
#include "awaittask.h"
#include "fakepasskeyplatform.h"
#include "jsonsettings.h"
#include "palette.h"
#include "passkeyprompt.h"
#include "qmlharness.h"
#include "standinfixture.h"
#include "testenv.h"

#include <QAccessible>
#include <QFont>
#include <QGuiApplication>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using standin::Reply;
using standin::Request;

namespace {

// Lets the JSON below be written with single quotes: {'handle': 'h'} becomes {"handle": "h"}.
// Every single quote is replaced, so a value containing an apostrophe would break the JSON.
QByteArray j(const char *text)
{
    return QByteArray(text).replace('\'', '"');
}

// The host records each finish signal in outcomes, which the tests read from the root item: [true]
// after an enrolment, [false] after a skip. concat() makes a new array, and assigning it notifies
// the property's readers, which changing the old one in place would not. auth is a required
// property, so load() must supply it.
const QByteArray kSheetHost =
    "import Corvanta.Accounts\n"
    "import Corvanta.Kit\n"
    "import QtQuick\n"
    "Item {\n"
    "    id: host\n"
    "    required property AuthStore auth\n"
    "    property var outcomes: []\n"
    "    width: 720; height: 560\n"
    "    WindowBackground { anchors.fill: parent }\n"
    "    PasskeyEnrollmentSheet {\n"
    "        objectName: \"sheet\"\n"
    "        auth: host.auth\n"
    "        onFinish: registered => host.outcomes = host.outcomes.concat([registered])\n"
    "    }\n"
    "    SecurityKeyDialog { prompt: host.auth.passkeyPrompt }\n"
    "}\n";

// The sign-in screen as the root view shows it, with the root view's security key
// dialog.
const QByteArray kLoginHost =
    "import Corvanta.Accounts\n"
    "import Corvanta.Kit\n"
    "import QtQuick\n"
    "Item {\n"
    "    id: host\n"
    "    required property AuthStore auth\n"
    "    WindowBackground { anchors.fill: parent }\n"
    "    BrandCanvasPattern { anchors.fill: parent }\n"
    "    LoginView { objectName: \"login\"; anchors.fill: parent; auth: host.auth }\n"
    "    SecurityKeyDialog { prompt: host.auth.passkeyPrompt }\n"
    "}\n";

}  // namespace

// init() builds a new server, store and fake platform before each test and cleanup() takes them
// down, so a test may change the fake or the settings without affecting the next one.
class TestPasskeyScreens : public QObject {
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the harness goes before the store its QML points
    // to, and the store before the server whose api it was built with.
    std::unique_ptr<StandinFixture> server;
    std::unique_ptr<AuthStore> auth;
    // Shared, because the factory set in init() hands the store the same fake that the tests hold,
    // steer and inspect.
    std::shared_ptr<FakePasskeyPlatform> platform;
    std::unique_ptr<QmlHarness> harness;

    // Sets the tokens and the user directly on the store, with no sign-in exchange.
    // enrollmentSheetSkip() counts on this when it expects the server to have seen no requests.
    void signIn()
    {
        auth->setCurrentTokens(AuthTokens{QStringLiteral("A0"), std::nullopt, std::nullopt});
        UserProfile user;
        user.id = QStringLiteral("u-0");
        user.email = QStringLiteral("asha@rao.law");
        auth->setCurrentUser(user);
    }

    // The accounts module goes into the engine before the source is loaded, since the host's
    // imports need it. The QML receives a raw pointer to the store, so the store must outlive the
    // harness. Callers report harness->errors() when this returns false.
    bool load(const QByteArray &qml, QSize size)
    {
        harness = std::make_unique<QmlHarness>();
        installAccountsModule(harness->engine());
        return harness->loadSource(qml, {{QStringLiteral("auth"), QVariant::fromValue(auth.get())}}, size);
    }

    bool loadSignInScreen() { return load(kLoginHost, QSize(1280, 800)); }

    QQuickItem *item(const char *name) const { return harness->find(QLatin1StringView(name)); }

    // Loads the sheet's host and presents the sheet, as the root view does.
    bool loadSheet()
    {
        if (!load(kSheetHost, QSize(720, 560)))
            return false;
        // invokeMethod() returns false when the sheet has no invokable open(), so a renamed method
        // fails the load instead of leaving the tests with a closed sheet.
        QObject *sheet = harness->root()->findChild<QObject *>(QStringLiteral("sheet"));
        if (!sheet || !QMetaObject::invokeMethod(sheet, "open"))
            return false;
        harness->settle();  // the popup's entrance
        return true;
    }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void enrollmentSheet();
    void enrollmentSheetFailure();
    void enrollmentSheetSkip();
    void signInButton();
    void signInButtonAbsentWhenDisabled();
    void securityKeyDialog();
};

void TestPasskeyScreens::initTestCase()
{
    // Font and appearance are set once, before a screen is loaded, because text wrapping and the
    // screenshots depend on them.
    QGuiApplication::setFont(QFont(QStringLiteral("Inter")));
    Palette::instance()->setAppearance(QStringLiteral("light"));
}

void TestPasskeyScreens::init()
{
    // QVERIFY returns from init() on failure, so the configuration is reset only when the test
    // environment is isolated.
    QVERIFY(testenv::isolated());
    testenv::resetConfig();
    // Written before the store is built, and the same ID as the one in the registration options
    // below.
    JsonSettings::standard()->setValue(QStringLiteral("PasskeyRelyingPartyID"), QStringLiteral("corvanta.app"));
    server = std::make_unique<StandinFixture>();
    // auth is still empty here, because the store can be built only once server->api exists. The
    // fixture is given the member, not a store, so it must not look inside before the next line
    // has filled it.
    server->takeTokensFrom(auth);
    auth = std::make_unique<AuthStore>(server->api);
    platform = std::make_shared<FakePasskeyPlatform>();
    // The fake is returned whatever prompt is passed in, so it does not drive the security key
    // dialog; securityKeyDialog() steers the prompt by hand. The lambda reads the platform member
    // when it is called.
    auth->setPasskeyPlatformFactory([this](PasskeyPrompt &) { return platform; });
    server->route("POST", QStringLiteral("/api/auth/webauthn/register/options"), [](const Request &) {
        return Reply::json(
            j("{'handle': 'h', 'options': {'rp': {'id': 'corvanta.app'}, "
              "'user': {'id': 'dXNlcg', 'name': 'asha@rao.law'}, 'challenge': 'Y2hhbGxlbmdl'}}"));
    });
    server->route("POST", QStringLiteral("/api/auth/webauthn/register/verify"),
                  [](const Request &) { return Reply::json(j("{}")); });
    // Signing in needs only its options step here: signInButton() makes each assertion throw, so
    // the flow ends before there is an answer to verify.
    server->route("POST", QStringLiteral("/api/auth/webauthn/authenticate/options"), [](const Request &) {
        return Reply::json(j("{'handle': 'h', 'options': {'challenge': 'Y2hhbGxlbmdl'}}"));
    });
}

void TestPasskeyScreens::cleanup()
{
    // The order matters: the QML holds a raw pointer to the store, and the store was built on the
    // server's api. init() replaces the fake platform, so it needs no reset here.
    harness.reset();
    auth.reset();
    server.reset();
}

void TestPasskeyScreens::enrollmentSheet()
{
    signIn();
    QVERIFY2(loadSheet(), qPrintable(harness->errors()));
    QQuickItem *enroll = item("passkey.enroll");
    QQuickItem *skip = item("passkey.skip");
    QVERIFY(enroll && skip);
    QVERIFY(enroll->isVisible() && enroll->isEnabled() && skip->isEnabled());
    QCOMPARE(enroll->property("text").toString(), QStringLiteral("Set up passkey"));
    QVERIFY(!item("passkey.enroll.error")->isVisible());
    QVERIFY(!harness->screenshot(QStringLiteral("passkey-enrollment-sheet")).isEmpty());

    // While held is set, the fake keeps the ceremony open until release(), which gives the test
    // time to see the working state. It must be set before the click.
    platform->held = true;
    harness->click(enroll);
    // Checked with no wait after the click, so both buttons must be disabled before the request to
    // the server is answered. Otherwise a second click could start another enrolment.
    QVERIFY(!enroll->isEnabled());
    QVERIFY(!skip->isEnabled());
    QCOMPARE(enroll->property("text").toString(), QStringLiteral("Setting up\u2026"));
    QVERIFY(!harness->screenshot(QStringLiteral("passkey-enrollment-sheet-working")).isEmpty());
    // The platform is asked only after the server has answered with the options, hence the
    // retrying compare.
    QTRY_COMPARE(platform->creations.size(), 1);
    QVERIFY(!enroll->isEnabled());  // at the dialog
    platform->release();

    QVERIFY(QTest::qWaitFor([&] { return harness->root()->property("outcomes").toList().size() == 1; }));
    QCOMPARE(harness->root()->property("outcomes").toList().first().toBool(), true);
    QObject *sheet = harness->root()->findChild<QObject *>(QStringLiteral("sheet"));
    // The outcome is reported first and the sheet may still be closing, so its visible property is
    // polled.
    QVERIFY(QTest::qWaitFor([&] { return !sheet->property("visible").toBool(); }));
}

void TestPasskeyScreens::enrollmentSheetFailure()
{
    signIn();
    // The fake throws this in place of returning a credential. It is a failure and not a
    // cancellation, so its text has to reach the sheet word for word.
    platform->onCreate = [](const auto &) -> PasskeyCreationResult {
        throw PasskeyPlatformError::failed(
            QStringLiteral("Your security key needs a PIN for passkeys. Set one with your security key's own tool, "
                           "then try again."));
    };
    QVERIFY2(loadSheet(), qPrintable(harness->errors()));
    harness->click(item("passkey.enroll"));
    QQuickItem *error = item("passkey.enroll.error");
    QVERIFY(QTest::qWaitFor([&] { return error->isVisible(); }));
    QCOMPARE(error->property("text").toString(),
             QStringLiteral("Your security key needs a PIN for passkeys. Set one with your security key's own tool, "
                            "then try again."));
    // The long text wraps inside the sheet, never cut (once the sheet is laid out).
    QTRY_VERIFY(error->height() > 20);
    // The error appears while the buttons are still disabled, and they come back only after a
    // delay. This check therefore has to run as soon as the error shows, and the next line allows
    // up to 5000 ms for the delay to end.
    QVERIFY(!item("passkey.skip")->isEnabled());
    QVERIFY(QTest::qWaitFor([&] { return item("passkey.enroll")->isEnabled(); }, 5000));
    QVERIFY(item("passkey.skip")->isEnabled());
    QVERIFY(error->isVisible());
    QVERIFY(!harness->screenshot(QStringLiteral("passkey-enrollment-sheet-failed")).isEmpty());
    // A failure is not an outcome: the sheet stays open and sends no finish signal, so the user
    // can try again or skip.
    QVERIFY(harness->root()->property("outcomes").toList().isEmpty());

    // The next presentation starts without the old error.
    harness->click(item("passkey.skip"));
    QObject *sheet = harness->root()->findChild<QObject *>(QStringLiteral("sheet"));
    QVERIFY(QTest::qWaitFor([&] { return !sheet->property("visible").toBool(); }));
    // The same sheet object is opened again, so nothing is rebuilt and the sheet itself has to
    // clear its error. The error pointer fetched earlier still refers to the item on show.
    QVERIFY(QMetaObject::invokeMethod(sheet, "open"));
    QVERIFY(QTest::qWaitFor([&] { return item("passkey.enroll")->isVisible(); }));
    QVERIFY(!error->isVisible());
}

void TestPasskeyScreens::enrollmentSheetSkip()
{
    signIn();
    QVERIFY2(loadSheet(), qPrintable(harness->errors()));
    harness->click(item("passkey.skip"));
    // Read without waiting, so the finish signal must be sent within the click. The compare also
    // requires that it came exactly once.
    QCOMPARE(harness->root()->property("outcomes").toList(), QVariantList{false});
    QObject *sheet = harness->root()->findChild<QObject *>(QStringLiteral("sheet"));
    QVERIFY(QTest::qWaitFor([&] { return !sheet->property("visible").toBool(); }));
    QVERIFY(server->requests().isEmpty());
}

// The button signs in with the e-mail typed so far (none when the field is
// empty) and is disabled while a sign-in runs.
void TestPasskeyScreens::signInButton()
{
    // The first assertion is held and then throws the cancellation once released. The later clicks
    // need no release() and run straight through to the throw.
    platform->held = true;
    platform->onAssert = [](const auto &) -> PasskeyAssertionResult { throw PasskeyPlatformError::canceled(); };
    QVERIFY2(loadSignInScreen(), qPrintable(harness->errors()));
    QQuickItem *button = item("login.passkey");
    QVERIFY(button && button->isVisible() && button->isEnabled());
    QCOMPARE(button->property("text").toString(), QStringLiteral("Sign in with a passkey"));
    QVERIFY(!harness->screenshot(QStringLiteral("passkey-sign-in-screen")).isEmpty());

    harness->click(button);
    QVERIFY(auth->isLoading());
    QVERIFY(!button->isEnabled());
    // The options request has to complete before the fake is asked, so the assertion is waited
    // for, while isLoading() was already true right after the click.
    QTRY_COMPARE(platform->assertions.size(), 1);
    QVERIFY(!button->isEnabled());  // at the dialog
    platform->release();
    QVERIFY(QTest::qWaitFor([&] { return !auth->isLoading(); }));
    QVERIFY(button->isEnabled());
    QCOMPARE(auth->lastError(), std::nullopt);  // a cancelled dialog leaves no text

    item("login")->setProperty("email", QStringLiteral(" asha@rao.law"));
    harness->click(button);
    QVERIFY(QTest::qWaitFor([&] { return !auth->isLoading(); }));
    const QList<Request> options = server->requestsTo(QStringLiteral("/api/auth/webauthn/authenticate/options"));
    QCOMPARE(options.size(), 2);
    QCOMPARE(options.at(0).json().object(), QJsonObject());
    QCOMPARE(options.at(1).json().object(), (QJsonObject{{"email", " asha@rao.law"}}));

    // A failure's text shows in the card's error box.
    platform->onAssert = [](const auto &) -> PasskeyAssertionResult {
        throw PasskeyPlatformError::failed(
            QStringLiteral("No security key found. Plug in your security key and try "
                           "again."));
    };
    harness->click(button);
    QVERIFY(QTest::qWaitFor([&] { return !auth->isLoading(); }));
    QVERIFY(!harness->screenshot(QStringLiteral("passkey-sign-in-screen-error")).isEmpty());
}

// Without passkeys the web link follows "Sign In" directly, 20 apart as before.
void TestPasskeyScreens::signInButtonAbsentWhenDisabled()
{
    // init() has already built the store, so the setting takes effect only if it is read after
    // that. It has to be written before the screen loads.
    JsonSettings::standard()->setValue(QStringLiteral("PasskeysEnabled"), false);
    QVERIFY2(loadSignInScreen(), qPrintable(harness->errors()));
    QVERIFY(!item("login.passkey")->isVisible());
    QQuickItem *submit = item("login.submit");
    QQuickItem *link = item("login.webRecovery");
    // Distance from the bottom edge of the submit button to the top of the link. Both are mapped
    // to the scene because the items may have different parents: a bottom at 500 and a top at 520
    // give 20. A hidden passkey button that still took up room or spacing would make it larger.
    const qreal gap = link->mapToScene({0, 0}).y() - submit->mapToScene({0, submit->height()}).y();
    QCOMPARE(gap, 20.0);
}

// The dialog asks for the PIN, then for a touch; Cancel reaches the device call.
// The PIN field reads as its mask.
void TestPasskeyScreens::securityKeyDialog()
{
    QVERIFY2(loadSignInScreen(), qPrintable(harness->errors()));
    // The host's dialog is bound to this same prompt, so the calls below act as the device code
    // would and the dialog follows them.
    PasskeyPrompt *prompt = auth->passkeyPrompt();
    prompt->begin(PasskeyPrompt::Ceremony::SignIn);
    auto pin = testing::start(prompt->askForPin());
    harness->settle();
    QQuickItem *pinField = item("passkey.prompt.pin");
    QVERIFY(pinField && pinField->isVisible());
    // The button is disabled while the field is empty, in line with submitPin(), which ignores an
    // empty PIN.
    QVERIFY(!item("passkey.prompt.continue")->isEnabled());
    harness->click(pinField);
    harness->type(QStringLiteral("4321"));
    QVERIFY(item("passkey.prompt.continue")->isEnabled());
    // A screen reader hears the PIN field's name and its mask, never the PIN.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(pinField);
    QVERIFY(face && face->textInterface());
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Security key PIN"));
    QVERIFY(face->state().passwordEdit);
    // An end offset of -1 asks for the text up to its end. Four digits were typed, so the expected
    // string is the field's mask character repeated four times.
    QCOMPARE(face->textInterface()->text(0, -1),
             QString(4, pinField->property("passwordCharacter").toString().front()));
    QCOMPARE(face->text(QAccessible::Value), face->textInterface()->text(0, -1));
    QVERIFY(!harness->screenshot(QStringLiteral("passkey-security-key-pin")).isEmpty());
    harness->click(item("passkey.prompt.continue"));
    QVERIFY(QTest::qWaitFor([&] { return pin->done; }));
    // The mask affects only what is shown and read out; the waiting ceremony still receives the
    // digits as typed.
    QCOMPARE(pin->value, std::optional<std::optional<QString>>(QStringLiteral("4321")));

    int cancels = 0;
    // The callback refers to the local counter, so the prompt must not run it after this function
    // returns; end() closes the ceremony before then.
    prompt->waitForTouch([&] { ++cancels; });
    harness->settle();
    // The PIN field is hidden, not destroyed, when the stage changes, so the pointer taken earlier
    // can still be used.
    QVERIFY(!pinField->isVisible());
    QCOMPARE(item("passkey.prompt.message")->property("text").toString(),
             QStringLiteral("Touch your security key to continue."));
    QVERIFY(!harness->screenshot(QStringLiteral("passkey-security-key-touch")).isEmpty());
    harness->click(item("passkey.prompt.cancel"));
    QCOMPARE(cancels, 1);
    // No platform code runs in this test, so the ceremony has to be ended by hand before the
    // dialog can be expected to go away.
    prompt->end();
    harness->settle();
    QVERIFY(!item("passkey.prompt.cancel")->isVisible());
}

// Unlike the platform tests, these need a GUI application, for the fonts, the QML scene, the
// simulated input and the screenshots.
QTEST_MAIN(TestPasskeyScreens)
#include "tst_passkeyscreens.moc"
