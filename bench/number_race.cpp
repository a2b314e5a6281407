// Two processes drawing numbers from one series of a store file at the same moment: the time
// taken, the numbers each was given and refused, and whether any number was handed out twice.
// Usage: bench_number_race [NUMBERS_PER_PROCESS]   (default 5000)
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "data/Globals.h"
#include "data/basADODB.h"
#include "data/basNo.h"
#include "runtime/Host.h"
#include "store/DemoStore.h"

namespace fs = std::filesystem;

namespace {

int draw(const fs::path& dir, const std::string& name, int count) {
    tv::ScriptedHost quiet;
    tv::setHost(&quiet);
    if (!tv::ConnectMDB((dir / "MZ7.MDB").string(), tv::gConn)) return 1;
    std::ofstream out(dir / ("numbers-" + name));
    while (!fs::exists(dir / "go")) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int i = 0; i < count; ++i) {
        int64_t number = 0;
        if (tv::getNoMDB("SO", "A", number))
            out << number << '\n';
        else
            out << "F\n";
        quiet.boxes.clear();
    }
    return 0;
}

pid_t spawn(const std::string& self, const std::string& name, const fs::path& dir, int count) {
    std::vector<std::string> arguments = {self, "child", name, dir.string(), std::to_string(count)};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) std::exit(1);
    return pid;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "child")
        return draw(argv[3], argv[2], std::atoi(argv[4]));
    const int count = argc > 1 ? std::atoi(argv[1]) : 5000;
    const fs::path dir = fs::temp_directory_path() / ("number_race." + std::to_string(getpid()));
    fs::create_directories(dir);
    tv::createStoreDatabase(dir / "MZ7.MDB");
    const std::string self = fs::read_symlink("/proc/self/exe").string();

    const auto start = std::chrono::steady_clock::now();
    std::vector<pid_t> pids = {spawn(self, "A", dir, count), spawn(self, "B", dir, count)};
    std::ofstream(dir / "go").put('1');
    for (pid_t pid : pids) waitpid(pid, nullptr, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::set<long long> taken;
    long long given = 0, refused = 0;
    for (const char* name : {"A", "B"}) {
        long long mine = 0, no = 0;
        std::ifstream in(dir / (std::string("numbers-") + name));
        for (std::string line; std::getline(in, line);) {
            if (line == "F") {
                ++no;
                continue;
            }
            ++mine;
            taken.insert(std::stoll(line));
        }
        std::printf("process %s: %lld numbers, %lld refused\n", name, mine, no);
        given += mine;
        refused += no;
    }
    tv::ScriptedHost quiet;
    tv::setHost(&quiet);
    tv::ConnectMDB((dir / "MZ7.MDB").string(), tv::gConn);
    tv::Recordset rs = tv::gConn.Execute("SELECT NoNext FROM xxNO");
    const long long next = rs.Eof() ? 0 : rs(0).Value().toLong();
    rs.Close();
    tv::gConn = tv::Connection();
    const long long highest = taken.empty() ? 0 : *taken.rbegin();
    std::printf(
        "%.2f s for %d calls; %lld given, %lld distinct, highest %lld, NoNext %lld, "
        "%lld refused\n",
        seconds, 2 * count, given, static_cast<long long>(taken.size()), highest, next, refused);
    fs::remove_all(dir);
    const bool sound = static_cast<long long>(taken.size()) == given && next == highest + 1;
    std::printf("%s\n", sound ? "no duplicates" : "DUPLICATES OR A WRONG NoNext");
    return sound ? 0 : 2;
}
