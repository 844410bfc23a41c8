/*
 * Paints the sidebar's entries with QPainter, both the fixed destinations and the rows of the
 * conversation list, and has each one handle its own clicks, keys and accessibility text. A list
 * row copies its data from the model once it has both a host and a valid index, and copies it
 * again when the model reports a change there. The host carries the controller, the selected key
 * and the time shown to its rows, and takes their activations, focus moves and menu requests back.
 * Changes to text, weight or width only mark the text layout as stale; the next paint lays it out
 * again. A list row outside the visible part of the list puts off its drawing until it scrolls in.
 */
#include "sidebarrowitem.h"

#include "appstate.h"
#include "palette.h"
#include "relativetime.h"
#include "sidebarcontroller.h"

#include <QAccessible>
#include <QCursor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QQuickWindow>
#include <QTextLine>

namespace {

constexpr qreal kTitleSize = 13;
constexpr qreal kNoteSize = 11;
constexpr qreal kTrailingSize = 11;

QColor accentInk(bool dark)
{
    // The brand blue is too dark to read on dark backgrounds: lighten it there.
    return dark ? Palette::accent().lighter(230) : Palette::accent();
}

// Lays `text` out on one line in `font`, cut with an ellipsis to `width` (none: uncut).
void layOut(QTextLayout &layout, const QString &text, const QFont &font, qreal width = -1)
{
    // A width of 0 still counts as a limit; only a negative one leaves the text uncut.
    const QString shown = width >= 0 ? QFontMetricsF(font).elidedText(text, Qt::ElideRight, width) : text;
    layout.clearLayout();
    layout.setText(shown);
    layout.setFont(font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLeadingIncluded(true);
        // The text is already cut to fit, so the line is made far wider than any row to keep it
        // from wrapping. Only the first line is ever created, and wrapped text would be lost.
        line.setLineWidth(1e6);
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
}

qreal lineWidth(const QTextLayout &layout)
{
    // The text's own width, not the 1e6 the line was given; 0 before anything was laid out.
    return layout.lineCount() > 0 ? layout.lineAt(0).naturalTextWidth() : 0;
}

qreal lineHeight(const QTextLayout &layout)
{
    return layout.lineCount() > 0 ? layout.lineAt(0).height() : 0;
}

// The rounded wash behind a hovered, focused or selected row.
void paintHighlight(QPainter *painter, qreal w, qreal h, bool selected, bool dark)
{
    // Selection wins over hover and focus: a selected row keeps the accent wash when the pointer
    // is on it.
    const QColor wash = selected ? Palette::wash(Palette::accent(), dark)
                                 : Palette::withAlpha(Palette::textPrimary(dark), 0.05);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(wash);
    // Inset by 8 on both sides, so a row 200 wide gets a wash 184 wide. Below 16 the width is held
    // at 0 rather than going negative.
    painter->drawRoundedRect(QRectF(8, 0, std::max<qreal>(0, w - 16), h), 7, 7);
    painter->restore();
}

// Keeps `item` as wide as its parent (the list, or the column of destinations).
void followParentWidth(QQuickItem *item, QMetaObject::Connection &connection)
{
    // Drops the link to the former parent first; otherwise an item moved to a new parent would
    // still be resized by the old one.
    QObject::disconnect(connection);
    QQuickItem *parent = item->parentItem();
    if (!parent)
        return;
    // With the item as context the connection ends when the item is destroyed, and the captured
    // parent is used only while that parent is itself emitting the signal.
    connection = QObject::connect(parent, &QQuickItem::widthChanged, item, [item, parent] { item->setWidth(parent->width()); });
    item->setWidth(parent->width());
}

}  // namespace

// ---- SidebarDestinationItem -----------------------------------------------

SidebarDestinationItem::SidebarDestinationItem(QQuickItem *parent) : ClickablePaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setActiveFocusOnTab(true);
    setImplicitHeight(30);
    setHeight(30);
    // Colours are read while painting, so a switch between light and dark needs a repaint but no
    // new text layout.
    connect(Palette::instance(), &Palette::darkChanged, this, [this] { update(); });
}

