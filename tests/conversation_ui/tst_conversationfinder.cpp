// Find in the conversation: what is searched (the text as the reader sees it,
// markdown marks left out), next and previous with wrapping, the count while an
// answer streams in and while messages come and go, and the marks put into the
// rendered rich text.
#include "chatmessage.h"
#include "conversationfinder.h"
#include "markdownrichtext.h"
#include "messagelist.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

namespace {

// One role is enough here: it hands out the whole ChatMessage inside a QVariant, so whatever reads
// the list through this role gets id, role, text and streaming flag together.
QList<MessageList::Role> roles()
{
    return {{"message", [](const ChatMessage &m) { return QVariant::fromValue(m); }}};
}

ChatMessage user(const QString &id, const QString &text)
{
    return ChatMessage{.id = id, .role = MessageRole::user, .content = text};
}

// The text is taken as markdown, and streaming marks an answer that is still being written. Tests
// that don't stream leave the flag at false.
ChatMessage answer(const QString &id, const QString &markdown, bool streaming = false)
{
    return ChatMessage{.id = id, .role = MessageRole::assistant, .content = markdown, .isStreaming = streaming};
}

// "row/block/offset" for each match.
QStringList places(const ConversationFinder &finder)
{
    // Matches are listed in the finder's own order, so comparing the result also checks that
    // order: by row, then block, then offset. A user message has no markdown blocks and shows up
    // with block -1, as in "0/-1/3".
    QStringList out;
    for (const ConversationFinder::Match &m : finder.matches())
        out.append(QStringLiteral("%1/%2/%3").arg(m.row).arg(m.block).arg(m.offset));
    return out;
}

}  // namespace

