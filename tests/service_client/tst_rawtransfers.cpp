// Multipart upload, raw download and raw POST against the stand-in.
#include "apiclient.h"
#include "awaittask.h"
#include "standinfixture.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using standin::Reply;
using standin::Request;
using testing::await;
using testing::awaitError;

namespace {

struct Staged {
    qint64 stagingId = 0;
    QString sessionId;
    static constexpr auto fields =
        std::tuple{json::field("stagingId", &Staged::stagingId), json::field("sessionId", &Staged::sessionId)};
};

struct Speak {
    QString text;
    std::optional<QString> turnId;
    static constexpr auto fields = std::tuple{json::field("text", &Speak::text), json::field("turnId", &Speak::turnId)};
};

using Headers = QList<QPair<QByteArray, QByteArray>>;

QByteArray boundaryOf(const Request &request)
{
    const QByteArray type = request.header("content-type");
    return type.mid(type.indexOf("boundary=") + 9);
}

Reply unauthorized()
{
    return Reply::json(QByteArray(R"({"error":"token_expired","message":"expired"})"), 401);
}

}  // namespace

class TestRawTransfers : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void multipartLayout();
    void multipartEscapesNames();
    void mimeTypes_data();
    void mimeTypes();
    void uploadRequest();
    void uploadResolvesAgainstTheBaseURL();
    void uploadRefreshReadsTheFileAgain();
    void uploadFileErrors();
    void uploadEmptyReplyIsADecodingError();
    void uploadFailures();

    void getDataSendsOnlyAuthorization();
    void getDataReplies();
    void getDataRefreshAndTransport();

    void postForData();

private:
    QString file(const QString &name, const QByteArray &bytes);

    std::unique_ptr<StandinFixture> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    int m_refreshCalls = 0;
};

void TestRawTransfers::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_server = std::make_unique<StandinFixture>(
        AuthTokens{QStringLiteral("access-1"), QStringLiteral("refresh-1"), QStringLiteral("csrf-1")});
    m_refreshCalls = 0;
}

void TestRawTransfers::cleanup()
{
    m_server.reset();
    m_dir.reset();
}

QString TestRawTransfers::file(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

void TestRawTransfers::multipartLayout()
{
    const QByteArray boundary = "Boundary-3F2504E0-4F89-41D3-9A0C-0305E82C3301";
    const QByteArray body = APIClient::multipartBody(boundary, {{"session_id", "demo-session-7"}}, "file",
                                                     "Writ Petition.PDF", QByteArray("%PDF-1.7\n\x00\xff", 11));
    const QByteArray expected =
        "--Boundary-3F2504E0-4F89-41D3-9A0C-0305E82C3301\r\n"
        "Content-Disposition: form-data; name=\"session_id\"\r\n"
        "\r\n"
        "demo-session-7\r\n"
        "--Boundary-3F2504E0-4F89-41D3-9A0C-0305E82C3301\r\n"
        "Content-Disposition: form-data; name=\"file\"; filename=\"Writ Petition.PDF\"\r\n"
        "Content-Type: application/pdf\r\n"
        "\r\n" +
        QByteArray("%PDF-1.7\n\x00\xff", 11) +
        "\r\n"
        "--Boundary-3F2504E0-4F89-41D3-9A0C-0305E82C3301--\r\n";
    QCOMPARE(body, expected);

    // Without fields the body starts with the file part's delimiter.
    const QByteArray bare = APIClient::multipartBody(boundary, {}, "audio", "memo.wav", "RIFF");
    QVERIFY(
        bare.startsWith("--" + boundary + "\r\nContent-Disposition: form-data; name=\"audio\"; filename=\"memo.wav\""));
    QVERIFY(bare.endsWith("RIFF\r\n--" + boundary + "--\r\n"));
}

void TestRawTransfers::multipartEscapesNames()
{
    const QByteArray body = APIClient::multipartBody("B", {{"a\"b", "v"}}, "file",
                                                     "x\"; name=\"evil\r\nContent-Type: text/html\r\n\r\n.pdf", "data");
    QVERIFY(body.contains("name=\"a%22b\"\r\n"));
    QVERIFY(body.contains("filename=\"x%22; name=%22evil%0D%0AContent-Type: text/html%0D%0A%0D%0A.pdf\"\r\n"));
    // Exactly the headers we wrote: one Content-Type line, in the file part.
    QCOMPARE(body.count("\r\nContent-Type:"), 1);
    const QList<standin::FormPart> parts = standin::parseMultipart("multipart/form-data; boundary=B", body);
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts[1].contentType, QByteArray("application/pdf"));
    QCOMPARE(parts[1].data, QByteArray("data"));
}

