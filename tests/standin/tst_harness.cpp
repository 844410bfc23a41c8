// The offscreen QML harness: load, find, click, type, screenshot.
#include "fakenotificationserver.h"
#include "qmlharness.h"
#include "testenv.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

// Exercises the QML harness on small scenes loaded from source strings: input goes in through the
// harness, and the outcome is read from item properties, a saved screenshot or the error text. The
// last test instead talks to the fake notification server over the session bus, with a second
// connection as its client. Both ends of that exchange live on this thread, so it waits by running
// the event loop and never by blocking. Signals from the server end up in the list of actions,
// which the test then compares.
class TestHarness : public QObject {
    Q_OBJECT
public Q_SLOTS:
    // It is a public slot because QTest runs the private ones as tests. It must stay a slot with
    // this signature, since the D-Bus connection below finds it by its SLOT() string.
    void recordAction(uint id, const QString &key) { actions.append({id, key}); }

private:
    QList<QPair<uint, QString>> actions;

private Q_SLOTS:
    void loadsClicksTypesAndGrabs()
    {
        QVERIFY(testenv::isolated());
        QmlHarness harness;
        // The property map passed after the source gives greeting its starting value; the check
        // below would read "unset" if it were not applied.
        const bool loaded = harness.loadSource(R"(
            import QtQuick
            import QtQuick.Controls
            Rectangle {
                property string greeting: "unset"
                property int clicks: 0
                color: "#f4efe6"
                Column {
                    anchors.centerIn: parent
                    spacing: 12
                    Text { objectName: "greeting"; text: greeting; font.pixelSize: 22; color: "#1c2a3a" }
                    TextField { objectName: "input"; width: 260; placeholderText: "Type here" }
                    Button { objectName: "button"; text: "Clicked " + clicks; onClicked: clicks++ }
                }
            })",
                                               {{"greeting", QStringLiteral("Namaste, Counsel")}}, QSize(400, 240));
        QVERIFY2(loaded, qPrintable(harness.errors()));
        QCOMPARE(harness.root()->property("greeting").toString(), QStringLiteral("Namaste, Counsel"));

        QQuickItem *button = harness.find(QStringLiteral("button"));
        QVERIFY(button);
        harness.click(button);
        harness.click(button);
        QCOMPARE(harness.root()->property("clicks").toInt(), 2);

        QQuickItem *input = harness.find(QStringLiteral("input"));
        QVERIFY(input);
        harness.click(input);
        // Keys go to the item with the focus, so typing waits until the click has given it to the
        // field.
        QTRY_VERIFY(input->hasActiveFocus());
        harness.type(QStringLiteral("Sec. 482 BNSS"));
        QCOMPARE(input->property("text").toString(), QStringLiteral("Sec. 482 BNSS"));

