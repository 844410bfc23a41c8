// Opening a conversation: its history from the service, folded into messages.
#include "chatfixture.h"
#include "chathistory.h"
#include "landed.h"

#include <QJsonArray>

using chattest::Fixture;

namespace {

const QString kSession = QStringLiteral("sess-hist");

// Give the text a Z or an offset. Without one Qt reads it as local time, and the result would
// depend on the time zone of the machine.
QDateTime utc(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODate).toUTC();
}

// The stand-in answers the history of any conversation with these rows.
void serveHistory(Fixture &f, const QJsonValue &rows, int delayMs = 0)
{
    // The handler runs long after this function has returned, so it keeps copies of the rows and
    // the delay. A delay above 0 lets a test hold the reply back with holdDelayedReplies.
    f.server.route("GET", "/api/conversations/session/:id", [rows, delayMs](const standin::Request &) {
        return standin::Reply::json(QJsonDocument(QJsonObject{{"messages", rows}})).after(delayMs);
    });
}

// Opens a conversation and waits until its history has been applied.
bool openAndWait(Fixture &f, const QString &id)
{
    // The spies are in place before the call so that no signal is lost. A true result means that
    // either messages or an error arrived: the caller has to check lastError to know which.
    // Silence for 5 seconds gives false.
    QSignalSpy applied(f.store.get(), &ActiveChatStore::messagesChanged);
    QSignalSpy failed(f.store.get(), &ActiveChatStore::lastErrorChanged);
    f.store->openSession(id);
    applied.clear();  // the reset of the list
    return QTest::qWaitFor([&] { return !applied.isEmpty() || !failed.isEmpty(); }, 5000);
}

// Decodes rows the way a whole reply is decoded, without a server, for the tests that call the
// conversion directly.
QList<HistoryMessage> rowsOf(const QJsonArray &rows)
{
    return json::decode<HistoryResponse>(QJsonObject{{"messages", rows}}).messages;
}

}  // namespace

// The tests come in two kinds. Those with a Fixture go through server, client and store, and cover
// errors, timing and the request. Those with rowsOf feed rows straight to the conversion and cover
// the reading and folding rules.
class ChatHistoryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { testenv::resetConfig(); }

    void loadsEveryRowKind();
    void rowsAreReadTolerantly();
    void artifactFolding();
    void sharedDocumentFolding();
    void clarifyingQuestionRows();
    void notFound();
    void undecodableReply();
    void lateReplyForAnotherConversationIsIgnored();
    void messagesAddedWhileLoadingAreKept();
    void idIsOnePathSegment();
};

