#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QString>
#include <QTest>

namespace testenv {

// The folder for this test's artefacts (screenshots), under the build tree.
inline QString outputDir()
{
    QString dir = qEnvironmentVariable("CORVANTA_TEST_OUTPUT");
    if (dir.isEmpty())
        dir = QDir::temp().filePath(QStringLiteral("corvanta-test-output"));
    QDir().mkpath(dir);
    return dir;
}

// Refuses to run against the real user's folders: CTest gives every test its
// own HOME and XDG folders under the build tree.
inline bool isolated()
{
    const QString home = qEnvironmentVariable("HOME");
    return !home.isEmpty() && home.contains(QLatin1String("test-home"));
}

// Removes everything the test's own config folder holds (settings files).
inline void resetConfig()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (isolated())
        QDir(config).removeRecursively();
    QDir().mkpath(config);
}

}  // namespace testenv
