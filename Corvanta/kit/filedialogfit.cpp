#include "filedialogfit.h"

#include "palette.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QWindow>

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

// The accept role of a dialog button box (QPlatformDialogHelper::AcceptRole).
constexpr int kAcceptRole = 0;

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

}  // namespace

FileDialogFit::FileDialogFit(QObject *parent) : QObject(parent)
{
    connect(Palette::instance(), &Palette::darkChanged, this, &FileDialogFit::applyPalette);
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
    if (!m_dialog || !m_dialog->property("visible").toBool())
        return;
    QObject *shown = findShownDialog();
    if (!shown)
        return;  // the desktop's own dialog
    m_shown = shown;
    applyPalette();

    QQuickItem *field = nullptr;
    const QList<QQuickItem *> items = itemsOf(shown);
    for (QQuickItem *item : items) {
        if (item->objectName() == u"fileNameTextField")
            field = item;
        else if (item->objectName() == u"fileDialogListView")
            nameForScreenReader(item, QCoreApplication::translate("FileDialogFit", "Files"));
    }
    nameForScreenReader(field, QCoreApplication::translate("FileDialogFit", "File name"));
    nameForScreenReader(itemInheriting(items, "QQuickComboBox"),
                        QCoreApplication::translate("FileDialogFit", "File type"));
    if (QQuickItem *bar = itemInheriting(items, "QQuickFolderBreadcrumbBar"))
        nameForScreenReader(qvariant_cast<QQuickItem *>(bar->property("upButton")),
                            QCoreApplication::translate("FileDialogFit", "Parent folder"));
    if (field && field != m_nameField) {
        if (m_nameField)
            disconnect(m_nameField, nullptr, this, nullptr);
        m_nameField = field;
        connect(field, SIGNAL(accepted()), this, SLOT(fileNameEntered()));
    }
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
    const QList<QQuickItem *> items = itemsOf(m_shown);
    for (QQuickItem *item : items) {
        QObject *own = paletteOf(item);
        if (own && own->property("windowText").value<QColor>() != text)
            setRoles(own, dark);
    }
    // The folder bar's frame is drawn white whatever the palette; it takes the
    // field colour.
    if (QQuickItem *bar = itemInheriting(items, "QQuickFolderBreadcrumbBar"))
        if (auto *frame = qvariant_cast<QObject *>(bar->property("background")))
            frame->setProperty("color", roleColour(QStringLiteral("base"), dark));
}

// Return or Enter in the file-name field: the name as typed, then the accept
// button's click, so the dialog closes and reports the file as for a click.
void FileDialogFit::fileNameEntered()
{
    if (!m_shown || !m_nameField || !m_shown->property("visible").toBool())
        return;
    const QString name = m_nameField->property("text").toString().trimmed();
    if (name.isEmpty())
        return;
    m_shown->setProperty("fileName", name);
    QQuickItem *box = itemInheriting(itemsOf(m_shown), "QQuickDialogButtonBox");
    if (!box)
        return;
    QList<QQuickItem *> buttons;
    collectItems(box, buttons);
    for (QQuickItem *button : std::as_const(buttons)) {
        if (!button->inherits("QQuickAbstractButton") || !button->isEnabled())
            continue;
        QObject *role = childInheriting(button, "QQuickDialogButtonBoxAttached");
        if (role && role->property("buttonRole").toInt() == kAcceptRole) {
            QMetaObject::invokeMethod(button, "clicked");
            return;
        }
    }
}
