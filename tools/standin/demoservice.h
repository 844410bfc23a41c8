#pragma once

// The demo account served by corvanta-standin: sign-in, token refresh, scripted
// research turns on the event stream, and every endpoint of the service with
// plausible data for an advocate in Bengaluru (matters, conversations, vault
// documents, usage on an INR plan, invoices, referrals, skills).
//
// The account grows by area. To add one:
//   1. routes/<area>.cpp defines `void demo::<area>(demo::State &demo)`, which
//      reads its data with demo.load("<area>") and routes its endpoints with
//      demo.route() / demo.routeSignedIn(). Data only this area uses stays in
//      that file (captured by its handlers); data other areas read too goes in
//      demo::State (demostate.h).
//   2. data/<area>.json holds its demo data (built into the stand-in as a resource).
//   3. One line DEMO_AREA(<area>) in demoareas.h.
// CMake picks up the new routes and data files when it next configures.

#include "standinserver.h"

#include <QDir>
#include <QObject>

#include <chrono>
#include <memory>

namespace demo {
class State;
}

class DemoService : public QObject {
    Q_OBJECT
public:
    static constexpr auto kEmail = "advocate@corvanta.demo";
    static constexpr auto kPassword = "corvanta-demo";

    DemoService(standin::Server *server, const QDir &scripts, QObject *parent = nullptr);
    ~DemoService() override;

    // A one-page PDF with a title and lines of text (ASCII), for vault previews.
    static QByteArray samplePdf(const QString &title, const QStringList &lines);
    // Silence as a WAV file, for read-aloud.
    static QByteArray silentWav(int milliseconds);

    // Scales the delays of scripted events (tests play turns at a fraction of real time).
    void setPace(double factor);
    // The pause between two heartbeat events on the stream (20 s unless set).
    void setHeartbeatInterval(std::chrono::milliseconds interval);

private:
    std::unique_ptr<demo::State> m_state;
};
