#pragma once

// Settings files in JSON through QSettings, so that types survive a round trip
// (a Boolean stays a Boolean, 0.5 stays a number, "false" stays text).
//
//   the standard domain  $XDG_CONFIG_HOME/corvanta/settings.json
//   the suite            $XDG_CONFIG_HOME/corvanta/app.corvanta.desktop.json
//
// Keys are flat and dotted ("voice.speed", "chat.verifierEnabled", "APIBaseURL").
// A fresh QSettings reads the file as it is now. This is the file format only:
// the app reads and writes the user's settings through Preferences
// (preferences.h), which owns every key of the standard file, and AppConfig
// reads the deployment keys of both files.
//
// A file that is there but cannot be read as a JSON object (cut short, not JSON,
// an array) is never written over: the user's text in it, their APIBaseURL among
// it, would be lost. open() then hands out settings kept in a scratch file of
// this run instead, so the app runs on defaults and remembers changes until it
// quits; the file is named once in the log and in unreadableFiles().

#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>

namespace JsonSettings {

QSettings::Format format();  // registered once, on first use

QString standardPath();
QString suitePath();

std::unique_ptr<QSettings> open(const QString &path);
// The settings files found unreadable in this run that still are, in the order
// they were found.
QStringList unreadableFiles();
std::unique_ptr<QSettings> standard();
std::unique_ptr<QSettings> suite();

}  // namespace JsonSettings
