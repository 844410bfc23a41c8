#pragma once

// InvoiceStore: the account's payments and refunds in the service's order, from
// GET /api/account/invoices?limit=50. The invoices card loads it when it comes
// on screen and on "Retry". In the developer sign-in mode it serves one sample
// invoice and sends nothing. forgetUser() empties it at sign-out.

#include "wiretypes.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include <optional>

class APIClient;

// One row of the invoices table, as the table shows it.
struct InvoiceLine {
    Q_GADGET
    QML_VALUE_TYPE(invoiceLine)
    Q_PROPERTY(QString id MEMBER id FINAL)
    Q_PROPERTY(QString dateText MEMBER dateText FINAL)  // "29 Apr 2026"
    Q_PROPERTY(QString description MEMBER description FINAL)
    Q_PROPERTY(QString number MEMBER number FINAL)
    Q_PROPERTY(QString amountText MEMBER amountText FINAL)  // "₹2,360", "−₹1,180"
    Q_PROPERTY(bool negative MEMBER negative FINAL)
    Q_PROPERTY(QString badgeLabel MEMBER badgeLabel FINAL)
    Q_PROPERTY(QColor badgeForeground MEMBER badgeForeground FINAL)
    Q_PROPERTY(QColor badgeBackground MEMBER badgeBackground FINAL)
    Q_PROPERTY(QUrl documentUrl MEMBER documentUrl FINAL)  // empty unless `document` is "download"
    Q_PROPERTY(QString document MEMBER document FINAL)     // "download", "generating" or "none"
public:
    QString id{};
    QString dateText{};
    QString description{};
    QString number{};
    QString amountText{};
    bool negative = false;
    QString badgeLabel{};
    QColor badgeForeground{};
    QColor badgeBackground{};
    QUrl documentUrl{};
    QString document{};
    bool operator==(const InvoiceLine &) const = default;
};

class InvoiceStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AppState owns the invoice store")

    // One InvoiceLine per row (see rowView()).
    Q_PROPERTY(QVariantList rows READ rowViews NOTIFY rowsChanged)
    Q_PROPERTY(int count READ count NOTIFY rowsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)
    // The rows have come from the service (or the sample data) since sign-in.
    Q_PROPERTY(bool listed READ isListed NOTIFY listedChanged)
    // Why the latest load failed; empty unless it did. Only loads fail here, so
    // it is the last error.
    Q_PROPERTY(QString loadFailure READ lastErrorText NOTIFY lastErrorChanged)
    // The refund request naming the latest payment; never empty.
    Q_PROPERTY(QUrl refundRequestMail READ refundRequestMail NOTIFY rowsChanged)

public:
    static constexpr auto kPath = "/api/account/invoices";

    explicit InvoiceStore(APIClient *api, QObject *parent = nullptr);

    static InvoiceRow sampleInvoice();
    // The row as the table shows it: id, dateText, description, number,
    // amountText, negative, badgeLabel/badgeForeground/badgeBackground,
    // documentUrl (https, or http to loopback; else empty) and document
    // ("download", "generating" or "none").
    static InvoiceLine rowView(const InvoiceRow &row);

    const QList<InvoiceRow> &rowList() const { return m_rows; }
    int count() const { return int(m_rows.size()); }
    bool isLoading() const { return m_isLoading; }
    bool isListed() const { return m_listed; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    Q_INVOKABLE void clearLastError() { setLastError(std::nullopt); }
    std::optional<InvoiceRow> latestPayment() const;
    QUrl refundRequestMail() const;

    // Never throws; a failure keeps the rows and sets lastError.
    QCoro::Task<> load();
    Q_INVOKABLE void startLoad() { load(); }
    // The refund policy page of the service's web site, in the browser.
    Q_INVOKABLE void openRefundPolicy() const;

    void setRows(const QList<InvoiceRow> &rows);
    void forgetUser();

Q_SIGNALS:
    void rowsChanged();
    void isLoadingChanged();
    void lastErrorChanged();
    void listedChanged();

private:
    void setLoading(bool value);
    void setLastError(const std::optional<QString> &error);
    QString lastErrorText() const { return m_lastError.value_or(QString()); }
    QVariantList rowViews() const;

    APIClient *m_api;
    QList<InvoiceRow> m_rows;
    bool m_isLoading = false;
    bool m_listed = false;
    std::optional<QString> m_lastError;
};
