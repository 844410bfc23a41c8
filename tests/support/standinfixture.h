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

#include <QTest>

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

private:
    QUrl listening()
    {
        QTest::qVerify(listen(), "listen()", "the stand-in listens on loopback", __FILE__, __LINE__);
        return baseUrl();
    }
};
