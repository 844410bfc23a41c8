#include "apiclient.h"
#include "authstore.h"
#include "billingstore.h"
#include "dashboardbilling.h"
#include "dashboardfacts.h"
#include "invoicestore.h"
#include "linkopener.h"
#include "palette.h"
#include "qmlharness.h"
#include "sessionliststore.h"
#include "standinfixture.h"
#include "timerclock.h"
#include "usagestore.h"

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using standin::Reply;
using standin::Request;

namespace {

// The figures agree with each other: 2000 granted less 1476 used leaves 524, and 524 plus the 351
// top-up gives 875; 1476 of 2000 is 73.8 %, 976 of 1500 is 65.1 %. Keep them so when changing one.
// credits_used has to stay above zero, because load() waits for a positive creditsUsed before it
// reports the screen ready.
const QByteArray kUsage =
    R"({)"
    R"("period_start": "2026-04-01", "period_end": "2026-04-30", "days_until_reset": 12,)"
    R"("credits_used": 976, "credits_limit": 1500, "percent_used": 65.1, "message_count": 34,)"
    R"("stats": {"conversations": 30, "documents": 12, "artifacts": 8},)"
    R"("subscription": {"has_subscription": true, "subscription_remaining": 524, "subscription_used": 1476,)"
    R"("tokens_granted": 2000, "topup_remaining": 351, "total_remaining": 875, "percent_used": 73.8,)"
    R"("plan_slug": "professional", "plan_name": "Corvanta Professional"})"
    R"(})";

// The three rows cover the three cases of a PDF link: null on the refund, a URL on the April
// invoice, and no key at all on the March one. Only the April row yields a download stop in
// kDashboardStops. Rows are found on screen as kind, a dash and the number, such as
// "refund-CRV/2627/000007-R".
const QByteArray kInvoices =
    R"([)"
    R"({"kind":"refund","invoice_number":"CRV/2627/000007-R","invoice_date":"2026-05-02",)"
    R"("description":"Refund — Professional plan","amount_inr":-2360,"status":"processed","pdf_url":null},)"
    R"({"kind":"subscription","invoice_number":"CRV/2627/000007","invoice_date":"2026-04-29",)"
    R"("description":"Professional plan — monthly","amount_inr":2360,"status":"paid",)"
    R"("pdf_url":"https://files.corvanta.demo/invoices/CRV-2627-000007.pdf"},)"
    R"({"kind":"subscription","invoice_number":"CRV/2627/000003","invoice_date":"2026-03-29",)"
    R"("description":"Essentials plan — monthly","amount_inr":1180,"status":"paid"})"
    R"(])";

// The signed-in user of each test, and the starting point of the profile replies. Several checks
// lean on its values: the greeting uses "Asha", "admin" is shown as "ADMIN", 12 years makes a
// typed 14 a change, and editDuringSave types the same phone back as the stored one. lastLogin is
// taken relative to now, so it is three hours old whenever the test runs.
UserProfile sampleUser()
{
    UserProfile user;
    user.id = QStringLiteral("u-asha");
    user.email = QStringLiteral("asha.rao@raochambers.in");
    user.firstName = QStringLiteral("Asha");
    user.lastName = QStringLiteral("Rao");
    user.role = QStringLiteral("admin");
    user.companyName = QStringLiteral("Rao & Associates");
    user.phone = QStringLiteral("+91 98200 12345");
    user.yearsOfPractice = 12;
    user.city = QStringLiteral("Mumbai");
    user.practiceAreas = QStringList{QStringLiteral("Arbitration"), QStringLiteral("Commercial")};
    user.createdAt = QDateTime(QDate(2025, 11, 14), QTime(10, 0), Qt::UTC);
    user.lastLogin = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600);
    return user;
}

// The demo service's billing PATCH: applies what it is sent.
Reply billingPatchReply(const Request &request)
{
    // The state is built anew on each call, so nothing carries over from one PATCH to the next:
    // the answer is these four values with this patch laid over them. A patch of
    // {"firm_or_chambers": null} comes back with a null firm and the stored GSTIN. A test that
    // needs the service to remember has to keep its own state, as editDuringSave does.
    QJsonObject state{{"billing_state", "Maharashtra"},
                      {"gstin", "27AAPFU0939F1ZV"},
                      {"firm_or_chambers", "Rao & Associates"},
                      {"has_seen_prompt", true}};
    const QJsonObject patch = request.json().object();
    for (auto it = patch.begin(); it != patch.end(); ++it)
        state[it.key()] = it.value();
    return Reply::json(QJsonDocument(state));
}

// Makes conversations s1, s2 and so on, each 90 minutes (5400 s) older than the one before. The
// ages are therefore 1.5, 3, 4.5, 6 and 7.5 hours for the first five, which the screen rounds down
// to the "1h", "3h", "4h", "6h" and "7h" in kDashboardStops. Changing the step means changing
// those names too.
QList<ChatSession> sessions(int count)
{
    static const char *titles[] = {"Section 34 challenge to the award",
                                   "Cheque bounce notice under Section 138",
                                   "Bail in a commercial fraud case",
                                   "GST show-cause notice reply",
                                   "Specific performance of an agreement to sell",
                                   "Tenant eviction under the Rent Act",
                                   "Trademark opposition in class 25",
                                   "Arbitration clause in a JV agreement",
                                   "Limitation for a money suit",
                                   "Anticipatory bail, Section 438",
                                   "RERA complaint on delayed possession",
                                   "Writ against a tender rejection"};
    QList<ChatSession> out;
    for (int i = 0; i < count; ++i) {
        ChatSession s;
        s.id = QStringLiteral("s%1").arg(i + 1);
        // The modulus is the length of the title table, so a count above 12 starts the titles
        // again instead of reading past the end. The ids stay distinct either way.
        s.title = QString::fromUtf8(titles[i % 12]);
        s.createdAt = QDateTime::currentDateTimeUtc().addDays(-i - 1);
        s.lastMessageAt = QDateTime::currentDateTimeUtc().addSecs(-(i + 1) * 5400);
        out.append(s);
    }
    return out;
}

// Every focus stop of the screen, in Tab order: "objectName | Role | name".
const QStringList kDashboardStops{
    QStringLiteral("dashboard.avatar.upload | Button | Upload profile picture"),
    QStringLiteral("dashboard.plan.button | Button | Change plan"),
    QStringLiteral("profile.identity.toggle | Button | IDENTITY"),
    QStringLiteral("profile.firstName | EditableText | First name"),
    QStringLiteral("profile.lastName | EditableText | Last name"),
    QStringLiteral("profile.phone | EditableText | Phone"),
    QStringLiteral("profile.firm.toggle | Button | FIRM"),
    QStringLiteral("profile.address.toggle | Button | ADDRESS"),
    QStringLiteral("profile.practice.toggle | Button | PRACTICE AREAS"),
    QStringLiteral("dashboard.newChat | Button | New chat"),
    QStringLiteral("dashboard.recentChat.s1 | Button | Section 34 challenge to the award, 1h ago"),
    QStringLiteral("dashboard.recentChat.s2 | Button | Cheque bounce notice under Section 138, 3h ago"),
    QStringLiteral("dashboard.recentChat.s3 | Button | Bail in a commercial fraud case, 4h ago"),
    QStringLiteral("dashboard.recentChat.s4 | Button | GST show-cause notice reply, 6h ago"),
    QStringLiteral("dashboard.recentChat.s5 | Button | Specific performance of an agreement to sell, 7h ago"),
    QStringLiteral("dashboard.recentChats.showMore | Button | Show 7 more"),
    QStringLiteral("billing.firm | EditableText | Firm or chambers"),
    QStringLiteral("billing.state | ComboBox | Billing state"),
    QStringLiteral("billing.gstin | EditableText | GSTIN"),
    QStringLiteral("invoices.download.subscription-CRV/2627/000007 | Button | Download invoice CRV/2627/000007"),
    QStringLiteral("invoices.seePolicy | Button | see policy"),
    QStringLiteral("invoices.requestRefund | Button | Request a refund"),
};

}  // namespace

