/*
 * Checks how records are decoded from JSON, which fallbacks and errors apply, and how records are
 * written back. ChatSession and VaultDocument are read leniently in many members, while Matter,
 * Announcement and the other strict records fail with the path of the offending member. Table rows
 * carry raw bytes through json::decodeBytes, and the result is compared as a whole record, or the
 * thrown DecodingError is checked for path and text. A date that fell back to the current time
 * cannot be listed in a table, so decodeNow() checks it against the clock and blanks it before the
 * comparison. The writer tests compare exact bytes and feed written records back into the decoder.
 */
#include "apierror.h"
#include "chatmessage.h"
#include "json.h"
#include "records.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

// Readable failures for QCOMPARE on records (a blanked date prints as the epoch).
template <class T>
char *printable(T value)
{
    // A session without a valid date cannot be encoded, so printing a blanked one would throw
    // instead of showing the mismatch. The parameter is a copy, so the record under test stays as
    // it is.
    if (!value.createdAt.isValid())
        value.createdAt = QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
    // Qt Test releases this text with delete[], which matches the allocation made by qstrdup;
    // returning constData() directly would leave a dangling pointer.
    return qstrdup(orderedJson(value).constData());
}
// QCOMPARE finds this overload by argument-dependent lookup, so it stands in the namespace of
// ChatSession and not in the unnamed one below.
char *toString(const ChatSession &s)
{
    return printable(s);
}
char *toString(const VaultDocument &d)
{
    return printable(d);
}

namespace {

QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
}

// Decodes, and for a record whose date fell back to "now" checks that it is now
// and blanks it, so that the rest compares exactly.
template <class T>
T decodeNow(const QByteArray &json, bool createdNow)
{
    // Reading the clock on both sides of the decoding gives an exact window, so the check needs no
    // tolerance and does not depend on the speed of the machine.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    T value = json::decodeBytes<T>(json);
    const QDateTime after = QDateTime::currentDateTimeUtc();
    if (createdNow) {
        // A date outside the window is only logged here, but it also stays in the record, so the
        // comparison with an expected record that has no date fails.
        if (value.createdAt < before || value.createdAt > after)
            qWarning() << "createdAt is not now:" << value.createdAt;
        else
            value.createdAt = QDateTime();
    }
    return value;
}

// The unit may be a whole grapheme of several UTF-16 units, as the title tests need. A count of
// zero gives an empty text.
QString repeated(const QString &unit, int n)
{
    QString out;
    for (int i = 0; i < n; ++i)
        out += unit;
    return out;
}

}  // namespace

class RecordsTest : public QObject {
    Q_OBJECT
private slots:
    void clarifyingQuestion_data();
    void clarifyingQuestion();
    void clarifyingQuestionEncodesAllKeys();

    void chatSession_data();
    void chatSession();
    void chatSessionFailures_data();
    void chatSessionFailures();
    void chatSessionTitleCountsGraphemes();

    void vaultDocument_data();
    void vaultDocument();
    void vaultDocumentNeedsAnObject();
    void vaultDocumentNewIdIsUuidText();

    void strictRecords();
    void strictFailures_data();
    void strictFailures();

    void anyDecodable();
    void anyKey();
    void writersKeepTheirKeyOrder();
    void writersRoundTrip();
};

// ---------------------------------------------------------------------------

void RecordsTest::clarifyingQuestion_data()
{
    QTest::addColumn<QByteArray>("json");
    // Rows with false must make the decoder throw; their expected record is only a filler for the
    // column and is not compared.
    QTest::addColumn<bool>("ok");
    QTest::addColumn<ClarifyingQuestion>("expected");

    QTest::newRow("full") << QByteArray(R"({"id":"q1","question":"Which court?","type":"single_select",
        "options":["High Court","Supreme Court"],"allow_other":true})")
                          << true
                          << ClarifyingQuestion{
                                 "q1", "Which court?", "single_select", {"High Court", "Supreme Court"}, true};
    // Only options and allow_other have defaults: an empty list and false.
    QTest::newRow("defaults when absent") << QByteArray(R"({"id":"q2","question":"Q","type":"multi_select"})") << true
                                          << ClarifyingQuestion{"q2", "Q", "multi_select", {}, false};
    // An explicit null counts as absent for the members with a default.
    QTest::newRow("defaults when null")
        << QByteArray(R"({"id":"q3","question":"Q","type":"free_text","options":null,"allow_other":null})") << true
        << ClarifyingQuestion{"q3", "Q", "free_text", {}, false};
    QTest::newRow("no type") << QByteArray(R"({"id":"q4","question":"Q"})") << false << ClarifyingQuestion{};
    // The number 1 is not turned into the text "1"; a wrong kind fails the record.
    QTest::newRow("type not text") << QByteArray(R"({"id":"q5","question":"Q","type":1})") << false
                                   << ClarifyingQuestion{};
    // One bad element fails the whole question; it is not dropped from the list.
    QTest::newRow("option not text") << QByteArray(R"({"id":"q6","question":"Q","type":"t","options":[1]})") << false
                                     << ClarifyingQuestion{};
}

