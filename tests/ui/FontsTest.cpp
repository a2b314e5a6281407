// Which fontconfig file a program in a temp folder uses: the shipped one from a build tree,
// none (the system configuration) when installed from the package.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "runtime/Host.h"
#include "support/TestSupport.h"
#include "ui/Fonts.h"

namespace tv {
namespace {

class ShippedFontConfig : public test::RuntimeTest {
  protected:
    ShippedFontConfig() : savedPath_(app().path) {
        if (const char* value = std::getenv("FONTCONFIG_FILE")) savedFile_ = value;
        unsetenv("FONTCONFIG_FILE");
        std::filesystem::create_directories(temp_ / "bin");
        app().path = (temp_ / "bin").string();
    }
    ~ShippedFontConfig() override {
        app().path = savedPath_;
        if (savedFile_)
            setenv("FONTCONFIG_FILE", savedFile_->c_str(), 1);
        else
            unsetenv("FONTCONFIG_FILE");
    }
    static std::string chosen() {
        const char* value = std::getenv("FONTCONFIG_FILE");
        return value ? value : "";
    }

    std::string savedPath_;
    std::optional<std::string> savedFile_;
};

TEST_F(ShippedFontConfig, TheFileBesideTheProgramComesFirst) {
    test::writeFile(temp_ / "bin" / "fonts.conf", "<fontconfig/>");
    useShippedFontConfig();
    EXPECT_EQ(chosen(), (temp_ / "bin" / "fonts.conf").string());
}

TEST_F(ShippedFontConfig, AnInstalledProgramLeavesItToTheSystemConfiguration) {
    const auto avail = temp_ / "share" / "fontconfig" / "conf.avail";
    std::filesystem::create_directories(avail);
    test::writeFile(avail / "65-torvane.conf", "<fontconfig/>");
    useShippedFontConfig();
    EXPECT_EQ(chosen(), "");
}

TEST_F(ShippedFontConfig, ASetFileIsKept) {
    setenv("FONTCONFIG_FILE", "/chosen/by/the/user.conf", 1);
    test::writeFile(temp_ / "bin" / "fonts.conf", "<fontconfig/>");
    useShippedFontConfig();
    EXPECT_EQ(chosen(), "/chosen/by/the/user.conf");
}

}  // namespace
}  // namespace tv