// Seven rows go in and five messages come out: the artifact and the shared document become part of
// an answer instead of standing alone. The rows leave out or vary fields on purpose, so the
// expected list also fixes the default values.
void ChatHistoryTest::loadsEveryRowKind()
{
    Fixture f;
    const QJsonArray rows{
        QJsonObject{{"id", 41},
                    {"role", "user"},
                    {"content", "Draft an SLP against the Delhi High Court order."},
                    {"turn_id", "t1"},
                    {"created_at", "2025-01-10T10:00:00.123456"}},
        QJsonObject{{"id", "r2"},
                    {"role", "assistant"},
                    {"content", "The draft SLP is ready."},
                    {"turn_id", "t1"},
                    {"agent_type", "varo"},
                    {"feedback_rating", "up"},
                    {"created_at", "2025-01-10T10:01:00Z"}},
        QJsonObject{{"id", "r3"},
                    {"role", "assistant"},
                    {"turn_id", "t1"},
                    {"content_type", "artifact"},
                    {"metadata", QJsonObject{{"artifact_id", "art-1"},
                                             {"title", "SLP (Civil)"},
                                             {"docx_url", "https://files.example/slp.docx"},
                                             {"full_content", "IN THE SUPREME COURT OF INDIA"}}}},
        QJsonObject{{"id", "r4"},
                    {"role", "assistant"},
                    {"turn_id", "t1"},
                    {"content_type", "document_shared"},
                    {"metadata", QJsonObject{{"url", "https://files.example/order.pdf"},
                                             {"filename", "High Court order.pdf"},
                                             {"document_id", "17"},
                                             {"file_size_bytes", 512.9}}}},
        QJsonObject{{"id", "r5"},
                    {"role", "assistant"},
                    {"content", "Two questions before the grounds."},
                    {"turn_id", "t2"},
                    {"content_type", "clarifying_questions"},
                    {"metadata",
                     QJsonObject{{"questions", QJsonArray{QJsonObject{{"id", "q1"},
                                                                      {"question", "Which bench?"},
                                                                      {"type", "single_select"},
                                                                      {"options", QJsonArray{"Division", "Single"}}},
                                                          QJsonObject{{"id", "q2"},
                                                                      {"question", "Date of the order?"},
                                                                      {"type", "text"}}}}}}},
        QJsonObject{{"id", "r6"},
                    {"role", "user"},
                    {"content", "User answers to clarifying questions:\nWhich bench?: Division"},
                    {"turn_id", "t3"},
                    {"content_type", "clarifying_answers"}},
        QJsonObject{{"role", "moderator"}, {"turn_id", "t3"}},
    };
    serveHistory(f, rows);
    QVERIFY(openAndWait(f, kSession));

    // Looks up the request by the real session id and requires agent_type as the only query
    // parameter.
    const standin::Request request = f.server.requestsTo("/api/conversations/session/" + kSession).last();
    QCOMPARE(request.query, (QList<QPair<QString, QString>>{{"agent_type", "varo"}}));

    const QList<ChatMessage> &m = f.store->messages();
    QCOMPARE(m.size(), 5);
    QVERIFY(!f.store->lastError());
    // The number 41 becomes the text "41", and a time without a zone is taken as UTC and cut to
    // milliseconds, .123456 to .123. Rows without a date get the fixture's clock. With only a docx
    // link the artifact's url is that link. The document id "17" turns into a number, 512.9 bytes
    // into 512, and the file type is "bin" in spite of the name ending in .pdf. The file of turn
    // t1 goes to r5 of turn t2, the next answer, and keeps its own turn id.
    QList<ChatMessage> expected{
        ChatMessage{.id = "41",
                    .role = MessageRole::user,
                    .content = "Draft an SLP against the Delhi High Court order.",
                    .turnID = "t1",
                    .sessionID = kSession,
                    .createdAt = utc("2025-01-10T10:00:00.123Z")},
        ChatMessage{.id = "r2",
                    .role = MessageRole::assistant,
                    .content = "The draft SLP is ready.",
                    .turnID = "t1",
                    .sessionID = kSession,
                    .createdAt = utc("2025-01-10T10:01:00Z"),
                    .agentType = "varo",
                    .artifacts = {ArtifactRef{.id = "art-1",
                                              .title = "SLP (Civil)",
                                              .kind = "markdown",
                                              .url = "https://files.example/slp.docx",
                                              .turnID = "t1",
                                              .fullContent = "IN THE SUPREME COURT OF INDIA",
                                              .docxURL = "https://files.example/slp.docx"}},
                    .rating = "up"},
        ChatMessage{.id = "r5",
                    .role = MessageRole::assistant,
                    .content = "Two questions before the grounds.",
                    .turnID = "t2",
                    .sessionID = kSession,
                    .contentType = "clarifying_questions",
                    .createdAt = f.clock,
                    .clarifyingQuestions =
                        ClarifyingQuestionsBundle{
                            .questions = {{"q1", "Which bench?", "single_select", {"Division", "Single"}, false},
                                          {"q2", "Date of the order?", "text", {}, false}}},
                    // The shared document before it attaches to the next answer.
                    .sharedFiles = {SharedFile{.id = 17,
                                               .filename = "High Court order.pdf",
                                               .url = "https://files.example/order.pdf",
                                               .fileSizeBytes = 512,
                                               .fileType = "bin",
                                               .turnID = "t1"}}},
        ChatMessage{.id = "r6",
                    .role = MessageRole::user,
                    .content = "User answers to clarifying questions:\nWhich bench?: Division",
                    .turnID = "t3",
                    .sessionID = kSession,
                    .contentType = "clarifying_answers",
                    .createdAt = f.clock},
        ChatMessage{
            .id = m[4].id, .role = MessageRole::assistant, .turnID = "t3", .sessionID = kSession, .createdAt = f.clock},
    };
    COMPARE_MESSAGES(m, expected);
    // The last row has no id and gets a random UUID. Its unknown role "moderator" makes it an
    // assistant message.
    QCOMPARE(QUuid::fromString(m[4].id).version(), QUuid::Random);
}

