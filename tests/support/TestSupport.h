#pragma once
// Shared pieces of the test programs: a temp folder, a scripted host and a fixed clock.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "runtime/Host.h"
#include "runtime/VbDate.h"

namespace tv::test {

// A fresh folder under the system's temp folder, removed with everything in it by the process
// that made it (a forked child, as of a death test, leaves it to its parent).
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
    int owner_;  // the process that made it
};

std::string readFile(const std::filesystem::path& path);
// A public Access fixture of tests/data/fixtures/mdb, unpacked into the folder.
std::filesystem::path unpackMdbFixture(const std::string& name,
                                       const std::filesystem::path& folder);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// Installs a scripted host, fixes "now" at 2024-03-05 14:30:15, resets the module-level values
// and regional settings, and puts everything back afterwards.
class RuntimeTest : public ::testing::Test {
  protected:
    RuntimeTest();
    ~RuntimeTest() override;
    void setNow(VbDate now);

    ScriptedHost host_;
    TempDir temp_;
};

}  // namespace tv::test
