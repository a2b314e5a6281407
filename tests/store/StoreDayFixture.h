// The store and the day that the transfer tests back up, reload and clear.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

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

// A backup whose second section, the slips, is long enough for a reload to be killed in it.
inline std::string longSlipsBackup() {
    std::string text =
        "TABLECSV_MATORDER\r\nStoreID,OrderDate,OrderNo\r\n'001',2024/03/05,'P1'\r\n"
        "TABLECSV_M_SLIP\r\nStoreID,SlipDate,SlipNo,SlipItem\r\n";
    for (int i = 0; i < 300000; ++i) text += "'001',2024/03/05,'S1'," + std::to_string(i) + "\r\n";
    return text;
}

// Kills the reloading child, waits for it and closes the pipe it reported through; its status.
inline int killReload(pid_t child, const int ready[2]) {
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    close(ready[1]);
    return status;
}

}  // namespace tv::test
