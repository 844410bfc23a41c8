// The PDF's pages read back with QtPdf: every line of a long conversation is
// drawn, and is in the text, of exactly one page, wherever the page breaks
// fall (in paragraphs, lists, a table's cells, quotes and code); a long
// table's header row heads each of its pages; wherever a table starts on a
// page and however long it is, no page is blank and each row is on one page;
// no word of a table is broken over two lines, and every column of a wide
// table is on the pages; a conversation made as a chain of documents has the
// pages of one.

#include "conversationdocument.h"
#include "tagsamples.h"

#include <QBuffer>
#include <QHash>
#include <QPageLayout>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <span>

namespace {

const QDateTime kAt(QDate(2025, 3, 14), QTime(15, 41));

// Words that are each written once: "w" and a number.
class Words {
public:
    QString next(int count)
    {
        QStringList words;
        for (int i = 0; i < count; ++i)
            words.append(QStringLiteral("w%1").arg(m_next++, 5, 10, QChar(u'0')));
        return words.join(u' ');
    }
    int count() const { return m_next; }

private:
    int m_next = 0;
};

// An answer of every kind of block, its lines of different lengths.
QString answerText(Words &words, int round)
{
    QString text = QStringLiteral("## ") + words.next(3) + QStringLiteral("\n\n");
    for (int i = 0; i < 3; ++i)
        text += words.next(20 + (round * 7 + i * 13) % 60) + QStringLiteral("\n\n");
    for (int i = 0; i < 4; ++i)
        text += QStringLiteral("- ") + words.next(6 + (round + i) % 14) + u'\n';
    text += QStringLiteral("\n| A | B | C |\n| --- | --- | --- |\n");
    for (int i = 0; i < 6; ++i)
        text += QStringLiteral("| %1 | %2 | %3 |\n").arg(words.next(1), words.next(2 + (round + i) % 9), words.next(2));
    text += QStringLiteral("\n> ") + words.next(25) + QStringLiteral("\n\n```\n");
    for (int i = 0; i < 5 + round * 11 % 45; ++i)
        text += words.next(4) + u'\n';
    return text + QStringLiteral("```");
}

// A page layout a PDF is written at: the page with its margins, and the
// device's dots per inch.
struct PageSetup {
    QPageLayout layout;
    int dpi = 300;
};

// The export's pages: A4 at 300 dots per inch, margins of 18 mm.
PageSetup exportPages()
{
    return {QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 18, 18, 18),
                        QPageLayout::Millimeter),
            300};
}

void setPages(QPdfWriter &writer, const PageSetup &setup)
{
    writer.setResolution(setup.dpi);
    writer.setPageLayout(setup.layout);
}

// The PDF of the messages on `setup`'s pages (the export's unless given): one
// document, the messages appended `slice` at a time (all at once when not
// given).
QByteArray pdfOf(const QList<ChatMessage> &messages, qsizetype slice = 0,
                 const exportdoc::Heading &heading = {.title = "Pages", .matter = std::nullopt, .exportedAt = kAt},
                 const PageSetup &setup = exportPages())
{
    if (slice <= 0)
        slice = std::max<qsizetype>(1, messages.size());
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        setPages(writer, setup);
        QTextDocument document;
        exportdoc::prepare(document, heading);
        exportdoc::setPages(document, writer);
        QTextCursor cursor(&document);
        exportdoc::appendHeading(cursor, heading);
        for (qsizetype at = 0; at < messages.size(); at += slice)
            exportdoc::appendMessages(
                cursor, std::span<const ChatMessage>(messages.constData() + at, std::min(slice, messages.size() - at)));
        if (!exportdoc::paint(document, writer, {}))
            return {};
    }
    return buffer.data();
}

// The same PDF made as the export makes a long conversation's: a chain of
// documents, `slice` messages each (exportdoc::PageChain).
QByteArray chainPdfOf(const QList<ChatMessage> &messages, int slice,
                      const exportdoc::Heading &heading = {.title = "Pages", .matter = std::nullopt, .exportedAt = kAt},
                      const PageSetup &setup = exportPages())
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        setPages(writer, setup);
        exportdoc::PageChain chain(heading, writer);
        for (qsizetype at = 0; at < messages.size(); at += slice)
            chain.append(std::span<const ChatMessage>(messages.constData() + at,
                                                      std::min<qsizetype>(slice, messages.size() - at)));
        if (!chain.paint(writer, {}))
            return {};
    }
    return buffer.data();
}

// The PDF read back.
struct ReadPdf {
    QByteArray bytes;
    QBuffer file{&bytes};
    QPdfDocument pdf;
};

QStringList pageTexts(const QByteArray &pdf);

// The text of each page of the PDF of one answer.
QStringList pageTexts(const QString &answer)
{
    const QList<ChatMessage> messages{
        ChatMessage{.id = "a", .role = MessageRole::assistant, .content = answer, .createdAt = kAt}};
    return pageTexts(pdfOf(messages));
}

// The text of each page of a PDF.
QStringList pageTexts(const QByteArray &pdf)
{
    ReadPdf read;
    read.bytes = pdf;
    read.file.open(QIODevice::ReadOnly);
    read.pdf.load(&read.file);
    QStringList pages;
    if (read.pdf.status() != QPdfDocument::Status::Ready)
        return pages;
    for (int page = 0; page < read.pdf.pageCount(); ++page)
        pages.append(read.pdf.getAllText(page).text());
    return pages;
}

