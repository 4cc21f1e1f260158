#include "NiceTicks.h"

#include <algorithm>
#include <cmath>
#include <limits>

double niceTickStep(double min, double max, int maxIntervals)
{
    if (!(min < max) || !std::isfinite(min) || !std::isfinite(max))
        return 0.0;
    maxIntervals = std::max(1, maxIntervals);
    double span = max - min;
    if (!std::isfinite(span))
        span = std::numeric_limits<double>::max();
    const double raw = span / maxIntervals;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    // The tolerance keeps a step that is exactly right from losing to rounding in raw.
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        const double step = m * magnitude;
        if (step >= raw * (1.0 - 1e-12))
            return step;
    }
    return 10.0 * magnitude;
}

std::vector<double> niceTicks(double min, double max, int maxIntervals)
{
    std::vector<double> ticks;
    maxIntervals = std::max(1, maxIntervals);
    const double step = niceTickStep(min, max, maxIntervals);
    if (!(step > 0.0) || !std::isfinite(step))
        return ticks;
    constexpr double Slack = 1e-9;
    const double first = std::ceil(min / step - Slack);
    const double last = std::floor(max / step + Slack);
    // Bounded by count, not by value: a step below the spacing of doubles near
    // min would otherwise never advance.
    for (int i = 0; i <= maxIntervals + 1; ++i) {
        const double k = first + i;
        if (k > last)
            break;
        double v = k * step;
        if (v == 0.0)
            v = 0.0; // no "-0" tick
        if (ticks.empty() || v != ticks.back())
            ticks.push_back(v);
    }
    return ticks;
}
