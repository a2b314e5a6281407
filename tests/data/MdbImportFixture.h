#pragma once
// The public Access sample files (fixtures/mdb/SOURCES.md), kept gzipped and unpacked into a
// temp folder, opened under the Jet provider.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "data/Ado.h"
#include "data/AdoTestSupport.h"
#include "support/TestSupport.h"

namespace tv::test {

inline constexpr const char* kReadOnly = "Cannot update. Database or object is read-only.";

// Sets (or, with nullptr, removes) an environment variable for the scope of a test.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

class MdbImport : public ::testing::Test {
  protected:
    std::filesystem::path unpack(const std::string& name) {
        const auto source =
            std::filesystem::path(TORVANE_SOURCE_DIR) / "tests/data/fixtures/mdb" / (name + ".gz");
        const auto target = temp_ / name;
        const std::string command =
            "gzip -dc '" + source.string() + "' > '" + target.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return target;
    }

    static Connection open(const std::filesystem::path& file, const std::string& password = {}) {
        Connection c;
        c.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file.string() +
               ";Jet OLEDB:Database Password=" + password + ";");
        return c;
    }

    Connection openFixture(const std::string& name) { return open(unpack(name)); }

    TempDir temp_;
};

}  // namespace tv::test