void RecordsTest::clarifyingQuestion()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, ok);
    QFETCH(ClarifyingQuestion, expected);
    try {
        const auto q = json::decodeBytes<ClarifyingQuestion>(json);
        // Reached only when nothing was thrown, so a row that should fail is caught here; the
        // handler below catches the opposite case and shows the decoder's own description.
        QVERIFY(ok);
        QCOMPARE(q, expected);
    } catch (const json::DecodingError &e) {
        QVERIFY2(!ok, qPrintable(e.description()));
    }
}

void RecordsTest::clarifyingQuestionEncodesAllKeys()
{
    const QJsonObject out = json::encode(ClarifyingQuestion{"q", "Q", "single_select", {}, false}).toObject();
    // QJsonObject returns its keys sorted by name, so this list proves that default values are
    // written too but says nothing about the order of writing.
    QCOMPARE(out.keys(), (QStringList{"allow_other", "id", "options", "question", "type"}));
    // A missing key would also give size 0; the key list checked above rules that out.
    QCOMPARE(out.value("options").toArray().size(), 0);
    QCOMPARE(out.value("allow_other"), QJsonValue(false));
}

// ---------------------------------------------------------------------------

void RecordsTest::chatSession_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("createdNow");
    QTest::addColumn<ChatSession>("expected");

    // 20 characters more than a title keeps, so that the cut shows.
    const QString hundred = repeated("a", 100);
    // Shows several rules at once: started_at becomes createdAt, a time without a zone is read as
    // UTC, the fraction .123456 is cut to 123 milliseconds, and an unknown member is ignored.
    QTest::newRow("full")
        << QByteArray(R"({"id":"s1","title":"Bail","matter_id":"m1","matter_title":"State v. Rao",
        "started_at":"2024-05-01T10:20:30.123456","last_message_at":"2024-05-02T08:00:00Z","agent_type":"varo",
        "message_count":4,"unknown":[1]})")
        << false
        << ChatSession{"s1",   "Bail", "m1", "State v. Rao", utc(2024, 5, 1, 10, 20, 30, 123), utc(2024, 5, 2, 8, 0, 0),
                       "varo", 4};
    // Each member comes from its second choice: the id from session_id, the date from created_at,
    // and the title from the fixed text.
    QTest::newRow("session_id only") << QByteArray(R"({"session_id":"s2","created_at":"2024-01-01T00:00:00"})") << false
                                     << ChatSession{
                                            .id = "s2", .title = "(untitled)", .createdAt = utc(2024, 1, 1, 0, 0, 0)};
    // Keys already in camel case work as well. conversationType fills agentType, and a count of 0
    // is kept as a value, distinct from no count.
    QTest::newRow("camelCase keys")
        << QByteArray(R"({"sessionId":"s3","firstQuery":"Q","matterId":"m",
        "conversationType":"research","messageCount":0})")
        << true << ChatSession{.id = "s3", .title = "Q", .matterId = "m", .agentType = "research", .messageCount = 0};
    QTest::newRow("id wins over session_id")
        << QByteArray(R"({"id":"a","session_id":"b"})") << true << ChatSession{.id = "a", .title = "(untitled)"};
    // null moves the search on to the next key, whereas a number in id is an error, as the failure
    // table shows.
    QTest::newRow("null id falls to session_id")
        << QByteArray(R"({"id":null,"session_id":"b"})") << true << ChatSession{.id = "b", .title = "(untitled)"};
    QTest::newRow("title cut to 80") << QByteArray(R"({"id":"s","title":")" + hundred.toUtf8() + R"("})") << true
                                     << ChatSession{.id = "s", .title = hundred.left(80)};
    // The boundary case: exactly 80 characters pass unchanged.
    QTest::newRow("title of 80 kept") << QByteArray(R"({"id":"s","title":")" + hundred.left(80).toUtf8() + R"("})")
                                      << true << ChatSession{.id = "s", .title = hundred.left(80)};
    QTest::newRow("matter title cut to 80")
        << QByteArray(R"({"id":"s","title":"T","matter_title":")" + hundred.toUtf8() + R"("})") << true
        << ChatSession{.id = "s", .title = "T", .matterTitle = hundred.left(80)};
    // A title of the wrong kind is passed over quietly, unlike a wrong kind in an id, matter_id or
    // started_at.
    QTest::newRow("title not text falls to first_query")
        << QByteArray(R"({"id":"s","title":7,"first_query":"Q"})") << true << ChatSession{.id = "s", .title = "Q"};
    QTest::newRow("no text title") << QByteArray(R"({"id":"s","title":false,"first_query":{}})") << true
                                   << ChatSession{.id = "s", .title = "(untitled)"};
    // Only absence or a wrong kind moves on to first_query; an empty text ends the search.
    QTest::newRow("empty title is a title")
        << QByteArray(R"({"id":"s","title":"","first_query":"Q"})") << true << ChatSession{.id = "s", .title = ""};
    // A text that does not parse ends the search too: the valid created_at is not used, and the
    // date becomes the time of decoding.
    QTest::newRow("unparseable started_at means now")
        << QByteArray(R"({"id":"s","started_at":"yesterday","created_at":"2024-01-01T00:00:00"})") << true
        << ChatSession{.id = "s", .title = "(untitled)"};
    QTest::newRow("null started_at falls to created_at")
        << QByteArray(R"({"id":"s","started_at":null,"created_at":"2024-01-01T00:00:00.5"})") << true
        << ChatSession{.id = "s", .title = "(untitled)"};
    // A day without a time is no usable timestamp. For this optional date that means none, not
    // now. Also, agent_type wins over conversation_type.
    QTest::newRow("unparseable last_message_at is none")
        << QByteArray(R"({"id":"s","last_message_at":"2024-05-01","agent_type":"varo","conversation_type":"x"})")
        << true << ChatSession{.id = "s", .title = "(untitled)", .agentType = "varo"};
}