void TestRawTransfers::mimeTypes_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("type");
    QTest::newRow("pdf") << "a.pdf"
                         << "application/pdf";
    QTest::newRow("PDF") << "Order.PDF"
                         << "application/pdf";
    QTest::newRow("docx") << "a.docx"
                          << "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
    QTest::newRow("doc") << "a.doc"
                         << "application/msword";
    QTest::newRow("txt") << "a.txt"
                         << "text/plain";
    QTest::newRow("json") << "a.json"
                          << "application/json";
    QTest::newRow("png") << "a.png"
                         << "image/png";
    QTest::newRow("jpg") << "a.jpg"
                         << "image/jpeg";
    QTest::newRow("jpeg") << "a.JPEG"
                          << "image/jpeg";
    QTest::newRow("wav") << "a.wav"
                         << "audio/wav";
    QTest::newRow("m4a") << "a.m4a"
                         << "audio/mp4";
    QTest::newRow("mp4") << "a.mp4"
                         << "audio/mp4";
    QTest::newRow("mp3") << "a.mp3"
                         << "audio/mpeg";
    QTest::newRow("mpeg") << "a.mpeg"
                          << "audio/mpeg";
    QTest::newRow("webm") << "a.webm"
                          << "audio/webm";
    QTest::newRow("ogg") << "a.ogg"
                         << "audio/ogg";
    QTest::newRow("unknown") << "a.xlsx"
                             << "application/octet-stream";
    QTest::newRow("none") << "README"
                          << "application/octet-stream";
    QTest::newRow("hidden file") << ".pdf"
                                 << "application/octet-stream";
    QTest::newRow("last extension counts") << "bundle.pdf.zip"
                                           << "application/octet-stream";
}

void TestRawTransfers::mimeTypes()
{
    QFETCH(QString, fileName);
    QFETCH(QString, type);
    const QByteArray body = APIClient::multipartBody("B", {}, "file", fileName, "x");
    QVERIFY2(body.contains("\r\nContent-Type: " + type.toLatin1() + "\r\n"), body.constData());
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot > 0)
        QCOMPARE(APIClient::mimeType(fileName.mid(dot + 1)), type);
}

void TestRawTransfers::uploadRequest()
{
    m_server->route("POST", QStringLiteral("/api/documents/stage"), [](const Request &) {
        return Reply::json(QByteArray(R"({"staging_id":7,"session_id":"s1","original_filename":"x"})"));
    });
    const QString path = file(QStringLiteral("Sale Deed.pdf"), "%PDF-1.4 deed");
    const Staged staged = await(m_server->api.upload<Staged>(QStringLiteral("/api/documents/stage"), path,
                                                             QStringLiteral("file"), {{"session_id", "s1"}}));
    QCOMPARE(staged.stagingId, 7);

    const Request &sent = m_server->requests().first();
    const QByteArray boundary = boundaryOf(sent);
    QVERIFY2(QRegularExpression(
                 QStringLiteral("\\ABoundary-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\z"))
                 .match(QString::fromLatin1(boundary))
                 .hasMatch(),
             boundary.constData());
    QCOMPARE(sent.clientHeaders(), (Headers{{"content-type", "multipart/form-data; boundary=" + boundary},
                                            {"accept", "application/json"},
                                            {"authorization", "Bearer access-1"},
                                            {"x-csrf-token", "csrf-1"},
                                            {"user-agent", "Corvanta-Linux/0.1"}}));
    QCOMPARE(sent.body,
             APIClient::multipartBody(boundary, {{"session_id", "s1"}}, "file", "Sale Deed.pdf", "%PDF-1.4 deed"));

    // A second call uses a boundary of its own.
    await(m_server->api.upload<Staged>(QStringLiteral("/api/documents/stage"), path, QStringLiteral("file")));
    QVERIFY(boundaryOf(m_server->requests().last()) != boundary);
}

