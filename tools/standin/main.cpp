// corvanta-standin: a local stand-in of the research service with a demo
// account, for running the app without the real service. Loopback only.
#include "demoservice.h"
#include "standinserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

// Reads the port and the scripts folder, listens, builds the demo account on the server and enters
// the event loop. The exit status is 2 for a bad port, 1 when listening fails, and otherwise what
// the event loop returns.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvanta-standin"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in of the Corvanta research service"));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0 = any free port)."),
                                  QStringLiteral("N"), QStringLiteral("8765"));
    QCommandLineOption scriptsOption(QStringLiteral("scripts"), QStringLiteral("Folder of research scripts."),
                                     QStringLiteral("DIR"), QStringLiteral(CORVANTA_STANDIN_SCRIPTS));
    parser.addOptions({portOption, scriptsOption});
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    // Text that is no number clears ok. The upper bound protects the cast below: 65536 would wrap
    // to 0, which means any free port.
    if (!ok || port > 65535) {
        QTextStream(stderr) << "corvanta-standin: --port takes a number from 0 to 65535\n";
        return 2;
    }

    // Declared before demo and so destroyed after it, because the account keeps a plain pointer to
    // the server.
    standin::Server server;
    if (!server.listen(quint16(port))) {
        QTextStream(stderr) << "corvanta-standin: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    DemoService demo(&server, QDir(parser.value(scriptsOption)));

    QTextStream out(stdout);
    out << "Corvanta stand-in service on " << server.baseUrl().toString() << "\n"
        << "Demo account: " << DemoService::kEmail << " / " << DemoService::kPassword << "\n";
    // exec() blocks, so without the flush the address could stay in the buffer while the service
    // runs.
    out.flush();
    return app.exec();
}
