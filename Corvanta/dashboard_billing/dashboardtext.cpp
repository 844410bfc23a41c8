/*
 * Turns profile, usage and invoice values into the texts, colours, links and change sets that the
 * dashboard works with. The functions are free and keep no state between calls, so the order of
 * calls doesn't matter. Editing makes a round trip: profileFormTexts() fills the profile form,
 * profilePatch() and billingPatch() compare edited texts with the stored values through
 * textChange(), and billingReplyHolds() checks a reply against what was asked. The usage figures
 * all start from usageLimit(), and the refund mail is built from the row that the caller passes
 * in. Missing input travels as an empty optional and ends as a dash, an empty text or a neutral
 * fallback.
 */
#include "dashboardtext.h"

#include "palette.h"
#include "remoteget.h"
#include "serverdate.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTextBoundaryFinder>
#include <QUrlQuery>

#include <algorithm>
#include <array>

namespace dashboard {

namespace {

// The real minus sign, U+2212, rather than the keyboard hyphen; rupeeAmountText() puts it before
// negative amounts.
const QChar kMinus(0x2212);
const QString kDash = QStringLiteral("\u2014");

// English month abbreviations as the dashboard shows them ("Sep", never "Sept").
QString shortMonth(int month)
{
    static const std::array<const char *, 12> names{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The month must be 1 to 12, because operator[] doesn't check its index. September, 9, reads
    // names[8].
    return QString::fromLatin1(names[size_t(month - 1)]);
}

// Splits at the plain blank alone, so a tab or a no-break space stays inside a word. Runs of
// blanks yield no empty words: "  Asha   Rao " gives "Asha" and "Rao".
QStringList spaceSeparatedWords(const QString &name)
{
    return name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool isBlank(QChar c)
{
    // White space without the line breaks: blanks, tabs and the other space separators.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// A text field against an optional stored text: nullopt when unchanged, null
// when emptied, else the new value.
std::optional<std::optional<QString>> textChange(const QString &trimmed, const std::optional<QString> &stored)
{
    // A missing stored value and a stored empty text count as the same, so a field left empty is
    // no change in either case.
    if (trimmed == stored.value_or(QString()))
        return std::nullopt;
    // Past the first test, an empty text means the stored one had content, so this is a real
    // clearing. The inner type is spelled out because a bare std::nullopt would empty the outer
    // optional and mean "unchanged".
    if (trimmed.isEmpty())
        return std::optional<QString>();
    return std::optional<QString>(trimmed);
}

// ⌊value × factor ÷ divisor⌋ for 0 ≤ value < divisor, without forming the
// product: factor's bits from the top, keeping q × divisor + r = value × (the
// bits so far), with r < divisor, so nothing exceeds 2 × divisor < 2^64.
quint64 scaledQuotient(qint64 value, qint64 divisor, unsigned factor)
{
    const quint64 v = quint64(value), d = quint64(divisor);
    quint64 q = 0, r = 0;
    // Example with value 1, divisor 3 and factor 100 (binary 1100100): after the leading zeros,
    // (q, r) goes (0,1), (1,0), (2,0), (4,0), (8,1), (16,2), (33,1), and the result is 33.
    for (int bit = 31; bit >= 0; --bit) {
        q *= 2;
        r *= 2;
        // One subtraction is enough: r was below d before doubling, so it is now below 2d.
        if (r >= d) {
            r -= d;
            ++q;
        }
        if (factor & (1u << bit)) {
            // Again at most one subtraction, since r and v are both below d. This is why the
            // caller must rule out a value at or above the divisor.
            r += v;
            if (r >= d) {
                r -= d;
                ++q;
            }
        }
    }
    return q;
}

}  // namespace

QUrl websitePage(const QString &path)
{
    // Plain concatenation: nothing adds or removes a slash between the two parts.
    return QUrl(kWebsite + path);
}

// Drops the sign; a caller that needs one adds it, as rupeeAmountText() does.
QString indianGrouped(qint64 magnitude)
{
    // Subtracting from zero in unsigned arithmetic also works for the smallest qint64, whose
    // negation would overflow as a signed number.
    const quint64 absolute = magnitude < 0 ? 0 - quint64(magnitude) : quint64(magnitude);
    const QString digits = QString::number(absolute);
    if (digits.size() <= 3)
        return digits;
    QString head = digits.left(digits.size() - 3);
    const QString tail = digits.right(3);
    QString grouped;
    // The last three digits form one group and the rest go in pairs. For 12345678 the tail is
    // "678" and the head "12345"; the loop takes ",45" and then ",23", leaving "1", so the result
    // is "1,23,45,678". Stopping at two digits or fewer keeps the head from becoming empty and the
    // text from starting with a comma.
    while (head.size() > 2) {
        grouped.prepend(u',' + head.right(2));
        head.chop(2);
    }
    return head + grouped + u',' + tail;
}

QString rupeeAmountText(qint64 amount)
{
    const QString digits = indianGrouped(amount);
    // The sign stands before the currency symbol: -1500 reads "−₹1,500".
    return amount < 0 ? kMinus + QStringLiteral("\u20B9") + digits : QStringLiteral("\u20B9") + digits;
}

QString capitalized(const QString &text)
{
    // Everything is lowered first so that "PARTIALLY PAID" becomes "Partially Paid". Words begin
    // after white space and nowhere else, so "pre-paid" becomes "Pre-paid".
    QString out = text.toLower();
    bool startOfWord = true;
    for (QChar &c : out) {
        if (c.isSpace()) {
            startOfWord = true;
        } else if (startOfWord) {
            c = c.toUpper();
            startOfWord = false;
        }
    }
    return out;
}

QString displayName(const std::optional<UserProfile> &user)
{
    if (!user)
        return QCoreApplication::translate("Dashboard", "Counselor");
    // A signed-in user without a usable name gets the same fallback as nobody signed in.
    return user->resolvedDisplayName().value_or(QCoreApplication::translate("Dashboard", "Counselor"));
}

QString avatarInitials(const QString &name)
{
    const QStringList words = spaceSeparatedWords(name);
    QString initials;
    // Takes at most the first two words, so "asha devi rao" gives "AD"; a name without words gives
    // an empty text.
    for (qsizetype i = 0; i < words.size() && i < 2; ++i) {
        // The first letter is cut at a grapheme boundary, not after one QChar, so a letter with
        // combining marks or a surrogate pair stays whole.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, words[i]);
        const qsizetype end = graphemes.toNextBoundary();
        initials += words[i].left(end > 0 ? end : 1);
    }
    return initials.toUpper();
}

QString displayFirstName(const QString &name)
{
    const QStringList words = spaceSeparatedWords(name);
    // A name that is empty or all blanks is handed back as it came, which spares callers a test
    // for an empty list.
    return words.isEmpty() ? name : words.first();
}

std::optional<QString> memberSinceText(const std::optional<QDateTime> &createdAt)
{
    if (!createdAt || !createdAt->isValid())
        return std::nullopt;
    // The conversion to local time can move the month: 31 January 20:00 UTC is already 1 February
    // in India. The fixed locale keeps the month name in English whatever the system language.
    return QLocale(QStringLiteral("en_IN")).toString(createdAt->toLocalTime(), QStringLiteral("MMMM yyyy"));
}

// Matches the whole role without regard to case, and any other role gets the neutral pair. The
// background comes first here, whereas StatusBadge puts the foreground before the background, so
// the pairs can't be copied from one to the other.
BadgeColors roleBadgeColors(const QString &role)
{
    const QString lowered = role.toLower();
    const Palette *palette = Palette::instance();
    if (lowered == u"admin")
        return {Palette::successTint(), Palette::success()};
    if (lowered == u"premium")
        return {Palette::accentTint(), Palette::accent()};
    return {palette->controlBackground(), palette->textSecondary()};
}

std::optional<QUrl> safeRemoteUrl(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    // Strict mode reports malformed text as an invalid URL instead of repairing it, so the check
    // below judges what was really stored and not a corrected guess.
    const QUrl url(*text, QUrl::StrictMode);
    if (!remote::isAllowedUrl(url))
        return std::nullopt;
    return url;
}

QString dayMonthText(const std::optional<QDate> &date)
{
    if (!date || !date->isValid())
        return kDash;
    return QString::number(date->day()) + u' ' + shortMonth(date->month());
}

QString dueInText(qint64 days)
{
    // Takes in zero and negative counts alike; the singular gets its own text below.
    if (days < 1)
        return QCoreApplication::translate("Dashboard", "today");
    if (days == 1)
        return QCoreApplication::translate("Dashboard", "in 1 day");
    return QCoreApplication::translate("Dashboard", "in %1 days").arg(days);
}

QString invoiceDateText(const QString &text)
{
    const std::optional<QDate> date = parseCalendarDate(text);
    // Text that can't be read as a date is shown unchanged, so the row still carries whatever was
    // supplied.
    if (!date)
        return text;
    return QString::number(date->day()) + u' ' + shortMonth(date->month()) + u' ' + QString::number(date->year());
}

StatusBadge invoiceStatusBadge(const QString &kind, const QString &status)
{
    const Palette *palette = Palette::instance();
    const QString lowered = status.toLower();
    // The two templates start with an empty label. with() takes its badge by value, so filling in
    // a label leaves the template untouched.
    const StatusBadge danger{{}, Palette::danger(), Palette::dangerTint()};
    const StatusBadge neutral{{}, palette->textSecondary(), palette->controlBackground()};
    const auto with = [](StatusBadge badge, QString label) {
        badge.label = std::move(label);
        return badge;
    };
    // Refunds are settled before the status is looked at, so a refund row with status "paid" gets
    // the danger colours and not the green of a payment.
    if (kind == u"refund")
        return with(danger, lowered == u"processed" ? QCoreApplication::translate("Dashboard", "Refunded")
                                                    : capitalized(status));
    if (lowered == u"paid")
        return {QCoreApplication::translate("Dashboard", "Paid"), Palette::success(), Palette::successTint()};
    if (lowered == u"refunded")
        return with(danger, QCoreApplication::translate("Dashboard", "Refunded"));
    if (lowered == u"cancelled")
        return with(neutral, QCoreApplication::translate("Dashboard", "Cancelled"));
    // An unknown status is still shown, capitalized and in neutral colours, so a new status needs
    // no change here to be readable.
    return with(neutral, capitalized(status));
}

std::optional<InvoiceRow> latestPayment(const QList<InvoiceRow> &rows)
{
    // Returns the first row that isn't a refund without comparing dates, so the result is the
    // latest payment just when the caller lists the newest first.
    for (const InvoiceRow &row : rows)
        if (row.kind != u"refund")
            return row;
    return std::nullopt;
}

QUrl mailtoUrl(const QString &recipient, const QList<std::pair<QString, QString>> &fields)
{
    // Encode every value completely ourselves: QUrlQuery leaves "&", "=", "+" and
    // "#" as they are in some modes, and a value must never add a field.
    QByteArray query;
    for (const auto &[name, value] : fields) {
        if (!query.isEmpty())
            query += '&';
        // A value such as "A & B" becomes "A%20%26%20B", so its ampersand can't be taken for the
        // separator added above.
        query += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    // The "@" is exempted so that the address keeps its usual form; everything else that is
    // reserved gets escaped.
    QByteArray encoded = "mailto:" + QUrl::toPercentEncoding(recipient, "@");
    if (!query.isEmpty())
        encoded += '?' + query;
    // The bytes are already encoded, so they are parsed as encoded. Going through a QString in the
    // default mode could alter the escapes.
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

QString refundRequestSubject(const std::optional<InvoiceRow> &latest)
{
    // Without a payment the subject leaves out the invoice part rather than ending in an empty
    // number.
    if (!latest)
        return QCoreApplication::translate("Dashboard", "Refund request");
    return QCoreApplication::translate("Dashboard", "Refund request \u2014 invoice %1").arg(latest->invoiceNumber);
}

QString refundRequestBody(const std::optional<InvoiceRow> &latest)
{
    QStringList lines{
        QCoreApplication::translate("Dashboard", "Hi Corvanta team,"), QString(),
        QCoreApplication::translate("Dashboard", "I'd like to request a refund for the following payment:"), QString()};
    // The invoice date goes in exactly as stored, not through invoiceDateText(), and the amount
    // carries no sign because indianGrouped() drops it.
    if (latest) {
        lines << QCoreApplication::translate("Dashboard", "Invoice: %1").arg(latest->invoiceNumber)
              << QCoreApplication::translate("Dashboard", "Date: %1").arg(latest->invoiceDate)
              << QCoreApplication::translate("Dashboard", "Amount: \u20B9%1").arg(indianGrouped(latest->amountInr));
    } else {
        // With no payment to quote, the same three lines appear with placeholders for the user to
        // fill in.
        lines << QCoreApplication::translate("Dashboard", "Invoice: <please fill in from your dashboard>")
              << QCoreApplication::translate("Dashboard", "Date: <date of payment>")
              << QCoreApplication::translate("Dashboard", "Amount: \u20B9<amount>");
    }
    lines << QString() << QCoreApplication::translate("Dashboard", "Reason: <please describe>") << QString()
          << QCoreApplication::translate("Dashboard", "Thanks,");
    // The line feeds survive the trip into the link because mailtoUrl() encodes them as %0A.
    return lines.join(u'\n');
}

QUrl refundRequestMail(const std::optional<InvoiceRow> &latest)
{
    return mailtoUrl(kSupportEmail, {{QStringLiteral("subject"), refundRequestSubject(latest)},
                                     {QStringLiteral("body"), refundRequestBody(latest)}});
}

// Holds base price, tax rate and total for each known slug, matched exactly and with regard to
// case. The total is written out, not computed: 1000 plus 18% is 1180, and 2000 plus 18% is 2360.
// A change to one number must be carried into the others, and a new rate also into the text of
// planPriceLine().
std::optional<PlanPricing> pricing(const std::optional<QString> &planSlug)
{
    if (!planSlug)
        return std::nullopt;
    if (*planSlug == u"student")
        return PlanPricing{0, 0.18, 0};
    if (*planSlug == u"essentials")
        return PlanPricing{1000, 0.18, 1180};
    if (*planSlug == u"professional")
        return PlanPricing{2000, 0.18, 2360};
    return std::nullopt;
}

std::optional<qint64> usageLimit(const UsageFigures &usage)
{
    // A plan's allowance takes precedence over the account's own limit. An empty result means no
    // limit, which differs from a limit of 0.
    if (hasPlanAllowance(usage))
        return usage.tokensGranted;
    return usage.creditsLimit;
}

bool hasPlanAllowance(const UsageFigures &usage)
{
    // A subscription that grants nothing doesn't count, so such a user falls back to creditsLimit
    // instead of getting a limit of 0 from the plan.
    return usage.hasSubscription && usage.tokensGranted >= 1;
}

double usedFraction(const UsageFigures &usage)
{
    const std::optional<qint64> limit = usageLimit(usage);
    // Covers both "no limit" and a limit that would make the division below meaningless, zero
    // above all.
    if (!limit || *limit < 1)
        return 0;
    return std::min(1.0, double(usage.creditsUsed) / double(*limit));
}

int usedPercent(const UsageFigures &usage)
{
    // In whole numbers: a floating-point product can land just below the percent.
    // used × 100 itself does not fit in 64 bits above ~9.2e16 credits.
    const std::optional<qint64> limit = usageLimit(usage);
    // Together with the next test this gives scaledQuotient() what it requires: a value of at
    // least 0 and below the divisor.
    if (!limit || *limit < 1 || usage.creditsUsed <= 0)
        return 0;
    // Since the division rounds down, 100 appears just when the limit is reached: 999 of 1000
    // still reads 99.
    if (usage.creditsUsed >= *limit)
        return 100;
    return int(scaledQuotient(usage.creditsUsed, *limit, 100));
}

QString usageAllowanceNote(const std::optional<qint64> &limit, bool hasAllowance,
                           const std::optional<QString> &planName)
{
    // Must come first, as everything below reads the limit's value.
    if (!limit)
        return QCoreApplication::translate(
            "Dashboard",
            "Your account has <b>no monthly limit</b>. Corvanta will continue to answer for as long "
            "as you need during the beta.");
    // Grouped the way the user's locale groups numbers (unlike the rupee amounts).
    const QString n = QLocale().toString(*limit).toHtmlEscaped();
    // The plan name is escaped because the note is shown as styled text, where a "<" would start a
    // tag. Both values go into a single arg() call, so a "%2" inside the name isn't mistaken for
    // the second placeholder.
    if (hasAllowance)
        return QCoreApplication::translate(
                   "Dashboard",
                   "Your <b>%1</b> plan includes <b>%2 tokens per month</b>. Buy a top-up anytime if you "
                   "need more before your next reset.")
            .arg(planName.value_or(QCoreApplication::translate("Dashboard", "plan")).toHtmlEscaped(), n);
    return QCoreApplication::translate(
               "Dashboard",
               "Every Corvanta account is allotted <b>%1"
               " tokens per month</b> during the beta \u2014 comfortably more than most lawyers actually "
               "use. When you hit the limit, Corvanta will pause until our team manually replenishes your "
               "tokens for the remainder of the month.")
        .arg(n);
}

QString planPriceLine(const std::optional<PlanPricing> &price)
{
    if (!price)
        return {};
    // Free is a known price of zero, while an unknown price gives no line at all. A base of 1000
    // reads "₹1,000 + 18% GST / month".
    if (price->baseINR == 0)
        return QCoreApplication::translate("Dashboard", "Free");
    return QCoreApplication::translate("Dashboard", "\u20B9%1 + 18% GST / month").arg(indianGrouped(price->baseINR));
}

QString nextPaymentAmountLine(const std::optional<PlanPricing> &price)
{
    // A free plan also ends here, since there is no payment to announce for a total of 0.
    if (!price || price->totalINR < 1)
        return {};
    return QCoreApplication::translate("Dashboard", "\u20B9%1 incl. GST").arg(indianGrouped(price->totalINR));
}

ProfileFormTexts profileFormTexts(const std::optional<UserProfile> &user)
{
    if (!user)
        return {};
    // Missing and empty texts both become an empty field. textChange() treats them alike too, so a
    // missing value isn't reported as an edit.
    const auto text = [](const std::optional<QString> &value) { return value.value_or(QString()); };
    return ProfileFormTexts{
        .firstName = text(user->firstName),
        .lastName = text(user->lastName),
        .phone = text(user->phone),
        .companyName = text(user->companyName),
        .designation = text(user->designation),
        .barCouncilId = text(user->barCouncilId),
        .yearsOfPractice = user->yearsOfPractice ? QString::number(*user->yearsOfPractice) : QString(),
        .addressLine1 = text(user->addressLine1),
        .city = text(user->city),
        .state = text(user->state),
        .pincode = text(user->pincode),
        .practiceAreasRaw = user->practiceAreas ? user->practiceAreas->join(QStringLiteral(", ")) : QString(),
    };
}

// Accepts an optional sign followed by ASCII digits and nothing else, so blanks, decimal points
// and other scripts' digits are refused. "+12" gives 12; "-" and "12.5" give nothing.
std::optional<qint64> wholeNumber(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    qsizetype start = 0;
    if (text[0] == u'+' || text[0] == u'-')
        start = 1;
    // A sign on its own would otherwise pass the digit loop, which has nothing to check.
    if (start == text.size())
        return std::nullopt;
    for (qsizetype i = start; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
    bool ok = false;
    // The digits may still exceed 64 bits: 9223372036854775808 clears ok, and the result is empty
    // rather than a wrong number.
    const qint64 value = (text[0] == u'+' ? text.mid(1) : text).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

bool yearsOfPracticeValid(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Trims as profilePatch() does, so both judge the same text. An empty one is valid because it
    // clears the value.
    return trimmed.isEmpty() || wholeNumber(trimmed).has_value();
}

// Differs from QString::trimmed() in leaving line breaks alone: " Delhi\t" becomes "Delhi", but a
// line feed at the end stays and shields any blanks before it.
QString trimBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

QStringList practiceAreas(const QString &raw)
{
    QStringList out;
    // Pieces that are empty after trimming are dropped, so "tax, , family law," gives two areas.
    // Order and duplicates are kept.
    for (const QString &piece : raw.split(u',')) {
        const QString trimmed = trimBlanks(piece);
        if (!trimmed.isEmpty())
            out.append(trimmed);
    }
    return out;
}

// Builds a patch that holds just the differences, so untouched fields stay out of it. Line breaks
// at the ends are trimmed here as well, unlike in billingPatch().
ProfileUpdatePatch profilePatch(const ProfileFormTexts &form, const std::optional<UserProfile> &stored)
{
    // An empty profile stands in when none is stored, so each filled field counts as new. It is a
    // named local because the reference below must not outlive it.
    const UserProfile none;
    const UserProfile &user = stored ? *stored : none;
    ProfileUpdatePatch patch;
    patch.firstName = textChange(form.firstName.trimmed(), user.firstName);
    patch.lastName = textChange(form.lastName.trimmed(), user.lastName);
    patch.phone = textChange(form.phone.trimmed(), user.phone);
    patch.companyName = textChange(form.companyName.trimmed(), user.companyName);
    patch.designation = textChange(form.designation.trimmed(), user.designation);
    patch.barCouncilId = textChange(form.barCouncilId.trimmed(), user.barCouncilId);

    // Years of practice: an empty text clears the value; a text that is not a
    // whole number is not a change at all (the card refuses to save it).
    const QString years = form.yearsOfPractice.trimmed();
    // Filled texts are compared as numbers, so "007" against a stored 7 is no change. Clearing is
    // reported just when there was a value to clear.
    if (years.isEmpty()) {
        if (user.yearsOfPractice)
            patch.yearsOfPractice = std::optional<qint64>();
    } else if (const std::optional<qint64> number = wholeNumber(years); number && number != user.yearsOfPractice) {
        patch.yearsOfPractice = number;
    }

    patch.addressLine1 = textChange(form.addressLine1.trimmed(), user.addressLine1);
    patch.city = textChange(form.city.trimmed(), user.city);
    patch.state = textChange(form.state.trimmed(), user.state);
    patch.pincode = textChange(form.pincode.trimmed(), user.pincode);

    const QStringList areas = practiceAreas(form.practiceAreasRaw);
    // Compares the parsed lists and not the typed text, so "tax,family" against the displayed
    // "tax, family" is no change. A different order is one.
    if (areas != user.practiceAreas.value_or(QStringList())) {
        if (areas.isEmpty())
            patch.practiceAreas = std::optional<QStringList>();
        else
            patch.practiceAreas = std::optional<QStringList>(areas);
    }
    return patch;
}

const QStringList &billingStateOptions()
{
    // Built on the first call and kept, so the returned reference stays valid. The order is part
    // of the contract wherever a position in this list serves as an index.
    static const QStringList options{
        QStringLiteral("Andhra Pradesh"),
        QStringLiteral("Arunachal Pradesh"),
        QStringLiteral("Assam"),
        QStringLiteral("Bihar"),
        QStringLiteral("Chhattisgarh"),
        QStringLiteral("Goa"),
        QStringLiteral("Gujarat"),
        QStringLiteral("Haryana"),
        QStringLiteral("Himachal Pradesh"),
        QStringLiteral("Jharkhand"),
        QStringLiteral("Karnataka"),
        QStringLiteral("Kerala"),
        QStringLiteral("Madhya Pradesh"),
        QStringLiteral("Maharashtra"),
        QStringLiteral("Manipur"),
        QStringLiteral("Meghalaya"),
        QStringLiteral("Mizoram"),
        QStringLiteral("Nagaland"),
        QStringLiteral("Odisha"),
        QStringLiteral("Punjab"),
        QStringLiteral("Rajasthan"),
        QStringLiteral("Sikkim"),
        QStringLiteral("Tamil Nadu"),
        QStringLiteral("Telangana"),
        QStringLiteral("Tripura"),
        QStringLiteral("Uttar Pradesh"),
        QStringLiteral("Uttarakhand"),
        QStringLiteral("West Bengal"),
        QStringLiteral("Andaman and Nicobar Islands"),
        QStringLiteral("Chandigarh"),
        QStringLiteral("Dadra and Nagar Haveli and Daman and Diu"),
        QStringLiteral("Delhi"),
        QStringLiteral("Jammu and Kashmir"),
        QStringLiteral("Ladakh"),
        QStringLiteral("Lakshadweep"),
        QStringLiteral("Puducherry"),
    };
    return options;
}

QString normalizedGstin(const QString &text)
{
    // Upper-casing comes before counting because it can lengthen the text: "ß" becomes "SS".
    const QString upper = text.toUpper();
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, upper);
    int count = 0;
    qsizetype position = 0;
    // Counts user-visible characters, so the cut never splits one. Position ends up just after the
    // fifteenth.
    while (count < 15) {
        const qsizetype next = graphemes.toNextBoundary();
        // The finder has run out before fifteen characters, so the text is short enough to return
        // whole.
        if (next < 0)
            return upper;
        position = next;
        ++count;
    }
    return upper.left(position);
}

BillingDetailsPatch billingPatch(const BillingFormTexts &form, const BillingValues &stored)
{
    BillingDetailsPatch patch;
    patch.firmOrChambers = textChange(trimBlanks(form.firmOrChambers), stored.firmOrChambers);
    patch.billingState = textChange(trimBlanks(form.billingState), stored.billingState);
    // Upper-cased again because the field may have been filled without going through
    // normalizedGstin(). The length isn't cut here.
    patch.gstin = textChange(trimBlanks(form.gstin).toUpper(), stored.gstin);
    return patch;
}

// Tells whether a reply reflects the request, field by field, using the three states that
// textChange() produces.
bool billingReplyHolds(const BillingDetailsPatch &patch, const BillingValues &reply)
{
    const auto holds = [](const std::optional<std::optional<QString>> &asked, const std::optional<QString> &got) {
        // A field that wasn't asked about passes whatever the reply holds, so an unrelated
        // difference isn't taken for a failed save.
        if (!asked)
            return true;
        // A clearing is honoured by either a missing or an empty value, matching how textChange()
        // equates the two.
        if (!*asked)
            return !got || got->isEmpty();
        // A set value must come back exactly; a missing one or a difference in case counts as not
        // kept.
        return got == **asked;
    };
    return holds(patch.billingState, reply.billingState) && holds(patch.gstin, reply.gstin) &&
           holds(patch.firmOrChambers, reply.firmOrChambers);
}

}  // namespace dashboard
