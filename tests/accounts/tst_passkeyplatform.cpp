// The platform layer's own parts: the security key dialog's state, the
// unavailable backend, and the libfido2 backend where it is built (its error
// table and its path with no key attached, which is this machine's case).

#include "awaittask.h"
#include "passkeyplatform.h"
#include "passkeyprompt.h"
#include "passkeyservice.h"

#include <QSignalSpy>
#include <QTest>

#ifdef CORVANTA_HAVE_FIDO2
#include "fido2platform.h"

#include <fido.h>
#endif

namespace {

// Designated initializers must keep the order in which the struct declares its fields, so a
// reordered request does not compile. std::nullopt means that no exclusion list is given at all,
// which differs from giving an empty one.
PasskeyCreationRequest creationRequest()
{
    return {.relyingPartyId = QStringLiteral("corvanta.app"),
            .origin = QStringLiteral("https://corvanta.app"),
            .challenge = QByteArray("challenge"),
            .userName = QStringLiteral("meera@iyer.law"),
            .userId = QByteArray("user-42"),
            .excludedCredentials = std::nullopt};
}

PasskeyAssertionRequest assertionRequest()
{
    return {.relyingPartyId = QStringLiteral("corvanta.app"),
            .origin = QStringLiteral("https://corvanta.app"),
            .challenge = QByteArray("challenge"),
            .allowedCredentials = std::nullopt};
}

}  // namespace

// QtTest runs each private slot as a test, in the order declared here. The prompt tests build
// their own PasskeyPrompt, so no state passes from one to the next.
class TestPasskeyPlatform : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void promptPinAnswered();
    void promptPinCancelled();
    void promptCancelDuringTouch();
    void promptCancelBeforeTouch();
    void unavailableFailsAtOnce();
    void factory();
#ifdef CORVANTA_HAVE_FIDO2
    // QtTest pairs this slot with fido2ErrorTable() by its "_data" suffix, so the two must be
    // renamed together.
    void fido2ErrorTable_data();
    void fido2ErrorTable();
    void fido2WithoutKey();
#endif
};

void TestPasskeyPlatform::promptPinAnswered()
{
    PasskeyPrompt prompt;
    QVERIFY(!prompt.isActive());
    prompt.begin(PasskeyPrompt::Ceremony::Registration);
    QVERIFY(prompt.isActive());
    QCOMPARE(prompt.title(), QStringLiteral("Set up a passkey"));

    // start() runs the task up to its first wait. The stage is compared without turning the event
    // loop, so askForPin() must have entered the PIN stage before it suspends.
    auto pin = testing::start(prompt.askForPin());
    QCOMPARE(prompt.stage(), PasskeyPrompt::Stage::Pin);
    QCOMPARE(prompt.message(), QStringLiteral("Enter the PIN of your security key."));
    // An empty PIN is no answer: the prompt does not answer the waiting ceremony
    // (the answer is the signal it waits on) and stays at the PIN stage.
    QSignalSpy answered(&prompt, &PasskeyPrompt::pinAnswered);
    prompt.submitPin(QString());
    QCOMPARE(answered.count(), 0);
    QCOMPARE(prompt.stage(), PasskeyPrompt::Stage::Pin);
    QVERIFY(!pin->done);
    prompt.submitPin(QStringLiteral("1234"));
    // The waiting task may resume only once the event loop turns, so its end is polled for instead
    // of being checked straight after submitPin().
    QVERIFY(QTest::qWaitFor([&] { return pin->done; }));
    // The outer optional says that the task finished with a value, the inner one holds the PIN. An
    // empty inner one would mean that the user cancelled.
    QCOMPARE(pin->value, std::optional<std::optional<QString>>(QStringLiteral("1234")));
    // Answering the PIN is enough to move on to the touch stage; waitForTouch() has not been
    // called here.
    QCOMPARE(prompt.stage(), PasskeyPrompt::Stage::Touch);
    QCOMPARE(prompt.message(), QStringLiteral("Touch your security key to continue."));

    prompt.end();
    QVERIFY(!prompt.isActive());
    QCOMPARE(prompt.stage(), PasskeyPrompt::Stage::Idle);
}