// A table's markdown: its header's cells, then each row's.
QString tableMarkdown(const QStringList &header, const QList<QStringList> &rows)
{
    QString text = QStringLiteral("| ") + header.join(QStringLiteral(" | ")) + QStringLiteral(" |\n|") +
                   QStringLiteral(" --- |").repeated(header.size()) + u'\n';
    for (const QStringList &row : rows)
        text += QStringLiteral("| ") + row.join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
    return text;
}

const QRegularExpression kWord(QStringLiteral("w\\d{5}"));

// The answers of a conversation made as a chain of documents: ending with a
// table, empty (a speaker line alone), or of every kind of block.
enum class Answers { tables, empty, everyBlock };

// A table of four columns (HA to HD) whose cells are words written once: the
// second column's cells of 1 to `longest` words, the others of one to three;
// row `tall` (if not -1) has a cell of 900 words, taller than a page.
struct PagedTable {
    PagedTable(Words &words, int rows, int longest, int tall) : rows(rows), tall(tall)
    {
        firstRowWord = words.count();
        QList<QStringList> cells;
        for (int r = 0; r < rows; ++r) {
            QStringList row;
            for (int c = 0; c < header.size(); ++c) {
                // Cells of a few words: QtPdf reads a page of columns of
                // single words as text written downwards.
                const int count = r == tall && c == 1 ? 900 : c == 1 ? 1 + (r * 13) % longest : c + 1;
                row.append(words.next(count));
                rowOf.append(QList<int>(count, r));
            }
            cells.append(row);
        }
        bodyWords = words.count();
        markdown = tableMarkdown(header, cells);
    }

    // What is wrong with the pages of a document of `wordCount` words
    // (Words) that holds the table: a blank page, a word not on exactly one
    // page, a row on two pages (but the tall one), a page whose first row
    // starts there without the header above it.
    QStringList faults(const QStringList &pages, int wordCount) const
    {
        QStringList faults;
        QList<QList<int>> pagesOf(wordCount);
        for (int page = 0; page < pages.size(); ++page) {
            const QString &pageText = pages.at(page);
            if (pageText.trimmed().isEmpty())
                faults.append(QStringLiteral("page %1 is blank").arg(page + 1));
            qsizetype firstRowAt = -1;
            bool rowStarts = false;
            for (const QRegularExpressionMatch &match : kWord.globalMatch(pageText)) {
                const int index = match.captured().sliced(1).toInt();
                if (index >= wordCount)
                    continue;
                pagesOf[index].append(page);
                if (firstRowAt < 0 && index >= firstRowWord && index < bodyWords) {
                    firstRowAt = match.capturedStart();
                    const int row = rowOf.at(index - firstRowWord);
                    rowStarts = index == firstRowWord || rowOf.at(index - firstRowWord - 1) != row;
                }
            }
            if (firstRowAt < 0 || !rowStarts)
                continue;
            for (const QString &name : header) {
                const qsizetype at = pageText.indexOf(name);
                if (at < 0 || at > firstRowAt)
                    faults.append(QStringLiteral("page %1 has no %2 above its first row").arg(page + 1).arg(name));
            }
        }
        for (int i = 0; i < wordCount; ++i) {
            if (pagesOf.at(i).size() != 1)
                faults.append(
                    QStringLiteral("w%1 is on %2 pages").arg(i, 5, 10, QChar(u'0')).arg(pagesOf.at(i).size()));
        }
        // Each row on one page: its words' pages, but those of the row taller
        // than a page.
        QList<QList<int>> pagesOfRow(rows);
        for (int i = firstRowWord; i < bodyWords; ++i) {
            const int row = rowOf.at(i - firstRowWord);
            if (row != tall && !pagesOf.at(i).isEmpty() && !pagesOfRow[row].contains(pagesOf.at(i).front()))
                pagesOfRow[row].append(pagesOf.at(i).front());
        }
        for (int r = 0; r < rows; ++r) {
            if (pagesOfRow.at(r).size() > 1)
                faults.append(QStringLiteral("row %1 is split over pages %2 and %3")
                                  .arg(r + 1)
                                  .arg(pagesOfRow.at(r).front() + 1)
                                  .arg(pagesOfRow.at(r).back() + 1));
        }
        return faults;
    }

    const QStringList header{"HA", "HB", "HC", "HD"};
    QString markdown;
    int rows = 0;
    int tall = -1;
    int firstRowWord = 0;
    int bodyWords = 0;
    QList<int> rowOf;  // by word, less firstRowWord
};

const exportdoc::Heading kHeading{.title = "Pages", .matter = std::nullopt, .exportedAt = kAt};

// Page layouts a printer may have, as rows of a test's data ("setup"): the
// export's own, the PDF writer's own at 1200 dots per inch (a printer's high
// resolution), and other sizes, margins and resolutions.
void addPageSetups()
{
    QTest::addColumn<PageSetup>("setup");
    const auto mm = [](QPageSize::PageSizeId size, qreal margins,
                       QPageLayout::Orientation orientation = QPageLayout::Portrait) {
        return QPageLayout(QPageSize(size), orientation, QMarginsF(margins, margins, margins, margins),
                           QPageLayout::Millimeter);
    };
    QBuffer nowhere;
    const QPageLayout writersOwn = QPdfWriter(&nowhere).pageLayout();
    QTest::newRow("A4, 300 dpi, 18 mm") << exportPages();
    QTest::newRow("A4, 1200 dpi, the writer's margins") << PageSetup{writersOwn, 1200};
    QTest::newRow("A4, 1200 dpi, 10 mm") << PageSetup{mm(QPageSize::A4, 10), 1200};
    QTest::newRow("Legal, 1200 dpi, 12.7 mm") << PageSetup{mm(QPageSize::Legal, 12.7), 1200};
    QTest::newRow("Letter, 600 dpi, 6.35 mm") << PageSetup{mm(QPageSize::Letter, 6.35), 600};
    QTest::newRow("A4 landscape, 360 dpi, 25 mm") << PageSetup{mm(QPageSize::A4, 25, QPageLayout::Landscape), 360};
}

