#include "mainwindowsize.h"

#include "preferences.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QScreen>

namespace MainWindowSize {

QSize fitted(QSize wanted, QSize available)
{
    const QSize size = wanted.isValid() && !wanted.isEmpty() ? wanted : kIdeal;
    return available.isEmpty() ? size : size.boundedTo(available);
}

QSize remembered()
{
    return Preferences::instance()->mainWindowSize();
}

void remember(QSize size)
{
    Preferences::instance()->setMainWindowSize(size);
}

void fitToScreen(QQuickWindow *window)
{
    if (!window)
        return;
    const QSize available = window->screen() ? window->screen()->availableSize() : QSize();
    window->setMinimumSize(fitted(kMinimum, available));
    window->resize(fitted(remembered(), available));
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, [window] { remember(window->size()); });
}

}  // namespace MainWindowSize
