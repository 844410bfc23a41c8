/*
 * Checks the json layer by moving small sample structs between C++ values and JSON text. A sample
 * type that uses the generic coder lists its members in a static fields tuple; encoding derives
 * wire keys from the declared names, and decoding converts wire keys back and looks for an exact
 * match. Loose has no such tuple and is read through a json::Coder specialisation instead. Slots
 * ending in _data supply rows to the slot of the same name, and the test object holds no state, so
 * each test stands alone. Failures are expected as exceptions that carry a kind and a path.
 */
#include "json.h"

#include <QJsonDocument>
#include <QTest>

namespace {

struct Inner {
    QString sessionId;
    int messageCount = 0;
    // Pairs each coding key with a pointer to the member it fills. The key is written in
    // camelCase: the default strategy turns sessionId into session_id on the wire, while error
    // paths report the declared spelling.
    static constexpr auto fields = std::tuple{
        json::field("sessionId", &Inner::sessionId),
        json::field("messageCount", &Inner::messageCount),
    };
    // QCOMPARE in roundTrip and strategies relies on this. A member added to the struct joins the
    // comparison by itself, but it must also be listed in fields or its value is lost on the way
    // through JSON.
    bool operator==(const Inner &) const = default;
};

// Covers the kinds of member the generic coder handles, nested types included. A new required
// member must also go into the JSON written out in roundTrip and errors_data, otherwise those rows
// stop failing for the reason they name.
struct Outer {
    QString title;
    // Empty means the key is not written. On reading, a missing key and a null both give empty,
    // but a value of the wrong type is still an error.
    std::optional<QString> turnId;
    bool verifierEnabled = false;
    qint64 fileSizeBytes = 0;
    double percentUsed = 0;
    QList<Inner> sessions;
    std::optional<Inner> unassigned;
    QStringList tags;
    QJsonObject metadata;
    // Travels as a plain date such as 2024-05-01; text with a time part is refused, as the "bad
    // calendar date" row shows.
    QDate periodStart;
    std::optional<QDateTime> lastMessageAt;
    static constexpr auto fields = std::tuple{
        json::field("title", &Outer::title),
        json::field("turnId", &Outer::turnId),
        json::field("verifierEnabled", &Outer::verifierEnabled),
        json::field("fileSizeBytes", &Outer::fileSizeBytes),
        json::field("percentUsed", &Outer::percentUsed),
        json::field("sessions", &Outer::sessions),
        json::field("unassigned", &Outer::unassigned),
        json::field("tags", &Outer::tags),
        json::field("metadata", &Outer::metadata),
        json::field("periodStart", &Outer::periodStart),
        json::field("lastMessageAt", &Outer::lastMessageAt),
    };
    bool operator==(const Outer &) const = default;
};

// A coding key spelled with a capitalised acronym never matches its snake_case form.
struct Acronym {
    // The wire key session_id converts to sessionId, which differs from sessionID in its last
    // letter. Because the member is optional, the mismatch leaves it empty instead of throwing.
    std::optional<QString> sessionID;
    static constexpr auto fields = std::tuple{json::field("sessionID", &Acronym::sessionID)};
};

// OrDefault lets a member keep its initial value when its key is missing or null. The id field has
// no flag and stays required.
struct Tolerant {
    QString id;
    bool allowOther = false;
    QList<QString> options;
    static constexpr auto fields = std::tuple{
        json::field("id", &Tolerant::id),
        json::field("allowOther", &Tolerant::allowOther, json::OrDefault),
        json::field("options", &Tolerant::options, json::OrDefault),
    };
};

// Three states: absent (left out), null, value.
struct Patch {
    // The outer optional says whether the key is present and the inner one whether it holds a
    // value: empty outer omits the key, a set outer with an empty inner writes null.
    std::optional<std::optional<QString>> phone;
    std::optional<std::optional<QString>> city;
    std::optional<std::optional<int>> yearsOfPractice;
    static constexpr auto fields = std::tuple{
        json::field("phone", &Patch::phone),
        json::field("city", &Patch::city),
        json::field("years_of_practice", &Patch::yearsOfPractice),
    };
};

// Members whose contents are free-form: the key strategy applies to raw, maybe and labels
// themselves, not to the keys inside them.
struct Passthrough {
    QJsonValue raw;
    std::optional<QJsonValue> maybe;
    QMap<QString, QString> labels;
    static constexpr auto fields = std::tuple{
        json::field("raw", &Passthrough::raw),
        json::field("maybe", &Passthrough::maybe),
        json::field("labels", &Passthrough::labels),
    };
};

struct Numbers {
    int count = 0;
    static constexpr auto fields = std::tuple{json::field("count", &Numbers::count)};
};

struct Scores {
    double score = 0;
    static constexpr auto fields = std::tuple{json::field("score", &Scores::score)};
};

// A type with a hand-written reader, used inside a declared one.
struct Loose {
    // There is no fields tuple here, so reading depends wholly on the json::Coder specialisation
    // below.
    QString title;
};
struct LooseList {
    QList<Loose> rows;
    static constexpr auto fields = std::tuple{json::field("rows", &LooseList::rows)};
};

}  // namespace

