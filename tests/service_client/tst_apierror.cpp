#include "apierror.h"

#include <QTest>

class TestAPIError : public QObject {
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
    void httpBodyMessages_data();
    void httpBodyMessages();
    void underlyingErrorsAreKept();
    void localizedDescriptionOfAnyError();
};

void TestAPIError::texts_data()
{
    QTest::addColumn<int>("which");  // row index into the list below
    QTest::addColumn<QString>("expected");
    QTest::newRow("500 without text") << 0 << "HTTP 500: request failed";
    QTest::newRow("404 with empty text") << 1 << "HTTP 404: ";
    QTest::newRow("409 with JSON body") << 2 << "Exists";
    QTest::newRow("decoding") << 3 << "Decoding failed: The data couldn't be read because it is missing.";
    QTest::newRow("transport") << 4 << "Could not connect to the server.";
    QTest::newRow("invalid URL") << 5 << "Invalid URL";
    QTest::newRow("unauthorized") << 6 << "Session expired";
    QTest::newRow("no data") << 7 << "No data returned";
    QTest::newRow("bad server response") << 8 << "The server returned a bad response.";
}

void TestAPIError::texts()
{
    QFETCH(int, which);
    QFETCH(QString, expected);
    const QList<APIError> errors = {
        APIError::httpStatus(500, std::nullopt),
        APIError::httpStatus(404, QString("")),
        APIError::httpStatus(409, QStringLiteral(R"({"detail":{"error":"conflict","message":"Exists"}})")),
        APIError::decoding(json::DecodingError(json::DecodingError::Kind::KeyNotFound, "id", "No value")),
        APIError::transport(TransportError(QNetworkReply::ConnectionRefusedError,
                                           TransportError::describe(QNetworkReply::ConnectionRefusedError))),
        APIError::invalidURL(),
        APIError::unauthorized(),
        APIError::noData(),
        APIError::transport(TransportError::badServerResponse()),
    };
    const APIError &error = errors.at(which);
    QCOMPARE(error.errorDescription(), expected);
    QCOMPARE(QString::fromUtf8(error.what()), expected);
    QCOMPARE(localizedDescription(error), expected);
}

// A user reads the message a JSON error body carries, never the body itself.
void TestAPIError::httpBodyMessages_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");
    QTest::newRow("message beside a code")
        << 422 << R"({"error":"invalid_gstin","message":"A GSTIN has 15 characters"})"
        << "A GSTIN has 15 characters";
    QTest::newRow("detail text") << 404 << R"({"detail":"Not found"})"
                                 << "Not found";
    QTest::newRow("detail object") << 409 << R"({"detail":{"error":"conflict","message":"Exists"}})"
                                   << "Exists";
    QTest::newRow("error object") << 400 << R"({"error":{"code":"bad","message":"That file is empty."}})"
                                  << "That file is empty.";
    QTest::newRow("error_description") << 400 << R"({"error":"invalid_grant","error_description":"Code expired."})"
                                       << "Code expired.";
    QTest::newRow("error as a sentence") << 503 << R"({"error":"Try again in a minute."})"
                                         << "Try again in a minute.";
    QTest::newRow("blank message, then detail") << 400 << R"({"message":"  ","detail":"Too long."})"
                                                << "Too long.";
    QTest::newRow("error code only") << 422 << R"({"error":"invalid_gstin"})"
                                     << "HTTP 422: request failed";
    QTest::newRow("no message") << 500 << "{}"
                                << "HTTP 500: request failed";
    QTest::newRow("detail list") << 422 << R"({"detail":[{"msg":"field required"}]})"
                                 << "HTTP 422: request failed";
    QTest::newRow("JSON array") << 500 << R"(["boom"])"
                                << "HTTP 500: request failed";
    QTest::newRow("plain text") << 502 << "Bad Gateway"
                                << "HTTP 502: request failed";
    QTest::newRow("HTML page") << 502 << "<html><body><h1>502</h1></body></html>"
                               << "HTTP 502: request failed";
}

void TestAPIError::httpBodyMessages()
{
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, expected);
    const APIError error = APIError::httpStatus(status, body);
    QCOMPARE(error.errorDescription(), expected);
    QCOMPARE(QString::fromUtf8(error.what()), expected);
    QCOMPARE(error.status(), status);  // stores still choose their own texts by status
    QCOMPARE(error.body(), std::optional<QString>(body));
}

void TestAPIError::underlyingErrorsAreKept()
{
    const APIError http = APIError::httpStatus(429, QStringLiteral("slow down"));
    QVERIFY(http.isHttpStatus(429));
    QVERIFY(!http.isHttpStatus(404));
    QCOMPARE(http.body(), std::optional<QString>(QStringLiteral("slow down")));

    const APIError decoding = APIError::decoding(json::DecodingError(
        json::DecodingError::Kind::DataCorrupted, "createdAt", QStringLiteral("Unrecognized date format: 2024-05-01")));
    QCOMPARE(decoding.kind(), APIError::Kind::Decoding);
    try {
        std::rethrow_exception(decoding.underlying());
    } catch (const json::DecodingError &e) {
        QCOMPARE(e.codingPath(), QStringLiteral("createdAt"));
    }

    const APIError file = APIError::transport(std::make_exception_ptr(FileError("a.pdf", "No such file")));
    QCOMPARE(file.kind(), APIError::Kind::Transport);
    QVERIFY(file.errorDescription().contains(QStringLiteral("a.pdf")));
}

void TestAPIError::localizedDescriptionOfAnyError()
{
    QCOMPARE(localizedDescription(std::runtime_error("plain")), QStringLiteral("plain"));
    QCOMPARE(localizedDescription(std::make_exception_ptr(APIError::noData())), QStringLiteral("No data returned"));
    QCOMPARE(localizedDescription(
                 TransportError(QNetworkReply::TimeoutError, TransportError::describe(QNetworkReply::TimeoutError))),
             QStringLiteral("The request timed out."));
}

QTEST_APPLESS_MAIN(TestAPIError)
#include "tst_apierror.moc"
