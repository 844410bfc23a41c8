#include "toolcatalog.h"

#include <QHash>

namespace ToolCatalog {

namespace {

struct Phrasing {
    const char *start;
    const char *end;
    const char *failed;
};

const QHash<QString, Phrasing> &phrasings()
{
    static const QHash<QString, Phrasing> table = [] {
        static constexpr std::pair<const char *, Phrasing> rows[] = {
            {"unified_judgment_search",
             {"Searching court judgments", "Found court judgments", "Court judgment search failed"}},
            {"get_judgment_details",
             {"Retrieving judgment details", "Loaded judgment details", "Failed to load judgment"}},
            {"get_judgment_paragraphs",
             {"Reading judgment paragraphs", "Loaded judgment paragraphs", "Failed to load paragraphs"}},
            {"get_judgment_full_text",
             {"Loading full judgment text", "Full judgment text loaded", "Failed to load judgment text"}},
            {"semantic_search_central_acts",
             {"Searching statutes by meaning", "Found relevant statutes", "Statute search failed"}},
            {"get_act_details", {"Retrieving act details", "Loaded act details", "Failed to load act details"}},
            {"get_act_sections", {"Reading act sections", "Loaded act sections", "Failed to load act sections"}},
            {"search_constitutional_articles",
             {"Searching constitutional provisions", "Found constitutional articles", "Constitutional search failed"}},
            {"trigger_deep_research", {"Starting deep research", "Deep research initiated", "Deep research failed"}},
            {"get_base_research", {"Loading research results", "Research results loaded", "Failed to load research"}},
            {"get_extended_research",
             {"Loading extended research", "Extended research loaded", "Failed to load extended research"}},
            {"trigger_scholar_search",
             {"Starting academic search", "Academic search initiated", "Academic search failed"}},
            {"get_scholar_research",
             {"Loading scholar research", "Scholar research loaded", "Failed to load scholar research"}},
            {"get_final_analysis", {"Loading final analysis", "Final analysis loaded", "Failed to load analysis"}},
            {"trigger_case_research",
             {"Researching case law", "Case law research complete", "Case law research failed"}},
            {"trigger_opinion_draft", {"Drafting legal opinion", "Legal opinion drafted", "Opinion drafting failed"}},
            {"trigger_citation_table", {"Building citation table", "Citation table ready", "Citation table failed"}},
            {"trigger_slp_draft", {"Drafting the SLP", "SLP draft ready", "SLP drafting failed"}},
            {"get_user_document", {"Loading your document", "Document loaded", "Failed to load document"}},
            {"extract_document", {"Extracting document text", "Document text extracted", "Document extraction failed"}},
            {"list_session_documents", {"Checking session documents", "Documents listed", "Failed to list documents"}},
            {"list_user_documents", {"Checking your documents", "Documents listed", "Failed to list documents"}},
            {"present_as_artifact",
             {"Preparing document for download", "Document ready for download", "Document preparation failed"}},
            {"share_document", {"Sharing document", "Document shared", "Failed to share document"}},
            {"render_slp_docx", {"Assembling the SLP paper book", "SLP paper book assembled", "SLP assembly failed"}},
            {"read_judgment", {"Reading the judgment", "Judgment read", "Failed to read judgment"}},
            {"ask_clarifying_questions",
             {"Preparing clarifying questions", "Questions ready", "Failed to prepare questions"}},
            {"save_analysis", {"Saving analysis", "Analysis saved", "Failed to save analysis"}},
            {"list_analysis", {"Loading saved analyses", "Analyses listed", "Failed to list analyses"}},
            {"get_analysis", {"Loading saved analysis", "Analysis loaded", "Failed to load analysis"}},
            {"search_external_corpus", {"Searching case law", "Found case law", "Case law search failed"}},
            {"search_gazette_notifications",
             {"Searching gazette notifications", "Found gazette notifications", "Gazette search failed"}},
            {"get_gazette_notification",
             {"Loading gazette notification", "Gazette notification loaded", "Failed to load gazette"}},
            {"search_user_conversations",
             {"Searching past conversations", "Found past conversations", "Conversation search failed"}},
            {"recall_user_memory",
             {"Recalling your preferences", "Preferences loaded", "Failed to recall preferences"}},
            {"recall_trends", {"Checking research trends", "Trends loaded", "Failed to load trends"}},
            {"get_conversation_context",
             {"Loading conversation context", "Conversation context loaded", "Failed to load conversation context"}},
            {"suggest_matter_assignment", {"Suggesting matter", "Matter suggested", "Failed to suggest matter"}},
            {"fetch_web_page", {"Fetching web page", "Web page loaded", "Failed to fetch web page"}},
            {"search_web", {"Searching the web", "Web search complete", "Web search failed"}},
            {"ocr_scanned_pdf", {"Reading scanned document", "Document text extracted", "OCR extraction failed"}},
            {"parallel_ai_search", {"Searching legal databases", "Database search complete", "Database search failed"}},
        };
        QHash<QString, Phrasing> out;
        out.reserve(std::size(rows));
        for (const auto &[name, phrasing] : rows)
            out.insert(QString::fromLatin1(name), phrasing);
        return out;
    }();
    return table;
}

}  // namespace

QString baseToolName(const QString &rawName)
{
    // Pieces split at non-overlapping "__" from the left; empty ones dropped.
    const QList<QStringView> pieces = QStringView(rawName).split(u"__", Qt::SkipEmptyParts);
    return pieces.isEmpty() ? rawName : pieces.last().toString();
}

QString phrase(const QString &name, const QString &fallback, ToolStatus status)
{
    const auto it = phrasings().constFind(name);
    if (it == phrasings().constEnd())
        return fallback;
    switch (status) {
        case ToolStatus::running:
        case ToolStatus::background:
            return QString::fromLatin1(it->start);
        case ToolStatus::completed:
            return QString::fromLatin1(it->end);
        case ToolStatus::failed:
            return QString::fromLatin1(it->failed);
    }
    return fallback;
}

const QSet<QString> &longRunningTools()
{
    static const QSet<QString> tools{
        QStringLiteral("trigger_deep_research"), QStringLiteral("trigger_case_research"),
        QStringLiteral("trigger_opinion_draft"), QStringLiteral("trigger_citation_table"),
        QStringLiteral("trigger_slp_draft"),
    };
    return tools;
}

}  // namespace ToolCatalog
