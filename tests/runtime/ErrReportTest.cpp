#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "runtime/Cp950.h"
#include "runtime/ErrReport.h"
#include "runtime/Globals.h"
#include "runtime/Guard.h"
#include "runtime/Host.h"
#include "runtime/VbError.h"
#include "support/TestSupport.h"

namespace tv {
namespace {

class ErrReportTest : public test::RuntimeTest {
  protected:
    void failWith(int number, const std::string& description) {
        try {
            raise(number, description);
        } catch (...) {
            captureCurrentException();
        }
    }
};

TEST_F(ErrReportTest, ShowErrMsgBuildsTheFourLineMessage) {
    failWith(13, "Type mismatch");
    host_.setMousePointer(MousePointer::Hourglass);
    ShowErrMsg("QuotDate");
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(
        host_.boxes[0].prompt,
        "處理程序: (QuotDate)\r\n執行錯誤, 代碼:  13\r\n訊息: \r\n     Type mismatch\r\n\r\n");
    EXPECT_EQ(host_.boxes[0].style, mb::OKOnly | mb::Exclamation);
    EXPECT_EQ(host_.boxes[0].title, "Torvane");
    EXPECT_EQ(host_.beeps, 1);
    EXPECT_EQ(host_.mousePointer(), MousePointer::Default);
}

// The record is in the log before the box waits for the user, so a session killed at the box
// still leaves it.
TEST_F(ErrReportTest, TheLogIsWrittenBeforeTheBoxShows) {
    struct LogReadingHost : ScriptedHost {
        std::string path;
        std::vector<std::string> logAtBox;
        int msgBox(const std::string& prompt, int style, const std::string& title) override {
            logAtBox.push_back(std::filesystem::exists(path) ? test::readFile(path) : "");
            return ScriptedHost::msgBox(prompt, style, title);
        }
    } reading;
    reading.path = (temp_ / "prog.ERR").string();
    gErrFile = reading.path;
    setHost(&reading);
    failWith(13, "Type mismatch");
    ShowErrMsg("QuotDate");
    AskErrMsg("ConnectSQL");
    setHost(&host_);
    ASSERT_EQ(reading.boxes.size(), 2u);
    EXPECT_NE(reading.logAtBox[0].find(toCp950("處理程序: (QuotDate)")), std::string::npos);
    EXPECT_NE(reading.logAtBox[1].find(toCp950("處理程序: (ConnectSQL)")), std::string::npos);
}

TEST_F(ErrReportTest, NegativeNumbersCarryTheirSignInPlaceOfTheBlank) {
    failWith(-2147467259, "Could not find file");
    EXPECT_NE(errorMessage("ConnectMDB").find("代碼: -2147467259\r\n"), std::string::npos);
    failWith(3704, "closed");
    EXPECT_NE(errorMessage("x").find("代碼:  3704\r\n"), std::string::npos);
}

TEST_F(ErrReportTest, AskErrMsgReturnsTheAnswer) {
    failWith(5, "bad");
    host_.answers = {mb::No, mb::Yes};
    EXPECT_EQ(AskErrMsg("ConnectSQL"), mb::No);
    EXPECT_EQ(AskErrMsg("ConnectSQL"), mb::Yes);
    EXPECT_EQ(host_.boxes[0].style, mb::YesNo | mb::Exclamation);
    EXPECT_TRUE(host_.boxes[0].prompt.ends_with("\r\n\r\n  是否要繼續執行作業?"));
    EXPECT_EQ(host_.beeps, 2);
}

TEST_F(ErrReportTest, LogErrMsgNeitherBeepsNorShows) {
    gErrFile = (temp_ / "prog.ERR").string();
    failWith(5, "bad");
    LogErrMsg("getParamValue");
    EXPECT_TRUE(host_.boxes.empty());
    EXPECT_EQ(host_.beeps, 0);
    EXPECT_TRUE(std::filesystem::exists(temp_ / "prog.ERR"));
}

TEST_F(ErrReportTest, WithoutAnErrorFileNothingIsWrittenAnywhere) {
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(temp_.path());
    failWith(5, "bad");
    ShowErrMsg("x");
    LogErrMsg("x");
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(std::filesystem::is_empty(temp_.path()));
    EXPECT_EQ(host_.boxes.size(), 1u);
}

TEST_F(ErrReportTest, ErrorLogAppendsStampedRecordsInCp950) {
    const auto log = temp_ / "TORVANE.ERR";
    test::writeFile(log, "old\r\n");
    gErrFile = log.string();
    failWith(13, "型態不符");
    ShowErrMsg("第一");
    setNow(VbDate::fromParts(2024, 12, 31, 23, 59, 58));
    ShowErrMsg("第二");
    const std::string expected = "old\r\n**記錄時間 - 24/03/05, 14:30:15 \r\n" +
                                 errorMessage("第一") + "**記錄時間 - 24/12/31, 23:59:58 \r\n" +
                                 errorMessage("第二");
    EXPECT_EQ(test::readFile(log), toCp950(expected));
}

TEST_F(ErrReportTest, AnUnwritableLogStillShowsTheBox) {
    gErrFile = (temp_ / "missing" / "folder" / "x.ERR").string();
    failWith(5, "bad");
    ShowErrMsg("x");
    EXPECT_EQ(host_.boxes.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(temp_ / "missing"));
}

TEST_F(ErrReportTest, GuardedReportsUnderTheTagAndReturnsTheFailureValue) {
    const int result = guarded<int>("getRNo", -1, []() -> int { raise(11); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(Err().Number, 11);
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_NE(host_.boxes[0].prompt.find("(getRNo)"), std::string::npos);
    EXPECT_NE(host_.boxes[0].prompt.find("Division by zero"), std::string::npos);

    EXPECT_FALSE(guardedRun(
        "x", [] { throw std::runtime_error("boom"); }, LogErrMsg));
    EXPECT_EQ(Err().Number, 5);
    EXPECT_EQ(Err().Description, "boom");
    EXPECT_EQ(host_.boxes.size(), 1u);
}

}  // namespace
}  // namespace tv
