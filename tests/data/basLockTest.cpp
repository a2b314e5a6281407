#include "data/basLock.h"

#include <gtest/gtest.h>

#include <fstream>

#include "data/AdoTestSupport.h"
#include "data/Globals.h"
#include "data/RacingChildren.h"
#include "data/basADODB.h"
#include "runtime/Globals.h"
#include "store/DemoStore.h"
#include "support/TestSupport.h"

namespace tv {
namespace {

using test::sqliteExec;
using test::sqliteScalar;

constexpr int kRacedRows = 300;

// SHIFT rows 1 (free), 2 (Null holder) and 3 (held by WS9 since an old time).
class RecordLockTest : public test::RuntimeTest {
  protected:
    RecordLockTest() : db_(temp_ / "MZ7.MDB") {
        createStoreDatabase(db_);
        sqliteExec(db_,
                   "INSERT INTO SHIFT (RNo, ShiftID, EditInfo, EditTime) VALUES "
                   "(1, 'S1', '', NULL), (2, 'S2', NULL, NULL), "
                   "(3, 'S3', 'WS9', '2024-01-02 08:09:10')");
        EXPECT_TRUE(ConnectMDB(db_.string(), gConn));
        SetDBType();
        gLoginWS = "WS1";
        gUserID = "ann";
    }
    ~RecordLockTest() override { gConn = Connection(); }

    std::string holder(int rno) const {
        return sqliteScalar(db_,
                            "SELECT ifnull(EditInfo, 'null') || ' ' || ifnull(EditTime, '-') "
                            "FROM SHIFT WHERE RNo = " +
                                std::to_string(rno));
    }

    std::filesystem::path db_;
};

TEST_F(RecordLockTest, AFreeRowIsTakenWithoutAPrompt) {
    for (int rno : {1, 2}) {
        EXPECT_TRUE(TXChkLock("SHIFT", rno));
        EXPECT_EQ(holder(rno), "WS1 2024-03-05 14:30:15");
    }
    EXPECT_TRUE(host_.boxes.empty());
    EXPECT_TRUE(TXUnLock("SHIFT", 1));
    EXPECT_TRUE(TXChkLockByKey("SHIFT", "S1"));
    EXPECT_EQ(holder(1), "ann 2024-03-05 14:30:15");
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(RecordLockTest, AHeldRowAsksAndNoLeavesItAsItWas) {
    host_.answers = {mb::No};
    EXPECT_FALSE(TXChkLock("SHIFT", 3));
    EXPECT_EQ(holder(3), "WS9 2024-01-02 08:09:10");
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].prompt,
              "<TXChkLOCK>\r\n本筆記錄已被工作站(WS9)鎖定編輯\r\n    鎖定時間:2024/1/2 08:09:10\r\n"
              "    是否要繼續執行作業?");
    EXPECT_EQ(host_.boxes[0].style, mb::YesNo | mb::Exclamation);
    EXPECT_EQ(host_.boxes[0].title, "資料使用中");
    EXPECT_EQ(gPrompt, host_.boxes[0].prompt);

    host_.answers = {mb::Yes};
    EXPECT_TRUE(TXChkLock("SHIFT", 3));
    EXPECT_EQ(holder(3), "WS1 2024-03-05 14:30:15");
}

TEST_F(RecordLockTest, TheKeyPromptAndAskingAgainForTheOwnRow) {
    EXPECT_TRUE(TXChkLockByKey("SHIFT", "S3"));  // default answer Yes
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].prompt,
              "<TXChkLOCKByKey>\r\nUSERIDWS9\r\nEDITTIME2024/1/2 08:09:10\r\nConfirmEXEC?");
    EXPECT_EQ(host_.boxes[0].style, mb::YesNo | mb::Question);
    EXPECT_EQ(host_.boxes[0].title, app().title);
    // Held by the caller itself: asked all the same.
    host_.answers = {mb::No};
    EXPECT_FALSE(TXChkLockByKey("SHIFT", "S3"));
    EXPECT_NE(host_.boxes.back().prompt.find("USERIDann"), std::string::npos);
}

TEST_F(RecordLockTest, AMissingRowIsToldAndGivesFalse) {
    EXPECT_FALSE(TXChkLock("SHIFT", 99));
    EXPECT_FALSE(TXChkLockByKey("SHIFT", "nope"));
    ASSERT_EQ(host_.boxes.size(), 2u);
    EXPECT_EQ(host_.boxes[0].style, mb::OKOnly);
    EXPECT_EQ(host_.boxes[1].prompt, "ErrorKey");
}

