#include "TraceReduction.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A pixel column of at most this many samples is drawn sample by sample: its
// first, lowest, highest and last sample would be as many points.
constexpr std::size_t SmallColumnSamples = 4;

// Points farther than this from the box are clipped before they are drawn, so
// the painter never sees coordinates that overflow its fixed-point arithmetic.
constexpr double GuardDistance = 65536.0;

enum Outcode : unsigned { Inside = 0, Left = 1, Right = 2, Above = 4, Below = 8 };

// Collects the points of a trace's polyline, cutting it where a segment can
// draw nothing inside the box and clipping segments that reach too far.
class PolylineSink
{
public:
    PolylineSink(const PlotBox &box, ReducedTrace &out)
        : m_out(out),
          m_left(box.left - ReductionMargin),
          m_top(box.top - ReductionMargin),
          m_right(box.right + ReductionMargin),
          m_bottom(box.bottom + ReductionMargin),
          m_guardLeft(box.left - GuardDistance),
          m_guardTop(box.top - GuardDistance),
          m_guardRight(box.right + GuardDistance),
          m_guardBottom(box.bottom + GuardDistance)
    {
        m_out.clear();
    }

    void add(PixelPoint p)
    {
        if (!m_hasPrevious) {
            m_previous = p;
            m_previousCode = outcode(p);
            m_hasPrevious = true;
            return;
        }
        if (p == m_previous)
            return;
        const unsigned code = outcode(p);
        if ((code & m_previousCode) == 0)
            addSegment(m_previous, p);
        m_previous = p;
        m_previousCode = code;
    }

    // Ends the last polyline. A trace that never leaves one pixel inside the
    // box becomes a run of that one point.
    void finish()
    {
        if (m_hasPrevious && m_runStart == m_out.points.size()) {
            if (m_previousCode == Inside && m_out.points.empty()) {
                m_out.points.push_back(m_previous);
                m_out.runEnds.push_back(1);
            }
            return;
        }
        closeRun();
    }

private:
    unsigned outcode(PixelPoint p) const
    {
        return (p.x < m_left ? Left : 0u) | (p.x > m_right ? Right : 0u) | (p.y < m_top ? Above : 0u)
            | (p.y > m_bottom ? Below : 0u);
    }

    bool insideGuard(PixelPoint p) const
    {
        const double x = double(p.x);
        const double y = double(p.y);
        return x >= m_guardLeft && x <= m_guardRight && y >= m_guardTop && y <= m_guardBottom;
    }

    void addSegment(PixelPoint a, PixelPoint b)
    {
        if (insideGuard(a) && insideGuard(b)) {
            appendSegment(a, b);
            return;
        }
        // Liang-Barsky against the guard box, in double precision.
        const double dx = double(b.x) - a.x;
        const double dy = double(b.y) - a.y;
        double t0 = 0.0;
        double t1 = 1.0;
        const double p[4] = {-dx, dx, -dy, dy};
        const double ax = double(a.x);
        const double ay = double(a.y);
        const double q[4] = {ax - m_guardLeft, m_guardRight - ax, ay - m_guardTop, m_guardBottom - ay};
        for (int k = 0; k < 4; ++k) {
            if (p[k] == 0.0) {
                if (q[k] < 0.0)
                    return;
                continue;
            }
            const double t = q[k] / p[k];
            if (p[k] < 0.0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
        }
        if (t0 > t1)
            return;
        const PixelPoint ca{std::llround(double(a.x) + t0 * dx), std::llround(double(a.y) + t0 * dy)};
        const PixelPoint cb{std::llround(double(a.x) + t1 * dx), std::llround(double(a.y) + t1 * dy)};
        appendSegment(ca, cb);
    }

    void appendSegment(PixelPoint a, PixelPoint b)
    {
        std::vector<PixelPoint> &points = m_out.points;
        if (points.size() == m_runStart || !(points.back() == a)) {
            closeRun();
            points.push_back(a);
        }
        if (!(b == a))
            points.push_back(b);
    }

    void closeRun()
    {
        std::vector<PixelPoint> &points = m_out.points;
        if (points.size() == m_runStart)
            return;
        if (points.size() - m_runStart == 1) {
            points.pop_back(); // a run that never got a second point
            return;
        }
        m_out.runEnds.push_back(points.size());
        m_runStart = points.size();
    }

    ReducedTrace &m_out;
    const Pixel m_left;
    const Pixel m_top;
    const Pixel m_right;
    const Pixel m_bottom;
    const double m_guardLeft;
    const double m_guardTop;
    const double m_guardRight;
    const double m_guardBottom;
    std::size_t m_runStart = 0;
    PixelPoint m_previous{0, 0};
    unsigned m_previousCode = 0;
    bool m_hasPrevious = false;
};

// Adds the points of one column run [first, last) whose y extremes are known.
void addColumn(PolylineSink &sink, Pixel column, const double *y, std::size_t first, std::size_t last,
               MinMax extremes, const ScaleMap &yMap)
{
    sink.add({column, yMap.snap(y[first])});
    const Pixel top = yMap.snap(extremes.max);
    const Pixel bottom = yMap.snap(extremes.min);
    const Pixel end = yMap.snap(y[last - 1]);
    // Either order covers the column's span; ending at the extreme nearer to
    // the last sample keeps a wide pen's path short.
    if (std::abs(end - top) < std::abs(end - bottom)) {
        sink.add({column, bottom});
        sink.add({column, top});
    } else {
        sink.add({column, top});
        sink.add({column, bottom});
    }
    sink.add({column, end});
}

// First index in [first, last) whose x snaps beyond column, x non-decreasing.
// Guesses from the samples per remaining column, then gallops and bisects, so
// evenly spaced samples cost a few probes per column.
std::size_t columnEnd(const double *x, std::size_t first, std::size_t last, Pixel column, Pixel lastColumn,
                      const ScaleMap &xMap)
{
    auto beyond = [&](std::size_t i) { return xMap.snap(x[i]) > column; };
    std::size_t lo = first; // known not beyond
    std::size_t hi = last;  // known beyond (or the end)
    const std::size_t columnsLeft = std::size_t(std::max<Pixel>(1, lastColumn - column + 1));
    std::size_t guess = first + std::max<std::size_t>(1, (last - first) / columnsLeft);
    if (guess < hi) {
        if (beyond(guess)) {
            hi = guess;
            for (std::size_t d = 1; hi - lo > 1; d *= 2) {
                const std::size_t probe = hi > lo + d ? hi - d : lo;
                if (probe == lo || !beyond(probe)) {
                    lo = probe;
                    break;
                }
                hi = probe;
            }
        } else {
            lo = guess;
            for (std::size_t d = 1; hi - lo > 1; d *= 2) {
                const std::size_t probe = lo + d < hi ? lo + d : hi;
                if (probe == hi || beyond(probe)) {
                    hi = probe;
                    break;
                }
                lo = probe;
            }
        }
    }
    while (hi - lo > 1) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (beyond(mid))
            hi = mid;
        else
            lo = mid;
    }
    return hi;
}

