#pragma once
// A result grid written as the printed report, through the report module: the command line
// itself links no Qt, so that a check without --pdf starts as fast as the engine it queries.

#include <filesystem>
#include <string>

namespace tv {

class FlexGrid;

using ReportWriter = void (*)(const FlexGrid& grid, const std::string& path);

// Where the module lies for a program in exeFolder: in the build folder while the program runs
// from it, else beside the installed programs.
std::filesystem::path reportModulePath(const std::filesystem::path& exeFolder);

// The document of the print preview (title 資料列印, print time, pages numbered) as a PDF file.
// Raises error 429 when the module cannot be loaded.
void writeGridReportPdf(const FlexGrid& grid, const std::string& path);

}  // namespace tv
