#pragma once

// The dashboard's and the referral screen's texts, badges and small decisions,
// as plain functions of their arguments. Views only place what these return.
//
// Money is whole rupees, grouped the Indian way (the last three digits, then
// pairs: 100000 is "1,00,000"). Date-only values from the service are calendar
// dates (QDate) and are shown as they are, in every time zone.

#include "wiretypes.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace dashboard {

// The service's public web site and the support mailbox.
inline const QString kWebsite = QStringLiteral("https://corvanta.app");
inline const QString kSupportEmail = QStringLiteral("support@corvanta.app");
QUrl websitePage(const QString &path);  // kWebsite + path ("/pricing")

// --- Shared formatters -------------------------------------------------------

// Digits of a magnitude in Indian grouping: 1180 -> "1,180", 2000000 -> "20,00,000".
QString indianGrouped(qint64 magnitude);
// "₹2,360"; a negative amount is "−₹1,180" (U+2212 MINUS SIGN).
QString rupeeAmountText(qint64 amount);
// Each word's first letter upper-cased, the rest lower-cased: "payment pending" -> "Payment Pending".
QString capitalized(const QString &text);

// --- The signed-in user --------------------------------------------------------

// The name the header uses: the resolved display name, else "Counselor".
QString displayName(const std::optional<UserProfile> &user);
// Up to two initials from the words of `name` split at U+0020, upper-cased.
QString avatarInitials(const QString &name);
// The first word of `name` split at U+0020, or `name` itself when there is none.
QString displayFirstName(const QString &name);
// "April 2026" (full month, in the device's zone), or nullopt without a date.
std::optional<QString> memberSinceText(const std::optional<QDateTime> &createdAt);

struct BadgeColors {
    QColor background;
    QColor foreground;
    bool operator==(const BadgeColors &) const = default;
};
BadgeColors roleBadgeColors(const QString &role);

// A picture or document address the app may load or hand on: one that
// remote::checkUrl() allows. Anything else counts as absent.
std::optional<QUrl> safeRemoteUrl(const std::optional<QString> &text);

// --- Next payment and invoices ----------------------------------------------

QString dayMonthText(const std::optional<QDate> &date);  // "29 Apr", "—" without a date
QString dueInText(qint64 days);                          // "today", "in 1 day", "in 5 days"
QString invoiceDateText(const QString &text);            // "2026-04-29" -> "29 Apr 2026"; else unchanged

struct StatusBadge {
    QString label;
    QColor foreground;
    QColor background;
    bool operator==(const StatusBadge &) const = default;
};
StatusBadge invoiceStatusBadge(const QString &kind, const QString &status);

// The first row that is not exactly "refund", or nullopt.
std::optional<InvoiceRow> latestPayment(const QList<InvoiceRow> &rows);

// A mailto address: each value encoded as a query value, so "&", "=", "#", "+"
// and "%" in a value never start another field. `recipient` may be empty.
QUrl mailtoUrl(const QString &recipient, const QList<std::pair<QString, QString>> &fields);
// The refund request to the support mailbox, naming the latest payment.
QUrl refundRequestMail(const std::optional<InvoiceRow> &latest);
QString refundRequestSubject(const std::optional<InvoiceRow> &latest);
QString refundRequestBody(const std::optional<InvoiceRow> &latest);

// --- Plans and usage -------------------------------------------------------------

struct PlanPricing {
    qint64 baseINR = 0;
    double gstRate = 0;
    qint64 totalINR = 0;
    bool operator==(const PlanPricing &) const = default;
};
// Exact, case-sensitive lookup of the plan identifier.
std::optional<PlanPricing> pricing(const std::optional<QString> &planSlug);

struct UsageFigures {
    bool hasSubscription = false;
    qint64 tokensGranted = 0;
    std::optional<qint64> creditsLimit;
    qint64 creditsUsed = 0;
};
// tokensGranted with a subscription that grants at least one, else creditsLimit.
std::optional<qint64> usageLimit(const UsageFigures &usage);
bool hasPlanAllowance(const UsageFigures &usage);
double usedFraction(const UsageFigures &usage);  // 0 without a limit of at least 1; at most 1
int usedPercent(const UsageFigures &usage);      // used * 100 / limit, rounded down, at most 100

// The usage tile's note as styled text: the bold parts in <b>, everything else
// (the plan name included) escaped, so nothing in it can become a link or markup.
QString usageAllowanceNote(const std::optional<qint64> &limit, bool hasAllowance,
                           const std::optional<QString> &planName);

QString planPriceLine(const std::optional<PlanPricing> &price);          // "Free", "₹2,000 + 18% GST / month", ""
QString nextPaymentAmountLine(const std::optional<PlanPricing> &price);  // "₹2,360 incl. GST" or ""

// --- The profile form ------------------------------------------------------------

// The form's texts in the order of the card.
struct ProfileFormTexts {
    QString firstName, lastName, phone, companyName, designation, barCouncilId, yearsOfPractice, addressLine1, city,
        state, pincode, practiceAreasRaw;
    bool operator==(const ProfileFormTexts &) const = default;
};
ProfileFormTexts profileFormTexts(const std::optional<UserProfile> &user);

// An optional sign and digits only, within the signed 64-bit range; nullopt otherwise.
std::optional<qint64> wholeNumber(const QString &text);
// True unless the trimmed text is neither empty nor a whole number.
bool yearsOfPracticeValid(const QString &text);
// The practice areas as typed: split at commas, each trimmed of blanks (not line breaks), empty ones dropped.
QStringList practiceAreas(const QString &raw);
// Only the fields that differ from the stored profile: an emptied field as null,
// an edited one as its trimmed value. An invalid years text is left out.
ProfileUpdatePatch profilePatch(const ProfileFormTexts &form, const std::optional<UserProfile> &stored);

// --- The billing details form ----------------------------------------------------

const QStringList &billingStateOptions();
// Upper-cased and cut to its first 15 characters as a reader counts them.
QString normalizedGstin(const QString &text);
// Blanks and tabs (and other space separators) removed at both ends; line breaks stay.
QString trimBlanks(const QString &text);

struct BillingValues {
    std::optional<QString> billingState;
    std::optional<QString> gstin;
    std::optional<QString> firmOrChambers;
    bool operator==(const BillingValues &) const = default;
};
struct BillingFormTexts {
    QString firmOrChambers, billingState, gstin;
    bool operator==(const BillingFormTexts &) const = default;
};
// Only the fields that differ from the stored ones: an emptied field as null.
BillingDetailsPatch billingPatch(const BillingFormTexts &form, const BillingValues &stored);
inline bool billingHasChanges(const BillingFormTexts &form, const BillingValues &stored)
{
    return billingPatch(form, stored) != BillingDetailsPatch{};
}
// Whether a reply holds every change a patch asked for (a null asks for none).
bool billingReplyHolds(const BillingDetailsPatch &patch, const BillingValues &reply);

}  // namespace dashboard
