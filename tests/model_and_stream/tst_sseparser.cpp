/*
 * Checks the path from raw stream bytes to parsed events, and the delay between connection
 * attempts. Byte chunks go into an SSELineReader, which hands complete data lines to a callback.
 * parseEnvelope then turns such a line into an event, an authentication error or neither. Two
 * static helpers of EventBus are tested on their own: the check of event ids and the retry delay.
 * The tests share no state, since each builds its own reader or log capture, and the larger ones
 * run over tables of rows.
 */
#include "eventbus.h"
#include "logcapture.h"
#include "sseparser.h"

#include <QJsonDocument>
#include <QTest>

using namespace std::chrono_literals;

// Qt Test runs the private slots as tests. A slot named like another plus "_data" is not a test
// itself: it fills the table, and its partner runs once per row, so the two names must change
// together.
class SSEParserTest : public QObject {
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
    void readerStartsOverOnReset();
    void validEventID_data();
    void validEventID();
    void envelope_data();
    void envelope();
    void parseFailureQuotesNoContent();
    void backoff_data();
    void backoff();
};

// Chunks as they arrive, whether the body then ends, and the data lines handed
// over as "<id>|<payload>" ("nil" for no id).
void SSEParserTest::lines_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<bool>("ended");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("no space") << QByteArrayList{"data:{}\n"} << false << QStringList{"nil|{}"};
    QTest::newRow("one space") << QByteArrayList{"data: {}\n"} << false << QStringList{"nil|{}"};
    QTest::newRow("two spaces keep one") << QByteArrayList{"data:  {}\n"} << false << QStringList{"nil| {}"};
    // The id is used up by the first data line, so y reports "nil" although no other id came
    // between.
    QTest::newRow("id applies to the next data line only")
        << QByteArrayList{"id: 17-3\ndata: x\n\ndata: y\n"} << false << QStringList{"17-3|x", "nil|y"};
    QTest::newRow("invalid id passed on") << QByteArrayList{"id:abc\ndata: x\n"} << false << QStringList{"abc|x"};
    // An id that is present but empty gives "|x", while a missing one gives "nil|x"; the reader
    // has to keep the two apart.
    QTest::newRow("empty id is an id") << QByteArrayList{"id:\ndata: x\n"} << false << QStringList{"|x"};
    QTest::newRow("id trimmed") << QByteArrayList{"id: \t 5-6 \t\ndata: x\n"} << false << QStringList{"5-6|x"};
    // U+00A0 and U+2003 take several bytes in UTF-8, so trimming single ASCII bytes would not
    // remove them.
    QTest::newRow("id trimmed of other spaces")
        << QByteArrayList{QString::fromUtf8("id:\u00A05-6\u2003\ndata: x\n").toUtf8()} << false << QStringList{"5-6|x"};
    QTest::newRow("last id wins") << QByteArrayList{"id: 1-1\nid: 2-2\ndata: x\n"} << false << QStringList{"2-2|x"};
    QTest::newRow("other fields leave the id")
        << QByteArrayList{"id: 1-1\nevent: update\n: keep-alive\nretry: 10\ndata: x\n"} << false
        << QStringList{"1-1|x"};
    QTest::newRow("fields without colon ignored")
        << QByteArrayList{"id 1-1\ndata x\ndata: y\n"} << false << QStringList{"nil|y"};
    QTest::newRow("case-sensitive") << QByteArrayList{"ID: 1-1\nDATA: x\nData: y\n"} << false << QStringList{};
    QTest::newRow("leading space") << QByteArrayList{" data: x\n"} << false << QStringList{};
    QTest::newRow("CR LF") << QByteArrayList{"id: 1-1\r\ndata: x\r\n\r\ndata: y\r\n"} << false
                           << QStringList{"1-1|x", "nil|y"};
    QTest::newRow("CR") << QByteArrayList{"id: 1-1\rdata: x\r\rdata: y\r"} << false << QStringList{"1-1|x", "nil|y"};
    QTest::newRow("line split over chunks")
        << QByteArrayList{"da", "ta: {\"a\"", ":1}", "\n"} << false << QStringList{R"(nil|{"a":1})"};
    QTest::newRow("id split over chunks")
        << QByteArrayList{"id: 4", "-2\nda", "ta: x\n"} << false << QStringList{"4-2|x"};
    // The CR already ends the line, so the LF that opens the next chunk belongs to the same line
    // ending and must not add an entry.
    QTest::newRow("CR LF split over chunks")
        << QByteArrayList{"data: x\r", "\ndata: y\r", "\n"} << false << QStringList{"nil|x", "nil|y"};
    // The first chunk stops after two of the three bytes of the first character. Decoding chunk by
    // chunk would damage it, so bytes have to be collected until the line is complete.
    QTest::newRow("character split over chunks")
        << QByteArrayList{"data: \xE0\xA4", "\xA8\xE0\xA4\xAE\n"} << false << QStringList{QString::fromUtf8("nil|नम")};
    QTest::newRow("unterminated line waits") << QByteArrayList{"data: x"} << false << QStringList{};
    QTest::newRow("line cut by the end of the body is dropped")
        << QByteArrayList{"data: x\ndata: y"} << true << QStringList{"nil|x"};
    QTest::newRow("line cut inside its id is dropped")
        << QByteArrayList{"id: 1-1\ndata: x\nid: 1-"} << true << QStringList{"1-1|x"};
    // Compare with the row where y is cut off: here the CR has already completed the line, so it
    // counts even though no LF can follow.
    QTest::newRow("line ended by CR at the end of the body counts")
        << QByteArrayList{"data: x\r"} << true << QStringList{"nil|x"};
    QTest::newRow("long line in small pieces")
        << QByteArrayList{"data: ", QByteArray(3000, 'a'), QByteArray(3000, 'b'), "\r", "\ndata: y\n"} << false
        << QStringList{"nil|" + QString(3000, u'a') + QString(3000, u'b'), "nil|y"};
    // Two data lines in a row stay two entries, even where the halves would form valid JSON
    // together. A payload therefore has to fit on one line.
    QTest::newRow("lines never joined") << QByteArrayList{"data: {\"a\":\ndata: 1}\n"} << false
                                        << QStringList{R"(nil|{"a":)", "nil|1}"};
    QTest::newRow("empty data") << QByteArrayList{"data:\n"} << false << QStringList{"nil|"};
}

