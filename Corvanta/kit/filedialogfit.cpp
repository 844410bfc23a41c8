#include "filedialogfit.h"

#include "focusinview.h"
#include "localfiles.h"
#include "palette.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QWindow>

#include <utility>

namespace {

// `colour` laid over `ground`: the dialog's colours are opaque, so a control
// drawn over another shows the same shade as over the window.
QColor over(const QColor &colour, const QColor &ground)
{
    const float a = colour.alphaF();
    return QColor::fromRgbF(colour.redF() * a + ground.redF() * (1 - a),
                            colour.greenF() * a + ground.greenF() * (1 - a),
                            colour.blueF() * a + ground.blueF() * (1 - a));
}

QColor mix(const QColor &from, const QColor &to, float share)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * share,
                            from.greenF() + (to.greenF() - from.greenF()) * share,
                            from.blueF() + (to.blueF() - from.blueF()) * share);
}

// Roles of a dialog button box's buttons (QPlatformDialogHelper::ButtonRole).
constexpr int kAcceptRole = 0;
constexpr int kActionRole = 3;
// FileDialog.SaveFile.
constexpr int kSaveFile = 2;

QObject *childInheriting(QObject *parent, const char *className)
{
    for (QObject *child : parent->findChildren<QObject *>())
        if (child->inherits(className))
            return child;
    return nullptr;
}

// Every item at or below `item`, in the item tree (where Qt's dialog keeps
// its header, list and footer; not all of them are QObject children).
void collectItems(QQuickItem *item, QList<QQuickItem *> &items)
{
    items.append(item);
    for (QQuickItem *child : item->childItems())
        collectItems(child, items);
}

QList<QQuickItem *> itemsOf(QObject *popup)
{
    QList<QQuickItem *> items;
    auto *content = qvariant_cast<QQuickItem *>(popup->property("contentItem"));
    if (QQuickItem *root = content ? content->parentItem() : nullptr)
        collectItems(root, items);
    return items;
}

QQuickItem *itemInheriting(const QList<QQuickItem *> &items, const char *className)
{
    for (QQuickItem *item : items)
        if (item->inherits(className))
            return item;
    return nullptr;
}

// Connects `sender`'s notify signal of `property` to `slot` of `receiver`.
QMetaObject::Connection connectOnChange(QObject *sender, const char *property, QObject *receiver, const char *slot)
{
    const QMetaObject *meta = sender->metaObject();
    const int index = meta->indexOfProperty(property);
    if (index < 0 || !meta->property(index).hasNotifySignal())
        return {};
    const QMetaObject *target = receiver->metaObject();
    return QObject::connect(sender, meta->property(index).notifySignal(), receiver,
                            target->method(target->indexOfSlot(slot)));
}

// The extensions the name filters ("PDF (*.pdf)", …) name, without the dot.
QStringList filterSuffixes(const QStringList &filters)
{
    static const QRegularExpression glob(QStringLiteral(R"(\*\.([^\s;()*]+))"));
    QStringList suffixes;
    for (const QString &filter : filters)
        for (const QRegularExpressionMatch &match : glob.globalMatch(filter))
            suffixes.append(match.captured(1));
    return suffixes;
}

QObject *paletteOf(QObject *object)
{
    return qvariant_cast<QObject *>(object->property("palette"));
}

void setRoles(QObject *palette, bool dark)
{
    QList<QObject *> groups{palette};
    for (const char *name : {"active", "inactive"})
        if (auto *group = qvariant_cast<QObject *>(palette->property(name)))
            groups << group;
    auto *disabled = qvariant_cast<QObject *>(palette->property("disabled"));
    for (const QString &role : FileDialogFit::roles()) {
        const QByteArray name = role.toLatin1();
        for (QObject *group : std::as_const(groups))
            group->setProperty(name.constData(), FileDialogFit::roleColour(role, dark));
        if (disabled)
            disabled->setProperty(name.constData(), FileDialogFit::roleColour(role, dark, true));
    }
}

// Names an item of Qt's dialog for the screen reader, through its attached
// Accessible.name (Qt leaves the field, the filter box, the up button and the
// list without one).
void nameForScreenReader(QQuickItem *item, const QString &name)
{
    if (!item)
        return;
    QQmlProperty property(item, QStringLiteral("Accessible.name"), qmlContext(item));
    if (property.isValid() && property.read().toString().isEmpty())
        property.write(name);
}

