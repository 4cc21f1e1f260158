#include "TraceHitTest.h"

#include <algorithm>

namespace {

// Event of sample i in the walk: the sample itself at the pointer, or the
// segment arriving at it within 1 pixel.
bool sampleEvent(const TraceView &t, const ScaleMap &xMap, const ScaleMap &yMap, PixelPoint pointer,
                 std::size_t i, std::ptrdiff_t &result)
{
    const PixelPoint q{xMap.snap(t.x[i]), yMap.snap(t.y[i])};
    if (q == pointer) {
        result = std::ptrdiff_t(i);
        return true;
    }
    if (i > 0) {
        const PixelPoint previous{xMap.snap(t.x[i - 1]), yMap.snap(t.y[i - 1])};
        if (segmentWithinOnePixel(previous, q, pointer)) {
            result = std::ptrdiff_t(i) - 1;
            return true;
        }
    }
    return false;
}

class HitSearch
{
public:
    HitSearch(const TraceView &trace, const ScaleMap &xMap, const ScaleMap &yMap, PixelPoint pointer)
        : m_t(trace), m_xMap(xMap), m_yMap(yMap), m_p(pointer)
    {
    }

    std::ptrdiff_t run() const
    {
        const int top = m_t.yIndex->levelCount() - 1;
        const std::size_t nodes = m_t.yIndex->level(top).size();
        for (std::size_t node = 0; node < nodes; ++node) {
            const std::ptrdiff_t r = search(top, node);
            if (r >= 0)
                return r;
        }
        return -1;
    }

private:
    // Samples [first, last) and the one before them (whose segment arrives at
    // first) lie in this box; the pointer must be within 1 pixel of it.
    bool misses(std::size_t first, MinMax xr, MinMax yr) const
    {
        if (first > 0) {
            xr.min = std::min(xr.min, m_t.x[first - 1]);
            xr.max = std::max(xr.max, m_t.x[first - 1]);
            yr.min = std::min(yr.min, m_t.y[first - 1]);
            yr.max = std::max(yr.max, m_t.y[first - 1]);
        }
        Pixel x0 = m_xMap.snap(xr.min);
        Pixel x1 = m_xMap.snap(xr.max);
        Pixel y0 = m_yMap.snap(yr.min);
        Pixel y1 = m_yMap.snap(yr.max);
        if (x0 > x1)
            std::swap(x0, x1);
        if (y0 > y1)
            std::swap(y0, y1);
        return m_p.x < x0 - 1 || m_p.x > x1 + 1 || m_p.y < y0 - 1 || m_p.y > y1 + 1;
    }

    std::ptrdiff_t search(int level, std::size_t node) const
    {
        const std::size_t span = std::size_t(1) << (MinMaxPyramid::Shift * (level + 1));
        const std::size_t first = node * span;
        const std::size_t last = std::min(first + span, m_t.count);
        const MinMax yr = m_t.yIndex->level(level)[node];
        const MinMax xr = m_t.xMonotonic ? MinMax{m_t.x[first], m_t.x[last - 1]} : m_t.xIndex->level(level)[node];
        if (misses(first, xr, yr))
            return -1;
        std::ptrdiff_t result = -1;
        if (level == 0) {
            for (std::size_t i = first; i < last; ++i) {
                if (sampleEvent(m_t, m_xMap, m_yMap, m_p, i, result))
                    return result;
            }
            return -1;
        }
        const std::size_t children = m_t.yIndex->level(level - 1).size();
        const std::size_t childEnd = std::min(node * MinMaxPyramid::Fanout + MinMaxPyramid::Fanout, children);
        for (std::size_t child = node * MinMaxPyramid::Fanout; child < childEnd; ++child) {
            result = search(level - 1, child);
            if (result >= 0)
                return result;
        }
        return -1;
    }

    const TraceView &m_t;
    const ScaleMap &m_xMap;
    const ScaleMap &m_yMap;
    PixelPoint m_p;
};

}

bool segmentWithinOnePixel(PixelPoint a, PixelPoint b, PixelPoint p)
{
    const double abx = double(b.x) - a.x;
    const double aby = double(b.y) - a.y;
    const double apx = double(p.x) - a.x;
    const double apy = double(p.y) - a.y;
    const double length2 = abx * abx + aby * aby;
    const double dot = abx * apx + aby * apy;
    if (length2 == 0.0 || dot <= 0.0)
        return apx * apx + apy * apy <= 1.0;
    if (dot >= length2) {
        const double bpx = double(p.x) - b.x;
        const double bpy = double(p.y) - b.y;
        return bpx * bpx + bpy * bpy <= 1.0;
    }
    // Squared distance to the line is cross^2 / length^2.
    const double cross = abx * apy - aby * apx;
    return cross * cross <= length2;
}

std::ptrdiff_t hitTestTrace(const TraceView &trace, const ScaleMap &xMap, const ScaleMap &yMap,
                            PixelPoint pointer)
{
    if (trace.count == 0)
        return -1;
    if (!trace.yIndex || trace.yIndex->isEmpty() || (!trace.xMonotonic && (!trace.xIndex || trace.xIndex->isEmpty())))
        return hitTestTraceLinear(trace, xMap, yMap, pointer);
    return HitSearch(trace, xMap, yMap, pointer).run();
}

std::ptrdiff_t hitTestTraceLinear(const TraceView &trace, const ScaleMap &xMap, const ScaleMap &yMap,
                                  PixelPoint pointer)
{
    std::ptrdiff_t result = -1;
    for (std::size_t i = 0; i < trace.count; ++i) {
        if (sampleEvent(trace, xMap, yMap, pointer, i, result))
            return result;
    }
    return -1;
}
