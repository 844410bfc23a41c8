/*
 * Implements speech, clip playback and microphone capture on Qt's text-to-speech and multimedia
 * classes. Speech and playback work on one job at a time, named by the caller's token; a token of
 * zero means idle, and callbacks that find it zero do nothing. The token is cleared before a job's
 * end is signalled, so the end is reported once and a receiver may start the next job from its
 * slot. Capture has no token: it runs between start() and stop() and passes on the bytes as they
 * come. The factories at the end are the way in from outside.
 */
#include "qtvoiceadapters.h"

#include "voicefunctions.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QAudioSource>
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QTextToSpeech>
#include <QTimer>
#include <QUrl>

namespace voice {

namespace {

// ---------------------------------------------------------------------------
// Speech

class QtSpeechEngine final : public SpeechEngine {
public:
    // Starts an utterance, ending the previous one through stop(), which reports it as cancelled.
    // Failures found here are not signalled during the call but go through failLater().
    void say(quint64 token, const QString &text, const QString &language, double rate) override
    {
        if (m_token)
            stop();
        // Without an output nothing can be heard, though an engine may report speaking.
        if (QMediaDevices::audioOutputs().isEmpty()) {
            failLater(token, QCoreApplication::translate("VoiceAdapters", "No audio output available"));
            return;
        }
        QTextToSpeech *tts = engine();
        if (tts->state() == QTextToSpeech::Error) {
            failLater(token, engineFailureText());
            return;
        }
        // Set before tts->say(), since the engine may change state during that call and onState()
        // ignores changes without a token.
        m_token = token;
        m_started = false;
        // A stop of the previous utterance may still report its end: that one is not ours.
        m_staleReady = tts->state() == QTextToSpeech::Speaking;
        chooseVoice(*tts, language);
        tts->setRate(qtSpeechRate(rate));
        tts->setPitch(0.0);  // the voice's own pitch
        tts->say(text);
    }

    // The token is taken first, so a state change caused by m_tts->stop() finds none and is not
    // reported as finished. With nothing under way no signal is sent.
    void stop() override
    {
        const quint64 token = std::exchange(m_token, 0);
        if (m_tts && m_tts->state() != QTextToSpeech::Ready)
            m_tts->stop();
        if (token)
            Q_EMIT cancelled(token);
    }

    bool isSpeaking() const override { return m_token != 0; }

private:
    // Created at the first utterance that needs it and then kept. Of the engines available,
    // speechd wins over flite; with neither, Qt picks its default.
    QTextToSpeech *engine()
    {
        if (!m_tts) {
            const QStringList engines = QTextToSpeech::availableEngines();
            QString name;
            for (const char *preferred : {"speechd", "flite"}) {
                if (engines.contains(QLatin1String(preferred))) {
                    name = QLatin1String(preferred);
                    break;
                }
            }
            m_tts.reset(name.isEmpty() ? new QTextToSpeech() : new QTextToSpeech(name));
            QObject::connect(m_tts.get(), &QTextToSpeech::stateChanged, this,
                             [this](QTextToSpeech::State state) { onState(state); });
        }
        return m_tts.get();
    }

    // Looks for an exact match of language and territory, first for the wanted locale, then for US
    // English. "en-GB" is read as en_GB; an engine that offers only en_US and de_DE fails the
    // first pass and gets en_US in the second.
    static void chooseVoice(QTextToSpeech &tts, const QString &language)
    {
        const QList<QLocale> locales = tts.availableLocales();
        for (const QLocale &wanted : {QLocale(QString(language).replace(u'-', u'_')), QLocale(QLocale::English, QLocale::UnitedStates)}) {
            for (const QLocale &locale : locales) {
                if (locale.language() == wanted.language() && locale.territory() == wanted.territory()) {
                    tts.setLocale(locale);
                    return;
                }
            }
        }
        // Neither: the engine's default voice.
    }

