#include "apiclient.h"
#include "billingstore.h"
#include "demoservice.h"
#include "endpoints.h"
#include "eventtransformer.h"
#include "invoicestore.h"
#include "landed.h"
#include "referralstore.h"
#include "standinfixture.h"
#include "usagestore.h"

#include <QCoroTask>
#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(BillingDetailsPatch)

using standin::Reply;
using standin::Request;

namespace {

const QString kUsage = QString::fromLatin1(UsageStore::kPath);
const QString kBilling = QString::fromLatin1(BillingStore::kPath);
const QString kInvoices = QString::fromLatin1(InvoiceStore::kPath);

const QByteArray kFullUsage =
    R"({)"
    R"("period_start": "2026-04-01", "period_end": "2026-04-30", "days_until_reset": 12,)"
    R"("credits_used": 976, "credits_limit": 1500, "percent_used": 65.1, "message_count": 34,)"
    R"("stats": {"conversations": 30, "documents": 12, "artifacts": 8},)"
    R"("subscription": {"has_subscription": true, "subscription_remaining": 524, "subscription_used": 1476,)"
    R"("tokens_granted": 2000, "topup_remaining": 351, "total_remaining": 875, "percent_used": 73.8,)"
    R"("plan_slug": "professional", "plan_name": "Corvanta Professional"})"
    R"(})";

QByteArray invoiceJson(const char *kind, const char *number, qint64 amount, const char *extra = "")
{
    return QStringLiteral(R"({"kind":"%1","invoice_number":"%2","invoice_date":"2026-04-29","description":"Plan",)"
                          R"("amount_inr":%3,"status":"paid"%4})")
        .arg(QString::fromLatin1(kind), QString::fromLatin1(number), QString::number(amount),
             QString::fromLatin1(extra))
        .toUtf8();
}

}  // namespace

class DashboardStoresTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        qunsetenv("CORVANTA_DEV_BYPASS_AUTH");
        m_server = std::make_unique<StandinFixture>(std::nullopt);
        m_transformer = std::make_unique<EventTransformer>();
        m_usage = std::make_unique<UsageStore>(&m_server->api, m_transformer.get());
        m_billing = std::make_unique<BillingStore>(&m_server->api);
        m_invoices = std::make_unique<InvoiceStore>(&m_server->api);
    }

    void cleanup()
    {
        m_invoices.reset();
        m_billing.reset();
        m_usage.reset();
        m_transformer.reset();
        m_server.reset();
        qunsetenv("CORVANTA_DEV_BYPASS_AUTH");
    }

    // ---- Usage ------------------------------------------------------------

    void usageDecodes()
    {
        m_server->route("GET", kUsage, [](const Request &) { return Reply::json(kFullUsage); });
        QCoro::waitFor(m_usage->refresh());
        const UsageValues &v = m_usage->values();
        QCOMPARE(v.creditsUsed, 976);
        QCOMPARE(v.creditsLimit, std::optional<qint64>(1500));
        QCOMPARE(v.percentUsed, std::optional<double>(65.1));  // the top-level figure, not the block's
        QCOMPARE(v.periodEnd, std::optional<QDate>(QDate(2026, 4, 30)));
        QCOMPARE(v.conversations, 30);
        QCOMPARE(v.planSlug, std::optional<QString>(QStringLiteral("professional")));
        QCOMPARE(v.tokensGranted, 2000);
        QCOMPARE(v.totalRemaining, 875);
        QVERIFY(!m_usage->isLoading());
        QCOMPARE(m_usage->lastError(), std::nullopt);
        const auto requests = m_server->requestsTo(kUsage);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].method, QByteArray("GET"));
        QVERIFY(requests[0].query.isEmpty());
    }

    // Missing blocks give the values after creation; a bad block fails the whole reply.
    void usageReplies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<bool>("hasSubscription");
        QTest::addColumn<qint64>("conversations");
        QTest::addColumn<QVariant>("limit");
        QTest::addColumn<bool>("periodEnd");
        QTest::addColumn<QString>("errorStarts");
        QTest::newRow("no subscription block")
            << QByteArray(R"({"days_until_reset":3,"credits_used":5,"message_count":1,"credits_limit":100,)"
                          R"("stats":{"conversations":2,"documents":0,"artifacts":0}})")
            << true << false << qint64(2) << QVariant(qint64(100)) << false << "";
        QTest::newRow("no stats block, null limit, unparsable end")
            << QByteArray(R"({"days_until_reset":3,"credits_used":5,"message_count":1,"credits_limit":null,)"
                          R"("period_end":"soon"})")
            << true << false << qint64(0) << QVariant() << false << "";
        QTest::newRow("subscription block without percent_used")
            << QByteArray(R"({"days_until_reset":3,"credits_used":5,"message_count":1,"subscription":)"
                          R"({"has_subscription":true,"subscription_remaining":1,"subscription_used":1,)"
                          R"("tokens_granted":1,"topup_remaining":0,"total_remaining":1}})")
            << false << true << qint64(30) << QVariant(qint64(1500)) << true << "Decoding failed: ";
        QTest::newRow("required key missing") << QByteArray(R"({"credits_used":5,"message_count":1})") << false << true
                                              << qint64(30) << QVariant(qint64(1500)) << true << "Decoding failed: ";
        QTest::newRow("empty body") << QByteArray() << false << true << qint64(30) << QVariant(qint64(1500)) << true
                                    << "No data returned";
    }
    void usageReplies()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, applied);
        QFETCH(bool, hasSubscription);
        QFETCH(qint64, conversations);
        QFETCH(QVariant, limit);
        QFETCH(bool, periodEnd);
        QFETCH(QString, errorStarts);
        // First a full reply, so a failure can be seen to keep it.
        QByteArray current = kFullUsage;
        m_server->route("GET", kUsage, [&](const Request &) {
            return current.isEmpty() ? Reply::raw({}, "application/json") : Reply::json(current);
        });
        QCoro::waitFor(m_usage->refresh());
        current = body;
        QSignalSpy errors(m_usage.get(), &UsageStore::lastErrorChanged);
        QCoro::waitFor(m_usage->refresh());

        const UsageValues &v = m_usage->values();
        QCOMPARE(v.hasSubscription, hasSubscription);
        QCOMPARE(v.conversations, conversations);
        QCOMPARE(v.creditsLimit.has_value(), limit.isValid());
        if (limit.isValid())
            QCOMPARE(*v.creditsLimit, limit.toLongLong());
        QCOMPARE(v.periodEnd.has_value(), periodEnd);
        if (applied) {
            QCOMPARE(v.creditsUsed, 5);
            QCOMPARE(v.planName, std::nullopt);
            QCOMPARE(v.totalRemaining, 0);
            QCOMPARE(m_usage->lastError(), std::nullopt);
        } else {
            QCOMPARE(v.creditsUsed, 976);
            QVERIFY2(m_usage->lastError().value_or(QString()).startsWith(errorStarts),
                     qPrintable(m_usage->lastError().value_or(QString())));
        }
        QVERIFY(!m_usage->isLoading());
    }

    // A final answer or a token warning starts exactly one refresh; nothing else does.
    void usageRefreshesOncePerEvent_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<int>("refreshes");
        QTest::newRow("token warning") << "token_warning" << QJsonObject() << 1;
        QTest::newRow("final answer") << "message" << QJsonObject{{"content", "Done."}} << 1;
        QTest::newRow("streamed part") << "message" << QJsonObject{{"content", "Do"}, {"delta", true}} << 0;
        QTest::newRow("referrals") << "briefcase_tier_completed" << QJsonObject() << 0;
        QTest::newRow("thinking") << "thinking" << QJsonObject{{"message", "…"}} << 0;
    }
    void usageRefreshesOncePerEvent()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, data);
        QFETCH(int, refreshes);
        QVERIFY(!m_usage->subscription().isNull());
        m_server->route("GET", kUsage, [](const Request &) { return Reply::json(kFullUsage); });
        testing::ReplyCounter replies(&m_server->api);
        m_transformer->handle(SSEEvent{.type = type, .sessionID = QStringLiteral("s1"), .data = data});
        QVERIFY(testing::drainPostedEvents());  // the refresh it queues is sent by now
        QCOMPARE(replies.sent(), refreshes);
        QVERIFY(replies.waitFor(refreshes));
        QCOMPARE(m_server->requestsTo(kUsage).size(), qsizetype(refreshes));
    }

    void usageNotifiesOnlyOnChange()
    {
        m_server->route("GET", kUsage, [](const Request &) { return Reply::json(kFullUsage); });
        QSignalSpy changed(m_usage.get(), &UsageStore::valuesChanged);
        QCoro::waitFor(m_usage->refresh());
        QCoro::waitFor(m_usage->refresh());
        QCOMPARE(changed.size(), 1);
    }

    // ---- Billing ----------------------------------------------------------

    void billingLoads()
    {
        m_server->route("GET", kBilling, [](const Request &) {
            return Reply::json(R"({"billing_state":"Goa","gstin":null,"has_seen_prompt":true})");
        });
        QCoro::waitFor(m_billing->load());
        QCOMPARE(m_billing->values().billingState, std::optional<QString>(QStringLiteral("Goa")));
        QCOMPARE(m_billing->values().gstin, std::nullopt);
        QCOMPARE(m_billing->values().firmOrChambers, std::nullopt);
        QVERIFY(m_billing->hasSeenPrompt());

        // Without has_seen_prompt the reply fails as a whole and the details stay.
        m_server->route("GET", kBilling, [](const Request &) { return Reply::json(R"({"billing_state":"Assam"})"); });
        QCoro::waitFor(m_billing->load());
        QCOMPARE(m_billing->values().billingState, std::optional<QString>(QStringLiteral("Goa")));
        QVERIFY(m_billing->lastError().value_or(QString()).startsWith(QStringLiteral("Decoding failed: ")));
    }

    // The body carries exactly the fields the patch names: a value, or null to clear.
    void billingPatchBodies_data()
    {
        QTest::addColumn<BillingDetailsPatch>("patch");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("saved");
        QTest::newRow("nothing") << BillingDetailsPatch{} << QByteArray("{}")
                                 << QByteArray(R"({"gstin":"X","has_seen_prompt":true})") << true;
        QTest::newRow("one value") << BillingDetailsPatch{.firmOrChambers = QStringLiteral("Rao & Co")}
                                   << QByteArray(R"({"firm_or_chambers":"Rao & Co"})")
                                   << QByteArray(
                                          R"({"firm_or_chambers":"Rao & Co","gstin":"X","has_seen_prompt":true})")
                                   << true;
        QTest::newRow("cleared GSTIN is null")
            << BillingDetailsPatch{.gstin = std::optional<QString>()} << QByteArray(R"({"gstin":null})")
            << QByteArray(R"({"gstin":null,"has_seen_prompt":true})") << true;
        QTest::newRow("the service kept the old GSTIN")
            << BillingDetailsPatch{.gstin = std::optional<QString>()} << QByteArray(R"({"gstin":null})")
            << QByteArray(R"({"gstin":"27AAPFU0939F1ZV","has_seen_prompt":true})") << false;
        QTest::newRow("the service changed the state")
            << BillingDetailsPatch{.billingState = QStringLiteral("Goa")} << QByteArray(R"({"billing_state":"Goa"})")
            << QByteArray(R"({"billing_state":"Assam","has_seen_prompt":true})") << false;
    }
    void billingPatchBodies()
    {
        QFETCH(BillingDetailsPatch, patch);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, reply);
        QFETCH(bool, saved);
        m_server->route("PATCH", kBilling, [&](const Request &) { return Reply::json(reply); });
        const bool ok = QCoro::waitFor(m_billing->save(patch));
        QCOMPARE(ok, saved);
        QCOMPARE(m_billing->lastSaveSucceeded(), saved);
        QCOMPARE(m_billing->lastError().has_value(), !saved);
        const auto requests = m_server->requestsTo(kBilling);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].method, QByteArray("PATCH"));
        QCOMPARE(QJsonDocument::fromJson(requests[0].body), QJsonDocument::fromJson(body));
        // The store holds the service's values either way.
        QCOMPARE(m_billing->values().gstin, json::decodeBytes<BillingDetailsResponse>(reply).gstin);
    }

    void billingFailedSaveKeepsDetails()
    {
        m_server->route("GET", kBilling, [](const Request &) {
            return Reply::json(R"({"billing_state":"Goa","has_seen_prompt":false})");
        });
        QCoro::waitFor(m_billing->load());
        m_server->route("PATCH", kBilling, [](const Request &) { return Reply::json(R"({"error":"x"})", 500); });
        QVERIFY(!QCoro::waitFor(m_billing->save(BillingDetailsPatch{.billingState = QStringLiteral("Assam")})));
        QCOMPARE(m_billing->values().billingState, std::optional<QString>(QStringLiteral("Goa")));
        QVERIFY(m_billing->lastError().value_or(QString()).startsWith(QStringLiteral("HTTP 500")));
        QVERIFY(!m_billing->lastSaveSucceeded());
        QVERIFY(!m_billing->isSaving());
    }

    // ---- Invoices ---------------------------------------------------------

    void invoicesLoad()
    {
        const QByteArray body = "[" + invoiceJson("refund", "R-1", -1180) + "," +
                                invoiceJson("subscription", "CRV/2", 2360, ",\"pdf_url\":null") + "," +
                                invoiceJson("subscription", "CRV/1", 2360, ",\"pdf_url\":\"https://f.example/1.pdf\"") +
                                "]";
        m_server->route("GET", kInvoices, [&](const Request &) { return Reply::json(body); });
        QCoro::waitFor(m_invoices->load());
        QCOMPARE(m_invoices->count(), 3);
        QCOMPARE(m_invoices->latestPayment()->invoiceNumber, QStringLiteral("CRV/2"));
        QCOMPARE(m_invoices->rowList()[1].pdfUrl, std::nullopt);
        const auto requests = m_server->requestsTo(kInvoices);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].query, (QList<QPair<QString, QString>>{{"limit", "50"}}));

        // The same list again tells nobody.
        QSignalSpy changed(m_invoices.get(), &InvoiceStore::rowsChanged);
        QCoro::waitFor(m_invoices->load());
        QCOMPARE(changed.size(), 0);

        const InvoiceLine refund = InvoiceStore::rowView(m_invoices->rowList()[0]);
        QCOMPARE(refund.amountText, QStringLiteral("\u2212\u20B91,180"));
        QCOMPARE(refund.negative, true);
        QCOMPARE(refund.document, QStringLiteral("none"));
        QCOMPARE(InvoiceStore::rowView(m_invoices->rowList()[1]).document, QStringLiteral("generating"));
        QCOMPARE(InvoiceStore::rowView(m_invoices->rowList()[2]).document, QStringLiteral("download"));
    }

    // One malformed row fails the whole reply; the earlier rows stay.
    void invoicesOneBadRowFailsAll()
    {
        m_server->route("GET", kInvoices, [](const Request &) {
            return Reply::json("[" + invoiceJson("subscription", "CRV/1", 2360) + "]");
        });
        QCoro::waitFor(m_invoices->load());
        m_server->route("GET", kInvoices, [](const Request &) {
            return Reply::json("[" + invoiceJson("subscription", "CRV/2", 2360) +
                               ",{\"kind\":\"subscription\",\"invoice_date\":\"2026-04-29\",\"description\":\"x\","
                               R"("amount_inr":1,"status":"paid"}])");
        });
        QCoro::waitFor(m_invoices->load());
        QCOMPARE(m_invoices->count(), 1);
        QCOMPARE(m_invoices->rowList()[0].invoiceNumber, QStringLiteral("CRV/1"));
        QVERIFY(m_invoices->lastError().value_or(QString()).startsWith(QStringLiteral("Decoding failed: ")));

        m_server->route("GET", kInvoices, [](const Request &) { return Reply::json("[]"); });
        QCoro::waitFor(m_invoices->load());
        QCOMPARE(m_invoices->count(), 0);
        QCOMPARE(m_invoices->lastError(), std::nullopt);
    }

    // An invoice link that is not https (or http to loopback) counts as absent.
    void invoiceLinksMustBeSafe()
    {
        InvoiceRow row = InvoiceStore::sampleInvoice();
        row.pdfUrl = QStringLiteral("http://files.example.com/1.pdf");
        QCOMPARE(InvoiceStore::rowView(row).document, QStringLiteral("generating"));
        row.pdfUrl = QStringLiteral("javascript:alert(1)");
        QCOMPARE(InvoiceStore::rowView(row).documentUrl, QUrl());
    }

    // ---- Developer mode and sign-out --------------------------------------

    void developerModeSendsNothing()
    {
        qputenv("CORVANTA_DEV_BYPASS_AUTH", "1");
        testing::ReplyCounter replies(&m_server->api);
        QCoro::waitFor(m_usage->refresh());
        QCoro::waitFor(m_usage->refresh());
        QCoro::waitFor(m_billing->load());
        QCoro::waitFor(m_invoices->load());
        QVERIFY(QCoro::waitFor(m_billing->save(BillingDetailsPatch{.gstin = QStringLiteral("27AAPFU0939F1ZV")})));
        QVERIFY(testing::drainPostedEvents());
        QCOMPARE(replies.sent(), 0);
        QVERIFY(m_server->requests().isEmpty());

        QCOMPARE(m_usage->values().creditsUsed, 976);
        QCOMPARE(m_usage->values().planName, std::optional<QString>(QStringLiteral("Corvanta Professional")));
        QCOMPARE(m_usage->values().periodEnd, std::optional<QDate>(QDate::currentDate().addDays(23)));
        QCOMPARE(m_usage->values().totalRemaining, 0);  // not written in this mode
        QVERIFY(!m_usage->isLoading());
        QCOMPARE(m_billing->values().billingState, std::optional<QString>(QStringLiteral("Maharashtra")));
        QCOMPARE(m_billing->values().gstin, std::optional<QString>(QStringLiteral("27AAPFU0939F1ZV")));
        QVERIFY(m_billing->hasSeenPrompt());
        QCOMPARE(m_invoices->rowList(), QList<InvoiceRow>{InvoiceStore::sampleInvoice()});
    }

    // Sign-out empties every store, and a reply still in flight lands nowhere.
    void signOutEmptiesAndDropsLateReplies()
    {
        m_server->route("GET", kUsage, [](const Request &) { return Reply::json(kFullUsage); });
        m_server->route("GET", kBilling, [](const Request &) {
            return Reply::json(R"({"billing_state":"Goa","gstin":"27AAPFU0939F1ZV","firm_or_chambers":"Rao",)"
                               R"("has_seen_prompt":true})");
        });
        m_server->route("GET", kInvoices, [](const Request &) {
            return Reply::json("[" + invoiceJson("subscription", "CRV/1", 1) + "]");
        });
        QCoro::waitFor(m_usage->refresh());
        QCoro::waitFor(m_billing->load());
        QCoro::waitFor(m_invoices->load());
        QSignalSpy billingReset(m_billing.get(), &BillingStore::wasReset);

        // Replies that arrive after the sign-out.
        m_server->route("GET", kUsage, [](const Request &) { return Reply::json(kFullUsage).after(150); });
        m_server->route("GET", kBilling, [](const Request &) {
            return Reply::json(R"({"billing_state":"Goa","has_seen_prompt":true})").after(150);
        });
        m_server->route("GET", kInvoices, [](const Request &) {
            return Reply::json("[" + invoiceJson("subscription", "CRV/1", 1) + "]").after(150);
        });
        testing::ReplyCounter replies(&m_server->api);
        m_server->holdDelayedReplies(true);  // they come when the test lets them
        m_usage->refresh();
        m_billing->load();
        m_invoices->load();
        QTRY_COMPARE(m_server->heldDelays().size(), 3);  // on their way

        m_server->api.advanceSignInEpoch();
        m_usage->forgetUser();
        m_billing->forgetUser();
        m_invoices->forgetUser();
        QCOMPARE(billingReset.size(), 1);
        m_server->releaseHeld();
        QVERIFY(replies.waitFor(3));  // the three late replies have landed

        QCOMPARE(m_usage->values(), UsageValues{});
        QVERIFY(!m_usage->isLoading());
        QCOMPARE(m_billing->values(), dashboard::BillingValues{});
        QVERIFY(!m_billing->isLoading());
        QCOMPARE(m_invoices->count(), 0);
        QVERIFY(!m_invoices->isLoading());
    }

    // The demo account the stand-in serves fills every store: a plan, usage,
    // billing details, a payment and a refund, and a referral summary.
    void demoAccount()
    {
        DemoService demo(m_server.get(), QDir(QStringLiteral(CORVANTA_STANDIN_SCRIPTS)));
        const LoginRequest body{.email = DemoService::kEmail, .password = DemoService::kPassword};
        const LoginResponse login = QCoro::waitFor(Endpoints::login(m_server->api, body));
        m_server->tokens = AuthTokens{login.accessToken, login.refreshToken, login.csrfToken};

        QCoro::waitFor(m_usage->refresh());
        QCOMPARE(m_usage->lastError(), std::nullopt);
        QVERIFY(m_usage->values().hasSubscription);
        QVERIFY(dashboard::pricing(m_usage->values().planSlug).has_value());
        QVERIFY(m_usage->values().periodEnd.has_value());

        QCoro::waitFor(m_invoices->load());
        QCOMPARE(m_invoices->lastError(), std::nullopt);
        const QList<InvoiceRow> &rows = m_invoices->rowList();
        QVERIFY(std::any_of(rows.begin(), rows.end(), [](const InvoiceRow &r) { return r.kind == u"refund"; }));
        QVERIFY(m_invoices->latestPayment().has_value());
        QVERIFY(dashboard::safeRemoteUrl(m_invoices->latestPayment()->pdfUrl).has_value());

        QCoro::waitFor(m_billing->load());
        QVERIFY(m_billing->values().gstin.has_value());
        // A GSTIN the service refuses: its own sentence, never its JSON body.
        QVERIFY(!QCoro::waitFor(m_billing->save(BillingDetailsPatch{.gstin = QStringLiteral("29AAB")})));
        QCOMPARE(m_billing->lastError(), std::optional<QString>(QStringLiteral("A GSTIN has 15 characters")));
        // Emptying the GSTIN clears it on the service.
        QVERIFY(QCoro::waitFor(m_billing->save(BillingDetailsPatch{.gstin = std::optional<QString>()})));
        QCOMPARE(m_billing->values().gstin, std::nullopt);
        QVERIFY(m_billing->values().firmOrChambers.has_value());

        ReferralStore referrals(&m_server->api, m_transformer.get());
        QCoro::waitFor(referrals.load());
        QVERIFY(referrals.summary().has_value());
        QVERIFY(referrals.summary()->code.value_or(QString()).startsWith(QStringLiteral("VARO-")));
        QVERIFY(!referrals.summary()->hasReferrer);
    }

private:
    std::unique_ptr<StandinFixture> m_server;
    std::unique_ptr<EventTransformer> m_transformer;
    std::unique_ptr<UsageStore> m_usage;
    std::unique_ptr<BillingStore> m_billing;
    std::unique_ptr<InvoiceStore> m_invoices;
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    DashboardStoresTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dashboardstores.moc"