// The page layouts a printer is set to, as rows of a test's data ("setup"):
// each common page size with margins from narrow to wide, at each of the
// common resolutions. Their page heights, less the margins, are rarely whole
// pixels of the layout, and the pixels of a resolution differ.
void addLayoutGrid()
{
    QTest::addColumn<PageSetup>("setup");
    const std::pair<QPageSize::PageSizeId, const char *> sizes[] = {
        {QPageSize::Letter, "Letter"}, {QPageSize::A4, "A4"}, {QPageSize::A5, "A5"}, {QPageSize::Legal, "Legal"}};
    for (const auto &[size, name] : sizes) {
        for (const qreal margins : {6.35, 12.7, 25.4}) {
            for (const int dpi : {300, 600, 1200}) {
                const QPageLayout layout(QPageSize(size), QPageLayout::Portrait,
                                         QMarginsF(margins, margins, margins, margins), QPageLayout::Millimeter);
                QTest::newRow(
                    qPrintable(QStringLiteral("%1, %2 dpi, %3 mm").arg(QLatin1String(name)).arg(dpi).arg(margins)))
                    << PageSetup{layout, dpi};
            }
        }
    }
}

// The last line of text of each page of a PDF that is a heading (its words
// begin "Heading") or a speaker line ("You ·", "Corvanta ·"), and each page
// whose text begins above its top margin (`top`, in points, the page's
// height less its text's `bottom` too): each a fault.
QStringList pageEndFaults(const QByteArray &bytes, qreal top, qreal bottom)
{
    static const QRegularExpression kept(QStringLiteral("^(Heading |You \u00B7|Corvanta \u00B7)"));
    QStringList faults;
    ReadPdf read;
    read.bytes = bytes;
    read.file.open(QIODevice::ReadOnly);
    read.pdf.load(&read.file);
    if (read.pdf.status() != QPdfDocument::Status::Ready || read.pdf.pageCount() < 2)
        return {QStringLiteral("no PDF of pages")};
    for (int page = 0; page < read.pdf.pageCount(); ++page) {
        const QPdfSelection text = read.pdf.getAllText(page);
        QStringList lines = text.text().split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
        while (!lines.isEmpty() && lines.back().trimmed().isEmpty())
            lines.removeLast();
        if (!lines.isEmpty() && kept.match(lines.back().trimmed()).hasMatch() && page + 1 < read.pdf.pageCount())
            faults.append(QStringLiteral("page %1 ends with \u201C%2\u201D").arg(page + 1).arg(lines.back().trimmed()));
        const QRectF box = text.boundingRectangle();
        const qreal height = read.pdf.pagePointSize(page).height();
        if (!box.isEmpty() && (box.top() < top - 0.5 || box.bottom() > height - bottom + 0.5))
            faults.append(QStringLiteral("page %1's text runs from %2 to %3 pt, past its margins (%4 to %5)")
                              .arg(page + 1)
                              .arg(box.top())
                              .arg(box.bottom())
                              .arg(top)
                              .arg(height - bottom));
    }
    return faults;
}

// The top and bottom margins of a page layout, in points.
std::pair<qreal, qreal> marginsInPoints(const QPageLayout &layout)
{
    const QMarginsF margins = layout.margins(QPageLayout::Point);
    return {margins.top(), margins.bottom()};
}

// A conversation of `exchanges` questions and answers of the shapes whose
// pages end anywhere: questions of a line to a few, answers that begin with
// a heading or have one inside, paragraphs, lists, rules and short tables of
// many lengths. The same for the same seed.
QList<ChatMessage> headedConversation(quint32 seed, int exchanges, Words &words)
{
    QRandomGenerator random(seed);
    QList<ChatMessage> messages;
    for (int e = 0; e < exchanges; ++e) {
        messages.append(ChatMessage{.id = QStringLiteral("q%1").arg(e),
                                    .role = MessageRole::user,
                                    .content = words.next(3 + random.bounded(60)),
                                    .createdAt = kAt});
        QString answer;
        const int blocks = 1 + random.bounded(6);
        for (int b = 0; b < blocks; ++b) {
            switch (random.bounded(b == 0 ? 2 : 6)) {
                case 0:
                    answer += QStringLiteral("%1 Heading %2\n\n")
                                  .arg(QString(1 + random.bounded(3), u'#'), words.next(1 + random.bounded(5)));
                    break;
                case 1:
                case 2:
                    answer += words.next(5 + random.bounded(90)) + QStringLiteral("\n\n");
                    break;
                case 3:
                    for (int i = 0, items = 1 + random.bounded(5); i < items; ++i)
                        answer += QStringLiteral("- ") + words.next(3 + random.bounded(20)) + u'\n';
                    answer += u'\n';
                    break;
                case 4:
                    answer += QStringLiteral("| A | B |\n| --- | --- |\n");
                    for (int i = 0, rows = 1 + random.bounded(6); i < rows; ++i)
                        answer += QStringLiteral("| %1 | %2 |\n").arg(words.next(1), words.next(2 + random.bounded(6)));
                    answer += u'\n';
                    break;
                default:
                    answer += words.next(2 + random.bounded(30)) + QStringLiteral("\n\n---\n\n");
                    break;
            }
        }
        if (random.bounded(3) == 0)
            answer += QStringLiteral("## Heading ") + words.next(2) + QStringLiteral("\n\n") + words.next(10);
        messages.append(ChatMessage{.id = QStringLiteral("a%1").arg(e),
                                    .role = MessageRole::assistant,
                                    .content = answer.trimmed(),
                                    .createdAt = kAt});
    }
    return messages;
}

}  // namespace