// Rings the current row of `list` (a ListView) with a focus ring line in the
// accent's shade that reads in either appearance: Qt's dialog tells that row
// from the rows beside it only by a wash too pale to see. The ring shows while
// the list has the focus, or `always` (a popup's list, whose current row is
// the one Return chooses).
void ringCurrentRow(QQuickItem *list, bool always)
{
    QQmlEngine *engine = list ? qmlEngine(list) : nullptr;
    if (!engine || list->property("highlight").value<QQmlComponent *>())
        return;
    auto *ring = new QQmlComponent(engine, list);
    ring->setData(QByteArrayLiteral("import Corvanta.Kit\n"
                                    "import QtQuick\n"
                                    "Rectangle {\n"
                                    "    readonly property Item list: parent ? parent.parent : null\n"
                                    "    z: 2\n"
                                    "    color: \"transparent\"\n"
                                    "    border.width: 2\n"
                                    "    border.color: Theme.accentText\n"
                                    "    visible: list !== null && (") +
                      (always ? "true" : "list.activeFocus") + ")\n}\n",
                  QUrl());
    if (!ring->isReady()) {
        qWarning("FileDialogFit: the focus ring was not made: %s", qPrintable(ring->errorString()));
        delete ring;
        return;
    }
    list->setProperty("highlight", QVariant::fromValue(ring));
    list->setProperty("highlightMoveDuration", 0);
    list->setProperty("highlightResizeDuration", 0);
}

}  // namespace

FileDialogFit::FileDialogFit(QObject *parent) : QObject(parent)
{
    connect(Palette::instance(), &Palette::darkChanged, this, &FileDialogFit::applyPalette);
}

FileDialogFit::~FileDialogFit()
{
    stopSaving();
}

const QStringList &FileDialogFit::roles()
{
    static const QStringList names{
        QStringLiteral("window"),
        QStringLiteral("windowText"),
        QStringLiteral("base"),
        QStringLiteral("alternateBase"),
        QStringLiteral("text"),
        QStringLiteral("placeholderText"),
        QStringLiteral("button"),
        QStringLiteral("buttonText"),
        QStringLiteral("brightText"),
        QStringLiteral("highlight"),
        QStringLiteral("highlightedText"),
        QStringLiteral("link"),
        QStringLiteral("linkVisited"),
        QStringLiteral("light"),
        QStringLiteral("midlight"),
        QStringLiteral("mid"),
        QStringLiteral("dark"),
        QStringLiteral("shadow"),
        QStringLiteral("toolTipBase"),
        QStringLiteral("toolTipText"),
    };
    return names;
}

QColor FileDialogFit::roleColour(const QString &role, bool dark, bool disabled)
{
    const QColor window = Palette::surface(dark);
    const QColor text = over(Palette::textPrimary(dark), window);
    const QColor base = Palette::textBackground(dark);
    // Qt's dialog draws its header and footer in "light" and blends
    // "light" towards "highlight" for the current row: a shade a step off the
    // window, towards white in either appearance.
    const QColor light = dark ? mix(window, Qt::white, 0.06f) : Palette::controlBackground(false);
    if (disabled && (role == u"windowText" || role == u"text" || role == u"buttonText"))
        return mix(text, window, 0.55f);
    if (role == u"window")
        return window;
    if (role == u"windowText" || role == u"text" || role == u"buttonText" || role == u"toolTipText" ||
        role == u"highlightedText")
        return text;  // the current row is a pale wash of the highlight, read in the text colour
    if (role == u"placeholderText")
        return over(Palette::textTertiary(dark), base);
    if (role == u"base")
        return base;
    if (role == u"alternateBase")
        return mix(base, text, 0.04f);
    if (role == u"button")  // a step off "light", where the buttons stand
        return dark ? mix(window, Qt::white, 0.12f) : mix(light, text, 0.10f);
    if (role == u"brightText")
        return Qt::white;
    if (role == u"highlight")
        return Palette::accent();
    if (role == u"link" || role == u"linkVisited")
        return Palette::toneText(Palette::accent(), dark);
    if (role == u"light")
        return light;
    if (role == u"midlight")
        return mix(light, text, 0.10f);
    if (role == u"mid")
        return mix(window, text, 0.30f);
    if (role == u"dark")
        return mix(window, text, 0.40f);
    if (role == u"shadow")
        return Qt::black;
    if (role == u"toolTipBase")
        return Palette::controlBackground(dark);
    return text;
}

