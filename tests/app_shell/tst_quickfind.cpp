// The quick switcher in the main window: Ctrl+K, Go → "Find Conversation…" and
// the sidebar's Search open it; typing narrows the list; Up, Down and Return
// open a conversation in the chat; Escape gives the focus back; on the matters
// board a choice shows its card. Keyboard and screen-reader checks, and
// screenshots in light and dark.
#include "appstate.h"
#include "contrast.h"
#include "keychain.h"
#include "mainwindowrun.h"
#include "matterstore.h"
#include "palette.h"
#include "preferences.h"
#include "qmlharness.h"
#include "shellmodule.h"
#include "standinfixture.h"
#include "storedsession.h"
#include "testenv.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QFont>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTest>

using standin::Reply;
using standin::Request;

namespace {

// Counts back from the current time in UTC, so the gaps between conversations stay the same
// whatever day the test runs; `daysAgo(30)` is older than `daysAgo(3)` on any date.
QDateTime daysAgo(int days)
{
    return QDateTime::currentDateTimeUtc().addDays(-days);
}

// Five conversations whose order here is not their order of age, so a list that merely kept the
// given order would fail the checks. The titles serve the searches: "section" is in s1 and s3,
// "appeal" is in the title of s3 but only in the matter of s2, "cheque" is in s5 alone, and s2 and
// s4 carry an accent and Devanagari. Changing a title, matter or age changes the expected ids and
// counts in several tests.
QList<ChatSession> practice()
{
    return {
        ChatSession{.id = "s1", .title = "Anticipatory bail under section 438", .lastMessageAt = daysAgo(1)},
        ChatSession{.id = "s2",
                    .title = "Mālik v. State of Punjab",
                    .matterId = "m1",
                    .matterTitle = "Criminal appeals",
                    .lastMessageAt = daysAgo(30)},
        ChatSession{.id = "s3",
                    .title = "Appeal on section 34",
                    .matterId = "m1",
                    .matterTitle = "Criminal appeals",
                    .lastMessageAt = daysAgo(3)},
        ChatSession{.id = "s4", .title = "कानून की धारा 302", .lastMessageAt = daysAgo(2)},
        ChatSession{.id = "s5", .title = "Limitation for cheque bounce", .lastMessageAt = daysAgo(200)},
    };
}

}  // namespace

