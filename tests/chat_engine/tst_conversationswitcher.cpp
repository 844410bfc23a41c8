// The quick switcher's list: folding for comparison, matching on the title and
// the matter's title, the order of what matched, the highlighted part, the
// recent conversations for an empty query, and following the conversation list.
#include "conversationswitcher.h"
#include "sessionliststore.h"
#include "standinfixture.h"

#include <QAbstractItemModelTester>
#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

namespace {

// Builds a session from plain strings. An empty matter or last leaves that field as ChatSession
// initialises it, so a test can describe a conversation with no matter or no message yet. Times
// are given in UTC, which keeps the order independent of the machine's time zone.
ChatSession chat(const QString &id, const QString &title, const QString &matter, const QString &last)
{
    ChatSession s;
    s.id = id;
    s.title = title;
    if (!matter.isEmpty())
        s.matterTitle = matter;
    // The same creation time for every session, earlier than any last message in practice(), so a
    // session ordered by its creation sorts after those ordered by a message.
    s.createdAt = QDateTime(QDate(2023, 1, 1), QTime(9, 0), QTimeZone::utc());
    if (!last.isEmpty())
        s.lastMessageAt = QDateTime::fromString(last, Qt::ISODate);
    return s;
}

// The shared data set. The expected orders below depend on these dates and the follow test edits
// entries by index, so changing a date, a title or a position means tracing those expectations
// again. The ids don't follow recency: a5 is the newest, then a4, a2, a3, a1 and a6.
QList<ChatSession> practice()
{
    return {
        chat("a1", "Mālik v. State of Punjab", "Criminal appeals", "2024-01-05T10:00:00Z"),
        chat("a2", "Appeal on Section 34", "Mālik family", "2024-03-01T10:00:00Z"),
        chat("a3", "section 34 IPC notes", "", "2024-02-01T10:00:00Z"),
        chat("a4", "Bail in Section 34 cases", "", "2024-04-01T10:00:00Z"),
        chat("a5", "Intersection of IPC and CrPC", "", "2024-05-01T10:00:00Z"),
        chat("a6", "कानून की धारा 302", "हत्या मामला", "2024-01-01T10:00:00Z"),
        chat("a7", "", "", "2023-12-01T10:00:00Z"),
        chat("a8", "Café licence", "", "2023-11-01T10:00:00Z"),
        chat("a9", "Lease deed review", "Estate of Rao", "2023-10-01T10:00:00Z"),
        chat("a10", "Arbitration clause", "", "2023-09-01T10:00:00Z"),
        chat("a11", "Writ petition draft", "", "2023-08-01T10:00:00Z"),
        chat("a12", "Old notes", "", ""),  // never had a message: its creation counts
    };
}

// Reads the ids in row order, so comparing the result checks the ranking as well as which sessions
// matched.
QStringList ids(const ConversationSwitcherModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(model.sessionIdAt(row));
    return out;
}

// The part of a row's text its highlight range covers, "" when none.
QString highlighted(const ConversationSwitcherModel &model, int row, int textRole, int startRole, int lengthRole)
{
    const QModelIndex index = model.index(row);
    const int start = index.data(startRole).toInt();
    // A negative start is how the model marks a row whose text has no match. Without this return,
    // mid() would treat the position as the beginning and could hand back text that isn't
    // highlighted.
    if (start < 0)
        return {};
    return index.data(textRole).toString().mid(start, index.data(lengthRole).toInt());
}

}  // namespace