// A field of the wrong type counts as absent or takes its default, and the row itself survives.
// The three rows spread such cases over all the fields, together with both spellings of the keys.
void ChatHistoryTest::rowsAreReadTolerantly()
{
    const QList<HistoryMessage> rows = rowsOf(QJsonArray{
        QJsonObject{{"id", 42.5},
                    {"role", 3},
                    {"content", QJsonValue::Null},
                    {"turnId", "camel"},
                    {"created_at", "2025-01-10"},
                    {"metadata", QJsonArray{1}}},
        QJsonObject{
            {"id", QJsonValue::Null}, {"turn_id", 7}, {"createdAt", "2025-01-10T10:00:00"}, {"metadata", "text"}},
        QJsonObject{{"created_at", "10/01/2025"}, {"feedback_rating", "down"}, {"content_type", "artifact"}},
    });
    QCOMPARE(rows.size(), 3);
    // A fraction is no id, whereas a whole number such as 41 is turned into text.
    QVERIFY(!rows[0].id);
    QCOMPARE(rows[0].role, QString("assistant"));
    QCOMPARE(rows[0].content, QString());
    QCOMPARE(rows[0].turnId, QString("camel"));
    QVERIFY(!rows[0].createdAt);  // a date alone is no date
    QVERIFY(!rows[0].metadata);
    // A number is not accepted as a turn id, although it is as a row id.
    QVERIFY(!rows[1].turnId);
    // The spelling createdAt is read as well, and a time without a zone is UTC whatever the
    // machine's zone.
    QCOMPARE(rows[1].createdAt, utc("2025-01-10T10:00:00Z"));
    QVERIFY(!rows[1].metadata);
    QVERIFY(!rows[2].createdAt);  // an unreadable date counts as absent
    QCOMPARE(rows[2].feedbackRating, QString("down"));
    QCOMPARE(rows[2].contentType, QString("artifact"));

    // Roles that differ only in case or by a space are no roles.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Roles are matched exactly, and whatever does not match becomes the assistant. "User" is
    // therefore not shown as the user's message.
    for (const char *role : {"User", "user ", ""}) {
        HistoryMessage row;
        row.role = QString::fromLatin1(role);
        QCOMPARE(history::convertHistoryMessage(row, kSession, now).role, MessageRole::assistant);
    }
}

void ChatHistoryTest::artifactFolding()
{
    // Builds an artifact row with any turn and metadata, including values of the wrong type.
    const auto artifact = [](const QJsonValue &turn, const QJsonValue &metadata) {
        QJsonObject row{{"role", "assistant"}, {"content_type", "artifact"}, {"metadata", metadata}};
        // An undefined turn would leave the key out. QJsonValue() is null, not undefined, so the
        // row below with that argument does carry a turn_id, and its null has to read as no turn.
        if (!turn.isUndefined())
            row.insert("turn_id", turn);
        return row;
    };
    // Has both links, so the test shows which one becomes the url: the PDF comes first, and the
    // docx link serves only when there is no PDF.
    const QJsonObject good{{"artifact_id", "a1"}, {"title", "Notice"}, {"pdf_url", "p"}, {"docx_url", "d"}};
    const QList<ChatMessage> m = history::messagesFromHistory(
        rowsOf(QJsonArray{
            QJsonObject{{"id", "ans"}, {"role", "assistant"}, {"turn_id", "t1"}},
            artifact("t1", good),
            artifact("t1", good),                                             // the same id again: both kept
            artifact(QJsonValue(), good),                                     // no turn: dropped
            artifact("t9", good),                                             // no answer of that turn: dropped
            artifact("t1", QJsonObject{{"artifact_id", 5}, {"title", "x"}}),  // a number id: no artifact
            artifact("t1", QJsonArray{good}),                                 // metadata not an object
            QJsonObject{{"id", "user"}, {"role", "user"}, {"turn_id", "t1"}},
        }),
        kSession, QDateTime::currentDateTimeUtc());
    // Six of the eight rows are artifacts. Two of them reach the answer and four are dropped, but
    // none may remain as an empty message.
    QCOMPARE(m.size(), 2);  // every artifact row is gone
    QCOMPARE(m[0].artifacts.size(), 2);
    QCOMPARE(m[0].artifacts[0].url, QString("p"));
    QCOMPARE(m[0].artifacts[0].pdfURL, QString("p"));
    QCOMPARE(m[0].artifacts[0].docxURL, QString("d"));
    // The user's row has the same turn and comes last, so a search by turn from the end that
    // ignored the role would pick it.
    QVERIFY(m[1].artifacts.isEmpty());  // never the user's row
}

