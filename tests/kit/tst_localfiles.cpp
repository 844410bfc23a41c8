// File names made from service data, and the emptying of the private preview
// folder, on the real file system of a temporary HOME.
#include "localfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes = "x")
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString repeated(const QString &text, int times)
{
    return text.repeated(times);
}

}  // namespace

class LocalFilesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qsizetype>("maxBytes");
        QTest::addColumn<QString>("expected");

        const qsizetype max = localfiles::kMaxNameBytes;
        QTest::newRow("plain") << "Sale deed.pdf" << max << "Sale deed.pdf";
        QTest::newRow("separators") << "a/b\\c:d" << max << "a-b-c-d";
        QTest::newRow("leading dots") << "..hidden" << max << "hidden";
        QTest::newRow("leading dash") << "-rf" << max << "rf";
        QTest::newRow("leading separator") << "/etc" << max << "etc";
        QTest::newRow("leading blanks, dots, dashes") << "  .- x" << max << "x";
        QTest::newRow("trailing dots and blanks") << "name. . " << max << "name";
        QTest::newRow("control and format characters")
            << QStringLiteral("bell\u0007ed\u202Eevil\u2060") << max << "belledevil";
        // Tabs and line breaks part words as a blank, one for a run of them.
        QTest::newRow("tab") << QStringLiteral("Rao\tv. State") << max << "Rao v. State";
        QTest::newRow("line breaks") << QStringLiteral("Sale deed\nRao\r\nv. State\u2028(2019)\u2029final") << max
                                     << "Sale deed Rao v. State (2019) final";
        QTest::newRow("a run of breaks") << QStringLiteral("bail\n\n\torder") << max << "bail order";
        QTest::newRow("breaks at the ends") << QStringLiteral("\n\tbail order\r\n") << max << "bail order";
        // Names Windows keeps for devices, in any case, alone or before an
        // extension, get "_" after them; names that only start like one stay.
        QStringList devices{"CON", "PRN", "AUX", "NUL"};
        for (int i = 1; i <= 9; ++i)
            devices << QStringLiteral("COM%1").arg(i) << QStringLiteral("LPT%1").arg(i);
        for (const QString &device : std::as_const(devices)) {
            QTest::addRow("%s", qPrintable(device)) << device << max << device + u'_';
            QTest::addRow("%s.pdf, lower case", qPrintable(device.toLower()))
                << device.toLower() + ".pdf" << max << device.toLower() + "_.pdf";
        }
        QTest::newRow("Con.tar.gz") << "Con.tar.gz" << max << "Con_.tar.gz";
        QTest::newRow("device with a blank before the extension") << "CON .pdf" << max << "CON_ .pdf";
        QTest::newRow("device after cleaning") << "..aux?" << max << "aux_";
        QTest::newRow("superscript port") << QStringLiteral("LPT\u00B9.txt") << max << QStringLiteral("LPT\u00B9_.txt");
        for (const char *name : {"CONSOLE.pdf", "COM10.pdf", "COM0", "LPT", "NULL", "CON_.pdf", "a CON.pdf", "CON-1"})
            QTest::addRow("not a device: %s", name) << name << max << name;
        QTest::newRow("device, the mark past the limit") << "CON.pdf" << qsizetype(5) << "CON_";
        QTest::newRow("device, no room for the mark") << "CON" << qsizetype(3) << "CO";
        // What FAT, exFAT and NTFS drives refuse, each alone and in a title.
        for (const QChar c : QStringView(u"\\:?*<>\"|"))
            QTest::addRow("reserved %c", c.toLatin1()) << QStringLiteral("a%1b").arg(c) << max << "a-b";
        QTest::newRow("reserved, in a title") << QStringLiteral("Is \"Rao v. Rao\" <2019> good law? s.14|s.15*") << max
                                              << "Is -Rao v. Rao- -2019- good law- s.14-s.15";
        QTest::newRow("question") << "Is the lease valid?" << max << "Is the lease valid";
        // The joiners stay, where they change how a word is written; other
        // format characters around them still go.
        QTest::newRow("non-joiner in Hindi") << QStringLiteral("क्\u200Cष") << max << QStringLiteral("क्\u200Cष");
        QTest::newRow("joiner in Hindi") << QStringLiteral("क्\u200Dष") << max << QStringLiteral("क्\u200Dष");
        QTest::newRow("joiner in Malayalam (chillu)")
            << QStringLiteral("അവന്\u200D വന്നു") << max << QStringLiteral("അവന്\u200D വന്നു");
        QTest::newRow("non-joiner in Malayalam")
            << QStringLiteral("സ്വ\u200Cച്ഛന്ദം") << max << QStringLiteral("സ്വ\u200Cച്ഛന്ദം");
        QTest::newRow("joiner in Bengali (ya-phala)")
            << QStringLiteral("র\u200D্যাব") << max << QStringLiteral("র\u200D্যাব");
        QTest::newRow("joiners kept, other format characters dropped")
            << QStringLiteral("\u202Eক্\u200Dষ\u2060\uFEFF") << max << QStringLiteral("ক্\u200Dষ");
        QTest::newRow("only a path up") << "../.." << max << "";
        QTest::newRow("empty") << "" << max << "";
        QTest::newRow("two-byte characters cut whole")
            << repeated(QStringLiteral("é"), 200) << max << repeated(QStringLiteral("é"), 127);
        QTest::newRow("surrogate pairs cut whole")
            << repeated(QStringLiteral("😀"), 100) << max << repeated(QStringLiteral("😀"), 63);
        QTest::newRow("three-byte characters, small limit")
            << QStringLiteral("日本") << qsizetype(4) << QStringLiteral("日");
        // The cut falls between whole letters: a consonant keeps its vowel
        // sign, an emoji its joined parts.
        QTest::newRow("Tamil letters cut whole")
            << repeated(QStringLiteral("கொ"), 50) << max << repeated(QStringLiteral("கொ"), 42);
        QTest::newRow("Tamil letter, no room for its sign") << QStringLiteral("கொ") << qsizetype(3) << "";
        QTest::newRow("Devanagari with its vowel sign cut whole")
            << QStringLiteral("नमस्ते") << qsizetype(10) << QStringLiteral("नम");
        QTest::newRow("joined emoji cut whole")
            << repeated(QStringLiteral("👩\u200D⚖\uFE0F"), 25) << max << repeated(QStringLiteral("👩\u200D⚖\uFE0F"), 19);
        QTest::newRow("blank left at the cut")
            << QString(254, u'a') + QStringLiteral(" b") << max << QString(254, u'a');
        QTest::newRow("no bytes allowed") << "abc" << qsizetype(0) << "";
        // A title the service sent without limit.
        QTest::newRow("640k characters") << QString(640'000, u'x') << max << QString(255, u'x');
        QTest::newRow("640k characters, half dropped")
            << repeated(QStringLiteral("\u0007é"), 320'000) << max << repeated(QStringLiteral("é"), 127);
    }

    void cleanName()
    {
        QFETCH(QString, name);
        QFETCH(qsizetype, maxBytes);
        QFETCH(QString, expected);
        const QString cleaned = localfiles::cleanName(name, maxBytes);
        QCOMPARE(cleaned, expected);
        QVERIFY(cleaned.toUtf8().size() <= std::max<qsizetype>(maxBytes, 0));
    }

    // A name typed into a save dialog, as the file it saves to: an absolute
    // path as it stands, any other name in the dialog's folder, the file
    // type's extension added when the name has none of the types'.
    void savePathOfATypedName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");

        const QString home = QDir::homePath();
        QTest::newRow("name") << "brief.pdf"
                              << "/data/exports/brief.pdf";
        QTest::newRow("absolute path") << "/tmp/x.pdf"
                                       << "/tmp/x.pdf";
        QTest::newRow("absolute path, no extension") << "/tmp/x"
                                                     << "/tmp/x.pdf";
        QTest::newRow("in the home folder") << "~/brief.odt" << home + "/brief.odt";
        QTest::newRow("into a folder") << "matters/brief.md"
                                       << "/data/exports/matters/brief.md";
        QTest::newRow("up a folder") << "../brief.html"
                                     << "/data/brief.html";
        QTest::newRow("another type's extension") << "notes.MD"
                                                  << "/data/exports/notes.MD";
        QTest::newRow("an extension of no type") << "v1.2"
                                                 << "/data/exports/v1.2.pdf";
        QTest::newRow("no extension") << "brief"
                                      << "/data/exports/brief.pdf";
        QTest::newRow("name cleaned") << "-brief:1.pdf"
                                      << "/data/exports/brief-1.pdf";
        // A name past 255 bytes is cut before its extension, on a character.
        QTest::newRow("long name, no extension")
            << QString(300, u'a') << "/data/exports/" + QString(251, u'a') + ".pdf";
        QTest::newRow("long name with a type's extension") << QString(300, u'a') + ".md"
                                                           << "/data/exports/" + QString(252, u'a') + ".md";
        QTest::newRow("long Tamil name, cut between letters")
            << repeated(QStringLiteral("கொ"), 100) << "/data/exports/" + repeated(QStringLiteral("கொ"), 41) + ".pdf";
        QTest::newRow("a device's name") << "nul"
                                         << "/data/exports/nul_.pdf";
        QTest::newRow("a device's name with its extension") << "PRN.md"
                                                            << "/data/exports/PRN_.md";
        QTest::newRow("long Devanagari name")
            << repeated(QStringLiteral("क"), 100) << "/data/exports/" + repeated(QStringLiteral("क"), 83) + ".pdf";
        QTest::newRow("no name left") << "..."
                                      << "";
    }
    void savePathOfATypedName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        const QString path = localfiles::typedPath(typed, QStringLiteral("/data/exports"));
        QCOMPARE(localfiles::savePath(path, {"pdf", "odt", "md", "html"}, QStringLiteral("pdf")), expected);
    }

    // Without file types, the name is what was typed.
    void savePathWithoutTypes()
    {
        QCOMPARE(localfiles::savePath(QStringLiteral("/data/Bail order"), {}, {}), QStringLiteral("/data/Bail order"));
        QCOMPARE(localfiles::savePath(QStringLiteral("/data/order.pdf"), {}, {}), QStringLiteral("/data/order.pdf"));
    }

    // A file the user saves is written beside its place under a short name and
    // then moved there, so a name that uses all 255 bytes is written and
    // replaced like any other, and nothing is left beside it.
    void writeUserFileOfAnyNameLength_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("replaces");
        for (const bool replaces : {false, true}) {
            const char *what = replaces ? "replaced" : "new";
            QTest::addRow("%s, 240 bytes", what) << QString(236, u'a') + ".pdf" << replaces;
            QTest::addRow("%s, 249 bytes", what) << QString(245, u'a') + ".pdf" << replaces;
            QTest::addRow("%s, 255 bytes", what) << QString(251, u'a') + ".pdf" << replaces;
            QTest::addRow("%s, 83 Devanagari letters", what) << repeated(QStringLiteral("क"), 83) + ".pdf" << replaces;
        }
    }
    void writeUserFileOfAnyNameLength()
    {
        QFETCH(QString, name);
        QFETCH(bool, replaces);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(name);
        if (replaces)
            QVERIFY(writeFile(path, "earlier"));
        QCOMPARE(localfiles::writeUserFile(path, "%PDF-1.7 the order"), std::nullopt);
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("%PDF-1.7 the order"));
        QCOMPARE(entries(folder.path()), QStringList{name});
    }

    // A file that cannot be moved into place (a folder stands there) leaves
    // the folder as it was.
    void writeUserFileFailureLeavesNothing()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("order.pdf"))));
        const std::optional<QString> reason =
            localfiles::writeUserFile(folder.filePath(QStringLiteral("order.pdf")), "x");
        QVERIFY(reason && !reason->isEmpty());
        QCOMPARE(entries(folder.path()), QStringList{"order.pdf"});
    }

    // The preview folder is emptied at start and at sign-out. Only a private
    // folder of ours is: through a link, or in a folder that is not private,
    // nothing is deleted.
    void emptyFolder_data()
    {
        QTest::addColumn<QString>("preview");  // what ~/.cache/corvanta/VaultPreview is
        QTest::addColumn<int>("removed");
        QTest::addColumn<QStringList>("previewLeft");

        QTest::newRow("a link to ~/Documents") << "link" << 0 << QStringList{"deed.pdf", "will.docx"};
        QTest::newRow("a folder others may enter") << "0755" << 0 << QStringList{".part-1", "a.pdf", "inner", "link"};
        QTest::newRow("a private folder") << "0700" << 3 << QStringList{"inner"};
    }

    void emptyFolder()
    {
        QFETCH(QString, preview);
        QFETCH(int, removed);
        QFETCH(QStringList, previewLeft);

        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString documents = home.filePath(QStringLiteral("Documents"));
        const QString previewFolder = home.filePath(QStringLiteral(".cache/corvanta/VaultPreview"));
        QVERIFY(QDir().mkpath(documents));
        QVERIFY(writeFile(documents + QStringLiteral("/deed.pdf")));
        QVERIFY(writeFile(documents + QStringLiteral("/will.docx")));
        QVERIFY(QDir().mkpath(QFileInfo(previewFolder).absolutePath()));

        if (preview == u"link") {
            QVERIFY(QFile::link(documents, previewFolder));
        } else {
            QVERIFY(QDir().mkpath(previewFolder + QStringLiteral("/inner")));
            QVERIFY(writeFile(previewFolder + QStringLiteral("/a.pdf")));
            QVERIFY(writeFile(previewFolder + QStringLiteral("/.part-1")));
            QVERIFY(writeFile(previewFolder + QStringLiteral("/inner/kept.pdf")));
            // A link inside goes as a link; what it points to stays.
            QVERIFY(QFile::link(documents + QStringLiteral("/deed.pdf"), previewFolder + QStringLiteral("/link")));
            const mode_t mode = preview == u"0700" ? 0700 : 0755;
            QCOMPARE(::chmod(QFile::encodeName(previewFolder).constData(), mode), 0);
        }

        QCOMPARE(localfiles::emptyFolder(previewFolder), removed);
        QCOMPARE(entries(previewFolder), previewLeft);
        QCOMPARE(entries(documents), (QStringList{"deed.pdf", "will.docx"}));
        QVERIFY(QFileInfo(previewFolder).exists());
        if (preview != u"link")
            QCOMPARE(entries(previewFolder + QStringLiteral("/inner")), QStringList{"kept.pdf"});
    }

    void emptyFolderOfNothing()
    {
        QTemporaryDir home;
        QCOMPARE(localfiles::emptyFolder(home.filePath(QStringLiteral("missing"))), 0);
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("missing"))));
    }
};

QTEST_GUILESS_MAIN(LocalFilesTest)
#include "tst_localfiles.moc"