// Qt Test runs the private slots as tests, and pairs a slot with the one of the same name ending
// in _data, whose rows it runs one by one. init() and cleanup() surround each row as well as each
// plain test, so rows share no store or service state. The helpers under "private:" are not slots
// and are not run by themselves.
class DashboardViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once, before the first init(). The font is fixed so that widths and screenshots don't
    // follow the desktop's default. The opener records each URL and answers true in place of
    // opening it; it is set on a shared instance, so it stays in force for all the tests, and
    // init() empties the list it fills.
    void initTestCase()
    {
        QGuiApplication::setFont(QFont(QStringLiteral("Inter")));
        LinkOpener::instance()->setOpener([this](const QUrl &url) {
            m_opened.append(url);
            return true;
        });
    }

    // The order matters: the service comes first because the auth store and the four data stores
    // are built on its api, and the clock and routes are in place before a test calls load(),
    // which is when the screen starts asking for data.
    void init()
    {
        // Environment variables are inherited from the shell that starts the test, so this one is
        // cleared before the AuthStore is made and cannot change the result from one machine to
        // another.
        qunsetenv("CORVANTA_DEV_BYPASS_AUTH");
        // The palette is shared by the whole process. A dark row that fails returns from its test
        // before its own reset to light, so the appearance is set again here for whatever runs
        // next.
        Palette::instance()->setAppearance(QStringLiteral("light"));
        m_opened.clear();
        m_server = std::make_unique<StandinFixture>(std::nullopt);
        m_auth = std::make_unique<AuthStore>(m_server->api);
        // No keychain in this test: the session lives in memory only.
        m_auth->keychain.save = [](QString, QString) -> QCoro::Task<void> { co_return; };
        m_auth->keychain.load = [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        m_auth->keychain.remove = [](QString) -> QCoro::Task<void> { co_return; };
        m_auth->setCurrentTokens(AuthTokens{QStringLiteral("access"), QStringLiteral("refresh"), std::nullopt});
        m_auth->setCurrentUser(sampleUser());
        // The auth and billing stores both run on the one manual clock, which is why advancing
        // m_clock ends the "Saved" of the profile card and of the billing card alike.
        m_auth->clock = &m_clock;
        m_usage = std::make_unique<UsageStore>(&m_server->api);
        m_sessions = std::make_unique<SessionListStore>(&m_server->api);
        m_billing = std::make_unique<BillingStore>(&m_server->api);
        m_billing->clock = &m_clock;
        m_invoices = std::make_unique<InvoiceStore>(&m_server->api);
        // The sessions go straight into the store, with no route behind them. Twelve gives five
        // rows on the card and the "Show 7 more" button that the tests and kDashboardStops expect.
        m_sessions->setSessions(sessions(12));

        // These are the defaults. A test changes an answer by registering the same method and path
        // again, and the newer handler then serves the requests that follow. To affect the first
        // load of the screen it has to do so before load(); afterwards a store must be asked to
        // load again.
        m_server->route("GET", QString::fromLatin1(UsageStore::kPath),
                        [](const Request &) { return Reply::json(kUsage); });
        m_server->route("GET", QString::fromLatin1(BillingStore::kPath), [](const Request &) {
            return Reply::json(R"({"billing_state":"Maharashtra","gstin":"27AAPFU0939F1ZV",)"
                               R"("firm_or_chambers":"Rao & Associates","has_seen_prompt":true})");
        });
        m_server->route("PATCH", QString::fromLatin1(BillingStore::kPath), billingPatchReply);
        m_server->route("GET", QString::fromLatin1(InvoiceStore::kPath),
                        [](const Request &) { return Reply::json(kInvoices); });
        // Only years_of_practice is applied here: null clears it, a number replaces it, and the
        // rest of the answer is sampleUser() unchanged. Tests that save the phone register a
        // handler of their own, since this one would answer with the old number.
        m_server->route("PATCH", QStringLiteral("/api/auth/profile"), [](const Request &request) {
            UserProfile user = sampleUser();
            const QJsonObject patch = request.json().object();
            if (patch.contains("years_of_practice"))
                user.yearsOfPractice = patch.value("years_of_practice").isNull()
                                           ? std::nullopt
                                           : std::optional<qint64>(patch.value("years_of_practice").toInteger());
            QJsonObject reply{{"user", json::encode(user)}};
            return Reply::json(QJsonDocument(reply));
        });
    }

    // Takes things down in the reverse of their use. The screen goes first because it holds plain
    // pointers to the stores, and the service goes last because the stores point at its api. It
    // also runs after a failed test, and resetting a pointer that is already empty does nothing.
    void cleanup()
    {
        m_harness.reset();
        m_invoices.reset();
        m_billing.reset();
        m_sessions.reset();
        m_usage.reset();
        m_auth.reset();
        m_server.reset();
    }

    // Coming on screen refreshes the usage once and each card loads its store once.
    void startUpLoads()
    {
        QVERIFY(load());
        // requestsTo() counts requests of every method on a path, so a size of 1 means a single
        // GET and no stray PATCH. A card that loaded its store a second time would show up here as
        // 2.
        QCOMPARE(m_server->requestsTo(QString::fromLatin1(UsageStore::kPath)).size(), 1);
        QCOMPARE(m_server->requestsTo(QString::fromLatin1(BillingStore::kPath)).size(), 1);
        QCOMPARE(m_server->requestsTo(QString::fromLatin1(InvoiceStore::kPath)).size(), 1);
        QCOMPARE(text("dashboard.greeting"), QStringLiteral("Welcome back, Asha"));
        QCOMPARE(find("dashboard.role")->property("text").toString(), QStringLiteral("ADMIN"));
        QCOMPARE(text("dashboard.plan.name"), QStringLiteral("Corvanta Professional"));
        QCOMPARE(text("dashboard.plan.price"), QStringLiteral("\u20B92,000 + 18% GST / month"));
        QCOMPARE(text("dashboard.nextPayment.date"), QStringLiteral("30 Apr"));
        // The two amounts belong together: 2,000 plus 18 % is 2,360. The kUsage reply carries no
        // price, only the plan's slug and name.
        QCOMPARE(text("dashboard.nextPayment.amount"), QStringLiteral("\u20B92,360 incl. GST"));
        QCOMPARE(text("dashboard.usage.reserve"), QStringLiteral("+351 top-up tokens in reserve"));
        QVERIFY(find("invoices.row.refund-CRV/2627/000007-R"));
        QVERIFY(find("invoices.download.subscription-CRV/2627/000007")->isVisible());
        shoot(QStringLiteral("dashboard"));
    }

    // Clicking the same button twice takes the list from 5 to 12 and back to 5. Each click is
    // followed by settle(), so the rows are counted after the layout has caught up.
    void recentChatsShowMore()
    {
        QVERIFY(load());
        QQuickItem *more = find("dashboard.recentChats.showMore");
        QVERIFY(more && more->isVisible());
        QCOMPARE(shownRecentChats(), 5);
        m_harness->click(more);
        m_harness->settle();
        QCOMPARE(shownRecentChats(), 12);
        m_harness->click(more);
        m_harness->settle();
        QCOMPARE(shownRecentChats(), 5);

        // The signal is declared in QML and has no C++ member function to point at, so the spy is
        // given its signature as text. Row s3 is among the first five, so it can still be clicked
        // after the list has been folded again.
        QSignalSpy opened(m_harness->root(), SIGNAL(openChatRequested(QString)));
        m_harness->click(find("dashboard.recentChat.s3"));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0][0].toString(), QStringLiteral("s3"));
    }

    // An invalid number of years disables Save with a hint; a whole number saves
    // and shows "Saved".
    void profileSaves()
    {
        // The years field sits in the FIRM section, which starts closed, so the test opens it
        // before typing. Save starts disabled because nothing differs from the stored profile; it
        // then depends on both a difference and a valid value.
        QVERIFY(load());
        m_harness->click(find("profile.firm.toggle"));
        m_harness->settle();
        QQuickItem *years = find("profile.yearsOfPractice");
        QVERIFY(years && years->isVisible());
        QQuickItem *save = find("profile.save");
        QVERIFY(!save->isEnabled());

        replaceText(years, QStringLiteral("twelve"));
        QVERIFY(!save->isEnabled());
        QVERIFY(find("profile.yearsOfPractice.hint")->isVisible());
        shoot(QStringLiteral("profile-invalid-years"));

        replaceText(years, QStringLiteral("14"));
        QVERIFY(save->isEnabled());
        QVERIFY(!find("profile.yearsOfPractice.hint")->isVisible());
        m_harness->click(save);
        QTRY_COMPARE(text("profile.feedback"), QStringLiteral("Saved"));
        const auto patches = m_server->requestsTo(QStringLiteral("/api/auth/profile"));
        QCOMPARE(patches.size(), 1);
        // The request carries only the field that changed, and the years as a JSON number rather
        // than the typed text. An extra key or the string "14" would fail this comparison.
        QCOMPARE(patches[0].json().object(), (QJsonObject{{"years_of_practice", 14}}));
        shoot(QStringLiteral("profile-saved"));
        savedShowsForTwoSeconds("profile.feedback");
        QVERIFY(!save->isEnabled());
    }

    // Every save the user makes reaches the service, in order, even while the
    // previous one's "Saved" still shows; "Saved" comes only once the service
    // has taken the change, and a refused save leaves the form unsaved with
    // the reason. Leaving the screen and coming back shows what the service holds.
    void profileSavesInTurn_data()
    {
        // The delays are on the manual clock and all stay under the two seconds that "Saved"
        // lasts, so the second save is always made while the first one's "Saved" is still due to
        // show. After 700 ms, for example, it has 1300 ms left.
        QTest::addColumn<int>("laterMs");         // the second save, after the first's "Saved"
        QTest::addColumn<int>("secondStatus");    // the service's answer to the second save
        QTest::addColumn<QByteArray>("refusal");  // its body when refused
        QTest::addColumn<QString>("problem");     // the card's error line then
        QTest::newRow("0.7 s later") << 700 << 200 << QByteArray() << QString();
        QTest::newRow("1.4 s later") << 1400 << 200 << QByteArray() << QString();
        QTest::newRow("at once") << 0 << 200 << QByteArray() << QString();
        QTest::newRow("refused 0.7 s later")
            << 700 << 422 << QByteArray(R"({"error":"invalid_phone","message":"That phone number is not valid"})")
            << "That phone number is not valid";
        // This body has no message, so the problem column stays empty. The test then asks only for
        // some sentence without a brace in it, not for a given wording.
        QTest::newRow("service down 1.4 s later")
            << 1400 << 503 << QByteArray(R"({"error":"unavailable"})") << QString();
    }
    // Makes two saves of the phone, with the reply to each held until the test has looked at the
    // card in between. The first is always accepted; the second is accepted or refused by row. The
    // end of the test compares three places: the requests sent, the card, and the profile the
    // service keeps.
    void profileSavesInTurn()
    {
        QFETCH(int, laterMs);
        QFETCH(int, secondStatus);
        QFETCH(QByteArray, refusal);
        QFETCH(QString, problem);
        const QString first = QStringLiteral("+91 98200 11111");
        const QString second = QStringLiteral("+91 98200 22222");
        // The service keeps the phone it was last sent; the second PATCH gets `secondStatus`.
        auto held = std::make_shared<UserProfile>(sampleUser());
        // The counter and the kept profile are shared pointers captured by value, because the
        // handler stays registered until cleanup(), after this function's locals are gone.
        auto patchCount = std::make_shared<int>(0);
        m_server->route("PATCH", QStringLiteral("/api/auth/profile"), [=](const Request &request) {
            // The count is the left operand, so it goes up on each PATCH whatever the row's
            // status. A refused second save returns before the profile is touched, which leaves
            // the first phone as the one the service holds.
            if (++*patchCount == 2 && secondStatus != 200)
                return Reply::json(refusal, secondStatus).after(200);
            held->phone = request.json().object().value("phone").toString();
            return Reply::json(QJsonDocument(QJsonObject{{"user", json::encode(*held)}})).after(200);
        });
        // From here on, a reply made with after() waits in heldDelays() until releaseHeld(). That
        // gives the test a fixed moment between "sent" and "answered" to check "Saving…" and the
        // empty feedback, without depending on real time.
        m_server->holdDelayedReplies(true);
        QVERIFY(load());
        QQuickItem *phone = find("profile.phone");
        QQuickItem *save = find("profile.save");

        replaceText(phone, first);
        m_harness->click(save);
        // One held reply shows that the request has reached the service and not merely that the
        // button was clicked. Only then is it meaningful to check that the card does not say
        // "Saved" yet.
        QTRY_COMPARE(m_server->heldDelays().size(), 1);
        m_harness->settle();
        QCOMPARE(save->property("title").toString(), QStringLiteral("Saving\u2026"));
        QVERIFY(!save->isEnabled());
        QCOMPARE(text("profile.feedback"), QString());  // not before the service has it
        m_server->releaseHeld();
        QTRY_COMPARE(text("profile.feedback"), QStringLiteral("Saved"));
        QCOMPARE(m_auth->currentUser()->phone, std::optional<QString>(first));
        QCOMPARE(save->property("title").toString(), QStringLiteral("Save Changes"));

        // Moves the clock while the first "Saved" is still showing. The second save must then
        // clear it at once rather than let it run out, since otherwise the old word would seem to
        // speak for the new change.
        m_clock.advance(std::chrono::milliseconds(laterMs));
        replaceText(phone, second);
        QVERIFY(save->isEnabled());
        m_harness->click(save);
        QTRY_COMPARE(m_server->heldDelays().size(), 1);
        m_harness->settle();
        QCOMPARE(text("profile.feedback"), QString());  // this save is not taken yet
        QVERIFY(!save->isEnabled());
        m_server->releaseHeld();

        const auto patches = m_server->requestsTo(QStringLiteral("/api/auth/profile"));
        QCOMPARE(patches.size(), 2);
        QCOMPARE(patches[0].json().object(), (QJsonObject{{"phone", first}}));
        QCOMPARE(patches[1].json().object(), (QJsonObject{{"phone", second}}));
        if (secondStatus == 200) {
            QTRY_COMPARE(text("profile.feedback"), QStringLiteral("Saved"));
            QVERIFY(!save->isEnabled());  // nothing left to save
            QVERIFY(!find("profile.problem")->isVisible());
            savedShowsForTwoSeconds("profile.feedback");
        } else {
            QQuickItem *line = find("profile.problem");
            QTRY_VERIFY(line->isVisible());
            const QString said = line->property("text").toString();
            if (!problem.isEmpty())
                QCOMPARE(said, problem);
            // The brace check catches a raw JSON body shown to the user as if it were a sentence.
            // The text itself is passed on as the failure message.
            QVERIFY2(!said.isEmpty() && !said.contains(u'{'), qPrintable(said));
            QCOMPARE(text("profile.feedback"), QString());
            QCOMPARE(phone->property("text").toString(), second);  // kept for another try
            QVERIFY(save->isEnabled());
            QCOMPARE(save->property("title").toString(), QStringLiteral("Save Changes"));
            shoot(QStringLiteral("profile-second-save-refused"));
        }

        // Away and back: the field reads what the service holds.
        m_harness.reset();
        QVERIFY(load());
        // The screen is new but the stores are the same, so the field shows what the auth store
        // took from the last accepted reply. After a refusal that is the first phone: the second
        // was kept only in the old screen's field.
        QCOMPARE(find("profile.phone")->property("text").toString(), secondStatus == 200 ? second : first);
        QCOMPARE(held->phone, std::optional<QString>(secondStatus == 200 ? second : first));
    }

    // Fields side by side keep their widths while they are typed in: two equal
    // halves of their row, whatever each holds.
    void fieldsKeepTheirWidthsAsTyped_data()
    {
        // The first two rows fill one field and empty the other, which is where a layout sized by
        // content would give one side more room. The last two keep both contents equally small.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("a long first name") << QStringLiteral("Venkataraghavan Subramaniam") << QString();
        QTest::newRow("a long last name") << QString() << QStringLiteral("Ramachandran-Krishnamurthy Iyer");
        QTest::newRow("both emptied") << QStringLiteral("") << QStringLiteral("");
        QTest::newRow("one letter each") << QStringLiteral("A") << QStringLiteral("M");
    }
    void fieldsKeepTheirWidthsAsTyped()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QVERIFY(load());
        QQuickItem *firstName = find("profile.firstName");
        QQuickItem *lastName = find("profile.lastName");
        QVERIFY(firstName && lastName);
        const qreal firstWidth = firstName->width();
        const qreal lastWidth = lastName->width();
        // Rules out a layout that has collapsed, in which two widths of zero would be equal and
        // the rest of the test would pass without showing anything.
        QVERIFY(firstWidth > 100);
        QCOMPARE(firstWidth, lastWidth);
        replaceText(firstName, first);
        replaceText(lastName, last);
        m_harness->settle();
        QCOMPARE(firstName->property("text").toString(), first);
        QCOMPARE(lastName->property("text").toString(), last);
        QCOMPARE(firstName->width(), firstWidth);
        QCOMPARE(lastName->width(), lastWidth);
    }

    // The GSTIN is upper-cased as it is typed; emptying the firm clears it on the service.
    void billingDetailsSave()
    {
        QVERIFY(load());
        QQuickItem *gstin = find("billing.gstin");
        // Seventeen characters are typed and fifteen remain: besides the upper-casing, the field
        // stops at the length of a GSTIN, so the trailing "xx" is dropped.
        replaceText(gstin, QStringLiteral("29aabcr1234k1zqxx"));
        QCOMPARE(gstin->property("text").toString(), QStringLiteral("29AABCR1234K1ZQ"));
        replaceText(find("billing.firm"), QString());
        QQuickItem *save = find("billing.save");
        QVERIFY(save->isEnabled());
        m_harness->click(save);
        QTRY_COMPARE(text("billing.feedback"), QStringLiteral("Saved"));
        const auto patches = m_server->requestsTo(QString::fromLatin1(BillingStore::kPath));
        // The path also has the GET from the first load, so the save is the last request and not
        // the first. The emptied firm travels as null rather than as an empty string, and the
        // store then holds no value for it.
        QCOMPARE(patches.last().method, QByteArray("PATCH"));
        QCOMPARE(patches.last().json().object(),
                 (QJsonObject{{"gstin", "29AABCR1234K1ZQ"}, {"firm_or_chambers", QJsonValue::Null}}));
        QCOMPARE(m_billing->values().firmOrChambers, std::nullopt);
        QVERIFY(!save->isEnabled());
        shoot(QStringLiteral("billing-saved"));
        savedShowsForTwoSeconds("billing.feedback");

        // A second save's "Saved" has its own two seconds, not what was left
        // of the first's.
        replaceText(find("billing.firm"), QStringLiteral("Rao Chambers"));
        m_harness->click(save);
        QTRY_COMPARE(text("billing.feedback"), QStringLiteral("Saved"));
        m_clock.advance(std::chrono::milliseconds(1500));
        replaceText(find("billing.firm"), QStringLiteral("Rao & Rao"));
        m_harness->click(save);
        // When the third save is made, 500 ms of the second one's two seconds are left. A single
        // pending delay of exactly 2000 ms proves that the old timer was replaced: a leftover
        // would appear as a second entry or as 500. The word "Saved" alone could not tell which
        // save it belonged to.
        QTRY_COMPARE(m_clock.pendingDelays(), (QList<std::chrono::milliseconds>{std::chrono::milliseconds(2000)}));
        savedShowsForTwoSeconds("billing.feedback");
    }

    // A field corrected while a save runs keeps the correction; the fields left
    // alone take the saved values. Nothing says "Saved" while the correction is
    // not saved.
    void billingCorrectionDuringSave_data()
    {
        QTest::addColumn<QString>("correction");
        QTest::newRow("another name") << "Rao & Co Chambers";
        // This row types the name that was stored before the save began. Once the save ends the
        // stored name is "Rao Chambers", so the same text is a change again and Save must be
        // offered. A form that compared with the old value would call it clean.
        QTest::newRow("back to the stored name") << "Rao & Associates";
    }
    void billingCorrectionDuringSave()
    {
        QFETCH(QString, correction);
        m_server->route("PATCH", QString::fromLatin1(BillingStore::kPath),
                        [](const Request &request) { return billingPatchReply(request).after(400); });
        m_server->holdDelayedReplies(true);  // the save ends when the test lets it
        QVERIFY(load());
        // Two fields are changed so that they can part ways later: the firm is edited again during
        // the save and must keep that edit, while the GSTIN is left alone and must take the value
        // the service returns.
        replaceText(find("billing.firm"), QStringLiteral("Rao Chambers"));
        replaceText(find("billing.gstin"), QStringLiteral("29aabcr1234k1zq"));
        m_harness->click(find("billing.save"));
        QVERIFY(m_billing->isSaving());
        replaceText(find("billing.firm"), correction);
        QVERIFY(m_billing->isSaving());
        QTRY_COMPARE(m_server->heldDelays().size(), 1);
        m_server->releaseHeld();
        QTRY_VERIFY(!m_billing->isSaving());
        m_harness->settle();
        // The store holds what was sent and accepted, not what is in the field now. The difference
        // between the two is what keeps Save enabled and "Saved" away in the checks that follow.
        QCOMPARE(m_billing->values().firmOrChambers, std::optional<QString>(QStringLiteral("Rao Chambers")));
        QCOMPARE(find("billing.firm")->property("text").toString(), correction);
        QCOMPARE(find("billing.gstin")->property("text").toString(), QStringLiteral("29AABCR1234K1ZQ"));
        QVERIFY(find("billing.save")->isEnabled());  // the correction is still to be saved
        QCOMPARE(text("billing.feedback"), QString());  // so nothing says it is saved
    }

    // A field edited while its save is on its way: the card says "Saved" only
    // while the fields hold what the service took. A Save pressed during the
    // first is not lost: it is sent once the first answers, with the fields as
    // they are then, and the card opened again shows what the service holds.
    void editDuringSave_data()
    {
        QTest::addColumn<QString>("card");                        // "profile" or "billing"
        QTest::addColumn<QString>("field");                       // the field edited
        QTest::addColumn<QString>("first");                       // what the first save sends
        QTest::addColumn<QString>("second");                      // typed while it is on its way
        QTest::addColumn<bool>("saveAgain");                      // Save pressed again while the first is on its way
        // These two must equal the phone in sampleUser() and the GSTIN the test's service starts
        // with. If they drift apart, the "typed back as stored" rows become ordinary corrections
        // and no longer test the return to the old value.
        const QString phone = QStringLiteral("+91 98200 12345");  // the stored one
        const QString gstin = QStringLiteral("27AAPFU0939F1ZV");  // the stored one
        QTest::newRow("profile, corrected") << "profile"
                                            << "profile.phone"
                                            << "+91 98200 11111"
                                            << "+91 98200 22222" << false;
        QTest::newRow("profile, corrected and saved again") << "profile"
                                                            << "profile.phone"
                                                            << "+91 98200 11111"
                                                            << "+91 98200 22222" << true;
        QTest::newRow("profile, typed back as stored") << "profile"
                                                       << "profile.phone"
                                                       << "+91 98200 11111" << phone << false;
        QTest::newRow("profile, typed back as stored and saved again") << "profile"
                                                                       << "profile.phone"
                                                                       << "+91 98200 11111" << phone << true;
        QTest::newRow("billing, corrected") << "billing"
                                            << "billing.gstin"
                                            << "29AABCR1234K1ZQ"
                                            << "29AABCR1234K1ZX" << false;
        QTest::newRow("billing, corrected and saved again") << "billing"
                                                            << "billing.gstin"
                                                            << "29AABCR1234K1ZQ"
                                                            << "29AABCR1234K1ZX" << true;
        QTest::newRow("billing, typed back as stored") << "billing"
                                                       << "billing.gstin"
                                                       << "29AABCR1234K1ZQ" << gstin << false;
        QTest::newRow("billing, typed back as stored and saved again") << "billing"
                                                                       << "billing.gstin"
                                                                       << "29AABCR1234K1ZQ" << gstin << true;
    }
    // One body serves both cards and both endings. The first save is always held, the field is
    // edited, and then either Save is pressed again, which must lead to exactly one more PATCH, or
    // it is not, which must leave the edit unsaved and Save on offer.
    void editDuringSave()
    {
        QFETCH(QString, card);
        QFETCH(QString, field);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, saveAgain);
        const bool profile = card == u"profile";
        // The service keeps what it was last sent; every PATCH answers when the test lets it.
        auto user = std::make_shared<UserProfile>(sampleUser());
        auto billing = std::make_shared<QJsonObject>(QJsonObject{{"billing_state", "Maharashtra"},
                                                                 {"gstin", "27AAPFU0939F1ZV"},
                                                                 {"firm_or_chambers", "Rao & Associates"},
                                                                 {"has_seen_prompt", true}});
        // Both handlers store the value when the request arrives, before its reply is let go, so
        // held() tells what the service has received and not what the card has heard back. The
        // profile answer always takes the phone from the patch, so it suits only saves that send a
        // phone.
        m_server->route("PATCH", QStringLiteral("/api/auth/profile"), [user](const Request &request) {
            user->phone = request.json().object().value("phone").toString();
            return Reply::json(QJsonDocument(QJsonObject{{"user", json::encode(*user)}})).after(1500);
        });
        // The GET reads the same object that the PATCH writes. When the billing card is opened
        // again at the end, a fresh load therefore brings the saved GSTIN and not the default one.
        m_server->route("GET", QString::fromLatin1(BillingStore::kPath),
                        [billing](const Request &) { return Reply::json(QJsonDocument(*billing)); });
        m_server->route("PATCH", QString::fromLatin1(BillingStore::kPath), [billing](const Request &request) {
            const QJsonObject patch = request.json().object();
            for (auto it = patch.begin(); it != patch.end(); ++it)
                (*billing)[it.key()] = it.value();
            return Reply::json(QJsonDocument(*billing)).after(1500);
        });
        const auto held = [&] {
            return profile ? user->phone.value_or(QString()) : billing->value("gstin").toString();
        };
        const QString path = profile ? QStringLiteral("/api/auth/profile") : QString::fromLatin1(BillingStore::kPath);
        // Works on the recorded requests afresh at each call and keeps only the PATCHes, because
        // the billing path also has the GETs made when the screen loads.
        const auto patches = [&] {
            QList<QJsonObject> sent;
            for (const Request &request : m_server->requestsTo(path)) {
                if (request.method == "PATCH")
                    sent.append(request.json().object());
            }
            return sent;
        };
        const QString key = profile ? QStringLiteral("phone") : QStringLiteral("gstin");
        // The two cards differ in the capital of "changes", so the title expected after a save has
        // to be chosen by card.
        const QString saveTitle = profile ? QStringLiteral("Save Changes") : QStringLiteral("Save changes");
        const QString feedback = card + QStringLiteral(".feedback");
        m_server->holdDelayedReplies(true);
        QVERIFY(load());
        QQuickItem *save = m_harness->find(card + QStringLiteral(".save"));

        replaceText(m_harness->find(field), first);
        m_harness->click(save);
        QTRY_COMPARE(m_server->heldDelays().size(), 1);
        m_harness->settle();
        QVERIFY(!save->isEnabled());
        QCOMPARE(save->property("title").toString(), QStringLiteral("Saving\u2026"));

        // The edit made while the save is on its way can be saved in its turn.
        replaceText(m_harness->find(field), second);
        // Save is compared with what is on its way and not with the old stored value. In the
        // "typed back as stored" rows the field equals the value from before the first save, yet
        // there is something to send, since the service is about to hold the first edit.
        QVERIFY(save->isEnabled());
        QCOMPARE(save->property("title").toString(), saveTitle);
        if (saveAgain) {
            shoot(card + QStringLiteral("-edited-during-save"));
            m_harness->click(save);
            m_harness->settle();
            QVERIFY(!save->isEnabled());  // taken: it goes once the first answers
            QCOMPARE(save->property("title").toString(), QStringLiteral("Saving\u2026"));
        }
        // Even with Save pressed twice there is one request so far: the second waits for the first
        // to be answered, so two saves are never in flight together and cannot arrive in the wrong
        // order.
        QCOMPARE(patches().size(), 1);
        m_server->releaseHeld();
        QTRY_COMPARE(held(), first);

        if (saveAgain) {
            QTRY_COMPARE(m_server->heldDelays().size(), 1);
            QCOMPARE(patches().size(), 2);
            // The queued save sends only the edited field, with its latest text. For the "typed
            // back as stored" rows that is the original value, which still has to go out because
            // the service took the first edit in the meantime.
            QCOMPARE(patches().at(1), (QJsonObject{{key, second}}));
            m_harness->settle();
            QCOMPARE(m_harness->find(feedback)->property("text").toString(), QString());  // not taken yet
            QVERIFY(!save->isEnabled());
            m_server->releaseHeld();
            QTRY_COMPARE(m_harness->find(feedback)->property("text").toString(), QStringLiteral("Saved"));
            QCOMPARE(held(), second);
            QVERIFY(!save->isEnabled());  // nothing left to save
            savedShowsForTwoSeconds(qPrintable(feedback));
        } else {
            QTRY_COMPARE(save->property("title").toString(), saveTitle);
            m_harness->settle();
            // The field holds what the service does not: no "Saved", Save offered.
            QCOMPARE(m_harness->find(field)->property("text").toString(), second);
            QCOMPARE(m_harness->find(feedback)->property("text").toString(), QString());
            QVERIFY(save->isEnabled());
            // Passes the whole time a "Saved" would last, to show that nothing appears late and
            // that the unsaved edit is not sent by itself; the count of one PATCH below confirms
            // the second part.
            m_clock.advance(std::chrono::milliseconds(2000));
            m_harness->settle();
            QCOMPARE(m_harness->find(feedback)->property("text").toString(), QString());
            QVERIFY(save->isEnabled());
            QCOMPARE(patches().size(), 1);
        }

        // Away and back: the card shows what the service holds.
        m_harness.reset();
        QVERIFY(load());
        // Without a second Save the edit lived only in the field and went with the old screen, so
        // the first value is read back. With it, the second value is.
        QCOMPARE(m_harness->find(field)->property("text").toString(), saveAgain ? second : first);
        QCOMPARE(held(), saveAgain ? second : first);
    }

    // A refused save shows the service's sentence on its card, never the JSON
    // body, and the field keeps what was typed for another try.
    void refusedSaveShowsTheMessage_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("section");  // a closed section to open first, or ""
        QTest::addColumn<QString>("card");     // "billing" or "profile"
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("problem");  // the card's error line
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        // The billing fields are reachable at once, so the section is empty and the test skips the
        // click. The PIN code of the next row is inside the closed ADDRESS section and needs it
        // opened. Both typed values are too short, but it is the handler that refuses them,
        // whatever they are.
        QTest::newRow("billing") << QString::fromLatin1(BillingStore::kPath) << ""
                                 << "billing"
                                 << "billing.gstin"
                                 << "29AABCR"
                                 << "billing.error"
                                 << QByteArray(R"({"error":"invalid_gstin","message":"A GSTIN has 15 characters"})")
                                 << "A GSTIN has 15 characters";
        QTest::newRow("profile") << "/api/auth/profile"
                                 << "profile.address.toggle"
                                 << "profile"
                                 << "profile.pincode"
                                 << "4000"
                                 << "profile.problem"
                                 << QByteArray(R"({"error":"invalid_pincode","message":"A PIN code has 6 digits"})")
                                 << "A PIN code has 6 digits";
    }
    void refusedSaveShowsTheMessage()
    {
        QFETCH(QString, path);
        QFETCH(QString, section);
        QFETCH(QString, card);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, problem);
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        // The body is captured by value because the handler stays registered after this function
        // returns. Status 422 is answered to each PATCH on this path, so the field can only keep
        // the typed text if the card does not reset itself on a refusal.
        m_server->route("PATCH", path, [reply](const Request &) { return Reply::json(reply, 422); });
        QVERIFY(load());
        if (!section.isEmpty()) {
            m_harness->click(m_harness->find(section));
            m_harness->settle();
        }
        replaceText(m_harness->find(field), typed);
        QQuickItem *save = m_harness->find(card + QStringLiteral(".save"));
        m_harness->click(save);
        QQuickItem *line = m_harness->find(problem);
        QTRY_VERIFY(line->isVisible());
        QCOMPARE(line->property("text").toString(), message);
        QCOMPARE(m_harness->find(field)->property("text").toString(), typed);
        QVERIFY(save->isEnabled());
        shoot(card + QStringLiteral("-error"));
    }

    // A refused save's error speaks of what the save sent: once the field is
    // corrected (here back to the saved GSTIN) it goes, and Save follows the
    // fields alone. A save that then succeeds says "Saved" in the card's header.
    void billingErrorGoesWhenCorrected()
    {
        m_server->route("PATCH", QString::fromLatin1(BillingStore::kPath), [](const Request &request) {
            const QString gstin = request.json().object().value("gstin").toString();
            // A patch without a GSTIN, or with an empty one, passes; otherwise the length decides.
            // "27AAPFU" has 7 characters and is refused, "27AAPFU0939F1ZW" has 15 and goes on to
            // the usual reply.
            if (!gstin.isEmpty() && gstin.size() != 15)
                return Reply::json(R"({"error":"invalid_gstin","message":"A GSTIN has 15 characters"})", 422);
            return billingPatchReply(request);
        });
        QVERIFY(load());
        QQuickItem *gstin = find("billing.gstin");
        QQuickItem *save = find("billing.save");
        QQuickItem *error = find("billing.error");
        replaceText(gstin, QStringLiteral("27AAPFU"));
        m_harness->click(save);
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(text("billing.error"), QStringLiteral("A GSTIN has 15 characters"));

        // Typed back as saved: no error under a valid value, nothing to save.
        replaceText(gstin, QStringLiteral("27AAPFU0939F1ZV"));
        // No request is sent between the refusal and this point. The error goes because the field
        // no longer holds the refused value, and it comes back below, again without a request,
        // when that value is typed once more.
        QVERIFY(!error->isVisible());
        QVERIFY(!save->isEnabled());
        // The refused value again: the error applies again.
        replaceText(gstin, QStringLiteral("27AAPFU"));
        QVERIFY(error->isVisible());

        // A valid change saves, and the header says so.
        replaceText(gstin, QStringLiteral("27AAPFU0939F1ZW"));
        QVERIFY(!error->isVisible());
        m_harness->click(save);
        QTRY_COMPARE(text("billing.feedback"), QStringLiteral("Saved"));
        // The text alone could be set on an item that is hidden, has no width or lies outside the
        // visible area, so the checks also cover visibility, width and position.
        QQuickItem *feedback = find("billing.feedback");
        QVERIFY(feedback->isVisible());
        QVERIFY(feedback->width() > 0);
        QVERIFY(insideVisiblePart(feedback));
        QVERIFY(!error->isVisible());
        QCOMPARE(m_billing->values().gstin, std::optional<QString>(QStringLiteral("27AAPFU0939F1ZW")));
        shoot(QStringLiteral("billing-saved-after-refusal"));
    }

    // Invoices that could not load say so with the reason and Retry, never "No
    // payments yet"; a reload that fails keeps the table, its error above it.
    void invoicesThatCouldNotLoad_data()
    {
        QTest::addColumn<bool>("hadRows");  // a first load brought the three invoices
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("first load, service down") << false << 503 << QByteArray(R"({"error":"unavailable"})");
        QTest::newRow("first load, refused")
            << false << 500 << QByteArray(R"({"error":"internal","message":"Invoices are being regenerated"})");
        // A reply with status 200 counts as a failed load too when its body is an object instead
        // of a list. It must not be taken for an empty list, which would show "No payments yet".
        QTest::newRow("first load, not a list") << false << 200 << QByteArray(R"({"rows":"none"})");
        QTest::newRow("reload with rows, service down") << true << 503 << QByteArray(R"({"error":"unavailable"})");
    }
    void invoicesThatCouldNotLoad()
    {
        QFETCH(bool, hadRows);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // Replaces the invoice route with the failing answer. It is called after load() when rows
        // are to be there already and before it when they are not, and that order alone makes the
        // difference between the two kinds of row.
        const auto fail = [&] {
            m_server->route("GET", QString::fromLatin1(InvoiceStore::kPath),
                            [body, status](const Request &) { return Reply::json(body, status); });
        };
        if (hadRows) {
            QVERIFY(load());
            fail();
            QCoro::waitFor(m_invoices->load());
        } else {
            fail();
            // The usual wait would run out here, because it needs at least one invoice. The line
            // below waits for the failure instead, and asks for an error text as well, since a
            // store that has not started yet is also "not loading".
            QVERIFY(load(false));
            QTRY_VERIFY(!m_invoices->isLoading() && !m_invoices->lastError().value_or(QString()).isEmpty());
        }
        m_harness->settle();
        QQuickItem *error = find("invoices.error");
        QVERIFY(error->isVisible());
        QCOMPARE(error->property("heading").toString(), QStringLiteral("Couldn't load your invoices."));
        const QString sentence = error->property("text").toString();
        QVERIFY2(!sentence.isEmpty() && !sentence.contains(u'{'), qPrintable(sentence));
        QVERIFY(!find("invoices.empty")->isVisible());
        QVERIFY(!find("invoices.loading")->isVisible());
        // A failed reload leaves the three rows on screen under the error; a failed first load has
        // no table to show.
        QCOMPARE(find("invoices.table")->isVisible(), hadRows);
        // Turns the row's tag into part of a file name: "first load, service down" becomes
        // "first-load-service-down".
        shoot(QStringLiteral("invoices-not-loaded-") +
              QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'-').remove(u','));

        // Retry brings them.
        m_server->route("GET", QString::fromLatin1(InvoiceStore::kPath),
                        [](const Request &) { return Reply::json(kInvoices); });
        m_harness->click(find("invoices.retry"));
        QTRY_COMPARE(m_invoices->count(), 3);
        m_harness->settle();
        QVERIFY(find("invoices.table")->isVisible());
        QVERIFY(!error->isVisible());
        QVERIFY(!find("invoices.empty")->isVisible());
    }

    // The usage percent in whole numbers: 29 of 100 is 29 %, not 28.
    void usagePercentIsWhole()
    {
        m_server->route("GET", QString::fromLatin1(UsageStore::kPath), [](const Request &) {
            return Reply::json(R"({"days_until_reset":3,"credits_used":29,"message_count":1,"credits_limit":100})");
        });
        QVERIFY(load());
        // In floating point 29 / 100 * 100 comes out just under 29, so cutting off the decimals
        // would show 28. The reply has no subscription block, so the percentage can only come from
        // the 29 credits used and the limit of 100.
        QCOMPARE(text("dashboard.usage.percent"), QStringLiteral("29% used"));
    }

    // The usage tile shows its numbers as plain digits whatever the locale; only
    // the allowance note groups the limit the way the user's locale does.
    void usageNumbersByLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("noteLimit");
        QTest::newRow("en_US") << QStringLiteral("en_US") << QStringLiteral("1,500,000");
        QTest::newRow("en_IN") << QStringLiteral("en_IN") << QStringLiteral("15,00,000");
    }
    void usageNumbersByLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, noteLimit);
        // A default-constructed QLocale is the current default, kept here to be put back. The
        // guard restores it even when a check fails and returns early; the default locale belongs
        // to the whole process and would otherwise follow into later tests. It is set before
        // load(), so the screen is built under it.
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        m_server->route("GET", QString::fromLatin1(UsageStore::kPath), [](const Request &) {
            return Reply::json(
                R"({"days_until_reset":3,"credits_used":760000,"credits_limit":1500000,)"
                R"("message_count":12034,"stats":{"conversations":1200,"documents":3400,"artifacts":5600},)"
                R"("subscription": {"has_subscription": true, "subscription_remaining": 740000, "subscription_used": 760000,)"
                R"("tokens_granted": 1500000, "topup_remaining": 25000, "total_remaining": 765000,)"
                R"("percent_used": 50.7, "plan_slug": "professional", "plan_name": "Corvanta Professional"}})");
        });
        QVERIFY(load());
        QCOMPARE(text("dashboard.usage.used"), QStringLiteral("760000"));
        QCOMPARE(text("dashboard.usage.limit"), QStringLiteral("\u00B7 of 1500000"));
        QCOMPARE(text("dashboard.usage.reserve"), QStringLiteral("+25000 top-up tokens in reserve"));
        QCOMPARE(
            text("dashboard.usage.counts"),
            QStringLiteral("12034 messages \u00B7 1200 conversations \u00B7 3400 documents \u00B7 5600 artifacts"));
        // Looks for the grouped number inside the note's bold markup, so the rest of the sentence
        // may change freely. The same 1500000 must read "1,500,000" or "15,00,000" here while the
        // tile above shows it without separators.
        QVERIFY2(text("dashboard.usage.note")
                     .contains(QStringLiteral("<b>") + noteLimit + QStringLiteral(" tokens per month")),
                 qPrintable(text("dashboard.usage.note")));
        if (locale == u"en_IN")
            shoot(QStringLiteral("usage-en_IN"));
    }

    // Each count on the usage tile reads with its noun, one or many: none,
    // one and two of each.
    void usageCountsAgreeWithTheirNouns_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("shown");
        QTest::newRow("0") << 0 << "0 messages \u00B7 0 conversations \u00B7 0 documents \u00B7 0 artifacts";
        QTest::newRow("1") << 1 << "1 message \u00B7 1 conversation \u00B7 1 document \u00B7 1 artifact";
        QTest::newRow("2") << 2 << "2 messages \u00B7 2 conversations \u00B7 2 documents \u00B7 2 artifacts";
    }
    void usageCountsAgreeWithTheirNouns()
    {
        QFETCH(int, count);
        QFETCH(QString, shown);
        m_server->route("GET", QString::fromLatin1(UsageStore::kPath), [count](const Request &) {
            // One arg() call replaces all four %1 markers, since QString::arg fills each place
            // with the lowest number. credits_used stays at 10 in each row, because with the count
            // of 0 there as well load() would wait for usage that never comes.
            return Reply::json(QStringLiteral(R"({"days_until_reset":3,"credits_used":10,"credits_limit":1500,)"
                                              R"("message_count":%1,"stats":{"conversations":%1,"documents":%1,)"
                                              R"("artifacts":%1}})")
                                   .arg(count)
                                   .toUtf8());
        });
        QVERIFY(load());
        QTRY_COMPARE(text("dashboard.usage.counts"), shown);
    }

    // A refused picture shows under the greeting, for the user who chose it only.
    void pictureUploadFailureShows()
    {
        m_server->route("POST", QStringLiteral("/api/auth/profile/picture"), [](const Request &) {
            return Reply::json(R"({"error":"too_large","message":"Choose a picture under 5 MB."})", 413);
        });
        QVERIFY(load());
        QTemporaryDir dir;
        QFile picture(dir.filePath(QStringLiteral("me.png")));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.write("png");
        picture.close();
        // The upload is started on the screen's own DashboardFacts object, found by type in the
        // QML tree, which leaves out the button and the choosing of a file.
        auto *facts = m_harness->root()->findChild<DashboardFacts *>();
        QVERIFY(facts);
        facts->uploadPicture(QUrl::fromLocalFile(picture.fileName()));
        QTRY_VERIFY(find("dashboard.avatar.problem")->isVisible());
        QCOMPARE(text("dashboard.avatar.problem"), QStringLiteral("Choose a picture under 5 MB."));
        shoot(QStringLiteral("picture-error"));

        // The second user differs from the first in nothing but the id, so it is the id that must
        // decide whether the message still applies.
        UserProfile other = sampleUser();
        other.id = QStringLiteral("u-other");
        m_auth->setCurrentUser(other);
        m_harness->settle();
        QVERIFY(!find("dashboard.avatar.problem")->isVisible());
    }

    // A late load never overwrites what the user is typing.
    void billingLoadKeepsTyping()
    {
        // The reply leaves out the firm, which the user will have typed by then, and brings a new
        // GSTIN for a field nobody touched. The test can so tell a form that merges field by field
        // from one that takes or rejects the whole reply.
        m_server->route("GET", QString::fromLatin1(BillingStore::kPath), [](const Request &) {
            return Reply::json(R"({"billing_state":"Goa","gstin":"30AAACG1234A1Z5","has_seen_prompt":true})")
                .after(300);
        });
        m_server->holdDelayedReplies(true);  // the form loads once the firm is typed
        // Waiting for the stores would time out here: the billing reply is held, so that store
        // goes on loading until releaseHeld() further down.
        QVERIFY(load(false));
        replaceText(find("billing.firm"), QStringLiteral("Naik Chambers"));
        QTRY_COMPARE(m_server->heldDelays().size(), 1);
        m_server->releaseHeld();
        // Waits for the store to have the reply before looking at the form. Otherwise the typed
        // firm would still be there simply because nothing had arrived yet.
        QTRY_COMPARE(m_billing->values().billingState, std::optional<QString>(QStringLiteral("Goa")));
        m_harness->settle();
        QCOMPARE(find("billing.firm")->property("text").toString(), QStringLiteral("Naik Chambers"));
        QCOMPARE(find("billing.gstin")->property("text").toString(), QStringLiteral("30AAACG1234A1Z5"));
    }

    // Sign-out empties the forms: nothing of one user reaches the next.
    void signOutEmptiesForms()
    {
        QVERIFY(load());
        // Leaves an unsaved edit in the form. A late load has to respect such an edit, as
        // billingLoadKeepsTyping checks, but a sign-out must throw it away.
        replaceText(find("billing.firm"), QStringLiteral("Half-typed"));
        // The test makes the sign-out calls itself: the user is cleared in the auth store, and the
        // billing and usage stores are told to forget theirs. The form fields are only read
        // afterwards and must have followed the stores.
        m_server->api.advanceSignInEpoch();
        m_auth->setCurrentUser(std::nullopt);
        m_billing->forgetUser();
        m_usage->forgetUser();
        m_harness->settle();
        QCOMPARE(find("profile.firstName")->property("text").toString(), QString());
        QCOMPARE(find("billing.firm")->property("text").toString(), QString());
        QCOMPARE(find("billing.gstin")->property("text").toString(), QString());
        QVERIFY(!find("billing.save")->isEnabled());
        QCOMPARE(text("dashboard.greeting"), QStringLiteral("Welcome back, Counselor"));
    }

    // The three clicks are recorded in order by the opener set in initTestCase(). The invoice
    // number must appear in the mail link with its slashes as %2F, and the download must lead to
    // the host of the invoice's own pdf_url.
    void links()
    {
        QVERIFY(load());
        m_harness->click(find("invoices.requestRefund"));
        m_harness->click(find("invoices.seePolicy"));
        m_harness->click(find("invoices.download.subscription-CRV/2627/000007"));
        QCOMPARE(m_opened.size(), 3);
        QCOMPARE(m_opened[0].scheme(), QStringLiteral("mailto"));
        QVERIFY(m_opened[0].toEncoded().contains("CRV%2F2627%2F000007"));
        QCOMPARE(m_opened[1].toString(), QStringLiteral("https://corvanta.app/refund-and-cancellation-policy"));
        QCOMPARE(m_opened[2].host(), QStringLiteral("files.corvanta.demo"));
    }

    // Tab walks the page as the eye reads it, top to bottom and left to right,
    // and in a window shorter than the page each stop scrolls into view.
    void keyboardWalk_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<QSize>("size");
        // At 640 pixels high the page has to scroll to bring later stops into view, while at 1900,
        // the height load() uses by default, the walk is checked on a tall window. The order must
        // be the same in both.
        QTest::newRow("short, light") << "light" << QSize(1280, 640);
        QTest::newRow("short, dark") << "dark" << QSize(1280, 640);
        QTest::newRow("tall") << "light" << QSize(1280, 1900);
    }
    void keyboardWalk()
    {
        QFETCH(QString, appearance);
        QFETCH(QSize, size);
        Palette::instance()->setAppearance(appearance);
        QVERIFY(load(true, size));
        QCOMPARE(unnamedControls(m_harness->window()), QStringList());  // every control has a name
        // Tab is pressed once per pass and the loop ends when the newest stop equals the first.
        // With a single entry the two are trivially equal, hence the test for at least two. The 22
        // expected stops need 23 presses; the limit of 80 ends the loop if focus circles without
        // coming back to its start.
        QStringList stops;
        // Once round: until the first stop comes back.
        for (int i = 0; i < 80 && (stops.size() < 2 || stops.first() != stops.last()); ++i) {
            stops += m_harness->tabWalk(1);
            QVERIFY2(insideVisiblePart(m_harness->window()->activeFocusItem()), qPrintable(stops.last()));
            if (stops.last().startsWith(u"billing.gstin"))
                shoot(QStringLiteral("dashboard-focus-billing-") + appearance);
        }
        // The last entry is the first stop seen for the second time. If the limit ended the loop
        // instead, the list is far too long and the comparison below fails anyway.
        stops.removeLast();
        // Neither Save button is in the list, because with nothing changed both are disabled and
        // Tab passes them by. The comparison is exact, so a new control or a new accessible name
        // has to be entered in kDashboardStops in its place.
        QCOMPARE(stops, kDashboardStops);
        Palette::instance()->setAppearance(QStringLiteral("light"));
    }

    // PNGs of the whole page and its states, light and dark.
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
        // The error is put in the store before the screen exists, so the banner has to read the
        // current state and not wait for a change. Dismissing it must clear the store's error too,
        // which is checked after the click.
        m_sessions->setLastError(QStringLiteral("Couldn't reach the service. Check your connection."));
        QVERIFY(load());
        m_harness->click(find("profile.address.toggle"));
        m_harness->settle();
        shoot(QStringLiteral("dashboard-banner-") + appearance);
        QVERIFY(find("dashboard.banner")->property("shown").toBool());
        m_harness->click(find("errorBanner.dismiss"));
        QCOMPARE(m_sessions->lastError(), std::nullopt);

        // No subscription, no invoices yet.
        m_server->route("GET", QString::fromLatin1(UsageStore::kPath), [](const Request &) {
            return Reply::json(R"({"days_until_reset":0,"credits_used":120,"message_count":4,"credits_limit":1500})");
        });
        m_server->route("GET", QString::fromLatin1(InvoiceStore::kPath),
                        [](const Request &) { return Reply::json("[]"); });
        // A changed route has no effect until something asks again, so both stores are reloaded by
        // hand; waitFor() keeps the event loop running until each has finished. The usage reply
        // now has no subscription, and the plan card falls back to "Corvanta Beta".
        QCoro::waitFor(m_usage->refresh());
        QCoro::waitFor(m_invoices->load());
        m_harness->settle();
        QCOMPARE(text("dashboard.plan.name"), QStringLiteral("Corvanta Beta"));
        QVERIFY(find("invoices.empty")->isVisible());
        shoot(QStringLiteral("dashboard-beta-") + appearance);

        // The invoices failing.
        m_server->route("GET", QString::fromLatin1(InvoiceStore::kPath),
                        [](const Request &) { return Reply::json(R"({"error":"unavailable"})", 503); });
        QCoro::waitFor(m_invoices->load());
        m_harness->settle();
        QVERIFY(find("invoices.error")->isVisible());
        shoot(QStringLiteral("invoices-error-") + appearance);
        Palette::instance()->setAppearance(QStringLiteral("light"));
    }