// First index in [0, count) whose x snaps to column or beyond, x non-decreasing.
std::size_t firstAtColumn(const double *x, std::size_t count, Pixel column, const ScaleMap &xMap)
{
    std::size_t lo = 0;
    std::size_t hi = count;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (xMap.snap(x[mid]) < column)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

}

PlotBox devicePlotBox(const PlotBox &box, double ratio)
{
    return {int(devicePixelSpan(box.left, ratio).first), int(devicePixelSpan(box.top, ratio).first),
            int(devicePixelSpan(box.right, ratio).last), int(devicePixelSpan(box.bottom, ratio).last)};
}

bool isNonDecreasing(const double *x, std::size_t count)
{
    for (std::size_t i = 1; i < count; ++i) {
        if (!(x[i - 1] <= x[i]))
            return false;
    }
    return true;
}

void reduceTrace(const TraceView &trace, const ScaleMap &xMap, const ScaleMap &yMap, const PlotBox &box,
                 ReducedTrace &out)
{
    // The column search needs x to grow to the right.
    if (trace.xMonotonic && trace.yIndex && xMap.factor() >= 0.0)
        reduceMonotonic(trace, xMap, yMap, box, out);
    else
        reduceLinear(trace, xMap, yMap, box, out);
}

void reduceMonotonic(const TraceView &trace, const ScaleMap &xMap, const ScaleMap &yMap, const PlotBox &box,
                     ReducedTrace &out)
{
    PolylineSink sink(box, out);
    const double *x = trace.x;
    const double *y = trace.y;
    const std::size_t n = trace.count;
    if (n == 0) {
        sink.finish();
        return;
    }
    const Pixel firstColumn = box.left - ReductionMargin;
    const Pixel lastColumn = box.right + ReductionMargin;
    const std::size_t begin = firstAtColumn(x, n, firstColumn, xMap);
    const std::size_t end = firstAtColumn(x, n, lastColumn + 1, xMap);
    if (begin > 0)
        sink.add({xMap.snap(x[begin - 1]), yMap.snap(y[begin - 1])});
    for (std::size_t first = begin; first < end;) {
        const Pixel column = xMap.snap(x[first]);
        const std::size_t last = columnEnd(x, first, end, column, lastColumn, xMap);
        if (last - first <= SmallColumnSamples) {
            for (std::size_t i = first; i < last; ++i)
                sink.add({column, yMap.snap(y[i])});
        } else {
            addColumn(sink, column, y, first, last, trace.yIndex->query(y, first, last), yMap);
        }
        first = last;
    }
    if (end < n)
        sink.add({xMap.snap(x[end]), yMap.snap(y[end])});
    sink.finish();
}

namespace {

// The samples [first, last] of the current pixel column, with their y extremes.
struct ColumnRun
{
    Pixel column = 0;
    std::size_t first = 0;
    std::size_t last = 0;
    MinMax extremes{0.0, 0.0};
    bool open = false;
};

class LinearReducer
{
public:
    LinearReducer(const TraceView &trace, const ScaleMap &yMap, PolylineSink &sink)
        : m_y(trace.y), m_yMap(yMap), m_sink(sink)
    {
    }

