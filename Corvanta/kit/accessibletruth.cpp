#include "accessibletruth.h"

#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickitem_p.h>
#include <QAccessible>
#include <QCoreApplication>
#include <QPointer>
#include <QQuickItem>

#include <algorithm>
#include <memory>

namespace {

// Whether `object` is a text field that hides what is typed in it (a password
// or PIN field), and what a reader may be told of `length` characters of it:
// the field's mask character that many times, or nothing when it echoes nothing.
bool hidesText(const QObject *object)
{
    // QQuickTextInput::EchoMode: Normal, NoEcho, Password, PasswordEchoOnEdit.
    return object && object->inherits("QQuickTextInput") && object->property("echoMode").toInt() != 0;
}
QString mask(const QObject *field, qsizetype length)
{
    if (field->property("echoMode").toInt() == 1)
        return {};
    const QString character = field->property("passwordCharacter").toString();
    return QString(length, character.isEmpty() ? QChar(0x25CF) : character.front());
}

// Qt Quick marks its attached Accessible object of a password field as a
// password edit when a reader runs as the echo mode is set, and from then on
// that object answers with no name at all. The mark is cleared there (our
// interface says "password edit" itself), so the field's name reaches a reader.
void keepName(QQuickItem *item)
{
    if (!hidesText(item))
        return;
    for (QObject *child : item->children())
        if (child->inherits("QQuickAccessibleAttached") && child->property("passwordEdit").toBool())
            child->setProperty("passwordEdit", false);
}

// Whether `item` is a progress bar with a value to read (Qt Quick's
// ProgressBar): Qt Quick gives the role no value interface, though a bar sends
// value changes. A drawn bar that only has the role has nothing to read.
bool readsProgress(const QQuickItem *item, QAccessible::Role role)
{
    return role == QAccessible::ProgressBar && item && item->property("value").isValid() &&
           item->property("from").isValid() && item->property("to").isValid();
}

// A progress bar's value as a reader says it: "43 percent" of the way from
// `from` to `to`.
QString percentText(const QQuickItem *item)
{
    const double from = item->property("from").toDouble();
    const double to = item->property("to").toDouble();
    const double value = item->property("value").toDouble();
    const double share = to > from ? std::clamp((value - from) / (to - from), 0.0, 1.0) : 0.0;
    return QCoreApplication::translate("AccessibleTruth", "%1 percent").arg(qRound(share * 100));
}

// Set while Qt Quick makes its own interface for an item, so the factory below
// steps aside for that inner request.
bool g_makingOwn = false;

// Qt Quick's own interface for a text field, made directly rather than through
// QAccessible::queryAccessibleInterface(): that would keep it in Qt's interface
// cache, and the platform's bridge serves every interface in the cache under an
// id of its own, where it would read out what a password field holds. This one
// is known only to the interface in front of it, which deletes it.
class UnlistedField final : public QAccessibleQuickItem {
public:
    using QAccessibleQuickItem::QAccessibleQuickItem;
    ~UnlistedField() override = default;
};

// Qt Quick's interface for an item, with the item's enabled state, a menu bar
// item's role and a range control's ends told as they are, a progress bar's
// value given to read, and a password field's text told as its mask.
class TruthfulItem final : public QAccessibleInterface,
                           public QAccessibleValueInterface,
                           public QAccessibleTextInterface {
public:
    // In front of `own`, which Qt's interface cache holds and deletes.
    TruthfulItem(QQuickItem *item, QAccessibleInterface *own) : m_item(item), m_own(own) {}
    // In front of `own`, which no one else knows.
    TruthfulItem(QQuickItem *item, std::unique_ptr<UnlistedField> own)
        : m_item(item), m_own(own.get()), m_unlisted(std::move(own))
    {
    }

    bool isValid() const override { return m_item && m_own->isValid(); }
    // From our own pointer: when the application ends, Qt's cache may delete
    // the inner interface before this one and then ask this one its object.
    QObject *object() const override { return m_item; }
    QWindow *window() const override { return m_own->window(); }
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        return m_own->relations(match);
    }
    QAccessibleInterface *focusChild() const override { return m_own->focusChild(); }
    QAccessibleInterface *childAt(int x, int y) const override { return m_own->childAt(x, y); }
    QAccessibleInterface *parent() const override { return m_own->parent(); }
    QAccessibleInterface *child(int index) const override { return m_own->child(index); }
    int childCount() const override { return m_own->childCount(); }
    int indexOfChild(const QAccessibleInterface *child) const override { return m_own->indexOfChild(child); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value && hidden())
            return shownText();
        if (t == QAccessible::Value && progress())
            return percentText(m_item);
        if (t == QAccessible::Name && hidden())
            keepName(m_item);
        const QString own = m_own->text(t);
        return t == QAccessible::Name && own.isEmpty() ? missingName() : own;
    }
    void setText(QAccessible::Text t, const QString &text) override { m_own->setText(t, text); }
    QRect rect() const override { return m_own->rect(); }
    QColor foregroundColor() const override { return m_own->foregroundColor(); }
    QColor backgroundColor() const override { return m_own->backgroundColor(); }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        void *own = m_own->interface_cast(type);
        if (type == QAccessible::ValueInterface && (own || progress()))
            return static_cast<QAccessibleValueInterface *>(this);
        if (type == QAccessible::TextInterface && own && hidden())
            return static_cast<QAccessibleTextInterface *>(this);
        return own;
    }
    void virtual_hook(int id, void *data) override { m_own->virtual_hook(id, data); }

    QAccessible::Role role() const override
    {
        const QAccessible::Role role = m_own->role();
        if (role == QAccessible::MenuBar && m_item && m_item->inherits("QQuickMenuBarItem"))
            return QAccessible::MenuItem;
        return role;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = m_own->state();
        if (m_item && !m_item->isEnabled())
            state.disabled = true;
        // Qt Quick marks a password field only when a reader was already
        // running as its echo mode was set.
        if (hidden())
            state.passwordEdit = true;
        return state;
    }

    // Qt Quick reads the ends from properties the controls do not have. A
    // progress bar's value is read from the bar (a reader cannot set it).
    QVariant currentValue() const override
    {
        return progress() ? m_item->property("value") : ownValue()->currentValue();
    }
    void setCurrentValue(const QVariant &value) override
    {
        if (!progress())
            ownValue()->setCurrentValue(value);
    }
    QVariant minimumStepSize() const override { return progress() ? QVariant(0.0) : ownValue()->minimumStepSize(); }
    QVariant minimumValue() const override
    {
        return progress() ? m_item->property("from") : end(ownValue()->minimumValue(), "from");
    }
    QVariant maximumValue() const override
    {
        return progress() ? m_item->property("to") : end(ownValue()->maximumValue(), "to");
    }

    // A password field's text, as its mask: selection, cursor and geometry are
    // the field's own; every text read is the mask's.
    void selection(int index, int *start, int *end) const override { ownText()->selection(index, start, end); }
    int selectionCount() const override { return ownText()->selectionCount(); }
    void addSelection(int start, int end) override { ownText()->addSelection(start, end); }
    void removeSelection(int index) override { ownText()->removeSelection(index); }
    void setSelection(int index, int start, int end) override { ownText()->setSelection(index, start, end); }
    int cursorPosition() const override { return std::min(ownText()->cursorPosition(), characterCount()); }
    void setCursorPosition(int position) override { ownText()->setCursorPosition(position); }
    QString text(int start, int end) const override
    {
        const QString shown = shownText();
        if (end < 0 || end > shown.size())
            end = int(shown.size());
        start = std::clamp(start, 0, end);
        return shown.mid(start, end - start);
    }
    // The mask has no words, sentences or lines: a character, or all of it.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *start, int *end) const override
    {
        return boundary == QAccessible::CharBoundary ? span(offset - 1, offset, start, end) : span(0, 0, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *start, int *end) const override
    {
        return boundary == QAccessible::CharBoundary ? span(offset + 1, offset + 2, start, end)
                                                     : span(characterCount(), characterCount(), start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *start, int *end) const override
    {
        return boundary == QAccessible::CharBoundary ? span(offset, offset + 1, start, end)
                                                     : span(0, characterCount(), start, end);
    }
    int characterCount() const override { return int(shownText().size()); }
    QRect characterRect(int offset) const override { return ownText()->characterRect(offset); }
    int offsetAtPoint(const QPoint &point) const override { return ownText()->offsetAtPoint(point); }
    void scrollToSubstring(int start, int end) override { ownText()->scrollToSubstring(start, end); }
    QString attributes(int offset, int *start, int *end) const override
    {
        return ownText()->attributes(offset, start, end);
    }

private:
    bool hidden() const { return hidesText(m_item); }
    bool progress() const { return readsProgress(m_item, m_own->role()); }
    QString shownText() const { return m_item ? mask(m_item, m_item->property("text").toString().size()) : QString(); }
    QString span(int from, int to, int *start, int *end) const
    {
        const int count = characterCount();
        if (from < 0 || to > count || from > to)
            from = to = std::clamp(from, 0, count);
        *start = from;
        *end = to;
        return text(from, to);
    }
    QAccessibleTextInterface *ownText() const { return m_own->textInterface(); }

    // A name Qt Quick leaves out: a popup's frame (which takes the focus as a
    // dialog opens) is named as its content is, or by its title; a row of Qt's
    // file dialog by its file's name.
    QString missingName() const
    {
        if (!m_item)
            return {};
        if (m_item->inherits("QQuickPopupItem")) {
            QObject *popup = m_item->parent();
            if (!popup)
                return {};
            if (auto *content = qvariant_cast<QQuickItem *>(popup->property("contentItem")))
                if (QAccessibleInterface *face = QAccessible::queryAccessibleInterface(content))
                    if (const QString name = face->text(QAccessible::Name); !name.isEmpty())
                        return name;
            return popup->property("title").toString();
        }
        if (m_item->inherits("QQuickFileDialogDelegate"))
            return m_item->property("fileName").toString();
        return {};
    }

    QAccessibleValueInterface *ownValue() const { return m_own->valueInterface(); }
    QVariant end(const QVariant &own, const char *property) const
    {
        return own.isValid() || !m_item ? own : m_item->property(property);
    }

    QPointer<QQuickItem> m_item;
    // Qt Quick's interface: owned by Qt's interface cache, which deletes it
    // with the item, or by this one (m_unlisted).
    QAccessibleInterface *m_own;
    std::unique_ptr<UnlistedField> m_unlisted;
};

QAccessibleInterface *truthfulItemFactory(const QString &className, QObject *object)
{
    // Asked once per class of the object's hierarchy, most derived first: answer
    // at the first ask, and never for the inner request made here.
    auto *item = qobject_cast<QQuickItem *>(object);
    if (g_makingOwn || !item || className != QLatin1StringView(object->metaObject()->className()))
        return nullptr;

    // A text field (of any echo mode: it may change) stays out of the cache.
    // Qt Quick makes an interface only for an item that is accessible.
    if (item->inherits("QQuickTextInput")) {
        if (!QQuickItemPrivate::get(item)->isAccessible)
            return nullptr;
        keepName(item);
        return new TruthfulItem(item, std::make_unique<UnlistedField>(item));
    }

    g_makingOwn = true;
    QAccessibleInterface *own = QAccessible::queryAccessibleInterface(item);
    g_makingOwn = false;
    if (!own)
        return nullptr;
    // The cache now holds Qt Quick's interface as well as, once this returns,
    // ours; it answers with ours, the newer one, and drops both with the item.
    keepName(item);
    const QAccessible::Id ownId = QAccessible::uniqueId(own);
    QObject::connect(item, &QObject::destroyed, [ownId] { QAccessible::deleteAccessibleInterface(ownId); });
    return new TruthfulItem(item, own);
}

}  // namespace

void installAccessibleTruth()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(truthfulItemFactory);
}