void SidebarDestinationItem::setDestination(int destination)
{
    if (m_destination == destination)
        return;
    // Read before the change, to tell whether the selected state flips. Only a flip changes the
    // weight of the text, and with it where the text is cut.
    const bool was = selected();
    m_destination = destination;
    Q_EMIT destinationChanged();
    if (was != selected()) {
        m_laidOut = false;
        Q_EMIT currentChanged();
        update();
    }
}

void SidebarDestinationItem::setCurrent(int current)
{
    if (m_current == current)
        return;
    const bool was = selected();
    m_current = current;
    if (was != selected()) {
        m_laidOut = false;
        update();
    }
    Q_EMIT currentChanged();
}

void SidebarDestinationItem::setIconName(const QString &name)
{
    if (m_iconName == name)
        return;
    m_iconName = name;
    Q_EMIT iconNameChanged();
    // The label starts at the same x with or without an icon, so its layout stays valid.
    update();
}

void SidebarDestinationItem::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    m_laidOut = false;
    // Before completion there is no accessible object yet; componentComplete() then hands over the
    // text set so far.
    if (m_accessible)
        m_accessible->setProperty("name", text);
    Q_EMIT textChanged();
    update();
}

void SidebarDestinationItem::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    m_complete = true;
    followWidth();
    m_accessible = accessibleOf(this);
    if (m_accessible) {
        // Signal and properties are addressed by name through the meta-object, so a misspelt name
        // shows up only at run time, not when compiling.
        connect(m_accessible, SIGNAL(pressAction()), this, SIGNAL(activated()));
        m_accessible->setProperty("role", int(QAccessible::Button));
        m_accessible->setProperty("name", m_text);
        m_accessible->setProperty("focusable", true);
    }
}

void SidebarDestinationItem::followWidth()
{
    // Setting the parent while the item is still being created does nothing here;
    // componentComplete() sets the flag and calls this again.
    if (m_complete)
        followParentWidth(this, m_widthConnection);
}

void SidebarDestinationItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemParentHasChanged)
        followWidth();
    else if (change == ItemActiveFocusHasChanged)
        update();
}

void SidebarDestinationItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // The text is cut to the item's width, so a new width needs a new layout. The height only
    // centres the text, which paint() works out each time.
    if (newGeometry.width() != oldGeometry.width())
        m_laidOut = false;
}

void SidebarDestinationItem::clicked(Qt::MouseButton)
{
    forceActiveFocus(Qt::MouseFocusReason);
    Q_EMIT activated();
}

void SidebarDestinationItem::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        event->accept();
        Q_EMIT activated();
        return;
    default:
        event->ignore();
    }
}

void SidebarDestinationItem::paint(QPainter *painter)
{
    const bool dark = Palette::instance()->dark();
    const bool chosen = selected();
    const qreal w = width();
    const qreal h = height();
    if (!m_laidOut) {
        QFont font;
        font.setPixelSize(int(kTitleSize));
        font.setWeight(chosen ? QFont::Bold : QFont::Normal);
        // The label starts at 40 and keeps 18 free on the right: an item 200 wide leaves 142 for
        // the text.
        layOut(m_label, m_text, font, std::max<qreal>(0, w - 18 - 40));
        m_laidOut = true;
    }
    if (chosen || hovered() || hasActiveFocus())
        paintHighlight(painter, w, h, chosen, dark);
    const QColor ink = chosen ? accentInk(dark) : Palette::textPrimary(dark);
    if (!m_iconName.isEmpty()) {
        // The icon is rendered for the window's pixel ratio to stay sharp on dense screens;
        // without a window, 1 is used.
        const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1;
        painter->drawImage(QPointF(18, (h - 14) / 2), paintedIcon(m_iconName, ink, 14, chosen ? 2.5 : 2, ratio));
    }
    painter->setPen(ink);
    m_label.draw(painter, QPointF(40, (h - lineHeight(m_label)) / 2));
}

// ---- SidebarRowHost -------------------------------------------------------