// Qt Test runs each private slot as a test. Where a slot has a partner ending in _data, that one
// runs first and the test body then runs once per row, with QFETCH picking columns by the names
// given to addColumn, so names and types must agree in both.
class ConversationSwitcherTest : public QObject {
    Q_OBJECT

private slots:
    void folds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("ascii case") << "Section 34 IPC"
                                    << "section 34 ipc";
        QTest::newRow("precomposed accent") << "Mālik"
                                            << "malik";
        // The accent here is a separate character after the a, so the folded text is one character
        // shorter than the input, while the precomposed row keeps its length.
        QTest::newRow("combining accent") << QString("Ma\u0304lik") << "malik";
        QTest::newRow("upper accent") << "CAFÉ"
                                      << "cafe";
        // One character becomes two, so folded text can also be longer than its source. Positions
        // in it therefore can't be used directly on the original.
        QTest::newRow("ligature") << QString("\uFB01ling") << "filing";
        QTest::newRow("sharp s") << "Straße"
                                 << "strasse";
        // Devanagari keeps its vowel signs and virama: it matches as typed.
        QTest::newRow("devanagari") << "धारा हत्या"
                                    << "धारा हत्या";
        // The single letter comes out as its base letter plus the nukta sign. The sign is kept,
        // unlike a Latin accent, so both ways of typing the letter compare equal.
        QTest::newRow("nukta decomposed") << QString("\u095B") << QString("\u091C\u093C");
    }
    void folds()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(FoldedText::fold(text).text, folded);
    }

    void highlightCoversTheOriginal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("part");
        QTest::newRow("accent inside") << "Mālik v. State"
                                       << "malik"
                                       << "Mālik";
        // The match is four folded characters but the range must be five long, or the accent would
        // be cut off the highlighted e.
        QTest::newRow("combining accent at the end")
            << QString("Cafe\u0301 licence") << "cafe" << QString("Cafe\u0301");
        // In the folded "re filing" the match starts at 3 and is 6 long. The original range also
        // starts at 3 but is 5 long, because the ligature is a single character there.
        QTest::newRow("ligature") << QString("Re \uFB01ling") << "filing" << QString("\uFB01ling");
        QTest::newRow("ascii") << "Bail in Section 34"
                               << "SECTION"
                               << "Section";
    }
    void highlightCoversTheOriginal()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(QString, part);
        const FoldedText folded = FoldedText::fold(text);
        const qsizetype at = folded.text.indexOf(FoldedText::fold(query).text);
        // indexOf gives -1 when nothing is found, which is no valid position to pass to
        // originalRange.
        QVERIFY(at >= 0);
        // Position and length go in as counts of folded characters and come back as a range in the
        // original text. The length must be that of the folded query, since the typed one can
        // differ.
        const auto [start, length] = folded.originalRange(int(at), int(FoldedText::fold(query).text.size()));
        QCOMPARE(text.mid(start, length), part);
    }

    void matches_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("firstTitlePart");
        QTest::addColumn<QString>("firstMatterPart");
        // Titles that start with it, then words that start with it (newest
        // first), then other matches.
        QTest::newRow("prefix, words, others") << "section" << QStringList{"a3", "a4", "a2", "a5"} << "section"
                                               << "";
        QTest::newRow("case") << "SECTION 34" << QStringList{"a3", "a4", "a2"} << "section 34"
                              << "";
        // a1 is older than a2 yet comes first: its title starts with the word, while a2 has it
        // only in the matter's title. Rank is settled before recency.
        QTest::newRow("accent in the title and the matter") << "malik" << QStringList{"a1", "a2"} << "Mālik"
                                                            << "";
        QTest::newRow("accent typed") << "MĀLIK" << QStringList{"a1", "a2"} << "Mālik"
                                      << "";
        QTest::newRow("matter only") << "estate of" << QStringList{"a9"} << ""
                                     << "Estate of";
        QTest::newRow("accent in the title only") << "cafe" << QStringList{"a8"} << "Café"
                                                  << "";
        QTest::newRow("devanagari word") << "धारा" << QStringList{"a6"} << "धारा"
                                         << "";
        QTest::newRow("devanagari matter") << "हत्या" << QStringList{"a6"} << ""
                                           << "हत्या";
        // Without its vowel signs the word is another word.
        QTest::newRow("devanagari without signs") << "धर" << QStringList{} << ""
                                                  << "";
        // All three hold the text in the middle of a word, so they share a rank and only the date
        // orders them: April, March, then February. The title that begins with "section" gains
        // nothing here.
        QTest::newRow("inside a word") << "ection 3" << QStringList{"a4", "a2", "a3"} << "ection 3"
                                       << "";
        // a7 has an empty title. The row shows a placeholder in its place, and that placeholder is
        // searched and highlighted like a real title.
        QTest::newRow("untitled") << "untitled" << QStringList{"a7"} << "Untitled"
                                  << "";
        QTest::newRow("spaces around") << "  lease  " << QStringList{"a9"} << "Lease"
                                       << "";
        QTest::newRow("no match") << "zzz" << QStringList{} << ""
                                  << "";
        // The ten most recent, by last message, else creation.
        QTest::newRow("empty") << "" << QStringList{"a5", "a4", "a2", "a3", "a1", "a6", "a7", "a8", "a9", "a10"} << ""
                               << "";
    }
    void matches()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QFETCH(QString, firstTitlePart);
        QFETCH(QString, firstMatterPart);

        ConversationSwitcherModel model;
        // Checks the model's structure and signals while the list and the query change below, and
        // reports a broken rule as a test failure. It is declared after the model, so it is
        // destroyed first.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSessionList(practice());
        model.setQuery(query);
        QCOMPARE(ids(model), expected);
        QCOMPARE(model.count(), expected.size());
        // With no expected rows there is no row 0 to read a highlight from.
        if (!expected.isEmpty()) {
            using R = ConversationSwitcherModel;
            QCOMPARE(highlighted(model, 0, R::TitleRole, R::TitleMatchStartRole, R::TitleMatchLengthRole),
                     firstTitlePart);
            QCOMPARE(highlighted(model, 0, R::MatterTitleRole, R::MatterMatchStartRole, R::MatterMatchLengthRole),
                     firstMatterPart);
        }
    }

    void statusAndNames_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("status");
        QTest::newRow("empty") << ""
                               << "Recent conversations";
        QTest::newRow("one") << "lease"
                             << "1 conversation";
        QTest::newRow("several") << "section"
                                 << "4 conversations";
        QTest::newRow("none") << "zzz"
                              << "No conversations match “zzz”";
    }
    void statusAndNames()
    {
        QFETCH(QString, query);
        QFETCH(QString, status);
        ConversationSwitcherModel model;
        model.setSessionList(practice());
        model.setQuery(query);
        QCOMPARE(model.statusText(), status);
    }

    // Over a list that could not load, the switcher says so, whatever is typed,
    // never that no conversation exists or matches; a list that came empty
    // says it has none.
    void statusOverAListThatDidNotLoad_data()
    {
        QTest::addColumn<int>("status");  // the board's answer
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expected");
        QTest::newRow("service down") << 503 << ""
                                      << "Couldn't load your conversations.";
        QTest::newRow("service down, typed") << 503 << "lease"
                                             << "Couldn't load your conversations.";
        QTest::newRow("refused, typed") << 500 << "zzz"
                                        << "Couldn't load your conversations.";
        QTest::newRow("came empty") << 200 << ""
                                    << "No conversations yet";
        QTest::newRow("came empty, typed") << 200 << "zzz"
                                           << "No conversations match “zzz”";
    }
    void statusOverAListThatDidNotLoad()
    {
        QFETCH(int, status);
        QFETCH(QString, query);
        QFETCH(QString, expected);
        StandinFixture server;
        // The body is the same valid empty board for every row and only the HTTP status differs,
        // so the expected texts must come from the status. The handler runs later, during
        // refresh(), and holds its own copy of the number.
        server.route("GET", QStringLiteral("/api/matters/board"), [status](const standin::Request &) {
            return standin::Reply::json(QByteArray(R"({"matters":[],"unassigned":{"sessions":[]}})"), status);
        });
        SessionListStore store(&server.api);
        ConversationSwitcherModel model;
        model.setSessions(&store);
        model.setQuery(query);
        // Nothing has been fetched yet, so even a typed query must not be answered with "no
        // match".
        QCOMPARE(model.statusText(), QStringLiteral("Loading conversations\u2026"));
        // Created after the query is set, so it records only signals caused by the refresh.
        QSignalSpy changes(&model, &ConversationSwitcherModel::countChanged);
        QCoro::waitFor(store.refresh());
        QCOMPARE(model.statusText(), expected);
        // The count is 0 before and after the refresh, yet the signal must still be sent, because
        // the status text has changed.
        QVERIFY(!changes.isEmpty());
        if (status != 200) {
            // The banner dismissed: the list still did not load.
            store.clearLastError();
            QCOMPARE(model.statusText(), expected);
        }
    }

    void markupEscapesAndHighlights()
    {
        ConversationSwitcherModel model;
        model.setHighlightColor(QColor("#112233"));
        model.setSessionList({chat("x", "<b>Rao & Sons</b>", "", "2024-01-01T00:00:00Z")});
        model.setQuery("rao");
        const QModelIndex index = model.index(0);
        // The match is at position 3 of the raw title, but the escaped text before it is 9
        // characters long. The range has to be applied to the raw title and the pieces escaped
        // around it, or the tags would land inside an entity.
        QCOMPARE(index.data(ConversationSwitcherModel::TitleMarkupRole).toString(),
                 "&lt;b&gt;<b><font color=\"#112233\">Rao</font></b> &amp; Sons&lt;/b&gt;");
        // The accessible name is plain text, so the title appears in it unescaped and without
        // highlight tags.
        QCOMPARE(index.data(ConversationSwitcherModel::AccessibleNameRole).toString(), "<b>Rao & Sons</b>");
        // The query "rao" is still set and applies to the new list. This session matches through
        // its matter alone, which is what gives it a row 0.
        model.setSessionList({chat("y", "Lease", "Estate of Rao", "2024-01-01T00:00:00Z")});
        QCOMPARE(model.index(0).data(ConversationSwitcherModel::AccessibleNameRole).toString(),
                 "Lease, in Estate of Rao");
    }

    void followsTheConversationList()
    {
        // No API is passed: the test hands the sessions to the store directly and fetches nothing.
        SessionListStore store(nullptr);
        ConversationSwitcherModel model;
        model.setSessions(&store);
        model.setQuery("section");
        QCOMPARE(model.count(), 0);
        QSignalSpy counts(&model, &ConversationSwitcherModel::countChanged);
        store.setSessions(practice());
        QCOMPARE(ids(model), (QStringList{"a3", "a4", "a2", "a5"}));
        QVERIFY(!counts.isEmpty());
        // A rename reaches the switcher.
        QList<ChatSession> renamed = practice();
        // Index 4 is a5. Its old title held the query only inside "Intersection"; now it starts
        // with it, so a5 moves from last to first, ahead of the older a3.
        renamed[4].title = "Section 302 appeal";
        store.setSessions(renamed);
        QCOMPARE(ids(model), (QStringList{"a5", "a3", "a4", "a2"}));
        // Each change is searched and highlighted as it is now, the unchanged
        // conversations as before: a matter renamed, a title given accents.
        renamed[8].matterTitle = "Section 9 estate";
        // Index 5 is a6, which did not match before. Once folded, its title starts with the query,
        // so it joins a5 and a3 and comes third as the oldest of them. Index 8, a9, matches by its
        // matter and comes last.
        renamed[5].title = "Séction 302 (Hindi)";
        store.setSessions(renamed);
        QCOMPARE(ids(model), (QStringList{"a5", "a3", "a6", "a4", "a2", "a9"}));
        QCOMPARE(
            highlighted(model, 2, ConversationSwitcherModel::TitleRole, ConversationSwitcherModel::TitleMatchStartRole,
                        ConversationSwitcherModel::TitleMatchLengthRole),
            QStringLiteral("Séction"));
        QCOMPARE(highlighted(model, 5, ConversationSwitcherModel::MatterTitleRole,
                             ConversationSwitcherModel::MatterMatchStartRole,
                             ConversationSwitcherModel::MatterMatchLengthRole),
                 QStringLiteral("Section"));
        // The edits build up in the same list, so only a6 drops out here while a5 and a9 keep
        // their new names. A result remembered from the accented title would leave a6 in place.
        renamed[5].title = "कानून की धारा 302";
        store.setSessions(renamed);
        QCOMPARE(ids(model), (QStringList{"a5", "a3", "a4", "a2", "a9"}));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed, while the event loop that
// waitFor relies on is still there.
QTEST_GUILESS_MAIN(ConversationSwitcherTest)
#include "tst_conversationswitcher.moc"
