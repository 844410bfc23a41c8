// Links as the service writes them (answers, citations, invoices, shared files)
// through LinkOpener's rules: whatever reaches the desktop is an http(s) link
// with a host and no user name, a mailto address with no host or path, or a
// file the application wrote under its cache folder with an allowed type, and
// reads the same when parsed again from its own text.
// Seeds: the stand-in's data (its URLs among everything else).
#include "linkopener.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

Q_LOGGING_CATEGORY(lcKit, "app.corvanta.desktop.kit")

namespace {

void fail(const char *what)
{
    std::fprintf(stderr, "link fuzz check failed: %s\n", what);
    std::abort();
}

// A cache folder with a document, a page of HTML and a script in it.
const QString &cacheRoot()
{
    static QTemporaryDir cache;
    static const QString root = [] {
        for (const auto &[name, bytes] :
             {std::pair{"memo.pdf", QByteArray("%PDF-1.4\n")}, std::pair{"page.txt", QByteArray("<html><script>")},
              std::pair{"run.pdf", QByteArray("#!/bin/sh\nrm -rf ~\n")}}) {
            QFile file(cache.filePath(QString::fromLatin1(name)));
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes);
        }
        return cache.path();
    }();
    return root;
}

void checkHanded(const QUrl &url)
{
    if (url.isLocalFile()) {
        if (!url.toLocalFile().startsWith(cacheRoot() + u'/'))
            fail("a file outside the cache folder was opened");
        return;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == u"mailto") {
        if (!url.host().isEmpty() || !url.userInfo().isEmpty())
            fail("a mail address with a host or user name was opened");
        return;
    }
    if ((scheme != u"http" && scheme != u"https") || url.host().isEmpty() || !url.userInfo().isEmpty())
        fail("a link that is not http(s) with a host and no user name was opened");
    // What the desktop gets is the URL's text: parsed again, it must pass the same rule.
    if (!LinkOpener::isAllowedLink(QUrl(url.toString(QUrl::FullyEncoded), QUrl::StrictMode)))
        fail("a link that passes the rule reads otherwise from its own text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    LinkOpener *opener = LinkOpener::instance();
    opener->setCacheRoot(cacheRoot());
    opener->setOpener([](const QUrl &url) {
        checkHanded(url);
        return true;
    });
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QUrl::ParsingMode mode : {QUrl::TolerantMode, QUrl::StrictMode}) {
        const QUrl url(text, mode);
        (void)opener->openUrl(url);
        (void)opener->openMail(url);
    }
    (void)opener->openUrl(QUrl::fromUserInput(text));
    // A name in the cache folder, or a path anywhere.
    (void)opener->openFile(text.startsWith(u'/') ? text : cacheRoot() + u'/' + text);
    return 0;
}
