#pragma once

// The skills list's rules: which symbol a skill shows, which skill files a
// report, and which prompt a click loads.

#include "records.h"

#include <QString>

#include <optional>

namespace skills {

// Marked for translation: the skills list shows it translated, but it stays
// English here since the report skill is known by it.
inline const QString kReportSkillTitle = QString::fromUtf8(QT_TRANSLATE_NOOP("OviaStore", "Report an Issue"));
inline const QString kFallbackPromptStart = QStringLiteral("Help me with ");

// The symbol of a skill's own icon name (exact, case-sensitive), or none.
std::optional<QString> symbolForSkillIcon(const std::optional<QString> &icon);
// The symbol of a category name (exact, case-sensitive); "sparkles" otherwise.
QString symbolForCategory(const QString &category);
// The skill's own symbol, else its category's: every row has one.
QString rowSymbol(const SkillCard &skill, const QString &categoryName);

// A clickable skill titled exactly "Report an Issue".
bool isReportSkill(const SkillCard &skill);
// The prompt a click on a (non-report) skill loads: the template, else the
// helper text, else "Help me with <title>." (nothing is trimmed).
QString promptFor(const SkillCard &skill);

}  // namespace skills
