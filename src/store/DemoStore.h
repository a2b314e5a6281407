#pragma once
// The store database of the demos, tests and benchmarks: the store system's schema, and a
// deterministic builder of realistic store data (several stores, days of orders with set meals
// and the two herbal-jelly desserts, bills, invoices, day closes, stock counts, and the open
// business day whose rows carry no business date).

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/VbDate.h"

namespace tv {

// The schema text (tools/store-schema.sql).
std::string_view storeSchemaSql();

// Creates an empty store database: a new file with the schema. Raises error 58 when the file
// exists.
void createStoreDatabase(const std::filesystem::path& path);

// Creates an empty central database of a chain (tools/central-schema.sql). Raises error 58
// when the file exists.
void createCentralDatabase(const std::filesystem::path& path);

struct DemoOptions {
    VbDate start;   // the first business day
    int days = 30;  // the last one is the open day, running: parties seated before 14:00
    int stores = 3;
    int orders = 1000;  // per store and full day
    uint64_t seed = 1;
    bool force = false;  // replace an existing file
};

struct DemoSummary {
    VbDate openDay;
    int64_t orders = 0;
    int64_t lines = 0;
    int64_t rows = 0;  // every row written, all tables
};

// Builds the demo database at path in one transaction. The same options give the same file
// content. Raises error 58 when the file exists and force is not set; the file is replaced only
// once the new one is complete.
DemoSummary buildDemoStore(const std::filesystem::path& path, const DemoOptions& options);

// The demo command line: PATH [--start YYYY/MM/DD] [--days N] [--stores N] [--orders N]
// [--seed N] [--force]. PATH may be written the Windows way. The start defaults to the day that
// makes today the open day. Prints a summary to out or the failure to err; returns the exit code
// (0 done, 1 failed, 2 bad arguments).
int runDemoCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tv
