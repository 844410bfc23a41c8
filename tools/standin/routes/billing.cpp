// Usage on the plan, invoices, billing details.
#include "demoservice.h"
#include "demostate.h"

#include <QDate>

namespace demo {

// Answers for usage, invoices and billing details from data loaded at the start. Dates are worked
// out from today at each request, so the account looks current whenever it runs. Credits stay as
// loaded, while the counts of messages, conversations and documents follow what the other areas
// change in State. Billing details are the one thing that can be edited here, and the edits last
// until the process ends.
void billing(State &demo)
{
    const QJsonObject data = demo.load(QStringLiteral("billing"));
    const QJsonObject usage = data.value("usage").toObject();
    const QJsonArray invoices = data.value("invoices").toArray();
    QStringList invoiceLines;
    for (const QJsonValue &line : data.value("invoice_lines").toArray())
        invoiceLines.append(line.toString());
    // Shared between the GET and PATCH handlers below; the other data is captured by value because
    // no handler changes it.
    const auto details = std::make_shared<QJsonObject>(data.value("billing").toObject());

    demo.routeSignedIn("GET", QStringLiteral("/api/account/usage"), [&demo, usage](const Request &) {
        const QDate today = QDate::currentDate();
        const QDate start(today.year(), today.month(), 1);
        // The last day of the current month. On 10 April the period is 1 to 30 April and
        // days_until_reset is 20 + 1 = 21, which lands on 1 May; on the last day it is 1.
        const QDate end = start.addMonths(1).addDays(-1);
        const qint64 granted = usage.value("credits_limit").toInteger();
        const qint64 used = usage.value("credits_used").toInteger();
        const qint64 topup = usage.value("topup_remaining").toInteger();
        // Taken from the data, not computed, so it must be edited along with the credits. The
        // remainders are computed: a limit of 1000 with 400 used and a top-up of 50 leaves 600,
        // and 650 in total.
        const QJsonValue percent = usage.value("percent_used");
        return json(QJsonObject{
            {"period_start", start.toString(Qt::ISODate)},
            {"period_end", end.toString(Qt::ISODate)},
            {"days_until_reset", today.daysTo(end) + 1},
            {"credits_used", used},
            {"credits_limit", granted},
            {"percent_used", percent},
            {"message_count", usage.value("messages_before_demo").toInt() + demo.turnSerial},
            {"stats", QJsonObject{{"conversations", demo.sessions.size()},
                                  {"documents", demo.vault.size()},
                                  {"artifacts", usage.value("artifacts")}}},
            {"subscription", QJsonObject{{"has_subscription", true},
                                         {"subscription_remaining", granted - used},
                                         {"subscription_used", used},
                                         {"tokens_granted", granted},
                                         {"topup_remaining", topup},
                                         {"total_remaining", granted - used + topup},
                                         {"percent_used", percent},
                                         {"plan_slug", usage.value("plan_slug")},
                                         {"plan_name", usage.value("plan_name")}}},
        });
    });

    demo.routeSignedIn("GET", QStringLiteral("/api/account/invoices"), [&demo, invoices](const Request &r) {
        const QDate today = QDate::currentDate();
        // A limit that is not a number reads as 0, and 0 or less gives an empty list, since the
        // loop stops before its first row.
        const int limit = r.hasQuery("limit") ? r.queryValue("limit").toInt() : 50;
        QJsonArray rows;
        for (const QJsonValue &value : invoices) {
            if (rows.size() >= limit)
                break;
            QJsonObject invoice = value.toObject();
            // take() also removes months_ago, which is there only to work out the date and should
            // not reach the client. In February a value of 3 gives 1 November of the year before.
            const int monthsAgo = invoice.take("months_ago").toInt();
            const QString number = invoice.value("invoice_number").toString();
            invoice.insert("invoice_date",
                           QDate(today.year(), today.month(), 1).addMonths(-monthsAgo).toString(Qt::ISODate));
            // Slashes in an invoice number would split the address into more path segments, so
            // "A/7" becomes "A-7.pdf". replace() changes the string in place, hence the copy of
            // number.
            invoice.insert("pdf_url",
                           demo.url(QStringLiteral("/media/invoices/") + QString(number).replace(u'/', u'-') + ".pdf"));
            rows.append(invoice);
        }
        return json(rows);
    });

    demo.route("GET", QStringLiteral("/media/invoices/:name"), [invoiceLines](const Request &r) {
        // The title comes from the address and the lines are the same for every invoice, so no
        // lookup is made and an unknown name gets a PDF too.
        return Reply::raw(DemoService::samplePdf(QStringLiteral("Tax invoice ") + r.params.value("name"), invoiceLines),
                          "application/pdf");
    });

    demo.routeSignedIn("GET", QStringLiteral("/api/account/billing-details"),
                       [details](const Request &) { return json(*details); });

    demo.routeSignedIn("PATCH", QStringLiteral("/api/account/billing-details"), [details](const Request &r) {
        const QJsonObject patch = r.json().object();
        const QString gstin = patch.value("gstin").toString();
        // Checked before anything is stored, so a refused patch changes nothing. An absent or
        // empty gstin passes, which lets the client clear it with an empty string.
        if (!gstin.isEmpty() && gstin.size() != 15)
            return error(422, "invalid_gstin", "A GSTIN has 15 characters");
        // Only these keys are taken, and only as text; a null is ignored here, whereas in the
        // profile patch it removes the field.
        for (const char *key : {"billing_state", "gstin", "firm_or_chambers"})
            if (patch.value(key).isString())
                details->insert(key, patch.value(key));
        // Set by every accepted patch, even an empty one, so the client can record that the prompt
        // was seen without filling anything in.
        details->insert("has_seen_prompt", true);
        return json(*details);
    });
}

}  // namespace demo
