// Access files as importMdb reads them, from a scratch file that each input overwrites. libmdb
// can loop without end on a damaged catalogue, so run this under -timeout and -rss_limit_mb.

#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path& path = scratchFile();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    tv::fuzz::allowingVbErrors([&] { sqlite3_close(tv::driver::importMdb(path, "fuzz.mdb", "")); });
    return 0;
}
