#include <gtest/gtest.h>

#include "runtime/Globals.h"

namespace tv {
namespace {

TEST(GlobalsTest, ResetEmptiesEveryModuleLevelValue) {
    for (std::string* value : {&gSQL, &gDateQuote, &gCalendar, &gLogoFile, &gUserID, &gDBPwd})
        *value = "left over";
    resetGlobals();
    for (const std::string* value : {&gSQL, &gDateQuote, &gCalendar, &gLogoFile, &gUserID, &gDBPwd})
        EXPECT_EQ(*value, "");
}

}  // namespace
}  // namespace tv
