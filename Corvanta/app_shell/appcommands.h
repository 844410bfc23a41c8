#pragma once

// The application's commands for the windows' menus and shortcuts, as the QML
// singleton `AppCommands`: New Chat, Sign out…, Settings, Corvanta Help, the
// sidebar and inspector toggles and Quit. CorvantaApp makes the process's
// instance and connects it to the windows and the quit logic.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>

class AppDelegate;
class AppState;

class AppCommands : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Whether Edit → "Find…" and Ctrl+F have a conversation to search; the
    // main shell keeps it, false while no shell shows.
    Q_PROPERTY(bool findInConversationEnabled READ findInConversationEnabled WRITE setFindInConversationEnabled NOTIFY
                   findInConversationEnabledChanged)

public:
    AppCommands(AppState *app, AppDelegate *delegate, QObject *parent = nullptr);

    static void setInstance(AppCommands *commands);
    static AppCommands *instance();
    static AppCommands *create(QQmlEngine *, QJSEngine *);

    static QUrl helpURL();

    // Shows the chat with a new conversation (through AppState's counter).
    Q_INVOKABLE void newChat();
    // Signs out in a task of its own; also when nobody is signed in.
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void openSettings() { Q_EMIT settingsRequested(); }
    Q_INVOKABLE void openHelp();
    Q_INVOKABLE void toggleSidebar() { Q_EMIT sidebarToggleRequested(); }
    Q_INVOKABLE void toggleInspector() { Q_EMIT inspectorToggleRequested(); }
    Q_INVOKABLE void quit();
    // Go → "Find Conversation…" (Ctrl+K) and the sidebar's Search: the quick switcher.
    Q_INVOKABLE void findConversation() { Q_EMIT findConversationRequested(); }
    // Edit → "Find…" (Ctrl+F): the find bar over the open conversation, only
    // while there is one to search.
    Q_INVOKABLE void findInConversation();
    bool findInConversationEnabled() const { return m_findEnabled; }
    void setFindInConversationEnabled(bool enabled);
    // The main window's content came on screen: the quit logic now knows the auth store.
    Q_INVOKABLE void contentShown();

Q_SIGNALS:
    void settingsRequested();
    void sidebarToggleRequested();
    void inspectorToggleRequested();
    void findConversationRequested();
    void findInConversationRequested();
    void findInConversationEnabledChanged();

private:
    // The given AppState, else the process's (views loaded without the application).
    AppState *app() const;

    QPointer<AppState> m_app;
    QPointer<AppDelegate> m_delegate;
    bool m_findEnabled = false;
    static inline QPointer<AppCommands> s_instance;
};
