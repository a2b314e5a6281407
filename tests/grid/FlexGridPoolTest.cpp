#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "grid/FlexGrid.h"

namespace tv {
namespace {

using Table = std::vector<std::vector<std::string>>;

// The grid's cells must always equal a plain table put through the same edits, however the
// text pool moved rows around and compacted itself.
class Mirror {
  public:
    Mirror() : grid_(1, 5) { table_.assign(1, std::vector<std::string>(5)); }

    void addItem(const std::vector<std::string>& fields, int row) {
        std::string item;
        for (const std::string& f : fields) item += f + "\t";
        grid_.AddItem(item, row);
        std::vector<std::string> cells(grid_.Cols());
        for (size_t c = 0; c < cells.size() && c < fields.size(); ++c) cells[c] = fields[c];
        table_.insert(table_.begin() + row, cells);
    }
    void setText(int row, int col, const std::string& text) {
        grid_.setTextMatrix(row, col, text);
        table_[row][col] = text;
    }
    void removeItem(int row) {
        grid_.RemoveItem(row);
        table_.erase(table_.begin() + row);
    }
    void setCols(int cols) {
        grid_.setCols(cols);
        for (auto& row : table_) row.resize(cols);
    }
    void setRows(int rows) {
        grid_.setRows(rows);
        table_.resize(rows, std::vector<std::string>(grid_.Cols()));
    }
    void expectSame(int step) const {
        ASSERT_EQ(grid_.Rows(), static_cast<int>(table_.size())) << step;
        for (int r = 0; r < grid_.Rows(); ++r) {
            for (int c = 0; c < grid_.Cols(); ++c) {
                ASSERT_EQ(grid_.cellView(r, c), table_[r][c])
                    << "step " << step << " at " << r << "," << c;
            }
        }
    }
    FlexGrid& grid() { return grid_; }

  private:
    FlexGrid grid_;
    Table table_;
};

std::string randomText(std::mt19937& rng) {
    static const std::vector<std::string> kPieces = {"",
                                                     "0",
                                                     "2024/3/5",
                                                     "套餐",
                                                     "合計:",
                                                     "a\tb",
                                                     std::string(130, 'x'),
                                                     std::string(300, 'y') + "龜苓膏"};
    return kPieces[rng() % kPieces.size()] + (rng() % 3 == 0 ? std::to_string(rng()) : "");
}

TEST(FlexGridPoolTest, RandomEditsMatchAPlainTable) {
    std::mt19937 rng(20240305);
    Mirror m;
    for (int step = 0; step < 30000; ++step) {
        const int rows = m.grid().Rows();
        const int cols = m.grid().Cols();
        const unsigned op = rng() % 100;
        if (op < 40) {
            std::vector<std::string> fields(rng() % 7);
            for (std::string& f : fields) f = randomText(rng);
            for (std::string& f : fields) f.erase(std::remove(f.begin(), f.end(), '\t'), f.end());
            m.addItem(fields, static_cast<int>(rng() % (rows + 1)));
        } else if (op < 75 && rows > 0 && cols > 0) {
            m.setText(rng() % rows, rng() % cols, randomText(rng));
        } else if (op < 95 && rows > 1) {
            m.removeItem(rng() % rows);
        } else if (op < 97) {
            m.setCols(1 + rng() % 7);
        } else if (op < 98) {
            m.setRows(rng() % (rows + 3));
        }
        if (step % 1000 == 0) m.expectSame(step);
    }
    m.expectSame(-1);
}

TEST(FlexGridPoolTest, AddItemMayCopyTheGridsOwnText) {
    FlexGrid grid(1, 2);
    grid.AddItem(std::string(200, 'a') + "\tb");
    for (int i = 0; i < 50; ++i) grid.AddItem(grid.cellView(grid.Rows() - 1, 0));
    EXPECT_EQ(grid.TextMatrix(51, 0), std::string(200, 'a'));
    grid.setTextMatrix(1, 1, grid.cellView(1, 0));
    EXPECT_EQ(grid.TextMatrix(1, 1), std::string(200, 'a'));
}

}  // namespace
}  // namespace tv