void RecordsTest::chatSession()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, createdNow);
    QFETCH(ChatSession, expected);
    // Rows with createdNow set leave createdAt out of the expected record, because decodeNow() has
    // blanked it by then.
    QCOMPARE(decodeNow<ChatSession>(json, createdNow), expected);
}

void RecordsTest::chatSessionFailures_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("debug");

    // Names the wanted type and the kind found, so the rows below tell a wrong kind from a missing
    // value.
    const QString mismatchText = "Expected to decode String but found number instead.";
    // With neither key present the error is reported at the preferred one, id.
    QTest::newRow("no id") << QByteArray(R"({"title":"T"})") << "id"
                           << "Missing id/session_id";
    QTest::newRow("ids null") << QByteArray(R"({"id":null,"session_id":null})") << "id"
                              << "Missing id/session_id";
    // A wrong kind stops the search at once: the usable session_id is not tried.
    QTest::newRow("numeric id, session_id not tried")
        << QByteArray(R"({"id":12,"session_id":"s"})") << "id" << mismatchText;
    // Paths use the converted name, so session_id in the input is reported as sessionId.
    QTest::newRow("numeric session_id") << QByteArray(R"({"session_id":12})") << "sessionId" << mismatchText;
    // Stricter than VaultDocument, where a whole number in matter_id is accepted and turned into
    // text.
    QTest::newRow("numeric matter_id") << QByteArray(R"({"id":"s","matter_id":3})") << "matterId" << mismatchText;
    // A number is an error, while a text that is no date falls back to now.
    QTest::newRow("numeric started_at") << QByteArray(R"({"id":"s","started_at":3})") << "startedAt" << mismatchText;
    // Digits in a text are not converted here, unlike the sizes of a VaultDocument.
    QTest::newRow("message_count as text") << QByteArray(R"({"id":"s","message_count":"3"})") << "messageCount"
                                           << "Expected to decode Int but found string instead.";
    // The failure concerns the top-level value itself, so the path is empty.
    QTest::newRow("not an object") << QByteArray(R"(["s"])") << ""
                                   << "Expected to decode Dictionary but found array instead.";
}

void RecordsTest::chatSessionFailures()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, path);
    QFETCH(QString, debug);
    try {
        json::decodeBytes<ChatSession>(json);
        // QFAIL records the failure and leaves the function, so a record that decodes by mistake
        // cannot pass silently.
        QFAIL("decoded");
    } catch (const json::DecodingError &e) {
        QCOMPARE(e.codingPath(), path);
        QCOMPARE(e.debugDescription(), debug);
        // Only the common beginning is compared, since the ending depends on whether the value was
        // missing or malformed.
        QVERIFY(APIError::decoding(e).errorDescription().startsWith("Decoding failed: The data couldn't be read"));
    }
}

void RecordsTest::chatSessionTitleCountsGraphemes()
{
    // 100 user-perceived characters, each several UTF-16 units.
    const QString family = QString::fromUtf8("👩‍👩‍👧");  // one grapheme, 8 UTF-16 units
    // Two regional indicators, 4 UTF-16 units. In a run of flags the indicators must be paired
    // from the start, or the cut would fall inside a flag.
    const QString flag = QString::fromUtf8("🇮🇳");
    // A letter and a combining accent, 2 UTF-16 units that count as one character.
    const QString accented = QString::fromUtf8("e\u0301");
    for (const QString &unit : {family, flag, accented}) {
        const QString title = repeated(unit, 100);
        const QByteArray json = R"({"id":"s","title":")" + title.toUtf8() + R"("})";
        const ChatSession s = json::decodeBytes<ChatSession>(json);
        // For the family this keeps 80 graphemes, or 640 UTF-16 units; a limit on units would stop
        // after 10 of them.
        QCOMPARE(s.title, repeated(unit, 80));
    }
    // 79 letters and one family make exactly 80 graphemes although they take 87 UTF-16 units, so
    // the emoji stays whole and only "tail" is cut off.
    const ChatSession mixed = json::decodeBytes<ChatSession>(R"({"id":"s","title":")" +
                                                             (repeated("a", 79) + family + "tail").toUtf8() + R"("})");
    QCOMPARE(mixed.title, repeated("a", 79) + family);
}

// ---------------------------------------------------------------------------