    // Turns engine states into signals for the current token. Speaking can be entered more than
    // once in an utterance, but started goes out only the first time.
    void onState(QTextToSpeech::State state)
    {
        if (!m_token)
            return;
        switch (state) {
        case QTextToSpeech::Speaking:
            m_staleReady = false;
            if (!m_started) {
                m_started = true;
                Q_EMIT started(m_token);
            }
            break;
        case QTextToSpeech::Ready:
            // If B is said while A's stop is still pending, the first Ready belongs to A and is
            // swallowed here; the next one finishes B. Speaking clears the flag too, so a Ready
            // after B has begun counts as B's end.
            if (std::exchange(m_staleReady, false))
                break;
            Q_EMIT finished(std::exchange(m_token, 0));
            break;
        case QTextToSpeech::Error:
            Q_EMIT failed(std::exchange(m_token, 0), engineFailureText());
            break;
        case QTextToSpeech::Paused:
            break;
        }
    }

    // Asynchronous, as an engine's own answers are; a stop or a new say() first cancels it.
    void failLater(quint64 token, const QString &reason)
    {
        // Held from now on, so isSpeaking() is true until the failure is delivered and a stop() in
        // between reports cancelled instead.
        m_token = token;
        QTimer::singleShot(0, this, [this, token, reason] {
            if (m_token == token)
                Q_EMIT failed(std::exchange(m_token, 0), reason);
        });
    }

    static QString engineFailureText()
    {
        return QCoreApplication::translate("VoiceAdapters", "The local voice could not speak");
    }