Q_DECLARE_METATYPE(PageSetup)

class ExportPdfTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Tags in an answer: the PDF (as print paints it) reads the words of a
    // formatting pair and every character of code, and none of the service's
    // own sections, as the screen does.
    void taggedAnswersReadAsOnTheScreen_data() { tagsamples::addTaggedAnswers(); }
    void taggedAnswersReadAsOnTheScreen()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        const QString text = pageTexts(answer).join(u'\n');
        QVERIFY(!text.isEmpty());
        CHECK_TAGGED_TEXT(text, QStringLiteral("the PDF"));
    }

    // A line at a page's end is on that page or the next, never on both: its
    // words are each found once in the text of all the pages, and none is lost.
    void eachLineIsOnOnePage()
    {
        Words words;
        QList<ChatMessage> messages;
        for (int round = 0; round < 40; ++round) {
            messages.append(ChatMessage{.id = QStringLiteral("q%1").arg(round),
                                        .role = MessageRole::user,
                                        .content = words.next(8 + round % 30),
                                        .createdAt = kAt});
            messages.append(ChatMessage{.id = QStringLiteral("a%1").arg(round),
                                        .role = MessageRole::assistant,
                                        .content = answerText(words, round),
                                        .createdAt = kAt});
        }
        ReadPdf read;
        read.bytes = pdfOf(messages);
        QVERIFY(!read.bytes.isEmpty());
        read.file.open(QIODevice::ReadOnly);
        QPdfDocument &pdf = read.pdf;
        pdf.load(&read.file);
        QTRY_COMPARE(pdf.status(), QPdfDocument::Status::Ready);
        QVERIFY(pdf.pageCount() > 20);

        static const QRegularExpression word(QStringLiteral("w\\d{5}"));
        QList<QList<int>> pagesOf(words.count());
        for (int page = 0; page < pdf.pageCount(); ++page) {
            const QString text = pdf.getAllText(page).text();
            for (const QRegularExpressionMatch &match : word.globalMatch(text))
                pagesOf[match.captured().sliced(1).toInt()].append(page + 1);
        }
        QStringList wrong;
        for (int i = 0; i < words.count(); ++i) {
            if (pagesOf[i].size() != 1) {
                QStringList pages;
                for (const int page : std::as_const(pagesOf[i]))
                    pages.append(QString::number(page));
                wrong.append(QStringLiteral("w%1 on pages [%2]").arg(i, 5, 10, QChar(u'0')).arg(pages.join(u',')));
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 of %2 words: %3")
                                                 .arg(wrong.size())
                                                 .arg(words.count())
                                                 .arg(wrong.mid(0, 40).join(QStringLiteral("; ")))));
    }

    // A table of a few hundred rows runs over several pages: each page that
    // holds its rows has the header row's words before the first of them, and
    // each row is on exactly one page, in order, whichever piece of the table
    // (and whatever rows a page break cuts) it is in.
    void aLongTableIsHeadedOnEachPage_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("longest");  // words in a row's longest cell
        QTest::addColumn<bool>("ragged");  // rows that lack cells
        QTest::addColumn<int>("rows");
        QTest::newRow("short rows, 6 columns") << 6 << 1 << false << 300;
        QTest::newRow("cells of a few lines") << 4 << 40 << false << 300;
        QTest::newRow("rows that lack cells, 7 columns") << 7 << 3 << true << 300;
        for (const int rows : {48, 96, 144})
            QTest::addRow("cells of a few lines, a whole number of pieces (%d rows)", rows) << 4 << 40 << false << rows;
    }
    void aLongTableIsHeadedOnEachPage()
    {
        QFETCH(int, columns);
        QFETCH(int, longest);
        QFETCH(bool, ragged);
        QFETCH(int, rows);
        const int kRows = rows;
        Words words;
        QStringList header;
        for (int c = 0; c < columns; ++c)
            header.append(QStringLiteral("H%1").arg(QChar(u'A' + c)));
        QString text = words.next(150) + QStringLiteral("\n\n| ") + header.join(QStringLiteral(" | ")) +
                       QStringLiteral(" |\n|") + QStringLiteral(" --- |").repeated(columns) + u'\n';
        QList<int> firstWordOfRow;
        for (int r = 0; r < kRows; ++r) {
            firstWordOfRow.append(words.count());
            const int cells = ragged ? 1 + (r * 5) % columns : columns;
            QStringList row;
            for (int c = 0; c < cells; ++c)
                row.append(words.next(c == 1 ? 1 + (r * 13) % longest : 1));
            text += QStringLiteral("| ") + row.join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
        }
        const int bodyWords = words.count();
        text += QStringLiteral("\n") + words.next(30);
        const QList<ChatMessage> messages{
            ChatMessage{.id = "a", .role = MessageRole::assistant, .content = text, .createdAt = kAt}};

        ReadPdf read;
        read.bytes = pdfOf(messages);
        QVERIFY(!read.bytes.isEmpty());
        read.file.open(QIODevice::ReadOnly);
        read.pdf.load(&read.file);
        QTRY_COMPARE(read.pdf.status(), QPdfDocument::Status::Ready);
        QVERIFY(read.pdf.pageCount() >= 4);

        static const QRegularExpression word(QStringLiteral("w\\d{5}"));
        QList<QList<int>> pagesOf(words.count());
        QList<int> pagesWithRows;
        QStringList unheaded;
        for (int page = 0; page < read.pdf.pageCount(); ++page) {
            const QString pageText = read.pdf.getAllText(page).text();
            qsizetype firstRow = -1;
            for (const QRegularExpressionMatch &match : word.globalMatch(pageText)) {
                const int index = match.captured().sliced(1).toInt();
                pagesOf[index].append(page);
                if (firstRow < 0 && index >= firstWordOfRow.front() && index < bodyWords)
                    firstRow = match.capturedStart();
            }
            if (firstRow < 0)
                continue;
            pagesWithRows.append(page);
            for (const QString &name : std::as_const(header)) {
                const qsizetype at = pageText.indexOf(name);
                if (at < 0 || at > firstRow || pageText.indexOf(name, at + 1) >= 0)
                    unheaded.append(QStringLiteral("page %1: %2 at %3, its first row at %4")
                                        .arg(page + 1)
                                        .arg(name)
                                        .arg(at)
                                        .arg(firstRow));
            }
        }
        // The pages of the table follow one another, none left blank.
        QVERIFY(pagesWithRows.size() >= 3);
        QCOMPARE(pagesWithRows.back() - pagesWithRows.front() + 1, pagesWithRows.size());
        QVERIFY2(unheaded.isEmpty(), qPrintable(unheaded.mid(0, 20).join(QStringLiteral("; "))));
        int lastPage = 0;
        for (int i = 0; i < words.count(); ++i) {
            QVERIFY2(pagesOf[i].size() == 1,
                     qPrintable(QStringLiteral("w%1 is on %2 pages").arg(i).arg(pagesOf[i].size())));
            QVERIFY2(pagesOf[i].front() >= lastPage,
                     qPrintable(QStringLiteral("w%1 is before the page of the word before it").arg(i)));
            lastPage = pagesOf[i].front();
        }
    }

    // The paging of a table: wherever it starts on a page (the text above
    // it a code line longer each time) and however long it is, no page is
    // blank, each row is whole on one page, every word is there once, and a
    // page that a row starts has the header above it. The rows of a case
    // have their own heights: a line each, a few lines, or one taller than a
    // page among short ones.
    // A short table, one piece, across a page's end.
    void aShortTableIsPagedWhole_data()
    {
        addTableCaseColumns();
        for (int lead = 0; lead <= 62; ++lead)
            QTest::addRow("40 rows of a line, after %d lines", lead) << lead << 40 << 1 << -1;
    }
    void aShortTableIsPagedWhole() { checkPagedWhole(); }

    // Whole pieces, whose last rows end at every place on a page; long
    // tables; a row taller than a page.
    void aTableOfPiecesIsPagedWhole_data()
    {
        addTableCaseColumns();
        for (int lead = 0; lead <= 62; lead += 2)
            QTest::addRow("96 rows of a line, after %d lines", lead) << lead << 96 << 1 << -1;
        for (int lead = 0; lead <= 62; lead += 7)
            QTest::addRow("300 rows of a few lines, after %d lines", lead) << lead << 300 << 24 << -1;
        for (int lead = 0; lead <= 62; lead += 9) {
            QTest::addRow("a row taller than a page first, after %d lines", lead) << lead << 12 << 1 << 0;
            QTest::addRow("a row taller than a page among 60, after %d lines", lead) << lead << 60 << 1 << 30;
        }
    }
    void aTableOfPiecesIsPagedWhole() { checkPagedWhole(); }

    // A printer has pages of its own: their size, margins and resolution set
    // where the layout cuts them. On each of these, a table of 97 rows after
    // 0 to 36 paragraphs leaves no page blank, splits no row, has every word
    // once and the header above the first row of each page.
    void aTableIsPagedWholeOnAnyPage_data() { addPageSetups(); }

    void aTableIsPagedWholeOnAnyPage()
    {
        QFETCH(PageSetup, setup);
        QStringList faults;
        for (int lead = 0; lead <= 36; ++lead) {
            Words words;
            QString text;
            for (int i = 0; i < lead; ++i)
                text += words.next(4 + i % 5) + QStringLiteral("\n\n");
            const PagedTable table(words, 97, 1, -1);
            text += table.markdown + u'\n' + words.next(20);
            const QList<ChatMessage> messages{
                ChatMessage{.id = "a", .role = MessageRole::assistant, .content = text, .createdAt = kAt}};
            const QStringList pages = pageTexts(chainPdfOf(messages, 1, kHeading, setup));
            if (pages.size() < 2) {
                faults.append(QStringLiteral("after %1 paragraphs: %2 pages").arg(lead).arg(pages.size()));
                continue;
            }
            for (const QString &fault : table.faults(pages, words.count()))
                faults.append(QStringLiteral("after %1 paragraphs: %2").arg(lead).arg(fault));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 12).join(QStringLiteral("; "))));
    }

    // No page ends with a heading or a speaker line, at any page layout: a
    // heading (of three heights) above a table of 97 rows that starts
    // anywhere on its page, and
    // the headings and speaker lines of conversations of 24 exchanges, each
    // go on the page of what follows them. No page's text begins above its
    // top margin or ends below its bottom one (a paragraph after a table
    // pushed up over the page's top would be clipped there).
    void aHeadingAboveATableNeverEndsAPage_data() { addPageSetups(); }

    void aHeadingAboveATableNeverEndsAPage()
    {
        QFETCH(PageSetup, setup);
        const auto [top, bottom] = marginsInPoints(setup.layout);
        QStringList faults;
        // Headings of three heights, each at 37 places.
        for (int at = 0; at < 3 * 37; ++at) {
            const int lead = at % 37;
            Words words;
            QString text;
            for (int i = 0; i < lead; ++i)
                text += words.next(4 + i % 5) + QStringLiteral("\n\n");
            text += QString(1 + at / 37, u'#') + QStringLiteral(" Heading ") + words.next(2) + QStringLiteral("\n\n");
            const PagedTable table(words, 97, 1, -1);
            text += table.markdown + u'\n' + words.next(20);
            const QList<ChatMessage> messages{
                ChatMessage{.id = "a", .role = MessageRole::assistant, .content = text, .createdAt = kAt}};
            const QByteArray pdf = chainPdfOf(messages, 1, kHeading, setup);
            const QString where =
                QStringLiteral("a heading of level %1 after %2 paragraphs: ").arg(1 + at / 37).arg(lead);
            for (const QString &fault : pageEndFaults(pdf, top, bottom))
                faults.append(where + fault);
            for (const QString &fault : table.faults(pageTexts(pdf), words.count()))
                faults.append(where + fault);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 12).join(QStringLiteral("; "))));
    }

    void noPageEndsWithAHeadingOrASpeakerLine_data() { addPageSetups(); }

    void noPageEndsWithAHeadingOrASpeakerLine() { checkKeptLines(); }

    // The same at every layout of the grid (addLayoutGrid), over 30
    // conversations each: at Letter with 12.7 mm margins and 1200 dpi, and at
    // A5 with 6.35 mm and 600 dpi, a speaker line, and a heading above a
    // table, were left at a page's foot.
    void noPageOfAnyLayoutEndsWithAHeadingOrASpeakerLine_data() { addLayoutGrid(); }

    void noPageOfAnyLayoutEndsWithAHeadingOrASpeakerLine() { checkKeptLines(); }

    // No word of a table is broken over two lines where its column can be as
    // wide as it: each cell's words read back whole from the PDF's text, a
    // date, a year and the header's words among them, beside columns of long
    // text that would take the room.
    void aTablesWordsAreWhole()
    {
        const QStringList header{"Year", "Date", "Case", "Citation", "Held", "Court"};
        QList<QStringList> rows;
        QStringList expected = header;
        for (int r = 0; r < 300; ++r) {
            const QDate date = QDate(1950, 1, 1).addDays(r * 97);
            const QStringList row{QString::number(date.year()),
                                  date.toString(QStringLiteral("dd.MM.yyyy")),
                                  QStringLiteral("Appellant%1 versus the State of Maharashtra and others").arg(r),
                                  QStringLiteral("(%1) %2 SCC %3").arg(date.year()).arg(r % 12 + 1).arg(100 + r),
                                  QStringLiteral("The appeal is allowed and the order of the High Court set "
                                                 "aside, the matter remanded for a fresh hearing"),
                                  QStringLiteral("Supreme Court")};
            rows.append(row);
            for (const QString &cell : row)
                expected += cell.split(u' ', Qt::SkipEmptyParts);
        }
        const QStringList pages = pageTexts(tableMarkdown(header, rows));
        QVERIFY(pages.size() > 3);
        QSet<QString> read;
        for (const QString &page : pages) {
            for (const QString &word : page.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                read.insert(word);
        }
        QStringList broken;
        for (const QString &word : std::as_const(expected)) {
            if (!read.contains(word) && !broken.contains(word))
                broken.append(word);
        }
        QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("%1 words broken: %2")
                                                  .arg(broken.size())
                                                  .arg(broken.mid(0, 30).join(QStringLiteral(", ")))));
    }

    // A table of more columns than fit side by side goes on the pages in
    // groups of columns, each with the first column again, every column at
    // least as wide as its longest word: with long case names in the first
    // column, on each page layout, every cell's words read back whole, the
    // first column's in each group, every other cell's once.
    void aWideTablesWordsAreWhole_data() { addPageSetups(); }

    void aWideTablesWordsAreWhole()
    {
        QFETCH(PageSetup, setup);
        constexpr int kColumns = 64;
        constexpr int kRows = 40;
        QStringList header;
        for (int c = 1; c <= kColumns; ++c)
            header.append(QStringLiteral("C%1").arg(c, 2, 10, QChar(u'0')));
        QList<QStringList> rows;
        QStringList names;
        for (int r = 0; r < kRows; ++r) {
            const QString name =
                QStringLiteral("Chandrasekharan%1 versus Sivasubramaniam and the Commissioner of Excise").arg(r);
            names += name.split(u' ');
            QStringList row{name};
            for (int c = 1; c < kColumns; ++c)
                row.append(QStringLiteral("r%1c%2").arg(r).arg(c));
            rows.append(row);
        }
        const QList<ChatMessage> messages{ChatMessage{
            .id = "a", .role = MessageRole::assistant, .content = tableMarkdown(header, rows), .createdAt = kAt}};
        const QStringList pages = pageTexts(chainPdfOf(messages, 1, kHeading, setup));
        QVERIFY(!pages.isEmpty());
        QHash<QString, int> read;
        for (const QString &page : pages) {
            for (const QString &word : page.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                ++read[word];
        }
        QStringList faults;
        for (const QString &name : std::as_const(names)) {
            if (read.value(name) < 1 && !faults.contains(name))
                faults.append(name);
        }
        int cells = 0;
        for (int r = 0; r < kRows; ++r) {
            for (int c = 1; c < kColumns; ++c) {
                const QString cell = QStringLiteral("r%1c%2").arg(r).arg(c);
                ++cells;
                if (read.value(cell) != 1)
                    faults.append(QStringLiteral("%1 (%2 times)").arg(cell).arg(read.value(cell)));
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 of %2 cells or names not whole: %3")
                                                  .arg(faults.size())
                                                  .arg(cells)
                                                  .arg(faults.mid(0, 30).join(QStringLiteral(", ")))));
    }

    // A long conversation is exported as a chain of documents, a slice of
    // messages each, each going on where the one before ends: its pages are
    // those of one document the same slices are appended to, the same text on each,
    // wherever a slice ends: after a table (a short one, or one that runs
    // over pages), after a speaker line with nothing under it, at any place
    // on a page; and however each document's layout went, step by step.
    void aChainOfDocumentsIsOneDocument_data()
    {
        QTest::addColumn<int>("slice");    // messages a document
        QTest::addColumn<int>("rounds");   // questions, each with its answer
        QTest::addColumn<int>("answers");  // Answers
        QTest::addColumn<int>("rows");     // the most rows of an answer's table
        for (const int slice : {1, 2, 3, 5, 8}) {
            QTest::addRow("short tables, %d messages a document", slice) << slice << 24 << int(Answers::tables) << 8;
            QTest::addRow("tables over pages, %d messages a document", slice)
                << slice << 24 << int(Answers::tables) << 90;
        }
        // Each document then ends with a speaker line alone, some of them at
        // a page's foot, where it goes to the next page with what follows.
        QTest::newRow("empty answers, 2 messages a document") << 2 << 80 << int(Answers::empty) << 0;
        // Laid out change by change, one of these documents left a line a
        // fraction of a pixel over a page's end, which one document did not.
        QTest::newRow("answers of every kind of block, 50 messages a document")
            << 50 << 150 << int(Answers::everyBlock) << 8;
    }

    void aChainOfDocumentsIsOneDocument()
    {
        QFETCH(int, slice);
        QFETCH(int, rounds);
        QFETCH(int, answers);
        QFETCH(int, rows);
        Words words;
        QList<ChatMessage> messages;
        const QStringList header{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        for (int round = 0; round < rounds; ++round) {
            messages.append(ChatMessage{.id = QStringLiteral("q%1").arg(round),
                                        .role = MessageRole::user,
                                        .content = words.next(8 + round * 11 % 60),
                                        .createdAt = kAt});
            QList<QStringList> cells;
            for (int r = 0; r < 2 + round * 13 % (std::max(rows, 2) - 1); ++r)
                cells.append({words.next(1), words.next(1 + (round + r) % 9), words.next(2)});
            QString answer;
            switch (Answers(answers)) {
                case Answers::tables:
                    // Each ends with its table, but every seventh is empty.
                    if (round % 7 != 6)
                        answer =
                            words.next(20 + round * 17 % 90) + QStringLiteral("\n\n") + tableMarkdown(header, cells);
                    break;
                case Answers::empty:
                    break;
                case Answers::everyBlock:
                    answer = QStringLiteral("## ") + words.next(3) + QStringLiteral("\n\n") +
                             words.next(30 + round % 50) + QStringLiteral("\n\n- ") + words.next(6) +
                             QStringLiteral("\n- ") + words.next(9) + QStringLiteral("\n\n") +
                             tableMarkdown(header, cells) + QStringLiteral("\n> ") + words.next(20);
                    break;
            }
            messages.append(ChatMessage{.id = QStringLiteral("a%1").arg(round),
                                        .role = MessageRole::assistant,
                                        .content = answer,
                                        .createdAt = kAt});
        }
        const QStringList whole = pageTexts(pdfOf(messages, slice));
        QVERIFY(whole.size() > 4);
        const QStringList chained = pageTexts(chainPdfOf(messages, slice));
        QCOMPARE(chained.size(), whole.size());
        for (qsizetype page = 0; page < whole.size(); ++page)
            QVERIFY2(chained.at(page) == whole.at(page), qPrintable(QStringLiteral("page %1:\n%2\nin one document:\n%3")
                                                                        .arg(page + 1)
                                                                        .arg(chained.at(page), whole.at(page))));
    }

    // Laid out change by change, a document of a chain can be left with a
    // line a fraction of a pixel over its page's end (its text then on two
    // pages) where one document of the conversation has it on the next page:
    // found in this conversation of 600 messages, 200 a document. Each
    // document is laid out whole again once complete.
    void aChainOfDocumentsIsLaidOutWhole()
    {
        const QDateTime start(QDate(2025, 3, 14), QTime(10, 0));
        const exportdoc::Heading heading{.title = "Dump", .matter = "Rao v. Iyer", .exportedAt = start};
        int next = 0;
        const auto words = [&next](int count) {
            QStringList text;
            for (int i = 0; i < count; ++i)
                text.append(QStringLiteral("w%1").arg(next++, 6, 10, QChar(u'0')));
            return text.join(u' ');
        };
        QList<ChatMessage> messages;
        for (int i = 0; i < 600; ++i) {
            const bool user = i % 2 == 0;
            QString text;
            if (user) {
                text = words(5 + i % 40);
            } else {
                // The words numbered from the end of the answer up.
                const QString quote = words(20);
                QString table = QStringLiteral("| H0 | H1 | H2 |\n| --- | --- | --- |\n");
                for (int r = 0; r < 2 + i % 7; ++r) {
                    for (int c = 0; c < 3; ++c)
                        table += QStringLiteral("| ") + words(1 + (r * 7 + c * 3) % 9) + u' ';
                    table += QStringLiteral("|\n");
                }
                const QString second = words(9);
                const QString first = words(6);
                const QString paragraph = words(30 + i % 50);
                const QString title = words(3);
                text = QStringLiteral("## ") + title + QStringLiteral("\n\n") + paragraph + QStringLiteral("\n\n- ") +
                       first + QStringLiteral("\n- ") + second + QStringLiteral("\n\n") + table +
                       QStringLiteral("\n> ") + quote;
            }
            messages.append(ChatMessage{.id = QStringLiteral("m%1").arg(i),
                                        .role = user ? MessageRole::user : MessageRole::assistant,
                                        .content = text,
                                        .createdAt = start.addSecs(30 * i)});
        }
        const QStringList whole = pageTexts(pdfOf(messages, 200, heading));
        const QStringList chained = pageTexts(chainPdfOf(messages, 200, heading));
        QCOMPARE(chained.size(), whole.size());
        for (qsizetype page = 0; page < whole.size(); ++page)
            QVERIFY2(chained.at(page) == whole.at(page), qPrintable(QStringLiteral("page %1 differs").arg(page + 1)));
    }

    // A table of more columns than the page holds side by side still has
    // every column on the pages: each header's and each cell's text is
    // there, and each cell's text once.
    void everyColumnOfAWideTableIsOnThePages_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::newRow("64 columns, 12 rows") << 64 << 12;
        QTest::newRow("64 columns, 120 rows") << 64 << 120;
        QTest::newRow("20 columns, 30 rows") << 20 << 30;
    }

    void everyColumnOfAWideTableIsOnThePages()
    {
        QFETCH(int, columns);
        QFETCH(int, rows);
        QStringList header;
        for (int c = 1; c <= columns; ++c)
            header.append(QStringLiteral("C%1").arg(c, 2, 10, QChar(u'0')));
        Words words;
        QList<QStringList> cells;
        for (int r = 0; r < rows; ++r) {
            QStringList row;
            // Cells of a few words: QtPdf reads a page of columns of single
            // words as text written downwards.
            for (int c = 0; c < columns; ++c)
                row.append(words.next(c == 0 ? 3 : 2));
            cells.append(row);
        }
        const QStringList pages = pageTexts(tableMarkdown(header, cells));
        QVERIFY(!pages.isEmpty());
        const QString all = pages.join(u'\n');
        QStringList missing;
        for (const QString &name : std::as_const(header)) {
            if (!all.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(name))))
                missing.append(name);
        }
        // The first column's cells are in each group of columns, the others'
        // once.
        QList<int> found(words.count(), 0);
        for (const QRegularExpressionMatch &match : kWord.globalMatch(all))
            ++found[match.captured().sliced(1).toInt()];
        const int rowWords = 3 + 2 * (columns - 1);
        for (int i = 0; i < words.count(); ++i) {
            if (i % rowWords < 3 ? found.at(i) < 1 : found.at(i) != 1)
                missing.append(QStringLiteral("w%1 (%2 times)").arg(i, 5, 10, QChar(u'0')).arg(found.at(i)));
        }
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("%1 missing: %2")
                                                   .arg(missing.size())
                                                   .arg(missing.mid(0, 30).join(QStringLiteral(", ")))));
    }

