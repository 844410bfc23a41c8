/*
 * Checks the rules that turn a skill catalogue into what the user sees: the symbol of a row, the
 * prompt a skill starts with, which skill opens the issue report, and the flat list of captions
 * and skills. These are plain functions of their input, so no server or store object is needed;
 * cards are built by hand or taken from the store's sample catalogue. The last test builds rows
 * under a translator that marks each text, to show which strings are translated and which stay
 * English for matching.
 */
#include "oviastore.h"
#include "skillrules.h"

#include <QCoreApplication>
#include <QTest>
#include <QTranslator>

namespace {

// Marks every text of the side assistant's store as translated: "[t]" before it.
class MarkingTranslator : public QTranslator {
public:
    // A QTranslator with no file loaded reports itself empty, and installTranslator() returns
    // false for an empty one, which would fail the QVERIFY in rowsTranslateTheirNames.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char * = nullptr, int = -1) const override
    {
        // A null string means "no translation here", so Qt falls back to the source text for every
        // other context.
        if (qstrcmp(context, "OviaStore") != 0)
            return {};
        return QStringLiteral("[t]") + QString::fromUtf8(source);
    }
};

}  // namespace

namespace {

// Only the title is required; an argument left out stays absent, which the rules can tell from an
// empty string. The id is the same for every card, as no test using this function looks at it.
SkillCard skill(const QString &title, std::optional<QString> helper = std::nullopt,
                std::optional<QString> prompt = std::nullopt, bool clickable = true)
{
    SkillCard card;
    card.id = 7;
    card.title = title;
    card.helperText = std::move(helper);
    card.promptTemplate = std::move(prompt);
    card.isClickable = clickable;
    return card;
}

}  // namespace

class SkillRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowSymbol_data()
    {
        QTest::addColumn<QVariant>("icon");  // a string, or invalid for none
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("symbol");
        // The category alone would give "magnifyingglass", as the "no digit, no match" row shows,
        // so this symbol can only come from the icon.
        QTest::newRow("icon wins") << QVariant("BarChart3") << "Legal Research" << "chart.bar";
        QTest::newRow("Gavel") << QVariant("Gavel") << "Anything" << "hammer";
        QTest::newRow("flag") << QVariant("flag") << "Help & Support" << "flag";
        QTest::newRow("Flag") << QVariant("Flag") << "Help & Support" << "flag";
        QTest::newRow("case matters for icons") << QVariant("barchart3") << "Financial & Forensic" << "chart.bar";
        QTest::newRow("no digit, no match") << QVariant("BarChart") << "Legal Research" << "magnifyingglass";
        // An icon that is present but empty is treated like an absent one, and the category
        // decides.
        QTest::newRow("empty icon") << QVariant("") << "Help & Support" << "questionmark.circle";
        QTest::newRow("no icon") << QVariant() << "Court & Litigation" << "hammer";
        // Category names must match exactly. "legal research" is not found, and with no icon
        // either the result is the last resort, "sparkles".
        QTest::newRow("case matters for categories") << QVariant() << "legal research" << "sparkles";
        QTest::newRow("unknown both") << QVariant("Rocket") << "Miscellany" << "sparkles";
        QTest::newRow("every category")
            << QVariant() << "Due Diligence & Compliance" << "checkmark.shield";
        QTest::newRow("output") << QVariant() << "Output & Formats" << "square.and.arrow.up";
    }
    void rowSymbol()
    {
        QFETCH(QVariant, icon);
        QFETCH(QString, category);
        QFETCH(QString, symbol);
        SkillCard card = skill(QStringLiteral("x"));
        // An invalid QVariant leaves the icon unset, while QVariant("") sets it to an empty
        // string; the two rows need different cards.
        if (icon.isValid())
            card.icon = icon.toString();
        QCOMPARE(skills::rowSymbol(card, category), symbol);
    }

    void prompt_data()
    {
        QTest::addColumn<QVariant>("helper");
        QTest::addColumn<QVariant>("templateText");
        QTest::addColumn<QString>("expected");
        QTest::newRow("template first") << QVariant("Help text") << QVariant("Find me ") << "Find me ";
        // Only a template of length zero is passed over. Two spaces are used as they stand,
        // without trimming, even though a helper text exists.
        QTest::newRow("blank template counts") << QVariant("Help text") << QVariant("  ") << "  ";
        QTest::newRow("empty template: helper") << QVariant("Summarise the file") << QVariant("")
                                                << "Summarise the file";
        QTest::newRow("no template: helper") << QVariant("Summarise the file") << QVariant()
                                             << "Summarise the file";
        // With nothing usable in either field, the prompt is made from the card's title, here
        // "Draft a notice".
        QTest::newRow("neither: fallback") << QVariant("") << QVariant("") << "Help me with Draft a notice.";
        QTest::newRow("absent: fallback") << QVariant() << QVariant() << "Help me with Draft a notice.";
    }
    void prompt()
    {
        QFETCH(QVariant, helper);
        QFETCH(QVariant, templateText);
        QFETCH(QString, expected);
        // A valid but empty variant becomes an optional holding an empty string, and an invalid
        // one becomes std::nullopt, so both kinds of "nothing" reach promptFor().
        const SkillCard card =
            skill(QStringLiteral("Draft a notice"),
                  helper.isValid() ? std::optional(helper.toString()) : std::nullopt,
                  templateText.isValid() ? std::optional(templateText.toString()) : std::nullopt);
        QCOMPARE(skills::promptFor(card), expected);
    }

    // The report skill is known by its exact title and must be clickable. A small "i" or a
    // trailing space is enough to make it an ordinary skill, so renaming it in the catalogue would
    // cut off the report form.
    void reportSkill()
    {
        QVERIFY(skills::isReportSkill(skill(QStringLiteral("Report an Issue"))));
        QVERIFY(!skills::isReportSkill(skill(QStringLiteral("Report an Issue"), {}, {}, false)));
        QVERIFY(!skills::isReportSkill(skill(QStringLiteral("Report an issue"))));
        QVERIFY(!skills::isReportSkill(skill(QStringLiteral("Report an Issue "))));
    }

    // Captions in capitals before their skills; only the first has no space above.
    void rows()
    {
        const QList<SkillListRow> rows = SkillListRow::rowsFor(OviaStore::sampleCatalog());
        QStringList shape;
        // Packs each row into one string so a single comparison covers order and kind: "^" marks
        // the first caption and "!" the report skill, as in "skill.43!".
        for (const SkillListRow &row : rows)
            shape.append(row.isCaption ? (row.isFirstCaption ? QStringLiteral("^") : QString()) + row.caption
                                       : row.identifier + (row.isReport ? QStringLiteral("!") : QString()));
        QCOMPARE(shape, (QStringList{"^HELP & SUPPORT", "skill.43!", "COURT & LITIGATION", "skill.8", "skill.9",
                                     "LEGAL RESEARCH", "skill.1"}));
        // Indexes count captions too: rows 0 and 2 are captions, so row 1 is skill 43 and row 3 is
        // skill 8.
        QCOMPARE(rows[1].symbol, QStringLiteral("flag"));
        QCOMPARE(rows[3].symbol, QStringLiteral("hammer"));
        QCOMPARE(rows[4].helperText,
                 QStringLiteral("Describe your situation and Corvanta will draft the application"));

        // A category without skills is only its caption.
        const QList<SkillListRow> bare = SkillListRow::rowsFor({SkillCategory{QStringLiteral("Empty"), {}}});
        QCOMPARE(bare.size(), 1);
        QVERIFY(bare[0].isCaption);
    }

    // Under a translation the rows show the catalogue's translated names, while
    // the report skill is still found by its English title and each category
    // keeps its symbol.
    void rowsTranslateTheirNames()
    {
        MarkingTranslator translator;
        QVERIFY(QCoreApplication::installTranslator(&translator));
        // Fetched with the translator already installed, yet its title is still English below.
        // Translation thus happens in rowsFor(), and matching can rely on the catalogue's own
        // names.
        const QList<SkillCategory> catalog = OviaStore::sampleCatalog();
        const QList<SkillListRow> rows = SkillListRow::rowsFor(catalog);
        // The rows already hold their final text, so the translator can go before the checks, any
        // of which may return early.
        QCoreApplication::removeTranslator(&translator);

        QCOMPARE(catalog[0].skills[0].title, QStringLiteral("Report an Issue"));
        // The capital T shows the order of steps: the name is translated first and put in capitals
        // afterwards.
        QCOMPARE(rows[0].caption, QStringLiteral("[T]HELP & SUPPORT"));
        QCOMPARE(rows[1].title, QStringLiteral("[t]Report an Issue"));
        QVERIFY(rows[1].isReport);
        QCOMPARE(rows[1].helperText, QStringLiteral("[t]Send a bug report straight to the Corvanta team"));
        QCOMPARE(rows[3].symbol, QStringLiteral("hammer"));
        QCOMPARE(rows[3].title, QStringLiteral("[t]Court Application"));
    }
};

// No GUI is needed, but the application object is: installTranslator() works on it.
QTEST_GUILESS_MAIN(SkillRulesTest)
#include "tst_skillrules.moc"
