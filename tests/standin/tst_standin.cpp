// The stand-in service, driven through QNetworkAccessManager as the app drives it.
#include "standinserver.h"

#include <QHttpMultiPart>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using standin::Reply;
using standin::Request;

class TestStandin : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<standin::Server> server;
    std::unique_ptr<QNetworkAccessManager> nam;

    // The parts are joined as text, so the path must begin with a slash and the query must already
    // be percent-encoded.
    QNetworkRequest requestFor(const QString &pathAndQuery) const
    {
        return QNetworkRequest(QUrl(server->baseUrl().toString() + pathAndQuery));
    }

    // Waits for the reply and returns it; the test owns it.
    static std::unique_ptr<QNetworkReply> finish(QNetworkReply *reply, int timeoutMs = 10000)
    {
        // Ownership is taken before the wait. A caller that already holds the reply in a
        // unique_ptr must pass release(), or it would be deleted twice.
        std::unique_ptr<QNetworkReply> owned(reply);
        // A reply that has already finished does not emit finished() again, and waiting for it
        // would use up the whole timeout.
        if (!reply->isFinished()) {
            QSignalSpy done(reply, &QNetworkReply::finished);
            // The result of the wait is not reported: after a timeout the caller gets a reply that
            // is still unfinished, and has to check for that where it matters.
            done.wait(timeoutMs);
        }
        return owned;
    }

