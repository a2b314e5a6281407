// The grid model as a stream of operations: every call the screens and helpers make, with small
// sizes, and an observer that checks the notifications come in matched pairs.

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "FuzzSupport.h"
#include "grid/FlexGrid.h"

namespace {

using tv::FlexAlignment;
using tv::FlexGrid;

class PairCheck : public tv::FlexGridObserver {
  public:
    int open = 0;
    void beginReset() override { ++open; }
    void endReset() override { --open; }
    void beginInsertRows(int, int) override { ++open; }
    void endInsertRows() override { --open; }
    void beginRemoveRows(int, int) override { ++open; }
    void endRemoveRows() override { --open; }
    void beginInsertCols(int, int) override { ++open; }
    void endInsertCols() override { --open; }
    void beginRemoveCols(int, int) override { ++open; }
    void endRemoveCols() override { --open; }
};

// Indexes reach one past the grid and -1 so that the range checks are exercised too.
int index(FuzzedDataProvider& in, int count) {
    return in.ConsumeIntegralInRange(-1, count);
}

void step(FlexGrid& g, FuzzedDataProvider& in) {
    constexpr int kMaxRows = 200;
    constexpr int kMaxCols = 24;
    switch (in.ConsumeIntegralInRange(0, 19)) {
        case 0:
            g.setRows(in.ConsumeIntegralInRange(-1, kMaxRows));
            break;
        case 1:
            g.setCols(in.ConsumeIntegralInRange(-1, kMaxCols));
            break;
        case 2:
            g.setFixedRows(index(in, g.Rows()));
            break;
        case 3:
            g.setFixedCols(index(in, g.Cols()));
            break;
        case 4:
            g.Select(index(in, g.Rows()), index(in, g.Cols()));
            break;
        case 5:
            g.setTopRow(index(in, g.Rows()));
            break;
        case 6: {
            const int r = index(in, g.Rows());
            const int c = index(in, g.Cols());
            g.setTextMatrix(r, c, in.ConsumeRandomLengthString(64));
            break;
        }
        case 7:
            g.setText(in.ConsumeRandomLengthString(64));
            break;
        case 8:
            if (g.Rows() < kMaxRows) g.AddItem(in.ConsumeRandomLengthString(128));
            break;
        case 9:
            if (g.Rows() < kMaxRows) {
                const int r = index(in, g.Rows() + 1);
                g.AddItem(in.ConsumeRandomLengthString(128), r);
            }
            break;
        case 10:
            g.RemoveItem(index(in, g.Rows()));
            break;
        case 11:
            g.Clear();
            break;
        case 12:
            g.setRowHeight(index(in, g.Rows()), in.ConsumeIntegralInRange(-2, 2000));
            break;
        case 13:
            g.setIsSelected(index(in, g.Rows()), in.ConsumeBool());
            break;
        case 14:
            g.setColWidth(index(in, g.Cols()), in.ConsumeIntegralInRange(-2, 5000));
            break;
        case 15:
            g.setColAlignment(index(in, g.Cols()),
                              static_cast<FlexAlignment>(in.ConsumeIntegralInRange(-1, 10)));
            break;
        case 16: {
            const int r1 = index(in, g.Rows());
            const int c1 = index(in, g.Cols());
            const int r2 = index(in, g.Rows());
            const int c2 = index(in, g.Cols());
            g.setCell(tv::flexcpAlignment, r1, c1, r2, c2, in.ConsumeIntegralInRange(-1, 10));
            break;
        }
        case 17:
            g.setFormatString(in.ConsumeRandomLengthString(64));
            break;
        case 18:
            g.setRedraw(in.ConsumeBool());
            break;
        case 19: {
            // Every read of every cell, so stale row bytes or style lists show up at once.
            for (int r = 0; r < g.Rows(); ++r) {
                for (int c = 0; c < g.Cols(); ++c) {
                    (void)g.cellView(r, c);
                    (void)g.displayAlignment(r, c);
                }
            }
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    FlexGrid grid(in.ConsumeIntegralInRange(0, 8), in.ConsumeIntegralInRange(0, 8));
    PairCheck pairs;
    grid.addObserver(&pairs);
    while (in.remaining_bytes() > 0) {
        tv::fuzz::allowingVbErrors([&] { step(grid, in); });
        if (grid.Redraw()) tv::fuzz::require(pairs.open == 0);
        tv::fuzz::require(pairs.open >= 0 && pairs.open <= 1);
    }
    grid.setRedraw(true);
    tv::fuzz::require(pairs.open == 0);
    return 0;
}