// One list covers the choice of the answer and the removal of duplicates. A file goes to the next
// answer after its row, whatever the turn; failing that, to the last answer of its turn; without a
// turn, to the last answer of all.
void ChatHistoryTest::sharedDocumentFolding()
{
    // The url doubles as a label by which the checks below tell the files apart.
    const auto shared = [](const QJsonValue &turn, const QString &url, const QJsonValue &id = QJsonValue()) {
        QJsonObject metadata{{"url", url}, {"filename", url + ".pdf"}};
        // The default id is null and not undefined, so calls without an id still write the key,
        // with a null in it.
        if (!id.isUndefined())
            metadata.insert("document_id", id);
        QJsonObject row{{"role", "assistant"}, {"content_type", "document_shared"}, {"metadata", metadata}};
        if (!turn.isUndefined())
            row.insert("turn_id", turn);
        return row;
    };
    const auto answer = [](const QString &id, const QString &turn) {
        return QJsonObject{{"id", id}, {"role", "assistant"}, {"turn_id", turn}};
    };
    // Rows are traced in order: "before-a2" finds a2 behind it. The later files have no answer
    // behind them, so those of t1 go to a3, the later of the two t1 answers, and "no-turn" goes to
    // a4.
    const QList<ChatMessage> m = history::messagesFromHistory(
        rowsOf(QJsonArray{
            answer("a1", "t1"), shared("t1", "before-a2"),  // the answer that follows wins
            answer("a2", "t2"), answer("a3", "t1"), answer("a4", "t3"),
            shared("t1", "after-all"),                               // after everything: the last answer of its turn
            shared(QJsonValue(), "no-turn"),                         // no turn: the last answer of the list
            shared("t1", "dup-url", 5), shared("t1", "dup-url", 6),  // the same url: dropped
            shared("t1", "other-url", 5),                            // the same non-zero id: dropped
            shared("t1", "zero-a", 0), shared("t1", "zero-b", 0),    // id 0: only urls count
        }),
        kSession, QDateTime::currentDateTimeUtc());
    QCOMPARE(m.size(), 4);
    const auto urls = [](const ChatMessage &message) {
        QStringList out;
        for (const SharedFile &file : message.sharedFiles)
            out.append(file.url);
        return out;
    };
    // Although "before-a2" names turn t1, a1 gets nothing, because the answer that follows the row
    // takes precedence.
    QCOMPARE(urls(m[0]), QStringList());
    QCOMPARE(urls(m[1]), QStringList{"before-a2"});
    // Four of the six rows sent here after the answers stay. "dup-url" with id 6 repeats a url and
    // "other-url" repeats id 5. The two files with id 0 both stay, as 0 does not identify a
    // document.
    QCOMPARE(urls(m[2]), QStringList({"after-all", "dup-url", "zero-a", "zero-b"}));
    QCOMPARE(urls(m[3]), QStringList{"no-turn"});

    // With only shared-document rows as answers, the file has nowhere to go.
    QVERIFY(history::messagesFromHistory(rowsOf(QJsonArray{shared("t1", "x")}), kSession, {}).isEmpty());
}

