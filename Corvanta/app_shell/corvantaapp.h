#pragma once

// CorvantaApp: the application. It creates the one AppState, binds the
// "appearance" setting to the palette, installs the quit logic (AppDelegate)
// and the commands, and opens the main window (its content is the root view)
// with the settings window ready behind it.

#include <QObject>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <memory>

class AppCommands;
class AppDelegate;
class AppState;
class QGuiApplication;

class CorvantaApp : public QObject {
    Q_OBJECT

public:
    explicit CorvantaApp(QGuiApplication &application);
    ~CorvantaApp() override;

    // Loads the windows; false when the QML does not load.
    bool start();
    int exec();

    AppState *appState() const { return m_appState.get(); }
    AppDelegate *delegate() const { return m_delegate.get(); }
    QQuickWindow *mainWindow() const { return m_mainWindow; }
    QQuickWindow *settingsWindow() const;

    void showSettings();

private:
    QGuiApplication &m_application;
    std::unique_ptr<AppState> m_appState;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<AppCommands> m_commands;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QPointer<QQuickWindow> m_mainWindow;
    QPointer<QQuickWindow> m_settingsWindow;
};
