#pragma once

// The stand-in service started in-process on 127.0.0.1 with a free port, and an
// API client for it that sends `tokens` with every request, as the signed-in app
// does. Routes, the recorder and the event stream are the server's own:
//
//     StandinFixture server;
//     server.route("GET", "/api/matters", [](const standin::Request &) { ... });
//     MatterStore store(&server.api, nullptr, nullptr);

#include "apiclient.h"
#include "jsonsettings.h"
#include "standinserver.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QStringList>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>

class StandinFixture : public standin::Server {
public:
    // The session a test has unless it names its own.
    static AuthTokens testTokens() { return {QStringLiteral("test-access"), std::nullopt, std::nullopt}; }

    // std::nullopt: signed out, no Authorization header.
    explicit StandinFixture(std::optional<AuthTokens> signedIn = testTokens())
        : api(listening()), tokens(std::move(signedIn))
    {
        api.authProvider = tokenProvider();
    }

    APIClient api;
    std::optional<AuthTokens> tokens;  // read at each request: a test may change them

    // The same tokens for an event bus or a client of the test's own.
    APIClient::AuthProvider tokenProvider()
    {
        return [this] { return tokens; };
    }

    // The client asks `auth`, an AuthStore the test owns, at each request, as the
    // app wires it; no tokens while there is none.
    template <class Auth>
    void takeTokensFrom(const std::unique_ptr<Auth> &auth)
    {
        api.authProvider = [&auth] { return auth ? auth->currentTokens() : std::nullopt; };
    }

    // Names this service in the app's settings, for AppState and the screens on it.
    void makeAppService()
    {
        auto settings = JsonSettings::standard();
        settings->setValue(QStringLiteral("APIBaseURL"), baseUrl().toString());
        settings->sync();
    }

    // One GET through `client` (the fixture's own when null) to a route of its
    // own, sent once the event loop has run what it already holds, and waited
    // for. A request the client started before goes out ahead of it, so a test
    // that expects no request asks the recorder after this rather than after a
    // sleep. False when no reply came.
    bool roundTrip(APIClient *client = nullptr)
    {
        route("GET", kRoundTripPath, [](const standin::Request &) { return standin::Reply::json("{}"); });
        return QCoro::waitFor([](APIClient &through) -> QCoro::Task<bool> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            try {
                co_await through.getData(kRoundTripPath);
                co_return true;
            } catch (...) {
                co_return false;
            }
        }(client ? *client : api));
    }

    // The paths of the recorded requests, the round trips left out.
    QStringList requestPaths() const
    {
        QStringList paths;
        for (const standin::Request &request : requests())
            if (request.path != kRoundTripPath)
                paths.append(request.path);
        return paths;
    }

private:
    static constexpr QLatin1StringView kRoundTripPath{"/test/round-trip"};

    QUrl listening()
    {
        QTest::qVerify(listen(), "listen()", "the stand-in listens on loopback", __FILE__, __LINE__);
        return baseUrl();
    }
};
