// corvanta: the desktop client of the Corvanta legal research service.
#include "corvantaapp.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QQuickStyle>

int main(int argc, char **argv)
{
    // A QApplication only for the print dialog, the one widget; every screen is Qt Quick.
    QApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("corvanta"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Corvanta"));
    QGuiApplication::setApplicationVersion(QStringLiteral(CORVANTA_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(CORVANTA_APP_ID));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/corvanta/corvanta.svg")));
    QGuiApplication::setFont(QFont(QStringLiteral("Inter")));
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    CorvantaApp app(application);
    if (!app.start())
        return 1;
    return app.exec();
}
