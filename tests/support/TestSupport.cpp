#include "support/TestSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "runtime/Globals.h"
#include "runtime/Regional.h"
#include "runtime/VbError.h"

namespace tv::test {

TempDir::TempDir() : owner_(getpid()) {
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    do {
        path_ = base / ("torvane-test-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
}

TempDir::~TempDir() {
    if (getpid() != owner_) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::filesystem::path unpackMdbFixture(const std::string& name,
                                       const std::filesystem::path& folder) {
    const auto source =
        std::filesystem::path(TORVANE_SOURCE_DIR) / "tests/data/fixtures/mdb" / (name + ".gz");
    const auto target = folder / name;
    const std::string command = "gzip -dc '" + source.string() + "' > '" + target.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return target;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

RuntimeTest::RuntimeTest() {
    setHost(&host_);
    setNow(VbDate::fromParts(2024, 3, 5, 14, 30, 15));
    resetGlobals();
    regional() = Regional{};
    Err().Clear();
    app().title = "Torvane";
}

RuntimeTest::~RuntimeTest() {
    setHost(nullptr);
    setClock({});
    resetGlobals();
}

void RuntimeTest::setNow(VbDate now) {
    setClock([now] { return now; });
}

}  // namespace tv::test
