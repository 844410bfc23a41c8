#include "conversationexport.h"

#include "exportwriter.h"
#include "filedialogfit.h"
#include "localfiles.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QThread>

#include <algorithm>

namespace {

// Messages taken from the chat store per turn of the event loop, and put in
// the document per change.
constexpr qsizetype kSlice = 250;

const QList<exportdoc::Format> kFormats = {exportdoc::Format::pdf, exportdoc::Format::odt, exportdoc::Format::markdown,
                                           exportdoc::Format::html};

exportdoc::Format formatAt(int filterIndex)
{
    return kFormats.value(filterIndex, exportdoc::Format::pdf);
}

QString quoted(const QString &text)
{
    return QStringLiteral("\u201C") + text + QStringLiteral("\u201D");
}

// Why the file at `path` was not written: its name, its folder, the reason.
QString notSaved(const QString &path, const QString &reason)
{
    const QFileInfo info(path);
    return QCoreApplication::translate("ConversationExport", "%1 couldn't be saved in %2: %3")
        .arg(quoted(info.fileName()), QDir::toNativeSeparators(info.absolutePath()), reason);
}

}  // namespace

struct ConversationExport::Job {
    // Set before the worker starts, read-only while it runs.
    exportdoc::Format format = exportdoc::Format::pdf;
    QString path;                 // the file, or empty when printing
    QPrinter *printer = nullptr;  // the printer, when printing
    // A print to a file goes into a file beside it (`printAside`), which
    // replaces `printFile` only once every page is in it.
    QString printFile;
    QString printAside;
    exportdoc::Heading heading;
    QList<ChatMessage> messages;
    qsizetype total = 0;  // messages to take from the store
    QVariant sessionID;   // the conversation being taken
    QLocale locale;

    // Shared with the worker.
    std::atomic<bool> cancel{false};
    std::atomic<int> built{0};     // messages in the document
    std::atomic<int> building{0};  // messages in it once the slice being built is
    // Of a PDF or a printout: the characters of the messages' text, and those
    // in the document so far (taken at each step inside a long message).
    qint64 characters = 0;
    std::atomic<qint64> charactersBuilt{0};
    std::atomic<int> pagesDone{0};
    std::atomic<int> pagesTotal{0};
    std::atomic<bool> writing{false};

    // Written by the worker, read once it has finished.
    QString error;
    bool cancelled = false;
    bool printed = false;  // every page went to the printer

    bool stop()
    {
        if (cancel.load(std::memory_order_relaxed))
            cancelled = true;
        return cancelled;
    }
};

namespace {

// Paints the document, following the pages and the cancel.
bool paintPages(ConversationExport::Job &job, exportdoc::PageChain &chain, QPagedPaintDevice &device);

// The worker's whole task: build, render, write.
void runJob(ConversationExport::Job &job)
{
    QByteArray bytes;
    if (!job.printer && job.format != exportdoc::Format::pdf) {
        // Written a message at a time, each a step the cancel can stop at.
        const std::unique_ptr<exportdoc::FileWriter> writer =
            exportdoc::FileWriter::make(job.format, job.heading, job.locale);
        for (const ChatMessage &message : std::as_const(job.messages)) {
            if (job.stop())
                return;
            if (!writer->add(message)) {
                job.error = writer->error();
                return;
            }
            job.built.fetch_add(1, std::memory_order_relaxed);
        }
        if (job.stop())
            return;
        job.writing = true;
        bytes = writer->finish();
        if (bytes.isEmpty()) {
            job.error = writer->error();
            return;
        }
    } else {
        // A PDF or a printout is laid out on its pages as the messages come.
        QBuffer buffer(&bytes);
        std::unique_ptr<QPdfWriter> writer;
        if (!job.printer) {
            buffer.open(QIODevice::WriteOnly);
            writer = std::make_unique<QPdfWriter>(&buffer);
            writer->setResolution(300);
            writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                              QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter));
            writer->setCreator(QStringLiteral("Corvanta"));
        }
        QPagedPaintDevice *pages = job.printer ? static_cast<QPagedPaintDevice *>(job.printer) : writer.get();
        // A document for each slice, so that a step costs what its slice
        // holds, however long the conversation (conversationdocument.h).
        exportdoc::PageChain chain(job.heading, *pages, job.locale);
        const std::span<const ChatMessage> messages(job.messages.constData(), job.messages.size());
        for (std::size_t at = 0; at < messages.size(); at += kSlice) {
            if (job.stop())
                return;
            const std::size_t count = std::min<std::size_t>(kSlice, messages.size() - at);
            job.building.store(int(at + count), std::memory_order_relaxed);
            const auto keepGoing = [&job, &chain] {
                job.charactersBuilt.store(chain.characterCount(), std::memory_order_relaxed);
                return !job.stop();
            };
            if (!chain.append(messages.subspan(at, count), keepGoing))
                return;
            job.built.fetch_add(int(count), std::memory_order_relaxed);
        }
        if (job.stop())
            return;
        job.writing = true;
        if (job.printer) {
            job.printed = paintPages(job, chain, *job.printer);
            if (!job.printed && !job.cancelled)
                job.error =
                    QCoreApplication::translate("ConversationExport", "The printer did not accept the document.");
            return;
        }
        writer->setTitle(chain.title());
        if (!paintPages(job, chain, *writer)) {
            if (!job.cancelled)
                job.error = QCoreApplication::translate("ConversationExport", "The PDF could not be made.");
            return;
        }
        writer.reset();
    }
    if (job.stop())
        return;
    job.writing = true;
    if (const std::optional<QString> reason = localfiles::writeUserFile(job.path, bytes))
        job.error = *reason;
}