void RecordsTest::vaultDocument_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("createdNow");
    QTest::addColumn<VaultDocument>("expected");

    using S = VaultDocument::Source;
    // A whole number as id becomes the text "17". The file name doubles as the title, and a
    // missing status and source become ready and upload.
    QTest::newRow("numeric id and file name only")
        << QByteArray(R"({"id":17,"file_name":"deed.pdf"})") << true
        << VaultDocument{
               .id = "17", .title = "deed.pdf", .fileName = "deed.pdf", .status = "ready", .source = S::upload};
    // original_filename wins over file_name when both are sent.
    QTest::newRow("full") << QByteArray(R"({"id":"f1","title":"Sale deed","original_filename":"deed-final.pdf",
        "file_name":"deed.pdf","status":"processing","source":"artifact","file_size_bytes":2048,"mime_type":"text/plain",
        "created_at":"2024-05-01T10:20:30Z","summary":"A deed","url":"https://x/f1","matter_id":"m1"})")
                          << false
                          << VaultDocument{"f1",
                                           "Sale deed",
                                           "deed-final.pdf",
                                           "processing",
                                           S::artifact,
                                           2048,
                                           "text/plain",
                                           utc(2024, 5, 1, 10, 20, 30),
                                           "A deed",
                                           "https://x/f1",
                                           "m1"};
    // A numeric matter id becomes text just as the record's own id does.
    QTest::newRow("camelCase keys") << QByteArray(R"({"id":"f","fileName":"a.pdf","sizeBytes":5,"mimeType":"x/y",
        "matterId":12})") << true
                                    << VaultDocument{.id = "f",
                                                     .title = "a.pdf",
                                                     .fileName = "a.pdf",
                                                     .status = "ready",
                                                     .sizeBytes = 5,
                                                     .mimeType = "x/y",
                                                     .matterId = "12"};
    // The source is compared without regard to case. With neither title nor file name, both
    // members become "Untitled".
    QTest::newRow("source in any case") << QByteArray(R"({"id":"f","source":"ARTIFACT"})") << true
                                        << VaultDocument{.id = "f",
                                                         .title = "Untitled",
                                                         .fileName = "Untitled",
                                                         .status = "ready",
                                                         .source = S::artifact};
    // An unknown source and a status of the wrong kind take their defaults; neither fails the
    // record.
    QTest::newRow("other source is an upload")
        << QByteArray(R"({"id":"f","source":"generated","status":7})") << true
        << VaultDocument{.id = "f", .title = "Untitled", .fileName = "Untitled", .status = "ready"};
    // A text of plain digits is accepted as a size.
    QTest::newRow("size as text")
        << QByteArray(R"({"id":"f","file_size_bytes":"2048"})") << true
        << VaultDocument{.id = "f", .title = "Untitled", .fileName = "Untitled", .status = "ready", .sizeBytes = 2048};
    // "2,048" is not read as 2 or 2048; it is passed over and size_bytes is tried, where a leading
    // plus sign is allowed.
    QTest::newRow("size text with comma tries size_bytes")
        << QByteArray(R"({"id":"f","file_size_bytes":"2,048","size_bytes":"+12"})") << true
        << VaultDocument{.id = "f", .title = "Untitled", .fileName = "Untitled", .status = "ready", .sizeBytes = 12};
    // The trailing space is not trimmed, and with no other key to try the size stays unset.
    QTest::newRow("size text with space skipped")
        << QByteArray(R"({"id":"f","file_size_bytes":"2048 "})") << true
        << VaultDocument{.id = "f", .title = "Untitled", .fileName = "Untitled", .status = "ready"};
    QTest::newRow("fractional size truncated")
        << QByteArray(R"({"id":"f","file_size_bytes":2048.7})") << true
        << VaultDocument{.id = "f", .title = "Untitled", .fileName = "Untitled", .status = "ready", .sizeBytes = 2048};
    // -2.5 gives -2, where rounding down would give -3. Negative sizes are kept, not rejected.
    QTest::newRow("negative fraction toward zero")
        << QByteArray(R"({"id":"f","size_bytes":-2.5})") << true
        << VaultDocument{.id = "f", .title = "Untitled", .fileName = "Untitled", .status = "ready", .sizeBytes = -2};
    // 1e30 does not fit a qint64 and is passed over, not clamped. The text holds the largest
    // qint64, which a double could not represent exactly, so it must be parsed as an integer.
    QTest::newRow("size out of range tries the next key")
        << QByteArray(R"({"id":"f","file_size_bytes":1e30,"size_bytes":"9223372036854775807"})") << true
        << VaultDocument{.id = "f",
                         .title = "Untitled",
                         .fileName = "Untitled",
                         .status = "ready",
                         .sizeBytes = 9223372036854775807LL};
    // One more than the largest qint64 does not wrap around, and an empty text is not zero; the
    // size stays unset.
    QTest::newRow("size overflowing text, empty text, Bool")
        << QByteArray(R"({"id":"f","file_size_bytes":"9223372036854775808","size_bytes":""})") << true
        << VaultDocument{.id = "f", .title = "Untitled", .fileName = "Untitled", .status = "ready"};
    // Without a mime_type, the short file type is mapped to a full media type.
    QTest::newRow("file type gives a media type") << QByteArray(R"({"id":"f","file_type":"pdf"})") << true
                                                  << VaultDocument{.id = "f",
                                                                   .title = "Untitled",
                                                                   .fileName = "Untitled",
                                                                   .status = "ready",
                                                                   .mimeType = "application/pdf"};
    // File names the service sends without limit keep 255 characters, and their
    // extension when they have a short one.
    const QString longName = QString(1000, u'x');
    // The stem gives way to the extension: 251 letters and the 4 characters of ".pdf" make 255.
    QTest::newRow("long file name keeps its extension")
        << (R"({"id":"f","title":"T","file_name":")" + longName.toUtf8() + R"(.pdf"})") << true
        << VaultDocument{.id = "f", .title = "T", .fileName = longName.left(251) + ".pdf", .status = "ready"};
    // The two limits differ. The title keeps 500 characters, more than the 255 of the stored file
    // name, so it has to be taken from the name before that is cut.
    QTest::newRow("long file name without an extension")
        << (R"({"id":"f","file_name":")" + longName.toUtf8() + R"("})") << true
        << VaultDocument{.id = "f", .title = longName.left(500), .fileName = longName.left(255), .status = "ready"};
    // 20 letters after the dot are too many for an extension, so the name is cut plainly at 255
    // and the dot is lost.
    QTest::newRow("long file name, a dot but no short extension")
        << (R"({"id":"f","title":"T","original_filename":")" + longName.toUtf8() + "." + QByteArray(20, 'a') + R"("})")
        << true << VaultDocument{.id = "f", .title = "T", .fileName = longName.left(255), .status = "ready"};
    // 251 and 4 characters reach the limit exactly without passing it.
    QTest::newRow("file name of 255 kept whole")
        << (R"({"id":"f","title":"T","file_name":")" + longName.left(251).toUtf8() + R"(.pdf"})") << true
        << VaultDocument{.id = "f", .title = "T", .fileName = longName.left(251) + ".pdf", .status = "ready"};
    // The metadata title takes precedence over the record's own, and pdf_url fills in for the
    // missing url.
    QTest::newRow("metadata title and pdf url")
        << QByteArray(
               R"({"id":"f","title":"Own","extracted_metadata":{"title":"From metadata","pdf_url":"https://x/p.pdf"}})")
        << true
        << VaultDocument{.id = "f",
                         .title = "From metadata",
                         .fileName = "Untitled",
                         .status = "ready",
                         .url = "https://x/p.pdf"};
    // Precedence runs in opposite directions: the metadata title wins even when empty, but the
    // record's own url wins over pdf_url.
    QTest::newRow("empty metadata title is a title")
        << QByteArray(
               R"({"id":"f","title":"Own","url":"https://x/own","extracted_metadata":{"title":"","pdf_url":"p"}})")
        << true
        << VaultDocument{.id = "f", .title = "", .fileName = "Untitled", .status = "ready", .url = "https://x/own"};
    // The outer key is found in camel case, but the names inside the metadata are not converted:
    // "Title" and "pdfUrl" do not match title and pdf_url.
    QTest::newRow("metadata members matched as sent")
        << QByteArray(R"({"id":"f","title":"Own","extractedMetadata":{"Title":"no","pdfUrl":"no"}})") << true
        << VaultDocument{.id = "f", .title = "Own", .fileName = "Untitled", .status = "ready"};
    // Metadata of another kind is ignored, and the title then comes from the file name.
    QTest::newRow("metadata not an object")
        << QByteArray(R"({"id":"f","original_filename":"o.pdf","extracted_metadata":["title"]})") << true
        << VaultDocument{.id = "f", .title = "o.pdf", .fileName = "o.pdf", .status = "ready"};
    // Each of these counts as absent. The number in created_at means now, where ChatSession would
    // throw, and 1.5 is not a whole number and so no matter id.
    QTest::newRow("wrong kinds everywhere")
        << QByteArray(R"({"id":"f","title":1,"file_name":2,"summary":[],"url":{},"created_at":5,"matter_id":1.5})")
        << true << VaultDocument{.id = "f", .title = "Untitled", .fileName = "Untitled", .status = "ready"};
    QTest::newRow("unparseable date means now")
        << QByteArray(R"({"id":"f","created_at":"01/05/2024"})") << true
        << VaultDocument{.id = "f", .title = "Untitled", .fileName = "Untitled", .status = "ready"};
    // A title has no limit on the wire; the row keeps its start, whole characters.
    const QString longTitle =
        QString(VaultDocument::kTitleLimit - 1, u'a') + QStringLiteral("e\u0301") + QString(640'000, u'b');
    // The accented letter is the last one kept. It is one character but two UTF-16 units, so a cut
    // by units would strip its accent.
    const QString keptTitle = QString(VaultDocument::kTitleLimit - 1, u'a') + QStringLiteral("e\u0301");
    QTest::newRow("a long title keeps its start")
        << QJsonDocument(QJsonObject{{"id", "f"}, {"title", longTitle}, {"file_name", "a.pdf"}}).toJson() << true
        << VaultDocument{.id = "f", .title = keptTitle, .fileName = "a.pdf", .status = "ready"};
    // Both limits act on the same text: the title keeps kTitleLimit characters, the file name its
    // first 255.
    QTest::newRow("a long file name as the title")
        << QJsonDocument(QJsonObject{{"id", "f"}, {"file_name", longTitle}}).toJson() << true
        << VaultDocument{.id = "f", .title = keptTitle, .fileName = longTitle.left(255), .status = "ready"};
}

void RecordsTest::vaultDocument()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, createdNow);
    QFETCH(VaultDocument, expected);
    QCOMPARE(decodeNow<VaultDocument>(json, createdNow), expected);
}

