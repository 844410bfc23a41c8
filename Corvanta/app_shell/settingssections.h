#pragma once

// The settings window's sections.
//
//   SettingsSection        the five sections, in sidebar order; a section's
//                          identity is its raw value ("profile" …)
//   initialSettingsSection the first section: CORVANTA_SETTINGS_TAB when it is
//                          exactly "appearance", "voice", "notifications" or
//                          "about"; profile otherwise

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <optional>

namespace SettingsSection {
Q_NAMESPACE
QML_ELEMENT

enum class Section { Profile, Appearance, Voice, Notifications, About };
Q_ENUM_NS(Section)

// Every section, in sidebar order.
QList<Section> allCases();
QString rawValue(Section section);
// Exactly one of the five raw values (case-sensitive, nothing trimmed).
std::optional<Section> fromRawValue(const QString &raw);

QString rowText(Section section);  // the sidebar row
QString symbol(Section section);   // its icon
QString title(Section section);    // the page header
QString subtitle(Section section);

}  // namespace SettingsSection

// One row of the settings window's sidebar.
struct SettingsSectionRow {
    Q_GADGET
    QML_VALUE_TYPE(settingsSectionRow)
    Q_PROPERTY(QString raw MEMBER raw FINAL)  // the section's raw value ("profile" …)
    Q_PROPERTY(QString text MEMBER text FINAL)
    Q_PROPERTY(QString symbol MEMBER symbol FINAL)
public:
    QString raw{};
    QString text{};
    QString symbol{};
    bool operator==(const SettingsSectionRow &) const = default;
};

// From the process environment, read at each call.
SettingsSection::Section initialSettingsSection();
