#include "linkopener.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

namespace {

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return path;
}

QByteArray elfHeader()
{
    QByteArray header(64, '\0');
    header.replace(0, 4,
                   "\x7f"
                   "ELF");
    header[4] = 2;   // 64-bit
    header[5] = 1;   // little endian
    header[6] = 1;   // version
    header[16] = 2;  // an executable
    header[18] = 0x3e;
    return header;
}

}  // namespace

class LinkOpenerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(testenv::isolated());
        m_cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        QDir(m_cache).removeRecursively();
        QVERIFY(QDir().mkpath(m_cache));
        LinkOpener::instance()->setOpener([this](const QUrl &url) {
            m_opened.append(url);
            return true;
        });
    }

    void init() { m_opened.clear(); }

    void links_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://indiankanoon.org/doc/1199182/" << true;
        QTest::newRow("http") << "http://example.com/a?b=c#d" << true;
        QTest::newRow("upper-case scheme") << "HTTPS://example.com" << true;
        QTest::newRow("relative") << "/api/vault/files/1" << false;
        QTest::newRow("no host") << "https:///path" << false;
        QTest::newRow("user info") << "https://example.com@evil.example/" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
        QTest::newRow("ftp") << "ftp://example.com/file" << false;
        QTest::newRow("mailto") << "mailto:someone@example.com" << false;
        QTest::newRow("custom scheme") << "corvanta://open" << false;
        QTest::newRow("smb") << "smb://host/share" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("file outside cache") << "file:///etc/passwd" << false;
    }

    void links()
    {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        const QUrl url(link);
        QCOMPARE(LinkOpener::instance()->openUrl(url), opens);
        QCOMPARE(m_opened.size(), opens ? 1 : 0);
        if (opens)
            QCOMPARE(m_opened.first(), url);
    }

    void files_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("opens");
        QTest::newRow("pdf") << "VaultPreview/brief.pdf" << QByteArray("%PDF-1.7\n%\xe2\xe3\n") << true;
        QTest::newRow("png") << "VaultPreview/exhibit.png" << QByteArray("\x89PNG\r\n\x1a\n") << true;
        QTest::newRow("docx") << "VaultPreview/draft.docx" << QByteArray("PK\x03\x04") << true;
        QTest::newRow("text") << "notes.txt" << QByteArray("Section 420 IPC\n") << true;
        QTest::newRow("shell script") << "VaultPreview/run.sh" << QByteArray("#!/bin/sh\necho hi\n") << false;
        QTest::newRow("desktop file") << "VaultPreview/open.desktop" << QByteArray("[Desktop Entry]\nExec=sh\n")
                                      << false;
        QTest::newRow("html") << "VaultPreview/page.html" << QByteArray("<html><body>x</body></html>") << false;
        QTest::newRow("svg") << "VaultPreview/logo.svg" << QByteArray("<svg xmlns='http://www.w3.org/2000/svg'/>")
                             << false;
        QTest::newRow("no extension") << "VaultPreview/brief" << QByteArray("%PDF-1.7\n") << false;
        QTest::newRow("executable named pdf") << "VaultPreview/brief.pdf.x.pdf" << elfHeader() << false;
        QTest::newRow("script named txt") << "VaultPreview/readme.txt" << QByteArray("#!/bin/sh\nrm -rf ~\n") << false;
        QTest::newRow("html named txt") << "VaultPreview/page.txt"
                                        << QByteArray("<!DOCTYPE html><html><script>x()</script></html>") << false;
    }

    void files()
    {
        QFETCH(QString, relative);
        QFETCH(QByteArray, content);
        QFETCH(bool, opens);
        const QString path = writeFile(QDir(m_cache).filePath(relative), content);
        QVERIFY(!path.isEmpty());
        QCOMPARE(LinkOpener::instance()->openFile(path), opens);
        QCOMPARE(m_opened.size(), opens ? 1 : 0);
        if (opens) {
            QCOMPARE(m_opened.first(), QUrl::fromLocalFile(QFileInfo(path).canonicalFilePath()));
            m_opened.clear();
            QVERIFY(LinkOpener::instance()->openUrl(QUrl::fromLocalFile(path)));
            QCOMPARE(m_opened.size(), 1);
        }
    }

    void filesRefusedByPlace()
    {
        LinkOpener *opener = LinkOpener::instance();
        const QString pdf = "%PDF-1.7\n";

        // Outside the cache folder, also through "..".
        const QString outside = writeFile(QDir(m_cache).filePath("../outside.pdf"), pdf.toLatin1());
        QVERIFY(!outside.isEmpty());
        QVERIFY(!opener->openFile(outside));
        QVERIFY(!opener->openFile(QDir(m_cache).filePath("../outside.pdf")));

        // A link inside the cache folder that points outside it.
        const QString link = QDir(m_cache).filePath("VaultPreview/link.pdf");
        QFile::remove(link);
        QVERIFY(QFile::link(outside, link));
        QVERIFY(!opener->openFile(link));

        // A file with an execute bit.
        const QString marked = writeFile(QDir(m_cache).filePath("VaultPreview/marked.pdf"), pdf.toLatin1());
        QVERIFY(QFile::setPermissions(marked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(!opener->openFile(marked));

        // Missing, relative, a folder, and a sibling folder whose name starts like the cache's.
        QVERIFY(!opener->openFile(QDir(m_cache).filePath("VaultPreview/missing.pdf")));
        QVERIFY(!opener->openFile(QStringLiteral("VaultPreview/brief.pdf")));
        QVERIFY(!opener->openFile(QString()));
        QVERIFY(QDir().mkpath(QDir(m_cache).filePath("folder.pdf")));
        QVERIFY(!opener->openFile(QDir(m_cache).filePath("folder.pdf")));
        const QString sibling = writeFile(m_cache + QStringLiteral("-other/x.pdf"), pdf.toLatin1());
        QVERIFY(!sibling.isEmpty());
        QVERIFY(!opener->openFile(sibling));

        QVERIFY(m_opened.isEmpty());
    }

private:
    QString m_cache;
    QList<QUrl> m_opened;
};

QTEST_GUILESS_MAIN(LinkOpenerTest)
#include "tst_linkopener.moc"