void FileDialogFit::setDialog(QObject *dialog)
{
    if (dialog == m_dialog)
        return;
    if (m_visible)
        disconnect(m_visible);
    m_dialog = dialog;
    if (dialog)
        m_visible = connect(dialog, SIGNAL(visibleChanged()), this, SLOT(dialogVisibleChanged()));
    emit dialogChanged();
}

// Qt Quick's dialog popup that shows for `m_dialog`: it is a child of the
// dialog's window, made the first time the dialog opens and kept after.
QObject *FileDialogFit::findShownDialog() const
{
    QList<QWindow *> windows;
    if (auto *window = qvariant_cast<QWindow *>(m_dialog->property("parentWindow")))
        windows << window;
    windows << QGuiApplication::topLevelWindows();
    const QString title = m_dialog->property("title").toString();
    for (QWindow *window : std::as_const(windows))
        for (QObject *child : window->children())
            if (child->inherits("QQuickFileDialogImpl") && child->property("visible").toBool() &&
                child->property("title").toString() == title)
                return child;
    return nullptr;
}

void FileDialogFit::dialogVisibleChanged()
{
    if (!m_dialog || !m_dialog->property("visible").toBool()) {
        stopSaving();
        return;
    }
    QObject *shown = findShownDialog();
    m_quick = shown != nullptr;
    m_accepted.clear();
    if (!shown)
        return;  // the desktop's own dialog
    m_shown = shown;

    QQuickItem *field = nullptr;
    const QList<QQuickItem *> items = itemsOf(shown);
    for (QQuickItem *item : items) {
        if (item->objectName() == u"fileNameTextField")
            field = item;
        else if (item->objectName() == u"fileDialogListView")
            m_list = item;
    }
    nameForScreenReader(m_list, QCoreApplication::translate("FileDialogFit", "Files"));
    // The row that takes the focus scrolls into view, as in the app's lists.
    if (auto *inView = m_list ? qobject_cast<FocusInView *>(qmlAttachedPropertiesObject<FocusInView>(m_list)) : nullptr)
        inView->setEnabled(true);
    ringCurrentRow(m_list, false);
    nameForScreenReader(field, QCoreApplication::translate("FileDialogFit", "File name"));
    m_filterBox = itemInheriting(items, "QQuickComboBox");
    nameForScreenReader(m_filterBox, QCoreApplication::translate("FileDialogFit", "File type"));
    if (QObject *choices = choicesPopup()) {
        ringCurrentRow(qvariant_cast<QQuickItem *>(choices->property("contentItem")), true);
        // Its rows are made as it opens: they take the dialog's colours then.
        connect(choices, SIGNAL(aboutToShow()), this, SLOT(applyPalette()), Qt::UniqueConnection);
        connect(choices, SIGNAL(opened()), this, SLOT(applyPalette()), Qt::UniqueConnection);
    }
    if (QQuickItem *bar = itemInheriting(items, "QQuickFolderBreadcrumbBar"))
        nameForScreenReader(qvariant_cast<QQuickItem *>(bar->property("upButton")),
                            QCoreApplication::translate("FileDialogFit", "Parent folder"));
    if (field && field != m_nameField) {
        if (m_nameField)
            disconnect(m_nameField, nullptr, this, nullptr);
        m_nameField = field;
        connect(field, SIGNAL(textEdited()), this, SLOT(nameEdited()));
    }
    applyPalette();
    if (saving())
        fitSaving(items);
}

