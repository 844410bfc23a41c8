// The vault screen: its filter, label, kind, status and date rules as tables;
// its rows, which follow the vault's changes and the filters' as row edits and
// take lists with repeated ids; and the screen itself offscreen: the list, the
// three empty states, the banner, and the delete confirmation driven with the
// mouse.
#include "apiclient.h"
#include "dialogsavechooser.h"
#include "keyedlistmodel.h"
#include "landed.h"
#include "logcapture.h"
#include "matterstore.h"
#include "mattersvault.h"
#include "palette.h"
#include "qmlharness.h"
#include "repeatedids.h"
#include "standinfixture.h"
#include "vaultbrowser.h"
#include "vaultstore.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <QTimeZone>
#include <algorithm>
#include <optional>

#include <ctime>
#include <memory>

namespace {

VaultDocument doc(const QString &id, const QString &title, VaultDocument::Source source,
                  const std::optional<QString> &matter = std::nullopt, const QString &status = QStringLiteral("ready"),
                  const std::optional<QString> &mime = QStringLiteral("application/pdf"),
                  const QString &fileName = QStringLiteral("file.pdf"))
{
    VaultDocument d;
    d.id = id;
    d.title = title;
    d.source = source;
    d.matterId = matter;
    d.status = status;
    d.mimeType = mime;
    d.fileName = fileName;
    d.createdAt = QDateTime(QDate(2025, 3, 6), QTime(20, 0), Qt::UTC);
    return d;
}

// `count` uploaded deeds, "d0" ("Deed 0") onwards.
QList<VaultDocument> deeds(int count)
{
    QList<VaultDocument> list;
    for (int i = 0; i < count; ++i)
        list.append(doc(QStringLiteral("d%1").arg(i), QStringLiteral("Deed %1").arg(i), VaultDocument::Source::upload));
    return list;
}

Matter matter(const QString &id, const QString &title)
{
    return Matter{
        .id = id, .title = title, .status = QStringLiteral("active"), .createdAt = QDateTime::currentDateTimeUtc()};
}

// Documents from words: "u1" an upload, "a1" an artifact; "u1*" also filed under m1.
QList<VaultDocument> docs(const QString &words)
{
    QList<VaultDocument> out;
    for (QString id : words.split(u' ', Qt::SkipEmptyParts)) {
        const bool filed = id.endsWith(u'*');
        if (filed)
            id.chop(1);
        out.append(doc(id, QStringLiteral("Title of ") + id,
                       id.startsWith(u'a') ? VaultDocument::Source::artifact : VaultDocument::Source::upload,
                       filed ? std::optional(QStringLiteral("m1")) : std::nullopt));
    }
    return out;
}

QStringList words(const QString &text)
{
    return text.split(u' ', Qt::SkipEmptyParts);
}

using Up = VaultDocument;
const QList<VaultDocument> kDocs{
    doc("u1", "BAIL ORDER", Up::Source::upload, QStringLiteral("m1")),
    doc("a1", "Bail memo", Up::Source::artifact),
    doc("u2", "Lease deed", Up::Source::upload),
    doc("a2", "Reply to notice", Up::Source::artifact, QStringLiteral("m1")),
};

// A shelf of one of each: an artifact, a Word file, a scan still queued and a
// web page (download only) still processing.
QList<VaultDocument> shelf()
{
    return {
        doc("a1", "Draft reply to show-cause notice under Section 74", Up::Source::artifact),
        doc("u1", "Lease deed — Jayanagar property", Up::Source::upload, std::nullopt, QStringLiteral("ready"),
            QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"),
            QStringLiteral("lease.docx")),
        doc("u2", "FIR No. 217 of 2024 (scan)", Up::Source::upload, std::nullopt, QStringLiteral("queued"),
            QStringLiteral("image/png"), QStringLiteral("fir.png")),
        doc("u3", "Evidence index", Up::Source::upload, std::nullopt, QStringLiteral("processing"),
            QStringLiteral("text/html"), QStringLiteral("index.html")),
    };
}

// The Tab stops of a row's buttons, as describeStop() gives them.
QStringList rowStops(const QString &id, const QString &title, bool preview = true)
{
    const QString stop = QStringLiteral("vault.doc.%1.%2 | Button | %3 \u201C%4\u201D");
    QStringList out;
    if (preview)
        out.append(stop.arg(id, QStringLiteral("preview"), QStringLiteral("Preview"), title));
    out.append(stop.arg(id, QStringLiteral("download"), QStringLiteral("Download"), title));
    out.append(stop.arg(id, QStringLiteral("delete"), QStringLiteral("Delete"), title));
    return out;
}

// Whether the error banner has finished sliding in: the strip fully shown in
// its place and the banner grown to hold it, so its buttons are where a click lands.
bool bannerArrived(const QmlHarness &harness)
{
    QQuickItem *strip = harness.find(QStringLiteral("errorBanner"));
    QQuickItem *banner = strip ? strip->parentItem() : nullptr;
    return banner && strip->opacity() == 1.0 && strip->y() == 8 && banner->height() == strip->height() + 8;
}

}  // namespace

class VaultViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinFixture> server;
    std::unique_ptr<VaultStore> vault;
    std::unique_ptr<MatterStore> matters;

    bool loadVault(QmlHarness &harness, QSize size = {1000, 560})
    {
        installMattersVault(harness.engine());
        const bool ok = harness.loadSource(
            "import Corvanta.Kit\nimport Corvanta.MattersVault\n"
            "VaultView { WindowBackground { anchors.fill: parent; z: -1 } }\n",
            {{"vault", QVariant::fromValue(vault.get())}, {"matters", QVariant::fromValue(matters.get())}}, size);
        harness.settle();
        return ok;
    }

    void serveFiles(const QByteArray &body, int status = 200)
    {
        server->route("GET", "/api/vault/files",
                      [=](const standin::Request &) { return standin::Reply::json(body, status); });
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("TZ", "Asia/Kolkata");
        tzset();
        QGuiApplication::setFont(QFont(QStringLiteral("Inter")));
    }

    void init()
    {
        Palette::instance()->setAppearance(QStringLiteral("light"));
        server = std::make_unique<StandinFixture>();
        vault = std::make_unique<VaultStore>(&server->api);
        matters = std::make_unique<MatterStore>(&server->api, nullptr, nullptr);
    }

    void cleanup()
    {
        vault.reset();
        matters.reset();
        server.reset();
    }

    // ---- the rules

    void filtered_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("matter");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("everything") << 0 << QString() << QString() << QStringList{"u1", "a1", "u2", "a2"};
        QTest::newRow("uploads") << 1 << QString() << QString() << QStringList{"u1", "u2"};
        QTest::newRow("artifacts of m1") << 2 << "m1" << QString() << QStringList{"a2"};
        QTest::newRow("matter drops the unfiled") << 0 << "m1" << QString() << QStringList{"u1", "a2"};
        QTest::newRow("search both sides lower-cased") << 0 << QString() << "  Bail " << QStringList{"u1", "a1"};
        QTest::newRow("search of blanks is none") << 0 << QString() << "   " << QStringList{"u1", "a1", "u2", "a2"};
        QTest::newRow("search ignores file names") << 0 << QString() << "file.pdf" << QStringList{};
        QTest::newRow("gone matter") << 0 << "m9" << QString() << QStringList{};
    }
    void filtered()
    {
        QFETCH(int, kind);
        QFETCH(QString, matter);
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        vault->setDocuments(kDocs);
        VaultBrowser screen;
        screen.setVault(vault.get());
        screen.setFilter(VaultRows::Kind(kind));
        screen.setMatterFilter(matter);
        screen.setSearch(search);
        QCOMPARE(repeatedids::idsOf(*screen.rows(), VaultRows::DocumentIdRole), expected);
    }

    // A change of the vault reaches the filtered rows as row edits: each row
    // that stays keeps its place in the view (its persistent index), with no
    // reset; a renamed row that leaves the search goes, one that enters it comes.
    void rowsFollowTheVault_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("bailBefore");  // the documents titled "Bail …" before
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("bailAfter");
        QTest::addColumn<QString>("expected");  // uploads titled "Bail …", after
        QTest::newRow("renamed into the search") << "u1 u2 a1"
                                                 << "u1"
                                                 << "u1 u2 a1"
                                                 << "u1 u2"
                                                 << "u1 u2";
        QTest::newRow("renamed out of it") << "u1 u2 a1"
                                           << "u1 u2"
                                           << "u1 u2 a1"
                                           << "u2"
                                           << "u2";
        QTest::newRow("new and deleted") << "u1 a1 u2"
                                         << "u1 u2"
                                         << "u3 a1 u2 u4"
                                         << "u3 u2"
                                         << "u3 u2";
        QTest::newRow("moved to the top") << "u1 a1 u2 u3"
                                          << "u1 u2 u3"
                                          << "u3 u1 a1 u2"
                                          << "u1 u2 u3"
                                          << "u3 u1 u2";
        QTest::newRow("moved to the end") << "u1 a1 u2 u3"
                                          << "u1 u2 u3"
                                          << "a1 u2 u3 u1"
                                          << "u1 u2 u3"
                                          << "u2 u3 u1";
        QTest::newRow("moved among hidden rows") << "a1 u1 a2 a3"
                                                 << "u1"
                                                 << "a2 a3 u1 a1"
                                                 << "u1"
                                                 << "u1";
        QTest::newRow("moved and renamed out") << "u1 u2 u3"
                                               << "u1 u2 u3"
                                               << "u3 u1 u2"
                                               << "u1 u2"
                                               << "u1 u2";
        QTest::newRow("reversed") << "u1 u2 a1 u3"
                                  << "u1 u2 u3"
                                  << "u3 a1 u2 u1"
                                  << "u1 u2 u3"
                                  << "u3 u2 u1";
        QTest::newRow("emptied") << "u1 u2"
                                 << "u1 u2"
                                 << ""
                                 << ""
                                 << "";
    }
    void rowsFollowTheVault()
    {
        QFETCH(QString, before);
        QFETCH(QString, bailBefore);
        QFETCH(QString, after);
        QFETCH(QString, bailAfter);
        QFETCH(QString, expected);
        const auto titled = [](QList<VaultDocument> list, const QString &bail) {
            for (VaultDocument &d : list)
                if (words(bail).contains(d.id))
                    d.title = QStringLiteral("Bail application ") + d.id;
            return list;
        };
        vault->setDocuments(titled(docs(before), bailBefore));
        VaultBrowser screen;
        screen.setVault(vault.get());
        QAbstractItemModelTester tester(screen.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        screen.setFilter(VaultRows::Kind::Uploads);
        screen.setSearch(QStringLiteral("BAIL"));
        const QStringList shown = repeatedids::idsOf(*screen.rows(), VaultRows::DocumentIdRole);
        const QList<QPersistentModelIndex> pins = repeatedids::pinRows(*screen.rows());
        QSignalSpy resets(screen.rows(), &QAbstractItemModel::modelReset);

        vault->setDocuments(titled(docs(after), bailAfter));
        QCOMPARE(repeatedids::idsOf(*screen.rows(), VaultRows::DocumentIdRole), words(expected));
        QVERIFY(repeatedids::pinsFollowed(pins, shown, words(expected), VaultRows::DocumentIdRole));
        QCOMPARE(resets.size(), 0);
        QCOMPARE(screen.content(),
                 words(expected).isEmpty() ? VaultBrowser::Content::SearchEmpty : VaultBrowser::Content::List);
    }

    // Changing a filter removes and inserts only the rows it changes.
    void filtersChangeRowsInPlace()
    {
        vault->setDocuments(docs("u1* a1 u2 a2* u3*"));
        VaultBrowser screen;
        screen.setVault(vault.get());
        QAbstractItemModelTester tester(screen.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(screen.rows(), &QAbstractItemModel::modelReset);
        QSignalSpy removed(screen.rows(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(screen.rows(), &QAbstractItemModel::rowsInserted);
        const auto step = [&](const std::function<void()> &change, const QString &expected, int removals,
                              int insertions) {
            const QStringList shown = repeatedids::idsOf(*screen.rows(), VaultRows::DocumentIdRole);
            const QList<QPersistentModelIndex> pins = repeatedids::pinRows(*screen.rows());
            removed.clear();
            inserted.clear();
            change();
            return repeatedids::idsOf(*screen.rows(), VaultRows::DocumentIdRole) == words(expected) &&
                   repeatedids::pinsFollowed(pins, shown, words(expected), VaultRows::DocumentIdRole) &&
                   removed.size() == removals && inserted.size() == insertions;
        };
        QVERIFY(step([&] { screen.setFilter(VaultRows::Kind::Uploads); }, "u1 u2 u3", 2, 0));
        QVERIFY(step([&] { screen.setMatterFilter(QStringLiteral("m1")); }, "u1 u3", 1, 0));
        QVERIFY(step([&] { screen.setFilter(VaultRows::Kind::All); }, "u1 a2 u3", 0, 1));
        QVERIFY(step([&] { screen.setSearch(QStringLiteral("of u")); }, "u1 u3", 1, 0));
        QVERIFY(step([&] { screen.setMatterFilter(QString()); }, "u1 u2 u3", 0, 1));
        QVERIFY(step([&] { screen.setSearch(QString()); }, "u1 a1 u2 a2 u3", 0, 2));
        QCOMPARE(resets.size(), 0);
    }

    // Whatever the vault's list goes through (new, deleted, moved and renamed
    // documents, many at once), the filtered rows are the documents the filter
    // lets through, in the vault's order, reached by row edits alone. A fixed
    // seed: a failing run fails again.
    void rowsFollowAnyEdit_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("search");
        QTest::newRow("every document") << int(VaultRows::Kind::All) << QString();
        QTest::newRow("uploads titled Bail") << int(VaultRows::Kind::Uploads) << QStringLiteral("bail");
        QTest::newRow("artifacts") << int(VaultRows::Kind::Artifacts) << QString();
    }
    void rowsFollowAnyEdit()
    {
        QFETCH(int, kind);
        QFETCH(QString, search);
        QRandomGenerator random(46);
        const auto shuffled = [&random] {
            QList<VaultDocument> list;
            for (int i = 0; i < 40; ++i) {
                if (random.bounded(3) == 0)
                    continue;
                const QString id = (i % 3 == 0 ? QStringLiteral("a") : QStringLiteral("u")) + QString::number(i);
                list.append(doc(id, (random.bounded(2) ? QStringLiteral("Bail plea ") : QStringLiteral("Lease ")) + id,
                                i % 3 == 0 ? VaultDocument::Source::artifact : VaultDocument::Source::upload));
            }
            // A few runs moved elsewhere.
            for (int moves = random.bounded(4); moves > 0 && list.size() > 2; --moves)
                list.move(random.bounded(list.size()), random.bounded(list.size()));
            return list;
        };
        VaultBrowser screen;
        screen.setVault(vault.get());
        QAbstractItemModelTester tester(screen.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        screen.setFilter(VaultRows::Kind(kind));
        screen.setSearch(search);
        QSignalSpy resets(screen.rows(), &QAbstractItemModel::modelReset);
        auto *list = dynamic_cast<KeyedListModel<VaultDocument> *>(vault->documentModel());
        QVERIFY(list);
        for (int round = 0; round < 60; ++round) {
            vault->setDocuments(shuffled());
            // One row moved either way, as an edit of the list itself.
            if (list->size() > 1)
                list->move(random.bounded(list->size()), random.bounded(list->size()));
            QStringList expected;
            for (const VaultDocument &d : vault->documents())
                if ((kind == int(VaultRows::Kind::All) ||
                     (kind == int(VaultRows::Kind::Uploads)) == (d.source == VaultDocument::Source::upload)) &&
                    d.title.contains(search, Qt::CaseInsensitive))
                    expected.append(d.id);
            QCOMPARE(repeatedids::idsOf(*screen.rows(), VaultRows::DocumentIdRole), expected);
        }
        QCOMPARE(resets.size(), 0);
    }

    // Rows outlive the vault they filter: none once it is gone, and a new one
    // fills them; letting go of the vault (no vault) leaves none, quietly.
    void rowsOutliveTheirVault()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QObject::connect")));
        auto gone = std::make_unique<VaultStore>(&server->api);
        gone->setDocuments(docs("u1 a1 u2"));
        VaultBrowser screen;
        screen.setVault(gone.get());
        QAbstractItemModelTester tester(screen.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        screen.setFilter(VaultRows::Kind::Uploads);
        QCOMPARE(screen.rows()->rowCount(), 2);
        gone.reset();
        QCOMPARE(screen.rows()->rowCount(), 0);
        QCOMPARE(screen.rows()->documentAt(0), nullptr);
        vault->setDocuments(docs("u3 a2 u4 u5"));
        screen.setVault(vault.get());
        QCOMPARE(repeatedids::idsOf(*screen.rows(), VaultRows::DocumentIdRole), words("u3 u4 u5"));
        screen.setVault(nullptr);
        QCOMPARE(screen.rows()->rowCount(), 0);
        vault->setDocuments(docs("u6"));  // the vault let go of no longer reaches the rows
        QCOMPARE(screen.rows()->rowCount(), 0);
    }

    // The vault takes a list with repeated ids in: the first row with an id
    // wins (its title shows), one log line says how many went, and the
    // vault's model and the screen's rows change by row edits only.
    void repeatedIds_data() { repeatedids::addCases(); }
    void repeatedIds()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QStringList, expected);
        QFETCH(int, dropped);
        // Each row's title says where it stood in the list, so the winner shows.
        const auto serve = [&](const QStringList &ids) {
            QJsonArray files;
            for (qsizetype i = 0; i < ids.size(); ++i)
                files.append(QJsonObject{{"id", ids[i]},
                                         {"title", repeatedids::titleAt(ids, i)},
                                         {"file_name", "f.pdf"},
                                         {"created_at", "2025-03-07T10:00:00Z"}});
            serveFiles(QJsonDocument(QJsonObject{{"files", files}}).toJson(QJsonDocument::Compact));
        };
        VaultBrowser screen;
        screen.setVault(vault.get());
        using Mode = QAbstractItemModelTester::FailureReportingMode;
        QAbstractItemModelTester storeTester(vault->documentModel(), Mode::QtTest);
        QAbstractItemModelTester rowsTester(screen.rows(), Mode::QtTest);
        serve(before);
        QCoro::waitFor(vault->refresh());
        const QList<QPersistentModelIndex> pins = repeatedids::pinRows(*screen.rows());
        const QStringList pinned = repeatedids::idsOf(*screen.rows(), VaultRows::DocumentIdRole);
        QSignalSpy storeResets(vault->documentModel(), &QAbstractItemModel::modelReset);
        QSignalSpy rowResets(screen.rows(), &QAbstractItemModel::modelReset);

        serve(after);
        LogCapture log({QByteArrayLiteral("app.corvanta.desktop.lists")});
        QCoro::waitFor(vault->refresh());
        QCOMPARE(log.lines().size(), dropped > 0 ? 1 : 0);
        if (dropped > 0)
            QVERIFY2(log.lines().first().contains(QString::number(dropped)), qPrintable(log.lines().first()));
        const QStringList titles = repeatedids::expectedTitles(expected, after);
        QStringList storeTitles;
        for (const VaultDocument &d : vault->documents())
            storeTitles.append(d.title);
        QCOMPARE(storeTitles, titles);
        QCOMPARE(repeatedids::idsOf(*screen.rows(), VaultRows::DocumentIdRole), expected);
        QCOMPARE(repeatedids::idsOf(*screen.rows(), VaultRows::TitleRole), titles);
        QVERIFY(repeatedids::pinsFollowed(pins, pinned, expected, VaultRows::DocumentIdRole));
        QCOMPARE(storeResets.size(), 0);
        QCOMPARE(rowResets.size(), 0);
    }

    void content_data()
    {
        QTest::addColumn<int>("filtered");
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("documents");
        QTest::addColumn<int>("expected");
        QTest::newRow("list") << 2 << "x" << 5 << int(VaultBrowser::Content::List);
        QTest::newRow("search empty, even with no documents")
            << 0 << "x" << 0 << int(VaultBrowser::Content::SearchEmpty);
        QTest::newRow("filters removed everything") << 0 << " " << 3 << int(VaultBrowser::Content::NoMatches);
        QTest::newRow("nothing yet") << 0 << "" << 0 << int(VaultBrowser::Content::NoDocuments);
    }
    void content()
    {
        QFETCH(int, filtered);
        QFETCH(QString, search);
        QFETCH(int, documents);
        QFETCH(int, expected);
        QCOMPARE(int(VaultBrowser::contentFor(filtered, search, documents)), expected);
    }

    // The help under an empty list names the filters that emptied it and says
    // how to clear them; the button is named to match.
    void emptyDescription_data()
    {
        QTest::addColumn<int>("content");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("matter");  // the matter menu's label; empty for every matter
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("button");
        using C = VaultBrowser::Content;
        QTest::newRow("search alone") << int(C::SearchEmpty) << 0 << QString()
                                      << "Check the spelling or try a different search." << QString();
        QTest::newRow("search in uploads") << int(C::SearchEmpty) << 1 << QString()
                                           << "Only uploads were searched. Clear the filter to search every document."
                                           << "Clear filter";
        QTest::newRow("search in a matter")
            << int(C::SearchEmpty) << 0 << "Lease dispute"
            << "Only documents in \u201CLease dispute\u201D were searched. Clear the filter to search every document."
            << "Clear filter";
        QTest::newRow("search in a matter's artifacts")
            << int(C::SearchEmpty) << 2 << "Lease dispute"
            << "Only artifacts in \u201CLease dispute\u201D were searched. Clear the filters to search every "
               "document."
            << "Clear filters";
        QTest::newRow("no artifacts in a matter")
            << int(C::NoMatches) << 2 << "Lease dispute"
            << "There are no artifacts in \u201CLease dispute\u201D. Clear the filters to see every document."
            << "Clear filters";
        QTest::newRow("no uploads") << int(C::NoMatches) << 1 << QString()
                                    << "There are no uploads. Clear the filter to see every document."
                                    << "Clear filter";
        QTest::newRow("nothing yet") << int(C::NoDocuments) << 0 << QString()
                                     << "Attach a document in chat \u2014 Varo reads it and it'll appear here."
                                     << QString();
    }
    void emptyDescription()
    {
        QFETCH(int, content);
        QFETCH(int, kind);
        QFETCH(QString, matter);
        QFETCH(QString, expected);
        QFETCH(QString, button);
        const auto label = matter.isEmpty() ? std::nullopt : std::optional(matter);
        QCOMPARE(VaultBrowser::emptyDescription(VaultBrowser::Content(content), VaultBrowser::Kind(kind), label),
                 expected);
        QCOMPARE(VaultBrowser::clearFiltersTitle(VaultBrowser::Kind(kind), label.has_value()), button);
    }

    // A search that finds nothing inside a matter's artifacts says so, and its
    // button clears both filters (the search stays) so the search covers every document.
    void emptySearchClearsTheFilters()
    {
        serveFiles(R"({"files":[]})");
        matters->setMatters({matter("m1", "Lease dispute")});
        QmlHarness harness;
        QVERIFY2(loadVault(harness), qPrintable(harness.errors()));
        // The documents once the screen's own refresh has come back.
        QTRY_VERIFY(!server->requestsTo("/api/vault/files").isEmpty() && !vault->isLoading());
        vault->setDocuments(kDocs);
        harness.settle();
        harness.click(harness.find("vault.filter.Artifacts"));
        harness.click(harness.find("vault.mattersFilter"));
        harness.settle();
        harness.click(harness.find("vault.mattersFilter.m1"));
        harness.settle();
        harness.click(harness.find("vault.search"));
        harness.type(QStringLiteral("lease"));
        harness.settle();
        QCOMPARE(harness.find("vault.empty.title")->property("text").toString(),
                 QStringLiteral("No results for \u201Clease\u201D"));
        QCOMPARE(harness.find("vault.empty.description")->property("text").toString(),
                 QStringLiteral("Only artifacts in \u201CLease dispute\u201D were searched. Clear the filters to "
                                "search every document."));
        QQuickItem *clear = harness.find("vault.empty.clearFilters");
        QVERIFY(clear && clear->isVisible());
        QCOMPARE(clear->property("text").toString(), QStringLiteral("Clear filters"));
        QVERIFY(!harness.screenshot(QStringLiteral("vault-search-empty-filtered")).isEmpty());
        harness.click(clear);
        harness.settle();
        QCOMPARE(harness.find("vault.search")->property("text").toString(), QStringLiteral("lease"));
        QTRY_VERIFY(harness.find("vault.doc.u2"));  // "Lease deed", an unfiled upload
        auto *screen = harness.root()->findChild<VaultBrowser *>();
        QVERIFY(screen);
        QCOMPARE(screen->filter(), VaultRows::Kind::All);
        QCOMPARE(screen->matterFilter(), QString());
    }

    void matterLabel_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << QString() << "x"
                              << "All Matters";
        QTest::newRow("28 whole") << "m1" << QString(28, u'a') << QString(28, u'a');
        QTest::newRow("29 cut") << "m1" << QString(29, u'b') << QString(26, u'b') + QStringLiteral("\u2026");
        QTest::newRow("gone") << "m9"
                              << "x"
                              << "Matter";
        // User-perceived characters: a letter with a combining mark counts once.
        QTest::newRow("29 with marks cut") << "m1" << QStringLiteral("\u0915\u093F").repeated(29)
                                           << QStringLiteral("\u0915\u093F").repeated(26) + QStringLiteral("\u2026");
        QTest::newRow("28 with marks whole")
            << "m1" << QStringLiteral("\u0915\u093F").repeated(28) << QStringLiteral("\u0915\u093F").repeated(28);
    }
    void matterLabel()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, title);
        QFETCH(QString, expected);
        const auto id = chosen.isEmpty() ? std::nullopt : std::optional(chosen);
        QCOMPARE(VaultBrowser::matterFilterLabel(id, {matter("m1", title)}), expected);
    }

    void kindLabel_data()
    {
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pdf") << "application/pdf"
                             << "x"
                             << "PDF";
        QTest::newRow("PDF capitals") << "APPLICATION/PDF"
                                      << "x"
                                      << "PDF";
        QTest::newRow("markdown") << "text/markdown"
                                  << "x"
                                  << "MD";
        QTest::newRow("csv") << "text/csv"
                             << "x"
                             << "TXT";
        QTest::newRow("plain") << "text/plain"
                               << "x"
                               << "TXT";
        QTest::newRow("docx") << "application/vnd.openxmlformats-officedocument.wordprocessingml.document"
                              << "x"
                              << "DOC";
        QTest::newRow("xlsx") << "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"
                              << "x"
                              << "XLS";
        QTest::newRow("notes.markdown") << QString() << "notes.markdown"
                                        << "MD";
        QTest::newRow("last extension") << QString() << "report.final.docx"
                                        << "DOC";
        QTest::newRow("png") << "image/png"
                             << "scan.png"
                             << "PNG";
        QTest::newRow("jpeg") << "image/jpeg"
                              << "photo.jpeg"
                              << "JPE";
        QTest::newRow("gz") << QString() << "archive.gz"
                            << "GZ";
        QTest::newRow("no extension") << QString() << "README"
                                      << "DOC";
        // Service text: whole characters only, and nothing invisible or
        // reordering in the tile.
        QTest::newRow("emoji kept whole")
            << QString() << QStringLiteral("brief.a\U0001F4C4\U0001F4C4") << QStringLiteral("A\U0001F4C4\U0001F4C4");
        QTest::newRow("control characters dropped") << QString() << QStringLiteral("deed.\nx\u0000ls\u0007") << "XLS";
        QTest::newRow("bidi override dropped") << QString() << QStringLiteral("scan.\u202Egpj") << "GPJ";
        QTest::newRow("only invisible") << QString() << QStringLiteral("notes.\u200B\u2028") << "DOC";
    }
    void kindLabel()
    {
        QFETCH(QString, mime);
        QFETCH(QString, fileName);
        QFETCH(QString, expected);
        QCOMPARE(VaultBrowser::kindLabel(mime.isEmpty() ? std::nullopt : std::optional(mime), fileName), expected);
    }

    void status_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tone");
        QTest::newRow("ready") << "ready"
                               << "Ready"
                               << "success";
        QTest::newRow("processing") << "processing"
                                    << "Processing"
                                    << "accent";
        QTest::newRow("error") << "error"
                               << "Error"
                               << "danger";
        QTest::newRow("Ready is not ready") << "Ready"
                                            << "Ready"
                                            << "neutral";
        QTest::newRow("queued") << "queued"
                                << "Queued"
                                << "neutral";
        QTest::newRow("words") << "needs  OCR review"
                               << "Needs  Ocr Review"
                               << "neutral";
        QTest::newRow("empty") << ""
                               << ""
                               << "neutral";
    }
    void status()
    {
        QFETCH(QString, status);
        QFETCH(QString, text);
        QFETCH(QString, tone);
        QCOMPARE(VaultBrowser::statusPill(status), (VaultPill{text, tone}));
    }

    // The date in the system's time zone (India here), English month names.
    void dates_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("expected");
        QTest::newRow("next day in India") << QDateTime(QDate(2025, 3, 6), QTime(20, 0), Qt::UTC) << "7 Mar 2025";
        QTest::newRow("same day") << QDateTime(QDate(2025, 3, 6), QTime(10, 0), Qt::UTC) << "6 Mar 2025";
        QTest::newRow("September") << QDateTime(QDate(2024, 9, 15), QTime(10, 0), Qt::UTC) << "15 Sep 2024";
        QTest::newRow("invalid") << QDateTime() << "";
    }
    void dates()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QString, expected);
        QCOMPARE(VaultBrowser::dateText(moment), expected);
    }

    // ---- the screen

    void screens_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << QStringLiteral("light");
        QTest::newRow("dark") << QStringLiteral("dark");
    }
    void screens()
    {
        QFETCH(QString, appearance);
        Palette::instance()->setAppearance(appearance);
        // The start-up refresh fails: the banner shows, the list stays.
        serveFiles(R"({"detail":"The vault is being reindexed"})", 503);
        vault->setDocuments(shelf());
        matters->setMatters({matter("m1", "Sharma v. State of Maharashtra: anticipatory bail")});
        QmlHarness harness;
        QVERIFY2(loadVault(harness), qPrintable(harness.errors()));
        QTRY_VERIFY(harness.find("errorBanner.message") && harness.find("errorBanner.message")->isVisible());
        QTRY_VERIFY(bannerArrived(harness));
        QVERIFY(harness.find("screen.vault"));
        QVERIFY(harness.find("vault.doc.a1"));
        // A download-only document says why, on the row and to the screen reader.
        const QString htmlReason = QStringLiteral(
            ".html files can't be opened from the vault, to keep your computer safe. Download it instead.");
        QCOMPARE(harness.find("vault.doc.u3")->property("downloadOnlyReason").toString(), htmlReason);
        QVERIFY(!harness.find("vault.doc.u3.preview")->isEnabled());
        QCOMPARE(harness.find("vault.doc.u1")->property("downloadOnlyReason").toString(), QString());
        QVERIFY(harness.find("vault.doc.u1.preview")->isEnabled());
        // Each row and each of its buttons is named for the screen reader.
        const struct {
            const char *item;
            QAccessible::Role role;
            QString name;
            QString description;
        } named[] = {
            {"vault.doc.u1", QAccessible::ListItem, QStringLiteral("Lease deed — Jayanagar property"),
             QStringLiteral("DOC, 7 Mar 2025, Ready, Upload")},
            {"vault.doc.u3", QAccessible::ListItem, QStringLiteral("Evidence index"),
             QStringLiteral("TXT, 7 Mar 2025, Processing, Upload. ") + htmlReason},
            {"vault.doc.u1.preview", QAccessible::Button,
             QStringLiteral("Preview \u201CLease deed — Jayanagar property\u201D"), QString()},
            {"vault.doc.a1.download", QAccessible::Button,
             QStringLiteral("Download \u201CDraft reply to show-cause notice under Section 74\u201D"), QString()},
            {"vault.doc.u2.delete", QAccessible::Button,
             QStringLiteral("Delete \u201CFIR No. 217 of 2024 (scan)\u201D"), QString()},
        };
        for (const auto &expected : named) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(harness.find(expected.item));
            QVERIFY2(face, expected.item);
            QCOMPARE(face->role(), expected.role);
            QCOMPARE(face->text(QAccessible::Name), expected.name);
            QCOMPARE(face->text(QAccessible::Description), expected.description);
        }
        QVERIFY(!harness.screenshot("vault-list-banner-" + appearance).isEmpty());

        // Dismiss; then the Artifacts segment with a matter chosen: nothing left, "No matches".
        harness.click(harness.find("errorBanner.dismiss"));
        QCOMPARE(vault->lastError(), std::nullopt);
        harness.click(harness.find("vault.filter.Artifacts"));
        QVERIFY(harness.find("vault.doc.a1"));
        harness.click(harness.find("vault.mattersFilter"));
        harness.settle();
        harness.click(harness.find("vault.mattersFilter.m1"));
        harness.settle();
        QCOMPARE(harness.find("vault.empty.title")->property("text").toString(), QStringLiteral("No matches"));
        QVERIFY(!harness.screenshot("vault-no-matches-" + appearance).isEmpty());

        // A search that matches nothing.
        harness.click(harness.find("vault.search"));
        harness.type(QStringLiteral("writ"));
        QCOMPARE(harness.find("vault.empty.title")->property("text").toString(),
                 QStringLiteral("No results for \u201Cwrit\u201D"));

        // Nothing at all.
        vault->setDocuments({});
        for (int i = 0; i < 4; ++i)
            harness.key(Qt::Key_Backspace);
        harness.settle();
        QCOMPARE(harness.find("vault.empty.title")->property("text").toString(), QStringLiteral("No documents yet"));
        QVERIFY(!harness.screenshot("vault-empty-" + appearance).isEmpty());
    }

    // A vault that could not load says so, with the failure's sentence and
    // Retry, never "No documents yet"; a failed reload keeps the rows it had.
    // Retry then shows what the service holds.
    void listThatCouldNotLoad_data()
    {
        QTest::addColumn<int>("before");  // documents listed before: -1 none ever came
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shows");  // "failed", "rows" or "empty"
        const QByteArray down = R"({"detail":"The vault is being reindexed"})";
        QTest::newRow("first load, service down") << -1 << "" << 503 << down << "failed";
        QTest::newRow("first load, refused")
            << -1 << "" << 500 << QByteArray(R"({"error":"internal","message":"Something broke"})") << "failed";
        QTest::newRow("first load, not a list") << -1 << "" << 200 << QByteArray("<html>oops</html>") << "failed";
        QTest::newRow("first load fails under a search") << -1 << "writ" << 503 << down << "failed";
        QTest::newRow("reload of an empty vault fails") << 0 << "" << 503 << down << "failed";
        QTest::newRow("reload of a vault with rows fails") << 3 << "" << 503 << down << "rows";
        QTest::newRow("first load, empty") << -1 << "" << 200 << QByteArray(R"({"files":[]})") << "empty";
    }
    void listThatCouldNotLoad()
    {
        QFETCH(int, before);
        QFETCH(QString, search);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shows);
        serveFiles(body, status);
        if (before >= 0)
            vault->setDocuments(deeds(before));
        QmlHarness harness;
        QVERIFY2(loadVault(harness), qPrintable(harness.errors()));
        if (!search.isEmpty()) {
            harness.click(harness.find("vault.search"));
            harness.type(search);
        }
        QTRY_VERIFY(!server->requestsTo(QStringLiteral("/api/vault/files")).isEmpty() && !vault->isLoading());
        harness.settle();
        const auto shown = [&](const char *name) {
            QQuickItem *item = harness.find(QString::fromLatin1(name));
            return item && item->isVisible();
        };
        const QString tag = QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'-').remove(u',');
        QVERIFY(!harness.screenshot(QStringLiteral("vault-") + tag).isEmpty());

        if (shows == u"empty") {
            QVERIFY(!shown("vault.loadFailed"));
            QCOMPARE(harness.find("vault.empty.title")->property("text").toString(),
                     QStringLiteral("No documents yet"));
            return;
        }
        if (shows == u"rows") {
            QVERIFY(!shown("vault.loadFailed"));
            QVERIFY(!shown("vault.empty"));
            QVERIFY(shown("vault.doc.d0"));
            QTRY_VERIFY(shown("errorBanner.message"));
            return;
        }
        // Failed: no empty state; the banner's sentence in the screen's body.
        QVERIFY(!harness.find("vault.empty"));
        QVERIFY(shown("vault.loadFailed"));
        QQuickItem *failure = harness.find("vault.loadFailed");
        const QString sentence = failure->property("text").toString();
        QVERIFY(!sentence.isEmpty());
        QCOMPARE(sentence, vault->lastErrorText());
        QVERIFY2(!sentence.contains(u'{') && !sentence.contains(u'<'), qPrintable(sentence));
        QCOMPARE(failure->property("heading").toString(), QStringLiteral("Couldn't load your documents."));
        // Dismissing the banner does not make the list empty.
        QTRY_VERIFY(bannerArrived(harness));
        harness.click(harness.find("errorBanner.dismiss"));
        harness.settle();
        QCOMPARE(vault->lastError(), std::nullopt);
        QVERIFY(!harness.find("vault.empty"));
        QVERIFY(shown("vault.loadFailed"));

        // Retry brings the six documents the service holds.
        QJsonArray files;
        for (int i = 0; i < 6; ++i)
            files.append(QJsonObject{{"id", QStringLiteral("r%1").arg(i)},
                                     {"title", QStringLiteral("Writ %1").arg(i)},
                                     {"file_name", "f.pdf"},
                                     {"created_at", "2025-03-07T10:00:00Z"}});
        serveFiles(QJsonDocument(QJsonObject{{"files", files}}).toJson(QJsonDocument::Compact));
        harness.click(harness.find("vault.loadFailed.retry"));
        QTRY_COMPARE(vault->documents().size(), 6);
        harness.settle();
        QVERIFY(!harness.find("vault.loadFailed"));
        QTRY_VERIFY(shown("vault.doc.r0"));
    }

    // Rows made while the list is too narrow to hold them are laid out once it
    // is wide enough, and look as rows made at that width do.
    void rowsLaidOutOnceTheListHasRoom()
    {
        vault->setDocuments(shelf());
        // Laid out, the row with a note is the taller; the picture of the rows shows them.
        const auto rowsOf = [&](QmlHarness &harness) {
            QQuickItem *first = harness.find("vault.doc.a1");
            QQuickItem *last = harness.find("vault.doc.u3");
            if (!first || !last || last->height() <= first->height())
                return QImage();
            const QRectF rows =
                first->mapRectToScene(first->boundingRect()).united(last->mapRectToScene(last->boundingRect()));
            return harness.window()->grabWindow().copy(rows.toAlignedRect());
        };
        // Pictures are taken once the screen is still: the error banner (the
        // server has no vault here) has slid in, moving the list down, and
        // every image has come.
        const auto bannerIn = [](QmlHarness &harness) {
            QQuickItem *banner = harness.find("vault.errorBanner");
            QQuickItem *strip = harness.find("errorBanner");
            return banner && strip && qFuzzyCompare(banner->height(), strip->height() + 8) &&
                   qFuzzyCompare(strip->y(), 8) && qFuzzyCompare(strip->opacity(), 1);
        };
        const auto imagesLoading = [](QmlHarness &harness) {
            const QList<QQuickItem *> items = harness.window()->contentItem()->findChildren<QQuickItem *>();
            return int(std::count_if(items.begin(), items.end(), [](const QQuickItem *item) {
                return item->inherits("QQuickImageBase") && item->property("status").toInt() == 2;  // Image.Loading
            }));
        };
        QmlHarness wide;
        QVERIFY2(loadVault(wide), qPrintable(wide.errors()));
        QTRY_VERIFY(bannerIn(wide));
        QTRY_VERIFY(!rowsOf(wide).isNull());
        QTRY_COMPARE(imagesLoading(wide), 0);
        const QImage expected = rowsOf(wide);
        QVERIFY(!expected.isNull());

        QmlHarness narrow;
        QVERIFY2(loadVault(narrow, QSize(40, 560)), qPrintable(narrow.errors()));
        narrow.root()->setWidth(1000);
        narrow.window()->resize(1000, 560);
        QTRY_VERIFY(bannerIn(narrow));
        QTRY_COMPARE(imagesLoading(narrow), 0);
        QTRY_COMPARE(rowsOf(narrow), expected);
    }

    // Tab walks the screen as the eye reads it: the search, the filters, then
    // each row's buttons, row by row (a preview the row does not offer is no
    // stop), and back to the search. Every button names its document, and a
    // row below the visible part scrolls into view as its button takes the focus.
    void keyboardWalk_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("stops");
        const QStringList header{
            "vault.filter.All | CheckBox | All",
            "vault.filter.Uploads | CheckBox | Uploads",
            "vault.filter.Artifacts | CheckBox | Artifacts",
            "vault.mattersFilter | Button | Matter: All Matters",
        };
        const QString search = QStringLiteral("vault.search | EditableText | Search documents");
        const QStringList everything =
            header + rowStops("a1", "Draft reply to show-cause notice under Section 74") +
            rowStops("u1", "Lease deed \u2014 Jayanagar property") + rowStops("u2", "FIR No. 217 of 2024 (scan)") +
            rowStops("u3", "Evidence index", false) + rowStops("a2", "Bail application \u2014 Sessions Court") +
            rowStops("u4", "Sale deed \u2014 Whitefield plot") + QStringList{search};
        QTest::newRow("tall, light") << "light" << QSize(1000, 900) << QString() << everything;
        QTest::newRow("short, light") << "light" << QSize(1000, 400) << QString() << everything;
        QTest::newRow("short, dark") << "dark" << QSize(1000, 400) << QString() << everything;
        QTest::newRow("searched") << "light" << QSize(1000, 400) << "deed"
                                  << header + rowStops("u1", "Lease deed \u2014 Jayanagar property") +
                                         rowStops("u4", "Sale deed \u2014 Whitefield plot") + QStringList{search};
    }
    void keyboardWalk()
    {
        QFETCH(QString, appearance);
        QFETCH(QSize, size);
        QFETCH(QString, search);
        QFETCH(QStringList, stops);
        Palette::instance()->setAppearance(appearance);
        serveFiles(R"({"detail":"unavailable"})", 503);
        vault->setDocuments(shelf() + QList{doc("a2", "Bail application \u2014 Sessions Court", Up::Source::artifact),
                                            doc("u4", "Sale deed \u2014 Whitefield plot", Up::Source::upload)});
        QmlHarness harness;
        QVERIFY2(loadVault(harness, size), qPrintable(harness.errors()));
        QTRY_VERIFY(vault->lastError().has_value());
        vault->clearLastError();
        harness.click(harness.find("vault.search"));
        harness.type(search);
        QTRY_VERIFY(!harness.find(QStringLiteral("errorBanner")));  // the banner has slid away

        QCOMPARE(unnamedControls(harness.window()), QStringList());  // every control has a name
        QStringList walked;
        for (qsizetype i = 0; i < stops.size(); ++i) {
            walked += harness.tabWalk(1);
            QVERIFY2(insideVisiblePart(harness.window()->activeFocusItem()), qPrintable(walked.last()));
            if (walked.last().startsWith(u"vault.doc.a2.download") && size.height() < 500)
                QVERIFY(!harness.screenshot("vault-focus-row-" + appearance).isEmpty());
        }
        QCOMPARE(walked, stops);
        // Shift+Tab walks back the same stops.
        walked.clear();
        for (qsizetype i = 0; i < stops.size(); ++i) {
            walked.prepend(harness.tabWalk(1, true).first());
            QVERIFY2(insideVisiblePart(harness.window()->activeFocusItem()), qPrintable(walked.first()));
        }
        walked.move(0, walked.size() - 1);
        QCOMPARE(walked, stops);
    }

    // Download to a fresh home: the dialog starts in a folder that exists and
    // says Save; a failure names the file, and Retry asks again instead of
    // reloading the list.
    void downloadToAFreshHome()
    {
        const QDir home = QDir::home();
        QVERIFY(home.mkpath(QStringLiteral(".")));
        QDir(home.filePath(QStringLiteral("Downloads"))).removeRecursively();
        serveFiles(R"({"files":[{"id":"d1","title":"Bail order","mime_type":"application/pdf",)"
                   R"("original_filename":"bail.pdf","created_at":"2025-03-06T20:00:00Z"}]})");
        server->route("GET", "/api/vault/files/:id/content", [](const standin::Request &) {
            return standin::Reply::json(QByteArray(R"({"detail":"gone"})"), 404);
        });
        QmlHarness harness;
        QVERIFY2(loadVault(harness), qPrintable(harness.errors()));
        QTRY_VERIFY(harness.find("vault.doc.d1"));
        auto *chooser = harness.root()->findChild<DialogSaveChooser *>();
        QVERIFY(chooser);
        // The dialog is made when a download first asks for it.
        QVERIFY(!harness.root()->findChild<QObject *>(QStringLiteral("vault.saveDialog")));
        const qsizetype listLoads = server->requestsTo("/api/vault/files").size();

        QSignalSpy asked(chooser, &DialogSaveChooser::chooseRequested);
        QQuickItem *download = harness.find("vault.doc.d1.download");
        QTest::mouseMove(harness.window(), download->mapToScene(QPointF(4, 4)).toPoint());
        QTRY_COMPARE(shownToolTip(harness.window()), QStringLiteral("Download “Bail order”"));
        harness.click(download);
        QTRY_COMPARE(asked.count(), 1);
        // The tip under the pointer does not stay over the dialog.
        QTRY_COMPARE(shownToolTip(harness.window()), QString());
        QObject *dialog = harness.root()->findChild<QObject *>(QStringLiteral("vault.saveDialog"));
        QVERIFY(dialog);
        // The dialog opens in the home folder (there is no Downloads folder), ready to save the name.
        const QString folder = dialog->property("currentFolder").toUrl().toLocalFile();
        QCOMPARE(QFileInfo(folder).canonicalFilePath(), home.canonicalPath());
        QCOMPARE(dialog->property("acceptLabel").toString(), QStringLiteral("Save"));
        QCOMPARE(dialog->property("selectedFile").toUrl().fileName(), QStringLiteral("Bail order.pdf"));
        harness.settle();
        QVERIFY(!harness.screenshot("vault-save-dialog").isEmpty());

        // Offscreen there is no dialog window to press: its answer comes as it would.
        QVERIFY(QMetaObject::invokeMethod(dialog, "accepted"));
        QTRY_VERIFY(vault->lastError().has_value());

        // Retry: the dialog again, and this time the document arrives.
        server->route("GET", "/api/vault/files/:id/content", [](const standin::Request &) {
            return standin::Reply::raw("%PDF-1.4 order", "application/pdf");
        });
        QTRY_VERIFY(bannerArrived(harness));
        QVERIFY(!harness.screenshot("vault-save-failed").isEmpty());
        harness.click(harness.find("errorBanner.retry"));
        QTRY_COMPARE(asked.count(), 2);
        QVERIFY(QMetaObject::invokeMethod(dialog, "accepted"));
        const QString saved = home.filePath(QStringLiteral("Bail order.pdf"));
        QTRY_VERIFY2(QFile::exists(saved), qPrintable(vault->lastError().value_or(QString())));
        QCOMPARE(vault->lastError(), std::nullopt);
        QCOMPARE(server->requestsTo("/api/vault/files").size(), listLoads);
        QFile::remove(saved);

        // Again, with another name typed into the dialog's own field and Return.
        harness.click(download);
        QTRY_COMPARE(asked.count(), 3);
        QQuickItem *field = nullptr;
        QTRY_VERIFY((field = findItem(harness.window()->contentItem(), QStringLiteral("fileNameTextField"))) &&
                    field->isVisible());
        // Clicked once the dialog has opened, not while it fades in.
        const auto dialogOpened = [&harness] {
            const QObjectList children = harness.window()->children();
            return std::any_of(children.begin(), children.end(), [](QObject *child) {
                return child->inherits("QQuickFileDialogImpl") && child->property("opened").toBool();
            });
        };
        QTRY_VERIFY(dialogOpened());
        harness.settle();
        harness.click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        harness.key(Qt::Key_A, Qt::ControlModifier);
        harness.type(QStringLiteral("Bail order for the file.pdf"));
        harness.key(Qt::Key_Return);
        const QString typed = home.filePath(QStringLiteral("Bail order for the file.pdf"));
        QTRY_VERIFY2(QFile::exists(typed), qPrintable(vault->lastError().value_or(QString())));
        QFile::remove(typed);
    }

    // Saving a document over a file of the same name asks first: Escape keeps
    // the file and goes back to the name, Replace writes the document there.
    void downloadAsksBeforeReplacing()
    {
        const QDir home = QDir::home();
        QDir(home.filePath(QStringLiteral("Downloads"))).removeRecursively();
        const QString existing = home.filePath(QStringLiteral("Bail order.pdf"));
        {
            QFile file(existing);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("%PDF-1.4 the client's signed copy");
        }
        serveFiles(R"({"files":[{"id":"d1","title":"Bail order","mime_type":"application/pdf",)"
                   R"("original_filename":"bail.pdf","created_at":"2025-03-06T20:00:00Z"}]})");
        server->route("GET", "/api/vault/files/:id/content", [](const standin::Request &) {
            return standin::Reply::raw("%PDF-1.4 order", "application/pdf");
        });
        QmlHarness harness;
        QVERIFY2(loadVault(harness), qPrintable(harness.errors()));
        QTRY_VERIFY(harness.find("vault.doc.d1"));
        harness.click(harness.find("vault.doc.d1.download"));
        QQuickItem *field = nullptr;
        QTRY_VERIFY((field = findItem(harness.window()->contentItem(), QStringLiteral("fileNameTextField"))) &&
                    field->isVisible());
        QTRY_VERIFY(field->hasActiveFocus());
        QCOMPARE(field->property("selectedText").toString(), QStringLiteral("Bail order.pdf"));

        harness.key(Qt::Key_Return);
        QQuickItem *title = nullptr;
        QTRY_VERIFY((title = findItem(harness.window()->contentItem(), "vault.saveDialog.replace.title")) &&
                    title->isVisible());
        QCOMPARE(title->property("text").toString(), QStringLiteral("“Bail order.pdf” already exists. Replace it?"));
        QVERIFY(!harness.screenshot(QStringLiteral("vault-replace-question")).isEmpty());
        harness.key(Qt::Key_Escape);
        QTRY_VERIFY(!title->isVisible());
        QTRY_VERIFY(field->hasActiveFocus());
        QVERIFY(field->isVisible());
        QVERIFY(harness.settle());
        QCOMPARE(server->requestsTo("/api/vault/files/d1/content").size(), 0);

        harness.key(Qt::Key_Return);
        QTRY_VERIFY(title->isVisible());
        harness.click(findItem(harness.window()->contentItem(), "vault.saveDialog.replace.replace"));
        const auto saved = [&existing] {
            QFile file(existing);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        QTRY_COMPARE(saved(), QByteArray("%PDF-1.4 order"));
        QCOMPARE(vault->lastError(), std::nullopt);
        QVERIFY(!field->isVisible());
        QFile::remove(existing);
    }

    // A PDF's preview, opened from its row's button by keys: one Escape closes
    // it (the sheet goes with the preview), and the focus is back on the
    // button; Done does the same. Showing the document posts no event to a
    // missing object (Qt 6.4's PDF document did, on every first source).
    void previewClosesAtOnce_data()
    {
        QTest::addColumn<bool>("byDone");
        QTest::newRow("Escape") << false;
        QTest::newRow("Done") << true;
    }
    void previewClosesAtOnce()
    {
        QFETCH(bool, byDone);
        serveFiles(R"({"files":[]})", 503);
        // A real one-page PDF.
        QByteArray bytes;
        {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QPdfWriter writer(&buffer);
            QPainter painter(&writer);
            painter.drawText(QPointF(200, 400), QStringLiteral("Bail order"));
        }
        QVERIFY(bytes.startsWith("%PDF"));
        server->route("GET", "/api/vault/files/:id/content",
                      [bytes](const standin::Request &) { return standin::Reply::raw(bytes, "application/pdf"); });
        vault->setDocuments({doc("d1", "Bail order", Up::Source::upload)});
        QmlHarness harness;
        QVERIFY2(loadVault(harness), qPrintable(harness.errors()));
        QTRY_VERIFY(vault->lastError().has_value());
        vault->clearLastError();
        QQuickItem *button = harness.find("vault.doc.d1.preview");
        QVERIFY(button);
        button->forceActiveFocus(Qt::TabFocusReason);
        std::optional<LogCapture> log(std::in_place, QList<QByteArray>{});
        harness.key(Qt::Key_Space);
        QTRY_VERIFY(harness.find("vault.pdfPreview.done") && harness.find("vault.pdfPreview.done")->isVisible());
        QCOMPARE(vault->pdfPreviewTitle(), QStringLiteral("Bail order"));
        QTRY_VERIFY(harness.find("pdf.preview.pages"));
        harness.settle();
        const QStringList lines = log->lines();
        log.reset();
        QCOMPARE(lines.filter(QStringLiteral("postEvent")), QStringList());
        QVERIFY(!harness.screenshot("vault-pdf-preview").isEmpty());

        if (byDone)
            harness.click(harness.find("vault.pdfPreview.done"));
        else
            harness.key(Qt::Key_Escape);
        QTRY_COMPARE(vault->pdfPreviewTitle(), QString());
        harness.settle();
        QQuickItem *done = harness.find("vault.pdfPreview.done");
        QVERIFY2(!done || !done->isVisible(), "a sheet stays after its preview has gone");
        QTRY_VERIFY2(button->hasActiveFocus(), qPrintable(describeStop(harness.window()->activeFocusItem())));
        QVERIFY(!harness.screenshot(byDone ? "vault-pdf-preview-done" : "vault-pdf-preview-escaped").isEmpty());
    }

    // A long list reuses the rows that scroll out for the rows that scroll in:
    // Tab still walks every row's buttons in the list's order, each in view,
    // and a reused row names its new document.
    void keyboardWalkOverReusedRows()
    {
        serveFiles(R"({"detail":"unavailable"})", 503);
        vault->setDocuments(deeds(40));
        QmlHarness harness;
        QVERIFY2(loadVault(harness, QSize(1000, 400)), qPrintable(harness.errors()));
        QTRY_VERIFY(vault->lastError().has_value());
        vault->clearLastError();
        QTRY_VERIFY(!harness.find(QStringLiteral("errorBanner")));  // the banner has slid away
        QStringList stops;
        for (int i = 0; i < 40; ++i)
            stops += rowStops(QStringLiteral("d%1").arg(i), QStringLiteral("Deed %1").arg(i));
        harness.find("vault.doc.d0.preview")->forceActiveFocus(Qt::TabFocusReason);
        QStringList walked{describeStop(harness.window()->activeFocusItem())};
        while (walked.size() < stops.size()) {
            walked += harness.tabWalk(1);
            QVERIFY2(insideVisiblePart(harness.window()->activeFocusItem()), qPrintable(walked.last()));
        }
        QCOMPARE(walked, stops);
        // Shift+Tab walks back over the reused rows: the same stops, each
        // focused button's row wholly in view.
        QStringList back{describeStop(harness.window()->activeFocusItem())};
        while (back.size() < stops.size()) {
            back.prepend(harness.tabWalk(1, true).first());
            QQuickItem *focused = harness.window()->activeFocusItem();
            QVERIFY2(insideVisiblePart(focused), qPrintable(back.first()));
            // The row: the button's ancestor named "vault.doc.<id>".
            QQuickItem *row = focused ? focused->parentItem() : nullptr;
            while (row && !(row->objectName().startsWith(u"vault.doc.") && row->objectName().count(u'.') == 2))
                row = row->parentItem();
            QVERIFY2(row && insideVisiblePart(row), qPrintable(back.first()));
        }
        QCOMPARE(back, stops);
        // Fewer rows exist than the list holds: the ones on screen were reused.
        const auto *contentItem = harness.find("vault.list")->property("contentItem").value<QQuickItem *>();
        QVERIFY(contentItem && contentItem->childItems().size() < 30);
    }

    // The arrow keys pressed on a row's button leave the list where the
    // reader has scrolled it: it has no current row to move and scroll to.
    void arrowKeysOnARowKeepThePlace()
    {
        vault->setDocuments(deeds(40));
        QmlHarness harness;
        QVERIFY2(loadVault(harness, QSize(1000, 400)), qPrintable(harness.errors()));
        // The refresh (no files served) fails and its banner moves the list
        // down: scroll once it is in place, however slow the machine.
        QTRY_VERIFY(bannerArrived(harness));
        QQuickItem *list = harness.find("vault.list");
        QVERIFY(list);
        harness.scrollToEnd(list);
        QQuickItem *button = harness.find("vault.doc.d39.download");
        QVERIFY(button && insideVisiblePart(button));
        QCOMPARE(harness.arrowKeysMove(list, button), QString());
    }

    // A row scrolled out of the list while one of its buttons has the focus
    // hands the focus to the list: no other document's button takes it when
    // the row comes back for that document.
    void focusLeavesARowScrolledAway()
    {
        vault->setDocuments(deeds(40));
        QmlHarness harness;
        QVERIFY2(loadVault(harness, QSize(1000, 400)), qPrintable(harness.errors()));
        QQuickItem *list = harness.find("vault.list");
        QQuickItem *button = harness.find("vault.doc.d0.download");
        QVERIFY(list && button);
        button->forceActiveFocus(Qt::TabFocusReason);
        harness.scrollToEnd(list);
        QQuickItem *focused = harness.window()->activeFocusItem();
        QVERIFY(focused);
        QVERIFY2(focused == list, qPrintable(describeStop(focused)));
    }

    // Trash, then Cancel: nothing; Tab to the trash and Space, then Delete: one
    // request, the row goes once the service agrees.
    void deleteConfirmation()
    {
        serveFiles(R"({"files":[]})", 503);
        server->holdDelayedReplies(true);  // the service's yes comes when the test lets it
        server->route("DELETE", "/api/vault/files/:id",
                      [](const standin::Request &) { return standin::Reply::empty().after(1); });
        vault->setDocuments({doc("d1", "Bail order", Up::Source::upload)});
        QmlHarness harness;
        QVERIFY2(loadVault(harness), qPrintable(harness.errors()));
        QTRY_VERIFY(bannerArrived(harness));  // the failed refresh's banner, rows moved down under it
        harness.click(harness.find("vault.doc.d1.delete"));
        harness.settle();
        QVERIFY(harness.find("vault.confirm.cancel")->isVisible());
        QVERIFY(!harness.screenshot("vault-delete-confirm").isEmpty());
        testing::ReplyCounter replies(&server->api);
        harness.click(harness.find("vault.confirm.cancel"));
        QCOMPARE(replies.sent(), 0);  // no delete on its way
        QCOMPARE(server->requestsTo("/api/vault/files/d1").size(), 0);
        // By keys: Tab goes from Download to Delete, Space asks.
        harness.find("vault.doc.d1.download")->forceActiveFocus(Qt::TabFocusReason);
        harness.key(Qt::Key_Tab);
        QVERIFY(harness.find("vault.doc.d1.delete")->hasActiveFocus());
        harness.key(Qt::Key_Space);
        harness.settle();
        QVERIFY(harness.find("vault.confirm.delete")->isVisible());
        harness.click(harness.find("vault.confirm.delete"));
        QTRY_COMPARE(server->heldDelays().size(), 1);
        harness.settle();
        QVERIFY(harness.find("vault.doc.d1"));  // until the service answers
        QCOMPARE(server->requestsTo("/api/vault/files/d1").size(), 1);
        server->releaseHeld();
        QTRY_VERIFY(!harness.find("vault.doc.d1"));
    }

    // The title block sits under the error banner while it shows and moves up
    // with it as it slides away, frame by frame: it never first drops when the
    // error is cleared, and ends where a screen without an error has it.
    void titleFollowsTheLeavingBanner()
    {
        serveFiles(R"({"files":[]})", 503);
        vault->setDocuments({doc("d1", "Bail order", Up::Source::upload)});
        QmlHarness quiet;
        vault->clearLastError();
        QVERIFY2(loadVault(quiet), qPrintable(quiet.errors()));
        QTRY_VERIFY(vault->lastError().has_value());
        vault->clearLastError();
        QTRY_VERIFY(!quiet.find(QStringLiteral("errorBanner")));
        QVERIFY(quiet.settle());
        const qreal atRest = quiet.find("vault.search")->mapToScene({0, 0}).y();

        QmlHarness harness;
        QVERIFY2(loadVault(harness), qPrintable(harness.errors()));
        QTRY_VERIFY(bannerArrived(harness));
        const auto titleY = [&] { return harness.find("vault.search")->mapToScene({0, 0}).y(); };
        qreal was = titleY();
        QVERIFY2(was > atRest, qPrintable(QStringLiteral("%1 under the banner, %2 without").arg(was).arg(atRest)));
        vault->clearLastError();
        QList<qreal> path;
        while (harness.find(QStringLiteral("errorBanner")) && path.size() < 1000) {
            QVERIFY(harness.settle());
            const qreal now = titleY();
            path.append(now);
            QVERIFY2(now <= was, qPrintable(QStringLiteral("the title dropped from %1 to %2").arg(was).arg(now)));
            was = now;
        }
        QVERIFY(!harness.find(QStringLiteral("errorBanner")));
        harness.settle();
        QCOMPARE(titleY(), atRest);
    }
};

QTEST_MAIN(VaultViewTest)
#include "tst_vaultview.moc"
