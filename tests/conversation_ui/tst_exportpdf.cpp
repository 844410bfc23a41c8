// The PDF's pages read back with QtPdf: every line of a long conversation is
// drawn, and is in the text, of exactly one page, wherever the page breaks
// fall (in paragraphs, lists, a table's cells, quotes and code).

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
        QByteArray bytes = pdfOf(messages);
        QVERIFY(!bytes.isEmpty());
        QBuffer file(&bytes);
        file.open(QIODevice::ReadOnly);
        QPdfDocument pdf;
        pdf.load(&file);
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
};

QTEST_MAIN(ExportPdfTest)
#include "tst_exportpdf.moc"
