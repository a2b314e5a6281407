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
#include "util/ChildProcess.h"

namespace tv::test {

inline constexpr const char* kReadOnly = "Cannot update. Database or object is read-only.";

class MdbImport : public ::testing::Test {
  protected:
    std::filesystem::path unpack(const std::string& name) {
        return unpackMdbFixture(name, temp_.path());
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
