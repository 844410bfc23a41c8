#pragma once

// The waveform's geometry: which sample each bar shows, how tall it is at a
// moment in time (with a small idle motion that sweeps across the row) and
// how opaque. `Waveform` hands them to WaveformVisualizer.qml.

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QVariant>

namespace waveform {

inline constexpr double kBarWidth = 2.5;
inline constexpr double kBarSpacing = 2.5;
inline constexpr double kMinBarHeight = 2.0;
inline constexpr double kIdleAmplitude = 0.6;

// The index into `sampleCount` samples shown by bar `bar` of `bars`; -1 when
// there are no samples. Bars spread evenly from the oldest to the newest.
int sampleIndex(int bar, int bars, qsizetype sampleCount);
// Bar `bar`'s height at time `t` (seconds): maxBarHeight x sample plus up to
// 0.6 of idle motion, never below 2.
double barHeight(double sample, double maxBarHeight, double t, int bar);
// 0.55 for the oldest bar rising to 0.95 for the newest; 0.95 for a single bar.
double barOpacity(int bar, int bars);
// Every bar's height at time t; a negative bar count draws nothing.
QList<double> barHeights(const QList<double> &samples, int bars, double maxBarHeight, double t);

}  // namespace waveform

class Waveform : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(double barWidth READ barWidth CONSTANT)
    Q_PROPERTY(double barSpacing READ barSpacing CONSTANT)

public:
    explicit Waveform(QObject *parent = nullptr) : QObject(parent) {}

    double barWidth() const { return waveform::kBarWidth; }
    double barSpacing() const { return waveform::kBarSpacing; }

    // `samples`: a list of numbers (anything else counts as no samples).
    // (A list of variants: the QML compiler of this Qt reads a returned QList<double> as a number.)
    Q_INVOKABLE QVariantList heights(const QVariant &samples, int bars, double maxBarHeight, double t) const;
    Q_INVOKABLE double opacity(int bar, int bars) const { return waveform::barOpacity(bar, bars); }
};
