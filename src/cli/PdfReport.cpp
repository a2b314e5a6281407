#include "cli/PdfReport.h"

#include <dlfcn.h>

#include "runtime/VbError.h"
#include "util/DevIde.h"

namespace tv {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kCannotCreateObject = 429;
constexpr const char* kEntry = "torvane_write_grid_report_pdf";

ReportWriter loadWriter() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    const std::string module = reportModulePath(exe.parent_path()).string();
    // Kept loaded for the life of the process: Qt cannot be unloaded once started.
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* entry = handle ? dlsym(handle, kEntry) : nullptr;
    if (!entry) {
        const char* why = dlerror();
        raise(kCannotCreateObject,
              "ActiveX component can't create object: " + (why ? std::string(why) : module));
    }
    return reinterpret_cast<ReportWriter>(entry);
}

}  // namespace

fs::path reportModulePath(const fs::path& exeFolder) {
    if (isInBuildTree(exeFolder, buildFolder()))
        return buildFolder() / TORVANE_MODULE_DIR / TORVANE_REPORT_MODULE;
    return exeFolder / TORVANE_MODULE_DIR_FROM_BIN / TORVANE_REPORT_MODULE;
}

void writeGridReportPdf(const FlexGrid& grid, const std::string& path) {
    static const ReportWriter write = loadWriter();
    write(grid, path);
}

}  // namespace tv