// Feeds the chunks in order to one reader, so a partial line or a pending id has to survive from
// one feed() to the next.
void SSEParserTest::lines()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(bool, ended);
    QFETCH(QStringList, expected);

    SSELineReader reader;
    QStringList seen;
    const auto sink = [&seen](const SSEDataLine &line) { seen << line.id.value_or("nil") + u'|' + line.payload; };
    for (const QByteArray &chunk : chunks)
        reader.feed(chunk, sink);
    // finish() takes no callback, so whatever a row expects must already have been delivered by
    // feed().
    if (ended)
        reader.finish();
    QCOMPARE(seen, expected);
}

// Checks that neither a partial line nor a pending id leaks into the next body, whether the reader
// is restarted by reset() or by finish().
void SSEParserTest::readerStartsOverOnReset()
{
    SSELineReader reader;
    QStringList seen;
    const auto sink = [&seen](const SSEDataLine &line) { seen << line.id.value_or("nil") + u'|' + line.payload; };
    reader.feed("id: 1-1\ndata: half", sink);
    reader.reset();  // a new connection
    reader.feed("data: x\n", sink);
    // A leftover id would give "1-1|x", and a leftover partial line would swallow the new text as
    // "halfdata: x". The list is not cleared afterwards, so the second comparison expects this
    // entry again.
    QCOMPARE(seen, QStringList{"nil|x"});

    // A body that ended after an id line: the id belongs to an event that never came.
    reader.feed("id: 2-1\n", sink);
    reader.finish();
    reader.feed("data: y\n", sink);
    QCOMPARE(seen, (QStringList{"nil|x", "nil|y"}));
}

