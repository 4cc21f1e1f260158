#pragma once

#include "ScaleMap.h"
#include "TraceReduction.h"

#include <cstddef>

// The pointer as the pick sees it, in the pixels the trace is drawn in: the
// device pixels of the pointer's panel pixel (inclusive; the pointer may be on
// any of them) and the pick distance, 1 panel pixel in device pixels. At
// device pixel ratio 1 it is the one pixel itself and a distance of 1.
struct PointerPick
{
    Pixel left;
    Pixel top;
    Pixel right;
    Pixel bottom;
    double radius;
};

// The pick for a pointer on panel pixel p of a screen with this device pixel
// ratio (at least 1; see devicePixelSpan).
PointerPick pointerPick(PixelPoint p, double ratio);

// Distance test of the hover pick: true when the point (x, y) lies within
// radius (Euclidean, inclusive) of the segment from a to b.
bool segmentWithin(PixelPoint a, PixelPoint b, double x, double y, double radius);
// True when the segment from a to b passes within the pick distance of one of
// the pointer's pixels.
bool segmentWithinPick(PixelPoint a, PixelPoint b, const PointerPick &pointer);

// The sample under the pointer, on the geometry the trace is drawn with
// (every sample at its snapped pixel, joined in sample order). Walking the
// samples in order, sample i is the answer when it is drawn on one of the
// pointer's pixels, and i - 1 when the segment from sample i - 1 to i passes
// within the pick distance of them; -1 when no sample or segment qualifies.
// The maps give the pixels the trace is drawn in: device pixels on a high-DPI
// screen (ScaleMap::toDevice), with the pick made for the same ratio.
//
// Why it is fast: the search descends the y index (and the x index, or the
// ends of a block for x that never decreases) in sample order and skips every
// block whose bounding box, grown by the pick distance, misses the pointer's
// pixels; the points of one pixel column are joined by vertical segments
// covering the column's whole span, so a box around one column that holds the
// pointer holds a hit.
std::ptrdiff_t hitTestTrace(const TraceView &trace, const ScaleMap &xMap, const ScaleMap &yMap,
                            const PointerPick &pointer);
// The same for a pointer on pixel p at ratio 1.
std::ptrdiff_t hitTestTrace(const TraceView &trace, const ScaleMap &xMap, const ScaleMap &yMap,
                            PixelPoint pointer);

// The same by walking every sample: the reference for tests.
std::ptrdiff_t hitTestTraceLinear(const TraceView &trace, const ScaleMap &xMap, const ScaleMap &yMap,
                                  const PointerPick &pointer);
std::ptrdiff_t hitTestTraceLinear(const TraceView &trace, const ScaleMap &xMap,
                                  const ScaleMap &yMap, PixelPoint pointer);
