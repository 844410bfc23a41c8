#pragma once

// One row of the sidebar's conversations list, drawn in C++: a group (its
// disclosure, icon, title and count), the "No chats" note of an open, empty
// matter, or a conversation (its title or "Untitled chat" and the time since
// its last message). A row is one item: it paints its highlight, icons and two
// texts itself and answers the mouse, the keys and the screen reader on its own,
// so a screenful of rows costs about what a screenful of plain texts does.
//
// The rows of one list share a SidebarRowHost: the row model they read, the
// selected conversation, the moment the times are measured from, and the
// actions a row asks for (the view decides how to move the focus and where the
// menu opens).

#include "clickablepainteditem.h"
#include "sidebarrows.h"

#include <QFont>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickPaintedItem>
#include <QTextLayout>

class SidebarController;

class SidebarRowHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SidebarController *controller READ controller WRITE setController NOTIFY controllerChanged)
    // The conversation drawn selected; empty for none.
    Q_PROPERTY(QString selectedKey READ selectedKey WRITE setSelectedKey NOTIFY selectedKeyChanged)
    // The moment the times are measured from, in milliseconds since the epoch.
    Q_PROPERTY(double now READ now WRITE setNow NOTIFY nowChanged)

public:
    explicit SidebarRowHost(QObject *parent = nullptr);

    SidebarController *controller() const { return m_controller; }
    void setController(SidebarController *controller);
    SidebarRowModel *rows() const;
    QString selectedKey() const { return m_selectedKey; }
    void setSelectedKey(const QString &key);
    double now() const { return m_now; }
    void setNow(double now);

    // What a row asks for.
    void activate(const SidebarRow &row);
    void requestMenu(QQuickItem *row, const QString &key, bool atPointer) { Q_EMIT menuRequested(row, key, atPointer); }
    void requestFocusMove(int index, int step) { Q_EMIT focusMoveRequested(index, step); }
    void rowFocused(int index) { Q_EMIT focused(index); }

Q_SIGNALS:
    void controllerChanged();
    void selectedKeyChanged();
    void nowChanged();
    // The palette changed from light to dark or back.
    void appearanceChanged();
    // A conversation row was activated: it is open in the chat now.
    void sessionOpened(const QString &key);
    // "Delete Chat" for a conversation, at the pointer or below the row.
    void menuRequested(QQuickItem *row, const QString &key, bool atPointer);
    // The focus should move to the row at `index`, skipping notes in `step`'s direction.
    void focusMoveRequested(int index, int step);
    // The row at `index` has the keyboard focus.
    void focused(int index);

private:
    QPointer<SidebarController> m_controller;
    QString m_selectedKey;
    double m_now = 0;
};

// One of the five destinations above the conversations: its icon and label,
// accent and bold while it is the current one. A click, Space or Return
// chooses it (`activated`). Drawn in C++ like the rows below it.
class SidebarDestinationItem : public ClickablePaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int destination READ destination WRITE setDestination NOTIFY destinationChanged)
    Q_PROPERTY(int current READ current WRITE setCurrent NOTIFY currentChanged)
    Q_PROPERTY(QString iconName READ iconName WRITE setIconName NOTIFY iconNameChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool selected READ selected NOTIFY currentChanged)

public:
    explicit SidebarDestinationItem(QQuickItem *parent = nullptr);

    int destination() const { return m_destination; }
    void setDestination(int destination);
    int current() const { return m_current; }
    void setCurrent(int current);
    QString iconName() const { return m_iconName; }
    void setIconName(const QString &name);
    QString text() const { return m_text; }
    void setText(const QString &text);
    bool selected() const { return m_destination >= 0 && m_current == m_destination; }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void destinationChanged();
    void currentChanged();
    void iconNameChanged();
    void textChanged();
    void activated();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void clicked(Qt::MouseButton button) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void followWidth();

    int m_destination = -1;
    int m_current = -1;
    QString m_iconName;
    QString m_text;
    bool m_complete = false;
    QObject *m_accessible = nullptr;
    QMetaObject::Connection m_widthConnection;
    bool m_laidOut = false;
    QTextLayout m_label;
};

class SidebarRowItem : public ClickablePaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged REQUIRED)
    Q_PROPERTY(SidebarRowHost *host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(int kind READ kind NOTIFY rowChanged)
    Q_PROPERTY(QString key READ key NOTIFY rowChanged)
    Q_PROPERTY(bool expanded READ expanded NOTIFY rowChanged)
    // A conversation's title as the row shows it (empty when untitled).
    Q_PROPERTY(QString rowTitle READ rowTitle NOTIFY rowChanged)
    Q_PROPERTY(bool untitled READ untitled NOTIFY rowChanged)
    // What the row reads: the title, "Untitled chat" or "No chats".
    Q_PROPERTY(QString text READ text NOTIFY rowChanged)
    // The count of a group, the time since a conversation's last message.
    Q_PROPERTY(QString trailing READ trailing NOTIFY trailingChanged)
    Q_PROPERTY(bool selected READ selected NOTIFY selectedChanged)

public:
    explicit SidebarRowItem(QQuickItem *parent = nullptr);

    int index() const { return m_index; }
    void setIndex(int index);
    SidebarRowHost *host() const { return m_host; }
    void setHost(SidebarRowHost *host);

    int kind() const { return int(m_row.kind); }
    QString key() const { return m_row.key; }
    bool expanded() const { return m_row.expanded; }
    QString rowTitle() const { return m_row.title; }
    bool untitled() const { return m_row.kind == SidebarRow::Kind::Session && m_row.title.isEmpty(); }
    QString text() const;
    QString trailing() const { return m_trailing; }
    bool selected() const { return m_selected; }

    // The texts a row shows and reads out, for the rows' tests.
    static QString rowText(const SidebarRow &row);
    static QString trailingText(const SidebarRow &row, double now);
    static QString accessibleName(const QString &text, const QString &trailing);

    void paint(QPainter *painter) override;

public Q_SLOTS:
    // Opens or closes a group; opens a conversation in the chat.
    void activate();

Q_SIGNALS:
    void indexChanged();
    void hostChanged();
    void rowChanged();
    void trailingChanged();
    void selectedChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void clicked(Qt::MouseButton button) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void load();                      // the row from the model
    void rowsChanged(const QModelIndex &top, const QModelIndex &bottom);
    void updateTrailing();
    void updateSelected();
    void updateAccessible();
    void followList();
    bool onScreen() const;
    void paintIfShown();
    void layoutTexts();

    int m_index = -1;
    QPointer<SidebarRowHost> m_host;
    SidebarRow m_row;
    QString m_trailing;
    bool m_selected = false;
    bool m_loaded = false;
    bool m_complete = false;
    QObject *m_accessible = nullptr;  // the row's Accessible attached object
    QMetaObject::Connection m_widthConnection;
    QMetaObject::Connection m_scrollConnection;
    QMetaObject::Connection m_viewConnection;
    // A row the list made ahead, off screen, is drawn once it scrolls into view.
    bool m_waiting = false;
    // The texts as laid out for the current width, remade when it or they change.
    bool m_laidOut = false;
    QTextLayout m_title;
    QTextLayout m_count;
};