void RecordsTest::vaultDocumentNeedsAnObject()
{
    // Lenient reading covers members only; a top-level text in place of an object still throws.
    QVERIFY_THROWS_EXCEPTION(json::DecodingError, json::decodeBytes<VaultDocument>("\"f\""));
    // A list with odd rows still loads.
    const auto rows = json::decodeBytes<QList<VaultDocument>>(R"([{}, {"id": null}, {"id": "x"}])");
    // Rows without an id get a generated one instead of failing the whole list, and the order is
    // kept, so index 2 is the row with "x".
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[2].id, QString("x"));
}

void RecordsTest::vaultDocumentNewIdIsUuidText()
{
    // Neither a missing id nor the fraction 1.5 can serve as an id, so both documents get a
    // generated one.
    const VaultDocument a = json::decodeBytes<VaultDocument>("{}");
    const VaultDocument b = json::decodeBytes<VaultDocument>(R"({"id": 1.5})");
    // Upper-case hex digits in groups of 8, 4, 4, 4 and 12; \A and \z make the pattern cover the
    // whole text.
    static const QRegularExpression uuid("\\A[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\z");
    QVERIFY2(uuid.match(a.id).hasMatch(), qPrintable(a.id));
    QVERIFY2(uuid.match(b.id).hasMatch(), qPrintable(b.id));
    // The generated id is new for every decoding, so it cannot be used to recognise the same
    // document when it is loaded again.
    QVERIFY(a.id != b.id);
}

