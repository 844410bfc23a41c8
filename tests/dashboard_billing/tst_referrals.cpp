/*
 * Checks referrals at three levels: the pure text functions, the store that talks HTTP to a test
 * server, and the QML screen drawn over that same store. Before each test init() builds the
 * server, the event transformer and the store, and cleanup() takes them down in reverse; a test
 * that needs the screen calls loadScreen() itself. A test steers what happens by replacing the
 * route for a path, then judges the result by the store's state, the requests the server recorded,
 * or the properties of items found by name. Links that would be opened land in m_opened, where
 * tests compare them.
 */
#include "apiclient.h"
#include "awaittask.h"
#include "controlcharacters.h"
#include "dashboardbilling.h"
#include "eventtransformer.h"
#include "landed.h"
#include "linkopener.h"
#include "palette.h"
#include "qmlharness.h"
#include "referralcodeform.h"
#include "referralfacts.h"
#include "referrals.h"
#include "referralstore.h"
#include "standinfixture.h"

#include <QAccessible>
#include <QClipboard>
#include <QCoroTask>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using standin::Reply;
using standin::Request;

// Lets RedeemOutcome be a column type in redeemOutcomes_data(). The macro specialises a template
// of the global namespace, so it has to stay outside the anonymous one below.
Q_DECLARE_METATYPE(RedeemOutcome)

namespace {

// Routes and request counts use the store's own path constants, so both follow if a path changes
// there.
const QString kMe = QString::fromLatin1(ReferralStore::kSummaryPath);
const QString kRedeem = QString::fromLatin1(ReferralStore::kRedeemPath);

// total_count is derived as qualified + 1, so 3 qualified gives a total of 4. Each arg() fills the
// lowest-numbered marker left, so the order of the calls must follow %1 to %6, not the order of
// the parameters. A null code becomes JSON null. Any other code goes in unescaped, so it must hold
// no quote, backslash or percent sign followed by a digit.
QByteArray summaryJson(const char *code, int qualified, int required, bool unlocked, bool hasReferrer)
{
    return QStringLiteral(R"({"code":%1,"qualified_count":%2,"six_month_count":0,"total_count":%3,)"
                          R"("unlocked":%4,"unlocked_at":null,"required":%5,"has_referrer":%6})")
        .arg(code ? QStringLiteral("\"%1\"").arg(QLatin1String(code)) : QStringLiteral("null"))
        .arg(qualified)
        .arg(qualified + 1)
        .arg(unlocked ? "true" : "false")
        .arg(required)
        .arg(hasReferrer ? "true" : "false")
        .toUtf8();
}

// Returns the fields in the order they stand, duplicates included. The query is split while still
// encoded and only then decoded, piece by piece: an ampersand inside a value is still %26 at the
// split and so cannot cut the value in two.
QList<std::pair<QString, QString>> mailFields(const QUrl &url)
{
    QList<std::pair<QString, QString>> out;
    for (const QByteArray &pair : url.query(QUrl::FullyEncoded).toLatin1().split('&')) {
        // Only the first '=' parts name from value. fromPercentEncoding() leaves a '+' as it is,
        // so a space written as '+' would fail the comparison in inviteEncoding().
        const qsizetype at = pair.indexOf('=');
        out.append({QUrl::fromPercentEncoding(pair.left(at)), QUrl::fromPercentEncoding(pair.mid(at + 1))});
    }
    return out;
}

// Every focus stop of the screen, in Tab order: "objectName | Role | name".
const QStringList kReferralStops{
    QStringLiteral("referrals.copyInvite | Button | Copy invite message"),
    QStringLiteral("referrals.emailInvite | Button | Email this"),
    QStringLiteral("referrals.retroOpen | Button | Got referred by a colleague? Enter their code"),
    QStringLiteral("referrals.retroAttach | Button | Attach"),
    QStringLiteral("referrals.retroCancel | Button | Cancel"),
};

}  // namespace