bool paintPages(ConversationExport::Job &job, exportdoc::PageChain &chain, QPagedPaintDevice &device)
{
    return chain.paint(device, [&job](exportdoc::PaintStage stage, int done, int total) {
        if (stage == exportdoc::PaintStage::pages) {
            job.pagesDone = done;
            job.pagesTotal = total;
        }
        return !job.stop();
    });
}

// A print to a file: the file beside it replaces it once the print is
// complete, and goes otherwise. The printer names its file again.
void settlePrintFile(ConversationExport::Job &job)
{
    if (job.printAside.isEmpty())
        return;
    job.printer->setOutputFileName(job.printFile);
    if (!job.printed) {
        QFile::remove(job.printAside);
        return;
    }
    if (const std::optional<QString> reason = localfiles::moveIntoPlace(job.printAside, job.printFile))
        job.error = notSaved(job.printFile, *reason);
}

}  // namespace

ConversationExport::ConversationExport(QObject *parent) : QObject(parent)
{
    m_poll.setInterval(50);
    connect(&m_poll, &QTimer::timeout, this, &ConversationExport::pollWorker);
}

// Quitting ends an export: the worker stops at its next step, a small one
// whatever the answer (a piece of a table, a run of paragraphs, a page), so
// the wait is short; the worker is not left running, as it draws with the
// application's fonts, which go with the application.
ConversationExport::~ConversationExport()
{
    if (m_job)
        m_job->cancel = true;
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
    }
    if (m_job && m_job->printer)
        settlePrintFile(*m_job);
    delete m_dialog;
}

void ConversationExport::setChat(ActiveChatStore *chat)
{
    if (chat == m_chat)
        return;
    if (m_chat)
        disconnect(m_chat, nullptr, this, nullptr);
    m_chat = chat;
    if (chat) {
        connect(chat->messageModel(), &QAbstractItemModel::rowsInserted, this, &ConversationExport::canExportChanged);
        connect(chat->messageModel(), &QAbstractItemModel::rowsRemoved, this, &ConversationExport::canExportChanged);
        connect(chat->messageModel(), &QAbstractItemModel::modelReset, this, &ConversationExport::canExportChanged);
    }
    Q_EMIT chatChanged();
    Q_EMIT canExportChanged();
}

void ConversationExport::setSessions(SessionListStore *sessions)
{
    if (sessions == m_sessions)
        return;
    m_sessions = sessions;
    Q_EMIT sessionsChanged();
}

bool ConversationExport::canExport() const
{
    return !m_running && m_chat && m_chat->messageCount() > 0;
}

QStringList ConversationExport::nameFilters() const
{
    QStringList filters;
    for (exportdoc::Format format : kFormats)
        filters.append(exportdoc::nameFilter(format));
    return filters;
}

QUrl ConversationExport::downloadFolder()
{
    return QUrl::fromLocalFile(localfiles::downloadFolder());
}

exportdoc::Heading ConversationExport::heading() const
{
    exportdoc::Heading heading{.title = {}, .matter = std::nullopt, .exportedAt = QDateTime::currentDateTime()};
    if (!m_chat || !m_sessions)
        return heading;
    const QString id = m_chat->sessionID().value_or(QString());
    for (const ChatSession &session : m_sessions->sessions()) {
        if (!id.isEmpty() && session.id == id) {
            heading.title = session.title;
            heading.matter = session.matterTitle;
            break;
        }
    }
    return heading;
}

