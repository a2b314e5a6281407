// Times the demo builder on a year of one busy store (1,000 orders a day) and reports the rows
// written and the file size. Usage: bench_demo_store [DAYS] [ORDERS] [STORES]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "store/DemoStore.h"

int main(int argc, char** argv) {
    tv::DemoOptions options;
    options.start = tv::VbDate::fromParts(2023, 1, 1);
    options.days = argc > 1 ? std::atoi(argv[1]) : 365;
    options.orders = argc > 2 ? std::atoi(argv[2]) : 1000;
    options.stores = argc > 3 ? std::atoi(argv[3]) : 1;
    options.seed = 1;

    const auto path = std::filesystem::temp_directory_path() /
                      ("torvane-bench-demo-" + std::to_string(::getpid()) + ".mdb");
    const auto began = std::chrono::steady_clock::now();
    const tv::DemoSummary summary = tv::buildDemoStore(path, options);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
    const auto bytes = std::filesystem::file_size(path);
    std::filesystem::remove(path);

    std::printf("days %d, stores %d, orders/day %d\n", options.days, options.stores,
                options.orders);
    std::printf("orders %lld, lines %lld, rows %lld\n", static_cast<long long>(summary.orders),
                static_cast<long long>(summary.lines), static_cast<long long>(summary.rows));
    std::printf("time %.2f s, %.0f rows/s, file %.1f MB\n", took.count(),
                static_cast<double>(summary.rows) / took.count(), bytes / 1048576.0);
    return 0;
}