        const QString path = harness.screenshot(QStringLiteral("harness"));
        QVERIFY(!path.isEmpty());
        const QImage image(path);
        QCOMPARE(image.size(), QSize(400, 240));
        // Pixel (2, 2) shows the bare background: the centred column is 260 wide in a window of
        // 400, which leaves about 70 pixels on either side.
        QCOMPARE(QColor(image.pixel(2, 2)), QColor("#f4efe6"));
    }

    // settle() runs the queued work (a callLater, a destroy()) and returns once
    // a frame has been drawn after it, its layout done; a hidden window draws
    // none.
    void settleRunsQueuedWorkAndWaitsForAFrame()
    {
        QmlHarness harness;
        QVERIFY2(harness.loadSource(R"(
            import QtQuick
            Item {
                property int later: 0
                function change() {
                    first.width = 120
                    Qt.callLater(() => later = 1)
                    doomed.destroy()
                }
                Row {
                    Rectangle { id: first; width: 50; height: 10 }
                    Rectangle { objectName: "second"; width: 10; height: 10 }
                }
                Rectangle { id: doomed; objectName: "doomed"; y: 20; width: 10; height: 10 }
            })",
                                    {}, QSize(300, 100)),
                 qPrintable(harness.errors()));
        QQuickItem *second = harness.find(QStringLiteral("second"));
        // A QPointer turns null when its object is deleted, so the test can see that destroy() has
        // run without touching a dead item.
        const QPointer<QQuickItem> doomed = harness.find(QStringLiteral("doomed"));
        QVERIFY(second && doomed);
        QCOMPARE(second->x(), 50.0);

        // The spy starts before the change, so a frame drawn while settle() waits is counted.
        QSignalSpy frames(harness.window(), &QQuickWindow::frameSwapped);
        QVERIFY(QMetaObject::invokeMethod(harness.root(), "change"));
        QCOMPARE(second->x(), 50.0);  // the row lays out at the next polish
        QVERIFY(harness.settle());
        QVERIFY(!frames.isEmpty());
        // The row has no spacing, so the second rectangle sits at the first one's width: 50
        // before, 120 once the layout has run.
        QCOMPARE(second->x(), 120.0);
        QCOMPARE(harness.root()->property("later").toInt(), 1);
        QVERIFY(!doomed);

        harness.window()->hide();
        QVERIFY(!harness.settle());
    }

    void reportsLoadErrors()
    {
        QmlHarness harness;
        // Item has no property of this name, so the load must fail, and the error text must name
        // the culprit for whoever reads the log.
        QVERIFY(!harness.loadSource("import QtQuick\nItem { nonsense: 1 }"));
        QVERIFY(harness.errors().contains(QLatin1String("nonsense")));
    }

    void fakeNotificationServerAnswersOverTheBus()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus: run the suite through tools/test.sh");
        FakeNotificationServer server;
        QVERIFY(server.registerOnBus());

        // A second connection plays the app, as a real client would be.
        QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client"));
        // The server lives on this thread: call asynchronously and let the loop run
        // (a QDBusInterface would introspect synchronously and block its own server).
        auto call = [&client](const QString &method, const QVariantList &args = {}) {
            QDBusMessage message = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
                QStringLiteral("org.freedesktop.Notifications"), method);
            message.setArguments(args);
            return client.asyncCall(message);
        };
        // The argument types make up the D-Bus signature, hence 0u for the unsigned id and a real
        // QStringList for the actions. That list alternates key and label: "default" is the key
        // that comes back in ActionInvoked, "Open" only its label.
        QDBusPendingReply<uint> id =
            call(QStringLiteral("Notify"),
                 {QStringLiteral("Corvanta"), 0u, QString(), QStringLiteral("Research complete"),
                  QStringLiteral("Your answer is ready."),
                  QStringList{QStringLiteral("default"), QStringLiteral("Open")}, QVariantMap{}, -1});
        // QTRY_VERIFY runs the event loop while it waits, which is what lets the server on this
        // thread take the call and reply. A blocking waitForFinished() here would hold up the very
        // server it waits for.
        QTRY_VERIFY(id.isFinished());
        QVERIFY2(id.isValid(), qPrintable(id.error().message()));
        QCOMPARE(server.notifications().size(), 1);
        QCOMPARE(server.notifications().first().summary, QStringLiteral("Research complete"));
        QCOMPARE(server.notifications().first().id, id.value());

        QVERIFY(client.connect(QStringLiteral("org.freedesktop.Notifications"),
                               QStringLiteral("/org/freedesktop/Notifications"),
                               QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"), this,
                               SLOT(recordAction(uint, QString))));
        // The client's match rule reaches the bus asynchronously: a round trip settles it.
        QDBusPendingReply<QStringList> caps = call(QStringLiteral("GetCapabilities"));
        // The bus handles one connection's messages in order, so a reply to this later call means
        // the match rule sent before it is in place. Without the wait the signal could be emitted
        // before anyone listens.
        QTRY_VERIFY(caps.isFinished());
        server.invokeAction(id.value(), QStringLiteral("default"));
        QTRY_COMPARE(actions.size(), 1);
        QCOMPARE(actions.first(), qMakePair(id.value(), QStringLiteral("default")));
        // Qt keeps a named connection for the whole process until it is dropped by name.
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    }
};

// QTEST_MAIN rather than the guiless form, because the harness opens windows.
QTEST_MAIN(TestHarness)
#include "tst_harness.moc"