private:
    // Puts up a new screen over the stores init() made, and returns false if the QML does not load
    // or the stores don't become ready in time. Callers wrap it in QVERIFY to stop there. It can
    // be called again in one test to reopen the screen; those tests reset m_harness first, so that
    // the old screen is gone before the new one is built.
    bool load(bool waitForStores = true, QSize size = {1280, 1900})
    {
        m_harness = std::make_unique<QmlHarness>();
        installDashboardBilling(m_harness->engine());
        // The screen gets plain pointers and the unique_ptr members keep ownership, so the harness
        // must be destroyed before the stores, as cleanup() does.
        const QVariantMap properties{
            {QStringLiteral("auth"), QVariant::fromValue(m_auth.get())},
            {QStringLiteral("usage"), QVariant::fromValue(m_usage.get())},
            {QStringLiteral("sessionList"), QVariant::fromValue(m_sessions.get())},
            {QStringLiteral("billing"), QVariant::fromValue(m_billing.get())},
            {QStringLiteral("invoices"), QVariant::fromValue(m_invoices.get())},
        };
        if (!m_harness->loadSource("import Corvanta.DashboardBilling\nDashboardView {}\n", properties, size)) {
            qWarning("%s", qPrintable(m_harness->errors()));
            return false;
        }
        // "Not loading" is also true before a load has begun, so the wait asks for results as
        // well: some credits used and at least one invoice. A test whose replies are held, fail or
        // contain neither has to pass false and do its own waiting.
        if (waitForStores) {
            if (!QTest::qWaitFor([this] {
                    return !m_usage->isLoading() && m_usage->values().creditsUsed > 0 && !m_billing->isLoading() &&
                           !m_invoices->isLoading() && m_invoices->count() > 0;
                }))
                return false;
        }
        m_harness->settle();
        return true;
    }

    // How many recent conversations the card lists.
    int shownRecentChats() const
    {
        int shown = 0;
        for (int i = 1; i <= 12; ++i) {
            QQuickItem *row = m_harness->find(QStringLiteral("dashboard.recentChat.s%1").arg(i));
            // A row counts only if it exists and is visible, so the result is right whether the
            // card leaves out the folded rows or merely hides them. The loop's 12 matches the
            // number of sessions init() puts in the store.
            shown += row && row->isVisible() ? 1 : 0;
        }
        return shown;
    }

    QQuickItem *find(const char *name) const { return m_harness->find(QString::fromLatin1(name)); }
    // A missing item gives a text such as "<missing dashboard.greeting>", so a comparison fails
    // with the name in its message instead of crashing on a null pointer.
    QString text(const char *name) const
    {
        QQuickItem *item = find(name);
        return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
    }

    // Selects all of a field's text and types the replacement, as a person would.
    void replaceText(QQuickItem *field, const QString &value)
    {
        // Goes through real clicks and keys, so that validation, upper-casing and length limits
        // act as they do for a user. An empty value leaves the field cleared. A failed check in
        // here returns from this helper only: the test is marked as failed, but its next line
        // still runs.
        QVERIFY(field);
        m_harness->click(field);
        m_harness->key(Qt::Key_A, Qt::ControlModifier);
        m_harness->key(Qt::Key_Backspace);
        if (!value.isEmpty())
            m_harness->type(value);
        m_harness->settle();
    }

    void shoot(const QString &name)
    {
        // The window's own background, as the application draws it under every screen.
        m_harness->window()->setColor(Palette::instance()->surface());
        m_harness->settle();
        // An empty result from screenshot() fails the check, so a picture that could not be made
        // is noticed.
        QVERIFY(!m_harness->screenshot(name).isEmpty());
    }

    // Members are destroyed in reverse order of declaration, so the service and the clock stand
    // before the stores that point at them, and the harness after the stores it shows. Keep that
    // order when adding a member.
    std::unique_ptr<StandinFixture> m_server;
    // Moves only through advance(). It is not renewed in init() and keeps its time from test to
    // test, so tests work with differences and not with absolute times.
    TimerClock m_clock{TimerClock::Manual};  // the forms' "Saved"
    std::unique_ptr<AuthStore> m_auth;

    // "Saved" stays two seconds on the forms' clock, then goes.
    void savedShowsForTwoSeconds(const char *name)
    {
        // Call it before the clock has moved since the save, as the full two seconds are measured
        // from here. At 1999 ms the word must still be there and one millisecond later it must be
        // gone, so a shorter or longer time fails on one side or the other.
        QCOMPARE(text(name), QStringLiteral("Saved"));
        m_clock.advance(std::chrono::milliseconds(1999));
        QCOMPARE(text(name), QStringLiteral("Saved"));
        m_clock.advance(std::chrono::milliseconds(1));
        QCOMPARE(text(name), QString());
    }
    std::unique_ptr<UsageStore> m_usage;
    std::unique_ptr<SessionListStore> m_sessions;
    std::unique_ptr<BillingStore> m_billing;
    std::unique_ptr<InvoiceStore> m_invoices;
    std::unique_ptr<QmlHarness> m_harness;
    // The URLs the screen asked to open, in the order of the clicks; filled by the opener from
    // initTestCase() and emptied before each test.
    QList<QUrl> m_opened;
};

// The application object is made before the test object and outlives it, as fonts, windows and the
// QML engine need it. The exit code is what qExec() returns, which is zero only when no test
// failed.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    DashboardViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dashboardview.moc"
