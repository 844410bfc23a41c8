#pragma once

// Where dictation is recorded. Recordings are private: they go into a folder
// only the user can enter ($XDG_RUNTIME_DIR/corvanta-voice, else
// $XDG_CACHE_HOME/corvanta/voice, made 0700), each in a file created new with
// mode 0600 (never an existing file or a symbolic link), and they are deleted
// once transcribed. A recording left behind by a crash is an orphan, deleted
// when the next run starts.

#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace voice {

class RecordingFiles {
public:
    // `folder` empty: the private default above.
    explicit RecordingFiles(QString folder = {});

    // The folder, made (0700, parents as needed) and checked: a real folder of
    // ours, not a link. nullopt, with the reason in `error`, when it cannot be.
    std::optional<QString> ensureFolder(QString *error) const;

    struct Created {
        std::unique_ptr<QFile> file;  // open for writing
        QString path;
    };
    // A new "corvanta_voice_<UUID>.wav", or nullopt with the reason.
    std::optional<Created> create(QString *error) const;

    // The recordings in the folder ("corvanta_voice_*.wav").
    QStringList recordings() const;
    // Deletes every recording in the folder; returns how many went.
    int removeOrphans() const;

    static QString defaultFolder();
    static bool isRecordingName(const QString &fileName);

private:
    QString m_folder;
};

}  // namespace voice
