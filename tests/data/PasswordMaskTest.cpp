// Connection strings in error reports and boxes show no password.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/ErrReport.h"
#include "runtime/VbError.h"

namespace tv {
namespace {

TEST(MaskPasswords, HidesEveryPasswordValueInAnyCase) {
    struct Case {
        std::string text, expected;
    };
    const std::vector<Case> cases = {
        {"Provider=SQLOLEDB;User ID=sa;Password=s3cr;Data Source=X",
         "Provider=SQLOLEDB;User ID=sa;Password=****;Data Source=X"},
        {"PASSWORD=a;pwd=b;PwD = c ;", "PASSWORD=****;pwd=****;PwD = ****;"},
        {"Data Source=a.mdb;Jet OLEDB:Database Password=7093;",
         "Data Source=a.mdb;Jet OLEDB:Database Password=****;"},
        {"jet oledb:database password=7093", "jet oledb:database password=****"},
        {"Password={a;b}};c};Uid=x", "Password=****;Uid=x"},
        {"Pwd='it''s;x';Uid=x", "Pwd=****;Uid=x"},
        {"Pwd=\"a;b\";Uid=x", "Pwd=****;Uid=x"},
        {"連線失敗!\r\nPassword=中文密碼\r\n", "連線失敗!\r\nPassword=****\r\n"},
        {"Password=;Pwd=", "Password=;Pwd="},  // nothing to hide
        {"Password is required", "Password is required"},
        {"PwdUpdDate = now()", "PwdUpdDate = now()"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(maskPasswords(c.text), c.expected) << c.text;
}

TEST(MaskPasswords, ErrorReportsCarryNoPassword) {
    try {
        raise(-2147467259, "Login failed: Server=db;Pwd=top#1;", "Provider");
    } catch (...) {
        captureCurrentException();
    }
    const std::string message = errorMessage("Connect Password=tag#2");
    EXPECT_EQ(message.find("top#1"), std::string::npos) << message;
    EXPECT_EQ(message.find("tag#2"), std::string::npos) << message;
    EXPECT_NE(message.find("Pwd=****;"), std::string::npos) << message;
}

}  // namespace
}  // namespace tv
