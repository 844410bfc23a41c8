// The kit's accessibility wrapper (installAccessibleTruth()): what it corrects
// in Qt Quick's answers to a screen reader, checked through QAccessible and,
// under Xvfb, through Qt's AT-SPI bridge as a reader on the accessibility bus
// reads it. The wrapper leans on names Qt keeps private; each check of
// privateNames names the one it relies on, so an upgrade of Qt that renames
// or changes one fails there, with that name.

#include "atspiask.h"
#include "kit.h"
#include "qmlharness.h"

#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickitem_p.h>
#include <QAccessible>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QTest>

namespace {

QAccessibleInterface *faceOf(const QmlHarness &harness, const QString &name)
{
    QQuickItem *item = harness.find(name);
    return item ? QAccessible::queryAccessibleInterface(item) : nullptr;
}

// Qt Quick's own interface of `item`, as Qt Quick makes it without the kit.
std::unique_ptr<QAccessibleQuickItem> ownFace(QQuickItem *item)
{
    return std::make_unique<QAccessibleQuickItem>(item);
}

// What each check of privateNames looks at.
enum class Reliance {
    Accessible,    // QQuickItemPrivate::isAccessible: a field is accessible once it has Accessible
    OwnInterface,  // QAccessibleQuickItem: Qt Quick's interface, which ours stands in front of
    EchoMode,      // QQuickTextInput's echoMode and passwordCharacter: a field's mask
    PasswordEdit,  // QQuickAccessibleAttached's passwordEdit: the mark that drops a field's name
    MenuBarItem,   // QQuickMenuBarItem: a menu bar's items
    PopupItem,     // QQuickPopupItem: a popup's frame, named by its content or its title
    FileRow,       // QQuickFileDialogDelegate's fileName: a row of Qt's file dialog
};

}  // namespace

Q_DECLARE_METATYPE(Reliance)

class AccessibleTruthTest : public QObject {
    Q_OBJECT

