#include "json.h"
#include "serverdate.h"

#include <QTest>

class TestServerDate : public QObject {
    Q_OBJECT
private slots:
    void machineZoneIsNotUtc();
    void parse_data();
    void parse();
    void calendarDate_data();
    void calendarDate();
    void format();
    void decodeFailureNamesTheText();
};

void TestServerDate::machineZoneIsNotUtc()
{
    // The test is registered with TZ=Asia/Kolkata: a zone-less date read as local
    // time would be off by 5:30 and fail below.
    const QDateTime local(QDate(2024, 5, 1), QTime(10, 20, 30), Qt::LocalTime);
    QCOMPARE(local.offsetFromUtc(), 5 * 3600 + 30 * 60);
}

void TestServerDate::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");  // invalid = no date

    const auto utc = [](int h, int m, int s, int ms = 0) {
        return QDateTime(QDate(2024, 5, 1), QTime(h, m, s, ms), Qt::UTC);
    };
    QTest::newRow("fraction Z") << "2024-05-01T10:20:30.123Z" << utc(10, 20, 30, 123);
    QTest::newRow("Z") << "2024-05-01T10:20:30Z" << utc(10, 20, 30);
    QTest::newRow("offset") << "2024-05-01T10:20:30+05:30" << utc(4, 50, 30);
    QTest::newRow("negative offset, fraction") << "2024-05-01T10:20:30.5-02:00" << utc(12, 20, 30, 500);
    QTest::newRow("six digits and zone") << "2024-05-01T10:20:30.123456+00:00" << utc(10, 20, 30, 123);
    QTest::newRow("zone-less micro") << "2024-05-01T10:20:30.123456" << utc(10, 20, 30, 123);
    QTest::newRow("zone-less milli") << "2024-05-01T10:20:30.123" << utc(10, 20, 30, 123);
    QTest::newRow("zone-less") << "2024-05-01T10:20:30" << utc(10, 20, 30);
    QTest::newRow("offset crosses midnight")
        << "2024-05-01T02:00:00+05:30" << QDateTime(QDate(2024, 4, 30), QTime(20, 30), Qt::UTC);

    QTest::newRow("date only") << "2024-05-01" << QDateTime();
    QTest::newRow("slashes") << "01/05/2024" << QDateTime();
    QTest::newRow("empty") << "" << QDateTime();
    QTest::newRow("space separator") << "2024-05-01 10:20:30" << QDateTime();
    QTest::newRow("offset without colon") << "2024-05-01T10:20:30+0530" << QDateTime();
    QTest::newRow("zone-less four digits") << "2024-05-01T10:20:30.1234" << QDateTime();
    QTest::newRow("dot without digits") << "2024-05-01T10:20:30.Z" << QDateTime();
    QTest::newRow("no seconds") << "2024-05-01T10:20Z" << QDateTime();
    QTest::newRow("month 13") << "2024-13-01T10:20:30Z" << QDateTime();
    QTest::newRow("30 February") << "2024-02-30T10:20:30Z" << QDateTime();
    QTest::newRow("hour 24") << "2024-05-01T24:00:00Z" << QDateTime();
    QTest::newRow("trailing text") << "2024-05-01T10:20:30Zx" << QDateTime();
    QTest::newRow("lower-case z") << "2024-05-01T10:20:30z" << QDateTime();
}

void TestServerDate::parse()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const std::optional<QDateTime> parsed = parseServerDate(text);
    if (!expected.isValid()) {
        QVERIFY2(!parsed, qPrintable(parsed ? parsed->toString(Qt::ISODateWithMs) : QString()));
        return;
    }
    QVERIFY(parsed);
    QCOMPARE(parsed->toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
    QCOMPARE(parsed->timeSpec(), Qt::UTC);
}

void TestServerDate::calendarDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("plain") << "2024-05-01" << QDate(2024, 5, 1);
    QTest::newRow("leap day") << "2024-02-29" << QDate(2024, 2, 29);
    QTest::newRow("not a leap year") << "2023-02-29" << QDate();
    QTest::newRow("one-digit month") << "2024-5-01" << QDate();
    QTest::newRow("with time") << "2024-05-01T00:00:00Z" << QDate();
}

void TestServerDate::calendarDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    const std::optional<QDate> parsed = parseCalendarDate(text);
    QCOMPARE(parsed.value_or(QDate()), expected);
}

void TestServerDate::format()
{
    const QDateTime instant(QDate(2024, 5, 1), QTime(10, 20, 30, 999), Qt::UTC);
    QCOMPARE(formatServerDate(instant), QStringLiteral("2024-05-01T10:20:30Z"));
    // A local time goes out as the same instant in UTC.
    QCOMPARE(formatServerDate(instant.toLocalTime()), QStringLiteral("2024-05-01T10:20:30Z"));
    // A calendar date is never shifted by the machine's zone.
    QCOMPARE(json::encode(QDate(2024, 5, 1)).toString(), QStringLiteral("2024-05-01"));
}

struct Stamped {
    QDateTime createdAt;
    static constexpr auto fields = std::tuple{json::field("createdAt", &Stamped::createdAt)};
};

void TestServerDate::decodeFailureNamesTheText()
{
    try {
        json::decodeBytes<Stamped>(R"({"created_at":"2024-05-01"})");
        QFAIL("a date alone must not decode");
    } catch (const json::DecodingError &e) {
        QCOMPARE(e.kind(), json::DecodingError::Kind::DataCorrupted);
        QCOMPARE(e.codingPath(), QStringLiteral("createdAt"));
        QCOMPARE(e.debugDescription(), QStringLiteral("Unrecognized date format: 2024-05-01"));
        QVERIFY(e.description().contains(QStringLiteral("Unrecognized date format: 2024-05-01")));
    }
    const auto ok = json::decodeBytes<Stamped>(R"({"created_at":"2024-05-01T10:20:30"})");
    QCOMPARE(ok.createdAt, QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30), Qt::UTC));
}

QTEST_APPLESS_MAIN(TestServerDate)
#include "tst_serverdate.moc"
