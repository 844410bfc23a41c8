#include "serverdate.h"

namespace {

// A cursor over ASCII date text. Every reader moves on only when it matched.
struct Scanner {
    QStringView text;
    qsizetype pos = 0;

    bool atEnd() const { return pos == text.size(); }

    bool digits(int count, int *out)
    {
        if (pos + count > text.size())
            return false;
        int value = 0;
        for (int i = 0; i < count; ++i) {
            const char16_t c = text[pos + i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            value = value * 10 + (c - u'0');
        }
        pos += count;
        *out = value;
        return true;
    }

    bool literal(char16_t c)
    {
        if (pos < text.size() && text[pos].unicode() == c) {
            ++pos;
            return true;
        }
        return false;
    }

    // One or more digits after a '.', as milliseconds (digits past the third are cut).
    // Returns the number of digits read, 0 when there is no fraction.
    int fraction(int *ms)
    {
        const qsizetype start = pos;
        if (!literal(u'.'))
            return 0;
        int value = 0;
        int count = 0;
        while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
            if (count < 3)
                value = value * 10 + (text[pos].unicode() - u'0');
            ++count;
            ++pos;
        }
        if (count == 0) {
            pos = start;
            return -1;  // a '.' without digits
        }
        for (int i = count; i < 3; ++i)
            value *= 10;
        *ms = value;
        return count;
    }
};

struct Parts {
    QDate date;
    QTime time;
};

// "yyyy-MM-ddTHH:mm:ss", validated.
std::optional<Parts> dateAndTime(Scanner &s)
{
    int y, mo, d, h, mi, sec;
    if (!(s.digits(4, &y) && s.literal(u'-') && s.digits(2, &mo) && s.literal(u'-') && s.digits(2, &d) &&
          s.literal(u'T') && s.digits(2, &h) && s.literal(u':') && s.digits(2, &mi) && s.literal(u':') &&
          s.digits(2, &sec)))
        return std::nullopt;
    const QDate date(y, mo, d);
    if (!date.isValid() || h > 23 || mi > 59 || sec > 59)
        return std::nullopt;
    return Parts{date, QTime(h, mi, sec)};
}

QDateTime utc(const Parts &p, int ms, int offsetSeconds)
{
    QDateTime dt(p.date, QTime(p.time.hour(), p.time.minute(), p.time.second(), ms), Qt::UTC);
    return offsetSeconds ? dt.addSecs(-offsetSeconds) : dt;
}

// Rules 1 and 2: with a zone ("Z" or ±hh:mm); `withFraction` says which of the two.
std::optional<QDateTime> internetDateTime(QStringView text, bool withFraction)
{
    Scanner s{text};
    const auto parts = dateAndTime(s);
    if (!parts)
        return std::nullopt;
    int ms = 0;
    const int digits = s.fraction(&ms);
    if (withFraction ? digits <= 0 : digits != 0)
        return std::nullopt;
    int offset = 0;
    if (!s.literal(u'Z')) {
        int sign = 0;
        if (s.literal(u'+'))
            sign = 1;
        else if (s.literal(u'-'))
            sign = -1;
        int oh, om;
        if (!sign || !s.digits(2, &oh) || !s.literal(u':') || !s.digits(2, &om) || oh > 23 || om > 59)
            return std::nullopt;
        offset = sign * (oh * 3600 + om * 60);
    }
    if (!s.atEnd())
        return std::nullopt;
    return utc(*parts, ms, offset);
}

// Rule 3: no zone, read as UTC, with exactly `fractionDigits` digits (0 = none).
std::optional<QDateTime> zonelessUtc(QStringView text, int fractionDigits)
{
    Scanner s{text};
    const auto parts = dateAndTime(s);
    if (!parts)
        return std::nullopt;
    int ms = 0;
    if (s.fraction(&ms) != fractionDigits || !s.atEnd())
        return std::nullopt;
    return utc(*parts, ms, 0);
}

}  // namespace

std::optional<QDateTime> parseServerDate(QStringView text)
{
    if (auto d = internetDateTime(text, true))
        return d;
    if (auto d = internetDateTime(text, false))
        return d;
    for (int digits : {6, 3, 0})
        if (auto d = zonelessUtc(text, digits))
            return d;
    return std::nullopt;
}

std::optional<QDate> parseCalendarDate(QStringView text)
{
    Scanner s{text};
    int y, mo, d;
    if (!(s.digits(4, &y) && s.literal(u'-') && s.digits(2, &mo) && s.literal(u'-') && s.digits(2, &d) && s.atEnd()))
        return std::nullopt;
    const QDate date(y, mo, d);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString formatServerDate(const QDateTime &date)
{
    // Qt::ISODate leaves out the milliseconds and writes "Z" for UTC.
    return date.toUTC().toString(Qt::ISODate);
}