// Qt Test runs the private slots below as tests, taking rows from the slot of the same name with
// _data, and calls init() and cleanup() around each row, not just each function. The helpers at
// the end stand under plain private, so they are not run as tests.
class ReferralsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once, before any window exists, so every screen starts with the same application font.
    void initTestCase()
    {
        QGuiApplication::setFont(QFont(QStringLiteral("Inter")));
        // The opener stays installed for the whole run, while init() empties the list it fills.
        // Returning true reports each link as opened.
        LinkOpener::instance()->setOpener([this](const QUrl &url) {
            m_opened.append(url);
            return true;
        });
    }

    // The store is given plain pointers to the server's api and to the transformer, so both must
    // be built before it and outlive it.
    void init()
    {
        // Cleared here as well as in cleanup(), so a value inherited from the shell that starts
        // the tests cannot switch loading off.
        qunsetenv("CORVANTA_DEV_BYPASS_AUTH");
        Palette::instance()->setAppearance(QStringLiteral("light"));
        m_opened.clear();
        m_server = std::make_unique<StandinFixture>(std::nullopt);
        m_transformer = std::make_unique<EventTransformer>();
        m_store = std::make_unique<ReferralStore>(&m_server->api, m_transformer.get());
        // The summary tests get unless they route the path again: 3 of 10 qualified, still locked,
        // no referrer yet, so the attach widget is on offer.
        m_server->route("GET", kMe,
                        [](const Request &) { return Reply::json(summaryJson("VARO-7KQ2MX", 3, 10, false, false)); });
    }

    // The screen goes first because it shows the store, then the store, then the two objects the
    // store points to.
    void cleanup()
    {
        m_harness.reset();
        m_store.reset();
        m_transformer.reset();
        m_server.reset();
        qunsetenv("CORVANTA_DEV_BYPASS_AUTH");
    }

    // ---- The code ---------------------------------------------------------

    void normalizedCode_data()
    {
        // "shown" is what normalizedCode() makes of the typed text; "valid" is the verdict on that
        // result, not on what was typed.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("valid");
        QTest::newRow("lower case") << "varo-7kq2mx"
                                    << "VARO-7KQ2MX" << true;
        QTest::newRow("spaces around, pasted") << "  VARO-7KQ2MX \n"
                                               << "VARO-7KQ2MX" << true;
        // Dropped characters are not replaced: the underscore does not turn into the hyphen, so
        // ten characters remain and the result is refused.
        QTest::newRow("space, underscore, dot dropped") << "VARO_ 7K.Q2MX"
                                                        << "VARO7KQ2MX" << false;
        // Eleven is four letters, the hyphen and six more characters; the 17 typed here lose their
        // last six.
        QTest::newRow("over-long keeps 11") << "VARO-7KQ2MXABCDEF"
                                            << "VARO-7KQ2MX" << true;
        QTest::newRow("a twelfth character never shows") << "VARO-7KQ2MX9"
                                                         << "VARO-7KQ2MX" << true;
        // Upper-casing can lengthen the text: these ten characters become eleven, which just fits.
        QTest::newRow("ß becomes SS") << "varo-ßab12"
                                      << "VARO-SSAB12" << true;
        // The emoji is spelled as its four UTF-8 bytes. A \x escape runs on over every hex digit
        // that follows, and here the Q ends it.
        QTest::newRow("emoji dropped") << QString::fromUtf8("VARO-7K\xF0\x9F\x98\x80Q2MX") << "VARO-7KQ2MX" << true;
        QTest::newRow("other dashes dropped") << QString::fromUtf8("VARO\u20137KQ2MX") << "VARO7KQ2MX" << false;
        // This row and the next have the full eleven characters, so they are refused for the
        // characters themselves. Normalising keeps letters and digits of other scripts, and only
        // isValidCode() turns them down.
        QTest::newRow("accented capital kept, refused")
            << QString::fromUtf8("VARO-\u00C97KQ2M") << QString::fromUtf8("VARO-\u00C97KQ2M") << false;
        QTest::newRow("Devanagari digits kept, refused") << QString::fromUtf8("VARO-\u0967\u0968\u0969ABC")
                                                         << QString::fromUtf8("VARO-\u0967\u0968\u0969ABC") << false;
        QTest::newRow("five characters") << "VARO-7KQ2M"
                                         << "VARO-7KQ2M" << false;
        QTest::newRow("prefix without hyphen") << "VARO7KQ2MX"
                                               << "VARO7KQ2MX" << false;
        QTest::newRow("empty") << ""
                               << "" << false;
    }
    // A code is checked whole, to its very end: a control character after it
    // (or before it) makes it no code.
    void codeCheckedWhole_data()
    {
        // Two rows for each control character. A trailing newline is the classic trap: in many
        // regular expression dialects $ also matches just before a final line break, so a pattern
        // ending that way would accept it.
        QTest::addColumn<QString>("code");
        const QList<std::pair<const char *, QString>> controls = testing::controlCharacters();
        for (const auto &[name, control] : controls) {
            QTest::addRow("%s at the end", name) << QStringLiteral("VARO-7KQ2MX") + control;
            QTest::addRow("%s at the start", name) << control + QStringLiteral("VARO-7KQ2MX");
        }
    }
    void codeCheckedWhole()
    {
        QFETCH(QString, code);
        // The bare code has to pass first; otherwise the refusal below could come from something
        // other than the control character. normalizedCode() is left out on purpose, since it
        // would strip a line break before the check.
        QVERIFY(referrals::isValidCode(QStringLiteral("VARO-7KQ2MX")));
        QVERIFY(!referrals::isValidCode(code));
    }

    void normalizedCode()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, valid);
        QCOMPARE(referrals::normalizedCode(typed), shown);
        QCOMPARE(referrals::isValidCode(referrals::normalizedCode(typed)), valid);
    }

    // The link percent-encodes the code; the mail encodes each value as a query value.
    void inviteEncoding()
    {
        // Not a code anyone could redeem: it collects characters with a meaning in a URL. Left
        // bare, # would start the fragment and & would begin another parameter.
        const QString code = QStringLiteral("VARO-A&B=C#D+E%");
        const QString message = referrals::inviteMessage(code);
        const QStringList lines = message.split(u'\n');
        // The link stands alone on the last line with an empty line above it.
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines[4], QString());
        QCOMPARE(lines[5], QStringLiteral("https://corvanta.app/?ref=VARO-A%26B%3DC%23D%2BE%25"));
        const QUrl mail = referrals::inviteMail(code);
        QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
        // An empty path means the mail names no recipient.
        QCOMPARE(mail.path(), QString());
        const auto fields = mailFields(mail);
        QCOMPARE(fields.size(), 2);
        QCOMPARE(fields[0], (std::pair<QString, QString>{"subject", "Try Corvanta on me"}));
        // The body must decode to exactly the message, whose link is itself already encoded. Its
        // %26 therefore travels as %2526, and a single decoding gives %26 back, not a bare
        // ampersand.
        QCOMPARE(fields[1], (std::pair<QString, QString>{"body", message}));
        QVERIFY(LinkOpener::isAllowedMail(mail));
    }

    // ---- The store --------------------------------------------------------

    void loads()
    {
        // Made before the first load so that it counts that load's signal; the second, equal
        // summary must add none, hence 1 below.
        QSignalSpy changed(m_store.get(), &ReferralStore::summaryChanged);
        QCoro::waitFor(m_store->load());
        QCOMPARE(m_store->summary()->code, std::optional<QString>(QStringLiteral("VARO-7KQ2MX")));
        QCOMPARE(m_store->summary()->qualifiedCount, 3);
        QVERIFY(!m_store->isLoading());
        QCoro::waitFor(m_store->load());
        QCOMPARE(changed.size(), 1);  // the same summary again tells nobody

        // A failure keeps the summary and shows in the banner; a later success clears it.
        m_server->route("GET", kMe, [](const Request &) { return Reply::json(R"({"error":"x"})", 502); });
        QCoro::waitFor(m_store->load());
        QVERIFY(m_store->hasSummary());
        // value_or() turns an absent error into an empty string, so the check fails cleanly
        // instead of reading an empty optional.
        QVERIFY(m_store->lastError().value_or(QString()).startsWith(QStringLiteral("HTTP 502")));
        m_server->route("GET", kMe,
                        [](const Request &) { return Reply::json(summaryJson("VARO-7KQ2MX", 4, 10, false, false)); });
        QCoro::waitFor(m_store->load());
        QCOMPARE(m_store->lastError(), std::nullopt);
        QCOMPARE(m_store->summary()->qualifiedCount, 4);
    }

    void redeemOutcomes_data()
    {
        // A status of -1 makes the server drop the connection instead of answering. "reloads" is
        // how many times the summary is fetched as a result: once after an attach, otherwise not
        // at all.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<RedeemOutcome>("outcome");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("reloads");
        QTest::newRow("200") << 200 << QByteArray(R"({"status":"attached"})") << RedeemOutcome::attached << "" << 1;
        // A 200 with any JSON object counts as attached, whatever its status field says; the
        // "empty 200" row below shows that a 200 without a body does not.
        QTest::newRow("200 without status") << 200 << QByteArray("{}") << RedeemOutcome::attached << "" << 1;
        QTest::newRow("410") << 410 << QByteArray(R"({"error":"gone"})") << RedeemOutcome::windowPassed
                             << "Sorry \u2014 the seven-day window has passed." << 0;
        QTest::newRow("409") << 409 << QByteArray(R"({"error":"x"})") << RedeemOutcome::alreadyReferred
                             << "You already have a referrer on file." << 0;
        QTest::newRow("404") << 404 << QByteArray(R"({"error":"x"})") << RedeemOutcome::noMatch
                             << "That code didn't match anyone." << 0;
        QTest::newRow("400") << 400 << QByteArray(R"({"error":"x"})") << RedeemOutcome::noMatch
                             << "That code didn't match anyone." << 0;
        // Shared by the outcomes that say nothing about the code itself, so the user is asked to
        // try again rather than told that the code is wrong.
        const QString later = QStringLiteral("Couldn't check the code just now. Please try again in a moment.");
        QTest::newRow("500") << 500 << QByteArray(R"({"error":"x"})") << RedeemOutcome::notChecked << later << 0;
        QTest::newRow("401") << 401 << QByteArray(R"({"error":"x"})") << RedeemOutcome::notChecked << later << 0;
        QTest::newRow("transport failure") << -1 << QByteArray() << RedeemOutcome::notChecked << later << 0;
        QTest::newRow("empty 200") << 200 << QByteArray() << RedeemOutcome::notChecked << later << 0;
    }
    void redeemOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(RedeemOutcome, outcome);
        QFETCH(QString, text);
        QFETCH(int, reloads);
        // The handler reads status and body by reference, so no redemption may still be under way
        // when this function returns.
        m_server->route("POST", kRedeem, [&](const Request &) {
            if (status < 0)
                return Reply::drop();
            // An empty body is sent raw but still typed as JSON, so it is the emptiness that is
            // tested and not the content type.
            if (body.isEmpty())
                return Reply::raw({}, "application/json", status);
            return Reply::json(body, status);
        });
        QCOMPARE(QCoro::waitFor(m_store->redeem(QStringLiteral("VARO-7KQ2MX"))), outcome);
        QCOMPARE(referrals::outcomeText(outcome), text);
        // Counted straight after redeem() finishes, without waiting, so the reload's request must
        // have reached the server by then.
        QCOMPARE(m_server->requestsTo(kMe).size(), qsizetype(reloads));
        const auto posts = m_server->requestsTo(kRedeem);
        // Guards the index below. The number of posts is left open here.
        QVERIFY(!posts.isEmpty());
        QCOMPARE(posts[0].json().object(), (QJsonObject{{"code", "VARO-7KQ2MX"}}));
        // A failed redemption is reported through its outcome alone and leaves the error used by
        // the banner untouched.
        QCOMPARE(m_store->lastError(), std::nullopt);
    }

    // A code attached while its user signed out still reports its outcome, but
    // the next user's summary is not loaded on the strength of it.
    void redeemAfterSignOutLoadsNothing()
    {
        m_server->route("POST", kRedeem, [](const Request &) { return Reply::json(R"({"status":"attached"})"); });
        // Started but not awaited, so the two sign-out calls below run before the event loop can
        // deliver the reply. Without the sign-out this same reply would bring one summary request,
        // as the 200 row of redeemOutcomes_data() shows.
        auto redeemed = testing::start(m_store->redeem(QStringLiteral("VARO-7KQ2MX")));
        m_server->api.advanceSignInEpoch();
        m_store->forgetUser();
        QTRY_VERIFY(redeemed->done);
        QCOMPARE(redeemed->value, std::optional<RedeemOutcome>(RedeemOutcome::attached));
        QCOMPARE(m_server->requestsTo(kRedeem).size(), 1);
        QVERIFY(m_server->requestsTo(kMe).isEmpty());
        QVERIFY(!m_store->hasSummary());
    }

    void reloadsOncePerEvent()
    {
        testing::ReplyCounter replies(&m_server->api);
        // Each event's reload is queued; once what it queued has run, every request it makes is sent.
        m_transformer->handle(SSEEvent{.type = QStringLiteral("briefcase_tier_completed")});
        // Draining the queue gives a wrong second reload the chance to show itself; a count taken
        // at once could pass simply because nothing had run yet.
        QVERIFY(testing::drainPostedEvents());
        QCOMPARE(replies.sent(), 1);
        // The reply is awaited before the next event, so the second reload does not start while
        // the first is still under way.
        QVERIFY(replies.waitFor(1));
        QCOMPARE(m_server->requestsTo(kMe).size(), 1);
        m_transformer->handle(SSEEvent{.type = QStringLiteral("briefcase_tier_completed")});
        QVERIFY(testing::drainPostedEvents());
        QCOMPARE(replies.sent(), 2);
        QVERIFY(replies.waitFor(2));
        QCOMPARE(m_server->requestsTo(kMe).size(), 2);
        // An event of another type: both counts must stay at 2.
        m_transformer->handle(SSEEvent{.type = QStringLiteral("token_warning")});
        QVERIFY(testing::drainPostedEvents());
        QCOMPARE(replies.sent(), 2);
        QVERIFY(!m_store->isLoading());
        QCOMPARE(m_server->requestsTo(kMe).size(), 2);
    }

    void developerModeLoadsNothing()
    {
        // Set after init() has built the store, so the test passes only if the variable is
        // consulted when loading, not just at construction.
        qputenv("CORVANTA_DEV_BYPASS_AUTH", "1");
        QCoro::waitFor(m_store->load());
        QVERIFY(!m_store->hasSummary());
        QVERIFY(!m_store->isLoading());
        QVERIFY(m_server->requests().isEmpty());
    }

    // Sign-out empties the store and the widget; a late reply lands nowhere.
    void signOutEmpties()
    {
        QCoro::waitFor(m_store->load());
        QVERIFY(loadScreen());
        openWidget();
        // Gives the form something to lose, so the empty code at the end proves that it was
        // cleared.
        typeCode(QStringLiteral("varo-abc123"));
        // The late reply carries a different code, and with the summary already emptied by the
        // sign-out, accepting it would make hasSummary() true again.
        m_server->route("GET", kMe, [](const Request &) {
            return Reply::json(summaryJson("VARO-OTHER1", 1, 10, false, false)).after(150);
        });
        // Created after the first load is over, so the one reply it waits for can only be the late
        // one.
        testing::ReplyCounter replies(&m_server->api);
        m_server->holdDelayedReplies(true);  // it comes when the test lets it
        // The returned task is dropped on purpose: a QCoro task runs at once to its first
        // suspension and carries on without its handle.
        m_store->load();
        // Waits until the server has the request, which puts the sign-out between request and
        // reply.
        QTRY_COMPARE(m_server->heldDelays().size(), 1);  // on its way
        m_server->api.advanceSignInEpoch();
        m_store->forgetUser();
        m_server->releaseHeld();
        QVERIFY(replies.waitFor(1));  // the late reply has landed
        QVERIFY(!m_store->hasSummary());
        QCOMPARE(m_store->lastError(), std::nullopt);
        QVERIFY(!m_store->isLoading());
        // Signing out empties and closes the form but leaves the object in place.
        QObject *form = m_harness->root()->findChild<ReferralCodeForm *>();
        QVERIFY(form);
        QCOMPARE(form->property("code").toString(), QString());
        QVERIFY(!form->property("open").toBool());
    }

    // ---- The screen -------------------------------------------------------

    // The widget driven by keys: typing shows the normalised code, Return
    // submits, Cancel keeps the code and clears the error.
    void widgetByKeys()
    {
        m_server->route("POST", kRedeem, [](const Request &) { return Reply::json(R"({"error":"x"})", 404); });
        QVERIFY(loadScreen());
        openWidget();
        QQuickItem *field = find("referrals.retroCode");
        QVERIFY(field->hasActiveFocus());
        // The dot vanishes while typing, which leaves nine characters: two short of a code, so
        // Return gives the invalid-code text and sends nothing.
        typeCode(QStringLiteral("varo-7k.q2"));
        QCOMPARE(field->property("text").toString(), QStringLiteral("VARO-7KQ2"));
        m_harness->key(Qt::Key_Return);
        QTRY_COMPARE(find("referrals.retroError")->property("text").toString(), referrals::invalidCodeText());
        QVERIFY(m_server->requestsTo(kRedeem).isEmpty());

        // Completes the text already there. This works only if the cursor stays at the end when
        // the field rewrites what was typed.
        typeCode(QStringLiteral("mx"));
        QCOMPARE(field->property("text").toString(), QStringLiteral("VARO-7KQ2MX"));
        m_harness->key(Qt::Key_Return);
        QTRY_COMPARE(find("referrals.retroError")->property("text").toString(),
                     QStringLiteral("That code didn't match anyone."));
        QCOMPARE(m_server->requestsTo(kRedeem).size(), 1);
        // A refused code must leave Attach usable for another try.
        QVERIFY(find("referrals.retroAttach")->isEnabled());
        shoot(QStringLiteral("referrals-widget-error-light"));
        Palette::instance()->setAppearance(QStringLiteral("dark"));
        shoot(QStringLiteral("referrals-widget-error-dark"));
        Palette::instance()->setAppearance(QStringLiteral("light"));

        // Escape acts as Cancel. Reopening then has to bring the code back without its error.
        m_harness->key(Qt::Key_Escape);
        m_harness->settle();
        QVERIFY(!find("referrals.retroCode")->isVisible());
        m_harness->click(find("referrals.retroOpen"));
        m_harness->settle();
        QCOMPARE(find("referrals.retroCode")->property("text").toString(), QStringLiteral("VARO-7KQ2MX"));
        QVERIFY(!find("referrals.retroError")->isVisible());
    }

    // A successful attach closes the form; once the summary has a referrer the widget goes.
    void attachHidesWidget()
    {
        // The summary route is swapped while the POST is being answered, so the screen first loads
        // without a referrer and shows the widget, and the reload after the attach finds one.
        m_server->route("POST", kRedeem, [this](const Request &) {
            m_server->route("GET", kMe, [](const Request &) {
                return Reply::json(summaryJson("VARO-7KQ2MX", 3, 10, false, true));
            });
            return Reply::json(R"({"status":"ok"})");
        });
        QVERIFY(loadScreen());
        openWidget();
        typeCode(QStringLiteral("VARO-ABC123"));
        m_harness->click(find("referrals.retroAttach"));
        // The first half keeps the test from reading through an empty summary while it polls.
        QTRY_VERIFY(m_store->summary() && m_store->summary()->hasReferrer);
        m_harness->settle();
        QVERIFY(!find("referrals.retroOpen")->isVisible());
        QVERIFY(!find("referrals.retroCode")->isVisible());
        // The card says that the code was accepted.
        QQuickItem *accepted = find("referrals.retroAccepted");
        QVERIFY(accepted->isVisible());
        QCOMPARE(accepted->property("text").toString(),
                 QStringLiteral("Code accepted. Your colleague is now your referrer."));
        shoot(QStringLiteral("referrals-accepted-light"));
    }

    void shareButtons()
    {
        QVERIFY(loadScreen());
        // The item holds only the part after the hyphen; the prefix is drawn by an item of its
        // own, referrals.codePrefix.
        QCOMPARE(find("referrals.code")->property("text").toString(), QStringLiteral("7KQ2MX"));
        QCOMPARE(find("referrals.progressPill")->property("text").toString(), QStringLiteral("3 of 10 qualified"));
        QQuickItem *copy = find("referrals.copyInvite");
        QQuickItem *email = find("referrals.emailInvite");
        QCOMPARE(QAccessible::queryAccessibleInterface(copy)->text(QAccessible::Name),
                 QStringLiteral("Copy invite message"));
        // The two share their row in equal halves, and keep them while Copy says "Copied".
        const QRectF copyBox(copy->position(), copy->size());
        const QRectF emailBox(email->position(), email->size());
        QCOMPARE(copyBox.width(), emailBox.width());
        // From here to the "Copied" check nothing waits, because the label goes back by itself;
        // QTRY_COMPARE then polls for that return.
        m_harness->click(copy);
        QCOMPARE(QRectF(copy->position(), copy->size()), copyBox);
        QCOMPARE(QRectF(email->position(), email->size()), emailBox);
        QCOMPARE(QGuiApplication::clipboard()->text(), referrals::inviteMessage(QStringLiteral("VARO-7KQ2MX")));
        // The button says it was done, and then reads as before.
        QCOMPARE(QAccessible::queryAccessibleInterface(copy)->text(QAccessible::Name), QStringLiteral("Copied"));
        QTRY_COMPARE(QAccessible::queryAccessibleInterface(copy)->text(QAccessible::Name),
                     QStringLiteral("Copy invite message"));
        m_harness->click(find("referrals.emailInvite"));
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened[0], referrals::inviteMail(QStringLiteral("VARO-7KQ2MX")));
        // With 3 of 10 qualified the reward is locked, so the delivery button must stay out of
        // sight.
        QVERIFY(!find("referrals.confirmDelivery")->isVisible());
    }

    // Tab walks the card as the eye reads it, the attach form included once it
    // is open, and in a short window each stop scrolls into view.
    void keyboardWalk_data()
    {
        // At a height of 420 the card has to scroll to show every stop; 760 is the height the
        // other screen tests use.
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<QSize>("size");
        QTest::newRow("short, light") << "light" << QSize(900, 420);
        QTest::newRow("short, dark") << "dark" << QSize(900, 420);
        QTest::newRow("tall") << "light" << QSize(900, 760);
    }
    void keyboardWalk()
    {
        QFETCH(QString, appearance);
        QFETCH(QSize, size);
        Palette::instance()->setAppearance(appearance);
        QVERIFY(loadScreen(true, size));
        QCOMPARE(unnamedControls(m_harness->window()), QStringList());  // every control has a name
        QStringList stops;
        // Once round: until the first stop comes back.
        for (int i = 0; i < 80 && (stops.size() < 2 || stops.first() != stops.last()); ++i) {
            stops += m_harness->tabWalk(1);
            QVERIFY2(insideVisiblePart(m_harness->window()->activeFocusItem()), qPrintable(stops.last()));
            // Space opens the form and focus moves into its code field, as widgetByKeys() checks.
            // The next Tab therefore leads from the field to Attach, which is why the field is not
            // among the expected stops.
            if (stops.last().startsWith(u"referrals.retroOpen"))
                m_harness->key(Qt::Key_Space);
            if (stops.last().startsWith(u"referrals.retroAttach"))
                shoot(QStringLiteral("referrals-focus-attach-") + appearance);
        }
        stops.removeLast();
        QCOMPARE(stops, kReferralStops);
        Palette::instance()->setAppearance(QStringLiteral("light"));
    }

    void screens_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void screens()
    {
        QFETCH(QString, appearance);
        Palette::instance()->setAppearance(appearance);
        QVERIFY(loadScreen());
        shoot(QStringLiteral("referrals-progress-") + appearance);

        // Ten of ten and unlocked: the delivery button now takes the place of the invite buttons.
        m_server->route("GET", kMe,
                        [](const Request &) { return Reply::json(summaryJson("VARO-7KQ2MX", 10, 10, true, true)); });
        QCoro::waitFor(m_store->load());
        m_harness->settle();
        QVERIFY(find("referrals.confirmDelivery")->isVisible());
        QVERIFY(!find("referrals.copyInvite")->isVisible());
        m_harness->click(find("referrals.confirmDelivery"));
        QCOMPARE(m_opened.last().toString(), QStringLiteral("https://corvanta.app/dashboard#refer"));
        shoot(QStringLiteral("referrals-unlocked-") + appearance);

        // A failed first load says so, with the reason and Retry, even once
        // the banner is dismissed; never that there is no code.
        m_harness.reset();
        // A failed load keeps a summary that is already there, as loads() shows, so the store must
        // be emptied to get a failed first load.
        m_store->forgetUser();
        m_server->route("GET", kMe, [](const Request &) { return Reply::json(R"({"error":"x"})", 503); });
        // No summary can arrive from a 503, so waiting for one would only time out.
        QVERIFY(loadScreen(false));
        QTRY_VERIFY(!m_store->isLoading());
        m_harness->settle();
        QQuickItem *failed = find("referrals.loadFailed");
        QVERIFY(failed && failed->isVisible());
        QCOMPARE(failed->property("heading").toString(), QStringLiteral("Couldn't load your briefcase."));
        QCOMPARE(failed->property("text").toString(), m_store->lastError().value_or(QString()));
        QVERIFY(!failed->property("text").toString().isEmpty());
        QVERIFY(!find("referrals.card")->isVisible());
        QVERIFY(find("referrals.banner")->property("shown").toBool());
        shoot(QStringLiteral("referrals-not-loaded-") + appearance);
        // Clears the error the banner shows; the panel must stay, as there is still nothing to
        // display.
        m_store->clearLastError();
        m_harness->settle();
        QVERIFY(failed->isVisible());
        // The route has to answer properly before Retry is clicked, since the click sends the
        // request.
        m_server->route("GET", kMe,
                        [](const Request &) { return Reply::json(summaryJson("VARO-7KQ2MX", 3, 10, false, false)); });
        m_harness->click(find("referrals.retry"));
        QTRY_VERIFY(find("referrals.card")->isVisible());
        QVERIFY(!failed->isVisible());
        Palette::instance()->setAppearance(QStringLiteral("light"));
    }

    // The brand's blue as text, "2.0" of the heading and the code's "VARO-",
    // reads at 4.5:1 on the screen in both appearances, as grabbed.
    void brandTextContrast_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void brandTextContrast()
    {
        QFETCH(QString, appearance);
        Palette::instance()->setAppearance(appearance);
        QVERIFY(loadScreen());
        // Contrast is measured against what lies behind the text, so the window needs the
        // palette's surface colour before the grab.
        m_harness->window()->setColor(Palette::instance()->surface());
        m_harness->settle();
        const QImage shown = m_harness->window()->grabWindow();
        QQuickItem *heading = find("referrals.heading");
        QVERIFY(heading && heading->isVisible());
        const QFontMetricsF metrics(qvariant_cast<QFont>(heading->property("font")));
        // The width of the words before the version, trailing space included, is where "2.0"
        // begins. If they took 100 and the whole content 130, the measured strip would start at
        // 100 and be 30 wide.
        const qreal before = metrics.horizontalAdvance(QStringLiteral("Briefcase "));
        const QRectF version = heading->mapRectToScene(
            QRectF(before, 0, heading->property("contentWidth").toReal() - before, heading->height()));
        const double versionRatio = shownContrast(shown, version);
        const double prefixRatio = shownContrast(shown, find("referrals.codePrefix"));
        // Logs both ratios even when they pass, so a colour drifting towards the limit can be
        // noticed.
        qInfo("%s: \"2.0\" %.2f:1, \"VARO-\" %.2f:1", qPrintable(appearance), versionRatio, prefixRatio);
        QVERIFY2(versionRatio >= 4.5, qPrintable(QString::number(versionRatio)));
        QVERIFY2(prefixRatio >= 4.5, qPrintable(QString::number(prefixRatio)));
        Palette::instance()->setAppearance(QStringLiteral("light"));
    }

