#pragma once

// Export and Print of the open conversation.
//
// `start()` takes the conversation's messages from the chat store a slice at
// a time on the event loop, then makes the file on a worker thread (a PDF from
// the document of conversationdocument.h, laid out and painted page by page;
// HTML, ODT and Markdown written a message at a time by exportwriter.h), so the window
// keeps drawing through a 10,000-message export; `progress` and
// `progressText` follow it (the progress of a PDF or a printout inside a long
// message too, by the characters in its document). `cancel()` stops it at the worker's next step (a
// message; inside a long answer, a piece of a table or a run of paragraphs;
// a page), and so does destroying the exporter, as quitting does: it waits
// for that step only, never for the rest of the export or of the answer. The bytes are written only at the end, through
// the kit's file writer (a temporary name beside the file, then a rename; the mode the umask gives), so a cancelled or
// failed export leaves no file behind. A failure names the file, its folder and the reason.
//
// `print()` shows Qt's print dialog and prints the same document. That dialog
// is the application's one widget: there is no print dialog in Qt Quick. A
// print to a file goes into a new file beside it, which replaces the file only
// once every page is in it; a cancelled or failed print removes it.
//
//     ConversationExport {
//         chat: AppState.activeChat          // the messages
//         sessions: AppState.sessionList     // the title and the matter
//     }

#include "activechatstore.h"
#include "conversationdocument.h"
#include "sessionliststore.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <memory>

class QPrintDialog;
class QPrinter;
class QThread;

class ConversationExport : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(ActiveChatStore *chat READ chat WRITE setChat NOTIFY chatChanged)
    Q_PROPERTY(SessionListStore *sessions READ sessions WRITE setSessions NOTIFY sessionsChanged)
    // There is a conversation with messages and no export runs.
    Q_PROPERTY(bool canExport READ canExport NOTIFY canExportChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    // 0 … 1 while it runs.
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    // "Preparing 1,200 of 10,000 messages…", "Writing page 3 of 40…".
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged)
    // The last failure as a sentence, "" when none.
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
    // The save dialog's filters, PDF first, and the folder it starts in.
    Q_PROPERTY(QStringList nameFilters READ nameFilters CONSTANT)
    Q_PROPERTY(QUrl downloadFolder READ downloadFolder CONSTANT)

public:
    explicit ConversationExport(QObject *parent = nullptr);
    ~ConversationExport() override;

    ActiveChatStore *chat() const { return m_chat; }
    void setChat(ActiveChatStore *chat);
    SessionListStore *sessions() const { return m_sessions; }
    void setSessions(SessionListStore *sessions);

    bool canExport() const;
    bool running() const { return m_running; }
    double progress() const { return m_progress; }
    QString progressText() const { return m_progressText; }
    QString lastError() const { return m_lastError; }
    QStringList nameFilters() const;
    static QUrl downloadFolder();

    // The file the save dialog suggests for a filter (an index into nameFilters).
    Q_INVOKABLE QUrl suggestedFile(int filterIndex) const;
    // The file name the title gives, for a filter.
    Q_INVOKABLE QString suggestedName(int filterIndex) const;
    // Exports to the file at `path`, its name cleaned: the format by its
    // extension when it is one of the four, else by the chosen filter, whose
    // extension is then added. False when it cannot start.
    Q_INVOKABLE bool start(const QString &path, int filterIndex = 0);
    // The same for a dialog's file URL (FileDialogFit::pathOf()).
    bool start(const QUrl &file, int filterIndex = 0);
    // Prints through Qt's print dialog (made here, shown window-modal).
    Q_INVOKABLE void print();
    // Prints on `printer` without a dialog; the printer must outlive the job.
    void printOn(QPrinter *printer);
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void clearLastError();

    // The print dialog while it shows (tests drive it).
    QPrintDialog *printDialog() const;

    // The first lines of the document for the open conversation.
    exportdoc::Heading heading() const;

Q_SIGNALS:
    void chatChanged();
    void sessionsChanged();
    void canExportChanged();
    void runningChanged();
    void progressChanged();
    void lastErrorChanged();
    // The file was written (a path), or the printer was given every page.
    void finished(const QString &path);
    void printed();
    // A failure (also in lastError), or the user's cancel.
    void failed(const QString &message);
    void cancelled();

public:
    // One export or print, shared with its worker thread.
    struct Job;

private:
    void begin(std::shared_ptr<Job> job);
    void collectSlice();
    void startWorker();
    void pollWorker();
    void workerDone();
    void setRunning(bool running);
    void setProgress(double progress, const QString &text);
    void fail(const QString &message);

    QPointer<ActiveChatStore> m_chat;
    QPointer<SessionListStore> m_sessions;
    std::shared_ptr<Job> m_job;
    QThread *m_worker = nullptr;
    QTimer m_poll;
    QPointer<QObject> m_dialog;  // a QPrintDialog
    std::unique_ptr<QPrinter> m_printer;
    bool m_running = false;
    double m_progress = 0;
    QString m_progressText;
    QString m_lastError;
};