void FileDialogFit::applyPalette()
{
    if (!m_shown)
        return;
    QObject *palette = paletteOf(m_shown);
    if (!palette)
        return;
    const bool dark = Palette::instance()->dark();
    setRoles(palette, dark);
    // Qt 6.4 does not hand a popup's new palette down to every control in
    // it (the footer's label, field and filter box keep the colours they were
    // made with): a control still showing another text colour gets the roles
    // too. A control whose palette follows a role of the dialog's by binding
    // (the header's, the buttons') already shows the new colours and is left
    // alone.
    const QColor text = roleColour(QStringLiteral("windowText"), dark);
    QList<QQuickItem *> items = itemsOf(m_shown);
    // The file-type box's list of choices is a popup of its own, not handed
    // the dialog's palette at all.
    if (QObject *choices = choicesPopup()) {
        if (QObject *own = paletteOf(choices))
            setRoles(own, dark);
        items += itemsOf(choices);
    }
    for (QQuickItem *item : std::as_const(items)) {
        QObject *own = paletteOf(item);
        if (own && own->property("windowText").value<QColor>() != text)
            setRoles(own, dark);
    }
    // The name field's selection (the whole suggested name, as the dialog
    // opens) reads white on the accent; the list's rows keep the text colour
    // on their pale wash of it.
    if (m_nameField)
        m_nameField->setProperty("selectedTextColor", QColor(Qt::white));
    // The folder bar's frame is drawn white whatever the palette; it takes the
    // field colour.
    if (QQuickItem *bar = itemInheriting(items, "QQuickFolderBreadcrumbBar"))
        if (auto *frame = qvariant_cast<QObject *>(bar->property("background")))
            frame->setProperty("color", roleColour(QStringLiteral("base"), dark));
}

bool FileDialogFit::saving() const
{
    return m_dialog && m_shown && m_nameField && m_dialog->property("fileMode").toInt() == kSaveFile;
}

QQuickItem *FileDialogFit::popupItem() const
{
    auto *content = m_shown ? qvariant_cast<QQuickItem *>(m_shown->property("contentItem")) : nullptr;
    return content ? content->parentItem() : nullptr;
}

// The file-type box's popup list of choices.
QObject *FileDialogFit::choicesPopup() const
{
    return m_filterBox ? qvariant_cast<QObject *>(m_filterBox->property("popup")) : nullptr;
}

QString FileDialogFit::nameText() const
{
    return m_nameField ? m_nameField->property("text").toString() : QString();
}

// Takes over how Qt's dialog saves (see the header): every way to accept goes
// through submit().
void FileDialogFit::fitSaving(const QList<QQuickItem *> &items)
{
    stopSaving();
    // Qt's dialog shows the file type chosen when it last showed, whatever
    // the name it opens on: it shows the type of that name (else the type
    // asked for), before the name is watched for a change of type.
    const QString suggested = m_dialog->property("selectedFile").toUrl().fileName();
    const int suggestedType = filterOf(suggested);
    showFilter(suggestedType >= 0 ? suggestedType : filterIndex());
    // The accept button: Qt's dialog accepts on its click by itself, whatever
    // the name says. As an action button, its click is ours.
    if (QQuickItem *box = itemInheriting(items, "QQuickDialogButtonBox")) {
        QList<QQuickItem *> buttons;
        collectItems(box, buttons);
        for (QQuickItem *button : std::as_const(buttons)) {
            QObject *role = button->inherits("QQuickAbstractButton")
                                ? childInheriting(button, "QQuickDialogButtonBoxAttached")
                                : nullptr;
            if (role && role->property("buttonRole").toInt() == kAcceptRole) {
                role->setProperty("buttonRole", kActionRole);
                m_accept = button;
            }
        }
    }
    if (m_accept)
        m_savingConnections << connect(m_accept, SIGNAL(clicked()), this, SLOT(acceptClicked()));
    m_savingConnections << connect(m_shown, SIGNAL(filterSelected(QString)), this, SLOT(filterChosen(QString)));
    m_savingConnections << connectOnChange(m_shown, "currentFolder", this, "folderChanged()")
                        << connectOnChange(m_shown, "selectedFile", this, "selectionChanged()")
                        << connectOnChange(m_nameField, "text", this, "updateAcceptEnabled()");
    if (m_list)
        m_savingConnections << connectOnChange(m_list, "currentIndex", this, "currentRowChanged()");
    m_window = m_nameField->window();
    if (m_window) {
        m_window->installEventFilter(this);
        m_savingConnections << connect(qobject_cast<QQuickWindow *>(m_window.data()),
                                       &QQuickWindow::activeFocusItemChanged, this, &FileDialogFit::focusMoved);
    }
    // The suggested name, selected, with the focus; the file list takes the
    // focus when it has loaded, and gives it back (focusMoved).
    if (!suggested.isEmpty())
        m_nameField->setProperty("text", suggested);
    m_name = nameText();
    m_holdName = true;
    m_selectOnFocus = true;
    focusName();
    updateAcceptEnabled();
}

