#include "Tiling.h"

#include <cstdint>

namespace {

constexpr int kMinEstimatedCellHeight = 200;
constexpr int kMinCellWidth = 400;
constexpr int kMinTitleCellHeight = 80;
constexpr int kMinBottomAxisTitleCellHeight = 160;

// 32-bit arithmetic that wraps on overflow instead of being undefined; only
// absurd client sizes (near the int limits) ever get there.
int wrappingSub(int a, int b)
{
    return int(std::uint32_t(a) - std::uint32_t(b));
}

int wrappingMul(int a, int b)
{
    return int(std::uint32_t(a) * std::uint32_t(b));
}

} // namespace

TileLayout tileCharts(int clientWidth, int clientHeight, int count)
{
    TileLayout layout{0, 0, 0, 0, {}};
    if (count <= 0)
        return layout;

    // One column first; while the cells would be flatter than the wanted
    // height, halve the rows and the cell width. The estimate is only doubled
    // (not recomputed) and the loop stops once the width gets below 400, so
    // it always ends: the width halves toward 0.
    const int usableHeight = wrappingSub(clientHeight, 2);
    int rows = count;
    int columns = 1;
    int cellWidth = clientWidth;
    int estimatedCellHeight = usableHeight / count;
    while (estimatedCellHeight < kMinEstimatedCellHeight) {
        estimatedCellHeight = wrappingMul(estimatedCellHeight, 2);
        rows = rows / 2 + rows % 2;
        cellWidth /= 2;
        columns *= 2;
        if (cellWidth < kMinCellWidth)
            break;
    }

    layout.rows = rows;
    layout.columns = columns;
    layout.cellHeight = usableHeight / rows;
    layout.cellWidth = clientWidth / columns;
    layout.cells.reserve(std::size_t(count));

    int row = 0;
    int column = 1;
    for (int i = 0; i < count; ++i) {
        ++row;
        if (row > rows) {
            row = 1;
            ++column;
        }
        TileCell cell;
        cell.x = wrappingMul(column - 1, layout.cellWidth) + 1;
        cell.y = wrappingMul(row - 1, layout.cellHeight) + 1;
        cell.height = layout.cellHeight;
        cell.width = wrappingSub(layout.cellWidth, 1);
        cell.titleVisible = layout.cellHeight >= kMinTitleCellHeight;
        cell.bottomAxisTitleVisible = layout.cellHeight >= kMinBottomAxisTitleCellHeight;
        layout.cells.push_back(cell);
    }
    return layout;
}
