#include "AxisTicks.h"

#include "AxisLabelRule.h"
#include "AxisValueFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A rung of the 1-2-5 ladder: mantissa[rung mod 3] x 10^(rung div 3).
constexpr double Mantissas[] = {1.0, 2.0, 5.0};
// Steps tried below the preferred one when it leaves fewer than two ticks.
constexpr int FinerRungs = 9;
// A multiple of the step this close outside the range (in steps) still counts.
constexpr double Slack = 1e-9;

int floorDiv3(int rung)
{
    return rung >= 0 ? rung / 3 : -((-rung + 2) / 3);
}

double rungMantissa(int rung)
{
    return Mantissas[rung - 3 * floorDiv3(rung)];
}

// 10^e; exact for |e| <= 22.
double power10(int e)
{
    return std::pow(10.0, double(e));
}

double rungStep(int rung)
{
    return rungMantissa(rung) * power10(floorDiv3(rung));
}

// The lowest rung whose step is at least `raw`.
int rungAtLeast(double raw)
{
    const int e = int(std::floor(std::log10(raw)));
    const double scaled = raw / power10(e);
    // The tolerance keeps a step that is exactly right from losing to rounding in raw.
    int j = 3;
    for (int i = 0; i < 3; ++i) {
        if (Mantissas[i] >= scaled * (1.0 - 1e-12)) {
            j = i;
            break;
        }
    }
    return 3 * e + j;
}

// The value k x step, as exact as doubles allow: a negative power of ten
// divides (0.3 is 3 / 10, not 3 x 0.1).
double multiple(double k, int rung)
{
    const double m = k * rungMantissa(rung);
    const int e = floorDiv3(rung);
    double v = e >= 0 ? m * power10(e) : (e >= -22 ? m / power10(-e) : m / 1e22 / power10(-e - 22));
    return v == 0.0 ? 0.0 : v; // no "-0"
}

enum class Verdict { Fits, TooFew, Crowded };

struct Candidate
{
    Verdict verdict = Verdict::TooFew;
    std::vector<AxisTick> ticks;
};

class Chooser
{
public:
    Chooser(double minimum, double maximum, const AxisTickRoom &room, const TickLabelText &text,
            const TickLabelExtent &extent)
        : m_min(minimum), m_max(maximum), m_room(room), m_text(text), m_extent(extent)
    {
        m_room.length = std::max(0.0, room.length);
        // Halves keep the span finite for ranges across the whole double line.
        m_halfSpan = maximum / 2 - minimum / 2;
        // No label is narrower than a pixel, so more ticks than this must crowd.
        m_maxCount = m_room.length / std::max(1.0, m_room.clearance) + 2;
    }

    double position(double v) const { return (v / 2 - m_min / 2) / m_halfSpan * m_room.length; }

    // The ticks of one rung, checked as they are made: a crowded or repeated
    // label ends the check early, so a dense rung costs only its first labels.
    // Unchecked (the single-tick fallback, at most three ticks), only the values count.
    Candidate evaluate(int rung, bool checkLabels) const
    {
        Candidate c;
        const double step = rungStep(rung);
        if (!std::isfinite(step))
            return c;
        const double first = std::ceil(m_min / step - Slack);
        const double last = std::floor(m_max / step + Slack);
        if (!(last - first + 1 <= (checkLabels ? m_maxCount : 3.0))) {
            c.verdict = Verdict::Crowded;
            return c;
        }
        double previousPos = 0.0;
        double previousExtent = 0.0;
        for (double k = first; k <= last; ++k) {
            const double v = std::clamp(multiple(k, rung), m_min, m_max);
            if (!c.ticks.empty() && v == c.ticks.back().value) {
                // Below the spacing of doubles: neighbouring multiples coincide.
                c.verdict = Verdict::Crowded;
                return c;
            }
            std::string label = m_text(v);
            if (checkLabels) {
                const double pos = position(v);
                const double ext = m_extent(label);
                if (!c.ticks.empty()
                    && (label == c.ticks.back().label
                        || pos - previousPos < (previousExtent + ext) / 2 + m_room.clearance)) {
                    c.verdict = Verdict::Crowded;
                    return c;
                }
                previousPos = pos;
                previousExtent = ext;
            }
            c.ticks.push_back({v, std::move(label)});
        }
        c.verdict = c.ticks.size() >= 2 ? Verdict::Fits : Verdict::TooFew;
        return c;
    }

    // Why three passes: the preferred spacing keeps grid lines from crowding
    // a large plot, but on a short axis, or with wide labels, the first rung
    // that keeps it may hold a single multiple (or none) inside the range,
    // while a finer rung still has room for two readable labels.
    std::vector<AxisTick> choose() const
    {
        const double span = std::min(m_halfSpan * 2, std::numeric_limits<double>::max());
        double raw = m_halfSpan * (2 * m_room.minimumSpacing / std::max(m_room.length, 1e-300));
        if (!(raw <= span))
            raw = span;
        raw = std::max(raw, std::numeric_limits<double>::min());
        const int preferred = rungAtLeast(raw);

        // Coarser until the labels fit; the step only grows, so the tick count falls to one at most.
        std::vector<AxisTick> single;
        for (int rung = preferred;; ++rung) {
            Candidate c = evaluate(rung, true);
            if (c.verdict == Verdict::Fits)
                return std::move(c.ticks);
            if (c.verdict == Verdict::TooFew) {
                if (c.ticks.size() == 1)
                    single = std::move(c.ticks);
                break;
            }
            if (!std::isfinite(rungStep(rung + 1)))
                break;
        }
        // Fewer than two at the preferred spacing: two closer ticks whose labels still fit.
        for (int rung = preferred - 1; rung >= preferred - FinerRungs; --rung) {
            Candidate c = evaluate(rung, true);
            if (c.verdict == Verdict::Fits)
                return std::move(c.ticks);
        }
        if (!single.empty())
            return single;
        // One tick: a multiple of the coarsest step the range holds, the one nearest the middle.
        const Candidate c = evaluate(rungAtLeast(span) - 1, false);
        if (c.ticks.empty())
            return {};
        const double middle = m_min / 2 + m_max / 2;
        const auto nearest =
            std::min_element(c.ticks.begin(), c.ticks.end(), [middle](const AxisTick &a, const AxisTick &b) {
                return std::abs(a.value - middle) < std::abs(b.value - middle);
            });
        return {*nearest};
    }

private:
    double m_min;
    double m_max;
    AxisTickRoom m_room;
    const TickLabelText &m_text;
    const TickLabelExtent &m_extent;
    double m_halfSpan = 0.0;
    double m_maxCount = 0.0;
};

}

std::vector<AxisTick> chooseAxisTicks(double minimum, double maximum, const AxisTickRoom &room,
                                      const TickLabelText &text, const TickLabelExtent &extent)
{
    if (!(minimum < maximum) || !std::isfinite(minimum) || !std::isfinite(maximum))
        return {};
    return Chooser(minimum, maximum, room, text, extent).choose();
}

std::string axisTickLabel(double value, double minimum, double maximum)
{
    return axisLabelRule(formatAxisValue(value), minimum, maximum);
}