void TestPasskeyPlatform::promptPinCancelled()
{
    PasskeyPrompt prompt;
    prompt.begin(PasskeyPrompt::Ceremony::SignIn);
    QCOMPARE(prompt.title(), QStringLiteral("Sign in with a passkey"));
    auto pin = testing::start(prompt.askForPin());
    prompt.cancel();
    QVERIFY(QTest::qWaitFor([&] { return pin->done; }));
    // Cancelling is an ordinary result, not an exception: the outer optional is filled and the
    // inner one is empty. Comparing with a plain std::nullopt would mean "no result yet" instead.
    QCOMPARE(pin->value, std::optional<std::optional<QString>>(std::optional<QString>()));
    QVERIFY(prompt.cancelRequested());
}

// Cancel while the key waits for a touch cancels the device call once.
void TestPasskeyPlatform::promptCancelDuringTouch()
{
    PasskeyPrompt prompt;
    prompt.begin(PasskeyPrompt::Ceremony::SignIn);
    int cancels = 0;
    // With no cancel pending, waitForTouch() keeps the callback and does not run it. The first
    // cancel() takes the count from 0 to 1, and the second must leave it there.
    prompt.waitForTouch([&] { ++cancels; });
    QCOMPARE(prompt.stage(), PasskeyPrompt::Stage::Touch);
    prompt.cancel();
    prompt.cancel();
    QCOMPARE(cancels, 1);
    QVERIFY(prompt.cancelRequested());
    prompt.end();
    prompt.cancel();  // after the ceremony: nothing
    QCOMPARE(cancels, 1);

    // A new ceremony starts afresh.
    prompt.begin(PasskeyPrompt::Ceremony::SignIn);
    // If begin() kept the old flag, the new ceremony would be cancelled at its first step, as
    // promptCancelBeforeTouch() shows for a flag set early.
    QVERIFY(!prompt.cancelRequested());
}

// A Cancel pressed before the device call started still cancels it.
void TestPasskeyPlatform::promptCancelBeforeTouch()
{
    PasskeyPrompt prompt;
    prompt.begin(PasskeyPrompt::Ceremony::Registration);
    prompt.cancel();
    // The prompt remembers the cancel, so askForPin() finishes without suspending. That is why
    // done is checked here with no wait, and why the inner optional is empty.
    auto pin = testing::start(prompt.askForPin());
    QVERIFY(pin->done);
    QVERIFY(!pin->value->has_value());
    int cancels = 0;
    // With the cancel already pending, the callback runs inside this call, so the count is 1 as
    // soon as it returns.
    prompt.waitForTouch([&] { ++cancels; });
    QCOMPARE(cancels, 1);
}

void TestPasskeyPlatform::unavailableFailsAtOnce()
{
    UnavailablePasskeyPlatform platform(PasskeyPlatformTexts::notBuilt());
    // The text is spelled out so that a change of wording fails here; a comparison with notBuilt()
    // would pass whatever it returned.
    const QString text = QStringLiteral(
        "This copy of Corvanta was built without security key support, so passkeys can't be used here. Keep "
        "signing in with your password.");
    // Both end before the event loop runs: nothing is waited for.
    auto creation = testing::start(platform.createCredential(creationRequest()));
    auto assertion = testing::start(platform.getAssertion(assertionRequest()));
    QVERIFY(creation->done && assertion->done);
    for (const std::exception_ptr &error : {creation->error, assertion->error}) {
        // Rethrowing a null exception_ptr is undefined behaviour, so this check has to come first.
        // QVERIFY leaves the test function when it fails.
        QVERIFY(error);
        try {
            std::rethrow_exception(error);
        } catch (const PasskeyPlatformError &e) {
            QVERIFY(!e.isCanceled());
            QCOMPARE(e.localizedDescription(), text);
        }
    }
}

void TestPasskeyPlatform::factory()
{
    // The platform is built on a reference to the prompt, so the prompt is declared first and is
    // destroyed last.
    PasskeyPrompt prompt;
    const std::unique_ptr<PasskeyPlatform> platform = makePasskeyPlatform(prompt);
#ifdef CORVANTA_HAVE_FIDO2
    QVERIFY(hasSecurityKeySupport());
    QVERIFY(dynamic_cast<Fido2PasskeyPlatform *>(platform.get()));
#else
    QVERIFY(!hasSecurityKeySupport());
    auto *unavailable = dynamic_cast<UnavailablePasskeyPlatform *>(platform.get());
    QVERIFY(unavailable);
    QCOMPARE(unavailable->reason(), PasskeyPlatformTexts::notBuilt());
#endif
}

#ifdef CORVANTA_HAVE_FIDO2