// Each test signs in with the `practice()` conversations, opens the switcher, waits until its
// field has the focus and only then types, because keys go to whatever holds the focus. Results
// are read from the switcher's model through `resultIds()`, while the focus, status line and
// accessible names are read from the live items.
class QuickFindTest : public QObject, private mainwindowrun::MainWindow {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(prepare()); }
    // Qt Test calls this before every test and every data row, so no row starts from the
    // conversation or focus another one left behind.
    void init() { start(); }
    void cleanup() { finish(); }

    // Each way in opens the switcher with the field focused and the most recent
    // conversations listed.
    void opens_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Ctrl+K") << "key";
        QTest::newRow("Go menu") << "menu";
        QTest::newRow("sidebar Search") << "sidebar";
        // The text field's own keys do not take Ctrl+K from the window.
        QTest::newRow("Ctrl+K in the composer") << "composer";
    }
    // All four ways must end in the same state, so the checks after the branches are shared.
    void opens()
    {
        QFETCH(QString, how);
        signIn();
        if (how == "key") {
            m_harness->key(Qt::Key_K, Qt::ControlModifier);
        } else if (how == "composer") {
            // The composer must hold the focus and some text before the shortcut is pressed. The
            // full list expected below also shows that "bail" stays in the composer and does not
            // become the switcher's search.
            m_harness->click(find("chat.input"));
            QTRY_VERIFY(m_harness->window()->activeFocusItem());
            m_harness->type("bail");
            m_harness->key(Qt::Key_K, Qt::ControlModifier);
        } else if (how == "menu") {
            QObject *item = findObject("menu.findConversation");
            QVERIFY(item);
            // The menu must show the same shortcut that the other rows press.
            QCOMPARE(item->property("shortcutText").toString(), QStringLiteral("Ctrl+K"));
            // Emits the item's signal directly, so the menu itself need not be opened and the
            // focus does not pass through it.
            QMetaObject::invokeMethod(item, "triggered");
        } else {
            m_harness->click(find("sidebar.search"));
        }
        QTRY_VERIFY(switcherOpen());
        QTRY_COMPARE(focusName(), QStringLiteral("switcher.field"));
        // Newest first: the ages 1, 2, 3, 30 and 200 days belong to s1, s4, s3, s2 and s5.
        QCOMPARE(resultIds(), (QStringList{"s1", "s4", "s3", "s2", "s5"}));
        QCOMPARE(text("switcher.status"), QStringLiteral("Recent conversations"));
    }

    // Typing narrows the list; Down and Return open the second match in the
    // chat; Escape after a second opening puts the focus back.
    void typeMoveOpenAndClose()
    {
        signIn();
        m_harness->click(find("header.newChat"));
        QQuickItem *before = m_harness->window()->activeFocusItem();
        m_harness->key(Qt::Key_K, Qt::ControlModifier);
        QTRY_COMPARE(focusName(), QStringLiteral("switcher.field"));
        m_harness->type("section");
        m_harness->settle();
        // s4 also cites a section, but in Hindi, so the English word leaves it out.
        QCOMPARE(resultIds(), (QStringList{"s1", "s3"}));
        QCOMPARE(text("switcher.status"), QStringLiteral("2 conversations"));
        QVERIFY(!m_harness->screenshot("switcher-results-light").isEmpty());
        // The first result is chosen to begin with, so the keys go through rows 1, 1, 0 and 1 and
        // Return opens s3. A list that wrapped round at its ends would go through 1, 0, 1 and 0
        // and open s1 instead.
        m_harness->key(Qt::Key_Down);
        m_harness->key(Qt::Key_Down);  // stays on the last
        m_harness->key(Qt::Key_Up);
        m_harness->key(Qt::Key_Down);
        m_harness->key(Qt::Key_Return);
        QTRY_VERIFY(!switcherOpen());
        // The session id is optional; with no conversation open it becomes an empty string and the
        // comparison fails with a readable message.
        QCOMPARE(m_app->activeChat()->sessionID().value_or(QString()), QStringLiteral("s3"));
        QVERIFY(find("screen.chat"));

        // Escape closes without a choice and the focus goes back.
        QQuickItem *focused = m_harness->window()->activeFocusItem();
        m_harness->key(Qt::Key_K, Qt::ControlModifier);
        QTRY_VERIFY(switcherOpen());
        m_harness->type("zzz");
        m_harness->settle();
        QCOMPARE(resultIds(), QStringList());
        // `resultIds()` is also empty when there is no model to read, so the status line is what
        // shows that a search ran and found nothing.
        QCOMPARE(text("switcher.status"), QString("No conversations match “zzz”"));
        QVERIFY(!m_harness->screenshot("switcher-no-match-light").isEmpty());
        m_harness->key(Qt::Key_Escape);
        QTRY_VERIFY(!switcherOpen());
        // Compares the items themselves, not their names: the focus must return to the very item
        // that had it before Ctrl+K.
        QCOMPARE(m_harness->window()->activeFocusItem(), focused);
        QCOMPARE(m_app->activeChat()->sessionID().value_or(QString()), QStringLiteral("s3"));
        Q_UNUSED(before);
    }

    // Accents and Devanagari, typed into the field.
    void findsAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("accent left out") << "malik" << QStringList{"s2"};
        // No title contains "criminal"; both hits come from the matter's title. s3 leads because
        // its last message is 3 days old and that of s2 is 30.
        QTest::newRow("matter") << "criminal" << QStringList{"s3", "s2"};
        QTest::newRow("devanagari") << "धारा" << QStringList{"s4"};
    }
    void findsAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        signIn();
        m_harness->key(Qt::Key_K, Qt::ControlModifier);
        QTRY_COMPARE(focusName(), QStringLiteral("switcher.field"));
        // Typed as text, the way an input method hands it over.
        QQuickItem *field = find("switcher.field");
        field->setProperty("text", typed);
        m_harness->settle();
        QCOMPARE(resultIds(), expected);
    }

    // On the matters board the choice shows the conversation's card, with the focus.
    void onTheBoardShowsTheCard()
    {
        signIn();
        // The id has to be the `matterId` that s2 and s3 carry in `practice()`, which ties the
        // conversations to this matter.
        m_app->matterStore()->setMatters({Matter{.id = "m1", .title = "Criminal appeals", .status = "active"}});
        m_harness->click(find("sidebar.matters"));
        QTRY_VERIFY(find("screen.matters"));
        QTRY_VERIFY(find("matters.session.s2"));
        m_harness->key(Qt::Key_K, Qt::ControlModifier);
        QTRY_COMPARE(focusName(), QStringLiteral("switcher.field"));
        m_harness->type("malik");
        m_harness->settle();
        // Return without an arrow key takes the first result, here the only one.
        m_harness->key(Qt::Key_Return);
        QTRY_VERIFY(!switcherOpen());
        QTRY_COMPARE(focusName(), QStringLiteral("matters.session.s2"));
        QVERIFY(find("screen.matters"));
        // The choice must not open the conversation in the chat as well, so the active chat still
        // has no session.
        QVERIFY(!m_app->activeChat()->sessionID());
        QVERIFY(insideVisiblePart(find("matters.session.s2")));
    }

    // Every control has a name; the results are list items with their matter;
    // Tab stays in the switcher; screenshots in both appearances.
    void screenReaderAndKeyboard_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void screenReaderAndKeyboard()
    {
        QFETCH(QString, appearance);
        // Set before `signIn()` opens the window, so the window is drawn in this appearance from
        // the start.
        Palette::instance()->setAppearance(appearance);
        signIn();
        m_harness->key(Qt::Key_K, Qt::ControlModifier);
        QTRY_COMPARE(focusName(), QStringLiteral("switcher.field"));
        m_harness->type("appeal");
        m_harness->settle();
        QCOMPARE(unnamedControls(m_harness->window()), QStringList());
        QQuickItem *field = find("switcher.field");
        QAccessibleInterface *fieldAccess = QAccessible::queryAccessibleInterface(field);
        QVERIFY(fieldAccess);
        QCOMPARE(fieldAccess->text(QAccessible::Name), QStringLiteral("Find Conversation"));
        // The result count is the field's description, so it can be read out while the focus stays
        // in the field.
        QCOMPARE(fieldAccess->text(QAccessible::Description), QStringLiteral("2 conversations"));
        QQuickItem *list = find("switcher.results");
        QAccessibleInterface *listAccess = QAccessible::queryAccessibleInterface(list);
        QVERIFY(listAccess);
        QCOMPARE(listAccess->role(), QAccessible::List);
        QCOMPARE(listAccess->text(QAccessible::Name), QStringLiteral("2 conversations"));
        QStringList items;
        collectListItems(list, &items);
        // The items are collected in the order of the item tree, which need not be the order of
        // the rows; sorting makes the comparison independent of it.
        items.sort();
        QCOMPARE(items, (QStringList{"Appeal on section 34, in Criminal appeals",
                                     "Mālik v. State of Punjab, in Criminal appeals"}));
        // The field is the only stop: Tab does not leave the switcher.
        QCOMPARE(m_harness->tabWalk(2), (QStringList{"switcher.field | EditableText | Find Conversation",
                                                     "switcher.field | EditableText | Find Conversation"}));
        QVERIFY(!m_harness->screenshot("switcher-" + appearance).isEmpty());
        m_harness->key(Qt::Key_Escape);
        QTRY_VERIFY(!switcherOpen());
        QVERIFY(!m_harness->screenshot("switcher-sidebar-search-" + appearance).isEmpty());
        // The palette is one shared instance, so light is put back for the tests that follow.
        Palette::instance()->setAppearance(QStringLiteral("light"));
    }

    // A conversation chosen in the switcher opens in the chat with the focus in
    // its composer, wherever the focus was before, so the next question can be
    // typed at once and the focus is in view.
    void aChoiceFocusesTheComposer_data()
    {
        QTest::addColumn<QString>("from");
        QTest::newRow("just signed in") << "start";
        QTest::newRow("New Chat button") << "newChat";
        QTest::newRow("sidebar Search") << "sidebar";
    }
    void aChoiceFocusesTheComposer()
    {
        QFETCH(QString, from);
        signIn();
        if (from == "newChat")
            m_harness->click(find("header.newChat"));
        // Only the "sidebar" row clicks Search. The "newChat" row has already clicked its button
        // above and goes on to Ctrl+K here, as "start" does.
        if (from == "sidebar")
            m_harness->click(find("sidebar.search"));
        else
            m_harness->key(Qt::Key_K, Qt::ControlModifier);
        QTRY_COMPARE(focusName(), QStringLiteral("switcher.field"));
        m_harness->type("cheque");
        m_harness->settle();
        QCOMPARE(resultIds(), QStringList{"s5"});
        m_harness->key(Qt::Key_Return);
        QTRY_VERIFY(!switcherOpen());
        QCOMPARE(m_app->activeChat()->sessionID().value_or(QString()), QStringLiteral("s5"));
        QTRY_COMPARE(focusName(), QStringLiteral("chat.input.text"));
        QVERIFY(insideVisiblePart(m_harness->window()->activeFocusItem()));
        // A focus name alone would not prove that keys arrive. The text must be exactly "x", so
        // the composer also has to be empty, with nothing of "cheque" in it.
        m_harness->type("x");
        QCOMPARE(text("chat.input.text"), QStringLiteral("x"));
    }

    // The matching part of a title reads on the switcher in both appearances,
    // by the contrast ratio of WCAG 2.1 for text (4.5:1).
    void matchReadsOnTheSwitcher_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void matchReadsOnTheSwitcher()
    {
        QFETCH(QString, appearance);
        Palette::instance()->setAppearance(appearance);
        signIn();
        m_harness->key(Qt::Key_K, Qt::ControlModifier);
        QTRY_COMPARE(focusName(), QStringLiteral("switcher.field"));
        m_harness->type("cheque");
        m_harness->settle();
        QObject *results = findObject("switcher")->property("results").value<QObject *>();
        QVERIFY(results);
        const QColor match = results->property("highlightColor").value<QColor>();
        const bool dark = appearance == QLatin1String("dark");
        // The highlight colour is measured against both background colours of the appearance, and
        // the lower ratio has to pass too. The ratio is computed from the colours, not from the
        // pixels of the screenshot.
        for (const QColor &under : {Palette::surface(dark), Palette::controlBackground(dark)}) {
            const double ratio = contrast::ratio(match, under);
            QVERIFY2(ratio >= 4.5,
                     qPrintable(QStringLiteral("%1 on %2: %3").arg(match.name(), under.name()).arg(ratio)));
        }
        QVERIFY(!m_harness->screenshot("switcher-match-" + appearance).isEmpty());
        Palette::instance()->setAppearance(QStringLiteral("light"));
    }

