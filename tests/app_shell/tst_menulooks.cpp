// The menus of the main window as people see them, in the light and the dark
// appearance: a menu of the menu bar, a message's menu, a conversation's menu
// in the sidebar, a card's and a matter's menu on the matters board and the
// vault's matter filter, each opened as a person opens it, on the demo
// account's data. Each is drawn on the palette's control background, and each
// of its entries a person can choose reads on it at 4.5:1 (WCAG AA). The
// pictures are saved for a person to look at.
#include "appstate.h"
#include "demoservice.h"
#include "mainwindowrun.h"
#include "palette.h"
#include "qmlharness.h"

#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace {

// The colour most pixels of `scene` show in `image`.
QColor mostShown(const QImage &image, const QRectF &scene)
{
    const qreal scale = image.devicePixelRatio();
    const QRect box = QRectF(scene.topLeft() * scale, scene.size() * scale).toAlignedRect().intersected(image.rect());
    QHash<QRgb, int> counts;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    const auto most = std::max_element(counts.cbegin(), counts.cend());
    return most == counts.cend() ? QColor() : QColor(most.key());
}

// Whether two opaque colours differ by at most one step in each channel.
bool alike(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
           std::abs(a.blue() - b.blue()) <= 1;
}

// The first item at or below `from` of the class `type` whose text is `text`.
QQuickItem *itemWithText(QQuickItem *from, const char *type, const QString &text)
{
    if (!from)
        return nullptr;
    if (from->inherits(type) && from->property("text").toString() == text)
        return from;
    for (QQuickItem *child : from->childItems())
        if (QQuickItem *found = itemWithText(child, type, text))
            return found;
    return nullptr;
}

}  // namespace

class MenuLooksTest : public QObject, private mainwindowrun::MainWindow {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(prepare()); }
    void init() { start(/*demo=*/true); }
    void cleanup()
    {
        finish();
        Palette::instance()->setAppearance(QStringLiteral("light"));
    }

    void menusFollowThePalette_data()
    {
        QTest::addColumn<QString>("look");
        QTest::addColumn<QByteArray>("screen");  // the sidebar's row of the screen the menu is on
        QTest::addColumn<QByteArray>("opener");  // what is clicked: an item's name, or "File" of the menu bar
        QTest::addColumn<bool>("rightClick");
        QTest::addColumn<QByteArray>("entry");  // an entry of the menu
        for (const char *look : {"light", "dark"}) {
            QTest::addRow("menu bar, %s", look)
                << look << QByteArray("sidebar.chat") << QByteArray("File") << false << QByteArray("menu.newChat");
            QTest::addRow("message, %s", look)
                << look << QByteArray("session.demo-session-u1") << QByteArray("chat.bubble.userText") << true
                << QByteArray("chat.messageMenu.copy");
            QTest::addRow("sidebar, %s", look)
                << look << QByteArray("sidebar.chat") << QByteArray("session.demo-session-u1") << true
                << QByteArray("session.demo-session-u1.delete");
            QTest::addRow("board card, %s", look)
                << look << QByteArray("sidebar.matters") << QByteArray("matters.session.demo-session-u1") << true
                << QByteArray("matters.session.demo-session-u1.open");
            QTest::addRow("board matter, %s", look)
                << look << QByteArray("sidebar.matters") << QByteArray("matters.matter.m-101.menu") << false
                << QByteArray("matters.matter.m-101.rename");
            QTest::addRow("vault matters, %s", look)
                << look << QByteArray("sidebar.vault") << QByteArray("vault.mattersFilter") << false
                << QByteArray("vault.mattersFilter.all");
        }
    }
    void menusFollowThePalette()
    {
        QFETCH(QString, look);
        QFETCH(QByteArray, screen);
        QFETCH(QByteArray, opener);
        QFETCH(bool, rightClick);
        QFETCH(QByteArray, entry);
        Palette::instance()->setAppearance(look);
        const bool dark = look == QLatin1String("dark");
        QVERIFY2(openMainWindow(), qPrintable(m_harness->errors()));
        QVERIFY(signInToDemo());
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->matters().isEmpty(), 10000);
        QTRY_VERIFY(find(screen));
        m_harness->click(find(screen));
        m_harness->settle();

        const auto openerItem = [&]() -> QQuickItem * {
            QQuickItem *item = opener == "File" ? itemWithText(find("menuBar"), "QQuickMenuBarItem",
                                                               u'&' + QString::fromLatin1(opener))
                                                : find(opener);
            return item && item->isVisible() ? item : nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(openerItem(), 10000);
        QQuickItem *target = openerItem();
        target->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(insideVisiblePart(target));
        const QPoint centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseClick(m_harness->window(), rightClick ? Qt::RightButton : Qt::LeftButton, Qt::NoModifier, centre);
        QTRY_VERIFY2(find(entry) && find(entry)->isVisible(), entry.constData());
        m_harness->settle();
        QObject *menu = find(entry)->property("menu").value<QObject *>();
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
        m_harness->settle();

        const QString shot =
            m_harness->screenshot(QStringLiteral("menu-%1-%2")
                                      .arg(QString::fromLatin1(QTest::currentDataTag()).section(u',', 0, 0), look)
                                      .replace(u' ', u'-'));
        QVERIFY(!shot.isEmpty());
        const QImage grab(shot);

        // The panel: the control background of the appearance.
        auto *panel = menu->property("background").value<QQuickItem *>();
        QVERIFY(panel);
        const QColor shown = mostShown(grab, panel->mapRectToScene(panel->boundingRect()));
        const QColor expected = Palette::controlBackground(dark);
        QVERIFY2(alike(shown, expected), qPrintable(shown.name() + QStringLiteral(" for ") + expected.name()));

        // Every entry a person can choose reads on it.
        const int count = menu->property("count").toInt();
        int read = 0;
        for (int i = 0; i < count; ++i) {
            QQuickItem *item = nullptr;
            QVERIFY(QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, i)));
            if (!item || !item->inherits("QQuickMenuItem") || !item->isVisible() || !item->isEnabled())
                continue;
            auto *text = item->property("contentItem").value<QQuickItem *>();
            QVERIFY(text);
            const double ratio = shownContrast(grab, text, 0.05);  // the strokes' colour
            qInfo("%s: %.2f:1", qPrintable(item->property("text").toString()), ratio);
            QVERIFY2(ratio >= 4.5, qPrintable(item->property("text").toString() + u' ' + QString::number(ratio)));
            ++read;
        }
        QVERIFY(read > 0);
    }
};

QTEST_MAIN(MenuLooksTest)
#include "tst_menulooks.moc"
