#include "data/basNo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "data/AdoTestSupport.h"
#include "data/Globals.h"
#include "data/RacingChildren.h"
#include "data/basADODB.h"
#include "runtime/Globals.h"
#include "store/DemoStore.h"
#include "support/PgCluster.h"
#include "support/TestSupport.h"

namespace tv {
namespace {

using test::sqliteExec;
using test::sqliteScalar;

// Each draw commits to disk; a few seconds of drawing is enough to make the two meet.
constexpr int kNumbersPerChild = 500;

class GetNoMdbTest : public test::RuntimeTest {
  protected:
    GetNoMdbTest() : db_(temp_ / "MZ7.MDB") {
        createStoreDatabase(db_);
        EXPECT_TRUE(ConnectMDB(db_.string(), gConn));
        SetDBType();
    }
    ~GetNoMdbTest() override { gConn = Connection(); }

    std::string scalar(const std::string& sql) const { return sqliteScalar(db_, sql); }

    std::filesystem::path db_;
};

TEST_F(GetNoMdbTest, ASeriesStartsAtOneAndCountsOn) {
    int64_t number = 0;
    std::string formatted = "old";
    ASSERT_TRUE(getNoMDB("SO", "A", number, formatted));
    EXPECT_EQ(number, 1);
    EXPECT_EQ(formatted, "A-001");
    EXPECT_EQ(scalar("SELECT NoNext FROM xxNO WHERE NoCode = 'SO' AND NoBy = 'A'"), "2");
    EXPECT_EQ(scalar("SELECT FileDate = UpdDate FROM xxNO"), "1");

    setNow(VbDate::fromParts(2024, 3, 6, 9, 0, 0));
    ASSERT_TRUE(getNoMDB("SO", "A", number));
    EXPECT_EQ(number, 2);
    EXPECT_EQ(scalar("SELECT NoNext || ' ' || UpdDate || ' ' || FileDate FROM xxNO"),
              "3 2024-03-06 09:00:00 2024-03-05 14:30:15");
    // Another key is another series.
    ASSERT_TRUE(getNoMDB("SO", "B", number));
    EXPECT_EQ(number, 1);
    EXPECT_EQ(gSQL, "Select * From xxNO Where NoCode = 'SO'   And NoBy = 'B'");
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(GetNoMdbTest, TheSuffixSwitchesFromDashToFourDigitsAtOneThousand) {
    const struct {
        int64_t number;
        const char* text;
    } cases[] = {{1, "X-001"}, {999, "X-999"}, {1000, "X1000"}, {12345, "X12345"}};
    for (const auto& c : cases) EXPECT_EQ(formatSeriesNo("X", c.number), c.text) << c.number;

    sqliteExec(db_, "INSERT INTO xxNO (NoCode, NoBy, NoNext) VALUES ('SO', 'X', 999)");
    int64_t number = 0;
    std::string formatted;
    ASSERT_TRUE(getNoMDB("SO", "X", number, formatted));
    EXPECT_EQ(formatted, "X-999");
    ASSERT_TRUE(getNoMDB("SO", "X", number, formatted));
    EXPECT_EQ(formatted, "X1000");
}

TEST_F(GetNoMdbTest, ApostrophesAreDoubledAndBlanksKeptInTheNewRow) {
    int64_t number = 0;
    ASSERT_TRUE(getNoMDB(" O'K ", " B ", number));
    EXPECT_EQ(gSQL, "Select * From xxNO Where NoCode = 'O''K'   And NoBy = 'B'");
    EXPECT_EQ(scalar("SELECT '[' || NoCode || '][' || NoBy || ']' FROM xxNO"), "[ O'K ][ B ]");
}

TEST_F(GetNoMdbTest, AFailureIsReportedAndGivesFalse) {
    sqliteExec(db_, "DROP TABLE xxNO");
    int64_t number = 7;
    EXPECT_FALSE(getNoMDB("SO", "A", number));
    EXPECT_EQ(number, 7);
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_NE(host_.boxes[0].prompt.find("getNoMDB"), std::string::npos);
}

TEST_F(GetNoMdbTest, ASecondWorkstationMeetingTheLockGetsFalseNotADuplicate) {
    int64_t number = 0;
    ASSERT_TRUE(getNoMDB("SO", "A", number));
    Connection other;
    other.Open(test::jetConnectionString(db_));
    Recordset holder;
    holder.Open("Select * From xxNO", other, ado::adOpenDynamic, ado::adLockPessimistic);
    holder("UpdDate") = Variant(Now());

    EXPECT_FALSE(getNoMDB("SO", "A", number));
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_NE(host_.boxes[0].prompt.find("getNoMDB"), std::string::npos);
    holder.CancelUpdate();
    ASSERT_TRUE(getNoMDB("SO", "A", number));
    EXPECT_EQ(number, 2);
}

// Child of the contention test: draws numbers and writes those it was given, one a line, and
// an "F" for every refusal.
TEST_F(GetNoMdbTest, DISABLED_DrawNumbers) {
    const std::filesystem::path dir = std::getenv("TV_RACE_DIR");
    const int count = std::atoi(std::getenv("TV_RACE_COUNT"));
    gConn = Connection();
    ASSERT_TRUE(ConnectMDB((dir / "MZ7.MDB").string(), gConn));
    std::ofstream out(dir / ("numbers-" + test::racerName()));
    test::waitForGo(dir / "go");
    for (int i = 0; i < count; ++i) {
        int64_t number = 0;
        if (getNoMDB("SO", "A", number))
            out << number << '\n';
        else
            out << "F\n";
        host_.boxes.clear();
    }
}

TEST_F(GetNoMdbTest, TwoProcessesDrawingAtOnceNeverShareANumber) {
    int64_t number = 0;
    ASSERT_TRUE(getNoMDB("SO", "A", number));
    gConn = Connection();
    test::ScopedEnv dir("TV_RACE_DIR", temp_.path().string());
    test::ScopedEnv count("TV_RACE_COUNT", std::to_string(kNumbersPerChild));
    EXPECT_EQ(test::raceTwoChildren("GetNoMdbTest.DISABLED_DrawNumbers", temp_ / "go"),
              (std::vector<int>{0, 0}));

    std::set<int64_t> taken{1};
    int64_t drawn = 1;
    int refused = 0;
    for (const char* name : {"A", "B"}) {
        const auto lines = test::resultLines(temp_ / (std::string("numbers-") + name));
        EXPECT_EQ(lines.size(), size_t{kNumbersPerChild});
        for (const std::string& line : lines) {
            if (line == "F") {
                ++refused;
                continue;
            }
            ++drawn;
            taken.insert(std::stoll(line));
        }
    }
    EXPECT_EQ(static_cast<int64_t>(taken.size()), drawn);
    EXPECT_EQ(scalar("SELECT NoNext FROM xxNO"), std::to_string(*taken.rbegin() + 1));
    EXPECT_EQ(*taken.rbegin(), drawn);
    RecordProperty("refused", refused);
}

// The same series on the chain's database server.
class ServerNumbersTest : public test::RuntimeTest {
  protected:
    ServerNumbersTest() {
        if (!test::racerName().empty()) return;  // a child draws on its parent's database
        EXPECT_TRUE(ConnectADB(test::PgCluster::shared().centralDatabase("numbers")));
        SetDBType();
    }
    ~ServerNumbersTest() override { gConn = Connection(); }

    static std::string psql(const std::string& sql) {
        return test::PgCluster::shared().psql(sql, "numbers");
    }

    // Two processes draw at once through the given child test; every number each was given.
    std::vector<std::string> race(const std::string& child) {
        gConn = Connection();
        test::ScopedEnv dir("TV_RACE_DIR", temp_.path().string());
        EXPECT_EQ(test::raceTwoChildren("ServerNumbersTest.DISABLED_" + child, temp_ / "go"),
                  (std::vector<int>{0, 0}));
        std::vector<std::string> lines;
        for (const char* name : {"A", "B"}) {
            auto mine = test::resultLines(temp_ / (std::string("numbers-") + name));
            EXPECT_EQ(mine.size(), size_t{kServerNumbersPerChild});
            lines.insert(lines.end(), mine.begin(), mine.end());
        }
        return lines;
    }

    // In a child: draws the numbers with `draw`, one a line, "F" for a refusal.
    template <class Draw>
    void drawNumbers(Draw&& draw) {
        const std::filesystem::path dir = std::getenv("TV_RACE_DIR");
        std::ofstream out(dir / ("numbers-" + test::racerName()));
        test::waitForGo(dir / "go");
        for (int i = 0; i < kServerNumbersPerChild; ++i) {
            int64_t number = 0;
            out << (draw(number) ? std::to_string(number) : "F") << '\n';
            host_.boxes.clear();
        }
    }

    static constexpr int kServerNumbersPerChild = 10000;
};

TEST_F(ServerNumbersTest, TheServerHandsOutTheSeriesAndItsPrintableNumbers) {
    struct Case {
        const char* key;
        int64_t number;
        const char* text;
    };
    psql("INSERT INTO xxNO (NoCode, NoBy, NoNext) VALUES ('SO', 'X', 999)");
    const Case cases[] = {
        {"A", 1, "A-001"},    {"A", 2, "A-002"},     {"X", 999, "X-999"},
        {"X", 1000, "X1000"}, {"O'K", 1, "O'K-001"}, {"甜", 1, "甜-001"},
    };
    for (const auto& c : cases) {
        std::string formatted;
        int64_t number = 0;
        ASSERT_TRUE(getNoNext("SO", c.key, formatted, number)) << c.key;
        EXPECT_EQ(number, c.number) << c.key;
        EXPECT_EQ(formatted, c.text) << c.key;
    }
    std::string formatted;
    EXPECT_TRUE(getNoNext("PO", "A", formatted));  // the number is optional
    EXPECT_EQ(formatted, "A-001");
    EXPECT_EQ(psql("SELECT NoNext FROM xxNO WHERE NoCode = 'SO' AND NoBy = 'X'"), "1001");
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(ServerNumbersTest, AMissingProcedureIsReportedAndGivesFalse) {
    psql("DROP FUNCTION getNoNext");
    std::string formatted = "kept";
    EXPECT_FALSE(getNoNext("SO", "A", formatted));
    EXPECT_EQ(formatted, "kept");
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_NE(host_.boxes[0].prompt.find("getNoNext"), std::string::npos);
}

TEST_F(ServerNumbersTest, DISABLED_DrawFromTheProcedure) {
    ASSERT_TRUE(ConnectADB(test::PgCluster::shared().connectionString("numbers")));
    drawNumbers([](int64_t& number) {
        std::string formatted;
        return getNoNext("SO", "A", formatted, number);
    });
}

TEST_F(ServerNumbersTest, TwoProcessesDrawingFromTheProcedureGetEveryNumberOnce) {
    std::set<int64_t> taken;
    for (const std::string& line : race("DrawFromTheProcedure")) {
        ASSERT_NE(line, "F");  // the server never refuses
        EXPECT_TRUE(taken.insert(std::stoll(line)).second) << "twice: " << line;
    }
    ASSERT_EQ(taken.size(), size_t{2 * kServerNumbersPerChild});
    EXPECT_EQ(*taken.begin(), 1);  // no gap: 1 … 20000
    EXPECT_EQ(*taken.rbegin(), 2 * kServerNumbersPerChild);
}

TEST_F(ServerNumbersTest, DISABLED_DrawUnderTheRowLock) {
    ASSERT_TRUE(ConnectADB(test::PgCluster::shared().connectionString("numbers")));
    drawNumbers([](int64_t& number) { return getNoMDB("SO", "A", number); });
}

TEST_F(ServerNumbersTest, TwoProcessesDrawingUnderTheRowLockNeverShareANumber) {
    int64_t number = 0;
    ASSERT_TRUE(getNoMDB("SO", "A", number));
    ASSERT_EQ(number, 1);
    std::set<int64_t> taken{1};
    int64_t drawn = 1;
    int refused = 0;
    for (const std::string& line : race("DrawUnderTheRowLock")) {
        if (line == "F") {
            ++refused;
            continue;
        }
        ++drawn;
        EXPECT_TRUE(taken.insert(std::stoll(line)).second) << "twice: " << line;
    }
    EXPECT_EQ(*taken.rbegin(), drawn);  // a refusal takes no number
    EXPECT_EQ(psql("SELECT NoNext FROM xxNO"), std::to_string(drawn + 1));
    RecordProperty("refused", refused);
}

}  // namespace
}  // namespace tv