QString ConversationExport::suggestedName(int filterIndex) const
{
    return exportdoc::suggestedFileName(heading().title, formatAt(filterIndex));
}

QUrl ConversationExport::suggestedFile(int filterIndex) const
{
    return QUrl::fromLocalFile(QDir(downloadFolder().toLocalFile()).filePath(suggestedName(filterIndex)));
}

bool ConversationExport::start(const QUrl &file, int filterIndex)
{
    return start(FileDialogFit::pathOf(file), filterIndex);
}

bool ConversationExport::start(const QString &chosen, int filterIndex)
{
    if (m_running || !m_chat)
        return false;
    clearLastError();
    const QFileInfo info(chosen);
    if (chosen.isEmpty() || !QDir::isAbsolutePath(chosen) || info.fileName().isEmpty()) {
        fail(QCoreApplication::translate("ConversationExport", "Choose a file on this computer to export to."));
        return false;
    }
    // The name cleaned like any name we write, with the chosen format's
    // extension when it has none of the four; the extension gives the format.
    QStringList extensions;
    for (exportdoc::Format format : kFormats)
        extensions.append(exportdoc::extension(format));
    const QString path = localfiles::savePath(chosen, extensions, exportdoc::extension(formatAt(filterIndex)));
    const std::optional<exportdoc::Format> format =
        path.isEmpty() ? std::nullopt : exportdoc::formatFromExtension(QFileInfo(path).suffix());
    if (!format) {
        fail(QCoreApplication::translate("ConversationExport", "%1 can't be used as a file name.")
                 .arg(quoted(info.fileName())));
        return false;
    }
    if (const std::optional<QString> reason = localfiles::unwritableReason(path)) {
        fail(notSaved(path, *reason));
        return false;
    }
    auto job = std::make_shared<Job>();
    job->format = *format;
    job->path = path;
    begin(std::move(job));
    return true;
}

void ConversationExport::print()
{
    if (m_running || !m_chat || m_dialog)
        return;
    clearLastError();
    // The dialog is a widget: it needs the application to be a QApplication.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        fail(QCoreApplication::translate("ConversationExport", "Printing isn't available in this window."));
        return;
    }
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setDocName(exportdoc::documentTitle(heading().title));
    m_printer->setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
    // A print to a file proposes the file Export does: the PDF named for the
    // conversation, in the Downloads folder (the dialog would propose the
    // home folder). The dialog still chooses the default printer where there
    // is one, and a print to a printer clears the name.
    m_printer->setOutputFileName(suggestedFile(int(kFormats.indexOf(exportdoc::Format::pdf))).toLocalFile());
    auto *dialog = new QPrintDialog(m_printer.get());
    m_dialog = dialog;
    dialog->setWindowTitle(QCoreApplication::translate("ConversationExport", "Print Conversation"));
    dialog->setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                       QAbstractPrintDialog::PrintShowPageSize);
    connect(dialog, &QDialog::accepted, this, [this] { printOn(m_printer.get()); });
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->open();
}

QPrintDialog *ConversationExport::printDialog() const
{
    return static_cast<QPrintDialog *>(m_dialog.data());
}

void ConversationExport::printOn(QPrinter *printer)
{
    if (m_running || !m_chat || !printer)
        return;
    auto job = std::make_shared<Job>();
    job->printer = printer;
    job->printFile = printer->outputFileName();
    if (!job->printFile.isEmpty()) {
        job->printAside = localfiles::asidePath(job->printFile);
        printer->setOutputFileName(job->printAside);
    }
    begin(std::move(job));
}

void ConversationExport::begin(std::shared_ptr<Job> job)
{
    job->heading = heading();
    job->locale = QLocale();
    job->total = m_chat->messageCount();
    job->sessionID = m_chat->sessionID() ? QVariant(*m_chat->sessionID()) : QVariant();
    job->messages.reserve(job->total);
    m_job = std::move(job);
    setRunning(true);
    setProgress(0, QCoreApplication::translate("ConversationExport", "Preparing the conversation\u2026"));
    QTimer::singleShot(0, this, &ConversationExport::collectSlice);
}

