// Transcription of a recorded question, and read-aloud.
#include "demoservice.h"
#include "demostate.h"

namespace demo {

void voice(State &demo)
{
    const QJsonObject transcription = demo.load(QStringLiteral("voice")).value("transcription").toObject();

    demo.routeSignedIn("POST", QStringLiteral("/api/voice/transcribe"), [transcription](const Request &r) {
        if (!r.part("audio"))
            return error(400, "missing_audio", "Attach the recording as the form field \"audio\"");
        return json(transcription);
    });

    demo.routeSignedIn("POST", QStringLiteral("/api/voice/speak"), [](const Request &r) {
        QString text = r.json().object().value("text").toString().simplified().left(500);
        const int ms = int(qBound(400, int(text.size()) * 60, 8000));
        return Reply::raw(DemoService::silentWav(ms), "audio/wav").withHeader("X-Spoken-Text", text.toUtf8());
    });
}

}  // namespace demo
