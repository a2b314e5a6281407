#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "runtime/Cp950.h"
#include "runtime/VbError.h"
#include "support/TestSupport.h"
#include "util/ChildProcess.h"
#include "util/Registry.h"
#include "util/Settings.h"

namespace tv {
namespace {

using reg::HKEY_CURRENT_USER;
using reg::HKEY_LOCAL_MACHINE;

class StoresTest : public test::RuntimeTest {
  protected:
    StoresTest() : config_("XDG_CONFIG_HOME", (temp_ / "config").string()) {}

    static unsigned modeOf(const std::filesystem::path& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    }

    test::ScopedEnv config_;
};

TEST_F(StoresTest, SettingsGiveBackAnyText) {
    const std::string values[] = {
        "",
        "  blanks at both ends  ",
        "line 1\r\nline 2",
        "quote \" and backslash \\ and \\x41",
        std::string("\0\x01\x1f\x7f", 4),
        "中文 設定",
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\MZ72\\DAT\\MZ7.MDB;"};
    for (const std::string& value : values) {
        SaveSetting("SYS", "VX", "Value", value);
        EXPECT_EQ(GetSetting("SYS", "VX", "Value"), value);
    }
    SaveSetting("MZ7", "SYS", "POSID", "01");
    EXPECT_EQ(GetSetting("mz7", "sys", "posid"), "01");
    EXPECT_EQ(GetSetting("MZ7", "SYS", "Missing", "dflt"), "dflt");
    EXPECT_EQ(GetSetting("MZ7", "Other", "POSID", "dflt"), "dflt");
    EXPECT_EQ(GetSetting("SYS", "VX", "Value"), values[6]);
}

TEST_F(StoresTest, SettingsRefuseNamesThatWouldBreakTheFile) {
    const struct {
        const char *section, *key;
    } cases[] = {{"VX", ""}, {"VX", "a=b"}, {"VX", "line\nbreak"}, {"V]X", "Key"}, {"VX", ";Key"}};
    for (const auto& c : cases) {
        try {
            SaveSetting("SYS", c.section, c.key, "x");
            ADD_FAILURE() << c.section << "/" << c.key;
        } catch (const VbError& error) {
            EXPECT_EQ(error.number(), err::kInvalidCall);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));
}

TEST_F(StoresTest, RegistryKeepsTypedValues) {
    ASSERT_TRUE(CreateRegKey(HKEY_CURRENT_USER, "Software\\Torvane"));
    const struct {
        Variant value;
        RegValue stored;
    } cases[] = {
        {Variant(42), {reg::Type::Dword, {0x2A, 0, 0, 0}}},
        {Variant(-1), {reg::Type::Dword, {0xFF, 0xFF, 0xFF, 0xFF}}},
        {Variant("龍門"), {reg::Type::String, {0xC0, 0x73, 0xAA, 0xF9, 0}}},
        {Variant(""), {reg::Type::String, {0}}},
        {Variant(Bytes{1, 2, 0xFF}), {reg::Type::Binary, {1, 2, 0xFF}}},
        {Variant(Bytes{}), {reg::Type::Binary, {}}},
    };
    ASSERT_EQ(toCp950("龍門"), "\xC0\x73\xAA\xF9");
    for (const auto& c : cases) {
        EXPECT_TRUE(WriteReg(HKEY_CURRENT_USER, "software\\TORVANE", "Value", c.value));
        EXPECT_EQ(ReadReg(HKEY_CURRENT_USER, "Software\\Torvane", "value"), c.stored)
            << c.value.text();
    }
    EXPECT_FALSE(ReadReg(HKEY_LOCAL_MACHINE, "Software\\Torvane", "Value"));
}

TEST_F(StoresTest, RegistryWritesOnlyIntoExistingKeys) {
    EXPECT_FALSE(WriteReg(HKEY_CURRENT_USER, "Software\\Torvane", "Value", Variant(1)));
    EXPECT_FALSE(std::filesystem::exists(registryFile(HKEY_CURRENT_USER)));
    ASSERT_TRUE(CreateRegKey(HKEY_CURRENT_USER, "Software\\Torvane\\Sub"));
    EXPECT_TRUE(WriteReg(HKEY_CURRENT_USER, "Software\\Torvane", "Value", Variant(1)));
    EXPECT_TRUE(WriteReg(HKEY_CURRENT_USER, "Software\\Torvane\\Sub", "Value", Variant(2)));
    EXPECT_FALSE(WriteReg(HKEY_CURRENT_USER, "Software\\Torv", "Value", Variant(3)));
    EXPECT_FALSE(WriteReg(0x12345, "Software\\Torvane", "Value", Variant(4)));
    // VB held the root keys as negative 32-bit numbers.
    EXPECT_TRUE(WriteReg(-2147483647, "Software\\Torvane", "Other", Variant(5)));
    EXPECT_EQ(ReadReg(HKEY_CURRENT_USER, "Software\\Torvane", "Other")->data, (Bytes{5, 0, 0, 0}));
}

TEST_F(StoresTest, UnsupportedValueTypesRaise1001AndWriteNothing) {
    ASSERT_TRUE(CreateRegKey(HKEY_CURRENT_USER, "Software\\Torvane"));
    const Variant values[] = {Variant(VbDate::fromParts(2024, 3, 5)),
                              Variant(2.5),
                              Variant(true),
                              Variant::Null(),
                              Variant(),
                              Variant(int64_t{1} << 32)};
    for (const Variant& value : values) {
        try {
            WriteReg(HKEY_CURRENT_USER, "Software\\Torvane", "Value", value);
            ADD_FAILURE() << "no error for kind " << static_cast<int>(value.kind());
        } catch (const VbError& error) {
            EXPECT_EQ(error.number(), 1001);
            EXPECT_EQ(error.description(), "Unsupported value type");
        }
        EXPECT_FALSE(ReadReg(HKEY_CURRENT_USER, "Software\\Torvane", "Value"));
    }
    // The key is opened first: a missing key answers False before the type is looked at.
    EXPECT_FALSE(WriteReg(HKEY_CURRENT_USER, "Software\\Missing", "Value", values[0]));
}

TEST_F(StoresTest, DeletingValues) {
    ASSERT_TRUE(CreateRegKey(HKEY_CURRENT_USER, "Software\\Torvane"));
    ASSERT_TRUE(WriteReg(HKEY_CURRENT_USER, "Software\\Torvane", "Value", Variant("x")));
    EXPECT_TRUE(DelRegValue(HKEY_CURRENT_USER, "SOFTWARE\\torvane", "VALUE"));
    EXPECT_FALSE(ReadReg(HKEY_CURRENT_USER, "Software\\Torvane", "Value"));
    EXPECT_FALSE(DelRegValue(HKEY_CURRENT_USER, "Software\\Torvane", "Value"));
    EXPECT_FALSE(DelRegValue(HKEY_CURRENT_USER, "Software\\Missing", "Value"));
    EXPECT_FALSE(DelRegValue(HKEY_LOCAL_MACHINE, "Software\\Torvane", "Value"));
}

// A second run of the program finds what the first one stored, and nobody else can read it.
TEST_F(StoresTest, StoresSurviveARestartAndArePrivate) {
    SaveSetting("SYS", "VX", "UserID", "店長 alice");
    ASSERT_TRUE(CreateRegKey(HKEY_CURRENT_USER, "Software\\Torvane"));
    ASSERT_TRUE(WriteReg(HKEY_CURRENT_USER, "Software\\Torvane", "Name", Variant("龍門")));
    ASSERT_TRUE(WriteReg(HKEY_CURRENT_USER, "Software\\Torvane", "Count", Variant(7)));
    const test::ScopedEnv out("TORVANE_CHILD_OUT", (temp_ / "child.txt").string());

    ASSERT_EQ(test::runChild("StoresChild.DISABLED_ReadBack"), 0);
    EXPECT_EQ(test::readFile(temp_ / "child.txt"), "店長 alice|龍門|7");

    EXPECT_EQ(modeOf(settingsFile()), 0600u);
    EXPECT_EQ(modeOf(registryFile(HKEY_CURRENT_USER)), 0600u);
    EXPECT_EQ(modeOf(temp_ / "config" / "torvane"), 0700u);
}

TEST(StoresChild, DISABLED_ReadBack) {
    const auto name = ReadReg(HKEY_CURRENT_USER, "Software\\Torvane", "Name");
    const auto count = ReadReg(HKEY_CURRENT_USER, "Software\\Torvane", "Count");
    ASSERT_TRUE(name && count);
    const std::string text(name->data.begin(), name->data.end() - 1);
    std::ofstream(std::getenv("TORVANE_CHILD_OUT"))
        << GetSetting("SYS", "VX", "UserID") << "|" << fromCp950(text) << "|"
        << static_cast<int>(count->data[0]);
}

}  // namespace
}  // namespace tv
