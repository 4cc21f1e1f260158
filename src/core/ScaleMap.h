#pragma once

#include <cstdint>

// A pixel coordinate. 64 bits: a deep zoom puts neighbouring samples
// billions of pixels away, and their segments must keep their true slope.
using Pixel = std::int64_t;

// Largest pixel coordinate a snapped value may take, either sign: beyond any
// zoom doubles can express, and small enough that every pixel is an exact
// double.
inline constexpr double PixelLimit = 4503599627370496.0; // 2^52

// Rounds a pixel position to the pixel it is drawn at: floor(p + 0.5),
// clamped to +/-PixelLimit (NaN goes to +PixelLimit). Monotone, so it keeps
// the order of values. Drawing, reduction and hit testing all use it, so they
// agree on every sample's pixel. Hand-rolled floor: the library call is the
// cost of a whole sample in the hot loops.
inline Pixel snapPixel(double p)
{
    p = p < PixelLimit ? p : PixelLimit;
    p = p > -PixelLimit ? p : -PixelLimit;
    const double q = p + 0.5;
    auto i = static_cast<std::int64_t>(q);
    if (static_cast<double>(i) > q)
        --i;
    return i;
}

// Panel pixels and device pixels. Pixel p covers the positions [p - 0.5,
// p + 0.5) (snapPixel rounds into it). On a screen of device pixel ratio r,
// panel position p is device position p r - (r - 1) / 2, so for a whole r
// panel pixel p covers exactly the device pixels (p - 1) r + 1 to p r. At
// r = 2 these are the pixels on which the painter strokes a line one panel
// pixel wide at p (frame, ticks, grid) and those a pointer rounds to p, so
// traces drawn in device pixels stay between the frame lines and meet the
// grid. At r = 1 both grids are the same.
inline double toDevicePosition(double p, double ratio)
{
    return p * ratio - (ratio - 1.0) * 0.5;
}

// The device pixels whose centres lie in one panel pixel, inclusive. Ratios
// below 1 are not supported (a panel pixel could hold no device pixel).
struct PixelSpan
{
    Pixel first;
    Pixel last;
};
PixelSpan devicePixelSpan(Pixel pixel, double ratio);

// Affine map from data values to pixel positions: s1 maps to p1 and s2 to p2.
// Copyable and cheap; a vertical axis maps its minimum to the bottom pixel
// (p1 > p2). A zero-width value range maps everything to p1.
class ScaleMap
{
public:
    ScaleMap() = default;
    ScaleMap(double s1, double s2, double p1, double p2);

    double s1() const { return m_s1; }
    double s2() const { return m_s2; }
    double p1() const { return m_p1; }
    double p2() const { return m_p2; }

    // Pixels per data unit; negative for a vertical axis.
    double factor() const { return m_factor; }

    double toPixel(double v) const { return m_p1 + (v - m_s1) * m_factor; }
    double toValue(double p) const;
    // The pixel a value is drawn at (see snapPixel).
    Pixel snap(double v) const { return snapPixel(toPixel(v)); }

    // The same values on the device pixels of a screen with this device pixel
    // ratio (see toDevicePosition); ratio 1 gives an identical map.
    ScaleMap toDevice(double ratio) const;

private:
    double m_s1 = 0.0;
    double m_s2 = 1.0;
    double m_p1 = 0.0;
    double m_p2 = 1.0;
    double m_factor = 1.0;
};
