/*
 * Checks how the time between two moments becomes a short label such as "45m ago", through the
 * free function and through the Kit object that offers it to QML. The table-driven tests fix "now"
 * and derive the moment by subtracting an elapsed time, so their results don't depend on the wall
 * clock. A small translator with hard-coded strings is installed application-wide for one test, to
 * show that labels are looked up at call time and the count is filled in after the lookup.
 */
#include "kit.h"
#include "relativetime.h"

#include <QCoreApplication>
#include <QTest>
#include <QTranslator>

namespace {

// A few of the labels in German.
class GermanTranslator : public QTranslator {
public:
    // installTranslator() reports failure for a translator that says it is empty, and the base
    // class says so while no translation file is loaded.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char * = nullptr, int = -1) const override
    {
        if (qstrcmp(context, "RelativeTime") != 0)
            return {};
        const QByteArray text(source);
        if (text == "now")
            return QStringLiteral("gerade eben");
        if (text == "%1m ago")
            return QStringLiteral("vor %1 Min.");
        if (text == "%1d ago")
            return QStringLiteral("vor %1 T.");
        // A null string means "not found", so Qt falls back to the source text for labels not
        // listed here.
        return {};
    }
};

}  // namespace

class RelativeTimeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void labels_data()
    {
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<QString>("label");
        constexpr qint64 s = 1000;
        constexpr qint64 min = 60 * s;
        constexpr qint64 h = 60 * min;
        constexpr qint64 d = 24 * h;
        // Rows sit on both sides of each threshold, because counts round down: 119 s is still 1m
        // and 90 min still 1h.
        QTest::newRow("same moment") << qint64(0) << "now";
        QTest::newRow("59.9 s") << qint64(59'900) << "now";
        QTest::newRow("60 s") << 60 * s << "1m ago";
        QTest::newRow("119 s") << 119 * s << "1m ago";
        QTest::newRow("45 min") << 45 * min << "45m ago";
        QTest::newRow("59 min 59 s") << 59 * min + 59 * s << "59m ago";
        QTest::newRow("60 min") << 60 * min << "1h ago";
        QTest::newRow("90 min") << 90 * min << "1h ago";
        QTest::newRow("23 h 59 min") << 23 * h + 59 * min << "23h ago";
        QTest::newRow("24 h") << 24 * h << "1d ago";
        QTest::newRow("7 days") << 7 * d << "7d ago";
        QTest::newRow("29 days 23 h") << 29 * d + 23 * h << "29d ago";
        QTest::newRow("30 days") << 30 * d << "1mo ago";
        QTest::newRow("359 days") << 359 * d << "11mo ago";
        // Months count as 30 days and years as 365, so days 360 to 364 give 12 months before the
        // year takes over.
        QTest::newRow("360 days") << 360 * d << "12mo ago";
        QTest::newRow("364 days 23 h") << 364 * d + 23 * h << "12mo ago";
        QTest::newRow("365 days") << 365 * d << "1y ago";
        QTest::newRow("729 days") << 729 * d << "1y ago";
        QTest::newRow("730 days") << 730 * d << "2y ago";
        QTest::newRow("40 years") << 40 * 365 * d << "40y ago";
        // A negative elapsed time puts the moment after now.
        QTest::newRow("1 s ahead") << -1 * s << "now";
        QTest::newRow("ten years ahead") << -3650 * d << "now";
    }

    void labels()
    {
        QFETCH(qint64, elapsedMs);
        QFETCH(QString, label);
        const QDateTime now = QDateTime::fromString(QStringLiteral("2025-03-01T12:00:00Z"), Qt::ISODate);
        QCOMPARE(relativeTimeText(now.addMSecs(-elapsedMs), now), label);
    }

    void absentMoment()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QCOMPARE(relativeTimeText(std::nullopt, now), QStringLiteral("\u2014"));
        QCOMPARE(relativeTimeText(QDateTime(), now), QStringLiteral("\u2014"));
        // With a valid moment but an invalid reference time the label is "now", not the dash.
        QCOMPARE(relativeTimeText(now, QDateTime()), QStringLiteral("now"));
    }

    // The same through the QML helper; a moment in another time zone counts by its instant.
    void qmlHelper()
    {
        Kit kit;
        const QDateTime now = QDateTime::fromString(QStringLiteral("2025-03-01T12:00:00Z"), Qt::ISODate);
        const QDateTime kolkata = QDateTime::fromString(QStringLiteral("2025-03-01T17:30:00+05:30"), Qt::ISODate);
        // 17:30 at +05:30 is 12:00 UTC, so two hours earlier is 10:00 UTC against a now of 12:00.
        QCOMPARE(kit.relativeTimeText(kolkata.addSecs(-2 * 3600), now), QStringLiteral("2h ago"));
        QCOMPARE(kit.relativeTimeText(QDateTime(), now), QStringLiteral("\u2014"));
        // Without a second argument the current time is used; the few milliseconds between the
        // calls only lengthen the three days.
        QCOMPARE(kit.relativeTimeText(QDateTime::currentDateTimeUtc().addDays(-3)), QStringLiteral("3d ago"));
    }

    // Under a translation each label reads in its language, the count in place.
    void translated_data()
    {
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<QString>("label");
        QTest::newRow("now") << qint64(30'000) << QStringLiteral("gerade eben");
        QTest::newRow("minutes") << qint64(45 * 60'000) << QStringLiteral("vor 45 Min.");
        QTest::newRow("days") << qint64(3) * 24 * 3600'000 << QStringLiteral("vor 3 T.");
    }
    void translated()
    {
        QFETCH(qint64, elapsedMs);
        QFETCH(QString, label);
        GermanTranslator translator;
        QVERIFY(QCoreApplication::installTranslator(&translator));
        const QDateTime now = QDateTime::fromString(QStringLiteral("2025-03-01T12:00:00Z"), Qt::ISODate);
        const QString text = relativeTimeText(now.addMSecs(-elapsedMs), now);
        // Removed before the comparison, since QCOMPARE returns from the function on failure.
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(text, label);
    }
};

QTEST_GUILESS_MAIN(RelativeTimeTest)
#include "tst_relativetime.moc"