// Shows the file type at `index` in Qt's dialog (its box and its filter),
// the dialog's own choice following.
void FileDialogFit::showFilter(int index)
{
    const QStringList filters = m_dialog ? m_dialog->property("nameFilters").toStringList() : QStringList();
    if (!m_shown || index < 0 || index >= filters.size())
        return;
    if (m_filterBox && m_filterBox->property("currentIndex").toInt() != index)
        m_filterBox->setProperty("currentIndex", index);
    QMetaObject::invokeMethod(m_shown, "selectNameFilter", Q_ARG(QString, filters.at(index)));
}

void FileDialogFit::stopSaving()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_savingConnections))
        disconnect(connection);
    m_savingConnections.clear();
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = nullptr;
    m_holdName = false;
    m_selectOnFocus = false;
    m_swallowRelease = false;
    m_pending.clear();
}

void FileDialogFit::focusName()
{
    if (!m_nameField || !m_shown || !m_shown->property("visible").toBool())
        return;
    m_nameField->forceActiveFocus(Qt::OtherFocusReason);
    if (m_selectOnFocus)
        QMetaObject::invokeMethod(m_nameField, "selectAll");
}

// The focus left the name field by itself (the file list took it as it
// loaded): it goes back, until the user moves it.
void FileDialogFit::focusMoved()
{
    if (!m_holdName || !m_window || !m_nameField)
        return;
    QQuickItem *focus = static_cast<QQuickWindow *>(m_window.data())->activeFocusItem();
    QQuickItem *popup = popupItem();
    if (!focus || focus == m_nameField || !popup || !popup->isAncestorOf(focus))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_holdName && m_pending.isEmpty())
                focusName();
        },
        Qt::QueuedConnection);
}

// Qt's dialog clears the name when the folder changes: the name typed stays.
// A folder opened from the list leaves the focus in the list; else it goes to
// the name.
void FileDialogFit::folderChanged()
{
    if (!m_nameField)
        return;
    if (nameText() != m_name)
        m_nameField->setProperty("text", m_name);
    m_selectOnFocus = false;
    m_holdName = !inList(m_window ? static_cast<QQuickWindow *>(m_window.data())->activeFocusItem() : nullptr);
    if (m_holdName)
        focusName();
    updateAcceptEnabled();
}

bool FileDialogFit::inList(const QQuickItem *item) const
{
    return m_list && item && (item == m_list || m_list->isAncestorOf(item));
}

// The focus to the list's current row (the first when none is current, made
// current without telling Qt's dialog, which would take its name). False
// when the list shows nothing.
bool FileDialogFit::enterList()
{
    if (!m_list || !m_list->isVisible() || m_list->property("count").toInt() <= 0)
        return false;
    int current = m_list->property("currentIndex").toInt();
    if (current < 0) {
        const QSignalBlocker quiet(m_list);
        current = 0;
        m_list->setProperty("currentIndex", current);
    }
    m_list->forceActiveFocus(Qt::TabFocusReason);
    return true;
}

