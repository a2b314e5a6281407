#include "forms/GridReport.h"

#include "runtime/Host.h"
#include "ui/VsPrinter.h"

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

}  // namespace tv
