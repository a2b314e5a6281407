// Fills a grid the way a year's set-meal check does (200,000 rows of 6 short cells, screen
// updates off) and prints the time taken and the process's peak resident size.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "grid/FlexGrid.h"

namespace {

constexpr int kRows = 200000;
constexpr int kCols = 6;

long peakRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double millisSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Business day, store, order number, set meals, items and a dish name, TAB-ended.
void buildRow(int i, std::string& item) {
    item.clear();
    item += "2024/" + std::to_string(1 + i % 12) + "/" + std::to_string(1 + i % 28) + "\t";
    item += "S" + std::to_string(10 + i % 40) + "\t";
    item += "A" + std::to_string(100000 + i) + "\t";
    item += std::to_string(1 + i % 3) + "\t";
    item += std::to_string(2 * (1 + i % 3) + (i % 17 == 0)) + "\t";
    item += i % 2 ? "特種龜苓膏\t" : "靈芝龜苓膏\t";
}

}  // namespace

int main() {
    const long baseline = peakRssKiB();
    tv::FlexGrid grid(1, kCols);
    std::string item;

    auto start = std::chrono::steady_clock::now();
    grid.setRedraw(false);
    for (int i = 0; i < kRows; ++i) {
        buildRow(i, item);
        grid.AddItem(item);
        grid.setRowData(grid.Rows() - 1, 9);
    }
    grid.setRedraw(true);
    const double fillMs = millisSince(start);
    const long filled = peakRssKiB();

    start = std::chrono::steady_clock::now();
    size_t bytes = 0;
    for (int r = 0; r < grid.Rows(); ++r) {
        for (int c = 0; c < kCols; ++c) bytes += grid.cellView(r, c).size();
    }
    const double scanMs = millisSince(start);

    start = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000; ++i) grid.setTextMatrix(1 + (i * 197) % kRows, 2, "B0000001");
    const double editMs = millisSince(start);

    start = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000; ++i) grid.RemoveItem(grid.Rows() / 2);
    const double removeMs = millisSince(start);

    start = std::chrono::steady_clock::now();
    grid.setRows(1);
    const double emptyMs = millisSince(start);

    std::printf("AddItem %d rows x %d cols: %.1f ms (%.0f ns/row)\n", kRows, kCols, fillMs,
                fillMs * 1e6 / kRows);
    std::printf("read every cell (%zu bytes of text): %.1f ms\n", bytes, scanMs);
    std::printf("1000 cell edits: %.2f ms\n", editMs);
    std::printf("1000 RemoveItem in the middle: %.1f ms\n", removeMs);
    std::printf("Rows = 1: %.2f ms\n", emptyMs);
    std::printf("peak RSS: %ld KiB before, %ld KiB after the fill (+%ld KiB)\n", baseline, filled,
                filled - baseline);
    return 0;
}