TEST_F(RecordLockTest, TheKeyNeverBecomesStatementText) {
    const std::string attack = "x' OR '1'='1";
    EXPECT_FALSE(TXChkLockByKey("SHIFT", attack));
    EXPECT_EQ(gSQL.find(attack), std::string::npos);
    EXPECT_TRUE(TXUnLockByKEY("SHIFT", attack));
    EXPECT_EQ(holder(3), "WS9 2024-01-02 08:09:10");
}

TEST_F(RecordLockTest, FailuresAreReportedUnderTheRoutinesTag) {
    const struct {
        const char* tag;
        std::function<bool()> call;
    } cases[] = {
        {"TXChkLock", [] { return TXChkLock("xxNO", 1); }},  // no EditInfo column
        {"TXChkLock", [] { return TXChkLock("SHIFT", "1 OR 1=1"); }},
        {"TXChkLockByKey", [] { return TXChkLockByKey("NOTABLE", "S1"); }},
        {"TXUnLock", [] { return TXUnLock("xxNO", 1); }},
        {"TXUnLockByKEY", [] { return TXUnLockByKEY("NOTABLE", "S1"); }},
    };
    for (const auto& c : cases) {
        host_.boxes.clear();
        EXPECT_FALSE(c.call()) << c.tag;
        ASSERT_EQ(host_.boxes.size(), 1u) << c.tag;
        EXPECT_NE(host_.boxes[0].prompt.find(std::string("(") + c.tag + ")"), std::string::npos)
            << host_.boxes[0].prompt;
    }
}

TEST_F(RecordLockTest, ReleasingFreesAnyRowAndStampsTheTime) {
    EXPECT_TRUE(TXUnLock("SHIFT", 3));
    EXPECT_EQ(holder(3), " 2024-03-05 14:30:15");
    EXPECT_TRUE(TXUnLock("SHIFT", 1));
    EXPECT_EQ(holder(1), " 2024-03-05 14:30:15");
    sqliteExec(db_, "UPDATE SHIFT SET EditInfo = 'x' WHERE RNo = 2");
    EXPECT_TRUE(TXUnLockByKEY("SHIFT", "S2"));
    EXPECT_EQ(holder(2), " 2024-03-05 14:30:15");
    EXPECT_TRUE(host_.boxes.empty());
}

// Child of the contention test: takes every raced row once, declining every prompt, and writes
// "<rno> <result> <prompts>" a line.
TEST_F(RecordLockTest, DISABLED_TakeRows) {
    const std::filesystem::path dir = std::getenv("TV_RACE_DIR");
    gConn = Connection();
    ASSERT_TRUE(ConnectMDB((dir / "MZ7.MDB").string(), gConn));
    gLoginWS = "WS-" + test::racerName();
    std::ofstream out(dir / ("locks-" + test::racerName()));
    test::waitForGo(dir / "go");
    for (int rno = 100; rno < 100 + kRacedRows; ++rno) {
        host_.boxes.clear();
        host_.answers = {mb::No, mb::No};
        const bool taken = TXChkLock("SHIFT", rno);
        out << rno << ' ' << taken << ' ' << host_.boxes.size() << '\n';
    }
}

TEST_F(RecordLockTest, TwoProcessesTakingTheSameFreeRowNeverBothWin) {
    sqliteExec(db_,
               "WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                   std::to_string(99 + kRacedRows) +
                   ") INSERT INTO SHIFT (RNo, ShiftID, EditInfo) SELECT i, 'R' || i, '' FROM n");
    gConn = Connection();
    test::ScopedEnv dir("TV_RACE_DIR", temp_.path().string());
    EXPECT_EQ(test::raceTwoChildren("RecordLockTest.DISABLED_TakeRows", temp_ / "go"),
              (std::vector<int>{0, 0}));

    const auto a = test::resultLines(temp_ / "locks-A");
    const auto b = test::resultLines(temp_ / "locks-B");
    ASSERT_EQ(a.size(), size_t{kRacedRows});
    ASSERT_EQ(b.size(), size_t{kRacedRows});
    for (int i = 0; i < kRacedRows; ++i) {
        int rno = 0, takenA = 0, takenB = 0, promptsA = 0, promptsB = 0;
        std::istringstream(a[i]) >> rno >> takenA >> promptsA;
        std::istringstream(b[i]) >> rno >> takenB >> promptsB;
        // Exactly one wins without being asked; the other was shown the winner and declined.
        EXPECT_EQ(takenA + takenB, 1) << rno;
        EXPECT_EQ(takenA ? promptsB : promptsA, 1) << rno;
        EXPECT_EQ(takenA ? promptsA : promptsB, 0) << rno;
        EXPECT_EQ(
            sqliteScalar(db_, "SELECT EditInfo FROM SHIFT WHERE RNo = " + std::to_string(rno)),
            takenA ? "WS-A" : "WS-B");
    }
}

}  // namespace
}  // namespace tv
