/*
 * Checks that the store starts empty and signals a change only when a setter gets a value unlike
 * the one it holds. One store serves the whole test, so each step starts from what the step before
 * left in it.
 */
#include "apiclient.h"
#include "devicesstore.h"

#include <QSignalSpy>
#include <QTest>

class TestDevicesStore : public QObject {
    Q_OBJECT

private slots:
    void startsEmptyAndNotifiesOnlyOnChange()
    {
        APIClient api(QUrl(QStringLiteral("http://127.0.0.1:9")));
        DevicesStore store(api);
        QCOMPARE(&store.api(), &api);
        QVERIFY(store.devices().isEmpty());
        QCOMPARE(store.totalFilteredOut(), 0);
        QVERIFY(!store.isLoading());
        QVERIFY(!store.lastError());

        QSignalSpy devicesChanged(&store, &DevicesStore::devicesChanged);
        const SignedInDevice laptop{QStringLiteral("d1"), QStringLiteral("Corvanta-Linux/0.1"),
                                    std::nullopt,         QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC),
                                    std::nullopt,         std::nullopt};
        store.setDevices({laptop});
        store.setDevices({laptop});
        // The first call replaces the empty list and signals. The second passes an equal list and
        // must stay silent.
        QCOMPARE(devicesChanged.count(), 1);
        const QVariantMap shown = store.property("devices").toList().constFirst().toMap();
        QCOMPARE(shown.value("userAgent").toString(), QStringLiteral("Corvanta-Linux/0.1"));
        QCOMPARE(shown.value("createdAt").toDateTime(), QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        // A value the device lacks leaves its key out of the map, so readers must allow for a
        // missing key.
        QVERIFY(!shown.contains("ipAddress"));

        // Equality covers every field, the dates exactly.
        SignedInDevice laterUse = laptop;
        laterUse.lastUsed = QDateTime::fromMSecsSinceEpoch(1700000000001, Qt::UTC);
        store.setDevices({laterUse});
        // The spy's count runs on: one signal from above plus one for this change.
        QCOMPARE(devicesChanged.count(), 2);

        QSignalSpy errorChanged(&store, &DevicesStore::lastErrorChanged);
        store.setLastError(QStringLiteral("x"));
        store.setLastError(QStringLiteral("x"));
        store.setLastError(std::nullopt);
        // Unset to "x" signals, "x" again does not, and clearing it signals once more, which makes
        // two.
        QCOMPARE(errorChanged.count(), 2);

        QSignalSpy filteredChanged(&store, &DevicesStore::totalFilteredOutChanged);
        store.setTotalFilteredOut(2);
        store.setTotalFilteredOut(2);
        QCOMPARE(filteredChanged.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDevicesStore)
#include "tst_devicesstore.moc"
