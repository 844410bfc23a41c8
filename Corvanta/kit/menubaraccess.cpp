/*
 * Opens a window's menus on a left press on a title, or on Alt with a title's marked letter, while
 * a modal popup holds input back from the menu bar. setBar and watchWindow keep one event filter
 * on the window the bar is in; eventFilter then finds a title by position or by letter and invokes
 * its `triggered`. Bar and window are QPointers, so each reads as null once destroyed. Events the
 * filter does not consume go on to the window.
 */
#include "menubaraccess.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <utility>

MenuBarAccess::~MenuBarAccess()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

QQuickItem *MenuBarAccess::bar() const
{
    return m_bar;
}

void MenuBarAccess::setBar(QQuickItem *bar)
{
    if (bar == m_bar)
        return;
    // Without this, a replaced bar that changes windows would still call watchWindow.
    if (m_bar)
        disconnect(m_bar, nullptr, this, nullptr);
    m_bar = bar;
    if (bar)
        connect(bar, &QQuickItem::windowChanged, this, &MenuBarAccess::watchWindow);
    // The new bar may already sit in a window, and then windowChanged does not fire for it. With a
    // null bar this call takes the filter off the old window.
    watchWindow();
    Q_EMIT barChanged();
}

void MenuBarAccess::watchWindow()
{
    QQuickWindow *window = m_bar ? m_bar->window() : nullptr;
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (window)
        window->installEventFilter(this);
}

QChar MenuBarAccess::mnemonic(const QString &title)
{
    // "Cut && &Paste" gives P: the pair is skipped whole, so its second "&" marks nothing. The
    // loop stops one short of the end, so a trailing "&" marks nothing either.
    for (qsizetype i = 0; i + 1 < title.size(); ++i) {
        if (title.at(i) != u'&')
            continue;
        if (title.at(i + 1) != u'&')
            return title.at(i + 1).toUpper();
        ++i;  // "&&": a plain "&"
    }
    return {};
}

// The menu bar's titles, in their order.
QList<QQuickItem *> MenuBarAccess::titles() const
{
    QList<QQuickItem *> found;
    QList<QQuickItem *> items;
    if (m_bar)
        items << m_bar;
    // Breadth first, with siblings in childItems order; a title's own children are not searched.
    while (!items.isEmpty()) {
        QQuickItem *item = items.takeFirst();
        if (item->inherits("QQuickMenuBarItem")) {
            found << item;
            continue;
        }
        items += item->childItems();
    }
    return found;
}

QQuickItem *MenuBarAccess::titleAt(const QPointF &scenePoint) const
{
    for (QQuickItem *title : titles())
        if (title->isVisible() && title->isEnabled() && title->contains(title->mapFromScene(scenePoint)))
            return title;
    return nullptr;
}

QQuickItem *MenuBarAccess::titleMarked(QChar letter) const
{
    for (QQuickItem *title : titles())
        if (title->isVisible() && title->isEnabled() && mnemonic(title->property("text").toString()) == letter)
            return title;
    return nullptr;
}

// Whether a modal popup (a sheet, an alert, a dialog) shows in the window, the
// menu bar held back under it.
bool MenuBarAccess::sheetShows() const
{
    if (!m_window)
        return false;
    const QList<QObject *> objects = m_window->findChildren<QObject *>();
    return std::any_of(objects.cbegin(), objects.cend(), [](const QObject *object) {
        return object->inherits("QQuickPopup") && object->property("modal").toBool() &&
               object->property("visible").toBool();
    });
}

bool MenuBarAccess::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || !m_bar || !m_bar->isVisible())
        return false;
    // A title is opened as its own click opens it: the menu bar takes the
    // title's `triggered`, and opens its menu under it, above the sheet.
    const auto open = [](QQuickItem *title) { QMetaObject::invokeMethod(title, "triggered"); };
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *press = static_cast<QMouseEvent *>(event);
            if (press->button() != Qt::LeftButton || !m_bar->contains(m_bar->mapFromScene(press->scenePosition())))
                return false;
            QQuickItem *title = titleAt(press->scenePosition());
            // sheetShows walks the window's whole object tree, so it is asked last, after the
            // press has hit a title.
            if (!title || !sheetShows())
                return false;
            // The window never saw this press, so the release that follows is kept from it too.
            m_swallowRelease = true;
            open(title);
            return true;
        }
        case QEvent::MouseButtonRelease:
            return std::exchange(m_swallowRelease, false);
        case QEvent::KeyPress: {
            // Only here when the menu bar's own Alt keys were held back.
            auto *key = static_cast<QKeyEvent *>(event);
            // Alt must be the sole modifier: Alt+Shift+E passes through.
            if (key->modifiers() != Qt::AltModifier || key->key() < Qt::Key_A || key->key() > Qt::Key_Z)
                return false;
            // Key_E is 4 past Key_A, which gives "E", upper case as mnemonic returns it.
            QQuickItem *title = titleMarked(QChar(u'A' + (key->key() - Qt::Key_A)));
            if (!title)
                return false;
            open(title);
            return true;
        }
        default:
            return false;
    }
}