// Most tests follow one path: fill a MessageList, hand its address to a finder with setMessages(),
// set a query, then compare matches, count, status text or current row. Later edits go to the list
// alone, and the finder has to pick them up from there. The last two tests need no list, because
// markRichText() is static and works on a finished rich text string. Slots ending in _data supply
// the rows for the test of the same name.
class ConversationFinderTest : public QObject {
    Q_OBJECT

private slots:
    // Each answer alone in a conversation, searched for the query: the matches
    // as row/block/offset in the block's visible text.
    void findsWhatTheReaderSees_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // "See " takes four characters and the asterisks take none, so the match starts at 4
        // rather than 6.
        QTest::newRow("strong emphasis") << "See **Section 34** of the Act."
                                         << "Section 34" << QStringList{"0/0/4"};
        QTest::newRow("emphasis across a mark") << "*Section* 34 applies."
                                                << "section 34" << QStringList{"0/0/0"};
        QTest::newRow("mark characters are not text") << "**Section 34**"
                                                      << "**" << QStringList{};
        QTest::newRow("link text") << "Read [the judgment](https://example.in/j) now."
                                   << "the judgment" << QStringList{"0/0/5"};
        QTest::newRow("link target is not shown") << "Read [the judgment](https://example.in/j)."
                                                  << "example.in" << QStringList{};
        // Cells and rows are each parted by one character in the visible text: Act is 0-2, Section
        // 4-10, IPC 12-14, which puts 302 at 16. The whole table is a single block.
        QTest::newRow("table cell") << "| Act | Section |\n|---|---|\n| IPC | **302** |\n| BNS | 103 |"
                                    << "302" << QStringList{"0/0/16"};
        // The paragraph "Run:" is block 0 and the code is block 1. The fence lines don't count
        // towards the offset, so "section(34" starts at 5, right after "find_".
        QTest::newRow("code block") << "Run:\n\n```\nfind_section(34)\n```"
                                    << "section(34" << QStringList{"0/1/5"};
        QTest::newRow("inline code") << "Call `bail()` first."
                                     << "bail()" << QStringList{"0/0/5"};
        // The heading and each list item are blocks of their own, and offsets start again in each
        // one. The "# " and "- " marks are left out, so "ail" is at 1 every time.
        QTest::newRow("heading and list") << "# Bail\n\n- bail is the rule\n- jail the exception"
                                          << "ail" << QStringList{"0/0/1", "0/1/1", "0/2/1"};
        QTest::newRow("case") << "ANTICIPATORY Bail"
                              << "anticipatory bail" << QStringList{"0/0/0"};
        QTest::newRow("several in one block") << "34, 34 and 34"
                                              << "34" << QStringList{"0/0/0", "0/0/4", "0/0/11"};
        // An empty query matches nothing, rather than matching at every position.
        QTest::newRow("nothing typed") << "Section 34"
                                       << "" << QStringList{};
    }
    void findsWhatTheReaderSees()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        // The list is declared before the finder in these tests, so it is destroyed after it. The
        // finder works from a pointer to the list, so keep this order.
        MessageList list(roles());
        list.append(answer("m1", markdown));
        ConversationFinder finder;
        finder.setMessages(&list);
        finder.setQuery(query);
        QCOMPARE(places(finder), expected);
        QCOMPARE(finder.count(), expected.size());
    }

    void userMessagesAreSearchedAsTyped()
    {
        MessageList list(roles());
        list.append(user("u1", "Is **bail** available under section 438?"));
        list.append(answer("a1", "Yes, **bail** is available."));
        ConversationFinder finder;
        finder.setMessages(&list);
        finder.setQuery("**bail**");
        // In a user message the asterisks are text: "Is " puts the first one at 3. The answer
        // holds the same marks but shows none of them, so it gives no match.
        QCOMPARE(places(finder), QStringList{"0/-1/3"});
        finder.setQuery("bail");
        // Row 0 counts its two asterisks ("Is **" is five characters), while row 1 doesn't ("Yes,
        // " is also five). The extra parentheses keep the comma in the braces from splitting the
        // macro's arguments.
        QCOMPARE(places(finder), (QStringList{"0/-1/5", "1/0/5"}));
    }

    // Next and previous walk every match and wrap at both ends; the status
    // text counts from one.
    void nextAndPreviousWrap_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("statuses");
        // Each step is the name of a finder method, and the status at the same index is what it
        // must leave behind. The start is always "1 of 3".
        QTest::newRow("forward round") << QStringList{"next", "next", "next"}
                                       << QStringList{"2 of 3", "3 of 3", "1 of 3"};
        QTest::newRow("backward from the first")
            << QStringList{"previous", "previous"} << QStringList{"3 of 3", "2 of 3"};
        QTest::newRow("there and back") << QStringList{"next", "previous", "previous"}
                                        << QStringList{"2 of 3", "1 of 3", "3 of 3"};
    }
    void nextAndPreviousWrap()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, statuses);
        MessageList list(roles());
        list.append(user("u1", "Section 34?"));
        list.append(answer("a1", "**Section 34** IPC"));
        list.append(answer("a2", "Also see section 34 read with 149."));
        ConversationFinder finder;
        finder.setMessages(&list);
        finder.setQuery("section 34");
        QCOMPARE(finder.statusText(), QStringLiteral("1 of 3"));
        // The spy is attached after the query is set, so the signals of the first search aren't
        // counted and the total can be compared with the number of steps.
        QSignalSpy moves(&finder, &ConversationFinder::currentChanged);
        for (qsizetype i = 0; i < steps.size(); ++i) {
            // The call goes by name, so next and previous must stay known to the meta-object
            // system, as slots or invokable methods. If renamed, the call fails only at run time
            // and shows up as a wrong status.
            QMetaObject::invokeMethod(&finder, steps.at(i).toUtf8().constData());
            QCOMPARE(finder.statusText(), statuses.at(i));
        }
        QCOMPARE(moves.size(), steps.size());
    }

    void statusTexts()
    {
        MessageList list(roles());
        list.append(answer("a1", "Bail"));
        ConversationFinder finder;
        finder.setMessages(&list);
        // Without a query the status is empty. "No results" is kept for a query that was searched
        // and not found.
        QCOMPARE(finder.statusText(), QString());
        finder.setQuery("jail");
        QCOMPARE(finder.statusText(), QStringLiteral("No results"));
        QCOMPARE(finder.currentRow(), -1);
        finder.next();  // nothing to move to
        QCOMPARE(finder.current(), -1);
    }

    // While an answer streams in, the count follows it and the current match
    // stays where the reader is.
    void countFollowsAStreamedAnswer_data()
    {
        QTest::addColumn<QStringList>("chunks");
        QTest::addColumn<QList<int>>("counts");
        // The user's question gives one match throughout. "Section" alone adds none, " 34 applies.
        // " completes the second, the bold one is the third, and "section 3" has to wait for "4."
        // to become the fourth.
        QTest::newRow("grows") << QStringList{"Section", " 34 applies. ", "**Section 34** again", " and section 3",
                                              "4."}
                               << QList<int>{1, 2, 3, 3, 4};
        // After the second chunk the bold is still open, yet "Section 34" already counts. Closing
        // it must neither lose the match nor count it twice.
        QTest::newRow("a mark closes later") << QStringList{"**Section", " 34", "** holds"} << QList<int>{1, 2, 2};
    }
    void countFollowsAStreamedAnswer()
    {
        QFETCH(QStringList, chunks);
        QFETCH(QList<int>, counts);
        MessageList list(roles());
        list.append(user("u1", "What does section 34 say?"));
        list.append(answer("a1", QString(), true));
        ConversationFinder finder;
        finder.setMessages(&list);
        finder.setQuery("section 34");
        QCOMPARE(finder.count(), 1);
        QCOMPARE(finder.currentRow(), 0);
        QSignalSpy results(&finder, &ConversationFinder::resultsChanged);
        for (qsizetype i = 0; i < chunks.size(); ++i) {
            // Row 1 is the streaming answer. The count is read right after the edit, with no event
            // loop in between, so the finder has to update within the list's change notification.
            list.edit(1, [&](ChatMessage &m) { m.content += chunks.at(i); });
            QCOMPARE(finder.count(), counts.at(i));
            QCOMPARE(finder.statusText(), QStringLiteral("1 of %1").arg(counts.at(i)));
            QCOMPARE(finder.currentRow(), 0);  // the reader's place stays
        }
        QVERIFY(!results.isEmpty());
    }

    void messagesComingAndGoing()
    {
        MessageList list(roles());
        list.append(answer("a1", "bail one"));
        list.append(answer("a2", "bail two"));
        ConversationFinder finder;
        finder.setMessages(&list);
        finder.setQuery("bail");
        finder.next();
        QCOMPARE(finder.currentRow(), 1);
        list.insert(0, user("u0", "bail?"));
        QCOMPARE(places(finder), (QStringList{"0/-1/0", "1/0/0", "2/0/0"}));
        // The inserted message also matches, so the current match goes from second to third while
        // staying on "bail two".
        QCOMPARE(finder.currentRow(), 2);  // still the same message
        list.removeAt(0);
        QCOMPARE(places(finder), (QStringList{"0/0/0", "1/0/0"}));
        QCOMPARE(finder.currentRow(), 1);
        list.assign({answer("b1", "no match here")});
        QCOMPARE(finder.count(), 0);
        // Replacing the whole list with messages that don't match leaves no current match, not a
        // stale index.
        QCOMPARE(finder.current(), -1);
    }

    // Messages that come, go and change while nothing is searched (before the
    // first search, or once it is cleared) are searched as they are then: the
    // matches are those of a finder made on the final messages.
    void changesWhileNothingIsSearched_data()
    {
        QTest::addColumn<bool>("searchedBefore");
        QTest::newRow("never searched") << false;
        QTest::newRow("searched, then cleared") << true;
    }
    void changesWhileNothingIsSearched()
    {
        QFETCH(bool, searchedBefore);
        MessageList list(roles());
        ConversationFinder finder;
        finder.setMessages(&list);
        if (searchedBefore) {
            list.append(answer("a0", "bail zero"));
            finder.setQuery("bail");
            QCOMPARE(finder.count(), 1);
            finder.setQuery("");
        }
        list.append(answer("a1", "bail one"));
        list.append(user("u1", "bail?"));
        list.insert(0, user("u0", "first **bail**"));
        list.append(answer("a2", "no match"));
        // The list is now u0, a1, u1, a2, with a0 after u0 if there was an earlier search. Second
        // from the end is u1, so a matching message goes away.
        list.removeAt(list.size() - 2);
        // This turns the one message without a match into one with a match, so text remembered
        // from before the edit would give too low a count.
        list.edit(list.size() - 1, [](ChatMessage &m) { m.content = QStringLiteral("a *bail* at last"); });
        finder.setQuery("bail");

        ConversationFinder fresh;
        fresh.setMessages(&list);
        fresh.setQuery("bail");
        QCOMPARE(places(finder), places(fresh));
        // u0, a1 and the edited a2 match once each, and a0 adds a fourth when the earlier search
        // took place.
        QCOMPARE(finder.count(), searchedBefore ? 4 : 3);
        // And the entries kept from here on follow the changes.
        list.insert(1, answer("a3", "bail again"));
        // The reference finder goes through an empty query so that its matches come from a new
        // search of the changed list, while the other finder has only followed the insertion.
        fresh.setQuery("");
        fresh.setQuery("bail");
        QCOMPARE(places(finder), places(fresh));
    }

    // A match far down a 10,000-message conversation is found from the model.
    void tenThousandMessages()
    {
        MessageList list(roles());
        QList<ChatMessage> messages;
        for (int i = 0; i < 10000; ++i)
            messages.append(i % 2 ? answer(QString::number(i), QStringLiteral("Answer %1 on **bail**.").arg(i))
                                  : user(QString::number(i), QStringLiteral("Question %1").arg(i)));
        // Row 9001 is odd and so an answer, which means its emphasis marks are left out and the
        // match starts at 4. The lower-case query also checks case folding outside ASCII.
        messages[9001].content = QStringLiteral("The *Mālik* rule applies.");
        list.assign(messages);
        ConversationFinder finder;
        finder.setMessages(&list);
        finder.setQuery("mālik rule");
        QCOMPARE(places(finder), QStringList{"9001/0/4"});
        QCOMPARE(finder.currentRow(), 9001);
        finder.setQuery("bail");
        // The odd rows make 5000 answers, less row 9001, whose text was replaced.
        QCOMPARE(finder.count(), 4999);  // one answer holds the other text
        finder.previous();
        // Stepping back reaches the last match only because the new query made the first match
        // current, instead of staying near row 9001.
        QCOMPARE(finder.currentRow(), 9999);
    }

    // The marks go around the visible characters, closed and reopened at
    // every tag inside a match; the current one has its own colour.
    void marksRichText_data()
    {
        QTest::addColumn<QString>("rich");
        QTest::addColumn<QString>("query");
        // The current match is given by its offset in the visible text, not by its index. With -1
        // no match is current and all get the ordinary colour.
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("expected");
        // The expected strings are compared character by character, so any change to how the style
        // is written, even its spacing, has to be made here too.
        const QString m = "<span style=\"background-color:#ffff00;color:#1d1d1f;\">";
        const QString c = "<span style=\"background-color:#ff8800;color:#1d1d1f;\">";
        QTest::newRow("plain") << "see bail here"
                               << "bail" << -1 << "see " + m + "bail</span> here";
        // "bail and " is nine characters, so offset 9 picks the second match. The query's capitals
        // don't alter the text that is put out.
        QTest::newRow("current") << "bail and bail"
                                 << "BAIL" << 9 << m + "bail</span> and " + c + "bail</span>";
        // The span is closed before </b> and opened again after it, so the tags stay properly
        // nested. Both pieces belong to the current match and carry its colour.
        QTest::newRow("across a tag") << "<b>Section</b> 34"
                                      << "section 34" << 0 << "<b>" + c + "Section</span></b>" + c + " 34</span>";
        // Matching sees "&amp;" as the single character "&", but the output keeps the entity whole
        // inside the span.
        QTest::newRow("entity") << "Rao &amp; Sons"
                                << "o & s" << -1 << "Ra" + m + "o &amp; S</span>ons";
        QTest::newRow("attribute is not text") << "<a href=\"bail\">jail</a>"
                                               << "bail" << -1 << "<a href=\"bail\">jail</a>";
        QTest::newRow("no match") << "nothing"
                                  << "bail" << -1 << "nothing";
    }
    void marksRichText()
    {
        QFETCH(QString, rich);
        QFETCH(QString, query);
        QFETCH(int, current);
        QFETCH(QString, expected);
        QCOMPARE(ConversationFinder::markRichText(rich, query, current, QColor("#ffff00"), QColor("#ff8800")),
                 expected);
    }

    // The renderer's own rich text for a block, marked, still shows the same
    // characters.
    void marksTheRendererOutput()
    {
        const QString rich = MarkdownView::inlineText(u"See **Section** 34 and [s. 34](https://a.in)", 13, 400,
                                                      InlineColors{QColor("#0000ff"), QColor("#eeeeee")});
        // "See " puts the match at 4, which makes it the current one. The link's "s. 34" doesn't
        // match the query.
        const QString marked =
            ConversationFinder::markRichText(rich, "section 34", 4, QColor("#ffff00"), QColor("#ff8800"));
        QCOMPARE(marked.count("background-color:#ff8800"), 2);  // split at the bold's end tag
        QTextDocument before, after;
        before.setHtml(rich);
        after.setHtml(marked);
        // Comparing the plain text of both documents catches a character lost, doubled or wrongly
        // escaped, without depending on the exact markup of the renderer.
        QCOMPARE(after.toPlainText(), before.toPlainText());
    }
};

// The test class is declared in this source file, so its moc output has to be included at the end,
// after the class is complete.
QTEST_MAIN(ConversationFinderTest)
#include "tst_conversationfinder.moc"
