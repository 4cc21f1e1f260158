#pragma once

#include "MinMaxPyramid.h"
#include "ScaleMap.h"

#include <cstddef>
#include <vector>

// A pixel position.
struct PixelPoint
{
    Pixel x;
    Pixel y;
    friend bool operator==(PixelPoint a, PixelPoint b) { return a.x == b.x && a.y == b.y; }
};

// The pixels a trace is drawn in, inclusive on all four sides.
struct PlotBox
{
    int left;
    int top;
    int right;
    int bottom;
};

// The device pixels that make up a box of panel pixels on a screen of this
// device pixel ratio (at least 1; see devicePixelSpan).
PlotBox devicePlotBox(const PlotBox &box, double ratio);

// A trace's points in the column arrays it is stored in, and its indexes.
// xIndex is null when x never decreases (isXMonotonic).
struct TraceView
{
    const double *x = nullptr;
    const double *y = nullptr;
    std::size_t count = 0;
    const MinMaxPyramid *yIndex = nullptr;
    const MinMaxPyramid *xIndex = nullptr;
    bool xMonotonic = true;
};

// The polylines to draw for a trace: points[runEnds[k-1] .. runEnds[k]) is
// run k (runEnds[-1] taken as 0). Every coordinate lies within 65536 pixels
// of the box, so it fits a painter's int. Reused between frames to avoid
// allocation.
struct ReducedTrace
{
    std::vector<PixelPoint> points;
    std::vector<std::size_t> runEnds;
    void clear()
    {
        points.clear();
        runEnds.clear();
    }
};

// How far, in pixels, the reduction looks beyond the plot box: a pen of up
// to this width drawn on a point just outside still reaches into the box.
inline constexpr int ReductionMargin = 2;

// Reduces a trace to polylines that draw exactly the pixels of a 1-pixel
// line, both ends included, from every sample's pixel (ScaleMap::snap) to the
// next one's.
//
// Why it is exact: consecutive samples in one pixel column are joined by
// vertical segments whose union is the column's span from its smallest to its
// largest y, so a column needs only its first and last sample (for the
// segments to the neighbouring columns) and its two extremes (M4). Segments
// whose two ends lie beyond the same side of the box draw nothing inside and
// are dropped; segments reaching very far are clipped in double precision.
//
// For x that never decreases the visible index range and each column's range
// are found by search and the extremes come from the y index: a frame costs
// O(width x log n). Otherwise one pass in sample order merges consecutive
// samples in the same column; with an x index it takes whole blocks that fall
// in one column, or beyond one side of the box, at once.
void reduceTrace(const TraceView &trace, const ScaleMap &xMap, const ScaleMap &yMap,
                 const PlotBox &box, ReducedTrace &out);
void reduceMonotonic(const TraceView &trace, const ScaleMap &xMap, const ScaleMap &yMap,
                     const PlotBox &box, ReducedTrace &out);
void reduceLinear(const TraceView &trace, const ScaleMap &xMap, const ScaleMap &yMap,
                  const PlotBox &box, ReducedTrace &out);

// True when x[i] <= x[i + 1] for all i (NaN counts as a decrease).
bool isNonDecreasing(const double *x, std::size_t count);
