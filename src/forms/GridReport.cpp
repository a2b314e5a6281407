#include "forms/GridReport.h"

#include <QApplication>

#include "runtime/Host.h"
#include "ui/Fonts.h"
#include "ui/VsPrinter.h"
#include "util/PathMap.h"

namespace tv {

frmPrint& renderGridReport(const FlexGrid& grid) {
    frmPrint& preview = frmPrint::instance();
    preview.fvHeader = "資料列印";
    preview.fvProgID = app().exeName;
    preview.vsp().StartDoc();
    preview.vsp().RenderControl(grid);
    preview.vsp().EndDoc();
    return preview;
}

void writeGridReportPdf(const FlexGrid& grid, const std::string& path) {
    if (!QApplication::instance()) {
        // A report needs fonts and a paint device, not a screen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        useShippedFontConfig();
        static int argc = 1;
        static char name[] = "torvane-cli";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    renderGridReport(grid).vsp().exportPdf(QString::fromStdString(mapPath(path).string()));
}

}  // namespace tv