    // What this process's bridge answers the reader (testing::askAtspi).
    QVariant ask(const QString &path, const QString &interface, const QString &method,
                 const QVariantList &arguments = {})
    {
        return testing::askAtspi(*m_reader, m_bridge, path, interface, method, arguments);
    }
    QVariant property(QQuickItem *item, const QString &interface, const QString &name)
    {
        const QString path = QStringLiteral("/org/a11y/atspi/accessible/%1")
                                 .arg(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(item)));
        return ask(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name});
    }

    // The bus a reader reads, and this process's bridge on it.
    bool connectReader()
    {
        if (m_reader)
            return true;
        const QDBusReply<QString> address = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
        if (!address.isValid()) {
            qWarning("no accessibility bus: %s", qPrintable(address.error().message()));
            return false;
        }
        m_reader =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address.value(), QStringLiteral("reader")));
        return m_reader->isConnected();
    }
    bool findBridge()
    {
        m_bridge = testing::atspiBridge(*m_reader);
        return !m_bridge.isEmpty();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // An id that names no object is an error for the caller, and a warning here.
        QLoggingCategory::setFilterRules(QStringLiteral("qt.accessibility.atspi.warning=false"));
    }
    void cleanupTestCase()
    {
        m_reader.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("reader"));
    }

    // Each name of Qt's that the wrapper relies on, with what the wrapper does
    // with it checked on an item that has it.
    void privateNames_data()
    {
        QTest::addColumn<QString>("privateName");
        QTest::addColumn<QByteArray>("qml");  // the item "it" the check reads
        QTest::addColumn<Reliance>("reliance");
        QTest::newRow("isAccessible") << "QQuickItemPrivate::isAccessible (QtQuick/private/qquickitem_p.h)"
                                      << QByteArray("TextField { objectName: \"it\"; Accessible.name: \"Title\" }")
                                      << Reliance::Accessible;
        QTest::newRow("QAccessibleQuickItem")
            << "QAccessibleQuickItem (QtQuick/private/qaccessiblequickitem_p.h)"
            << QByteArray(
                   "TextField { objectName: \"it\"; text: \"Qz7\"; echoMode: TextInput.Password; "
                   "Accessible.name: \"Password\" }")
            << Reliance::OwnInterface;
        QTest::newRow("QQuickTextInput")
            << "QQuickTextInput (its echoMode and passwordCharacter)"
            << QByteArray(
                   "TextField { objectName: \"it\"; text: \"Qz7\"; echoMode: TextInput.Password; "
                   "passwordCharacter: \"*\"; Accessible.name: \"Password\" }")
            << Reliance::EchoMode;
        QTest::newRow("QQuickAccessibleAttached")
            << "QQuickAccessibleAttached (its passwordEdit)"
            << QByteArray(
                   "TextField { objectName: \"it\"; echoMode: TextInput.Password; Accessible.name: "
                   "\"Password\"; Accessible.passwordEdit: true }")
            << Reliance::PasswordEdit;
        QTest::newRow("QQuickMenuBarItem")
            << "QQuickMenuBarItem"
            << QByteArray(
                   "MenuBar { objectName: \"bar\"; delegate: MenuBarItem { objectName: \"it\"; "
                   "Accessible.name: text } Menu { title: \"File\" } }")
            << Reliance::MenuBarItem;
        QTest::newRow("QQuickPopupItem") << "QQuickPopupItem (its popup's contentItem and title)"
                                         << QByteArray(
                                                "Dialog { objectName: \"popup\"; title: \"Rename matter\"; width: 200; "
                                                "visible: true; contentItem: Item { objectName: \"it\"; "
                                                "implicitWidth: 100; implicitHeight: 40 } }")
                                         << Reliance::PopupItem;
        QTest::newRow("QQuickFileDialogDelegate")
            << "QQuickFileDialogDelegate (its fileName)"
            << QByteArray(
                   "Rows.FileDialogDelegate { objectName: \"it\"; index: 0; fileName: \"memo.pdf\"; "
                   "fileUrl: \"file:///tmp/memo.pdf\"; fileSize: 10; fileModified: new Date(); "
                   "fileIsDir: false; Accessible.role: Accessible.ListItem }")
            << Reliance::FileRow;
    }
    void privateNames()
    {
        QFETCH(QString, privateName);
        QFETCH(QByteArray, qml);
        QFETCH(Reliance, reliance);
        const auto relied = [&](const char *what) {
            return QStringLiteral("Qt's private %1: %2").arg(privateName, QLatin1StringView(what)).toLocal8Bit();
        };
        // The rows of Qt's file dialog as its own QML draws them.
        const QByteArray rows = QUrl::fromLocalFile(QLibraryInfo::path(QLibraryInfo::QmlImportsPath) +
                                                    QStringLiteral("/QtQuick/Dialogs/quickimpl/qml"))
                                    .toEncoded();
        QmlHarness harness;
        installKit(harness.engine());
        QVERIFY2(harness.loadSource("import QtQuick\nimport QtQuick.Controls.Basic\nimport \"" + rows +
                                        "\" as Rows\nColumn {\n" + qml + "\n}",
                                    {}, QSize(400, 300)),
                 qPrintable(privateName + u' ' + harness.errors()));
        harness.settle();
        QQuickItem *item = harness.find(QStringLiteral("it"));
        QVERIFY2(item, relied("the item is not made").constData());

        switch (reliance) {
            case Reliance::Accessible: {
                QVERIFY2(QQuickItemPrivate::get(item)->isAccessible,
                         relied("a field with Accessible is not marked").constData());
                QAccessibleInterface *face = QAccessible::queryAccessibleInterface(item);
                QVERIFY2(face && face->text(QAccessible::Name) == u"Title",
                         relied("the field is not read").constData());
                // A field without Accessible has no interface from the wrapper
                // (in a harness of its own: one harness shows one root).
                QmlHarness plainHarness;
                installKit(plainHarness.engine());
                QVERIFY(plainHarness.loadSource("import QtQuick\nTextInput { objectName: \"plain\" }"));
                QQuickItem *plain = plainHarness.find(QStringLiteral("plain"));
                QVERIFY2(plain && !QQuickItemPrivate::get(plain)->isAccessible,
                         relied("a plain field is marked accessible").constData());
                QVERIFY2(!QAccessible::queryAccessibleInterface(plain),
                         relied("a plain field has an interface").constData());
                break;
            }
            case Reliance::OwnInterface: {
                // Qt Quick's own interface reads out the password; the one Qt
                // serves reads the mask, with Qt Quick's role and geometry.
                const std::unique_ptr<QAccessibleQuickItem> own = ownFace(item);
                QVERIFY2(own->textInterface(), relied("Qt Quick's field has no text interface").constData());
                QAccessibleInterface *face = QAccessible::queryAccessibleInterface(item);
                QVERIFY(face && face->textInterface());
                QCOMPARE(face->role(), own->role());
                QCOMPARE(face->rect(), own->rect());
                QCOMPARE(face->textInterface()->characterCount(), 3);
                QVERIFY2(!face->textInterface()->text(0, 3).contains(u'Q'),
                         relied("the field reads its text").constData());
                break;
            }
            case Reliance::EchoMode: {
                QVERIFY2(item->inherits("QQuickTextInput"), relied("the field is not one").constData());
                QAccessibleInterface *face = QAccessible::queryAccessibleInterface(item);
                QVERIFY(face);
                QVERIFY2(face->state().passwordEdit, relied("the field is not told as a password field").constData());
                QCOMPARE(face->text(QAccessible::Value), QStringLiteral("***"));
                break;
            }
            case Reliance::PasswordEdit: {
                QAccessibleInterface *face = QAccessible::queryAccessibleInterface(item);
                QVERIFY(face);
                QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Password"));
                bool attached = false;
                for (QObject *child : item->children())
                    if (child->inherits("QQuickAccessibleAttached"))
                        attached = child->property("passwordEdit").isValid();
                QVERIFY2(attached, relied("the field's Accessible has no such mark").constData());
                break;
            }
            case Reliance::MenuBarItem: {
                QVERIFY2(item->inherits("QQuickMenuBarItem"), relied("a menu bar's item is not one").constData());
                QAccessibleInterface *face = QAccessible::queryAccessibleInterface(item);
                QVERIFY(face);
                QVERIFY2(face->role() == QAccessible::MenuItem, relied("the item is told as a menu bar").constData());
                QCOMPARE(face->text(QAccessible::Name), QStringLiteral("File"));
                break;
            }
            case Reliance::PopupItem: {
                QQuickItem *frame = item->parentItem();
                QVERIFY2(frame && frame->inherits("QQuickPopupItem"), relied("a popup's frame is not one").constData());
                QAccessibleInterface *face = QAccessible::queryAccessibleInterface(frame);
                QVERIFY(face);
                QVERIFY2(face->text(QAccessible::Name) == u"Rename matter",
                         relied("the frame has no name").constData());
                break;
            }
            case Reliance::FileRow: {
                QVERIFY2(item->inherits("QQuickFileDialogDelegate"),
                         relied("a file dialog's row is not one").constData());
                QAccessibleInterface *face = QAccessible::queryAccessibleInterface(item);
                QVERIFY(face);
                QVERIFY2(face->text(QAccessible::Name) == u"memo.pdf", relied("the row has no name").constData());
                break;
            }
        }
    }

    // A screen reader hears a disabled control as disabled, a menu bar's items
    // as menu items, and a slider's ends as they are.
    void screenReaderToldTruly()
    {
        QmlHarness harness;
        installKit(harness.engine());
        QVERIFY2(harness.loadSource(R"(
import QtQuick
import QtQuick.Controls.Basic
Column {
    width: 400
    MenuBar {
        objectName: "bar"
        delegate: MenuBarItem { Accessible.name: text }
        Menu { title: "File" }
        Menu { title: "Help" }
    }
    Button { objectName: "on"; text: "Merge"; Accessible.name: text }
    Button { objectName: "off"; text: "Merge"; enabled: false; Accessible.name: text }
    Item {
        enabled: false
        width: 100
        height: 40
        Button { objectName: "inside"; text: "Rename"; Accessible.name: text }
    }
    Slider { objectName: "slider"; from: 0.5; to: 2; stepSize: 0.25; value: 1; Accessible.name: "Speed" }
    TextField { objectName: "field"; text: "Research memo"; Accessible.name: "Title" }
}
)",
                                    {}, QSize(400, 400)),
                 qPrintable(harness.errors()));
        const auto face = [&](const char *name) { return faceOf(harness, QLatin1StringView(name)); };
        QVERIFY(face("on"));
        QVERIFY(!face("on")->state().disabled);
        QVERIFY(face("off")->state().disabled);
        QVERIFY(face("inside")->state().disabled);
        QCOMPARE(face("off")->role(), QAccessible::Button);
        QCOMPARE(face("off")->text(QAccessible::Name), QStringLiteral("Merge"));
        // Enabled again, it says so.
        harness.find(QStringLiteral("off"))->setEnabled(true);
        QVERIFY(!face("off")->state().disabled);

        QStringList menus;
        for (int i = 0; i < 2; ++i) {
            QQuickItem *menu = nullptr;
            QMetaObject::invokeMethod(harness.find(QStringLiteral("bar")), "itemAt", Q_RETURN_ARG(QQuickItem *, menu),
                                      Q_ARG(int, i));
            QVERIFY(menu);
            QAccessibleInterface *item = QAccessible::queryAccessibleInterface(menu);
            QVERIFY(item);
            QCOMPARE(item->role(), QAccessible::MenuItem);
            QVERIFY(!item->state().disabled);
            menus << item->text(QAccessible::Name);
        }
        QCOMPARE(menus, (QStringList{"File", "Help"}));

        QAccessibleValueInterface *slider = face("slider")->valueInterface();
        QVERIFY(slider);
        QCOMPARE(slider->minimumValue().toDouble(), 0.5);
        QCOMPARE(slider->maximumValue().toDouble(), 2.0);
        QCOMPARE(slider->currentValue().toDouble(), 1.0);
        QAccessibleTextInterface *field = face("field")->textInterface();
        QVERIFY(field);
        QCOMPARE(field->text(0, field->characterCount()), QStringLiteral("Research memo"));

        // The interfaces go with their items.
        QAccessibleInterface *off = face("off");
        const QAccessible::Id id = QAccessible::uniqueId(off);
        delete harness.find(QStringLiteral("off"));
        QVERIFY(!QAccessible::accessibleInterface(id));
    }

    // A password field tells a screen reader its name, that it is a password
    // field and how long its text is, never the text: every read gives the mask
    // (nothing for NoEcho). A plain field, the control, reads its text through
    // the same calls. (The change events are the AT-SPI test's, tst_loginatspi.)
    void passwordNotRead_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<bool>("secret");
        QTest::addColumn<QString>("shown");  // what a reader gets for the text "Qz7"
        QTest::newRow("text field") << QByteArray("TextField { echoMode: TextInput.Password }") << true
                                    << QStringLiteral("\u25CF\u25CF\u25CF");
        QTest::newRow("kit field") << QByteArray("BrandTextField { echoMode: TextInput.Password }") << true
                                   << QStringLiteral("\u25CF\u25CF\u25CF");
        QTest::newRow("echo on edit, not editing") << QByteArray("TextField { echoMode: TextInput.PasswordEchoOnEdit }")
                                                   << true << QStringLiteral("\u25CF\u25CF\u25CF");
        QTest::newRow("own mask") << QByteArray("TextField { echoMode: TextInput.Password; passwordCharacter: \"*\" }")
                                  << true << QStringLiteral("***");
        QTest::newRow("no echo") << QByteArray("TextField { echoMode: TextInput.NoEcho }") << true << QString();
        QTest::newRow("plain field") << QByteArray("TextField { }") << false << QStringLiteral("Qz7");
    }
    void passwordNotRead()
    {
        QFETCH(QByteArray, field);
        QFETCH(bool, secret);
        QFETCH(QString, shown);
        QmlHarness harness;
        installKit(harness.engine());
        QVERIFY2(harness.loadSource("import Corvanta.Kit\nimport QtQuick\nimport QtQuick.Controls.Basic\nColumn {\n" +
                                        field.replace("{", "{ objectName: \"field\"; Accessible.name: \"Password\";") +
                                        "\nButton { objectName: \"next\"; text: \"Next\"; Accessible.name: text }\n}",
                                    {}, QSize(300, 200)),
                 qPrintable(harness.errors()));
        QQuickItem *item = harness.find(QStringLiteral("field"));
        QVERIFY(item);
        harness.click(item);
        harness.type(QStringLiteral("Qz"));
        harness.key(Qt::Key_Backspace);
        harness.type(QStringLiteral("z7"));
        QCOMPARE(item->property("text").toString(), QStringLiteral("Qz7"));
        harness.find(QStringLiteral("next"))->forceActiveFocus(Qt::TabFocusReason);  // editing ends
        harness.settle();

        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(item);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::EditableText);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Password"));
        QCOMPARE(face->state().passwordEdit, secret);
        QAccessibleTextInterface *text = face->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), int(shown.size()));
        QCOMPARE(text->text(0, text->characterCount()), shown);
        QCOMPARE(face->text(QAccessible::Value), shown);

        // Whatever a reader asks, it hears no character the user typed.
        QStringList read{face->text(QAccessible::Name), face->text(QAccessible::Description),
                         face->text(QAccessible::Value), text->text(0, 3)};
        // (Inside the text: Qt Quick's own field never returns from a word at its end.)
        for (int offset = 0; offset < 3; ++offset)
            for (const auto boundary :
                 {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
                  QAccessible::LineBoundary, QAccessible::NoBoundary}) {
                int start = 0;
                int end = 0;
                read << text->textAtOffset(offset, boundary, &start, &end)
                     << text->textBeforeOffset(offset, boundary, &start, &end)
                     << text->textAfterOffset(offset, boundary, &start, &end) << text->text(offset, offset + 1);
            }
        const QString all = read.join(u'|');
        for (const QChar typed : QStringLiteral("Qz7"))
            QVERIFY2(all.contains(typed) != secret, qPrintable(all));
    }

    // A progress bar gives a reader its value, its ends and "43 percent", and
    // follows the bar; a bar drawn with only the role (its text in its name)
    // offers no value. Through QAccessible, and under Xvfb as a reader reads it
    // on the accessibility bus (org.a11y.atspi.Value).
    void progressValue_data()
    {
        QTest::addColumn<QByteArray>("bar");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("said");
        // As the export's progress sheet has it: a share from 0 to 1.
        QTest::newRow("export") << QByteArray("ProgressBar { from: 0; to: 1; value: 0.43 }") << 0.0 << 1.0 << 0.43
                                << QStringLiteral("43 percent");
        // As a download's: bytes received of the whole.
        QTest::newRow("download") << QByteArray("ProgressBar { from: 0; to: 2048000; value: 880640 }") << 0.0
                                  << 2048000.0 << 880640.0 << QStringLiteral("43 percent");
        QTest::newRow("own ends") << QByteArray("ProgressBar { from: 10; to: 20; value: 15 }") << 10.0 << 20.0 << 15.0
                                  << QStringLiteral("50 percent");
        QTest::newRow("drawn bar")
            << QByteArray("Rectangle { width: 100; height: 6; Accessible.role: Accessible.ProgressBar }") << 0.0 << 0.0
            << 0.0 << QString();
    }
    void progressValue()
    {
        QFETCH(QByteArray, bar);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(double, value);
        QFETCH(QString, said);
        const bool onBus = QGuiApplication::platformName() == u"xcb";
        if (onBus)
            QVERIFY(connectReader());
        QmlHarness harness;
        installKit(harness.engine());
        QVERIFY2(
            harness.loadSource("import QtQuick\nimport QtQuick.Controls.Basic\nColumn {\n" +
                                   bar.replace("{", "{ objectName: \"bar\"; Accessible.name: \"Progress\";") + "\n}",
                               {}, QSize(300, 100)),
            qPrintable(harness.errors()));
        QQuickItem *item = harness.find(QStringLiteral("bar"));
        QAccessibleInterface *face = faceOf(harness, QStringLiteral("bar"));
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::ProgressBar);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Progress"));
        QAccessibleValueInterface *read = face->valueInterface();
        QCOMPARE(read != nullptr, !said.isEmpty());
        if (read) {
            QCOMPARE(read->currentValue().toDouble(), value);
            QCOMPARE(read->minimumValue().toDouble(), from);
            QCOMPARE(read->maximumValue().toDouble(), to);
            QCOMPARE(face->text(QAccessible::Value), said);
            // A reader cannot move it.
            read->setCurrentValue(to);
            QCOMPARE(item->property("value").toDouble(), value);
            item->setProperty("value", to);
            QCOMPARE(read->currentValue().toDouble(), to);
            QCOMPARE(face->text(QAccessible::Value), QStringLiteral("100 percent"));
            item->setProperty("value", value);
        }
        if (!onBus)
            return;

        // As a reader on the accessibility bus reads it.
        QVERIFY(findBridge());
        QVERIFY(QAccessible::isActive());
        const QString interface = QStringLiteral("org.a11y.atspi.Value");
        const QStringList interfaces =
            ask(QStringLiteral("/org/a11y/atspi/accessible/%1").arg(QAccessible::uniqueId(face)),
                QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetInterfaces"))
                .toStringList();
        QVERIFY2(interfaces.contains(interface) != said.isEmpty(), qPrintable(interfaces.join(u' ')));
        if (said.isEmpty())
            return;
        QCOMPARE(property(item, interface, QStringLiteral("CurrentValue")).toDouble(), value);
        QCOMPARE(property(item, interface, QStringLiteral("MinimumValue")).toDouble(), from);
        QCOMPARE(property(item, interface, QStringLiteral("MaximumValue")).toDouble(), to);
        // The value text, where the bridge serves one (Qt 6.4's does not).
        if (const QVariant text = property(item, interface, QStringLiteral("Text")); text.isValid())
            QCOMPARE(text.toString(), said);
        item->setProperty("value", to);
        QCOMPARE(property(item, interface, QStringLiteral("CurrentValue")).toDouble(), to);
    }

private:
    std::unique_ptr<QDBusConnection> m_reader;
    QString m_bridge;
};

QTEST_MAIN(AccessibleTruthTest)
#include "tst_accessibletruth.moc"
