/*
 * Hosts a QML root object in a real, shown window, sends it mouse and key events, and reads back
 * what was drawn or exposed to accessibility. Both load functions meet in finishLoad(), which sets
 * the window and root that the other methods work on. Input methods end in settle(), and so in
 * waitForFrame(), so that a test reads state after the event queue has run and a frame was asked
 * for. The free functions walk the item, QObject or accessibility tree of a window and need no
 * harness.
 */
#include "qmlharness.h"

#include "contrast.h"
#include "testenv.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QKeySequence>
#include <QMetaEnum>
#include <QQmlComponent>
#include <QSet>
#include <QTest>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <functional>

QmlHarness::QmlHarness() : m_engine(std::make_unique<QQmlEngine>()) {}

QmlHarness::~QmlHarness()
{
    // A loaded Window owns its content item; a loaded Item is ours to delete.
    if (m_window && m_root == m_window->contentItem())
        m_root = nullptr;
    // m_root is a QPointer: if the item has been destroyed already, it is null and the delete does
    // nothing. The item goes before its window, and the engine, a member, goes after both.
    delete m_root;
    m_window.reset();
}

bool QmlHarness::load(const QUrl &url, const QVariantMap &initialProperties, QSize size)
{
    QQmlComponent component(m_engine.get(), url);
    return finishLoad(component, initialProperties, size);
}

bool QmlHarness::loadSource(const QByteArray &qml, const QVariantMap &initialProperties, QSize size)
{
    QQmlComponent component(m_engine.get());
    // Errors in the inline source are reported under this URL, and relative names in it are
    // resolved against it.
    component.setData(qml, QUrl(QStringLiteral("inline.qml")));
    return finishLoad(component, initialProperties, size);
}

// Waits for the component, creates its object, gives it a window, then shows and activates that
// window. Each step that fails leaves its reason in m_errors and returns false.
bool QmlHarness::finishLoad(QQmlComponent &component, const QVariantMap &initialProperties, QSize size)
{
    if (!QTest::qWaitFor([&] { return !component.isLoading(); }, 5000)) {
        m_errors = QStringLiteral("the component was still loading after 5 s");
        return false;
    }
    if (component.isError()) {
        m_errors = component.errorString();
        return false;
    }
    // The initial properties are set before creation completes, so a root with required properties
    // can be loaded.
    QObject *object = component.createWithInitialProperties(initialProperties);
    if (!object) {
        m_errors = component.errorString();
        return false;
    }
    // A root Window is used as it is and keeps its own size; `size` applies to a root Item only.
    // From here on m_window owns it.
    if (auto *window = qobject_cast<QQuickWindow *>(object)) {
        m_window.reset(window);
        m_root = window->contentItem();
    } else if (auto *item = qobject_cast<QQuickItem *>(object)) {
        m_window = std::make_unique<QQuickWindow>();
        m_root = item;
        // This sets the visual parent only, not the QObject parent, which is why the destructor
        // has to delete the item itself.
        item->setParentItem(m_window->contentItem());
        // If either side is missing, both are replaced: an item 300 wide and 0 high becomes 800 by
        // 600 with the default size.
        if (item->width() <= 0 || item->height() <= 0) {
            item->setWidth(size.width());
            item->setHeight(size.height());
        }
        m_window->resize(int(item->width()), int(item->height()));
    } else {
        m_errors = QStringLiteral("root object is neither an Item nor a Window");
        delete object;
        return false;
    }
    // A valid `size` overrides the resize above. An item of 400 by 300 keeps its own size but sits
    // in an 800 by 600 window by default; the window fits the item only when `size` is an invalid
    // QSize.
    if (size.isValid() && !qobject_cast<QQuickWindow *>(object))
        m_window->resize(size);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get())) {
        m_errors = QStringLiteral("window was never exposed");
        return false;
    }
    // Keys go to the active window's focused item: on X the window is active
    // only once the X server has given it the focus, some time after it shows.
    m_window->requestActivate();
    if (!QTest::qWaitForWindowActive(m_window.get())) {
        m_errors = QStringLiteral("window was never activated");
        return false;
    }
    settle();
    return true;
}

