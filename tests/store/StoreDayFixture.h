// The store and the day that the transfer tests back up, reload and clear.
#pragma once

#include <filesystem>

#include "runtime/VbDate.h"
#include "store/DemoStore.h"

namespace tv::test {

struct DayTable {
    const char* table;
    const char* dayColumn;
};

inline constexpr DayTable kTables[] = {
    {"M_CHECK", "OPDate"}, {"OCHECK", "OPDate"}, {"ORDERH", "OPDate"},      {"ORDERI", "OPDate"},
    {"INVOICE", "OPDate"}, {"MATRPT", "SCDate"}, {"MATORDER", "OrderDate"}, {"M_SLIP", "SlipDate"},
};

inline constexpr const char* kDay = "2024/03/02";
inline constexpr const char* kStoredDay = "2024-03-02 00:00:00";

// A one-store demo database with closed days 2024/03/01 to 03/03.
inline void buildDayStore(const std::filesystem::path& file) {
    DemoOptions options;
    options.start = VbDate::fromParts(2024, 3, 1);
    options.days = 4;
    options.stores = 1;
    options.orders = 40;
    options.seed = 3;
    buildDemoStore(file, options);
}

}  // namespace tv::test
