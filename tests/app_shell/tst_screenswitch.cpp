// Leaving a screen prints no QML warning: the main window signed in to the
// stand-in's demo account (its conversations, matters, vault and usage in the
// stores), every switch between Matters, Vault, Chat and Dashboard both ways,
// with a matter's "Merge into…" sheet opened and closed, vault documents
// previewed (a PDF in the app's own sheet, its text selected and copied with
// the Edit menu's Copy, the menu opened over the sheet by a click or Alt+E,
// another handed to the desktop) and
// one downloaded through the save dialog on the way, then signing out on each
// of them.
// Any QML warning (a TypeError, a binding loop) or Qt runtime warning of the
// kind QML causes printed fails the test.
#include "appcommands.h"
#include "appstate.h"
#include "demoservice.h"
#include "keychain.h"
#include "linkopener.h"
#include "logcapture.h"
#include "mainwindowrun.h"
#include "palette.h"
#include "preferences.h"
#include "qmlharness.h"
#include "shellmodule.h"
#include "standinfixture.h"
#include "storedsession.h"
#include "testenv.h"
#include "vaultstore.h"

#include <QClipboard>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QTest>

#include <algorithm>
#include <utility>

namespace {

// The QML warnings (a binding's TypeError, a binding loop, a warning of a
// component) and Qt's warnings of misused objects (an event posted to no
// receiver) among the lines a capture of every category recorded.
QStringList qmlWarnings(const QStringList &lines)
{
    static const QStringList marks{QStringLiteral(".qml"), QStringLiteral("TypeError"),
                                   QStringLiteral("ReferenceError"), QStringLiteral("Binding loop"),
                                   QStringLiteral("Unexpected null receiver")};
    QStringList out;
    for (const QString &line : lines)
        if ((line.startsWith(QLatin1String("warning: ")) || line.startsWith(QLatin1String("error: "))) &&
            std::any_of(marks.cbegin(), marks.cend(), [&line](const QString &mark) { return line.contains(mark); }))
            out.append(line);
    return out;
}

}  // namespace