// Searches depth first, the item itself before its children, and returns the first match. At each
// item it looks last at direct QObject children, which finds items that have a QObject parent but
// no place in the item tree.
QQuickItem *findItem(QQuickItem *item, const QString &objectName)
{
    if (!item)
        return nullptr;
    if (item->objectName() == objectName)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findItem(child, objectName))
            return found;
    if (QQuickItem *found = item->findChild<QQuickItem *>(objectName, Qt::FindDirectChildrenOnly))
        return found;
    return nullptr;
}

// Follows the item tree only, parents before their children. An item has one visual parent, so
// none is listed twice.
QList<QQuickItem *> findItems(QQuickItem *from, const QString &objectName)
{
    QList<QQuickItem *> found;
    if (!from)
        return found;
    if (from->objectName() == objectName)
        found.append(from);
    for (QQuickItem *child : from->childItems())
        found += findItems(child, objectName);
    return found;
}

// Tries the root, then the root's QObject descendants, then the window's, then the item tree. When
// several items share a name, the first of these searches to match decides, so the result can
// differ from findItem() on the same window.
QQuickItem *QmlHarness::find(const QString &objectName) const
{
    if (!m_window)
        return nullptr;
    if (m_root && m_root->objectName() == objectName)
        return m_root;
    // Items made by a component are QObject children of their parent item, but the
    // loaded root is not a QObject child of the window: search from both.
    if (m_root)
        if (auto *item = m_root->findChild<QQuickItem *>(objectName))
            return item;
    if (auto *item = m_window->contentItem()->findChild<QQuickItem *>(objectName))
        return item;
    return findItem(m_window->contentItem(), objectName);
}

void QmlHarness::click(QQuickItem *item)
{
    if (!item || !m_window)
        return;
    // An item of 100 by 40 at scene position (10, 20) is clicked at (60, 40). The event goes to
    // the window, so whatever lies on top at that point receives it, even if that is not `item`.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    settle();
}

namespace {

// Counts the key releases that reach a window. With Qt's AT-SPI bridge on (a
// screen reader, or QT_LINUX_ACCESSIBILITY_ALWAYS_ON), every key the window
// system sends goes first to the accessibility registry over D-Bus, so that a
// reader may take it, and reaches the window only when the registry has
// answered, posted in the order sent: later, by as long as the bus takes. A
// key has been taken in once its release has arrived.
class KeyReleases : public QObject {
public:
    explicit KeyReleases(QWindow *window) : m_window(window) { window->installEventFilter(this); }
    ~KeyReleases() override
    {
        // The key may have caused the window to be destroyed; the QPointer is null then and there
        // is nothing to remove.
        if (m_window)
            m_window->removeEventFilter(this);
    }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A filter sees the event before the window does. Returning false lets it go on to the
        // window, so counting changes nothing for the focused item.
        if (event->type() == QEvent::KeyRelease)
            ++m_count;
        return false;
    }

private:
    QPointer<QWindow> m_window;
    int m_count = 0;
};

}  // namespace

void QmlHarness::keyClick(const std::function<void()> &click, const QString &what)
{
    // The filter has to be in place before click() runs, because the release can arrive during
    // that call. A new counter for each key starts at 0, so an earlier release cannot end this
    // wait.
    KeyReleases released(m_window.get());
    click();
    // A key that does not arrive within 10 s is only logged; the caller goes on, and the test
    // fails on the state it checks.
    if (!QTest::qWaitFor([&released] { return released.count() > 0; }, 10000))
        qWarning("QmlHarness: the key %s never reached the window", qPrintable(what));
}