// Shows how far a damaged list of questions can be used. An unreadable object costs only itself,
// but an element that is not an object costs the whole list.
void ChatHistoryTest::clarifyingQuestionRows()
{
    const auto row = [](const QJsonValue &questions) {
        return QJsonObject{{"role", "assistant"},
                           {"content_type", "clarifying_questions"},
                           {"metadata", QJsonObject{{"questions", questions}, {"context", "Forum"}}}};
    };
    // The least a question needs to be readable here: id, text and type. Options may be missing
    // and then give an empty list.
    const QJsonObject q{{"id", "q1"}, {"question", "Court?"}, {"type", "single_select"}};
    const QList<ChatMessage> m = history::messagesFromHistory(
        rowsOf(QJsonArray{
            row(QJsonArray{QJsonObject{{"id", "q0"}, {"question", "No type"}}}),  // no question reads
            row(QJsonArray{q, "not an object"}),                                  // a list of anything but objects
            row(QJsonArray{QJsonObject{{"id", "bad"}}, q}),                       // the readable ones stay
        }),
        kSession, QDateTime::currentDateTimeUtc());
    QCOMPARE(m.size(), 3);
    // With no readable question left there is no bundle at all, not an empty one. The row still
    // becomes a message and keeps its content type.
    QVERIFY(!m[0].clarifyingQuestions);
    QCOMPARE(m[0].contentType, QString("clarifying_questions"));
    // The first question is valid, yet the text next to it makes the whole list unusable.
    QVERIFY(!m[1].clarifyingQuestions);
    // The object without question and type is skipped, and the valid one stays together with the
    // context.
    QCOMPARE(
        m[2].clarifyingQuestions,
        (ClarifyingQuestionsBundle{.questions = {{"q1", "Court?", "single_select", {}, false}}, .context = "Forum"}));
}

void ChatHistoryTest::notFound()
{
    Fixture f;
    f.server.route("GET", "/api/conversations/session/:id", [](const standin::Request &) {
        return standin::Reply::json(QByteArray(R"({"error":"not_found"})"), 404);
    });
    // Here the wait ends through the error signal, since no messages arrive.
    QVERIFY(openAndWait(f, "sess-gone"));
    // A 404 gets a fixed text for the user; the "not_found" of the reply is not shown.
    QCOMPARE(f.store->lastError(),
             QString("Conversation not found. It may have been deleted or belongs to another account."));
    QVERIFY(f.store->messages().isEmpty());
}

// The tolerance for single fields ends at the row: one that is no object fails the whole reply.
// The valid row before it is not shown either, so the user sees an error and not a history with
// gaps.
void ChatHistoryTest::undecodableReply()
{
    Fixture f;
    serveHistory(f, QJsonArray{QJsonObject{{"id", "ok"}}, "a row that is text"});
    QVERIFY(openAndWait(f, kSession));
    QVERIFY(f.store->lastError().value_or("").startsWith("Decoding failed: "));
    QVERIFY(f.store->messages().isEmpty());
}

// The reply of a conversation that is no longer open changes nothing: neither its
// messages nor its error reach the conversation shown now.
void ChatHistoryTest::lateReplyForAnotherConversationIsIgnored()
{
    Fixture f;
    f.server.route("GET", "/api/conversations/session/:id", [](const standin::Request &r) {
        // The id picks the reply: "slow" and "slow-missing" are delayed and therefore held, and
        // any other id is answered at once.
        const QString id = r.params.value("id");
        if (id == "slow")
            return standin::Reply::json(
                       QJsonDocument(
                           QJsonObject{{"messages", QJsonArray{QJsonObject{{"id", "old"}, {"content", "stale"}}}}}))
                .after(1);
        if (id == "slow-missing")
            return standin::Reply::json(QByteArray("{}"), 404).after(1);
        return standin::Reply::json(
            QJsonDocument(QJsonObject{{"messages", QJsonArray{QJsonObject{{"id", "new"}, {"content", "fresh"}}}}}));
    });
    // Created before the first request so that it counts them all. A reply that is ignored leaves
    // no trace in the store, so the count is the only sign that it has arrived.
    testing::ReplyCounter replies(&f.server.api);
    f.server.holdDelayedReplies(true);  // the slow replies come after the fast one
    f.store->openSession("slow");
    f.store->openSession("slow-missing");
    // Both slow requests must be waiting at the server before the third conversation opens, or the
    // order the test is about would be left to chance.
    QTRY_COMPARE(f.server.heldDelays().size(), 2);
    QVERIFY(openAndWait(f, "fast"));
    f.server.releaseHeld();
    // Three replies: the fast one and the two just released. Checking the store earlier would
    // prove nothing, as the late ones might still be under way.
    QVERIFY(replies.waitFor(3));  // both slow replies have come and gone
    QCOMPARE(f.server.requestsTo("/api/conversations/session/slow").size(), 1);
    QCOMPARE(f.store->sessionID(), QString("fast"));
    QCOMPARE(f.store->messages().size(), 1);
    QCOMPARE(f.store->messages()[0].content, QString("fresh"));
    // The late 404 belongs to "slow-missing" and must not show up as an error of "fast".
    QVERIFY(!f.store->lastError());

    // The same conversation opened again: only the latest load applies.
    f.store->openSession("slow");
    QTRY_COMPARE(f.server.heldDelays().size(), 1);
    // Leaves the conversation while its load is still out. The new chat is empty and has to stay
    // so when the fourth reply comes.
    f.store->startNewChat();
    f.server.releaseHeld();
    QVERIFY(replies.waitFor(4));
    QVERIFY(f.store->messages().isEmpty());
}

