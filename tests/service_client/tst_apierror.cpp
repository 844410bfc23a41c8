#include "apierror.h"

#include <QTest>

class TestAPIError : public QObject {
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
    void underlyingErrorsAreKept();
    void localizedDescriptionOfAnyError();
};

void TestAPIError::texts_data()
{
    QTest::addColumn<int>("which");  // row index into the list below
    QTest::addColumn<QString>("expected");
    QTest::newRow("500 without text") << 0 << "HTTP 500: request failed";
    QTest::newRow("404 with empty text") << 1 << "HTTP 404: ";
    QTest::newRow("409 with JSON body") << 2 << R"(HTTP 409: {"detail":{"error":"conflict","message":"Exists"}})";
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