void QmlHarness::type(const QString &text)
{
    // QTest::keyClicks takes only widgets in Qt 6.4: send one key at a time,
    // each once the one before has reached the window.
    for (const QChar ch : text) {
        const char latin = ch.toLatin1();
        keyClick(
            [&] {
                // Printable ASCII, 0x20 to 0x7e, goes by its character code. Anything else, such
                // as "é" or a line break, is sent as text with an unknown key; toLatin1() gives 0
                // for a character outside Latin-1, which lands there too.
                if (latin >= 0x20 && latin < 0x7f)
                    QTest::keyClick(m_window.get(), latin);
                else
                    QTest::sendKeyEvent(QTest::Click, m_window.get(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
            },
            QString(ch));
    }
    settle();
}

void QmlHarness::key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    keyClick([&] { QTest::keyClick(m_window.get(), key, modifiers); },
             QKeySequence(QKeyCombination(modifiers, key)).toString());
    settle();
}

void QmlHarness::scrollToEnd(QQuickItem *list)
{
    // A ListView's content need not start at 0, so originY counts in: with originY -40,
    // contentHeight 1000 and height 300, the end is at 660.
    list->setProperty("contentY",
                      list->property("originY").toReal() + list->property("contentHeight").toReal() - list->height());
    settle();
}

QString QmlHarness::arrowKeysMove(QQuickItem *list, QQuickItem *control)
{
    // Taking the focus may itself scroll the list to show the control, so the starting position is
    // read only after this has settled.
    control->forceActiveFocus(Qt::TabFocusReason);
    settle();
    const qreal contentY = list->property("contentY").toReal();
    // Position and focus are checked after each key, so a Down that the following Up would undo is
    // still reported.
    for (const Qt::Key pressed : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Down}) {
        key(pressed);
        const QString name = QKeySequence(pressed).toString();
        // qFuzzyCompare does not work against 0, which is contentY at the top of a list; adding 1
        // to both sides avoids that.
        if (const qreal now = list->property("contentY").toReal(); !qFuzzyCompare(now + 1, contentY + 1))
            return QStringLiteral("%1 scrolled the list from %2 to %3").arg(name).arg(contentY).arg(now);
        if (!control->hasActiveFocus())
            return QStringLiteral("%1 took the focus to %2").arg(name, describeStop(m_window->activeFocusItem()));
    }
    return {};
}

bool waitForFrame(QQuickWindow *window, int timeoutMs)
{
    // What the event loop holds first: queued calls, deferred deletes, zero timers.
    QCoreApplication::sendPostedEvents();
    // The plain call above leaves deleteLater() requests waiting for an outer event loop; asking
    // for this event type carries them out now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // A window that is not exposed draws no frames, so waiting would only use up the timeout.
    if (!window || !window->isExposed())
        return false;
    // Then a frame asked for now: its polish lays out every change made so far.
    bool drawn = false;
    // The signal may come from the render thread. With the window as context the lambda runs on
    // the window's own thread, so `drawn` needs no lock.
    const QMetaObject::Connection swapped =
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [&drawn] { drawn = true; });
    // A scene without changes draws no frame by itself. The request comes after the connection, so
    // its swap cannot be missed.
    window->update();
    const bool ok = QTest::qWaitFor([&drawn] { return drawn; }, timeoutMs);
    // The lambda writes to a local variable, so the connection must not outlive this call.
    QObject::disconnect(swapped);
    // What the frame set off (a binding on a laid-out size, a queued call).
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ok;
}

// Without a window this still runs the queued events, then returns false.
bool QmlHarness::settle()
{
    return waitForFrame(m_window.get());
}

QStringList unnamedControls(QQuickWindow *window)
{
    static const QList<QAccessible::Role> controls{QAccessible::Button, QAccessible::CheckBox, QAccessible::RadioButton,
                                                   QAccessible::EditableText, QAccessible::Slider,
                                                   QAccessible::ComboBox, QAccessible::PageTab, QAccessible::MenuItem,
                                                   QAccessible::SpinBox, QAccessible::ButtonMenu,
                                                   // and what holds them: a sheet's or an alert's frame, which has the
                                                   // focus as it opens, and a popup menu
                                                   QAccessible::Dialog, QAccessible::PopupMenu};
    QStringList unnamed;
    // `under` carries the nearest named ancestor down the tree: an unnamed check box in a dialog
    // called "Export" gives "CheckBox under Export".
    const std::function<void(QAccessibleInterface *, const QString &)> walk = [&](QAccessibleInterface *face,
                                                                                  const QString &under) {
        if (!face)
            return;
        const QString name = face->text(QAccessible::Name);
        if (controls.contains(face->role()) && name.trimmed().isEmpty())
            unnamed << QStringLiteral("%1 under %2")
                           .arg(QLatin1StringView(QMetaEnum::fromType<QAccessible::Role>().valueToKey(face->role())),
                                under);
        for (int i = 0; i < face->childCount(); ++i)
            walk(face->child(i), name.isEmpty() ? under : name);
    };
    if (window)
        walk(QAccessible::queryAccessibleInterface(window), QStringLiteral("the window"));
    return unnamed;
}

