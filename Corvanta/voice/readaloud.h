#pragma once

// ReadAloud: VoiceService's reading of answers aloud. It asks the service for
// speech (POST /api/voice/speak) and plays it; when there is no client, the
// request fails, the reply is empty or the audio cannot be played, the local
// synthesizer says the text instead. When that fails too, failed() says why.
//
// A new read-aloud stops the one before it. Each has a generation number:
// whatever arrives for an earlier one (a reply, a player or synthesizer
// signal) is dropped, so a stop always wins and a late signal never ends a
// newer read-aloud. Replies that land after a sign-out are dropped too.

#include "apiclient.h"
#include "voiceplatform.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace voice {

class ReadAloud : public QObject {
    Q_OBJECT
public:
    ReadAloud(std::unique_ptr<SpeechEngine> speech, std::unique_ptr<AudioPlayback> playback, QObject *parent = nullptr);
    ~ReadAloud() override;

    void setApi(APIClient *api) { m_api = api; }

    bool isSpeaking() const { return m_isSpeaking; }
    const std::optional<QString> &speakingMessageID() const { return m_speakingMessageID; }
    const QString &lastSpokenText() const { return m_lastSpokenText; }
    // Whether the player holds audio of the current read-aloud that has started.
    bool isPlayerActive() const { return m_playerActive; }

    // Reads `text` aloud (nothing happens when it is blank); see VoiceService::speak.
    void speak(const QString &text, const std::optional<QString> &messageID, const std::optional<QString> &turnId,
               const QString &language);
    // Ends the read-aloud under way at once, whatever its stage. Not an error.
    void stop();
    // Sign-out: stops and forgets the last spoken text.
    void reset();

    // Plays a silent clip at volume 0 so that the audio output is open before the first read-aloud.
    void prewarm();

    // The read-aloud speed setting (Preferences' voiceSpeed).
    static QVariant storedSpeed();

Q_SIGNALS:
    void isSpeakingChanged();
    void speakingMessageIDChanged();
    void lastSpokenTextChanged();
    // A read-aloud went wrong: the text for the user. A read-aloud that stops
    // for it says so before isSpeaking turns false.
    void failed(const QString &text);

private:
    void setIsSpeaking(bool value);
    void setSpeakingMessageID(const std::optional<QString> &value);
    void setLastSpokenText(const QString &value);

    QCoro::Task<> run(quint64 generation, QString text, std::optional<QString> turnId, QString language);
    void fallBackToLocal(quint64 generation);
    void speakLocally(quint64 generation, const QString &text, const QString &language);
    bool isCurrent(quint64 generation) const { return generation == m_generation && m_isSpeaking; }
    void onSpeechStarted(quint64 token);
    void onSpeechEnded(quint64 token);
    void onSpeechFailed(quint64 token, const QString &reason);
    void onPlaybackStarted(quint64 token, double duration);
    void onPlaybackFinished(quint64 token, double played, double duration);
    void onPlaybackFailed(quint64 token, AudioPlayback::Failure failure, const QString &description);
    void end();

    QPointer<APIClient> m_api;
    std::unique_ptr<SpeechEngine> m_speech;
    std::unique_ptr<AudioPlayback> m_playback;

    bool m_isSpeaking = false;
    std::optional<QString> m_speakingMessageID;
    QString m_lastSpokenText;
    quint64 m_generation = 0;
    quint64 m_playbackToken = 0;  // the read-aloud whose audio the player was given; 0: none
    quint64 m_localToken = 0;     // the read-aloud the local synthesizer was given; 0: none
    bool m_playerActive = false;
    QByteArray m_pendingHead;  // the first bytes of the audio being set up, for the failure log line
    QString m_pendingText;     // what the local synthesizer says if the server audio fails
    QString m_pendingLanguage;
};

}  // namespace voice
