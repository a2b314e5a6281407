// The print preview of a year's set-meal grid of a busy store (about 475,000 result rows): the
// time from the print button until the first page is on the screen, and the process's peak
// resident size with the grid alone and with the preview open; then the resident size after
// 離開. With a PDF path it also writes every page to that file and times it.
// Usage: bench_preview_year [ROWS] [PDF]

#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "forms/GridReport.h"
#include "forms/frmPrint.h"
#include "grid/FlexGrid.h"
#include "ui/Fonts.h"
#include "ui/VsPrinter.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point began) {
    return std::chrono::duration<double>(Clock::now() - began).count();
}

// Rows as the set-meal check writes them: day, order, set meals, items (some empty).
void fillGrid(tv::FlexGrid& grid, int rows) {
    grid.setFormatString("營業日期|點單桌次|套餐數量|項目數量");
    const int widths[] = {1400, 1600, 1100, 1100};
    for (int col = 0; col < 4; ++col) grid.setColWidth(col, widths[col]);
    grid.setCell(tv::flexcpAlignment, 0, 0, 0, 3, tv::flexAlignCenterCenter);
    grid.setRedraw(false);
    const int perDay = rows / 365 + 1;
    for (int row = 0; row < rows; ++row) {
        const int day = row / perDay;
        const int month = 1 + day / 31 % 12;
        const int meals = row % 3;
        grid.AddItem("2025/" + std::to_string(month) + "/" + std::to_string(1 + day % 28) + "\t" +
                     std::to_string(1 + row % 3) + "-" + std::to_string(100000 + row) + "\t" +
                     (meals ? std::to_string(meals) : "") + "\t" +
                     std::to_string(2 * meals + (row % 97 == 0)) + "\t");
    }
    grid.setRedraw(true);
}

double peakRssMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

double currentRssMB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1048576.0);
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 475000;
    tv::useShippedFontConfig();
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);

    tv::FlexGrid grid;
    fillGrid(grid, rows);
    const double gridPeak = peakRssMB();

    const auto began = Clock::now();
    tv::frmPrint& form = tv::renderGridReport(grid);
    form.show();
    QCoreApplication::processEvents();
    const QImage firstPage = form.vsp().viewport()->grab().toImage();
    const double firstShown = secondsSince(began);
    const double previewPeak = peakRssMB();
    const int pages = form.vsp().PageCount();
    form.hide();
    QCoreApplication::processEvents();

    std::printf("rows %d, pages %d\n", rows, pages);
    std::printf("print button to first page shown: %.2f s (goal 1 s)\n", firstShown);
    std::printf("peak RSS: grid alone %.1f MB, with the preview %.1f MB (goal 120 MB)\n", gridPeak,
                previewPeak);
    std::printf("resident after 離開: %.1f MB\n", currentRssMB());
    if (argc > 2) {
        const auto start = Clock::now();
        form.vsp().exportPdf(QString::fromUtf8(argv[2]));
        std::printf("PDF of every page: %.1f s, peak RSS %.1f MB\n", secondsSince(start),
                    peakRssMB());
    }
    return firstPage.isNull() ? 1 : 0;
}