void SSEParserTest::validEventID_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("valid");
    QTest::newRow("two groups") << "17-3" << true;
    QTest::newRow("zeros") << "0-0" << true;
    QTest::newRow("long") << "1700000000000-123" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("one group") << "17" << false;
    QTest::newRow("trailing hyphen") << "17-" << false;
    QTest::newRow("leading hyphen") << "-3" << false;
    QTest::newRow("three groups") << "1-2-3" << false;
    QTest::newRow("double hyphen") << "1--2" << false;
    QTest::newRow("letter") << "1a-2" << false;
    QTest::newRow("space") << " 1-2" << false;
    QTest::newRow("sign") << "+1-2" << false;
    // Digits are not limited to ASCII. The rows down to the roman numeral show that other numeric
    // characters, even a fraction, are accepted.
    QTest::newRow("arabic-indic digits") << QString::fromUtf8("١٧-٣") << true;
    QTest::newRow("devanagari digits") << QString::fromUtf8("१२-3") << true;
    // Each of these digits takes two UTF-16 units in a QString, so looking at single QChars would
    // not recognise them.
    QTest::newRow("digits outside the basic plane") << QString::fromUtf8("𝟙-𝟚") << true;
    QTest::newRow("vulgar fraction") << QString::fromUtf8("½-1") << true;
    QTest::newRow("roman numeral") << QString::fromUtf8("Ⅻ-1") << true;
    QTest::newRow("combining mark") << QString::fromUtf8("1\u0301-1") << false;
}

void SSEParserTest::validEventID()
{
    QFETCH(QString, id);
    QFETCH(bool, valid);
    const std::optional<QString> result = EventBus::validEventID(id);
    QCOMPARE(result.has_value(), valid);
    // A valid id comes back unchanged: digits of other scripts are not converted to ASCII.
    if (result)
        QCOMPARE(*result, id);
}

// The envelope as "event <type> <session> <turn> <data>" or "auth <code> <message>",
// or "" when the payload does not parse.
void SSEParserTest::envelope_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("expected");

    QTest::newRow("full") << R"({"type":"progress","data":{"message":"x"},"session_id":"s","turn_id":"t","x":1})"
                          << R"(event progress s t {"message":"x"})";
    // A missing type, or one that is not text, becomes "message".
    QTest::newRow("no type") << R"({"data":{}})"
                             << "event message nil nil {}";
    QTest::newRow("type not text") << R"({"type":3})"
                                   << "event message nil nil {}";
    QTest::newRow("data null") << R"({"type":"t","data":null})"
                               << "event t nil nil {}";
    QTest::newRow("data a list") << R"({"type":"t","data":[1]})"
                                 << "event t nil nil {}";
    QTest::newRow("data a text") << R"({"type":"t","data":"x"})"
                                 << "event t nil nil {}";
    QTest::newRow("ids not text") << R"({"type":"t","session_id":5,"turn_id":null})"
                                  << "event t nil nil {}";
    QTest::newRow("auth error") << R"({"type":"auth_error","data":{"code":"AUTH_EXPIRED","error":"Expired"}})"
                                << "auth AUTH_EXPIRED Expired";
    QTest::newRow("auth error without data") << R"({"type":"auth_error","session_id":"s"})"
                                             << "auth nil nil";
    // The numeric code counts as missing, but the empty error text is kept as present, hence the
    // trailing space in "auth nil ".
    QTest::newRow("auth error, values not text") << R"({"type":"auth_error","data":{"code":1,"error":""}})"
                                                 << "auth nil ";
    // This is valid JSON, yet it fails like broken input because the top level is not an object.
    QTest::newRow("list") << "[1]"
                          << "";
    QTest::newRow("bare text") << R"("x")"
                               << "";
    QTest::newRow("number") << "5"
                            << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("cut short") << R"({"type":)"
                               << "";
}

