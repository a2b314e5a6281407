// Renders a grid of check results into the print preview window (as the print buttons do:
// StartDoc, RenderControl, EndDoc with the page stamps), writes the document to a PDF file
// several times and prints it once more through the printer path (a PDF-format printer).
// Prints the pages, the time of each step, the export's pages per second (median of the
// writes, by wall and by CPU time, against the goal of 1,500), the PDF size and the process's
// peak resident size.
// Usage: bench_print_grid_pdf [ROWS] [PDF] [WRITES]

#include <sys/resource.h>

#include <QApplication>
#include <QPrinter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "forms/frmPrint.h"
#include "grid/FlexGrid.h"
#include "ui/Fonts.h"
#include "ui/VsPrinter.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point began) {
    return std::chrono::duration<double>(Clock::now() - began).count();
}

void fillGrid(tv::FlexGrid& grid, int rows) {
    grid.setFormatString("^營業日期|^店代號|^點單桌次|^龜苓膏數量|^贈券數量");
    const int widths[] = {1400, 1100, 1100, 1400, 1400};
    for (int col = 0; col < 5; ++col) grid.setColWidth(col, widths[col]);
    grid.setRedraw(false);
    for (int row = 1; row <= rows; ++row) {
        const int count = row % 7;
        grid.AddItem("2024/03/" + std::to_string(1 + row % 28) + "\t" +
                     std::to_string(100 + row % 5) + "\t" + std::to_string(row) + "\t" +
                     std::to_string(count) + "\t" + std::to_string(count / 2));
    }
    grid.setRedraw(true);
}

double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

long peakRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
    const std::filesystem::path pdf =
        argc > 2 ? std::filesystem::path(argv[2])
                 : std::filesystem::temp_directory_path() / "torvane-bench-print.pdf";
    const int writes = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
    const auto printed = std::filesystem::path(pdf).replace_extension(".printed.pdf");
    tv::useShippedFontConfig();
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);

    tv::FlexGrid grid;
    fillGrid(grid, rows);

    auto began = Clock::now();
    tv::frmPrint& form = tv::frmPrint::instance();
    form.fvHeader = "資料列印";
    form.fvProgID = "torvane";
    tv::VsPrinter& vsp = form.vsp();
    vsp.StartDoc();
    vsp.RenderControl(grid);
    vsp.EndDoc();
    const double render = secondsSince(began);

    std::vector<double> wall, cpu;
    for (int i = 0; i < writes; ++i) {
        began = Clock::now();
        const double cpuBegan = cpuSeconds();
        vsp.exportPdf(QString::fromStdString(pdf.string()));
        wall.push_back(secondsSince(began));
        cpu.push_back(cpuSeconds() - cpuBegan);
    }
    const double exported = median(wall);

    began = Clock::now();
    vsp.printer().setOutputFormat(QPrinter::PdfFormat);
    vsp.printer().setOutputFileName(QString::fromStdString(printed.string()));
    vsp.PrintDoc();
    const double print = secondsSince(began);

    std::printf("rows %d, pages %d\n", rows, vsp.PageCount());
    std::printf("render + stamp %.2f s, PDF export %.2f s, print %.2f s\n", render, exported,
                print);
    double load[3] = {};
    getloadavg(load, 3);
    std::printf(
        "PDF export, median of %d: %.0f pages/s by wall, %.0f by CPU (goal 1500); load "
        "average %.2f\n",
        writes, vsp.PageCount() / exported, vsp.PageCount() / median(cpu), load[0]);
    std::printf("PDF %s: %.1f MB; peak RSS %.1f MB\n", pdf.c_str(),
                std::filesystem::file_size(pdf) / 1048576.0, peakRssKiB() / 1024.0);
    std::filesystem::remove(printed);
    return 0;
}