// ---------------------------------------------------------------------------

void RecordsTest::strictRecords()
{
    // For an optional text, null and a missing key both mean unset; the other members are
    // required.
    const auto matter = json::decodeBytes<Matter>(R"({"id":"m1","title":"State v. Rao","practice_area":"Criminal",
        "status":"active","created_at":"2024-05-01T10:20:30.123","client_name":null})");
    QCOMPARE(matter, (Matter{"m1", "State v. Rao", "Criminal", {}, {}, "active", utc(2024, 5, 1, 10, 20, 30, 123)}));

    // The first entry omits dismissed, which defaults to false.
    const auto announcements = json::decodeBytes<QList<Announcement>>(
        R"([{"id":"a1","title":"Maintenance","message":"Down at 2am","level":"warning"},
            {"id":"a2","title":"New","message":"Hi","level":"info","dismissed":true}])");
    QCOMPARE(announcements, (QList<Announcement>{{"a1", "Maintenance", "Down at 2am", "warning", false},
                                                 {"a2", "New", "Hi", "info", true}}));

    // A null code leaves that member unset, whereas a null count is an error, as the failure table
    // shows.
    const auto referrals = json::decodeBytes<ReferrerSummary>(R"({"code":null,"qualified_count":1,"six_month_count":0,
        "total_count":3,"unlocked":true,"unlocked_at":"2024-05-01T10:20:30Z","required":5,"has_referrer":false})");
    QCOMPARE(referrals, (ReferrerSummary{{}, 1, 0, 3, true, utc(2024, 5, 1, 10, 20, 30), 5, false}));

    // Only id, title and is_clickable are needed for a card; the two optional texts not sent here
    // stay unset.
    const auto catalog = json::decodeBytes<QList<SkillCategory>>(
        R"([{"name":"Drafting","skills":[{"id":4,"title":"Legal notice","prompt_template":"Draft a notice",
            "icon":"file-text","is_clickable":true}]}])");
    QCOMPARE(catalog.size(), 1);
    QCOMPARE(catalog[0].skills, (QList<SkillCard>{{4, "Legal notice", {}, {}, "file-text", "Draft a notice", true}}));

    // File size and content type may be missing from the reply.
    const auto staged =
        json::decodeBytes<StageResponse>(R"({"staging_id":9,"session_id":"s1","original_filename":"deed.pdf"})");
    QCOMPARE(staged, (StageResponse{9, "s1", "deed.pdf", {}, {}}));
    // 5000000000 exceeds the 32-bit range, so the size has to be carried in 64 bits from the JSON
    // number to the member.
    const auto stagedFull = json::decodeBytes<StageResponse>(R"({"staging_id":9,"session_id":"s1",
        "original_filename":"d.pdf","file_size_bytes":5000000000,"content_type":"application/pdf"})");
    QCOMPARE(stagedFull.fileSizeBytes, std::optional<qint64>(5000000000LL));
    QCOMPARE(stagedFull.contentType, std::optional<QString>("application/pdf"));
}