// Stands outside the unnamed namespace because a specialisation must be declared in a namespace
// enclosing its template, and ahead of the tests because it must be seen before decoding LooseList
// instantiates it. It offers decode only, so a LooseList can be read but not encoded through it.
template <>
struct json::Coder<Loose> {
    // The context carries the position reached so far, which is how a failure in the second row is
    // reported as rows[1].
    static Loose decode(const QJsonValue &value, const json::Context &at)
    {
        const json::ObjectReader in(value, at);
        // The order is a preference: title wins when both are strings. A title that is missing or
        // not a string falls through to fileName rather than raising a type error. Keys are given
        // in camelCase because the reader matches converted names, so fileName finds file_name.
        for (const char *key : {"title", "fileName"}) {
            const QJsonValue v = in.value(QLatin1StringView(key));
            if (v.isString())
                return {v.toString()};
        }
        // Reached when neither key holds a string. Nothing is returned after this call, so fail
        // has to throw. The path stays that of the object itself, with no key appended.
        at.fail(json::DecodingError::Kind::KeyNotFound, QStringLiteral("no title"));
    }
};

// Qt Test finds the tests through the private slots, so a new test must be declared here to run,
// and a data slot must be named after its test plus _data.
class TestJson : public QObject {
    Q_OBJECT
private slots:
    void toSnakeCase_data();
    void toSnakeCase();
    void fromSnakeCase_data();
    void fromSnakeCase();
    void roundTrip();
    void strategies();
    void acronymNeverMatchesSnakeCase();
    void absentOptionalsAreLeftOut();
    void threeStateFields();
    void orDefault();
    void passthrough();
    void empty_data();
    void empty();
    void errors_data();
    void errors();
    void integers_data();
    void integers();
    void nonFiniteDoubleCannotBeEncoded();
    void customCoder();
    void parseAcceptsScalars();
    void typeNames();
};

void TestJson::toSnakeCase_data()
{
    // Column names and types must agree with the QFETCH calls in toSnakeCase, which look them up
    // by name at run time.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("simple") << "turnId"
                            << "turn_id";
    // A run of capitals counts as one word, giving session_id and not session_i_d.
    QTest::newRow("acronym at end") << "sessionID"
                                    << "session_id";
    // The last capital of a run starts the next word when a lowercase letter follows, so URLValue
    // splits into url and value.
    QTest::newRow("acronym inside") << "myURLValue"
                                    << "my_url_value";
    QTest::newRow("leading acronym") << "URLValue"
                                     << "url_value";
    QTest::newRow("no capitals") << "message"
                                 << "message";
    QTest::newRow("already snake") << "address_line1"
                                   << "address_line1";
    // A digit does not start a word: Line1 becomes line1, not line_1.
    QTest::newRow("digit") << "addressLine1"
                           << "address_line1";
    QTest::newRow("many words") << "clientExtensionResults"
                                << "client_extension_results";
    QTest::newRow("trailing acronym") << "clientDataJSON"
                                      << "client_data_json";
    QTest::newRow("underscores kept") << "_privateKey_"
                                      << "_private_key_";
    QTest::newRow("empty") << ""
                           << "";
}