    // Null until engine() is first called, which is why stop() checks it.
    std::unique_ptr<QTextToSpeech> m_tts;
    quint64 m_token = 0;
    bool m_started = false;
    // True while a Ready from the previous utterance may still arrive.
    bool m_staleReady = false;
};

// ---------------------------------------------------------------------------
// Playback

class QtAudioPlayback final : public AudioPlayback {
public:
    QtAudioPlayback()
    {
        // A clip that neither plays nor fails in this time cannot be decoded.
        m_loadTimeout.setSingleShot(true);
        m_loadTimeout.setInterval(10'000);
        QObject::connect(&m_loadTimeout, &QTimer::timeout, this, [this] {
            fail(Failure::Load, QCoreApplication::translate("VoiceAdapters", "The audio could not be decoded in time"));
        });
    }

    // Runs while the members are still alive, so the player is gone before the timer and token its
    // callbacks use.
    ~QtAudioPlayback() override { release(); }

    // Replaces the current clip without a signal for it. The outcome comes later as started and
    // finished, or as failed; the load timer covers the time until playing begins.
    void play(quint64 token, const QByteArray &audio, double rate) override
    {
        stop();
        if (QMediaDevices::audioOutputs().isEmpty()) {
            m_token = token;
            QTimer::singleShot(0, this, [this, token] {
                if (m_token == token)
                    fail(Failure::Load, QCoreApplication::translate("VoiceAdapters", "No audio output available"));
            });
            return;
        }
        ensurePlayer();
        m_token = token;
        m_started = false;
        // The player reads from this buffer for as long as it plays, so the buffer must live until
        // stop() has detached it.
        m_buffer = new QBuffer(this);
        m_buffer->setData(audio);
        m_buffer->open(QIODevice::ReadOnly);
        m_player->setPlaybackRate(rate);
        m_player->setSourceDevice(m_buffer);
        m_player->play();
        m_loadTimeout.start();
    }

    // Silent, unlike the speech engine's stop(): a caller gets no signal for the clip it ends.
    // Clearing the token first makes the player's callbacks ignore the changes that stopping
    // causes.
    void stop() override
    {
        m_token = 0;
        m_loadTimeout.stop();
        if (m_player) {
            m_player->stop();
            m_player->setSourceDevice(nullptr);
        }
        if (m_buffer) {
            // Deferred because stop() can run inside one of the player's own signals, through
            // fail() or at the end of the media.
            m_buffer->deleteLater();
            m_buffer = nullptr;
        }
    }

    // Plays the clip muted on a player of its own, so a clip in progress and its token are left
    // alone. After 300 ms it reports whether an error has shown up; the seconds reported include
    // that wait and so are about 0.3 or more.
    void prewarm(const QByteArray &clip) override
    {
        if (QMediaDevices::audioOutputs().isEmpty()) {
            QTimer::singleShot(0, this, [this] { Q_EMIT prewarmed(false, 0); });
            return;
        }
        auto *player = new QMediaPlayer(this);
        auto *output = new QAudioOutput(player);
        // A child of the player, as is the output, so one deleteLater() on the player removes all
        // three.
        auto *buffer = new QBuffer(player);
        output->setVolume(0);
        player->setAudioOutput(output);
        buffer->setData(clip);
        buffer->open(QIODevice::ReadOnly);
        player->setSourceDevice(buffer);
        // Shared because the lambda reads the clock after this function has returned.
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        player->play();
        QTimer::singleShot(300, this, [this, player, clock] {
            const bool ok = player->error() == QMediaPlayer::NoError;
            player->stop();
            player->deleteLater();
            Q_EMIT prewarmed(ok, double(clock->nsecsElapsed()) / 1e9);
        });
    }

private:
    // The player is built once and reused for later clips. Its callbacks are therefore connected
    // once, and consult m_token and m_started to tell what the current clip has reached.
    void ensurePlayer()
    {
        if (m_player)
            return;
        m_player = new QMediaPlayer(this);
        m_output = new QAudioOutput(m_player);
        m_player->setAudioOutput(m_output);
        QObject::connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState s) {
            if (s == QMediaPlayer::PlayingState && m_token && !m_started) {
                m_started = true;
                m_loadTimeout.stop();
                // Qt gives milliseconds: a duration of 2500 is reported as 2.5 seconds.
                Q_EMIT started(m_token, m_player->duration() / 1000.0);
            }
        });
        QObject::connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
            if (!m_token)
                return;
            if (s == QMediaPlayer::EndOfMedia) {
                // Token and duration are read before stop(), which clears the one and detaches the
                // source of the other.
                const quint64 token = m_token;
                const double duration = m_player->duration() / 1000.0;
                stop();
                Q_EMIT finished(token, duration, duration);
            } else if (s == QMediaPlayer::InvalidMedia) {
                fail(m_started ? Failure::Playback : Failure::Load,
                     QCoreApplication::translate("VoiceAdapters", "The audio is not in a format that can be played"));
            }
        });
        // One bad clip may raise both this and InvalidMedia. Whichever comes first clears the
        // token in fail(), and the second is ignored.
        QObject::connect(m_player, &QMediaPlayer::errorOccurred, this,
                         [this](QMediaPlayer::Error error, const QString &) {
                             if (error != QMediaPlayer::NoError)
                                 fail(m_started ? Failure::Playback : Failure::Load, describe(error));
                         });
    }

    // Qt's error strings can carry file names and URLs; ours say what happened.
    static QString describe(QMediaPlayer::Error error)
    {
        switch (error) {
        case QMediaPlayer::FormatError:
            return QCoreApplication::translate("VoiceAdapters", "The audio is not in a format that can be played");
        case QMediaPlayer::ResourceError:
            return QCoreApplication::translate("VoiceAdapters", "The audio could not be read");
        case QMediaPlayer::AccessDeniedError:
            return QCoreApplication::translate("VoiceAdapters", "The audio output could not be opened");
        default:
            return QCoreApplication::translate("VoiceAdapters", "The audio could not be played");
        }
    }

    // The single way out for failures. It cleans up before signalling, so a receiver may call
    // play() at once without having its new clip stopped here.
    void fail(Failure failure, const QString &description)
    {
        if (!m_token)
            return;
        const quint64 token = m_token;
        stop();
        Q_EMIT failed(token, failure, description);
    }

    void release()
    {
        stop();
        // Takes m_output along, which is its child.
        delete m_player;
        m_player = nullptr;
    }

    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
    QBuffer *m_buffer = nullptr;
    QTimer m_loadTimeout;
    quint64 m_token = 0;
    bool m_started = false;
};

// ---------------------------------------------------------------------------
// Capture