private Q_SLOTS:
    void init()
    {
        server = std::make_unique<standin::Server>();
        QVERIFY(server->listen());
        nam = std::make_unique<QNetworkAccessManager>();
    }

    void cleanup()
    {
        // The client goes first, while its server still exists. Replies are children of the
        // manager, so the unique_ptrs that own them must be gone by now; they are locals of the
        // tests, which have returned.
        nam.reset();
        server.reset();
    }

    void listensOnLoopbackOnly()
    {
        QCOMPARE(server->baseUrl().host(), QStringLiteral("127.0.0.1"));
        QVERIFY(server->port() > 0);
    }

    void keepsOneConnectionForSeveralRequests()
    {
        server->route("GET", QStringLiteral("/api/matters/:id"), [](const Request &r) {
            return Reply::json(QJsonDocument(QJsonObject{{"id", r.params.value("id")}}));
        });
        // Each request finishes before the next one starts, which lets the client use its
        // connection again. Sent all at once, they would be spread over several connections.
        for (int i = 0; i < 4; ++i) {
            auto reply = finish(nam->get(requestFor(QStringLiteral("/api/matters/m%1").arg(i))));
            QCOMPARE(reply->error(), QNetworkReply::NoError);
            QCOMPARE(QJsonDocument::fromJson(reply->readAll()).object().value("id").toString(),
                     QStringLiteral("m%1").arg(i));
        }
        QCOMPARE(server->requests().size(), 4);
        QCOMPARE(server->connectionCount(), 1);
    }

    void recordsMethodPathQueryHeadersAndBody()
    {
        QNetworkRequest request =
            requestFor(QStringLiteral("/api/matters/board?agent_type=varo&unassigned_limit=200&q=a%20b"));
        request.setRawHeader("Authorization", "Bearer t0k");
        request.setRawHeader("X-CSRF-Token", "");
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        auto reply = finish(nam->sendCustomRequest(request, "PATCH", "{\"a\":1}"));
        // No route is registered here, so the answer is 404; the request is recorded all the same,
        // and that record is what the test reads.
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);

        QCOMPARE(server->requests().size(), 1);
        const Request &r = server->requests().first();
        QCOMPARE(r.method, QByteArray("PATCH"));
        QCOMPARE(r.path, QStringLiteral("/api/matters/board"));
        // A list of pairs and not a map, so the order in the URL is compared too; a%20b arrives
        // decoded as "a b".
        const QList<QPair<QString, QString>> query{{"agent_type", "varo"}, {"unassigned_limit", "200"}, {"q", "a b"}};
        QCOMPARE(r.query, query);
        QCOMPARE(r.header("authorization"), QByteArray("Bearer t0k"));
        // The header was sent with an empty value, which the value alone cannot tell from a header
        // that was never sent. The lookups here also use a different case from the one sent.
        QVERIFY(r.hasHeader("x-csrf-token"));
        QCOMPARE(r.header("X-CSRF-Token"), QByteArray());
        QCOMPARE(r.body, QByteArray("{\"a\":1}"));
        QCOMPARE(r.json().object().value("a").toInt(), 1);
    }

    void routesByPatternAndLaterRoutesReplaceEarlier()
    {
        server->route("DELETE", QStringLiteral("/api/matters/:id/sessions/:sid"), [](const Request &r) {
            return Reply::json(QJsonDocument(QJsonObject{{"m", r.params.value("id")}, {"s", r.params.value("sid")}}));
        });
        auto reply = finish(nam->deleteResource(requestFor(QStringLiteral("/api/matters/7/sessions/abc"))));
        QCOMPARE(QJsonDocument::fromJson(reply->readAll()).object(), (QJsonObject{{"m", "7"}, {"s", "abc"}}));

        // Same method and same pattern as above, so this handler takes the place of the first: the
        // same URL now gives 204 with no body.
        server->route("DELETE", QStringLiteral("/api/matters/:id/sessions/:sid"),
                      [](const Request &) { return Reply::empty(204); });
        reply = finish(nam->deleteResource(requestFor(QStringLiteral("/api/matters/7/sessions/abc"))));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 204);
        QVERIFY(reply->readAll().isEmpty());

        // A different method or an extra segment is not matched.
        reply = finish(nam->get(requestFor(QStringLiteral("/api/matters/7/sessions/abc"))));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
        reply = finish(nam->deleteResource(requestFor(QStringLiteral("/api/matters/7/sessions/abc/x"))));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
    }

    void rawRepliesCarryTheirHeaders()
    {
        server->route("GET", QStringLiteral("/api/vault/files/:id/content"), [](const Request &) {
            // The length is given because the bytes contain a NUL, where a plain C string would
            // end: 8 characters and 3 binary bytes make 11.
            return Reply::raw(QByteArray("%PDF-1.7\0\x01\xff", 11), "application/pdf")
                .withHeader("Content-Disposition", "attachment; filename=\"order.pdf\"");
        });
        auto reply = finish(nam->get(requestFor(QStringLiteral("/api/vault/files/42/content"))));
        QCOMPARE(reply->readAll(), QByteArray("%PDF-1.7\0\x01\xff", 11));
        QCOMPARE(reply->rawHeader("Content-Type"), QByteArray("application/pdf"));
        QCOMPARE(reply->rawHeader("Content-Disposition"), QByteArray("attachment; filename=\"order.pdf\""));
    }

    void streamsEventsLineByLineAsTheyArrive()
    {
        QNetworkRequest request = requestFor(QStringLiteral("/api/events?access_token=abc&last_event_id=17-2"));
        request.setRawHeader("Accept", "text/event-stream");
        request.setRawHeader("Last-Event-ID", "17-2");
        // finish() is not used here: the stream stays open, so waiting for its end would only run
        // into the timeout.
        std::unique_ptr<QNetworkReply> reply(nam->get(request));

        QByteArray buffer;
        QList<QByteArray> lines;
        // A chunk may carry several lines or only part of one. Whole lines are moved out of the
        // buffer, and a rest without a newline stays there for the next chunk.
        connect(reply.get(), &QNetworkReply::readyRead, this, [&] {
            buffer += reply->readAll();
            qsizetype newline;
            while ((newline = buffer.indexOf('\n')) >= 0) {
                lines.append(buffer.left(newline));
                buffer.remove(0, newline + 1);
            }
        });
        QTRY_COMPARE(server->openStreamCount(), 1);
        // The server counts the stream once it has written the head; the reply
        // reads that head on its own thread a moment later.
        QTRY_COMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("text/event-stream"));

        const Request &connection = server->streamConnections().first();
        QCOMPARE(connection.queryValue("access_token"), QStringLiteral("abc"));
        QCOMPARE(connection.queryValue("last_event_id"), QStringLiteral("17-2"));
        QCOMPARE(connection.header("last-event-id"), QByteArray("17-2"));

        server->sendEvent("18-0", "{\"type\":\"thinking\",\"data\":{\"text\":\"a\"}}");
        // One event makes three lines: the id, the data and the empty line that ends it.
        QTRY_COMPARE(lines.size(), 3);
        QCOMPARE(lines, (QList<QByteArray>{"id: 18-0", "data: {\"type\":\"thinking\",\"data\":{\"text\":\"a\"}}", ""}));
        QVERIFY(!reply->isFinished());

        // One line split across two chunks arrives whole once the rest comes.
        server->sendRaw("data: {\"type\":\"mess");
        // The first half must have reached the client before the rest is sent; otherwise both
        // could arrive as one chunk and nothing would be split. The line count stays at 3, as
        // there is no newline yet.
        QTRY_COMPARE(buffer, QByteArray("data: {\"type\":\"mess"));
        QCOMPARE(lines.size(), 3);
        server->sendRaw("age\"}\n\n");
        // The completed data line and the empty line after it bring the count from 3 to 5.
        QTRY_COMPARE(lines.size(), 5);
        QCOMPARE(lines.at(3), QByteArray("data: {\"type\":\"message\"}"));

        // An orderly close ends the reply without an error, unlike dropStreams(), which a later
        // test covers.
        server->closeStreams();
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->error(), QNetworkReply::NoError);
    }

    void parsesMultipartParts()
    {
        auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart field;
        field.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"session_id\"");
        field.setBody("S-1");
        QHttpPart file;
        // The quotes inside the file name are sent with backslashes, and the server must remove
        // these again: the name it records is Bail "order".pdf.
        file.setHeader(QNetworkRequest::ContentDispositionHeader,
                       "form-data; name=\"file\"; filename=\"Bail \\\"order\\\".pdf\"");
        file.setHeader(QNetworkRequest::ContentTypeHeader, "application/pdf");
        // The content is chosen to trip a careless parser: line breaks, a line that starts with
        // two dashes like a boundary, a NUL and a byte above 127. The NUL is why the length, 26,
        // is spelled out.
        const QByteArray bytes("%PDF\r\n--not-a-boundary\r\n\0\xff", 26);
        file.setBody(bytes);
        multipart->append(field);
        multipart->append(file);

        auto reply = finish(nam->post(requestFor(QStringLiteral("/api/documents/stage")), multipart));
        // The access manager does not take over the multipart object and reads from it while
        // sending, so it may go only once the reply has finished.
        delete multipart;
        const Request &r = server->requests().first();
        QCOMPARE(r.parts.size(), 2);
        QCOMPARE(r.parts[0].name, QByteArray("session_id"));
        QVERIFY(r.parts[0].fileName.isEmpty());
        QCOMPARE(r.parts[0].data, QByteArray("S-1"));
        QCOMPARE(r.parts[1].name, QByteArray("file"));
        QCOMPARE(r.parts[1].fileName, QStringLiteral("Bail \"order\".pdf"));
        QCOMPARE(r.parts[1].contentType, QByteArray("application/pdf"));
        QCOMPARE(r.parts[1].data, bytes);
        QCOMPARE(r.part("file")->data.size(), bytes.size());
    }

    void acceptsARequestBodyOf20MB()
    {
        server->route("POST", QStringLiteral("/api/voice/transcribe"), [](const Request &r) {
            return Reply::json(QJsonDocument(QJsonObject{{"size", r.body.size()}}));
        });
        QByteArray body(20 * 1024 * 1024, 'x');
        // The last byte differs from the others, so the final check shows that the end of the body
        // arrived and not just the right number of bytes.
        body[body.size() - 1] = 'y';
        QNetworkRequest request = requestFor(QStringLiteral("/api/voice/transcribe"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
        // 20 MB may take longer than the usual 10 seconds on a slow machine, so this wait allows
        // 60.
        auto reply = finish(nam->post(request, body), 60000);
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(QJsonDocument::fromJson(reply->readAll()).object().value("size").toInteger(), body.size());
        QCOMPARE(server->requests().first().body.back(), 'y');
    }

    void dropsTheConnectionWhenAsked()
    {
        server->route("GET", QStringLiteral("/api/account/usage"), [](const Request &) { return Reply::drop(); });
        auto reply = finish(nam->get(requestFor(QStringLiteral("/api/account/usage"))));
        QVERIFY(reply->error() == QNetworkReply::RemoteHostClosedError ||
                reply->error() == QNetworkReply::ConnectionRefusedError);
        // The connection ends before any status line, so the attribute is unset and reads as 0.
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 0);
    }

    void silenceEndsInTheClientsTransferTimeout()
    {
        server->route("GET", QStringLiteral("/api/account/usage"), [](const Request &) { return Reply::silence(); });
        QNetworkRequest request = requestFor(QStringLiteral("/api/account/usage"));
        // 300 ms is far below the 10 seconds finish() allows, so it is the client's own timeout
        // that ends the wait. Qt reports it as a cancelled operation, not as a timeout error.
        request.setTransferTimeout(300);
        auto reply = finish(nam->get(request));
        QVERIFY(reply->isFinished());
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        QCOMPARE(server->requests().size(), 1);
    }

    // A delayed reply waits for its time, held here for the test to end: a
    // later request (on a connection of its own) is answered while it waits;
    // released, it comes whole. Not held, it comes by itself.
    void delaysAReply()
    {
        server->route("GET", QStringLiteral("/api/referrals/me"),
                      [](const Request &) { return Reply::json(QByteArray("{\"code\":\"ADV123\"}")).after(150); });
        server->route("GET", QStringLiteral("/api/account/usage"),
                      [](const Request &) { return Reply::json(QByteArray("{}")); });
        // Holding must be switched on before the request is sent, or the reply would simply go out
        // after its 150 ms.
        server->holdDelayedReplies(true);
        std::unique_ptr<QNetworkReply> delayed(nam->get(requestFor(QStringLiteral("/api/referrals/me"))));
        // Once its delay is listed, the request has reached the server, so what follows is certain
        // to come later.
        QTRY_COMPARE(server->heldDelays(), QList<int>{150});
        // The finished second request shows that the server went on answering; only then does it
        // mean something that the first is still open.
        auto sentinel = finish(nam->get(requestFor(QStringLiteral("/api/account/usage"))));
        QCOMPARE(sentinel->error(), QNetworkReply::NoError);
        QVERIFY(!delayed->isFinished());
        server->releaseHeld();
        // release() hands the reply to finish(), which becomes its only owner.
        auto reply = finish(delayed.release());
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), QByteArray("{\"code\":\"ADV123\"}"));
        QVERIFY(server->heldDelays().isEmpty());

        server->holdDelayedReplies(false);
        auto again = finish(nam->get(requestFor(QStringLiteral("/api/referrals/me"))));
        QCOMPARE(again->readAll(), QByteArray("{\"code\":\"ADV123\"}"));
    }

    // Two held replies let go one at a time, the later first: each comes alone.
    void releasesOneHeldReply()
    {
        server->route("GET", QStringLiteral("/api/matters/:id"), [](const Request &r) {
            // The body repeats the id, and the delays 1 and 2 serve as labels that show in
            // heldDelays() which reply is which. Both replies are held, so neither delay is waited
            // out.
            return Reply::json(r.params.value(QStringLiteral("id")).toUtf8())
                .after(r.params.value("id") == u"1" ? 1 : 2);
        });
        server->holdDelayedReplies(true);
        std::unique_ptr<QNetworkReply> first(nam->get(requestFor(QStringLiteral("/api/matters/1"))));
        // Waiting for the first to be held before the second is sent fixes their order in the
        // list, on which the indexes below depend.
        QTRY_COMPARE(server->heldDelays(), QList<int>{1});
        std::unique_ptr<QNetworkReply> second(nam->get(requestFor(QStringLiteral("/api/matters/2"))));
        QTRY_COMPARE(server->heldDelays(), (QList<int>{1, 2}));
        // The index is a position in heldDelays(), not a delay: 1 is the second request. Once it
        // has gone, the first is still at 0.
        server->releaseHeldAt(1);
        auto later = finish(second.release());
        QCOMPARE(later->readAll(), QByteArray("2"));
        QVERIFY(!first->isFinished());
        QCOMPARE(server->heldDelays(), QList<int>{1});
        server->releaseHeldAt(0);
        auto earlier = finish(first.release());
        QCOMPARE(earlier->readAll(), QByteArray("1"));
        QVERIFY(server->heldDelays().isEmpty());
    }

    void droppedStreamEndsTheClientsReplyWithAnError()
    {
        std::unique_ptr<QNetworkReply> reply(nam->get(requestFor(QStringLiteral("/api/events?access_token=t"))));
        // The stream has to be open on the server before it is dropped, or there would be nothing
        // to cut.
        QTRY_COMPARE(server->openStreamCount(), 1);
        server->dropStreams();
        QTRY_VERIFY(reply->isFinished());
        // Which error the client reports is left open; what counts is that a cut stream does not
        // look like one that ended normally.
        QVERIFY(reply->error() != QNetworkReply::NoError);
        QCOMPARE(server->openStreamCount(), 0);
    }
};

// The guiless form is enough, since these tests use only the network and the event loop.
QTEST_GUILESS_MAIN(TestStandin)
#include "tst_standin.moc"