void TestJson::toSnakeCase()
{
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(json::convertToSnakeCase(key), expected);
}

void TestJson::fromSnakeCase_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("simple") << "session_id"
                            << "sessionId";
    // Parts are lowercased first and then every part after the first gets a capital, so USER and
    // ID become user and Id.
    QTest::newRow("upper") << "USER_ID"
                           << "userId";
    QTest::newRow("no inner underscore") << "sessionId"
                                         << "sessionId";
    // Without an inner underscore the key is returned untouched, case included. This is what lets
    // camelCase wire keys decode under the snake_case strategy.
    QTest::newRow("capital kept without underscore") << "URL"
                                                     << "URL";
    QTest::newRow("outer underscores") << "_meta_"
                                       << "_meta_";
    // Leading and trailing underscores are set aside, the middle created_at is converted, and they
    // are put back in the same number.
    QTest::newRow("outer underscores kept") << "__created_at_"
                                            << "__createdAt_";
    // The empty part between two underscores adds nothing, so the doubled underscore cannot be
    // recovered by converting back.
    QTest::newRow("double underscore") << "a__b"
                                       << "aB";
    QTest::newRow("mixed case parts") << "last_LOGIN_at"
                                      << "lastLoginAt";
    QTest::newRow("digit") << "address_line1"
                           << "addressLine1";
    QTest::newRow("only underscores") << "___"
                                      << "___";
}

void TestJson::fromSnakeCase()
{
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(json::convertFromSnakeCase(key), expected);
}

void TestJson::roundTrip()
{
    Outer value;
    value.title = QStringLiteral("Bail application — Sharma v. State of Maharashtra");
    value.turnId = QStringLiteral("turn-7");
    value.verifierEnabled = true;
    // Larger than a 32-bit integer can hold, so any narrowing along the way would change the
    // value.
    value.fileSizeBytes = 5'000'000'000LL;
    value.percentUsed = 42.5;
    value.sessions = {{QStringLiteral("s1"), 3}, {QStringLiteral("s2"), 0}};
    value.unassigned = Inner{QStringLiteral("s3"), 1};
    value.tags = {QStringLiteral("criminal"), QStringLiteral("bail")};
    // The key already has an underscore and must come out as court_name on both sides, since keys
    // inside a QJsonObject are data, not coding keys.
    value.metadata = QJsonObject{{"court_name", "Bombay High Court"}};
    value.periodStart = QDate(2024, 5, 1);
    // UTC makes the expected text end in Z, whatever time zone the test machine uses.
    value.lastMessageAt = QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30), Qt::UTC);

    const QJsonValue encoded = json::encode(value);
    // Comparing parsed objects rather than text makes key order and spacing irrelevant.
    const QJsonObject expected = QJsonDocument::fromJson(R"({
        "title": "Bail application — Sharma v. State of Maharashtra",
        "turn_id": "turn-7",
        "verifier_enabled": true,
        "file_size_bytes": 5000000000,
        "percent_used": 42.5,
        "sessions": [{"session_id": "s1", "message_count": 3}, {"session_id": "s2", "message_count": 0}],
        "unassigned": {"session_id": "s3", "message_count": 1},
        "tags": ["criminal", "bail"],
        "metadata": {"court_name": "Bombay High Court"},
        "period_start": "2024-05-01",
        "last_message_at": "2024-05-01T10:20:30Z"
    })")
                                     .object();
    QCOMPARE(encoded.toObject(), expected);
    QCOMPARE(json::decode<Outer>(encoded), value);
    // Repeats the decode through real bytes, which also takes the non-ASCII dash in the title
    // through UTF-8 output and parsing.
    QCOMPARE(json::decodeBytes<Outer>(json::toBytes(encoded)), value);
}