QString shownToolTip(QQuickWindow *window)
{
    QString shown;
    // An invisible item ends the search of its branch. If several tooltips show, the last one
    // visited is returned.
    const std::function<void(QQuickItem *)> look = [&](QQuickItem *item) {
        if (!item->isVisible())
            return;
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(item);
        if (face && face->role() == QAccessible::ToolTip && !face->state().invisible)
            shown = face->text(QAccessible::Name);
        for (QQuickItem *child : item->childItems())
            look(child);
    };
    if (window)
        look(window->contentItem());
    return shown;
}

int toolTipsMade(QQuickWindow *window)
{
    // A popup is a QObject child of what made it, not an item of the scene:
    // both trees are walked.
    QSet<QObject *> seen;
    int made = 0;
    const std::function<void(QObject *)> look = [&](QObject *object) {
        if (!object || seen.contains(object))
            return;
        // An item is often both a QObject child and a visual child, so it is reached twice; the
        // set counts it once.
        seen.insert(object);
        if (object->inherits("QQuickToolTip"))
            ++made;
        for (QObject *child : object->children())
            look(child);
        if (auto *item = qobject_cast<QQuickItem *>(object))
            for (QQuickItem *child : item->childItems())
                look(child);
    };
    if (window)
        look(window->contentItem());
    return made;
}

double shownContrast(const QImage &image, const QQuickItem *text, double share)
{
    if (!text)
        return 0;
    // The item's box, and the text as painted where a negative padding draws
    // it outside that box.
    QRectF box(0, 0, text->width(), text->height());
    // Items without these properties are measured by their box alone. With a leftPadding of -4,
    // the measured area starts 4 to the left of the item.
    const QVariant width = text->property("contentWidth");
    const QVariant height = text->property("contentHeight");
    if (width.isValid() && height.isValid())
        box |= QRectF(text->property("leftPadding").toReal(), text->property("topPadding").toReal(), width.toReal(),
                      height.toReal());
    return shownContrast(image, text->mapRectToScene(box), share);
}

double shownContrast(const QImage &image, const QRectF &scene, double share)
{
    if (image.isNull())
        return 0;
    const qreal scale = image.devicePixelRatio();
    // Scene coordinates are scaled to the image's pixels and widened to whole ones; the -1 is
    // there because QRect's corners are inclusive. At scale 2, a scene span from 10.25 to 30.75
    // becomes columns 20 to 61.
    const QRect box = QRect(QPoint(qFloor(scene.left() * scale), qFloor(scene.top() * scale)),
                            QPoint(qCeil(scene.right() * scale) - 1, qCeil(scene.bottom() * scale) - 1))
                          .intersected(image.rect());
    if (box.isEmpty())
        return 0;
    // Counts pixels by colour, with alpha forced to opaque so that it cannot split one colour into
    // two.
    QHash<QRgb, int> counts;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    // Each pixel's ratio to the background, the greatest first.
    QList<std::pair<double, int>> ratios;
    int text = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.key() == background)
            continue;
        ratios.append({contrast::ratio(QColor(it.key()), QColor(background)), it.value()});
        text += it.value();
    }
    std::sort(ratios.begin(), ratios.end(), std::greater<>());
    // With a share of 0.05 and 210 text pixels, 11 must be reached: 4 pixels at ratio 12, 5 at 9
    // and 3 at 7 add up to 4, 9, 12, so the result is 7. A share of 0 needs one pixel, the one
    // with the greatest ratio.
    const int reach = std::max(1, qCeil(share * text));
    int counted = 0;
    for (const auto &[ratio, count] : std::as_const(ratios))
        if ((counted += count) >= reach)
            return ratio;
    // A box of a single colour has no text pixels, and a ratio of 1 means no contrast.
    return 1;
}

