// The PDF's pages read back with QtPdf: every line of a long conversation is
// drawn, and is in the text, of exactly one page, wherever the page breaks
// fall (in paragraphs, lists, a table's cells, quotes and code); a long
// table's header row heads each of its pages.

#include "conversationdocument.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QRegularExpression>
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

// The PDF of the messages as the export makes it: A4 at 300 dots per inch,
// margins of 18 mm.
QByteArray pdfOf(const QList<ChatMessage> &messages)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 18, 18, 18),
                                         QPageLayout::Millimeter));
        const exportdoc::Heading heading{.title = "Pages", .matter = std::nullopt, .exportedAt = kAt};
        QTextDocument document;
        exportdoc::prepare(document, heading);
        exportdoc::setPages(document, writer);
        QTextCursor cursor(&document);
        exportdoc::appendHeading(cursor, heading);
        exportdoc::appendMessages(cursor, std::span<const ChatMessage>(messages.constData(), messages.size()));
        if (!exportdoc::paint(document, writer, {}))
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

}  // namespace

class ExportPdfTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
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
};

QTEST_MAIN(ExportPdfTest)
#include "tst_exportpdf.moc"