class ScreenSwitchTest : public QObject, private mainwindowrun::MainWindow {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(prepare());
        // A preview the desktop would open is handed to a recorder instead.
        LinkOpener::instance()->setOpener([this](const QUrl &url) {
            m_opened.append(url);
            return true;
        });
    }

    void init() { start(/*demo=*/true); }
    void cleanup() { finish(); }

    void switchingAndSigningOutPrintNoWarning_data()
    {
        QTest::addColumn<QByteArray>("last");  // the screen signed out on
        for (const char *screen : {"matters", "vault", "chat", "dashboard"})
            QTest::newRow(screen) << QByteArray(screen);
    }
    void switchingAndSigningOutPrintNoWarning()
    {
        QFETCH(QByteArray, last);
        const LogCapture log({});
        QVERIFY2(openMainWindow(), qPrintable(m_harness->errors()));
        QTRY_VERIFY(find("login.email"));
        QVERIFY(signInToDemo());
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->sessionList()->sessions().isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->matters().isEmpty(), 10000);

        // Every switch between the four, both ways, each screen showing its data.
        const QList<QByteArray> tour{"matters",   "vault", "chat",    "dashboard", "matters", "chat",    "vault",
                                     "dashboard", "chat",  "matters", "dashboard", "vault",   "matters", last};
        bool merged = false;
        bool fetched = false;
        for (const QByteArray &screen : tour) {
            m_harness->click(find("sidebar." + screen));
            QTRY_VERIFY2(find("screen." + screen), screen.constData());
            if (screen == "vault")
                QTRY_VERIFY_WITH_TIMEOUT(!m_app->vault()->documents().isEmpty(), 10000);
            m_harness->settle();
            if (screen == "matters" && !std::exchange(merged, true))
                openAndCloseMerge();
            if (screen == "vault" && !std::exchange(fetched, true))
                previewAndDownload();
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY(!m_harness->screenshot(QStringLiteral("before-sign-out-") + QString::fromLatin1(last)).isEmpty());

        m_app->auth()->startSignOut();
        QTRY_VERIFY_WITH_TIMEOUT(find("login.email"), 10000);
        QTRY_VERIFY(!find("mainShell"));
        m_harness->settle();
        QVERIFY(m_app->vault()->documents().isEmpty());
        const QStringList warnings = qmlWarnings(log.lines());
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    }

    // The Edit menu opens over a PDF previewed in its sheet, by a click on
    // its title and by Alt+E, and its Copy copies the preview's selection.
    void editMenuOpensOverThePreview_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a click on its title") << "click";
        QTest::newRow("Alt+E") << "Alt+E";
    }
    void editMenuOpensOverThePreview()
    {
        QFETCH(QString, how);
        QVERIFY2(openMainWindow(), qPrintable(m_harness->errors()));
        QTRY_VERIFY(find("login.email"));
        QVERIFY(signInToDemo());
        m_harness->click(find("sidebar.vault"));
        QTRY_VERIFY(find("screen.vault"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->vault()->documents().isEmpty(), 10000);
        m_harness->settle();
        std::optional<VaultDocument> pdf;
        for (const VaultDocument &document : m_app->vault()->documents())
            if (VaultStore::isPdf(document) && !pdf && shown(QStringLiteral("vault.doc.%1.preview").arg(document.id)))
                pdf = document;
        QVERIFY(pdf);
        press(QStringLiteral("vault.doc.%1.preview").arg(pdf->id));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("pdf.preview.select.0")), 10000);
        m_harness->settle();
        QGuiApplication::clipboard()->clear();
        m_harness->click(find(QStringLiteral("pdf.preview.select.0")));
        m_harness->key(Qt::Key_A, Qt::ControlModifier);

        auto *edit = m_harness->window()->findChild<QObject *>(QStringLiteral("menu.edit"));
        QVERIFY(edit);
        if (how == u"click") {
            QQuickItem *title = nullptr;
            QList<QQuickItem *> items{find("menuBar")};
            while (!items.isEmpty() && !title) {
                QQuickItem *item = items.takeFirst();
                if (item->inherits("QQuickMenuBarItem") && item->property("menu").value<QObject *>() == edit)
                    title = item;
                items += item->childItems();
            }
            QVERIFY(title);
            m_harness->click(title);
        } else {
            m_harness->key(Qt::Key_E, Qt::AltModifier);
        }
        QTRY_VERIFY(edit->property("opened").toBool());
        QQuickItem *copy = nullptr;
        QTRY_VERIFY((copy = shown(QStringLiteral("menu.copy"))) && copy->isEnabled());
        m_harness->settle();
        QVERIFY(!m_harness->screenshot(QStringLiteral("edit-menu-over-the-preview-") + how).isEmpty());
        m_harness->click(copy);
        QTRY_VERIFY(!edit->property("visible").toBool());
        QVERIFY2(QGuiApplication::clipboard()->text().endsWith(
                     QStringLiteral("\nSample document served by the Corvanta stand-in.")),
                 qPrintable(QGuiApplication::clipboard()->text()));
        // The preview is still open, and closes as before.
        QVERIFY(shown(QStringLiteral("vault.pdfPreview.done")));
        m_harness->click(find(QStringLiteral("vault.pdfPreview.done")));
        QTRY_VERIFY(m_app->vault()->pdfPreviewTitle().isEmpty());
    }