void RecordsTest::strictFailures_data()
{
    // A template argument cannot come from a table row, so the type is given by name and chosen in
    // strictFailures(). A new name needs a branch there, or its rows end at QFAIL.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("description");

    // An absent or null required value counts as missing; a wrong kind or an unreadable date
    // counts as a wrong format.
    const QString missing = "Decoding failed: The data couldn't be read because it is missing.";
    const QString format = "Decoding failed: The data couldn't be read because it isn't in the correct format.";
    QTest::newRow("announcement without level")
        << "Announcement" << QByteArray(R"([{"id":"a","title":"t","message":"m"}])") << "[0].level" << missing;
    // A day without a time fails a Matter, while ChatSession and VaultDocument fall back on a date
    // they cannot read.
    QTest::newRow("matter with a bad date")
        << "Matter" << QByteArray(R"({"id":"m","title":"t","status":"s","created_at":"2024-05-01"})") << "createdAt"
        << format;
    // Optional means the key may be missing or null; a value that is present must still be of the
    // right kind.
    QTest::newRow("matter with a number for an optional text")
        << "Matter" << QByteArray(R"({"id":"m","title":"t","status":"s","created_at":"2024-05-01T00:00:00",
            "case_number":42})")
        << "caseNumber" << format;
    // An optional date that is present but unreadable is an error and is not dropped.
    QTest::newRow("referral with a bad unlock date")
        << "ReferrerSummary" << QByteArray(R"({"qualified_count":1,"six_month_count":0,"total_count":3,
            "unlocked":true,"unlocked_at":"soon","required":5,"has_referrer":false})")
        << "unlockedAt" << format;
    QTest::newRow("referral with a null count")
        << "ReferrerSummary" << QByteArray(R"({"qualified_count":null,"six_month_count":0,"total_count":3,
            "unlocked":true,"required":5,"has_referrer":false})")
        << "qualifiedCount" << missing;
    // The path joins the list index and the converted member name, so the failing card can be
    // found in a long catalog.
    QTest::newRow("skill without is_clickable")
        << "SkillCategory" << QByteArray(R"({"name":"n","skills":[{"id":1,"title":"t"}]})") << "skills[0].isClickable"
        << missing;
    // 1.5 is refused, not truncated to 1 as a VaultDocument size would be.
    QTest::newRow("skill with a fractional id")
        << "SkillCategory" << QByteArray(R"({"name":"n","skills":[{"id":1.5,"title":"t","is_clickable":true}]})")
        << "skills[0].id" << format;
    QTest::newRow("staging reply without staging_id")
        << "StageResponse" << QByteArray(R"({"session_id":"s","original_filename":"f"})") << "stagingId" << missing;
}

void RecordsTest::strictFailures()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, json);
    QFETCH(QString, path);
    QFETCH(QString, description);
    try {
        // Decoded as a list, which puts the [0] at the head of the expected path.
        if (type == "Announcement")
            json::decodeBytes<QList<Announcement>>(json);
        else if (type == "Matter")
            json::decodeBytes<Matter>(json);
        else if (type == "ReferrerSummary")
            json::decodeBytes<ReferrerSummary>(json);
        else if (type == "SkillCategory")
            json::decodeBytes<SkillCategory>(json);
        else if (type == "StageResponse")
            json::decodeBytes<StageResponse>(json);
        QFAIL("decoded");
    } catch (const json::DecodingError &e) {
        QCOMPARE(e.codingPath(), path);
        // Compared in full here, so the row also fixes which of the two reasons the user is told.
        QCOMPARE(APIError::decoding(e).errorDescription(), description);
    }
}

// ---------------------------------------------------------------------------

void RecordsTest::anyDecodable()
{
    // Returns the plain QVariant. The checks compare its exact type because QVariant converts
    // freely, so a comparison of values could hide a wrong type.
    auto read = [](const char *text) { return json::decodeBytes<AnyDecodable>(text).value; };
    QCOMPARE(read("true").metaType(), QMetaType::fromType<bool>());
    // A whole number becomes a qint64 and 3.5 a double, while "3" in quotes stays a text.
    QCOMPARE(read("3").metaType(), QMetaType::fromType<qint64>());
    QCOMPARE(read("3").toLongLong(), 3);
    QCOMPARE(read("3.5").metaType(), QMetaType::fromType<double>());
    QCOMPARE(read("\"3\"").metaType(), QMetaType::fromType<QString>());
    QVERIFY(json::decodeBytes<AnyDecodable>("null").isNull());
    // Zero is a value; only a JSON null makes isNull() true.
    QVERIFY(!json::decodeBytes<AnyDecodable>("0").isNull());

    const QVariant nested = read(R"({"a":[1,"two",{"b":null}],"c":{"d":false}})");
    QCOMPARE(nested.metaType(), QMetaType::fromType<QVariantMap>());
    const QVariantMap map = nested.toMap();
    const QVariantList list = map.value("a").toList();
    QCOMPARE(list.size(), 3);
    QCOMPARE(list[0].metaType(), QMetaType::fromType<qint64>());
    QCOMPARE(list[1].toString(), QString("two"));
    // A null member stays in the map under its key with the nullptr type, so it can be told from a
    // member that was not sent.
    QCOMPARE(list[2].toMap().value("b").metaType(), QMetaType::fromType<std::nullptr_t>());
    QCOMPARE(map.value("c").toMap().value("d").metaType(), QMetaType::fromType<bool>());

    // Member names are kept as sent, also inside a record decoded with key conversion.
    QCOMPARE(read(R"({"snake_key":1})").toMap().keys(), QStringList{"snake_key"});
}

