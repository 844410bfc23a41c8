// The sign-in screen as a screen reader on Linux finds it: through Qt's
// AT-SPI bridge on the accessibility bus, read by a second connection as any
// reader would read it. Runs on X (xvfb-run) with the bridge always on, inside
// the tests' D-Bus session, which starts the accessibility bus on demand.

#include "accountsmodule.h"
#include "apiclient.h"
#include "atspiask.h"
#include "authstore.h"
#include "awaittask.h"
#include "palette.h"
#include "passkeyprompt.h"
#include "qmlharness.h"
#include "standinfixture.h"
#include "testenv.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFont>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTest>

#include <algorithm>
#include <climits>

namespace {

// AT-SPI's role for a field whose text is hidden.
constexpr uint kPasswordTextRole = 40;

// What a reader is typing in the tests: a password and a security key's PIN.
const QString kPassword = QStringLiteral("Qz7");
const QString kPin = QStringLiteral("4711");

QString objectPath(QAccessible::Id id)
{
    return QStringLiteral("/org/a11y/atspi/accessible/%1").arg(id);
}
QString objectPath(QQuickItem *item)
{
    return objectPath(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(item)));
}

// The texts a value sent on the bus carries, wherever they sit in it: in a
// variant, an array, a dictionary or a structure. An object reference (a bus
// name and a path, "(so)") says which object, not what it holds, and is left out.
void collectTexts(const QVariant &value, QStringList &out);
void collectEach(const QDBusArgument &argument, QStringList &out)
{
    while (!argument.atEnd())
        collectTexts(argument.asVariant(), out);
}
void collectTexts(const QVariant &value, QStringList &out)
{
    if (value.metaType() == QMetaType::fromType<QString>()) {
        out.append(value.toString());
    } else if (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        collectTexts(value.value<QDBusVariant>().variant(), out);
    } else if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const auto argument = value.value<QDBusArgument>();
        switch (argument.currentType()) {
            case QDBusArgument::StructureType:
                if (argument.currentSignature() == QLatin1StringView("(so)"))
                    break;
                argument.beginStructure();
                collectEach(argument, out);
                argument.endStructure();
                break;
            case QDBusArgument::ArrayType:
                argument.beginArray();
                collectEach(argument, out);
                argument.endArray();
                break;
            case QDBusArgument::MapType:
                argument.beginMap();
                while (!argument.atEnd()) {
                    argument.beginMapEntry();
                    collectEach(argument, out);  // the key and the value
                    argument.endMapEntry();
                }
                argument.endMap();
                break;
            default:
                collectTexts(argument.asVariant(), out);
                break;
        }
    }
}

}  // namespace

// Every event this process's bridge sends on the accessibility bus, as a
// reader that listens to all of them receives it.
class BusEvents : public QObject {
    Q_OBJECT
public:
    struct Event {
        QString path;
        QString member;     // "TextChanged", "PropertyChange", "TextCaretMoved"…
        QString detail;     // the kind of change: "insert", "accessible-name"…
        QStringList texts;  // every text the event carries besides its kind
    };
    QList<Event> events;

public Q_SLOTS:
    void heard(const QDBusMessage &message)
    {
        Event event{message.path(), message.member(), {}, {}};
        const QVariantList arguments = message.arguments();
        for (qsizetype i = 0; i < arguments.size(); ++i) {
            if (i == 0 && arguments[i].metaType() == QMetaType::fromType<QString>())
                event.detail = arguments[i].toString();
            else
                collectTexts(arguments[i], event.texts);
        }
        events.append(event);
    }
};

class LoginAtspiTest : public QObject {
    Q_OBJECT

