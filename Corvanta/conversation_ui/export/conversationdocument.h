#pragma once

// A conversation taken out of the app: the document that Copy, Export and
// Print make from the messages the chat screen shows.
//
// Every form is written from one walk over the conversation's parts
// (exportwalk.h), with one table of looks (exportstyle.h):
//   - the rich form, a QTextDocument (richwriter.h): painted page by page
//     into a PDF or onto a printer;
//   - the HTML, ODT and Markdown files, written a message at a time
//     (exportwriter.h); the Markdown keeps each message's own markdown under
//     its speaker line, so nothing of an answer is rewritten;
//   - the clipboard's rich text: one message's HTML, by the HTML file's
//     writer (htmlwriter.h).
//
// Only what the screen shows goes in: the speaker, the time, the text, the
// generated documents and shared files (name and web link) and the
// verification's result. Never ids, tokens, costs, ratings or the agent's
// working notes. Every function here may run on any thread (it touches no
// application object), so a long export builds its document on a worker.

#include "chatmessage.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include <functional>
#include <optional>
#include <span>
#include <vector>

class QMimeData;
class QPagedPaintDevice;
class QTextCursor;
class QTextDocument;

namespace exportdoc {

enum class Format { pdf, odt, markdown, html };

// "pdf", "odt", "md", "html"; the format of such an extension (any case), else none.
QString extension(Format format);
std::optional<Format> formatFromExtension(QStringView extension);
// The save dialog's filter of a format: "PDF document (*.pdf)" …
QString nameFilter(Format format);
// The file name a save dialog suggests: the title cleaned for a file system,
// "Conversation" when nothing is left, with the format's extension.
QString suggestedFileName(const QString &title, Format format);
// The title a document shows: the conversation's, trimmed, or "Conversation".
QString documentTitle(const QString &title);

// The document's first lines.
struct Heading {
    QString title;                  // "Conversation" when empty
    std::optional<QString> matter;  // the matter's title, when it is filed in one
    QDateTime exportedAt;
    bool operator==(const Heading &) const = default;
};

// "You" for the user's messages, "Corvanta" for every other.
QString speaker(const ChatMessage &message);
// The date and time a message was sent, in the locale's short style, local time.
QString timeText(const QDateTime &at, const QLocale &locale = QLocale());
// The markdown the screen renders: the user's text as typed; an answer without
// the service's tagged sections and formatting tags, as the answer view reads it, trimmed.
QString visibleMarkdown(const ChatMessage &message);

// One entry of a list of documents or files: a name, its web link (none for
// anything but http and https), and a note in brackets.
struct LinkedItem {
    QString name;
    std::optional<QUrl> link;
    QString note;
};
// A message's generated documents and its shared files, as listed under it.
QList<LinkedItem> linkedDocuments(const ChatMessage &message);
QList<LinkedItem> linkedFiles(const ChatMessage &message);
// The verification card's title and its passes' labels, when the message has one.
struct VerificationLines {
    QString title;
    QStringList passes;
};
std::optional<VerificationLines> verificationLines(const ChatMessage &message);

// Sets the document's fonts, margins and title for the export.
void prepare(QTextDocument &document, const Heading &heading);
// Appends the heading or one message at the cursor, which must be at the end
// of the document.
void appendHeading(QTextCursor &cursor, const Heading &heading, const QLocale &locale = QLocale());
// Appends messages as one change, which Qt takes in once. A long conversation
// is appended a slice at a time (a few hundred messages), so its cost follows
// its length: each table a change of its own would make Qt walk the whole
// document again, and on pages each speaker line or heading moved lays out
// again the rest of its slice. A long message is taken in a step at a time
// (each piece of a long table, each run of a few pages of text); before each
// message and after each step `keepGoing`, if given, is asked whether to go
// on: false stops the work there, and the result is false.
bool appendMessage(QTextCursor &cursor, const ChatMessage &message, const QLocale &locale = QLocale(),
                   const std::function<bool()> &keepGoing = {});
bool appendMessages(QTextCursor &cursor, std::span<const ChatMessage> messages, const QLocale &locale = QLocale(),
                    const std::function<bool()> &keepGoing = {});

// One message alone, as the clipboard's rich text: HTML with its headings,
// lists, tables, quotes, code and links, and nothing above it
// (HtmlWriter::fragment). Its cost follows the message's text.
QString messageHtml(const ChatMessage &message);

// The clipboard's contents for one message: with `formatted`, text/html (the
// rendered text) and text/plain (its markdown); without, the markdown as
// text/plain and text/markdown. The markdown is the Markdown file's
// (messageMarkdown), but a user's message keeps its HTML as typed. The caller
// owns the result.
QMimeData *clipboardData(const ChatMessage &message, bool formatted);

// Where painting a document stands: laying it out on pages (`done` of `total`
// blocks, for a document not laid out by setPages()), or painting them
// (`done` of `total` pages).
enum class PaintStage { layout, pages };
using PaintProgress = std::function<bool(PaintStage stage, int done, int total)>;

// Lays the document out on the device's pages from here on. Called before the
// messages are appended, each message is laid out as it is appended, its
// speaker line and headings kept on the page of the text after them, so the
// cost follows the length.
void setPages(QTextDocument &document, const QPagedPaintDevice &device);

// Paints the document on the device's pages one by one. A document not laid
// out for the device by setPages() is laid out first, its speaker lines and
// headings kept with the text after them in one walk down it (each one it
// moves lays out all that follows again). `progress` is told each block of
// that walk and each page done, and may stop the work by returning false;
// then the result is false, and a printer is aborted (QPrinter::abort())
// before the painter ends, so that it prints nothing where it can.
// The device must be open (its painter begins here).
bool paint(QTextDocument &document, QPagedPaintDevice &device, const PaintProgress &progress);

// A conversation on pages (a PDF, a printout) as a chain of documents, a
// slice of messages each. Qt takes in each change to a document by walking
// all its frames (every table is one), so in one document of the whole
// conversation each step would cost more the longer it grows; a document of
// a slice holds the tables of that slice alone. Each document goes on where
// the one before ends, on its last page and as far down it, as its text would
// in one document, and the pages are painted from them all: every page is
// the one a single document of the conversation would give.
//
//     PageChain chain(heading, writer, locale);
//     for (each slice of messages)
//         chain.append(slice, keepGoing);
//     chain.paint(writer, progress);
class PageChain {
public:
    // Its first document: prepared (prepare()) and laid out on the device's
    // pages (setPages()), with the heading (appendHeading()).
    PageChain(const Heading &heading, const QPagedPaintDevice &device, const QLocale &locale = QLocale());
    ~PageChain();
    PageChain(const PageChain &) = delete;
    PageChain &operator=(const PageChain &) = delete;

    // Appends the messages as appendMessages() does, in a new document that
    // goes on from the last one; or in the last one itself while that holds
    // only the heading, or while its last paragraph is kept on the page of
    // the next (a speaker line with nothing under it).
    bool append(std::span<const ChatMessage> messages, const std::function<bool()> &keepGoing = {});

    // The characters of all its documents.
    qint64 characterCount() const;
    // The document's title (prepare()).
    QString title() const;

    // Paints all the pages, as paint() does one document's.
    bool paint(QPagedPaintDevice &device, const PaintProgress &progress);

private:
    struct Link;
    // Starts the next document, where the last ends.
    void goOn();

    std::vector<Link> m_links;
    QLocale m_locale;
    qreal m_lineScale = 1;
};

}  // namespace exportdoc