void TestRawTransfers::uploadResolvesAgainstTheBaseURL()
{
    QUrl base = m_server->baseUrl();
    base.setPath(QStringLiteral("/service"));
    APIClient api(base);
    m_server->route("POST", QStringLiteral("*"), [](const Request &) { return Reply::json(QByteArray("{}")); });
    await(api.upload<json::Empty>(QStringLiteral("/api/voice/transcribe"), file("a.wav", "RIFF"), "audio"));
    QCOMPARE(m_server->requests().first().rawTarget, QByteArray("/api/voice/transcribe"));
    QVERIFY(!m_server->requests().first().hasHeader("authorization"));
}

void TestRawTransfers::uploadRefreshReadsTheFileAgain()
{
    const QString path = file(QStringLiteral("recording.wav"), "first take");
    m_server->route("POST", QStringLiteral("/api/voice/transcribe"), [](const Request &r) {
        if (r.header("authorization") != "Bearer access-2")
            return unauthorized();
        return Reply::json(QByteArray(R"({"staging_id":1,"session_id":"s"})"));
    });
    // The refresher also changes the file: the repeat must send what is on disk now.
    m_server->api.tokenRefresher = [this, path]() -> QCoro::Task<bool> {
        ++m_refreshCalls;
        m_server->tokens->accessToken = QStringLiteral("access-2");
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write("second take");
        return []() -> QCoro::Task<bool> { co_return true; }();
    };
    await(m_server->api.upload<Staged>(QStringLiteral("/api/voice/transcribe"), path, QStringLiteral("audio")));
    QCOMPARE(m_refreshCalls, 1);
    const QList<Request> sent = m_server->requests();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0].part("audio")->data, QByteArray("first take"));
    QCOMPARE(sent[1].part("audio")->data, QByteArray("second take"));
    QVERIFY(boundaryOf(sent[0]) != boundaryOf(sent[1]));
    QCOMPARE(sent[1].header("authorization"), QByteArray("Bearer access-2"));
}

void TestRawTransfers::uploadFileErrors()
{
    // Missing on the first attempt: the file system's error, nothing sent.
    const auto missing = awaitError<FileError>(m_server->api.upload<Staged>(
        QStringLiteral("/api/documents/stage"), m_dir->filePath(QStringLiteral("gone.pdf")), QStringLiteral("file")));
    QVERIFY(missing);
    QCOMPARE(missing->fileName(), QStringLiteral("gone.pdf"));
    QCOMPARE(m_server->requests().size(), 0);

    // Gone before the repeat: carried in APIError::transport.
    const QString path = file(QStringLiteral("brief.pdf"), "%PDF");
    m_server->route("POST", QStringLiteral("/api/documents/stage"), [](const Request &) { return unauthorized(); });
    m_server->api.tokenRefresher = [path]() -> QCoro::Task<bool> {
        QFile::remove(path);
        return []() -> QCoro::Task<bool> { co_return true; }();
    };
    const auto error = awaitError<APIError>(
        m_server->api.upload<Staged>(QStringLiteral("/api/documents/stage"), path, QStringLiteral("file")));
    QVERIFY(error);
    QCOMPARE(error->kind(), APIError::Kind::Transport);
    QVERIFY_THROWS_EXCEPTION(FileError, std::rethrow_exception(error->underlying()));
    QCOMPARE(m_server->requests().size(), 1);
}