// Tab and Shift+Tab go round the name, the file type, the buttons, the
// folder bar and the list, each once: Qt's dialog leaves the list out (its
// last button's Tab goes to the folder bar) and sends Tab from a row past the
// name. True when the focus has been moved here.
bool FileDialogFit::tabFrom(QQuickItem *focus, bool forward)
{
    if (!focus || !m_nameField)
        return false;
    if (forward && inList(focus)) {
        m_nameField->forceActiveFocus(Qt::TabFocusReason);
        return true;
    }
    if (forward && focus != m_nameField && focus->nextItemInFocusChain(true) == m_nameField)
        return enterList();
    if (!forward && focus == m_nameField)
        return enterList();
    if (!forward && inList(focus)) {
        QQuickItem *before = m_nameField->nextItemInFocusChain(false);
        if (!before || inList(before))
            return false;
        before->forceActiveFocus(Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

void FileDialogFit::updateAcceptEnabled()
{
    if (m_accept)
        m_accept->setEnabled(!nameText().trimmed().isEmpty());
}

// Whether Return with the focus on `focus` saves, as the accept button does:
// anywhere in the dialog but on a button (Return presses the button, Cancel
// too, as Space does: installButtonKeys), in the file list (a row's Return is
// its own) and the folder bar, and not while the file-type box's choices show
// (Return chooses one).
bool FileDialogFit::returnSaves(QQuickItem *focus) const
{
    QQuickItem *popup = popupItem();
    if (!focus || !popup || !(focus == m_nameField || popup->isAncestorOf(focus)) || inList(focus))
        return false;
    if (focus->inherits("QQuickAbstractButton") && focus->isEnabled() && !focus->property("checkable").toBool())
        return false;
    if (QObject *choices = choicesPopup(); choices && choices->property("visible").toBool())
        return false;
    const QQuickItem *bar = itemInheriting(itemsOf(m_shown), "QQuickFolderBreadcrumbBar");
    return !(bar && (focus == bar || bar->isAncestorOf(focus)));
}

// The file row (a file, not a folder) at or above `item` in the dialog.
QQuickItem *FileDialogFit::fileRowAt(QQuickItem *item) const
{
    QQuickItem *popup = popupItem();
    for (; item && item != popup; item = item->parentItem())
        if (item->inherits("QQuickFileDialogDelegate"))
            return item->property("fileIsDir").toBool() ? nullptr : item;
    return nullptr;
}

bool FileDialogFit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || !saving() || !m_shown->property("visible").toBool())
        return false;
    auto *window = static_cast<QQuickWindow *>(m_window.data());
    // A file chosen in the list is saved to as a name typed.
    const auto chooseRow = [this](QQuickItem *row) {
        m_name = row->property("fileName").toString();
        m_nameField->setProperty("text", m_name);
        submit();
    };
    switch (event->type()) {
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            m_selectOnFocus = false;
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                m_holdName = false;
                const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
                return tabFrom(window->activeFocusItem(), forward);
            }
            const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                               (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
            if (enter) {
                // Qt's folder bar would accept the dialog with a file's path
                // itself, unasked.
                QQuickItem *barField = folderBarField();
                if (barField && barField->hasActiveFocus()) {
                    m_swallowRelease = true;
                    folderBarEntered(barField->property("text").toString());
                    return true;
                }
                if (QQuickItem *row = fileRowAt(window->activeFocusItem())) {
                    m_swallowRelease = true;
                    chooseRow(row);
                    return true;
                }
            }
            if (enter && returnSaves(window->activeFocusItem())) {
                m_swallowRelease = true;
                submit();
                return true;
            }
            return false;
        }
        case QEvent::KeyRelease: {
            auto *key = static_cast<QKeyEvent *>(event);
            if (m_swallowRelease && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
                m_swallowRelease = false;
                return true;
            }
            return false;
        }
        case QEvent::MouseButtonPress: {
            const QPointF at = static_cast<QMouseEvent *>(event)->scenePosition();
            m_selectOnFocus = false;
            if (!m_nameField->contains(m_nameField->mapFromScene(at)))
                m_holdName = false;
            return false;
        }
        case QEvent::MouseButtonDblClick: {
            // The row under the pointer (a list's children are not in paint order).
            const QPointF at = static_cast<QMouseEvent *>(event)->scenePosition();
            for (QQuickItem *item : itemsOf(m_shown)) {
                if (item->inherits("QQuickFileDialogDelegate") && item->isVisible() &&
                    item->contains(item->mapFromScene(at))) {
                    QQuickItem *row = fileRowAt(item);
                    if (row)
                        chooseRow(row);
                    return row != nullptr;
                }
            }
            return false;
        }
        default:
            return false;
    }
}

// A name typed with a file type's extension chooses that type.
void FileDialogFit::nameEdited()
{
    m_name = nameText();
    const int filter = filterOf(m_name.trimmed());
    if (filter < 0 || filter == filterIndex() || !m_shown)
        return;
    showFilter(filter);
}

