#pragma once

#include "ScaleMap.h"
#include "TraceReduction.h"

#include <cstddef>

// Distance test of the hover pick: true when the pixel p lies within 1 pixel
// (Euclidean, inclusive) of the segment from a to b.
bool segmentWithinOnePixel(PixelPoint a, PixelPoint b, PixelPoint p);

// The sample under the pointer, on the geometry the trace is drawn with
// (every sample at its snapped pixel, joined in sample order). Walking the
// samples in order, sample i is the answer when it is drawn exactly at the
// pointer's pixel, and i - 1 when the segment from sample i - 1 to i passes
// within 1 pixel; -1 when no sample or segment qualifies.
//
// Why it is fast: the search descends the y index (and the x index, or the
// ends of a block for x that never decreases) in sample order and skips every
// block whose bounding box, grown by 1 pixel, misses the pointer; the points
// of one pixel column are joined by vertical segments covering the column's
// whole span, so a box around one column that holds the pointer holds a hit.
std::ptrdiff_t hitTestTrace(const TraceView &trace, const ScaleMap &xMap, const ScaleMap &yMap,
                            PixelPoint pointer);

// The same by walking every sample: the reference for tests.
std::ptrdiff_t hitTestTraceLinear(const TraceView &trace, const ScaleMap &xMap,
                                  const ScaleMap &yMap, PixelPoint pointer);