void TestRawTransfers::uploadEmptyReplyIsADecodingError()
{
    m_server->route("POST", QStringLiteral("/api/auth/profile/picture"),
                    [](const Request &) { return Reply::empty(200); });
    QTest::ignoreMessage(QtCriticalMsg,
                         "decode failure path=/api/auth/profile/picture type=Staged "
                         "error=dataCorrupted(path: \"\", \"The given data was not valid JSON: "
                         "illegal value at offset 0.\") body_preview=<omitted>");
    const auto error = awaitError<APIError>(m_server->api.upload<Staged>(
        QStringLiteral("/api/auth/profile/picture"), file("me.png", "PNG"), QStringLiteral("file")));
    QVERIFY(error);
    QCOMPARE(error->kind(), APIError::Kind::Decoding);
}

void TestRawTransfers::uploadFailures()
{
    const QString path = file("a.txt", "text");
    m_server->route("POST", QStringLiteral("/api/documents/stage"),
                    [](const Request &) { return Reply::json(QByteArray(R"({"detail":"Too large"})"), 413); });
    const auto tooLarge =
        awaitError<APIError>(m_server->api.upload<Staged>(QStringLiteral("/api/documents/stage"), path, "file"));
    QVERIFY(tooLarge && tooLarge->isHttpStatus(413));
    QCOMPARE(tooLarge->body(), std::optional<QString>(QStringLiteral(R"({"detail":"Too large"})")));

    const auto invalid =
        awaitError<APIError>(m_server->api.upload<Staged>(QStringLiteral("http://[::1"), path, "file"));
    QVERIFY(invalid);
    QCOMPARE(invalid->kind(), APIError::Kind::InvalidURL);

    m_server->route("POST", QStringLiteral("/api/documents/stage"), [](const Request &) { return Reply::drop(); });
    const auto dropped =
        awaitError<APIError>(m_server->api.upload<Staged>(QStringLiteral("/api/documents/stage"), path, "file"));
    QVERIFY(dropped);
    QCOMPARE(dropped->kind(), APIError::Kind::Transport);
}

void TestRawTransfers::getDataSendsOnlyAuthorization()
{
    m_server->route("GET", QStringLiteral("/api/vault/files/:id/content"), [](const Request &) {
        return Reply::raw("%PDF-1.7 bytes", "application/pdf").withHeader("X-Document-Title", "Bail order");
    });
    const APIClient::RawReply reply = await(m_server->api.getData(QStringLiteral("/api/vault/files/v1/content")));
    QCOMPARE(reply.body, QByteArray("%PDF-1.7 bytes"));
    QCOMPARE(reply.header("content-type"), QByteArray("application/pdf"));
    QCOMPARE(reply.header("x-document-title"), QByteArray("Bail order"));
    QCOMPARE(m_server->requests().first().clientHeaders(),
             (Headers{{"authorization", "Bearer access-1"}, {"user-agent", "Corvanta-Linux/0.1"}}));

    m_server->tokens.reset();
    await(m_server->api.getData(QStringLiteral("/api/vault/files/v1/content")));
    QCOMPARE(m_server->requests().last().clientHeaders(), (Headers{{"user-agent", "Corvanta-Linux/0.1"}}));
}

void TestRawTransfers::getDataReplies()
{
    QUrl base = m_server->baseUrl();
    base.setPath(QStringLiteral("/service"));
    APIClient api(base);
    m_server->route("GET", QStringLiteral("/api/vault/files/empty/content"),
                    [](const Request &) { return Reply::empty(200); });
    m_server->route("GET", QStringLiteral("/api/vault/files/missing/content"), [](const Request &) {
        return Reply::json(QByteArray(R"({"error":"not_found","message":"No such file"})"), 404);
    });
    m_server->route("GET", QStringLiteral("/api/vault/files/moved/content"),
                    [](const Request &) { return Reply::empty(304); });

    // The base URL's own path is replaced by the absolute path.
    QCOMPARE(await(api.getData(QStringLiteral("/api/vault/files/empty/content"))).body, QByteArray());
    const auto missing = awaitError<APIError>(api.getData(QStringLiteral("/api/vault/files/missing/content")));
    QVERIFY(missing && missing->isHttpStatus(404));
    QCOMPARE(missing->body(),
             std::optional<QString>(QStringLiteral(R"({"error":"not_found","message":"No such file"})")));
    const auto moved = awaitError<APIError>(api.getData(QStringLiteral("/api/vault/files/moved/content")));
    QVERIFY(moved && moved->isHttpStatus(304));
}