QString saveScreenshot(QQuickWindow *window, const QString &name)
{
    if (!window)
        return {};
    const QImage image = window->grabWindow();
    const QString path = QDir(testenv::outputDir()).filePath(name + QStringLiteral(".png"));
    // A failed grab and a failed save both give an empty path.
    return !image.isNull() && image.save(path) ? path : QString();
}

bool errorBannersAtRest(QQuickWindow *window)
{
    const std::function<bool(const QQuickItem *)> atRest = [&](const QQuickItem *item) {
        if (item->objectName() == QLatin1StringView("errorBanner")) {
            const QQuickItem *banner = item->parentItem();
            // A banner that is no longer shown counts as moving for as long as its item is in the
            // tree.
            if (!banner || !banner->property("shown").toBool())
                return false;  // still sliding away
            // At rest the item is opaque, 8 below its parent's top, and the parent ends where the
            // item does: an item 40 high needs a parent 48 high.
            if (item->opacity() != 1.0 || item->y() != 8 || banner->height() != item->height() + 8)
                return false;  // still sliding in
        }
        const QList<QQuickItem *> children = item->childItems();
        return std::all_of(children.begin(), children.end(), atRest);
    };
    return !window || atRest(window->contentItem());
}

QString QmlHarness::screenshot(const QString &name)
{
    if (!m_window)
        return {};
    settle();
    // If the banners do not come to rest in time, the screenshot is still taken, with a warning in
    // the log.
    if (!QTest::qWaitFor([this] { return errorBannersAtRest(m_window.get()); }))
        qWarning("an error banner was still moving when the screenshot %s was taken", qPrintable(name));
    settle();
    return saveScreenshot(m_window.get(), name);
}

QString describeStop(QQuickItem *item)
{
    if (!item)
        return QStringLiteral("<no focus>");
    QString name = item->objectName();
    // Climbs until a name is found: an unnamed button inside "form" reads "form/… | Button |
    // Save". With no named ancestor the first part stays empty.
    for (const QQuickItem *at = item->parentItem(); name.isEmpty() && at; at = at->parentItem())
        if (!at->objectName().isEmpty())
            name = at->objectName() + QStringLiteral("/\u2026");
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(item);
    const char *role = face ? QMetaEnum::fromType<QAccessible::Role>().valueToKey(face->role()) : "?";
    return QStringLiteral("%1 | %2 | %3")
        .arg(name, QLatin1StringView(role), face ? face->text(QAccessible::Name) : QString());
}

bool insideVisiblePart(const QQuickItem *item)
{
    if (!item || !item->window() || !item->isVisible())
        return false;
    const QRectF area(0, 0, item->width(), item->height());
    // Half a pixel of slack on each side absorbs rounding: a frame 80 high accepts -0.5 to 80.5.
    const auto inside = [&](const QQuickItem *frame) {
        const QRectF mapped = item->mapRectToItem(frame, area);
        return QRectF(-0.5, -0.5, frame->width() + 1, frame->height() + 1).contains(mapped);
    };
    // Mapping to the scrolling item itself takes its scroll position into account. A row 40 high
    // at content position 500, with contentY 450, spans 50 to 90 and is outside a list 80 high.
    for (const QQuickItem *at = item->parentItem(); at; at = at->parentItem())
        if ((at->clip() || at->inherits("QQuickFlickable")) && !inside(at))
            return false;
    return inside(item->window()->contentItem());
}

QStringList QmlHarness::tabWalk(int presses, bool backwards)
{
    QStringList stops;
    for (int i = 0; i < presses && m_window; ++i) {
        // Shift+Tab reaches an application as Backtab with Shift held, so both are sent.
        QTest::keyClick(m_window.get(), backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        settle();
        // The first entry is where the first press leads, not the item that had the focus before.
        // If nothing has the focus, the entry is "<no focus>".
        stops.append(describeStop(m_window->activeFocusItem()));
    }
    return stops;
}