private:
    using MainWindow::find;
    QQuickItem *find(const QString &name) const { return find(name.toUtf8()); }
    QQuickItem *find(const char *name) const { return find(QByteArray(name)); }
    QQuickItem *shown(const QString &name)
    {
        QQuickItem *item = find(name);
        return item && item->isVisible() ? item : nullptr;
    }

    // Clicks a control once the keyboard's focus has brought it into view.
    void press(const QString &name)
    {
        QQuickItem *item = shown(name);
        QVERIFY2(item, qPrintable(name));
        item->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY2(insideVisiblePart(item), qPrintable(name));
        m_harness->click(item);
    }

    // A matter's "Merge into…" sheet, with its choices, opened from the
    // column's menu and cancelled.
    void openAndCloseMerge()
    {
        // The first matter's column, brought into view as the keyboard brings it.
        QString id;
        for (const Matter &matter : m_app->matters())
            if (QQuickItem *button = shown(QStringLiteral("matters.matter.%1.menu").arg(matter.id))) {
                button->forceActiveFocus(Qt::TabFocusReason);
                QTRY_VERIFY(insideVisiblePart(button));
                id = matter.id;
                break;
            }
        QVERIFY2(!id.isEmpty(), "no matter column on the board");
        m_harness->click(find(QStringLiteral("matters.matter.%1.menu").arg(id)));
        QTRY_VERIFY(shown(QStringLiteral("matters.matter.%1.merge").arg(id)));
        m_harness->settle();
        m_harness->click(find(QStringLiteral("matters.matter.%1.merge").arg(id)));
        QTRY_VERIFY(shown(QStringLiteral("matters.merge.cancel")));
        m_harness->settle();
        // The sheet lists the other matters to merge into.
        const QList<Matter> matters = m_app->matters();
        QVERIFY(std::any_of(matters.cbegin(), matters.cend(), [this, &id](const Matter &matter) {
            return matter.id != id && shown(QStringLiteral("matters.merge.target.%1").arg(matter.id));
        }));
        m_harness->click(find(QStringLiteral("matters.merge.cancel")));
        QTRY_VERIFY(!shown(QStringLiteral("matters.merge.cancel")));
        m_harness->settle();
    }

    // Documents previewed (a PDF in the app's own sheet, another type by the
    // desktop's application) and one downloaded through the save dialog.
    void previewAndDownload()
    {
        std::optional<VaultDocument> pdf;
        std::optional<VaultDocument> other;
        for (const VaultDocument &document : m_app->vault()->documents()) {
            if (!VaultStore::canPreview(document) || !shown(QStringLiteral("vault.doc.%1.preview").arg(document.id)))
                continue;
            // The demo serves the content of its PDFs and its text documents.
            if (VaultStore::isPdf(document) && !pdf)
                pdf = document;
            else if (document.mimeType.value_or(QString()).startsWith(u"text/") && !other)
                other = document;
        }
        QVERIFY2(pdf && other, "a PDF and a text document to preview on screen");

        press(QStringLiteral("vault.doc.%1.preview").arg(pdf->id));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("vault.pdfPreview.done")), 10000);
        m_harness->settle();
        // Its page selected (a press on it, Ctrl+A) and copied with Edit → Copy.
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("pdf.preview.select.0")), 10000);
        QGuiApplication::clipboard()->clear();
        m_harness->click(find(QStringLiteral("pdf.preview.select.0")));
        m_harness->key(Qt::Key_A, Qt::ControlModifier);
        AppCommands::instance()->run(AppCommands::Copy);
        QVERIFY2(QGuiApplication::clipboard()->text().endsWith(
                     QStringLiteral("\nSample document served by the Corvanta stand-in.")),
                 qPrintable(QGuiApplication::clipboard()->text()));
        m_harness->click(find(QStringLiteral("vault.pdfPreview.done")));
        QTRY_VERIFY(m_app->vault()->pdfPreviewTitle().isEmpty());
        m_harness->settle();

        m_opened.clear();
        press(QStringLiteral("vault.doc.%1.preview").arg(other->id));
        QTRY_VERIFY_WITH_TIMEOUT(m_opened.size() == 1, 10000);
        QVERIFY(QFile::exists(m_opened.constFirst().toLocalFile()));
        m_harness->settle();

        press(QStringLiteral("vault.doc.%1.download").arg(other->id));
        QObject *dialog = nullptr;
        QTRY_VERIFY((dialog = find("screen.vault")->findChild<QObject *>(QStringLiteral("vault.saveDialog"))));
        QTRY_VERIFY(dialog->property("visible").toBool());
        m_harness->settle();
        const QString chosen = dialog->property("selectedFile").toUrl().toLocalFile();
        QVERIFY(!chosen.isEmpty());
        QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(chosen), 10000);
        QVERIFY(QFile::remove(chosen));
        m_harness->settle();
    }

    QList<QUrl> m_opened;
};

QTEST_MAIN(ScreenSwitchTest)
#include "tst_screenswitch.moc"
