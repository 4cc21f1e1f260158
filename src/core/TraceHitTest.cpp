#include "TraceHitTest.h"

#include <algorithm>

namespace {

bool onPointer(PixelPoint q, const PointerPick &pointer)
{
    return q.x >= pointer.left && q.x <= pointer.right && q.y >= pointer.top && q.y <= pointer.bottom;
}

// segmentWithinPick for a pointer of several device pixels. Kept out of line
// so that the one-pixel walk stays small enough to inline into the search.
[[gnu::noinline]] bool segmentNearPixels(PixelPoint a, PixelPoint b, const PointerPick &pointer)
{
    const double r = pointer.radius;
    // The nearest points of a segment and a box that it does not cross include
    // an end of the segment or a corner of the box. A segment crossing the box
    // passes within half a side of a corner, and a side is below the radius (a
    // panel pixel's device pixels span less than the ratio), so the corners
    // cover that case too.
    auto endNear = [&](PixelPoint q) {
        const double dx = double(std::max({pointer.left - q.x, Pixel(0), q.x - pointer.right}));
        const double dy = double(std::max({pointer.top - q.y, Pixel(0), q.y - pointer.bottom}));
        return dx * dx + dy * dy <= r * r;
    };
    if (endNear(a) || endNear(b))
        return true;
    for (const Pixel x : {pointer.left, pointer.right}) {
        for (const Pixel y : {pointer.top, pointer.bottom}) {
            if (segmentWithin(a, b, double(x), double(y), r))
                return true;
        }
    }
    return false;
}

// segmentWithinPick, the one-pixel case inline: the hot one.
bool nearPointer(PixelPoint a, PixelPoint b, const PointerPick &pointer)
{
    if (pointer.left == pointer.right && pointer.top == pointer.bottom)
        return segmentWithin(a, b, double(pointer.left), double(pointer.top), pointer.radius);
    return segmentNearPixels(a, b, pointer);
}

// Event of sample i in the walk: the sample itself on the pointer's pixels, or
// the segment arriving at it within the pick distance.
bool sampleEvent(const TraceView &t, const ScaleMap &xMap, const ScaleMap &yMap, const PointerPick &pointer,
                 std::size_t i, std::ptrdiff_t &result)
{
    const PixelPoint q{xMap.snap(t.x[i]), yMap.snap(t.y[i])};
    if (onPointer(q, pointer)) {
        result = std::ptrdiff_t(i);
        return true;
    }
    if (i > 0) {
        const PixelPoint previous{xMap.snap(t.x[i - 1]), yMap.snap(t.y[i - 1])};
        if (nearPointer(previous, q, pointer)) {
            result = std::ptrdiff_t(i) - 1;
            return true;
        }
    }
    return false;
}

class HitSearch
{
public:
    HitSearch(const TraceView &trace, const ScaleMap &xMap, const ScaleMap &yMap, const PointerPick &pointer)
        : m_t(trace),
          m_xMap(xMap),
          m_yMap(yMap),
          m_p(pointer),
          m_reachLeft(pointer.left - Pixel(pointer.radius)),
          m_reachTop(pointer.top - Pixel(pointer.radius)),
          m_reachRight(pointer.right + Pixel(pointer.radius)),
          m_reachBottom(pointer.bottom + Pixel(pointer.radius)),
          m_xAscending(trace.xMonotonic && xMap.factor() >= 0.0)
    {
    }

    std::ptrdiff_t run() const
    {
        const int top = m_t.yIndex->levelCount() - 1;
        const std::size_t nodes = m_t.yIndex->level(top).size();
        const std::size_t topSpan = MinMaxPyramid::span(top);
        for (std::size_t node = 0; node < nodes; ++node) {
            if (pastReach(node * topSpan))
                return -1;
            const std::ptrdiff_t r = search(top, node);
            if (r >= 0)
                return r;
        }
        return -1;
    }

private:
    // Samples [first, last) and the one before them (whose segment arrives at
    // first) lie in this box; the pointer's pixels must come within the pick
    // distance of it.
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
        return x1 < m_reachLeft || x0 > m_reachRight || y1 < m_reachTop || y0 > m_reachBottom;
    }

    // With x drawn left to right in sample order, once the segment arriving
    // at sample `first` starts right of the pointer's reach, it and every
    // later sample and segment lie right of it too: the search can stop
    // there instead of rejecting the rest of the trace block by block.
    bool pastReach(std::size_t first) const
    {
        return m_xAscending && first < m_t.count && m_xMap.snap(m_t.x[first > 0 ? first - 1 : 0]) > m_reachRight;
    }

    // The same on the left: with x drawn left to right, the samples before
    // `end` and the segments arriving at them all lie left of the pointer's
    // reach when sample end - 1 does. One pixel position to compare, where
    // the box test of a block or the test of a sample takes several.
    bool beforeReach(std::size_t end) const
    {
        return m_xAscending && m_xMap.snap(m_t.x[end - 1]) < m_reachLeft;
    }

    // Samples per part of a leaf that search() tests as a box of its own.
    static constexpr std::size_t LeafPart = 16;

    // misses() for samples [first, last) of one leaf, their box taken from
    // the values.
    bool partMisses(std::size_t first, std::size_t last) const
    {
        const MinMax yr = m_t.yIndex->query(m_t.y, first, last);
        const MinMax xr = m_t.xMonotonic ? MinMax{m_t.x[first], m_t.x[last - 1]} : m_t.xIndex->query(m_t.x, first, last);
        return misses(first, xr, yr);
    }

