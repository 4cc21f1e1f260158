#pragma once

// The values the window starts with, shared with the batch tools so that a
// picture or an SVG file made from a script matches the window's defaults.
namespace StartValues {
// Client area below the menu bar, in pixels.
constexpr int ClientWidth = 672;
constexpr int ClientHeight = 512;
// Height-to-width ratio of the SVG files.
constexpr double OutputAspectRatio = 0.6;
// A table of more vectors than this is drawn on one combined panel.
constexpr int MostSeparateVectors = 10;
}