// A running turn can deliver events before the stored rows arrive. The rows must then be placed in
// front of the live messages rather than replace them.
void ChatHistoryTest::messagesAddedWhileLoadingAreKept()
{
    Fixture f;
    f.server.holdDelayedReplies(true);  // the stored rows come after the turn's first event
    serveHistory(f, QJsonArray{QJsonObject{{"id", "q"}, {"role", "user"}, {"content", "Question"}, {"turn_id", "t7"}}},
                 1);
    f.store->openSession(kSession);
    // Makes sure the load is out and held before the event is fed.
    QTRY_COMPARE(f.server.heldDelays().size(), 1);
    // The turn is still running: its events arrive before the stored rows.
    f.feed("progress", {{"message", "Reading the judgment"}}, "t7", kSession);
    // The event has created the answer on its own in the still empty list.
    QCOMPARE(f.store->messages().size(), 1);
    f.server.releaseHeld();
    QVERIFY(QTest::qWaitFor([&] { return f.store->messages().size() == 2; }, 5000));
    // The stored question comes first, although it arrived after the live answer.
    QCOMPARE(f.store->messages()[0].id, QString("q"));
    QCOMPARE(f.store->messages()[1].liveProgress, QString("Reading the judgment"));
    // Later text of the turn still goes to the answer, not the question.
    f.feed("message", {{"content", "Answer"}}, "t7", kSession);
    // Question and answer share turn t7. The new text must go to the existing assistant message,
    // neither into the question nor into a third message.
    QCOMPARE(f.store->messages().size(), 2);
    QCOMPARE(f.store->messages()[0].content, QString("Question"));
    QCOMPARE(f.store->messages()[1].content, QString("Answer"));
}

// An id is put into the path as a single segment, whatever characters it holds. One that cannot be
// made a plain segment ends in an error.
void ChatHistoryTest::idIsOnePathSegment()
{
    Fixture f;
    serveHistory(f, QJsonArray{QJsonObject{{"id", "x"}}});
    f.store->openSession("a/b");
    QVERIFY(QTest::qWaitFor([&] { return !f.server.requests().isEmpty(); }, 5000));
    // Compares the raw target, because a decoded path would hide the difference between "/" and
    // "%2F". The first 35 characters are the 27 of the fixed path, the 5 of "a%2Fb" and the start
    // of the query.
    QCOMPARE(f.server.requests().last().rawTarget.left(35), QByteArray("/api/conversations/session/a%2Fb?ag"));
    // Two dots contain nothing to escape and mean the parent directory in a URL, so this id would
    // lead out of the session path. The store reports it as an error.
    f.store->openSession("..");
    QVERIFY(QTest::qWaitFor([&] { return f.store->lastError().has_value(); }, 5000));
    QCOMPARE(f.store->lastError(), QString("Invalid URL"));
}

QTEST_GUILESS_MAIN(ChatHistoryTest)
#include "tst_chathistory.moc"