// A file type chosen puts its extension on the name, in place of another
// type's.
void FileDialogFit::filterChosen(const QString &filter)
{
    const QStringList extensions = filterSuffixes({filter});
    QString name = nameText();
    if (!m_nameField || extensions.isEmpty() || name.trimmed().isEmpty())
        return;
    const QString own = QFileInfo(name).suffix();
    if (!own.isEmpty() && extensions.contains(own, Qt::CaseInsensitive))
        return;
    if (!own.isEmpty() && suffixes().contains(own, Qt::CaseInsensitive))
        name.chop(own.size() + 1);
    while (name.endsWith(u'.'))
        name.chop(1);
    m_name = name + u'.' + extensions.first();
    m_nameField->setProperty("text", m_name);
    updateAcceptEnabled();
}

// A file chosen in the list gives its name; a folder (or none) leaves the name
// as it was.
void FileDialogFit::selectionChanged()
{
    const QFileInfo selected(pathOf(m_shown ? m_shown->property("selectedFile").toUrl() : QUrl()));
    if (selected.isFile())
        m_name = selected.fileName();
    else if (m_nameField && nameText() != m_name)
        m_nameField->setProperty("text", m_name);
    updateAcceptEnabled();
}

// A file row made current in the list (by the arrow keys or a click) gives
// its name, whether or not Qt's dialog hands its file on (it stops once the
// list has scrolled).
void FileDialogFit::currentRowChanged()
{
    if (!m_list || !m_nameField || !m_window ||
        !inList(static_cast<QQuickWindow *>(m_window.data())->activeFocusItem()))
        return;
    auto *row = qvariant_cast<QQuickItem *>(m_list->property("currentItem"));
    if (!row || row->property("fileIsDir").toBool())
        return;
    m_name = row->property("fileName").toString();
    if (nameText() != m_name)
        m_nameField->setProperty("text", m_name);
    updateAcceptEnabled();
}

void FileDialogFit::acceptClicked()
{
    submit();
}

// Saves to the name typed, or opens the folder it names, or asks before
// replacing the file it names.
void FileDialogFit::submit()
{
    if (!saving() || !m_shown->property("visible").toBool() || !m_pending.isEmpty())
        return;
    const QString name = nameText().trimmed();
    if (name.isEmpty())
        return;
    const QString folder = pathOf(m_shown->property("currentFolder").toUrl());
    const QString typed = localfiles::typedPath(name, folder);
    if (QFileInfo(typed).isDir()) {
        m_name.clear();
        m_nameField->setProperty("text", m_name);
        m_shown->setProperty("currentFolder", QUrl::fromLocalFile(typed));
        return;
    }
    const QString path = savePathOf(typed);
    if (path.isEmpty())
        return;
    const QFileInfo target(path);
    if (target.exists() || target.isSymLink()) {
        m_pending = path;
        Q_EMIT replaceAsked(path, target.fileName(), QDir::toNativeSeparators(target.absolutePath()));
        return;
    }
    acceptPath(path);
}

// The folder bar's path field (shown by Ctrl+L), while it shows.
QQuickItem *FileDialogFit::folderBarField() const
{
    const QQuickItem *bar = m_shown ? itemInheriting(itemsOf(m_shown), "QQuickFolderBreadcrumbBar") : nullptr;
    auto *field = bar ? qvariant_cast<QQuickItem *>(bar->property("textField")) : nullptr;
    return field && field->isVisible() ? field : nullptr;
}

// Return in the folder bar's path field: a folder (a path, or a name in the
// folder shown) opens, the name typed staying; anything else is saved to as
// the name field's text would be, asking before replacing a file. The field
// hides as the focus leaves it, as after Qt's own handling.
void FileDialogFit::folderBarEntered(const QString &typed)
{
    const QString text = typed.trimmed();
    const QString folder = pathOf(m_shown->property("currentFolder").toUrl());
    const QString path = text.isEmpty() ? QString() : localfiles::typedPath(text, folder);
    if (path.isEmpty() || QFileInfo(path).isDir()) {
        if (!path.isEmpty())
            m_shown->setProperty("currentFolder", QUrl::fromLocalFile(path));
        m_holdName = true;
        focusName();
        updateAcceptEnabled();
        return;
    }
    m_name = text;
    m_nameField->setProperty("text", m_name);
    focusName();
    updateAcceptEnabled();
    submit();
}

