#pragma once

// Settings files in JSON through QSettings, so that types survive a round trip
// (a Boolean stays a Boolean, 0.5 stays a number, "false" stays text).
//
//   the standard domain  $XDG_CONFIG_HOME/corvanta/settings.json
//   the suite            $XDG_CONFIG_HOME/corvanta/app.corvanta.desktop.json
//
// Keys are flat and dotted ("voice.speed", "chat.verifierEnabled", "APIBaseURL").
// A fresh QSettings reads the file as it is now:
//
//     auto settings = JsonSettings::standard();
//     const double speed = settings->value("voice.speed", 0.0).toDouble();
//     settings->setValue("chat.verifierEnabled", true);

#include <QSettings>
#include <QString>

#include <memory>

namespace JsonSettings {

QSettings::Format format();  // registered once, on first use

QString standardPath();
QString suitePath();

std::unique_ptr<QSettings> open(const QString &path);
std::unique_ptr<QSettings> standard();
std::unique_ptr<QSettings> suite();

}  // namespace JsonSettings
