// What outcomeOf() hands a store, against the stand-in service on 127.0.0.1.
#include "apiclient.h"
#include "awaittask.h"
#include "outcome.h"
#include "standinfixture.h"

#include <QTemporaryDir>
#include <QTest>

using standin::Reply;
using standin::Request;
using testing::await;

namespace {

struct Counted {
    QString id;
    int count = 0;
    static constexpr auto fields = std::tuple{json::field("id", &Counted::id), json::field("count", &Counted::count)};
};

const QString kPath = QStringLiteral("/api/skills");

}  // namespace

Q_DECLARE_METATYPE(standin::Reply)

class TestOutcome : public QObject {
    Q_OBJECT
private slots:
    void init() { m_server = std::make_unique<StandinFixture>(); }

    void cleanup() { m_server.reset(); }

    // The reply, or the error's text with its kind and HTTP status, so that a
    // store can tell a 404 or an unreadable reply from any other failure.
    void carriesTheError_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<int>("kind");  // APIError::Kind, -1 for a success
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        using K = APIError::Kind;
        QTest::newRow("success") << Reply::json(QByteArray(R"({"id":"a","count":2})")) << -1 << 0 << "";
        QTest::newRow("404 with a message")
            << Reply::json(QByteArray(R"({"detail":"Not found"})"), 404) << int(K::HttpStatus) << 404 << "Not found";
        QTest::newRow("429 empty") << Reply::empty(429) << int(K::HttpStatus) << 429 << "HTTP 429: ";
        QTest::newRow("500 not JSON") << Reply::raw("oops", "text/plain", 500) << int(K::HttpStatus) << 500
                                      << "HTTP 500: request failed";
        QTest::newRow("unreadable") << Reply::json(QByteArray("{}")) << int(K::Decoding) << 0
                                    << "Decoding failed: The data couldn't be read because it is missing.";
        QTest::newRow("no data") << Reply::empty(204) << int(K::NoData) << 0 << "No data returned";
    }

    void carriesTheError()
    {
        QFETCH(Reply, reply);
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(QString, text);
        m_server->route("GET", kPath, [reply](const Request &) { return reply; });
        QObject owner;
        const auto done = await(outcomeOf(m_server->api, &owner, m_server->api.request<Counted>(kPath, "GET")));
        QVERIFY(done.current);
        QCOMPARE(done.reply.has_value(), kind < 0);
        if (done.reply)
            QCOMPARE(done.reply->count, 2);
        QCOMPARE(done.errorKind.has_value(), kind >= 0);
        if (done.errorKind)
            QCOMPARE(int(*done.errorKind), kind);
        QCOMPARE(done.httpStatus, status);
        QCOMPARE(done.failure, text);
    }

    // Errors other than APIError keep their text and have no kind: an upload
    // whose file cannot be read, a raw download whose connection drops.
    void otherErrorsHaveNoKind()
    {
        QObject owner;
        const QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("gone.pdf"));
        const auto upload = await(outcomeOf(
            m_server->api, &owner, m_server->api.upload<Counted>(QStringLiteral("/api/upload"), missing, "file")));
        QVERIFY(!upload.reply);
        QVERIFY(!upload.errorKind);
        QCOMPARE(upload.httpStatus, 0);
        QVERIFY2(upload.failure.contains(QStringLiteral("gone.pdf")), qPrintable(upload.failure));
        QVERIFY(m_server->requests().isEmpty());

        m_server->route("GET", QStringLiteral("/api/files/1"), [](const Request &) { return Reply::drop(); });
        const auto download =
            await(outcomeOf(m_server->api, &owner, m_server->api.getData(QStringLiteral("/api/files/1"))));
        QVERIFY(!download.reply);
        QVERIFY(!download.errorKind);
        QCOMPARE(download.httpStatus, 0);
        QVERIFY(!download.failure.isEmpty());
        QVERIFY(download.current);
    }

    // What lands after a sign-out, or after its store is gone, is not current,
    // whether it is a reply or an error.
    void lateIsNotCurrent_data()
    {
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<bool>("signOut");
        QTest::addColumn<bool>("ownerGone");
        QTest::addColumn<bool>("current");
        QTest::newRow("reply in time") << true << false << false << true;
        QTest::newRow("error in time") << false << false << false << true;
        QTest::newRow("reply after sign-out") << true << true << false << false;
        QTest::newRow("error after sign-out") << false << true << false << false;
        QTest::newRow("reply after the owner") << true << false << true << false;
        QTest::newRow("error after the owner") << false << false << true << false;
    }

    void lateIsNotCurrent()
    {
        QFETCH(bool, succeeds);
        QFETCH(bool, signOut);
        QFETCH(bool, ownerGone);
        QFETCH(bool, current);
        const Reply reply = succeeds ? Reply::json(QByteArray(R"({"id":"a","count":2})"))
                                     : Reply::json(QByteArray(R"({"detail":"Not found"})"), 404);
        m_server->route("GET", kPath, [reply](const Request &) { return reply; });
        auto owner = std::make_unique<QObject>();
        // The task runs until its request is on its way; the reply can only land
        // once the event loop runs again.
        auto done = testing::start(outcomeOf(m_server->api, owner.get(), m_server->api.request<Counted>(kPath, "GET")));
        if (signOut)
            m_server->api.advanceSignInEpoch();
        if (ownerGone)
            owner.reset();
        QTRY_VERIFY(done->done);
        QVERIFY(!done->error);
        QCOMPARE(done->value->current, current);
        QCOMPARE(done->value->reply.has_value(), succeeds);
    }

private:
    std::unique_ptr<StandinFixture> m_server;
};

QTEST_GUILESS_MAIN(TestOutcome)
#include "tst_outcome.moc"
