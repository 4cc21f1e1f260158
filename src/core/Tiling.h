#pragma once

#include <vector>

// One chart panel's place in the tiling, in client pixels: its position, its
// size and whether its chart title and bottom-axis title have room to show.
// Sizes are passed on as computed, so a client area too small for the grid
// gives a height of 0 or less or a width of -1 or less.
struct TileCell
{
    int x;
    int y;
    int width;
    int height;
    bool titleVisible;
    bool bottomAxisTitleVisible;
};

// The grid that tileCharts() chose and one cell per chart, in list order.
// For no charts everything is 0 and there are no cells.
struct TileLayout
{
    int rows;
    int columns;
    int cellWidth;
    int cellHeight;
    std::vector<TileCell> cells;
};

// The tiling rule behind `ArrangeCharts`: halves the cell width and doubles
// the columns until the cells are tall enough (an estimated 200 pixels) or
// too narrow (below 400 pixels), then fills the grid column by column, top to
// bottom, leaving a one-pixel gap between columns and above the first row.
TileLayout tileCharts(int clientWidth, int clientHeight, int count);