private:
    // Signs in without a login request: the user and tokens are put straight into the store once
    // the window is open. The routes come first so that they are in place before the window can
    // ask for anything. The matter routes answer 503 and so deliver no matters; a test that needs
    // one sets it in the store afterwards. Any conversation opened gets an empty message list.
    void signIn()
    {
        m_server->route("GET", QStringLiteral("/api/matters"), [](const Request &) { return Reply::json("{}", 503); });
        m_server->route("GET", QStringLiteral("/api/matters/board"),
                        [](const Request &) { return Reply::json("{}", 503); });
        m_server->route("GET", QStringLiteral("/api/announcements/active"),
                        [](const Request &) { return Reply::json("{}"); });
        m_server->route("GET", QStringLiteral("/api/events"), [](const Request &) { return Reply::eventStream(); });
        m_server->route("POST", QStringLiteral("/api/auth/logout"), [](const Request &) { return Reply::empty(); });
        m_server->route("GET", QStringLiteral("/api/conversations/session/:id"),
                        [](const Request &) { return Reply::json(R"({"messages":[]})"); });
        QVERIFY2(openMainWindow(), qPrintable(m_harness->errors()));
        m_app->auth()->setCurrentUser(UserProfile{
            .id = QStringLiteral("u-1"), .email = QStringLiteral("a@b.in"), .fullName = QStringLiteral("Asha Menon")});
        m_app->auth()->setCurrentTokens(AuthTokens{QStringLiteral("t-1"), std::nullopt, std::nullopt});
        QTRY_VERIFY(find("mainShell"));
        m_app->sessionList()->setSessions(practice());
        m_harness->settle();
    }

    // Searches the window's QObject children at any depth and returns null if none has the name.
    QObject *findObject(const QByteArray &name)
    {
        // Menu items live in menus that are not in the item tree until opened.
        return m_harness->window()->findChild<QObject *>(QString::fromUtf8(name));
    }
    // A missing item gives an empty string, so a comparison fails instead of reading through a
    // null pointer.
    QString text(const QByteArray &name)
    {
        QQuickItem *item = find(name);
        return item ? item->property("text").toString() : QString();
    }
    // The focus often sits on an unnamed inner item, so this climbs to the nearest ancestor with
    // an object name and returns that. The result is empty if nothing has the focus or no ancestor
    // is named.
    QString focusName()
    {
        QQuickItem *item = m_harness->window()->activeFocusItem();
        for (; item && item->objectName().isEmpty(); item = item->parentItem()) {
        }
        return item ? item->objectName() : QString();
    }
    // A switcher that cannot be found counts as closed.
    bool switcherOpen()
    {
        QObject *popup = findObject("switcher");
        return popup && popup->property("opened").toBool();
    }
    // Reads the id of each row from the role `Qt::UserRole + 1` in the model's order, so the tests
    // check the sorting as well as the matches. This role must stay in step with the model.
    QStringList resultIds()
    {
        QObject *popup = findObject("switcher");
        auto *model = popup ? popup->property("results").value<QAbstractItemModel *>() : nullptr;
        QStringList out;
        for (int row = 0; model && row < model->rowCount(); ++row)
            out.append(model->index(row, 0).data(Qt::UserRole + 1).toString());
        return out;
    }
    // Walks all descendants depth first and appends to `out` without clearing it. `item` itself is
    // not examined. Hidden items are skipped, and since visibility in Qt Quick includes that of
    // the parents, nothing beneath them is added either.
    static void collectListItems(QQuickItem *item, QStringList *out)
    {
        for (QQuickItem *child : item->childItems()) {
            if (child->isVisible()) {
                QAccessibleInterface *access = QAccessible::queryAccessibleInterface(child);
                if (access && access->role() == QAccessible::ListItem)
                    out->append(access->text(QAccessible::Name));
            }
            collectListItems(child, out);
        }
    }
};

QTEST_MAIN(QuickFindTest)
#include "tst_quickfind.moc"
