// Access files as the Jet provider opens them, from a scratch file that each input overwrites:
// the catalogue and saved queries at open, then every table read as a statement first names it.
// libmdb runs in a child process with limits, so a damaged file must end as a refused file,
// never as a hang or a crash of this process.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "data/Ado.h"
#include "data/MdbImport.h"

namespace {

const std::filesystem::path& scratchFile() {
    static const std::filesystem::path path = [] {
        std::atexit([] { std::filesystem::remove(scratchFile()); });
        return std::filesystem::temp_directory_path() /
               ("torvane-fuzz-mdb-" + std::to_string(getpid()) + ".mdb");
    }();
    return path;
}

void readEveryTable(const std::filesystem::path& path) {
    tv::Connection conn;
    conn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path.string());
    std::vector<std::string> tables;
    for (tv::Recordset rs = conn.Execute("SELECT name FROM sqlite_master WHERE type = 'table'");
         !rs.Eof(); rs.MoveNext())
        tables.push_back(rs.Fields(0).Value().text());
    for (const std::string& table : tables) {
        tv::fuzz::allowingVbErrors([&] {
            for (tv::Recordset rs = conn.Execute("SELECT * FROM [" + table + "]"); !rs.Eof();
                 rs.MoveNext()) {
            }
        });
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path& path = scratchFile();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    tv::fuzz::allowingVbErrors([&] { (void)tv::driver::savedQueries(path, "fuzz.mdb", ""); });
    tv::fuzz::allowingVbErrors([&] { readEveryTable(path); });
    return 0;
}
