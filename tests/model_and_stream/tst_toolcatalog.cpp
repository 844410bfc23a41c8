/*
 * Checks three lookups of ToolCatalog: cutting a raw tool name down to its base name, finding the
 * phrase for a name and status, and the set of long-running tools. The _data slots build tables,
 * and QtTest runs the slot of the same name once per row, so a new case usually needs just a new
 * row. The phrase rows pass the text FALLBACK and expect it back when the lookup finds nothing.
 * Reducing a name and looking it up are separate steps, so a caller with a prefixed name has to
 * reduce it first.
 */
#include "toolcatalog.h"

#include <QTest>

class ToolCatalogTest : public QObject {
    Q_OBJECT
private slots:
    void baseToolName_data();
    void baseToolName();
    void phrase_data();
    void phrase();
    void longRunningTools();
};

void ToolCatalogTest::baseToolName_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("base");
    QTest::newRow("plain") << "read_judgment"
                           << "read_judgment";
    QTest::newRow("one prefix") << "legal__unified_judgment_search"
                                << "unified_judgment_search";
    QTest::newRow("two prefixes") << "mcp__legal__trigger_deep_research"
                                  << "trigger_deep_research";
    // The leftmost "__" is taken as the separator, so the third underscore stays with the name.
    // With four underscores, as in the next row, two separators stand back to back and just "x" is
    // left.
    QTest::newRow("three underscores") << "mcp___read_judgment"
                                       << "_read_judgment";
    QTest::newRow("four underscores") << "mcp____x"
                                      << "x";
    QTest::newRow("trailing separator") << "search_web__"
                                        << "search_web";
    QTest::newRow("leading separator") << "__search_web"
                                       << "search_web";
    // No non-empty piece is left between the separators, so the raw name comes back whole instead
    // of an empty string.
    QTest::newRow("only separators") << "____"
                                     << "____";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("single underscores kept") << "a_b_c"
                                             << "a_b_c";
}

void ToolCatalogTest::baseToolName()
{
    QFETCH(QString, raw);
    QFETCH(QString, base);
    QCOMPARE(ToolCatalog::baseToolName(raw), base);
}

void ToolCatalogTest::phrase_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected");

    // The statuses travel through the table as plain ints and are cast back in phrase(), so the
    // enum needs no meta-type of its own.
    const int running = int(ToolStatus::running), completed = int(ToolStatus::completed),
              failed = int(ToolStatus::failed), background = int(ToolStatus::background);
    QTest::newRow("deep research background") << "trigger_deep_research" << background << "Starting deep research";
    QTest::newRow("deep research completed") << "trigger_deep_research" << completed << "Deep research initiated";
    QTest::newRow("deep research failed") << "trigger_deep_research" << failed << "Deep research failed";
    QTest::newRow("slp docx failed") << "render_slp_docx" << failed << "SLP assembly failed";
    QTest::newRow("judgment search running") << "unified_judgment_search" << running << "Searching court judgments";
    QTest::newRow("session documents end") << "list_session_documents" << completed << "Documents listed";
    QTest::newRow("user documents end") << "list_user_documents" << completed << "Documents listed";
    QTest::newRow("extract end") << "extract_document" << completed << "Document text extracted";
    QTest::newRow("ocr end") << "ocr_scanned_pdf" << completed << "Document text extracted";
    QTest::newRow("last row") << "parallel_ai_search" << failed << "Database search failed";
    QTest::newRow("scholar search running") << "trigger_scholar_search" << running << "Starting academic search";
    // Crossing the misses with all four statuses shows that the fallback does not depend on the
    // status.
    for (int status : {running, completed, failed, background}) {
        QTest::addRow("unknown tool, status %d", status) << "draft_affidavit" << status << "FALLBACK";
        QTest::addRow("empty name, status %d", status) << "" << status << "FALLBACK";
        // The lookup does not reduce a raw name.
        QTest::addRow("prefixed name, status %d", status) << "legal__read_judgment" << status << "FALLBACK";
        QTest::addRow("other case, status %d", status) << "Read_Judgment" << status << "FALLBACK";
    }
}

void ToolCatalogTest::phrase()
{
    QFETCH(QString, name);
    QFETCH(int, status);
    QFETCH(QString, expected);
    QCOMPARE(ToolCatalog::phrase(name, "FALLBACK", ToolStatus(status)), expected);
}

void ToolCatalogTest::longRunningTools()
{
    // The sets are compared without regard to order, but a tool added to or dropped from the
    // catalog's set fails here until this list follows.
    const QSet<QString> expected{"trigger_deep_research", "trigger_case_research", "trigger_opinion_draft",
                                 "trigger_citation_table", "trigger_slp_draft"};
    QCOMPARE(ToolCatalog::longRunningTools(), expected);
    // The trigger_ prefix alone does not make a tool long-running: this one has phrases but is not
    // in the set.
    QVERIFY(!ToolCatalog::longRunningTools().contains("trigger_scholar_search"));
    for (const QString &tool : expected)  // each also has its phrases
        QVERIFY(ToolCatalog::phrase(tool, "FALLBACK", ToolStatus::running) != u"FALLBACK");
}

QTEST_GUILESS_MAIN(ToolCatalogTest)
#include "tst_toolcatalog.moc"
