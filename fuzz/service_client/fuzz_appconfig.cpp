// The settings file as anyone may write it, read for "APIBaseURL": what is
// taken is https with a host or http to a loopback address, else the built-in
// address; a refused value always has a reason. Each input is written as the
// standard settings file of a throwaway configuration folder.
// Seeds: the stand-in's data (JSON objects of every shape).
#include "appconfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void fail(const char *what)
{
    std::fprintf(stderr, "APIBaseURL fuzz check failed: %s\n", what);
    std::abort();
}

QString &settingsFile()
{
    static QTemporaryDir config;
    static QString path = [] {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        return config.filePath(QStringLiteral("corvanta/settings.json"));
    }();
    return path;
}

bool isLoopback(const QString &host)
{
    const QHostAddress address(host);
    return host.compare(QLatin1StringView("localhost"), Qt::CaseInsensitive) == 0 ||
           (!address.isNull() && address.isLoopback());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString &path = settingsFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail("cannot write the settings file");
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const AppConfig::BaseURLSetting setting = AppConfig::apiBaseURLSetting();
    const QString scheme = setting.url.scheme().toLower();
    if (setting.configured) {
        if (!setting.url.isValid())
            fail("an invalid URL was taken");
        if (!(scheme == u"https" && !setting.url.host().isEmpty()) &&
            !(scheme == u"http" && isLoopback(setting.url.host())))
            fail("a URL that is neither https with a host nor http to a loopback address was taken");
    } else if (setting.url != QUrl(QString::fromLatin1(AppConfig::kBuiltInAPIBaseURL))) {
        fail("nothing configured, yet not the built-in address");
    }
    if (!setting.refusedValue.isEmpty() && setting.refusedReason.isEmpty())
        fail("a value was refused without a reason");
    return 0;
}
