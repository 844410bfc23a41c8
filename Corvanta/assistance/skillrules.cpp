#include "skillrules.h"

#include <QHash>

namespace skills {

std::optional<QString> symbolForSkillIcon(const std::optional<QString> &icon)
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("AlertTriangle"), QStringLiteral("exclamationmark.triangle")},
        {QStringLiteral("BarChart3"), QStringLiteral("chart.bar")},
        {QStringLiteral("BookOpen"), QStringLiteral("book")},
        {QStringLiteral("Briefcase"), QStringLiteral("briefcase")},
        {QStringLiteral("Building"), QStringLiteral("building.2")},
        {QStringLiteral("ClipboardList"), QStringLiteral("list.clipboard")},
        {QStringLiteral("Clock"), QStringLiteral("clock")},
        {QStringLiteral("Coins"), QStringLiteral("indianrupeesign.circle")},
        {QStringLiteral("Download"), QStringLiteral("arrow.down.circle")},
        {QStringLiteral("FileCheck"), QStringLiteral("doc.badge.checkmark")},
        {QStringLiteral("FileDown"), QStringLiteral("arrow.down.doc")},
        {QStringLiteral("FileSearch"), QStringLiteral("doc.text.magnifyingglass")},
        {QStringLiteral("FileSignature"), QStringLiteral("signature")},
        {QStringLiteral("FileText"), QStringLiteral("doc.text")},
        {QStringLiteral("Gavel"), QStringLiteral("hammer")},
        {QStringLiteral("GitCompare"), QStringLiteral("arrow.triangle.swap")},
        {QStringLiteral("Handshake"), QStringLiteral("hand.raised.fingers.spread")},
        {QStringLiteral("Home"), QStringLiteral("house")},
        {QStringLiteral("Landmark"), QStringLiteral("building.columns")},
        {QStringLiteral("Languages"), QStringLiteral("character.bubble")},
        {QStringLiteral("Lock"), QStringLiteral("lock")},
        {QStringLiteral("Receipt"), QStringLiteral("doc.plaintext")},
        {QStringLiteral("Scale"), QStringLiteral("scalemass")},
        {QStringLiteral("Search"), QStringLiteral("magnifyingglass")},
        {QStringLiteral("SearchCheck"), QStringLiteral("checkmark.circle")},
        {QStringLiteral("Send"), QStringLiteral("paperplane")},
        {QStringLiteral("Shield"), QStringLiteral("shield")},
        {QStringLiteral("ShieldCheck"), QStringLiteral("checkmark.shield")},
        {QStringLiteral("Stamp"), QStringLiteral("seal")},
        {QStringLiteral("Upload"), QStringLiteral("arrow.up.circle")},
        {QStringLiteral("Users"), QStringLiteral("person.2")},
        {QStringLiteral("Zap"), QStringLiteral("bolt")},
        {QStringLiteral("flag"), QStringLiteral("flag")},
        {QStringLiteral("Flag"), QStringLiteral("flag")},
    };
    if (!icon)
        return std::nullopt;
    const auto found = table.constFind(*icon);
    if (found == table.cend())
        return std::nullopt;
    return *found;
}

QString symbolForCategory(const QString &category)
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("Court & Litigation"), QStringLiteral("hammer")},
        {QStringLiteral("Document Analysis"), QStringLiteral("doc.text.magnifyingglass")},
        {QStringLiteral("Document Management"), QStringLiteral("folder")},
        {QStringLiteral("Drafting & Agreements"), QStringLiteral("pencil.and.outline")},
        {QStringLiteral("Due Diligence & Compliance"), QStringLiteral("checkmark.shield")},
        {QStringLiteral("Financial & Forensic"), QStringLiteral("chart.bar")},
        {QStringLiteral("Help & Support"), QStringLiteral("questionmark.circle")},
        {QStringLiteral("Legal Research"), QStringLiteral("magnifyingglass")},
        {QStringLiteral("Output & Formats"), QStringLiteral("square.and.arrow.up")},
    };
    return table.value(category, QStringLiteral("sparkles"));
}

QString rowSymbol(const SkillCard &skill, const QString &categoryName)
{
    return symbolForSkillIcon(skill.icon).value_or(symbolForCategory(categoryName));
}

bool isReportSkill(const SkillCard &skill)
{
    return skill.isClickable && skill.title == kReportSkillTitle;
}

QString promptFor(const SkillCard &skill)
{
    if (skill.promptTemplate && !skill.promptTemplate->isEmpty())
        return *skill.promptTemplate;
    if (skill.helperText && !skill.helperText->isEmpty())
        return *skill.helperText;
    return kFallbackPromptStart + skill.title + QLatin1Char('.');
}

}  // namespace skills