private:
    // Shows ReferralsView over the current store. The view asks for the summary itself, so a test
    // must set its route before calling this. Returns false if the QML does not load or no summary
    // comes in time. A test loading a second screen resets m_harness first, because the assignment
    // below builds the new harness before it destroys the old one.
    bool loadScreen(bool waitForSummary = true, QSize size = {900, 760})
    {
        m_harness = std::make_unique<QmlHarness>();
        // Must come before loadSource(), whose source imports the module.
        installDashboardBilling(m_harness->engine());
        if (!m_harness->loadSource("import Corvanta.DashboardBilling\nReferralsView {}\n",
                                   {{QStringLiteral("referrals"), QVariant::fromValue(m_store.get())}}, size)) {
            qWarning("%s", qPrintable(m_harness->errors()));
            return false;
        }
        // Both conditions are needed: a store loaded earlier already has a summary while the
        // view's own request may still be running.
        if (waitForSummary && !QTest::qWaitFor([this] { return m_store->hasSummary() && !m_store->isLoading(); }))
            return false;
        m_harness->settle();
        return true;
    }

    // Leaves focus in the code field, which typeCode() relies on. A failing QVERIFY in a helper
    // returns from the helper only; the test is marked failed but its next lines still run.
    void openWidget()
    {
        m_harness->click(find("referrals.retroOpen"));
        m_harness->settle();
        QVERIFY(find("referrals.retroCode")->isVisible());
    }

    // Keys go to whatever has focus and add to the text already there; nothing is cleared first.
    void typeCode(const QString &text)
    {
        m_harness->type(text);
        m_harness->settle();
    }

    QQuickItem *find(const char *name) const { return m_harness->find(QString::fromLatin1(name)); }

    void shoot(const QString &name)
    {
        // The window's own background, as the application draws it under every screen.
        m_harness->window()->setColor(Palette::instance()->surface());
        m_harness->settle();
        QVERIFY(!m_harness->screenshot(name).isEmpty());
    }

    // Declared so that implicit destruction, which runs from last to first, also removes the
    // screen before the store and the store before what it points to.
    std::unique_ptr<StandinFixture> m_server;
    std::unique_ptr<EventTransformer> m_transformer;
    std::unique_ptr<ReferralStore> m_store;
    std::unique_ptr<QmlHarness> m_harness;
    QList<QUrl> m_opened;
};

// The application object is created first and outlives the test object, whose fonts, windows and
// clipboard depend on it. qExec() returns 0 only when no test failed, and that becomes the exit
// code.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    ReferralsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_referrals.moc"