void TestRawTransfers::getDataRefreshAndTransport()
{
    m_server->route("GET", QStringLiteral("/api/vault/files/v1/content"), [](const Request &r) {
        if (r.header("authorization") != "Bearer access-2")
            return unauthorized();
        return Reply::raw("bytes", "application/octet-stream");
    });
    m_server->api.tokenRefresher = [this]() -> QCoro::Task<bool> {
        ++m_refreshCalls;
        m_server->tokens->accessToken = QStringLiteral("access-2");
        return []() -> QCoro::Task<bool> { co_return true; }();
    };
    QCOMPARE(await(m_server->api.getData(QStringLiteral("/api/vault/files/v1/content"))).body, QByteArray("bytes"));
    QCOMPARE(m_refreshCalls, 1);
    QCOMPARE(m_server->requests().size(), 2);

    // A second 401 on the repeat ends the call.
    m_server->tokens->accessToken = QStringLiteral("stale");
    m_server->api.tokenRefresher = []() -> QCoro::Task<bool> {
        return []() -> QCoro::Task<bool> { co_return true; }();
    };
    const auto again = awaitError<APIError>(m_server->api.getData(QStringLiteral("/api/vault/files/v1/content")));
    QVERIFY(again);
    QCOMPARE(again->kind(), APIError::Kind::Unauthorized);

    // A failed transfer is the transport's own error, not wrapped.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    QUrl url = m_server->baseUrl();
    url.setPort(closed.serverPort());
    closed.close();
    APIClient offline(url);
    const auto refused = awaitError<TransportError>(offline.getData(QStringLiteral("/api/vault/files/v1/content")));
    QVERIFY(refused);
    QCOMPARE(refused->code(), QNetworkReply::ConnectionRefusedError);
    QCOMPARE(localizedDescription(*refused), QStringLiteral("Could not connect to the server."));
}

void TestRawTransfers::postForData()
{
    m_server->route("POST", QStringLiteral("/api/voice/speak"), [](const Request &r) {
        if (r.header("authorization") != "Bearer access-2")
            return unauthorized();
        return Reply::raw("RIFF....WAVE", "audio/wav").withHeader("X-Spoken-Text", "Bail granted.");
    });
    m_server->api.tokenRefresher = [this]() -> QCoro::Task<bool> {
        ++m_refreshCalls;
        m_server->tokens->accessToken = QStringLiteral("access-2");
        return []() -> QCoro::Task<bool> { co_return true; }();
    };
    const APIClient::RawReply reply = await(m_server->api.postForData(
        QStringLiteral("/api/voice/speak"), Speak{QStringLiteral("Bail granted."), std::nullopt}));
    QCOMPARE(reply.body, QByteArray("RIFF....WAVE"));
    QCOMPARE(reply.header("X-Spoken-Text"), QByteArray("Bail granted."));
    QCOMPARE(m_refreshCalls, 1);
    const QList<Request> sent = m_server->requests();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[1].clientHeaders(), (Headers{{"content-type", "application/json"},
                                               {"authorization", "Bearer access-2"},
                                               {"x-csrf-token", "csrf-1"},
                                               {"user-agent", "Corvanta-Linux/0.1"}}));
    QCOMPARE(sent[1].body, QByteArray(R"({"text":"Bail granted."})"));

    m_server->route("POST", QStringLiteral("/api/voice/speak"), [](const Request &) { return Reply::drop(); });
    QVERIFY(awaitError<TransportError>(m_server->api.postForData(QStringLiteral("/api/voice/speak"),
                                                                 Speak{QStringLiteral("x"), QStringLiteral("t")})));
    QVERIFY(
        awaitError<json::EncodingError>(m_server->api.postForData(QStringLiteral("/api/voice/speak"), std::nan(""))));
}

QTEST_GUILESS_MAIN(TestRawTransfers)
#include "tst_rawtransfers.moc"
