// The report module: everything the command line needs from Qt, loaded only when a report is
// written. It takes the framework (grid, clock, open store, host) from the program that loads
// it, so the report sees the same state as the check that filled the grid.
#include <QApplication>

#include "cli/PdfReport.h"
#include "forms/GridReport.h"
#include "ui/Fonts.h"
#include "ui/VsPrinter.h"
#include "util/PathMap.h"

extern "C" void torvane_write_grid_report_pdf(const tv::FlexGrid& grid, const std::string& path) {
    if (!QApplication::instance()) {
        // A report needs fonts and a paint device, not a screen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        tv::useShippedFontConfig();
        static int argc = 1;
        static char name[] = "torvane-cli";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    tv::renderGridReport(grid).vsp().exportPdf(QString::fromStdString(tv::mapPath(path).string()));
}

static_assert(std::is_same_v<decltype(&torvane_write_grid_report_pdf), tv::ReportWriter>);
