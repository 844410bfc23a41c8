#pragma once

// Answers with tags in them, and what a reader must read of each: the words
// of formatting pairs and code stay, the service's own sections go. Shared by
// the screen's blocks and every export's read-back, so each holds the same.

#include <QString>
#include <QStringList>
#include <QTest>

namespace tagsamples {

// Columns "answer", "shown" (phrases the reader reads) and "hidden" (words
// that must not show).
inline void addTaggedAnswers()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");

    QTest::newRow("a pair in the middle of a line")
        << "The accused is <u>not</u> liable under Section 138."
        << QStringList{"The accused is not liable under Section 138."} << QStringList{"<u>"};
    QTest::newRow("a footnote mark and bold") << "Held in 2019<sup>1</sup> and <b>affirmed</b>."
                                              << QStringList{u"Held in 2019¹ and affirmed."_qs} << QStringList{"<b>"};
    QTest::newRow("pairs at a line's start and end, nested, with attributes")
        << "<strong>Held:</strong> the complaint is <span class=\"x\">not <i>barred</i></span>\n\n"
           "The appeal is <EM>dismissed</EM>"
        << QStringList{"Held: the complaint is not barred", "The appeal is dismissed"}
        << QStringList{"<span", "<i>", "<EM>"};
    QTest::newRow("a pair in a list item, a quote, a heading and a table")
        << "## Section <u>138</u>\n\n- it is <b>not</b> a bar\n\n> <i>never</i> time-barred\n\n"
           "| Court | Held |\n| --- | --- |\n| <b>Supreme</b> Court | <u>not</u> liable |"
        << QStringList{"Section 138", "it is not a bar", "never time-barred", "Supreme Court", "not liable"}
        << QStringList{"<b>", "<u>", "<i>"};
    QTest::newRow("a thinking section before the answer and one in the middle")
        << "<thinking>\nWeigh s. 139 first.\n\nThen the limitation.\n</thinking>\n\nThe cheque was dishonoured.\n\n"
           "<thinking>recheck the date</thinking>\n\nNotice was served in time."
        << QStringList{"The cheque was dishonoured.", "Notice was served in time."}
        << QStringList{"Weigh", "limitation", "recheck", "thinking"};
    QTest::newRow("elements of HTML keep their words")
        << "<p>The accused is not liable.</p>\n\n<ul><li>Asha</li><li>Rao</li></ul>\n\n"
           "<table><tr><td>Sunil</td><td>Mehta</td></tr></table>\n\n<h2>Held</h2>\n\n"
           "<blockquote>Bail is the rule.</blockquote>\n\n<div>Costs</div> <center>follow.</center>\n\n"
           "<details><summary>Facts</summary>The cheque bounced.</details>"
        << QStringList{"The accused is not liable.",
                       "Asha",
                       "Rao",
                       "Sunil",
                       "Mehta",
                       "Held",
                       "Bail is the rule.",
                       "Costs follow.",
                       "Facts",
                       "The cheque bounced."}
        << QStringList{"<p>", "<li>", "<td>", "<h2>", "<div>", "<details>", "AshaRao", "SunilMehta"};
    QTest::newRow("a closing tag in code closes nothing")
        << "Use the <clause> element:\n\n```xml\n<clause>Text of clause</clause>\n```\n\nThen sign."
        << QStringList{"Use the", "element:", "Text of clause", "Then sign."} << QStringList{};
    QTest::newRow("code as CommonMark reads it")
        << "Before.\n\n~~~\n<party>in tildes</party>\n~~~\n\n    <party>indented</party>\n\n"
           "`<party>over\nlines</party>` after."
        << QStringList{"in tildes", "indented", "over", "lines", "after."} << QStringList{};
    QTest::newRow("XML in a code block and a code span")
        << "Tag the party as `<party>Asha</party>`:\n\n```xml\n<party>Asha</party>\n<b>kept</b>\n```"
        << QStringList{"<party>Asha</party>", "<b>kept</b>"} << QStringList{};
}

// Whether `text` holds `phrase` when whitespace is left out of both: a writer
// may break lines or split a phrase into several runs.
inline bool holds(const QString &text, const QString &phrase)
{
    const auto squeezed = [](QString s) {
        s.removeIf([](QChar c) { return c.isSpace(); });
        return s;
    };
    return squeezed(text).contains(squeezed(phrase));
}

// QVERIFY that `text`, read back from `where`, holds each shown phrase and no
// hidden word.
#define CHECK_TAGGED_TEXT(text, where)                                                               \
    do {                                                                                             \
        for (const QString &phrase : shown)                                                          \
            QVERIFY2(tagsamples::holds(text, phrase),                                                \
                     qPrintable(QStringLiteral("%1 lacks \"%2\" in: %3").arg(where, phrase, text))); \
        for (const QString &word : hidden)                                                           \
            QVERIFY2(!text.contains(word),                                                           \
                     qPrintable(QStringLiteral("%1 shows \"%2\" in: %3").arg(where, word, text)));   \
    } while (false)

}  // namespace tagsamples