void TestJson::strategies()
{
    const Inner value{QStringLiteral("s1"), 2};
    // The expected object sits in its own parentheses because the preprocessor would otherwise
    // split the macro arguments at the commas inside the braces.
    QCOMPARE(json::encode(value, json::KeyStrategy::Verbatim).toObject(),
             (QJsonObject{{"sessionId", "s1"}, {"messageCount", 2}}));
    QCOMPARE(json::encode(value, json::KeyStrategy::SnakeCase).toObject(),
             (QJsonObject{{"session_id", "s1"}, {"message_count", 2}}));
    // Decoding from snake_case also takes camelCase keys, which pass unchanged.
    QCOMPARE(json::decodeBytes<Inner>(R"({"sessionId":"s1","messageCount":2})"), value);
    // Verbatim matches exactly.
    QCOMPARE(json::decodeBytes<Inner>(R"({"sessionId":"s1","messageCount":2})", json::KeyStrategy::Verbatim), value);
    // Verbatim does no conversion, so session_id matches no field. Both members of Inner are
    // required, hence an exception rather than default values.
    QVERIFY_THROWS_EXCEPTION(json::DecodingError, json::decodeBytes<Inner>(R"({"session_id":"s1","message_count":2})",
                                                                           json::KeyStrategy::Verbatim));
}

void TestJson::acronymNeverMatchesSnakeCase()
{
    const auto decoded = json::decodeBytes<Acronym>(R"({"session_id":"s1"})");
    QVERIFY(!decoded.sessionID);
    // ... though it is written as session_id.
    QCOMPARE(json::encode(Acronym{QStringLiteral("s1")}).toObject(), (QJsonObject{{"session_id", "s1"}}));
}

void TestJson::absentOptionalsAreLeftOut()
{
    Outer value;
    // A default QDate is invalid and periodStart is required, so it needs a real date for the
    // result to decode again below.
    value.periodStart = QDate(2024, 5, 1);
    const QJsonObject encoded = json::encode(value).toObject();
    QVERIFY(!encoded.contains(QStringLiteral("turn_id")));
    QVERIFY(!encoded.contains(QStringLiteral("unassigned")));
    QVERIFY(!encoded.contains(QStringLiteral("last_message_at")));
    // Null reads as absent.
    auto withNulls = encoded;
    // insert adds the keys that the encoder left out, so the same object now tests null where it
    // had tested absence.
    withNulls.insert(QStringLiteral("turn_id"), QJsonValue::Null);
    withNulls.insert(QStringLiteral("unassigned"), QJsonValue::Null);
    const Outer decoded = json::decode<Outer>(withNulls);
    QVERIFY(!decoded.turnId);
    QVERIFY(!decoded.unassigned);
}

void TestJson::threeStateFields()
{
    Patch patch;
    patch.city = std::optional<QString>(QStringLiteral("Pune"));
    // An empty inner optional sets the outer one. Assigning std::nullopt here would empty the
    // outer optional and drop the key instead of writing null.
    patch.phone = std::optional<QString>();  // clear it
    const QJsonObject encoded = json::encode(patch).toObject();
    QCOMPARE(encoded, (QJsonObject{{"city", "Pune"}, {"phone", QJsonValue::Null}}));
    QCOMPARE(json::toBytes(json::encode(Patch{})), QByteArray("{}"));

    const Patch decoded = json::decodeBytes<Patch>(R"({"phone":null,"years_of_practice":12})");
    // Null for a three-state field sets the outer optional and leaves the inner one empty, whereas
    // the missing city leaves even the outer one empty.
    QVERIFY(decoded.phone.has_value() && !decoded.phone->has_value());
    QVERIFY(!decoded.city.has_value());
    // A coding key declared in snake_case goes out unchanged but is never matched when
    // reading snake_case: the wire key converts to "yearsOfPractice".
    QCOMPARE(encoded.contains(QStringLiteral("years_of_practice")), false);
    QVERIFY(!decoded.yearsOfPractice.has_value());
    Patch years;
    years.yearsOfPractice = std::optional<int>(12);
    QCOMPARE(json::encode(years).toObject(), (QJsonObject{{"years_of_practice", 12}}));
}

