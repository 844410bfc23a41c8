// Every question before something that can't be undone (deleting a
// conversation from the sidebar or the board, a matter, a vault document or a
// passkey; merging matters) opens on Cancel: Return, the keypad's Enter and
// Escape all leave everything in place. The main window (and the settings
// window) signed in to the stand-in's demo account, driven as a keyboard user
// drives it once the question is open.
#include "appstate.h"
#include "mainwindowrun.h"
#include "matterstore.h"
#include "qmlharness.h"
#include "sessionliststore.h"
#include "shellmodule.h"
#include "standinfixture.h"
#include "vaultstore.h"

#include <QQuickWindow>
#include <QTest>

#include <algorithm>

class ConfirmationsTest : public QObject, private mainwindowrun::MainWindow {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(prepare()); }
    void init() { start(/*demo=*/true); }
    void cleanup() { finish(); }

    void keysLeaveEverythingInPlace_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("key");
        const QList<std::pair<const char *, Qt::Key>> keys{
            {"Return", Qt::Key_Return}, {"keypad Enter", Qt::Key_Enter}, {"Escape", Qt::Key_Escape}};
        for (const char *question : {"sidebar chat", "board chat", "matter", "merge", "document", "passkey"})
            for (const auto &[name, key] : keys)
                QTest::addRow("%s, %s", question, name) << QString::fromLatin1(question) << int(key);
    }
    void keysLeaveEverythingInPlace()
    {
        QFETCH(QString, question);
        QFETCH(int, key);
        QVERIFY2(openMainWindow(), qPrintable(m_harness->errors()));
        QTRY_VERIFY(find("login.email"));
        QVERIFY(signInToDemo());
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->sessionList()->sessions().isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->matters().isEmpty(), 10000);
        m_harness->settle();

        // The question opened as a user opens it, and what it would act on.
        QmlHarness *where = m_harness.get();
        std::unique_ptr<QmlHarness> settings;  // the settings window, for a passkey
        QString dialog;
        QString subject;
        if (question == u"sidebar chat") {
            subject = shownOf(QStringLiteral("session.%1"), sessionIds());
            QVERIFY(!subject.isEmpty());
            pickFromMenu(QStringLiteral("session.%1").arg(subject), Qt::RightButton,
                         QStringLiteral("session.%1.delete").arg(subject));
            dialog = QStringLiteral("sidebar.deleteDialog");
        } else if (question == u"board chat") {
            showScreen("matters");
            subject = shownOf(QStringLiteral("matters.session.%1"), sessionIds());
            QVERIFY(!subject.isEmpty());
            pickFromMenu(QStringLiteral("matters.session.%1").arg(subject), Qt::RightButton,
                         QStringLiteral("matters.session.%1.delete").arg(subject));
            dialog = QStringLiteral("matters.session.%1.confirm").arg(subject);
        } else if (question == u"matter" || question == u"merge") {
            const bool merge = question == u"merge";
            showScreen("matters");
            subject = shownOf(QStringLiteral("matters.matter.%1.menu"), matterIds());
            QVERIFY(!subject.isEmpty());
            pickFromMenu(QStringLiteral("matters.matter.%1.menu").arg(subject), Qt::LeftButton,
                         QStringLiteral("matters.matter.%1.%2").arg(subject, merge ? "merge" : "delete"));
            dialog = QStringLiteral("matters.matter.%1.%2").arg(subject, merge ? "mergeSheet" : "confirm");
        } else if (question == u"document") {
            showScreen("vault");
            QTRY_VERIFY_WITH_TIMEOUT(!m_app->vault()->documents().isEmpty(), 10000);
            m_harness->settle();
            QStringList ids;
            for (const VaultDocument &document : m_app->vault()->documents())
                ids << document.id;
            subject = shownOf(QStringLiteral("vault.doc.%1.delete"), ids);
            QVERIFY(!subject.isEmpty());
            m_harness->click(find(QStringLiteral("vault.doc.%1.delete").arg(subject)));
            dialog = QStringLiteral("vault.confirm");
        } else {
            settings = std::make_unique<QmlHarness>();
            installShellModules(settings->engine());
            QVERIFY2(settings->load(QUrl(QStringLiteral("qrc:/Corvanta/AppShell/qml/SettingsWindow.qml"))),
                     qPrintable(settings->errors()));
            settings->window()->show();
            QTRY_VERIFY_WITH_TIMEOUT(settings->find(QStringLiteral("passkey.settings.remove.0")), 10000);
            settings->settle();
            settings->click(settings->find(QStringLiteral("passkey.settings.remove.0")));
            dialog = QStringLiteral("passkey.settings.confirm");
            where = settings.get();
        }
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY2(opened(where, dialog), qPrintable(dialog));
        where->settle();
        if (question != u"merge") {
            // The alert's focus is on Cancel, its ring in view: what Enter answers shows.
            const QQuickItem *focused = where->window()->activeFocusItem();
            QVERIFY(focused);
            QCOMPARE(focused->property("text").toString(), QStringLiteral("Cancel"));
            QVERIFY(focused->property("ringShown").toBool());
        }
        if (question == u"merge") {
            // A matter chosen with the keys, so Merge is there to press.
            where->key(Qt::Key_Space);
            QVERIFY(find("matters.merge.submit")->isEnabled());
        }
        QVERIFY(!where->screenshot(QStringLiteral("confirmation-") + QString(question).replace(u' ', u'-')).isEmpty());

        const qsizetype before = m_server->requests().size();
        QTest::keyClick(where->window(), Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QTRY_VERIFY2(!opened(where, dialog), qPrintable(dialog));
        where->settle();
        QVERIFY(m_server->roundTrip(m_app->api()));
        QStringList acted;  // a request that deletes or merges
        const QList<standin::Request> requests = m_server->requests().mid(before);
        for (const standin::Request &request : requests)
            if (request.method == "DELETE" || request.path.endsWith(QLatin1StringView("/merge")))
                acted << QString::fromLatin1(request.method) + u' ' + request.path;
        QVERIFY2(acted.isEmpty(), qPrintable(acted.join(u", ")));
        if (question.endsWith(u"chat"))
            QVERIFY(sessionIds().contains(subject));
        else if (question == u"matter" || question == u"merge")
            QCOMPARE(matterIds(), m_matterIdsAtStart);
    }

