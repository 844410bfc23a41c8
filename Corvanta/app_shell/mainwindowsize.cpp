#include "mainwindowsize.h"

#include "jsonsettings.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QVariantMap>

namespace MainWindowSize {

QSize fitted(QSize wanted, QSize available)
{
    const QSize size = wanted.isValid() && !wanted.isEmpty() ? wanted : kIdeal;
    return available.isEmpty() ? size : size.boundedTo(available);
}

QSize remembered()
{
    const QVariantMap stored = JsonSettings::standard()->value(kSettingKey).toMap();
    return {stored.value(QStringLiteral("width")).toInt(), stored.value(QStringLiteral("height")).toInt()};
}

void remember(QSize size)
{
    auto settings = JsonSettings::standard();
    settings->setValue(kSettingKey,
                       QVariantMap{{QStringLiteral("width"), size.width()}, {QStringLiteral("height"), size.height()}});
    settings->sync();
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