SidebarRowHost::SidebarRowHost(QObject *parent) : QObject(parent)
{
    connect(Palette::instance(), &Palette::darkChanged, this, &SidebarRowHost::appearanceChanged);
}

void SidebarRowHost::setController(SidebarController *controller)
{
    if (m_controller == controller)
        return;
    m_controller = controller;
    Q_EMIT controllerChanged();
}

SidebarRowModel *SidebarRowHost::rows() const
{
    // Null until a controller is set, so callers check it before reading rows.
    return m_controller ? m_controller->rows() : nullptr;
}

void SidebarRowHost::setSelectedKey(const QString &key)
{
    if (m_selectedKey == key)
        return;
    m_selectedKey = key;
    Q_EMIT selectedKeyChanged();
}

void SidebarRowHost::setNow(double now)
{
    if (m_now == now)
        return;
    m_now = now;
    Q_EMIT nowChanged();
}

void SidebarRowHost::activate(const SidebarRow &row)
{
    if (!m_controller)
        return;
    // A group is set to the opposite of the state its row shows. A conversation is opened in the
    // controller first, and sessionOpened is emitted after that, so listeners act on a
    // conversation already asked for.
    switch (row.kind) {
    case SidebarRow::Kind::Group:
        if (row.matter)
            m_controller->setExpanded(row.key, !row.expanded);
        else
            m_controller->setUnfiledExpanded(!row.expanded);
        break;
    case SidebarRow::Kind::Session:
        m_controller->openSession(row.key);
        Q_EMIT sessionOpened(row.key);
        break;
    case SidebarRow::Kind::NoChats:
        break;
    }
}

// ---- SidebarRowItem -------------------------------------------------------

SidebarRowItem::SidebarRowItem(QQuickItem *parent) : ClickablePaintedItem(parent)
{
    // The right button is accepted as well, for the menu on conversation rows; see clicked().
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    setActiveFocusOnTab(true);
    setImplicitHeight(28);
}

void SidebarRowItem::setIndex(int index)
{
    if (m_index == index)
        return;
    m_index = index;
    Q_EMIT indexChanged();
    load();
}

void SidebarRowItem::setHost(SidebarRowHost *host)
{
    if (m_host == host)
        return;
    // Cuts every connection from the old host to this row, so that its selection and time no
    // longer reach it.
    if (m_host)
        disconnect(m_host, nullptr, this, nullptr);
    m_host = host;
    if (host) {
        connect(host, &SidebarRowHost::selectedKeyChanged, this, &SidebarRowItem::updateSelected);
        connect(host, &SidebarRowHost::nowChanged, this, &SidebarRowItem::updateTrailing);
        connect(host, &SidebarRowHost::appearanceChanged, this, [this] { update(); });
        // The model is connected only at this point, so a host needs its controller before it is
        // given to a row.
        if (SidebarRowModel *rows = host->rows())
            connect(rows, &QAbstractItemModel::dataChanged, this, &SidebarRowItem::rowsChanged);
    }
    Q_EMIT hostChanged();
    // Host and index may arrive in either order: load() does nothing until both are usable, and
    // each setter calls it.
    load();
}

void SidebarRowItem::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    m_complete = true;
    followList();
    m_accessible = accessibleOf(this);
    if (m_accessible) {
        connect(m_accessible, SIGNAL(pressAction()), this, SLOT(activate()));
        m_accessible->setProperty("focusable", true);
    }
    updateAccessible();
}

void SidebarRowItem::rowsChanged(const QModelIndex &top, const QModelIndex &bottom)
{
    // Both ends of the range belong to it: a change of rows 2 to 5 reloads the row at index 5 but
    // not the one at 6.
    if (m_index >= top.row() && m_index <= bottom.row())
        load();
}