private:
    static void addTableCaseColumns()
    {
        QTest::addColumn<int>("lead");  // code lines above the table
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("longest");  // words in the longest cell of a row
        QTest::addColumn<int>("tall");     // the row taller than a page, or -1
    }

    // The headings and speaker lines of 30 conversations of 24 exchanges on
    // the pages of the row's setup: none ends a page.
    static void checkKeptLines()
    {
        QFETCH(PageSetup, setup);
        const auto [top, bottom] = marginsInPoints(setup.layout);
        QStringList faults;
        for (quint32 seed = 1; seed <= 30; ++seed) {
            Words words;
            const QList<ChatMessage> messages = headedConversation(seed, 24, words);
            for (const QString &fault : pageEndFaults(chainPdfOf(messages, 8, kHeading, setup), top, bottom))
                faults.append(QStringLiteral("conversation %1: %2").arg(seed).arg(fault));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 12).join(QStringLiteral("; "))));
    }

    // The case of the current row of addTableCaseColumns()'s data: its PDF read back.

    void checkPagedWhole()
    {
        QFETCH(int, lead);
        QFETCH(int, rows);
        QFETCH(int, longest);
        QFETCH(int, tall);
        Words words;
        QString text;
        if (lead > 0) {
            text = QStringLiteral("```\n");
            // Lines of several words: QtPdf reads a column of one word a
            // line as text written downwards.
            for (int i = 0; i < lead; ++i)
                text += words.next(6) + u'\n';
            text += QStringLiteral("```\n\n");
        }
        const PagedTable table(words, rows, longest, tall);
        text += table.markdown + u'\n' + words.next(20);
        const QStringList pages = pageTexts(text);
        QVERIFY(pages.size() >= 2);
        const QStringList faults = table.faults(pages, words.count());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 12).join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(ExportPdfTest)
#include "tst_exportpdf.moc"