    std::ptrdiff_t search(int level, std::size_t node) const
    {
        const std::size_t span = MinMaxPyramid::span(level);
        const std::size_t first = node * span;
        const std::size_t last = std::min(first + span, m_t.count);
        const MinMax yr = m_t.yIndex->level(level)[node];
        const MinMax xr = m_t.xMonotonic ? MinMax{m_t.x[first], m_t.x[last - 1]} : m_t.xIndex->level(level)[node];
        if (misses(first, xr, yr))
            return -1;
        std::ptrdiff_t result = -1;
        if (level == 0) {
            // A leaf that reaches the pointer is looked at in parts, each
            // first tested as a box: the box of a part costs a few vector
            // steps over its values, where testing its samples one by one
            // costs four pixel positions and a segment test each.
            for (std::size_t part = first; part < last; part += LeafPart) {
                const std::size_t partEnd = std::min(last, part + LeafPart);
                if (partMisses(part, partEnd))
                    continue;
                for (std::size_t i = part; i < partEnd; ++i) {
                    if (pastReach(i))
                        return -1;
                    if (beforeReach(i + 1))
                        continue;
                    if (sampleEvent(m_t, m_xMap, m_yMap, m_p, i, result))
                        return result;
                }
            }
            return -1;
        }
        const std::size_t children = m_t.yIndex->level(level - 1).size();
        const std::size_t perNode = MinMaxPyramid::childrenPerNode(level);
        const std::size_t childEnd = std::min(node * perNode + perNode, children);
        const std::size_t childSpan = MinMaxPyramid::span(level - 1);
        for (std::size_t child = node * perNode; child < childEnd; ++child) {
            if (pastReach(child * childSpan))
                return -1;
            if (beforeReach(std::min((child + 1) * childSpan, m_t.count)))
                continue;
            result = search(level - 1, child);
            if (result >= 0)
                return result;
        }
        return -1;
    }

    const TraceView &m_t;
    const ScaleMap &m_xMap;
    const ScaleMap &m_yMap;
    const PointerPick &m_p;
    // The pixels within the pick distance of the pointer's pixels, along each
    // axis (the whole pixels of the distance): a box outside them is farther
    // than the pick distance.
    const Pixel m_reachLeft;
    const Pixel m_reachTop;
    const Pixel m_reachRight;
    const Pixel m_reachBottom;
    const bool m_xAscending;
};

}

PointerPick pointerPick(PixelPoint p, double ratio)
{
    if (ratio == 1.0)
        return {p.x, p.y, p.x, p.y, 1.0};
    const PixelSpan xs = devicePixelSpan(p.x, ratio);
    const PixelSpan ys = devicePixelSpan(p.y, ratio);
    return {xs.first, ys.first, xs.last, ys.last, ratio};
}

bool segmentWithin(PixelPoint a, PixelPoint b, double x, double y, double radius)
{
    const double abx = double(b.x) - a.x;
    const double aby = double(b.y) - a.y;
    const double apx = x - double(a.x);
    const double apy = y - double(a.y);
    const double radius2 = radius * radius;
    const double length2 = abx * abx + aby * aby;
    const double dot = abx * apx + aby * apy;
    if (length2 == 0.0 || dot <= 0.0)
        return apx * apx + apy * apy <= radius2;
    if (dot >= length2) {
        const double bpx = x - double(b.x);
        const double bpy = y - double(b.y);
        return bpx * bpx + bpy * bpy <= radius2;
    }
    // Squared distance to the line is cross^2 / length^2.
    const double cross = abx * apy - aby * apx;
    return cross * cross <= radius2 * length2;
}

bool segmentWithinPick(PixelPoint a, PixelPoint b, const PointerPick &pointer)
{
    return nearPointer(a, b, pointer);
}

std::ptrdiff_t hitTestTrace(const TraceView &trace, const ScaleMap &xMap, const ScaleMap &yMap,
                            const PointerPick &pointer)
{
    if (trace.count == 0)
        return -1;
    if (!trace.yIndex || trace.yIndex->isEmpty() || (!trace.xMonotonic && (!trace.xIndex || trace.xIndex->isEmpty())))
        return hitTestTraceLinear(trace, xMap, yMap, pointer);
    return HitSearch(trace, xMap, yMap, pointer).run();
}

std::ptrdiff_t hitTestTrace(const TraceView &trace, const ScaleMap &xMap, const ScaleMap &yMap,
                            PixelPoint pointer)
{
    return hitTestTrace(trace, xMap, yMap, pointerPick(pointer, 1.0));
}

std::ptrdiff_t hitTestTraceLinear(const TraceView &trace, const ScaleMap &xMap, const ScaleMap &yMap,
                                  const PointerPick &pointer)
{
    std::ptrdiff_t result = -1;
    for (std::size_t i = 0; i < trace.count; ++i) {
        if (sampleEvent(trace, xMap, yMap, pointer, i, result))
            return result;
    }
    return -1;
}

std::ptrdiff_t hitTestTraceLinear(const TraceView &trace, const ScaleMap &xMap, const ScaleMap &yMap,
                                  PixelPoint pointer)
{
    return hitTestTraceLinear(trace, xMap, yMap, pointerPick(pointer, 1.0));
}