void SidebarRowItem::load()
{
    const SidebarRowModel *rows = m_host ? m_host->rows() : nullptr;
    // With no model or an index outside it, the row keeps what it last showed.
    if (!rows || m_index < 0 || m_index >= rows->size())
        return;
    const SidebarRow &row = rows->row(m_index);
    // When only the index moved, as when a row is inserted above, the entry usually looks the
    // same, and the layout and signals below are skipped.
    if (m_loaded && row.looksSame(m_row))
        return;
    // The key counts as well as the kind, because the object name contains it: an item reused for
    // another conversation must be renamed.
    const bool kindChanged = !m_loaded || row.kind != m_row.kind || row.key != m_row.key;
    m_row = row;
    m_loaded = true;
    m_laidOut = false;
    if (kindChanged) {
        switch (m_row.kind) {
        case SidebarRow::Kind::Group:
            setObjectName(m_row.matter ? QStringLiteral("sidebar.matter.") + m_row.key
                                       : QStringLiteral("sidebar.unfiled"));
            break;
        case SidebarRow::Kind::Session:
            setObjectName(QStringLiteral("session.") + m_row.key);
            break;
        case SidebarRow::Kind::NoChats:
            setObjectName(QStringLiteral("sidebar.noChats.") + m_row.key);
            break;
        }
        // The "No chats" line is only a note: disabled, it takes neither clicks nor focus. Heights
        // are 30 for a group, 28 for a conversation and 20 for the note.
        const bool enabled = m_row.kind != SidebarRow::Kind::NoChats;
        setEnabled(enabled);
        setActiveFocusOnTab(enabled);
        setImplicitHeight(m_row.kind == SidebarRow::Kind::Group ? 30 : enabled ? 28 : 20);
        setHeight(implicitHeight());
    }
    Q_EMIT rowChanged();
    // These two return early when their value stays the same, so the accessible text and the
    // repaint are also requested here: a new title or an opened group changes neither the
    // selection nor, necessarily, the trailing text.
    updateSelected();
    updateTrailing();
    updateAccessible();
    update();
}

QString SidebarRowItem::rowText(const SidebarRow &row)
{
    switch (row.kind) {
    case SidebarRow::Kind::NoChats:
        return QStringLiteral("No chats");
    case SidebarRow::Kind::Session:
        return row.title.isEmpty() ? QStringLiteral("Untitled chat") : row.title;
    case SidebarRow::Kind::Group:
        break;
    }
    return row.title;
}

QString SidebarRowItem::text() const
{
    return rowText(m_row);
}

QString SidebarRowItem::trailingText(const SidebarRow &row, double now)
{
    switch (row.kind) {
    case SidebarRow::Kind::Group:
        // A matter without conversations shows no number, while Unfiled shows its count even at 0.
        return row.matter && row.count == 0 ? QString() : QString::number(row.count);
    case SidebarRow::Kind::Session:
        if (!row.lastMessageAt)
            return {};
        // A time of 0 or less means none was supplied, and the clock is read instead.
        return relativeTimeText(*row.lastMessageAt, now > 0 ? QDateTime::fromMSecsSinceEpoch(qint64(now), Qt::UTC)
                                                            : QDateTime::currentDateTimeUtc());
    case SidebarRow::Kind::NoChats:
        break;
    }
    return {};
}

QString SidebarRowItem::accessibleName(const QString &text, const QString &trailing)
{
    return trailing.isEmpty() ? text : text + QStringLiteral(", ") + trailing;
}

void SidebarRowItem::updateTrailing()
{
    if (!m_loaded)
        return;
    QString trailing = trailingText(m_row, m_host ? m_host->now() : 0);
    // As the time advances, most updates leave the wording unchanged; stopping here spares those
    // rows a layout and a repaint.
    if (trailing == m_trailing)
        return;
    m_trailing = std::move(trailing);
    // The title gets the room the trailing text leaves, so a longer or shorter one moves the point
    // where the title is cut.
    m_laidOut = false;
    Q_EMIT trailingChanged();
    updateAccessible();
    update();
}

void SidebarRowItem::updateSelected()
{
    // The kind is checked as well as the key, so a group heading or a note never shows as
    // selected, whatever its key.
    const bool selected =
        m_loaded && m_host && m_row.kind == SidebarRow::Kind::Session && m_row.key == m_host->selectedKey();
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_laidOut = false;  // the title turns bold
    Q_EMIT selectedChanged();
    update();
}

