// torvane-demo PATH [--start YYYY/MM/DD] [--days N] [--stores N] [--orders N] [--seed N] [--force]
// Builds the demo store database.

#include <iostream>
#include <string>
#include <vector>

#include "store/DemoStore.h"

int main(int argc, char** argv) {
    return tv::runDemoCommand(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                              std::cerr);
}
