/*
 * Checks that isDevAuthBypassEnabled() is true only while CORVANTA_DEV_BYPASS_AUTH holds exactly
 * "1", and that it follows changes to the variable within one process.
 */
#include "devauth.h"

#include <QTest>

class TestDevMode : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row, even a failed one, so no value
    // leaks into the next.
    void cleanup() { qunsetenv("CORVANTA_DEV_BYPASS_AUTH"); }

    void switchNeedsExactlyOne_data()
    {
        // The optional keeps an unset variable apart from one set to an empty string.
        QTest::addColumn<std::optional<QByteArray>>("value");
        QTest::addColumn<bool>("on");
        QTest::newRow("unset") << std::optional<QByteArray>() << false;
        QTest::newRow("empty") << std::optional<QByteArray>("") << false;
        QTest::newRow("zero") << std::optional<QByteArray>("0") << false;
        QTest::newRow("word") << std::optional<QByteArray>("true") << false;
        QTest::newRow("trailing blank") << std::optional<QByteArray>("1 ") << false;
        QTest::newRow("leading blank") << std::optional<QByteArray>(" 1") << false;
        QTest::newRow("leading zero") << std::optional<QByteArray>("01") << false;
        QTest::newRow("one") << std::optional<QByteArray>("1") << true;
    }

    void switchNeedsExactlyOne()
    {
        QFETCH(std::optional<QByteArray>, value);
        QFETCH(bool, on);
        if (value)
            qputenv("CORVANTA_DEV_BYPASS_AUTH", *value);
        else
            qunsetenv("CORVANTA_DEV_BYPASS_AUTH");
        QCOMPARE(isDevAuthBypassEnabled(), on);
    }

    void switchIsReadOnEveryCall()
    {
        qputenv("CORVANTA_DEV_BYPASS_AUTH", "1");
        QVERIFY(isDevAuthBypassEnabled());
        // An answer cached by the first call would fail here. Going back to "1" shows that off
        // does not stick either.
        qputenv("CORVANTA_DEV_BYPASS_AUTH", "0");
        QVERIFY(!isDevAuthBypassEnabled());
        qputenv("CORVANTA_DEV_BYPASS_AUTH", "1");
        QVERIFY(isDevAuthBypassEnabled());
    }
};

QTEST_GUILESS_MAIN(TestDevMode)
#include "tst_devmode.moc"