void TestJson::orDefault()
{
    const auto absent = json::decodeBytes<Tolerant>(R"({"id":"q1"})");
    QCOMPARE(absent.allowOther, false);
    QVERIFY(absent.options.isEmpty());
    // Without the flag, null for a required list is a ValueNotFound error, as the "null required"
    // row in errors_data shows.
    const auto null = json::decodeBytes<Tolerant>(R"({"id":"q1","allow_other":null,"options":null})");
    QCOMPARE(null.allowOther, false);
    const auto set = json::decodeBytes<Tolerant>(R"({"id":"q1","allow_other":true,"options":["a"]})");
    QCOMPARE(set.allowOther, true);
    QCOMPARE(set.options, QStringList{QStringLiteral("a")});
    // The flag forgives absence, not a wrong type.
    QVERIFY_THROWS_EXCEPTION(json::DecodingError, json::decodeBytes<Tolerant>(R"({"id":"q1","allow_other":"yes"})"));
}

void TestJson::passthrough()
{
    const auto decoded =
        json::decodeBytes<Passthrough>(R"({"raw":{"court_name":["a",1,null]},"labels":{"snake_key":"kept"}})");
    // Looking up court_name proves the inner key was left alone; had it become courtName, the
    // lookup would give an empty array. The count of 3 includes the null element.
    QCOMPARE(decoded.raw.toObject().value(QStringLiteral("court_name")).toArray().size(), 3);
    QVERIFY(!decoded.maybe);
    QCOMPARE(decoded.labels.value(QStringLiteral("snake_key")), QStringLiteral("kept"));
    // A required QJsonValue accepts null but not absence.
    QVERIFY(json::decodeBytes<Passthrough>(R"({"raw":null,"labels":{}})").raw.isNull());
    QVERIFY_THROWS_EXCEPTION(json::DecodingError, json::decodeBytes<Passthrough>(R"({"labels":{}})"));
    // Map keys and passthrough objects keep their keys when written, too.
    QCOMPARE(json::encode(decoded).toObject().value(QStringLiteral("labels")).toObject(),
             (QJsonObject{{"snake_key", "kept"}}));
}

void TestJson::empty_data()
{
    QTest::addColumn<QByteArray>("text");
    // Empty accepts any kind of JSON value, not just an object. The text doubles as the row name.
    for (const char *text : {"{}", "[]", "{\"a\":1}", "null", "true", "3", "\"text\""})
        QTest::newRow(text) << QByteArray(text);
}

void TestJson::empty()
{
    QFETCH(QByteArray, text);
    // The result is dropped on purpose: the check is that no exception escapes.
    json::decodeBytes<json::Empty>(text);
    QCOMPARE(json::toBytes(json::encode(json::Empty{})), QByteArray("{}"));
    // An empty map is written as an object too, not as null.
    QCOMPARE(json::toBytes(json::encode(QMap<QString, QString>{})), QByteArray("{}"));
}

