#include <iostream>

#include "cli/Cli.h"
#include "runtime/Host.h"

int main(int argc, char* argv[]) {
    tv::initAppInfo("torvane-cli");
    return tv::runCli(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