void TestPasskeyPlatform::fido2ErrorTable_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("canceled");
    QTest::addColumn<QString>("text");
    // Rows that count as cancelled carry an empty text, because fido2ErrorTable() compares the
    // text only for the other rows.
    QTest::newRow("keep-alive cancel") << FIDO_ERR_KEEPALIVE_CANCEL << true << "";
    QTest::newRow("declined on the key") << FIDO_ERR_OPERATION_DENIED << true << "";
    QTest::newRow("already registered") << FIDO_ERR_CREDENTIAL_EXCLUDED << false
                                        << "This security key already holds a passkey for your account.";
    QTest::newRow("no credential") << FIDO_ERR_NO_CREDENTIALS << false
                                   << "This security key holds no passkey for this account.";
    QTest::newRow("not touched") << FIDO_ERR_ACTION_TIMEOUT << false
                                 << "The security key was not touched in time. Try again.";
    QTest::newRow("wrong PIN") << FIDO_ERR_PIN_INVALID << false << "That PIN is not correct. Try again.";
    QTest::newRow("PIN blocked") << FIDO_ERR_PIN_BLOCKED << false
                                 << "Your security key is locked after too many wrong PINs. Reset it before using "
                                    "it again.";
    QTest::newRow("PIN needed") << FIDO_ERR_PIN_REQUIRED << false
                                << "Your security key needs a PIN for passkeys. Set one with your security key's own "
                                   "tool, then try again.";
    QTest::newRow("unplugged") << FIDO_ERR_RX << false
                               << "The security key stopped responding. Unplug it, plug it in again and try again.";
    // The expected text is built with fido_strerr(), so the row does not depend on how the
    // installed library words the error. It stands for codes that have no sentence of their own.
    QTest::newRow("anything else names the library's text")
        << FIDO_ERR_INVALID_CBOR << false
        << QStringLiteral("The security key reported an error (%1).").arg(fido_strerr(FIDO_ERR_INVALID_CBOR));
}

// Through the service's mapping, a key's cancellation is a cancellation and
// everything else keeps its text.
void TestPasskeyPlatform::fido2ErrorTable()
{
    QFETCH(int, code);
    QFETCH(bool, canceled);
    QFETCH(QString, text);
    // errorFor() is called on the class, so the table needs neither a prompt nor a device.
    const PasskeyPlatformError error = Fido2PasskeyPlatform::errorFor(code);
    QCOMPARE(error.isCanceled(), canceled);
    const PasskeyError mapped = PasskeyError::fromPlatform(error);
    if (canceled) {
        QCOMPARE(mapped.kind(), PasskeyError::Kind::Canceled);
    } else {
        QCOMPARE(mapped.kind(), PasskeyError::Kind::Underlying);
        QCOMPARE(mapped.errorDescription(), text);
    }
}

// With no key attached both ceremonies end at once with the text that says so,
// and the dialog never shows.
void TestPasskeyPlatform::fido2WithoutKey()
{
    // libfido2 must be initialised before its other functions are used. The test looks for keys
    // itself because an attached one would take the ceremonies past the failure checked here.
    fido_init(0);
    // The 16 is the list's capacity, and the manifest and free calls must be given the same
    // number. found receives how many entries were filled in.
    fido_dev_info_t *list = fido_dev_info_new(16);
    size_t found = 0;
    fido_dev_info_manifest(list, 16, &found);
    fido_dev_info_free(&list, 16);
    if (found > 0)
        QSKIP("a security key is attached to this machine");

    PasskeyPrompt prompt;
    // The spy is attached before the platform exists, so a count of 0 at the end covers both
    // ceremonies from their start.
    QSignalSpy shown(&prompt, &PasskeyPrompt::changed);
    Fido2PasskeyPlatform platform(prompt);
    const auto creation = testing::awaitError<PasskeyPlatformError>(platform.createCredential(creationRequest()));
    QVERIFY(creation);
    QVERIFY(!creation->isCanceled());
    QCOMPARE(creation->localizedDescription(),
             QStringLiteral("No security key found. Plug in your security key and try again."));
    const auto assertion = testing::awaitError<PasskeyPlatformError>(platform.getAssertion(assertionRequest()));
    QVERIFY(assertion);
    QCOMPARE(assertion->localizedDescription(), PasskeyPlatformTexts::noSecurityKey());
    QCOMPARE(shown.count(), 0);
    QVERIFY(!prompt.isActive());
}

#endif

// This main creates a QCoreApplication, which gives qWaitFor() an event loop without needing a
// display. The prompt is tested as plain state, with no QML.
QTEST_GUILESS_MAIN(TestPasskeyPlatform)
#include "tst_passkeyplatform.moc"
