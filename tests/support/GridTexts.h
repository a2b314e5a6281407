#pragma once
// A grid's contents as plain vectors, for comparing in tests.

#include <string>
#include <vector>

#include "grid/FlexGrid.h"

namespace tv::test {

using Texts = std::vector<std::string>;

inline Texts rowTexts(const FlexGrid& grid, int row) {
    Texts texts;
    for (int c = 0; c < grid.Cols(); ++c) texts.push_back(grid.TextMatrix(row, c));
    return texts;
}

inline Texts column(const FlexGrid& grid, int col) {
    Texts texts;
    for (int r = 0; r < grid.Rows(); ++r) texts.push_back(grid.TextMatrix(r, col));
    return texts;
}

inline std::vector<int> rowData(const FlexGrid& grid) {
    std::vector<int> data;
    for (int r = 0; r < grid.Rows(); ++r) data.push_back(grid.RowData(r));
    return data;
}

}  // namespace tv::test