    // Samples [first, last) all drawn in column, their y within extremes.
    void take(Pixel column, std::size_t first, std::size_t last, MinMax extremes)
    {
        if (m_run.open && m_run.column == column) {
            m_run.last = last - 1;
            m_run.extremes.min = std::min(m_run.extremes.min, extremes.min);
            m_run.extremes.max = std::max(m_run.extremes.max, extremes.max);
            return;
        }
        flush();
        m_run = {column, first, last - 1, extremes, true};
    }

    void flush()
    {
        if (!m_run.open)
            return;
        m_run.open = false;
        if (m_run.last - m_run.first <= 1) {
            for (std::size_t i = m_run.first; i <= m_run.last; ++i)
                m_sink.add({m_run.column, m_yMap.snap(m_y[i])});
        } else {
            addColumn(m_sink, m_run.column, m_y, m_run.first, m_run.last + 1, m_run.extremes, m_yMap);
        }
    }

private:
    const double *m_y;
    const ScaleMap &m_yMap;
    PolylineSink &m_sink;
    ColumnRun m_run;
};

// With an index over x, whole blocks that fall in one pixel column merge into
// the run at once (their y extremes from the y index), and blocks lying
// beyond one side of the box reduce to their first and last sample, whose
// segments to the neighbours are the only ones that can reach the box. The
// result is the same as merging sample by sample; a swept trace then costs a
// few operations per block instead of per sample.
void reduceLinearIndexed(const TraceView &trace, const ScaleMap &xMap, const ScaleMap &yMap, const PlotBox &box,
                         PolylineSink &sink)
{
    const double *x = trace.x;
    const double *y = trace.y;
    const std::size_t n = trace.count;
    const MinMaxPyramid &xIndex = *trace.xIndex;
    const MinMaxPyramid &yIndex = *trace.yIndex;
    const int levels = std::min(xIndex.levelCount(), yIndex.levelCount());
    const Pixel left = box.left - ReductionMargin;
    const Pixel right = box.right + ReductionMargin;
    const Pixel top = box.top - ReductionMargin;
    const Pixel bottom = box.bottom + ReductionMargin;
    LinearReducer reducer(trace, yMap, sink);

    for (std::size_t i = 0; i < n;) {
        int k = levels - 1;
        while (k >= 0 && (i & (MinMaxPyramid::span(k) - 1)) != 0)
            --k;
        for (;; --k) {
            if (k < 0) {
                reducer.take(xMap.snap(x[i]), i, i + 1, {y[i], y[i]});
                ++i;
                break;
            }
            const std::size_t node = i >> MinMaxPyramid::spanShift(k);
            const std::size_t end = std::min(n, i + MinMaxPyramid::span(k));
            const MinMax xr = xIndex.level(k)[node];
            const Pixel c0 = xMap.snap(xr.min);
            const Pixel c1 = xMap.snap(xr.max);
            const MinMax yr = yIndex.level(k)[node];
            if (c0 == c1) {
                reducer.take(c0, i, end, yr);
                i = end;
                break;
            }
            const Pixel r0 = std::min(yMap.snap(yr.min), yMap.snap(yr.max));
            const Pixel r1 = std::max(yMap.snap(yr.min), yMap.snap(yr.max));
            if (c1 < left || c0 > right || r1 < top || r0 > bottom) {
                reducer.flush();
                sink.add({xMap.snap(x[i]), yMap.snap(y[i])});
                sink.add({xMap.snap(x[end - 1]), yMap.snap(y[end - 1])});
                i = end;
                break;
            }
        }
    }
    reducer.flush();
}

}

void reduceLinear(const TraceView &trace, const ScaleMap &xMap, const ScaleMap &yMap, const PlotBox &box,
                  ReducedTrace &out)
{
    PolylineSink sink(box, out);
    if (trace.count == 0) {
        sink.finish();
        return;
    }
    if (trace.xIndex && !trace.xIndex->isEmpty() && trace.yIndex && !trace.yIndex->isEmpty()) {
        reduceLinearIndexed(trace, xMap, yMap, box, sink);
        sink.finish();
        return;
    }
    const double *x = trace.x;
    const double *y = trace.y;
    const std::size_t n = trace.count;
    LinearReducer reducer(trace, yMap, sink);
    Pixel column = xMap.snap(x[0]);
    std::size_t first = 0;
    MinMax extremes{y[0], y[0]};
    for (std::size_t i = 1; i < n; ++i) {
        const Pixel c = xMap.snap(x[i]);
        const double v = y[i];
        if (c == column) {
            extremes.min = std::min(extremes.min, v);
            extremes.max = std::max(extremes.max, v);
            continue;
        }
        reducer.take(column, first, i, extremes);
        column = c;
        first = i;
        extremes = {v, v};
    }
    reducer.take(column, first, n, extremes);
    reducer.flush();
    sink.finish();
}