// Flattens the result into one string so that a single table covers the different outcomes.
void SSEParserTest::envelope()
{
    QFETCH(QString, payload);
    QFETCH(QString, expected);
    // The capture has to exist before parseEnvelope runs, or the log line checked below would be
    // missed.
    LogCapture capture({CORVANTA_APP_ID ".sse"});
    const SSEEnvelope result = parseEnvelope(SSEDataLine{payload, QStringLiteral("9-9")});
    // Stays empty when the result holds neither an event nor an authentication error, which is how
    // a row with "" expects failure.
    QString seen;
    if (const auto *event = std::get_if<SSEEvent>(&result)) {
        seen = QStringList{"event", event->type, event->sessionID.value_or("nil"), event->turnID.value_or("nil"),
                           QString::fromUtf8(QJsonDocument(event->data).toJson(QJsonDocument::Compact))}
                   .join(u' ');
        // The event keeps the payload text as received, so fields that are not parsed, such as "x"
        // in the first row, remain available there.
        QCOMPARE(event->raw, payload);
        QCOMPARE(event->id, std::optional<QString>("9-9"));
    } else if (const auto *auth = std::get_if<SSEAuthError>(&result)) {
        seen = QStringList{"auth", auth->code.value_or("nil"), auth->message.value_or("nil")}.join(u' ');
    }
    QCOMPARE(seen, expected);
    if (expected.isEmpty()) {
        QCOMPARE(capture.lines().size(), 1);
        // Only the start is compared because the reason differs between rows. The length counts
        // UTF-16 units of the payload, not bytes.
        QVERIFY2(capture.lines().first().startsWith(
                     QStringLiteral("debug: SSE parse failed: length=%1 reason=").arg(payload.size())),
                 qPrintable(capture.lines().first()));
    } else {
        QCOMPARE(capture.lines(), QStringList());
    }
}

// Payloads can carry private text, so the log may give only a length and a reason. Comparing whole
// lines, not just their start, makes any quoted content fail the test.
void SSEParserTest::parseFailureQuotesNoContent()
{
    LogCapture capture({CORVANTA_APP_ID ".sse"});
    const QString cut = QStringLiteral(R"({"type":"message","data":{"content":"Bail for Ramesh)");
    parseEnvelope(SSEDataLine{cut, std::nullopt});
    parseEnvelope(SSEDataLine{QStringLiteral(R"(["Ramesh"])"), std::nullopt});
    // The second payload is a complete JSON list of 10 characters, so it gets its own reason
    // instead of a syntax error.
    QCOMPARE(capture.lines(),
             (QStringList{QStringLiteral("debug: SSE parse failed: length=%1 reason=unterminated string").arg(cut.size()),
                          "debug: SSE parse failed: length=10 reason=not a JSON object"}));
}

void SSEParserTest::backoff_data()
{
    QTest::addColumn<qint64>("retryCount");
    QTest::addColumn<int>("seconds");
    QTest::newRow("after a long connection") << qint64(0) << 3;
    QTest::newRow("1") << qint64(1) << 6;
    QTest::newRow("2") << qint64(2) << 12;
    QTest::newRow("3") << qint64(3) << 24;
    // Doubling from 3 s gives 3 * 16 = 48 s here, which the cap cuts to 30 s.
    QTest::newRow("4, capped") << qint64(4) << 30;
    QTest::newRow("5, capped") << qint64(5) << 30;
    // Doubling 1000 times would not fit in 64 bits, so the exponent needs a limit of its own. At 5
    // it gives 3 * 32 = 96 s, already above the cap.
    QTest::newRow("exponent stops at 5") << qint64(1000) << 30;
}

void SSEParserTest::backoff()
{
    QFETCH(qint64, retryCount);
    QFETCH(int, seconds);
    QCOMPARE(EventBus::backoffDelay(retryCount), std::chrono::milliseconds(std::chrono::seconds(seconds)));
    // The same shape with other durations.
    const EventBus::Timing fast{.backoffUnit = 10ms, .backoffCap = 100ms};
    // Unit and cap keep the 1:10 ratio of 3 s to 30 s, so the expected seconds scale by 10 / 3
    // into milliseconds: 24 becomes 80 and 30 becomes 100. The table values are multiples of 3, so
    // the integer division is exact.
    QCOMPARE(EventBus::backoffDelay(retryCount, fast).count(), qint64(seconds) * 10 / 3);
}

// Provides a main() without a GUI application, so the tests need no display. The .moc include
// after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(SSEParserTest)
#include "tst_sseparser.moc"