void RecordsTest::anyKey()
{
    // Keys are texts only, so an integer gives no key.
    QVERIFY(!AnyKey::fromInt(3).has_value());
    const AnyKey key = AnyKey::fromString("file_size_bytes");
    QCOMPARE(key.stringValue, QString("file_size_bytes"));
    // The stored text stays as sent; the strategy takes effect only when codingKey() is asked for
    // the name.
    QCOMPARE(key.codingKey(json::KeyStrategy::SnakeCase), QString("fileSizeBytes"));
    QCOMPARE(key.codingKey(json::KeyStrategy::Verbatim), QString("file_size_bytes"));
}

void RecordsTest::writersKeepTheirKeyOrder()
{
    // Compared as bytes, since a QJsonObject would sort the keys and hide the order. The unset
    // matter title and last message date are left out, not written as null, and the date goes out
    // as created_at.
    const ChatSession session{"s1", "Bail", "m1", {}, utc(2024, 5, 1, 10, 20, 30), {}, "varo", 4};
    QCOMPARE(orderedJson(session),
             QByteArray(R"({"id":"s1","title":"Bail","matter_id":"m1","created_at":"2024-05-01T10:20:30Z",)"
                        R"("agent_type":"varo","message_count":4})"));

    const VaultDocument document{"f1",
                                 "Deed",
                                 "deed.pdf",
                                 "ready",
                                 VaultDocument::Source::artifact,
                                 2048,
                                 {},
                                 utc(2024, 5, 1, 10, 20, 30),
                                 {},
                                 "https://x/f1",
                                 "m1"};
    // The source is written by name, and the unset media type and summary leave no key behind.
    QCOMPARE(orderedJson(document),
             QByteArray(R"({"id":"f1","title":"Deed","file_name":"deed.pdf","status":"ready","source":"artifact",)"
                        R"("file_size_bytes":2048,"created_at":"2024-05-01T10:20:30Z","url":"https://x/f1",)"
                        R"("matter_id":"m1"})"));

    // The date is the one thing replaced by now on reading but not on writing: a session without a
    // valid date is refused.
    QVERIFY_THROWS_EXCEPTION(json::EncodingError, json::encode(ChatSession{.id = "s"}));
}

void RecordsTest::writersRoundTrip()
{
    // Every member is set, and the count is 0 to make sure that the writer does not take zero for
    // unset.
    const ChatSession session{
        "s1", "Bail", "m1", "State v. Rao", utc(2024, 5, 1, 10, 20, 30), utc(2024, 5, 2, 1, 2, 3), "varo", 0};
    QCOMPARE(json::decodeBytes<ChatSession>(orderedJson(session)), session);

    const VaultDocument document{"f1",
                                 "Deed",
                                 "deed.pdf",
                                 "ready",
                                 VaultDocument::Source::upload,
                                 1,
                                 "text/plain",
                                 utc(2024, 5, 1, 10, 20, 30),
                                 "Summary",
                                 "https://x",
                                 "m1"};
    QCOMPARE(json::decodeBytes<VaultDocument>(orderedJson(document)), document);

    for (const auto &records : {QByteArray(R"({"id":"m","title":"t","status":"s","created_at":"2024-05-01T00:00:00Z",)"
                                           R"("practice_area":"Tax"})")}) {
        const Matter m = json::decodeBytes<Matter>(records);
        // Goes through a JSON value and not through bytes. The optional members not sent must
        // still be unset after the second decoding.
        QCOMPARE(json::decode<Matter>(json::encode(m)), m);
    }
    const Announcement a{"a", "t", "m", "info", true};
    QCOMPARE(json::encode(a).toObject().value("message").toString(), QString("m"));
    QCOMPARE(json::decode<Announcement>(json::encode(a)), a);
    // The unlock date is unset and must come back unset, since an unreadable value would make the
    // decoder throw.
    const ReferrerSummary r{"CODE", 1, 2, 3, false, {}, 5, true};
    QCOMPARE(json::decode<ReferrerSummary>(json::encode(r)), r);
    // The card sits inside a list inside the record, so both levels have to be written under names
    // that the decoder finds.
    const SkillCategory c{"Drafting", {{1, "Notice", "d", "h", "i", "p", false}}};
    QCOMPARE(json::decode<SkillCategory>(json::encode(c)), c);
}

QTEST_GUILESS_MAIN(RecordsTest)
#include "tst_records.moc"