private:
    using MainWindow::find;
    QQuickItem *find(const QString &name) const { return find(name.toUtf8()); }
    QQuickItem *find(const char *name) const { return find(QByteArray(name)); }
    QQuickItem *shown(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item && item->isVisible() ? item : nullptr;
    }
    // Clicks `opener` with `button` and, once its menu shows, picks `entry`.
    void pickFromMenu(const QString &opener, Qt::MouseButton button, const QString &entry)
    {
        QQuickItem *item = find(opener);
        QVERIFY2(item, qPrintable(opener));
        QTest::mouseClick(m_harness->window(), button, Qt::NoModifier,
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        QTRY_VERIFY2(shown(entry), qPrintable(entry));
        m_harness->settle();
        m_harness->click(find(entry));
    }

    QStringList sessionIds() const
    {
        QStringList ids;
        for (const ChatSession &session : m_app->sessionList()->sessions())
            ids << session.id;
        return ids;
    }
    QStringList matterIds() const
    {
        QStringList ids;
        for (const Matter &matter : m_app->matters())
            ids << matter.id;
        return ids;
    }

    // The first of `ids` whose item (`pattern` with the id) shows, brought
    // into view as the keyboard's focus brings it; empty when none shows.
    QString shownOf(const QString &pattern, const QStringList &ids)
    {
        for (const QString &id : ids)
            if (QQuickItem *item = shown(pattern.arg(id))) {
                item->forceActiveFocus(Qt::TabFocusReason);
                if (!QTest::qWaitFor([item] { return insideVisiblePart(item); }, 5000))
                    continue;
                m_harness->settle();
                return id;
            }
        return {};
    }

    void showScreen(const char *screen)
    {
        m_harness->click(find(QByteArray("sidebar.") + screen));
        QTRY_VERIFY(find(QByteArray("screen.") + screen));
        m_harness->settle();
        m_matterIdsAtStart = matterIds();
    }

    // Whether the popup named `name` in the window of `harness` is open: a
    // popup shows as its own item, a child of the window's overlay.
    static bool opened(QmlHarness *harness, const QString &name)
    {
        return opened(harness->window()->contentItem(), name);
    }
    static bool opened(const QQuickItem *under, const QString &name)
    {
        const QList<QQuickItem *> children = under->childItems();
        return std::any_of(children.begin(), children.end(), [&name](const QQuickItem *item) {
            const QObject *popup = item->parent();
            return (item->inherits("QQuickPopupItem") && popup && popup->objectName() == name &&
                    popup->property("opened").toBool()) ||
                   opened(item, name);
        });
    }

    QStringList m_matterIdsAtStart;
};

QTEST_MAIN(ConfirmationsTest)
#include "tst_confirmations.moc"