void SidebarRowItem::updateAccessible()
{
    // The accessible object comes with completion and the data with load(); whichever is second
    // gets past this check and fills in the values.
    if (!m_accessible || !m_loaded)
        return;
    const bool enabled = m_row.kind != SidebarRow::Kind::NoChats;
    m_accessible->setProperty("role", int(enabled ? QAccessible::Button : QAccessible::StaticText));
    m_accessible->setProperty("name", accessibleName(text(), m_trailing));
    m_accessible->setProperty("description", m_row.kind != SidebarRow::Kind::Group ? QString()
                                             : m_row.expanded                     ? tr("Expanded")
                                                                                  : tr("Collapsed"));
    m_accessible->setProperty("focusable", enabled);
}

void SidebarRowItem::activate()
{
    if (m_host && m_loaded)
        m_host->activate(m_row);
}

// The row is as wide as the list it sits in, and is drawn while the list shows it.
void SidebarRowItem::followList()
{
    if (!m_complete)
        return;
    followParentWidth(this, m_widthConnection);
    disconnect(m_scrollConnection);
    disconnect(m_viewConnection);
    // The parent is taken to be the list's content item and its parent the list itself. Scrolling
    // moves the content's y, and resizing the list changes the view's height; both can bring a row
    // into sight.
    QQuickItem *content = parentItem();
    QQuickItem *view = content ? content->parentItem() : nullptr;
    if (!view)
        return;
    m_scrollConnection = connect(content, &QQuickItem::yChanged, this, &SidebarRowItem::paintIfShown);
    m_viewConnection = connect(view, &QQuickItem::heightChanged, this, &SidebarRowItem::paintIfShown);
}

// Whether the list shows some of the row now (the rows it made ahead are off screen).
bool SidebarRowItem::onScreen() const
{
    const QQuickItem *content = parentItem();
    const QQuickItem *view = content ? content->parentItem() : nullptr;
    if (!view)
        return true;
    // Content y plus row y gives the position in the view. With the content at -300, a row at 280
    // that is 28 high has its top at -20 and its bottom at 8, so it is shown; a bottom at exactly
    // 0 is not.
    const qreal top = content->y() + y();
    return top + height() > 0 && top < view->height();
}

void SidebarRowItem::paintIfShown()
{
    // Only a row whose drawing was skipped asks for a repaint, so scrolling does not redraw rows
    // that are already painted.
    if (m_waiting && onScreen()) {
        m_waiting = false;
        update();
    }
}

void SidebarRowItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemParentHasChanged) {
        followList();
    } else if (change == ItemActiveFocusHasChanged) {
        // Told only when focus arrives, not when it leaves, so the host learns which row has it.
        if (value.boolValue && m_host)
            m_host->rowFocused(m_index);
        update();
    }
}

void SidebarRowItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width())
        m_laidOut = false;
    // A row can also come into view without scrolling, when rows above it are removed or closed
    // and it moves up.
    if (newGeometry.y() != oldGeometry.y())
        paintIfShown();
}

void SidebarRowItem::clicked(Qt::MouseButton button)
{
    if (button == Qt::RightButton) {
        // The last argument tells the two ways in apart: true from the mouse, false from the
        // keyboard. A right click neither takes focus nor opens the conversation.
        if (m_row.kind == SidebarRow::Kind::Session && m_host)
            m_host->requestMenu(this, m_row.key, true);
    } else if (button == Qt::LeftButton) {
        forceActiveFocus(Qt::MouseFocusReason);
        activate();
    }
}

