#pragma once

#include <array>
#include <cstdint>

// A colour scheme of the graphs: 13 ARGB colours (alpha in the top byte).
struct ColourScheme
{
    std::uint32_t background;
    std::uint32_t foreground;
    std::array<std::uint32_t, 11> series;
};

// Dark traces on white; also the scheme in force at start-up.
inline constexpr ColourScheme WhiteScheme{
    0xFFFFFFFF, 0xFF000000,
    {0xFF8A2BE2, 0xFFDC143C, 0xFF32CD32, 0xFF4B0082, 0xFFADD8E6, 0xFFDEB887,
     0xFFFF69B4, 0xFFFFD700, 0xFF4682B4, 0xFFFF7F50, 0xFF2F4F4F}};

// Light traces on black. Entries 2 and 5 are the same light green.
inline constexpr ColourScheme BlackScheme{
    0xFF000000, 0xFFFFFFFF,
    {0xFFFFD700, 0xFFFFA07A, 0xFF90EE90, 0xFFB0C4DE, 0xFF00FFFF, 0xFF90EE90,
     0xFFFFB6C1, 0xFF7FFF00, 0xFF4682B4, 0xFFFF7F50, 0xFF778899}};

// Text colour of the close buttons: light salmon on an exactly black background, red otherwise.
constexpr std::uint32_t closeButtonTextColour(std::uint32_t background)
{
    return background == 0xFF000000 ? 0xFFFFA07A : 0xFFFF0000;
}
