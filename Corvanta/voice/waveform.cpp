/*
 * Turns a list of level samples into bar heights and opacities for drawing. Waveform::heights()
 * unpacks the QML value into doubles, and barHeights() then picks a sample for each bar and adds
 * the idle motion for time t. Nothing is kept between calls, so the caller animates by passing a
 * new t.
 */
#include "waveform.h"

#include <QJSValue>
#include <QSequentialIterable>

#include <algorithm>
#include <cmath>

namespace waveform {

int sampleIndex(int bar, int bars, qsizetype sampleCount)
{
    if (sampleCount <= 0)
        return -1;
    if (sampleCount == bars)
        return std::clamp(bar, 0, int(sampleCount - 1));
    // Truncates to the older neighbour: 5 bars over 50 samples show 0, 12, 24, 36 and 49. The
    // inner max avoids dividing by zero for a single bar, which shows sample 0.
    const double position = double(bar) / double(std::max(bars - 1, 1)) * double(sampleCount - 1);
    return std::clamp(int(position), 0, int(sampleCount - 1));
}

double barHeight(double sample, double maxBarHeight, double t, int bar)
{
    // The sine is shifted to 0..1 before scaling, and each bar lags its neighbour by 0.45 radians.
    const double idle = kIdleAmplitude * (std::sin(4.0 * t + 0.45 * bar) + 1.0) / 2.0;
    return std::max(kMinBarHeight, maxBarHeight * sample + idle);
}

double barOpacity(int bar, int bars)
{
    if (bars < 2)
        return 0.95;
    return 0.55 + 0.4 * double(bar) / double(bars - 1);
}

QList<double> barHeights(const QList<double> &samples, int bars, double maxBarHeight, double t)
{
    QList<double> heights;
    if (bars <= 0)
        return heights;
    heights.reserve(bars);
    for (int i = 0; i < bars; ++i) {
        const int k = sampleIndex(i, bars, samples.size());
        heights.append(barHeight(k < 0 ? 0.0 : samples[k], maxBarHeight, t, i));
    }
    return heights;
}

}  // namespace waveform

QVariantList Waveform::heights(const QVariant &samples, int bars, double maxBarHeight, double t) const
{
    QVariant list = samples;
    // A JavaScript array can arrive wrapped in a QJSValue, which must be unwrapped before the type
    // checks below.
    if (list.metaType() == QMetaType::fromType<QJSValue>())
        list = list.value<QJSValue>().toVariant();
    QList<double> values;
    if (list.metaType() == QMetaType::fromType<QList<double>>()) {
        values = list.value<QList<double>>();
    } else if (list.canConvert<QSequentialIterable>()) {
        const QSequentialIterable items = list.value<QSequentialIterable>();
        // An item that is not a number becomes 0 and keeps its place.
        for (const QVariant &item : items)
            values.append(item.toDouble());
    }
    QVariantList heights;
    for (double h : waveform::barHeights(values, bars, maxBarHeight, t))
        heights.append(h);
    return heights;
}