void SidebarRowItem::keyPressEvent(QKeyEvent *event)
{
    const bool group = m_row.kind == SidebarRow::Kind::Group;
    const bool session = m_row.kind == SidebarRow::Kind::Session;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        activate();
        break;
    case Qt::Key_Up:
        // The target index is not checked here: the first row asks for -1 and the last for one
        // past the end, so the receiver has to handle both. The second value is the direction.
        if (m_host)
            m_host->requestFocusMove(m_index - 1, -1);
        break;
    case Qt::Key_Down:
        if (m_host)
            m_host->requestFocusMove(m_index + 1, 1);
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Left closes an open group, Right opens a closed one.
        if (group && m_row.expanded == (event->key() == Qt::Key_Left))
            activate();
        break;
    case Qt::Key_Menu:
    case Qt::Key_F10:
        // The Menu key works alone, F10 only together with Shift, and both only on a conversation.
        if (!session || (event->key() == Qt::Key_F10 && !(event->modifiers() & Qt::ShiftModifier))) {
            event->ignore();  // the key goes on
            return;
        }
        if (m_host)
            m_host->requestMenu(this, m_row.key, false);
        break;
    default:
        event->ignore();
        return;
    }
    // Reached by every handled key, even one with no effect, such as Left on a closed group, so it
    // does not travel on to the parent items.
    event->accept();
}

void SidebarRowItem::layoutTexts()
{
    const bool enabled = m_row.kind != SidebarRow::Kind::NoChats;
    QFont title;
    title.setPixelSize(int(enabled ? kTitleSize : kNoteSize));
    title.setWeight(m_selected ? QFont::Bold : QFont::Normal);
    QFont small;
    small.setPixelSize(int(kTrailingSize));

    // Laid out first, because its width decides how much is left for the title.
    layOut(m_count, m_trailing, small);
    const qreal x = m_row.kind == SidebarRow::Kind::Group ? 50 : 44;
    // In a row 260 wide with a trailing text 20 wide, the title ends at 260 - 18 - 20 - 6 = 216. A
    // conversation's title starts at 44 and so gets 172; without trailing text it gets 198.
    const qreal right = m_trailing.isEmpty() ? width() - 18 : width() - 18 - lineWidth(m_count) - 6;
    layOut(m_title, text(), title, std::max<qreal>(0, right - x));
    m_laidOut = true;
}

void SidebarRowItem::paint(QPainter *painter)
{
    if (!m_loaded)
        return;
    if (!onScreen()) {
        m_waiting = true;  // drawn when it scrolls into view
        return;
    }
    if (!m_laidOut)
        layoutTexts();
    const bool dark = Palette::instance()->dark();
    const bool enabled = m_row.kind != SidebarRow::Kind::NoChats;
    const qreal w = width();
    const qreal h = height();
    const QColor ink = accentInk(dark);

    // Drawn before the icons and texts, which would otherwise lie under the wash.
    if (m_selected || hovered() || hasActiveFocus())
        paintHighlight(painter, w, h, m_selected, dark);

    if (m_row.kind == SidebarRow::Kind::Group) {
        const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1;
        painter->drawImage(QPointF(10, (h - 10) / 2),
                           paintedIcon(m_row.expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                                       Palette::textTertiary(dark), 10, 2.25, ratio));
        painter->drawImage(QPointF(28, (h - 14) / 2),
                           paintedIcon(m_row.matter ? QStringLiteral("folder") : QStringLiteral("tray"),
                                       Palette::textPrimary(dark), 14, 2, ratio));
    }

    // Must match the start used in layoutTexts(), or the title would be cut for a different place
    // than it is drawn at.
    const qreal x = m_row.kind == SidebarRow::Kind::Group ? 50 : 44;
    // The note and untitled conversations stay in the faint colour, the latter even when selected,
    // since this is tested before the selection.
    painter->setPen(!enabled || untitled() ? Palette::textTertiary(dark)
                    : m_selected           ? ink
                                           : Palette::textPrimary(dark));
    m_title.draw(painter, QPointF(x, (h - lineHeight(m_title)) / 2 + (enabled ? 0 : -1)));

    if (!m_trailing.isEmpty()) {
        painter->setPen(m_selected ? Palette::withAlpha(ink, 0.7) : Palette::textSecondary(dark));
        // Placed from the right edge by its own width, so numbers and times of different lengths
        // line up on the right.
        m_count.draw(painter, QPointF(w - 18 - lineWidth(m_count), (h - lineHeight(m_count)) / 2));
    }
}