// Closes the dialog with `path` as its answer, as Qt's own accept would.
void FileDialogFit::acceptPath(const QString &path)
{
    m_pending.clear();
    m_holdName = false;
    m_accepted = path;
    // Qt's dialog takes the name field's text as a name in the folder shown
    // when the field loses the focus: it loses it first, so the path stands.
    if (m_nameField && m_nameField->hasActiveFocus())
        m_nameField->setFocus(false);
    m_shown->setProperty("selectedFile", QUrl::fromLocalFile(path));
    QMetaObject::invokeMethod(m_shown, "accept");
}

void FileDialogFit::replace()
{
    if (!m_answered.isEmpty()) {
        const QString path = std::exchange(m_answered, {});
        Q_EMIT saveTo(path, m_answeredFilter);
        return;
    }
    if (m_pending.isEmpty() || !saving())
        return;
    acceptPath(std::exchange(m_pending, {}));
}

void FileDialogFit::keepEditing()
{
    if (!m_answered.isEmpty() && m_dialog) {
        // The dialog has closed: it opens again on the name.
        const QString path = std::exchange(m_answered, {});
        m_dialog->setProperty("currentFolder", QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
        if (auto *filter = qvariant_cast<QObject *>(m_dialog->property("selectedNameFilter")))
            filter->setProperty("index", std::max(filterOf(path), 0));
        m_dialog->setProperty("selectedFile", QUrl::fromLocalFile(path));
        QMetaObject::invokeMethod(m_dialog, "open");
        return;
    }
    if (m_pending.isEmpty())
        return;
    m_pending.clear();
    m_selectOnFocus = true;
    focusName();
    m_selectOnFocus = false;
}

void FileDialogFit::answer()
{
    if (!m_dialog)
        return;
    const QString answered = pathOf(m_dialog->property("selectedFile").toUrl());
    const int filter = filterIndex();
    const QString path = answered.isEmpty() ? QString() : savePathOf(answered);
    const QString accepted = std::exchange(m_accepted, {});
    if (path.isEmpty()) {
        Q_EMIT saveTo(answered, filter);
        return;
    }
    // Asked already: by the fit before it accepted Qt Quick's dialog, or by
    // the desktop's dialog about the very file it answered.
    const bool asked = m_quick ? path == accepted : path == answered;
    const QFileInfo target(path);
    if (!asked && (target.exists() || target.isSymLink())) {
        m_answered = path;
        m_answeredFilter = filter;
        Q_EMIT replaceAsked(path, target.fileName(), QDir::toNativeSeparators(target.absolutePath()));
        return;
    }
    Q_EMIT saveTo(path, filter);
}

// The extensions of the dialog's file types.
QStringList FileDialogFit::suffixes() const
{
    return m_dialog ? filterSuffixes(m_dialog->property("nameFilters").toStringList()) : QStringList();
}

int FileDialogFit::filterIndex() const
{
    auto *filter = m_dialog ? qvariant_cast<QObject *>(m_dialog->property("selectedNameFilter")) : nullptr;
    return filter ? std::max(filter->property("index").toInt(), 0) : 0;
}

// The file type whose extension `name` ends in, else -1.
int FileDialogFit::filterOf(const QString &name) const
{
    const QString own = QFileInfo(name).suffix();
    const QStringList filters =
        m_dialog && !own.isEmpty() ? m_dialog->property("nameFilters").toStringList() : QStringList();
    for (qsizetype i = 0; i < filters.size(); ++i)
        if (filterSuffixes({filters.at(i)}).contains(own, Qt::CaseInsensitive))
            return int(i);
    return -1;
}

// The file saving to `path` writes, with the chosen type's extension.
QString FileDialogFit::savePathOf(const QString &path) const
{
    const QStringList filters = m_dialog ? m_dialog->property("nameFilters").toStringList() : QStringList();
    return localfiles::savePath(path, suffixes(), filterSuffixes({filters.value(filterIndex())}).value(0));
}

QString FileDialogFit::pathOf(const QUrl &file)
{
    if (file.isLocalFile())
        return file.toLocalFile();
    if (file.scheme().isEmpty() && QDir::isAbsolutePath(file.path()))
        return file.path();
    return {};
}