    // The reader's question to this process's bridge (testing::askAtspi).
    QVariant ask(const QString &path, const QString &interface, const QString &method,
                 const QVariantList &arguments = {})
    {
        return testing::askAtspi(*m_reader, m_bridge, path, interface, method, arguments);
    }
    QVariant ask(QQuickItem *item, const QString &interface, const QString &method, const QVariantList &arguments = {})
    {
        return ask(objectPath(item), interface, method, arguments);
    }
    QString property(const QString &path, const QString &interface, const QString &name)
    {
        return ask(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name})
            .toString();
    }
    QString property(QQuickItem *item, const QString &interface, const QString &name)
    {
        return property(objectPath(item), interface, name);
    }

    // Types the password into its field as a person does: what was there
    // erased, a slip put right with Backspace.
    void typePassword(QQuickItem *password)
    {
        m_harness->click(password);
        m_harness->key(Qt::Key_A, Qt::ControlModifier);
        m_harness->key(Qt::Key_Backspace);
        m_harness->type(QStringLiteral("Qz"));
        m_harness->key(Qt::Key_Backspace);
        m_harness->type(QStringLiteral("z7"));
    }

    // Moves the e-mail field's cursor (Home, then End) until the bridge's
    // caret event for it has reached the reader: every event the bridge sent
    // before has reached it too.
    bool caretHeard()
    {
        QQuickItem *email = m_harness->find(QStringLiteral("login.email"));
        email->forceActiveFocus(Qt::TabFocusReason);
        const QString path = objectPath(email);
        const qsizetype from = m_events.events.size();
        bool home = false;
        return QTest::qWaitFor(
            [&] {
                m_harness->key((home = !home) ? Qt::Key_Home : Qt::Key_End);
                for (qsizetype i = from; i < m_events.events.size(); ++i)
                    if (m_events.events[i].path == path && m_events.events[i].member == u"TextCaretMoved")
                        return true;
                return false;
            },
            10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(testenv::isolated());
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QGuiApplication::setFont(QFont(QStringLiteral("Inter")));
        // An id that names no object is an error for the caller, and a warning here.
        QLoggingCategory::setFilterRules(QStringLiteral("qt.accessibility.atspi.warning=false"));

        // The accessibility bus, as a reader finds it.
        const QDBusReply<QString> address = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
        QVERIFY2(address.isValid(), qPrintable(address.error().message()));
        m_reader =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address.value(), QStringLiteral("reader")));
        QVERIFY(m_reader->isConnected());

        m_server = std::make_unique<StandinFixture>(std::nullopt);
        m_server->route("POST", "/api/auth/login", [](const standin::Request &) {
            return standin::Reply::json(QByteArray(R"({"error":"Invalid credentials"})"), 401);
        });
        m_auth = std::make_unique<AuthStore>(m_server->api);
        m_harness = std::make_unique<QmlHarness>();
        installAccountsModule(m_harness->engine());
        QVERIFY2(
            m_harness->loadSource(R"(
            import Corvanta.Accounts
            import QtQuick
            Item {
                id: root
                required property AuthStore auth
                LoginView { anchors.fill: parent; auth: root.auth }
                SecurityKeyDialog { prompt: root.auth.passkeyPrompt }
            })",
                                  {{QStringLiteral("auth"), QVariant::fromValue(static_cast<QObject *>(m_auth.get()))}},
                                  QSize(1280, 800)),
            qPrintable(m_harness->errors()));
        // This process's own connection to the accessibility bus: the bridge's.
        m_bridge = testing::atspiBridge(*m_reader);
        QVERIFY2(!m_bridge.isEmpty(), "the bridge never joined the accessibility bus");
        QVERIFY(QAccessible::isActive());

        // Every event of the bridge, heard as a reader that asked for all of them.
        for (const char *kind : {"Object", "Window", "Focus"})
            QVERIFY(m_reader->connect(m_bridge, QString(),
                                      QStringLiteral("org.a11y.atspi.Event.") + QLatin1StringView(kind), QString(),
                                      &m_events, SLOT(heard(QDBusMessage))));
        for (const char *events : {"object:", "window:", "focus:"}) {
            const QDBusMessage registered = m_reader->call(
                QDBusMessage::createMethodCall(
                    QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
                    QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"))
                << QLatin1StringView(events) << QStringList() << QString());
            QVERIFY2(registered.type() == QDBusMessage::ReplyMessage, qPrintable(registered.errorMessage()));
        }
    }

    void cleanupTestCase()
    {
        m_harness.reset();
        m_auth.reset();
        m_server.reset();
        m_reader.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("reader"));
    }

    // With the bridge on, a key reaches the window only after the
    // accessibility registry has answered for it over the bus, some time after
    // it was sent. The harness's typing returns once every key has arrived:
    // the field holds the whole text at once, and a key pressed after it acts
    // on all of it.
    void typedKeysHaveArrivedWhenTypingReturns()
    {
        QQuickItem *email = m_harness->find(QStringLiteral("login.email"));
        QVERIFY(email);
        m_harness->click(email);
        QVERIFY(email->hasActiveFocus());
        const QString address = QStringLiteral("asha.raghunathan@chambers-of-the-advocate.example.in");
        m_harness->type(address);
        QCOMPARE(email->property("text").toString(), address);
        m_harness->key(Qt::Key_Backspace);
        QCOMPARE(email->property("text").toString(), address.chopped(1));
        m_harness->key(Qt::Key_A, Qt::ControlModifier);
        m_harness->key(Qt::Key_Backspace);
        QCOMPARE(email->property("text").toString(), QString());
    }

    // The password field is named "Password", is a password field, and reads
    // as its mask: the characters typed reach no reader through the text it
    // asks for.
    void passwordField()
    {
        QQuickItem *email = m_harness->find(QStringLiteral("login.email"));
        QQuickItem *password = m_harness->find(QStringLiteral("login.password"));
        QVERIFY(email && password);
        m_harness->click(email);
        m_harness->type(QStringLiteral("asha@example.in"));
        typePassword(password);
        QCOMPARE(password->property("text").toString(), kPassword);

        const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
        const QString text = QStringLiteral("org.a11y.atspi.Text");
        QCOMPARE(property(email, accessible, QStringLiteral("Name")), QStringLiteral("Email"));
        QCOMPARE(property(password, accessible, QStringLiteral("Name")), QStringLiteral("Password"));
        QCOMPARE(ask(password, accessible, QStringLiteral("GetRole")).toUInt(), kPasswordTextRole);

        // The e-mail field, the control: the same calls read what was typed.
        QCOMPARE(ask(email, text, QStringLiteral("GetText"), {0, -1}).toString(), QStringLiteral("asha@example.in"));
        const QString mask(3, password->property("passwordCharacter").toString().front());
        QCOMPARE(ask(password, text, QStringLiteral("GetText"), {0, -1}).toString(), mask);
        QStringList read;
        QList<int> characters;  // as the bridge gives them, not always a UTF-16 code
        for (int offset = 0; offset < 3; ++offset) {
            characters << ask(password, text, QStringLiteral("GetCharacterAtOffset"), {offset}).toInt();
            for (uint boundary = 0; boundary < 7; ++boundary)  // character, word, sentence and line starts and ends
                for (const char *method : {"GetTextAtOffset", "GetTextBeforeOffset", "GetTextAfterOffset"})
                    read << ask(password, text, QLatin1StringView(method), {offset, boundary}).toString();
        }
        const QString all = read.join(u'|');
        for (const QChar typed : kPassword) {
            QVERIFY2(!all.contains(typed), qPrintable(all));
            QVERIFY(!characters.contains(typed.unicode()));
        }
    }

    // A reader that tries every object id the bridge may serve (Qt numbers
    // them upwards from INT_MAX + 1), from the first to well past the password
    // field's, reads the password from none: not as text, name or description.
    void noObjectGivesThePassword()
    {
        QQuickItem *email = m_harness->find(QStringLiteral("login.email"));
        QQuickItem *password = m_harness->find(QStringLiteral("login.password"));
        m_harness->click(email);
        m_harness->key(Qt::Key_A, Qt::ControlModifier);
        m_harness->type(QStringLiteral("asha@example.in"));
        m_harness->click(password);
        m_harness->key(Qt::Key_A, Qt::ControlModifier);
        m_harness->type(kPassword);
        QCOMPARE(password->property("text").toString(), kPassword);
        // What a reader reads as the field takes the focus.
        QCOMPARE(property(password, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")),
                 QStringLiteral("Password"));

        const QAccessible::Id first = QAccessible::Id(INT_MAX) + 1;
        const QAccessible::Id last = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(password)) + 200;
        QVERIFY(last > first);
        QStringList texts;  // each "id: what it gave"
        QStringList names;
        for (QAccessible::Id id = first; id <= last; ++id) {
            const QString path = objectPath(id);
            const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
            const QString name = property(path, accessible, QStringLiteral("Name"));
            const QString description = property(path, accessible, QStringLiteral("Description"));
            const QString text =
                ask(path, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), {0, -1}).toString();
            names << name;
            texts << QStringLiteral("%1: %2 | %3 | %4").arg(id).arg(name, description, text);
        }
        // The reading works: it reaches both fields and the e-mail address.
        QVERIFY(names.contains(QStringLiteral("Email")));
        QVERIFY(names.contains(QStringLiteral("Password")));
        QVERIFY(texts.join(u'\n').contains(QStringLiteral("asha@example.in")));
        for (const QString &given : std::as_const(texts))
            QVERIFY2(!given.contains(kPassword), qPrintable(given));
    }

    // No event of the bridge carries a character typed into a masked field:
    // a password typed, submitted (and refused) and erased, and a security
    // key's PIN typed and sent, asked again, typed and cancelled. (A reader
    // asked for every event: text changes of every kind, property changes,
    // the caret's moves, focus and windows.)
    void noEventCarriesATypedCharacter()
    {
        QVERIFY(caretHeard());
        const qsizetype from = m_events.events.size();

        QQuickItem *password = m_harness->find(QStringLiteral("login.password"));
        typePassword(password);
        QCOMPARE(password->property("text").toString(), kPassword);
        m_harness->key(Qt::Key_Return);
        QTRY_VERIFY(!m_auth->isLoading() && m_auth->lastError().has_value());
        m_harness->click(password);
        m_harness->key(Qt::Key_A, Qt::ControlModifier);
        m_harness->key(Qt::Key_Backspace);
        QCOMPARE(password->property("text").toString(), QString());

        PasskeyPrompt *prompt = m_auth->passkeyPrompt();
        prompt->begin(PasskeyPrompt::Ceremony::SignIn);
        for (const bool sent : {true, false}) {
            auto answer = testing::start(prompt->askForPin());
            m_harness->settle();
            QQuickItem *pin = m_harness->find(QStringLiteral("passkey.prompt.pin"));
            QVERIFY(pin && pin->isVisible());
            // The dialog gives the field the focus as it asks, once it has opened.
            QTRY_VERIFY2(pin->hasActiveFocus(), qPrintable(describeStop(m_harness->window()->activeFocusItem())));
            m_harness->type(kPin);
            QCOMPARE(pin->property("text").toString(), kPin);
            if (sent)
                m_harness->key(Qt::Key_Return);
            else
                m_harness->click(m_harness->find(QStringLiteral("passkey.prompt.cancel")));
            QTRY_VERIFY(answer->done);
            QCOMPARE(answer->value, std::optional<std::optional<QString>>(sent ? std::optional<QString>(kPin)
                                                                               : std::optional<QString>()));
            QCOMPARE(pin->property("text").toString(), QString());
        }
        prompt->end();
        m_harness->settle();

        QVERIFY(caretHeard());
        const QList<BusEvents::Event> heard = m_events.events.mid(from);
        const auto describe = [](const BusEvents::Event &event) {
            return QStringLiteral("%1 %2(%3): %4").arg(event.path, event.member, event.detail, event.texts.join(u'|'));
        };
        // The reader heard the fields change.
        QVERIFY(std::any_of(heard.cbegin(), heard.cend(), [&](const BusEvents::Event &event) {
            return event.path == objectPath(password) && event.member == u"TextCaretMoved";
        }));
        for (const BusEvents::Event &event : heard)
            for (const QChar typed : kPassword + kPin)
                QVERIFY2(!event.texts.join(QString()).contains(typed), qPrintable(describe(event)));
    }

private:
    std::unique_ptr<QDBusConnection> m_reader;
    QString m_bridge;
    BusEvents m_events;
    std::unique_ptr<StandinFixture> m_server;
    std::unique_ptr<AuthStore> m_auth;
    std::unique_ptr<QmlHarness> m_harness;
};

QTEST_MAIN(LoginAtspiTest)
#include "tst_loginatspi.moc"