void TestJson::errors_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("kind");
    // Paths use the declared camelCase names, with list positions counted from zero in brackets. A
    // failure at the top level has an empty path.
    QTest::addColumn<QString>("path");
    using K = json::DecodingError::Kind;
    // Holds every required member of Outer except sessions, without the enclosing braces, so each
    // row can add its own faulty part and close the object.
    const QByteArray base = R"("title":"t","verifier_enabled":true,"file_size_bytes":1,"percent_used":1,)"
                            R"("tags":[],"metadata":{},"period_start":"2024-05-01")";
    QTest::newRow("missing key") << "{" + base + "}" << int(K::KeyNotFound) << "sessions";
    QTest::newRow("null required") << "{" + base + R"(,"sessions":null})" << int(K::ValueNotFound) << "sessions";
    // The first element is valid and the second has a number for its id, so the path must show
    // index 1, proving that the position is tracked per element.
    QTest::newRow("nested wrong type") << "{" + base +
                                              R"(,"sessions":[{"session_id":"a","message_count":1},)"
                                              R"({"session_id":7,"message_count":1}]})"
                                       << int(K::TypeMismatch) << "sessions[1].sessionId";
    // An optional object may be left out, but once present it must be complete.
    QTest::newRow("nested missing") << "{" + base + R"(,"sessions":[],"unassigned":{"session_id":"a"}})"
                                    << int(K::KeyNotFound) << "unassigned.messageCount";
    QTest::newRow("bad date") << "{" + base + R"(,"sessions":[],"last_message_at":"yesterday"})"
                              << int(K::DataCorrupted) << "lastMessageAt";
    // Spelled out in full because base already contains a valid period_start, and adding another
    // would make a duplicate key.
    QTest::newRow("bad calendar date") << QByteArray(R"({"title":"t","verifier_enabled":true,"file_size_bytes":1,)"
                                                     R"("percent_used":1,"tags":[],"metadata":{},"sessions":[],)"
                                                     R"("period_start":"2024-05-01T00:00:00Z"})")
                                       << int(K::DataCorrupted) << "periodStart";
    QTest::newRow("null in list") << "{" + base + R"(,"sessions":[null]})" << int(K::ValueNotFound) << "sessions[0]";
    QTest::newRow("number as text") << "{" + base + R"(,"sessions":[],"turn_id":5})" << int(K::TypeMismatch)
                                    << "turnId";
    // Also spelled out, since base already sets verifier_enabled. The number 1 is not taken as
    // true.
    QTest::newRow("bool as number") << QByteArray(
                                           R"({"title":"t","verifier_enabled":1,"file_size_bytes":1,"percent_used":1,)"
                                           R"("tags":[],"metadata":{},"sessions":[],"period_start":"2024-05-01"})")
                                    << int(K::TypeMismatch) << "verifierEnabled";
    QTest::newRow("top level array") << QByteArray("[]") << int(K::TypeMismatch) << "";
    QTest::newRow("not json") << QByteArray("<html>") << int(K::DataCorrupted) << "";
    QTest::newRow("empty body") << QByteArray("") << int(K::DataCorrupted) << "";
    // Null is valid JSON with no value to decode, so it is ValueNotFound, while an empty body or
    // HTML is DataCorrupted because it does not parse.
    QTest::newRow("top level null") << QByteArray("null") << int(K::ValueNotFound) << "";
}

void TestJson::errors()
{
    QFETCH(QByteArray, text);
    QFETCH(int, kind);
    QFETCH(QString, path);
    try {
        json::decodeBytes<Outer>(text);
        // Reached only if decoding succeeds; without it a row that wrongly decodes would pass with
        // nothing compared.
        QFAIL("decoding should have failed");
    } catch (const json::DecodingError &e) {
        QCOMPARE(int(e.kind()), kind);
        QCOMPARE(e.codingPath(), path);
        QVERIFY(!e.debugDescription().isEmpty());
        // The full description must include the debug text, whereas the localized one need only
        // open with the fixed sentence.
        QVERIFY(e.description().contains(e.debugDescription()));
        QVERIFY(e.localizedDescription().startsWith(QStringLiteral("The data couldn't be read")));
    }
}

