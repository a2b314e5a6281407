// Damaged Access files: the reader runs in a child process, so a file that sends libmdb into an
// endless loop is refused promptly with Jet's error and the caller's memory stays as it was;
// dates no Jet file can hold are refused, naming their table and column.

#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "data/MdbImportFixture.h"

namespace tv::test {
namespace {

size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// One byte of the catalogue changed: libmdb's property reader then loops, its memory growing
// without end.
TEST_F(MdbImport, AFileThatHangsTheReaderIsRefusedAndCostsTheCallerNothing) {
    const auto file = unpack("jackcess_queryTestV2000.mdb");
    std::string bytes = readFile(file);
    constexpr size_t kCatalogueByte = 135144;
    ASSERT_EQ(bytes.at(kCatalogueByte), '\x18');
    bytes[kCatalogueByte] = '\0';
    writeFile(file, bytes);

    const size_t before = residentBytes();
    const VbError e = errorOf([&] { open(file); });
    EXPECT_EQ(e.number(), ado::err::kFail);
    EXPECT_EQ(e.description(), "Unrecognized database format '" + file.string() + "'.");
    EXPECT_LT(residentBytes(), before + (8u << 20));
}

// Table1's row "a" holds 1981-12-12 in column G. The table's rows are read when a statement
// first names it.
TEST_F(MdbImport, ADateOutsideJetsYearsIsRefusedAsDamage) {
    const auto file = unpack("jackcess_testV2000.mdb");
    const std::string sound = readFile(file);
    const auto stored = std::bit_cast<std::array<char, 8>>(29932.0);
    const std::string pattern(stored.begin(), stored.end());
    const size_t at = sound.find(pattern);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(sound.find(pattern, at + 1), std::string::npos);

    const double damaged[] = {std::numeric_limits<double>::quiet_NaN(), 1e7, -657435.0, 2958466.0,
                              std::numeric_limits<double>::infinity()};
    for (const double serial : damaged) {
        std::string bytes = sound;
        const auto raw = std::bit_cast<std::array<char, 8>>(serial);
        std::memcpy(bytes.data() + at, raw.data(), raw.size());
        writeFile(file, bytes);
        Connection c = open(file);
        EXPECT_TRUE(c.Execute("SELECT * FROM Table2").Eof());  // the damage lies elsewhere
        const VbError e = errorOf([&] { c.Execute("SELECT * FROM Table1"); });
        EXPECT_EQ(e.number(), ado::err::kFail) << serial;
        EXPECT_EQ(e.description(), "Cannot read '" + file.string() +
                                       "': the date in column 'G' of table 'Table1' lies outside "
                                       "the years 100 to 9999; the file is damaged.")
            << serial;
    }
    // The first and the last moment Jet knows still read.
    for (const auto& [serial, date] :
         {std::pair{-657434.999988, VbDate::fromParts(100, 1, 1, 23, 59, 59)},
          std::pair{2958465.999988, VbDate::fromParts(9999, 12, 31, 23, 59, 59)}}) {
        std::string bytes = sound;
        const auto raw = std::bit_cast<std::array<char, 8>>(serial);
        std::memcpy(bytes.data() + at, raw.data(), raw.size());
        writeFile(file, bytes);
        EXPECT_EQ(open(file).Execute("SELECT G FROM Table1 WHERE A = 'a'")(0).Value(),
                  Variant(date));
    }
}

}  // namespace
}  // namespace tv::test