class QtAudioCapture final : public AudioCapture {
public:
    ~QtAudioCapture() override { stop(); }

    // Usable before start(), and asks the device anew each time. Without a usable input the result
    // is a default CaptureFormat, which Dictation::start() tests with isValid().
    CaptureFormat format() const override
    {
        const std::optional<QAudioFormat> f = chosenFormat();
        if (!f)
            return {};
        return {f->sampleRate(), f->channelCount(),
                f->sampleFormat() == QAudioFormat::Float ? CaptureFormat::Sample::Float32
                                                         : CaptureFormat::Sample::Int16};
    }

    // Returns nothing on success and the text for the user on failure. A capture already running
    // is stopped first.
    std::optional<QString> start() override
    {
        stop();
        const std::optional<QAudioFormat> f = chosenFormat();
        if (!f)
            return QCoreApplication::translate("VoiceAdapters", "No audio input available");
        m_source = std::make_unique<QAudioSource>(QMediaDevices::defaultAudioInput(), *f);
        // Without a device argument, start() returns one to read from, which belongs to the
        // source.
        m_device = m_source->start();
        if (!m_device || m_source->error() != QAudio::NoError) {
            // Read before stop(), which destroys the source that holds the error.
            const QString reason = describe(m_source->error());
            stop();
            return reason;
        }
        QObject::connect(m_device, &QIODevice::readyRead, this, [this] {
            if (m_device) {
                const QByteArray bytes = m_device->readAll();
                if (!bytes.isEmpty())
                    Q_EMIT data(bytes);
            }
        });
        return std::nullopt;
    }

    // Disconnects before stopping the source, so no data signal comes out of the shutdown;
    // Dictation::closeRecording() writes its tail right after this. Calling it when idle does
    // nothing.
    void stop() override
    {
        if (m_device)
            QObject::disconnect(m_device, nullptr, this, nullptr);
        m_device = nullptr;
        if (m_source) {
            m_source->stop();
            m_source.reset();
        }
    }

private:
    // The default input's preferred format, as 16-bit or float samples.
    static std::optional<QAudioFormat> chosenFormat()
    {
        if (QMediaDevices::audioInputs().isEmpty())
            return std::nullopt;
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull())
            return std::nullopt;
        QAudioFormat f = device.preferredFormat();
        if (f.sampleRate() <= 0 || f.channelCount() <= 0)
            return std::nullopt;
        // Other sample types, such as 32-bit integers, are asked for again as 16-bit at the same
        // rate and channel count. If the device refuses that, there is no usable format.
        if (f.sampleFormat() != QAudioFormat::Int16 && f.sampleFormat() != QAudioFormat::Float) {
            f.setSampleFormat(QAudioFormat::Int16);
            if (!device.isFormatSupported(f))
                return std::nullopt;
        }
        return f;
    }

    static QString describe(QAudio::Error error)
    {
        switch (error) {
        case QAudio::OpenError:
            return QCoreApplication::translate("VoiceAdapters", "The microphone could not be opened");
        case QAudio::IOError:
            return QCoreApplication::translate("VoiceAdapters", "The microphone stopped delivering audio");
        case QAudio::FatalError:
            return QCoreApplication::translate("VoiceAdapters", "The microphone is not available");
        default:
            return QCoreApplication::translate("VoiceAdapters", "The microphone could not be started");
        }
    }

    std::unique_ptr<QAudioSource> m_source;
    // The source owns the device; QPointer turns null should it be deleted.
    QPointer<QIODevice> m_device;
};

}  // namespace

// Cheap to call: the engine itself is not created before it is needed in say().
std::unique_ptr<SpeechEngine> makeQtSpeechEngine()
{
    return std::make_unique<QtSpeechEngine>();
}

std::unique_ptr<AudioPlayback> makeQtAudioPlayback()
{
    return std::make_unique<QtAudioPlayback>();
}

// Opens no microphone; that waits for start().
std::unique_ptr<AudioCapture> makeQtAudioCapture()
{
    return std::make_unique<QtAudioCapture>();
}

}  // namespace voice
