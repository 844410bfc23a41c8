#include "invoicestore.h"

#include "apiclient.h"
#include "dashboardtext.h"
#include "devauth.h"
#include "endpoints.h"
#include "linkopener.h"
#include "outcome.h"
#include "userdata.h"

#include <QColor>
#include <QPointer>

#include <QVariantMap>
#include <utility>

InvoiceStore::InvoiceStore(APIClient *api, QObject *parent) : QObject(parent), m_api(api)
{
    UserData::enroll(this);
}

InvoiceRow InvoiceStore::sampleInvoice()
{
    return InvoiceRow{
        .kind = QStringLiteral("subscription"),
        .invoiceNumber = QStringLiteral("CRV/2627/000001"),
        .invoiceDate = QStringLiteral("2026-04-29"),
        .description = QStringLiteral("Professional plan \u2014 monthly"),
        .amountInr = 2360,
        .status = QStringLiteral("paid"),
        .pdfUrl = std::nullopt,
    };
}

InvoiceLine InvoiceStore::rowView(const InvoiceRow &row)
{
    const dashboard::StatusBadge badge = dashboard::invoiceStatusBadge(row.kind, row.status);
    const std::optional<QUrl> document = dashboard::safeRemoteUrl(row.pdfUrl);
    const QString documentState = document                ? QStringLiteral("download")
                                  : row.kind != u"refund" ? QStringLiteral("generating")
                                                          : QStringLiteral("none");
    return InvoiceLine{
        .id = row.id(),
        .dateText = dashboard::invoiceDateText(row.invoiceDate),
        .description = row.description,
        .number = row.invoiceNumber,
        .amountText = dashboard::rupeeAmountText(row.amountInr),
        .negative = row.amountInr < 0,
        .badgeLabel = badge.label,
        .badgeForeground = badge.foreground,
        .badgeBackground = badge.background,
        .documentUrl = document.value_or(QUrl()),
        .document = documentState,
    };
}

std::optional<InvoiceRow> InvoiceStore::latestPayment() const
{
    return dashboard::latestPayment(m_rows);
}

QUrl InvoiceStore::refundRequestMail() const
{
    return dashboard::refundRequestMail(latestPayment());
}

void InvoiceStore::openRefundPolicy() const
{
    LinkOpener::instance()->openUrl(dashboard::websitePage(QStringLiteral("/refund-and-cancellation-policy")));
}

QCoro::Task<> InvoiceStore::load()
{
    if (isDevAuthBypassEnabled()) {
        setRows({sampleInvoice()});
        co_return;
    }
    setLoading(true);
    setLastError(std::nullopt);

    const auto done = co_await outcomeOf(*m_api, this, Endpoints::invoices(*m_api));
    if (!done.current)
        co_return;
    if (done.reply)
        setRows(*done.reply);
    else
        setLastError(done.failure);
    setLoading(false);
}

void InvoiceStore::setRows(const QList<InvoiceRow> &rows)
{
    if (!std::exchange(m_listed, true))
        Q_EMIT listedChanged();
    if (m_rows == rows)
        return;
    m_rows = rows;
    Q_EMIT rowsChanged();
}

void InvoiceStore::forgetUser()
{
    setRows({});
    setLoading(false);
    setLastError(std::nullopt);
    if (std::exchange(m_listed, false))
        Q_EMIT listedChanged();
}

void InvoiceStore::setLoading(bool value)
{
    if (m_isLoading == value)
        return;
    m_isLoading = value;
    Q_EMIT isLoadingChanged();
}

void InvoiceStore::setLastError(const std::optional<QString> &error)
{
    if (m_lastError == error)
        return;
    m_lastError = error;
    Q_EMIT lastErrorChanged();
}

QVariantList InvoiceStore::rowViews() const
{
    QVariantList out;
    out.reserve(m_rows.size());
    for (const InvoiceRow &row : m_rows)
        out.append(QVariant::fromValue(rowView(row)));
    return out;
}