void TestJson::integers_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    // Read only when ok is true; the zeros in the failing rows are filler.
    QTest::addColumn<int>("expected");
    QTest::newRow("int") << QByteArray(R"({"count":3})") << true << 3;
    // Whether a number fits depends on its value, not its spelling: 3.0 is accepted as 3, while
    // 3.5 is refused rather than rounded.
    QTest::newRow("whole double") << QByteArray(R"({"count":3.0})") << true << 3;
    QTest::newRow("negative") << QByteArray(R"({"count":-12})") << true << -12;
    QTest::newRow("fraction") << QByteArray(R"({"count":3.5})") << false << 0;
    // This is 2 to the power 32. Keeping only the low 32 bits would give 0, so the range must be
    // checked before narrowing.
    QTest::newRow("too big for int") << QByteArray(R"({"count":4294967296})") << false << 0;
    QTest::newRow("text") << QByteArray(R"({"count":"3"})") << false << 0;
}

void TestJson::integers()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(int, expected);
    if (ok)
        QCOMPARE(json::decodeBytes<Numbers>(text).count, expected);
    else
        QVERIFY_THROWS_EXCEPTION(json::DecodingError, json::decodeBytes<Numbers>(text));
    // A double takes integers too.
    QCOMPARE(json::decodeBytes<Scores>(R"({"score":7})").score, 7.0);
}

void TestJson::nonFiniteDoubleCannotBeEncoded()
{
    // JSON has no notation for infinity or NaN, so encoding throws EncodingError rather than
    // writing a substitute.
    QVERIFY_THROWS_EXCEPTION(json::EncodingError, json::encode(Scores{std::numeric_limits<double>::infinity()}));
    QVERIFY_THROWS_EXCEPTION(json::EncodingError, json::encode(Scores{std::nan("")}));
}

void TestJson::customCoder()
{
    // The second row has no title, so it exercises the fallback to fileName through the converted
    // key file_name.
    const auto list = json::decodeBytes<LooseList>(R"({"rows":[{"title":"A"},{"file_name":"b.pdf"}]})");
    QCOMPARE(list.rows.size(), 2);
    QCOMPARE(list.rows[1].title, QStringLiteral("b.pdf"));
    try {
        // The good first row ensures that the failing empty object is at index 1, which the path
        // check then confirms.
        json::decodeBytes<LooseList>(R"({"rows":[{"title":"A"},{}]})");
        QFAIL("should fail");
    } catch (const json::DecodingError &e) {
        QCOMPARE(e.codingPath(), QStringLiteral("rows[1]"));
    }
}

void TestJson::parseAcceptsScalars()
{
    QCOMPARE(json::parse("true"), QJsonValue(true));
    // Spaces around a value are ignored, but a second value after a comma, as in the "1, 2" case,
    // makes the whole text invalid.
    QCOMPARE(json::parse(" 3 "), QJsonValue(3));
    QCOMPARE(json::parse("\"x\""), QJsonValue(QStringLiteral("x")));
    QVERIFY_THROWS_EXCEPTION(json::DecodingError, json::parse("1, 2"));
    QCOMPARE(json::toBytes(QJsonValue(QStringLiteral("x"))), QByteArray("\"x\""));
}

void TestJson::typeNames()
{
    QCOMPARE(json::typeName<Outer>(), QStringLiteral("Outer"));
    // Namespace qualifiers are dropped inside template arguments as well as in front, so the
    // unnamed namespace does not show up in the name.
    QCOMPARE(json::typeName<QList<Inner>>(), QStringLiteral("QList<Inner>"));
    QCOMPARE(json::typeName<json::Empty>(), QStringLiteral("Empty"));
}

// Supplies a main without an application object, as nothing here needs an event loop. The moc
// include follows because a Q_OBJECT class defined in a source file needs its generated code
// compiled after the class definition.
QTEST_APPLESS_MAIN(TestJson)
#include "tst_json.moc"