// The messages are unpacked from the store a slice at a time, so a long
// conversation never holds the event loop.
void ConversationExport::collectSlice()
{
    Job *job = m_job.get();
    if (!job)
        return;
    const QVariant current = m_chat && m_chat->sessionID() ? QVariant(*m_chat->sessionID()) : QVariant();
    if (job->printer && (job->cancel || !m_chat || current != job->sessionID))
        settlePrintFile(*job);
    if (job->cancel) {
        m_job.reset();
        setRunning(false);
        Q_EMIT cancelled();
        return;
    }
    if (!m_chat || current != job->sessionID) {
        m_job.reset();
        setRunning(false);
        fail(QCoreApplication::translate("ConversationExport",
                                         "The conversation changed before it was exported. Try again."));
        return;
    }
    const qsizetype end = std::min({job->total, job->messages.size() + kSlice, m_chat->messageCount()});
    for (qsizetype i = job->messages.size(); i < end; ++i)
        job->messages.append(m_chat->message(i));
    if (job->messages.size() < std::min(job->total, m_chat->messageCount())) {
        setProgress(0.1 * double(job->messages.size()) / double(job->total),
                    QCoreApplication::translate("ConversationExport", "Preparing the conversation\u2026"));
        QTimer::singleShot(0, this, &ConversationExport::collectSlice);
        return;
    }
    startWorker();
}

void ConversationExport::startWorker()
{
    std::shared_ptr<Job> job = m_job;
    if (job->printer || job->format == exportdoc::Format::pdf) {
        for (const ChatMessage &message : std::as_const(job->messages))
            job->characters += message.content.size();
    }
    m_worker = QThread::create([job] { runJob(*job); });
    m_worker->setObjectName(QStringLiteral("conversation export"));
    connect(m_worker, &QThread::finished, this, &ConversationExport::workerDone);
    m_worker->start();
    m_poll.start();
}

void ConversationExport::pollWorker()
{
    const Job *job = m_job.get();
    if (!job)
        return;
    const auto count = [](qsizetype n) { return QLocale().toString(n); };
    const qsizetype total = job->messages.size();
    const int built = job->built;
    const int pages = job->pagesTotal;
    const bool paged = job->printer || job->format == exportdoc::Format::pdf;
    if (pages > 0) {
        setProgress(0.6 + 0.4 * double(job->pagesDone) / pages,
                    QCoreApplication::translate("ConversationExport", "Writing page %1 of %2\u2026")
                        .arg(count(job->pagesDone), count(pages)));
    } else if (job->writing) {
        setProgress(paged ? 0.6 : 0.9, QCoreApplication::translate("ConversationExport", "Writing the file\u2026"));
    } else {
        const double share = paged ? 0.5 : 0.8;
        double done = total > 0 ? double(built) / double(total) : 1.0;
        // Inside a long message, as far as the document has its characters.
        const int building = job->building.load(std::memory_order_relaxed);
        if (job->characters > 0 && built < building) {
            const double characters = double(job->charactersBuilt.load(std::memory_order_relaxed)) / job->characters;
            done = std::clamp(characters, done, double(building) / double(total));
        }
        setProgress(0.1 + share * done,
                    QCoreApplication::translate("ConversationExport", "Preparing %1 of %2 messages\u2026")
                        .arg(count(built), count(total)));
    }
}

void ConversationExport::workerDone()
{
    m_poll.stop();
    m_worker->deleteLater();
    m_worker = nullptr;
    const std::shared_ptr<Job> job = std::move(m_job);
    setRunning(false);
    if (!job)
        return;
    if (job->printer)
        settlePrintFile(*job);
    if (job->cancelled) {
        Q_EMIT cancelled();
    } else if (!job->error.isEmpty()) {
        if (job->printer) {
            fail(job->error);
        } else {
            fail(notSaved(job->path, job->error));
        }
    } else if (job->printer) {
        Q_EMIT printed();
    } else {
        Q_EMIT finished(job->path);
    }
}

void ConversationExport::cancel()
{
    if (m_job)
        m_job->cancel = true;
}

void ConversationExport::clearLastError()
{
    if (m_lastError.isEmpty())
        return;
    m_lastError.clear();
    Q_EMIT lastErrorChanged();
}

void ConversationExport::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    Q_EMIT runningChanged();
    Q_EMIT canExportChanged();
}

void ConversationExport::setProgress(double progress, const QString &text)
{
    if (progress == m_progress && text == m_progressText)
        return;
    m_progress = progress;
    m_progressText = text;
    Q_EMIT progressChanged();
}

void ConversationExport::fail(const QString &message)
{
    QString sentence = message;
    if (!sentence.endsWith(u'.'))
        sentence += u'.';
    m_lastError = sentence;
    Q_EMIT lastErrorChanged();
    Q_EMIT failed(sentence);
}
