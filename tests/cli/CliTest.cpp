#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cli/Cli.h"
#include "data/AdoTestSupport.h"
#include "support/PdfText.h"
#include "support/TestSupport.h"

namespace tv {
namespace {

class CliTest : public test::RuntimeTest {
  protected:
    int run(std::vector<std::string> args) {
        out_.str({});
        err_.str({});
        return runCli(args, out_, err_);
    }
    std::string db() const { return (temp_ / "MZ7.MDB").string(); }
    void demo() {
        ASSERT_EQ(run({"demo", db(), "--start", "2024/03/01", "--days", "4", "--stores", "2",
                       "--orders", "30", "--seed", "7"}),
                  0)
            << err_.str();
    }

    std::ostringstream out_, err_;
};

TEST_F(CliTest, HelpExplainsEveryCommand) {
    EXPECT_EQ(run({"--help"}), 0);
    for (const char* word :
         {"setmeal", "gift", "demo", "sql", "--connect", "--diff-only", "--detail", "--seed"})
        EXPECT_NE(out_.str().find(word), std::string::npos) << word;
    EXPECT_EQ(run({}), 2);
    EXPECT_EQ(run({"frobnicate"}), 2);
    EXPECT_NE(err_.str().find("unknown command"), std::string::npos);
    EXPECT_EQ(run({"setmeal", "--db", db()}), 2);
    EXPECT_NE(err_.str().find("--from is missing"), std::string::npos);
}

TEST_F(CliTest, SetMealPrintsTheGridAsTsv) {
    demo();
    ASSERT_EQ(run({"setmeal", "--db", db(), "--from", "2024/03/01", "--to", "2024/03/03"}), 0)
        << err_.str();
    std::istringstream lines(out_.str());
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "營業日期\t點單桌次\t套餐數量\t項目數量");
    int rows = 0;
    while (std::getline(lines, line)) {
        ++rows;
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 3) << line;
        EXPECT_TRUE(line.starts_with("2024/3/")) << line;
    }
    EXPECT_GT(rows, 0);
    EXPECT_EQ(err_.str(), "");
}

TEST_F(CliTest, GiftTotalsEndEveryStoreDay) {
    demo();
    ASSERT_EQ(run({"gift", "--db", db(), "--from", "2024/03/01", "--to", "2024/03/02", "--detail"}),
              0)
        << err_.str();
    const std::string text = out_.str();
    EXPECT_TRUE(text.starts_with("營業日期\t店代號\t點單桌次\t龜苓膏數量\t贈券數量\n"));
    size_t totals = 0;
    for (size_t at = 0; (at = text.find("\t\t合計:\t", at)) != std::string::npos; ++at) ++totals;
    EXPECT_EQ(totals, 4u);  // two stores on two days
}

TEST_F(CliTest, PdfIsThePrintedReportOfTheGrid) {
    demo();
    const auto pdf = temp_ / "gift.pdf";
    ASSERT_EQ(run({"gift", "--db", db(), "--from", "2024/03/01", "--to", "2024/03/01", "--pdf",
                   pdf.string()}),
              0)
        << err_.str();
    const auto pages = test::pdfPages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(test::inOrder(pages[0], {"資料列印", "列印時間: 2024/3/5 14:30:15", "營業日期",
                                         "店代號", "2024/3/1", "合計:", "程式編號:", "頁次:1/1"}));
}

TEST_F(CliTest, OrderPrintsTheHeaderAndTheLines) {
    demo();
    ASSERT_EQ(run({"setmeal", "--db", db(), "--from", "2024/03/01", "--to", "2024/03/01"}), 0);
    std::istringstream rows(out_.str());
    std::string line;
    std::getline(rows, line);
    std::getline(rows, line);
    std::istringstream cells(line);
    std::string order;
    std::getline(cells, order, '\t');  // the business day
    std::getline(cells, order, '\t');
    ASSERT_EQ(run({"order", "--db", db(), "--order", order, "--date", "2024/03/01"}), 0)
        << err_.str();
    EXPECT_TRUE(out_.str().starts_with("桌次\t" + order + "\n人數\t"));
    EXPECT_TRUE(
        test::inOrder(out_.str(), {"\n消費金額\t", "\n入座時間\t", "\n\n時間\t項次\t菜式名稱"}));

    EXPECT_EQ(run({"order", "--db", db(), "--order", "none"}), 1);
    EXPECT_NE(err_.str().find("3021"), std::string::npos);
}

TEST_F(CliTest, SqlRunsOneJetStatementOnTheStoreFile) {
    demo();
    ASSERT_EQ(run({"sql", "--db", db(),
                   "SELECT Count(*) AS n, Null AS nothing, #3/5/2024 13:05# AS d, 'a' & 1 "
                   "FROM xxPARAM WHERE ParamID = 'opdate'"}),
              0)
        << err_.str();
    EXPECT_EQ(out_.str(), "n\tnothing\td\tExpr1000\n1\t\t2024/3/5 13:05:00\ta1\n");
    EXPECT_EQ(err_.str(), "");

    ASSERT_EQ(run({"sql", "UPDATE xxPARAM SET UpdDate = #3/5/2024# WHERE ParamID = 'none'",
                   "--connect", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + db()}),
              0)
        << err_.str();
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(err_.str(), "0 records affected\n");

    EXPECT_EQ(run({"sql", "--db", db(), "SELECT * FROM nowhere"}), 1);
    EXPECT_NE(err_.str().find("cannot find the input table or query 'nowhere'"), std::string::npos)
        << err_.str();
    EXPECT_EQ(out_.str(), "");

    EXPECT_EQ(run({"sql", "--db", db()}), 2);
    EXPECT_EQ(run({"sql", "--db", db(), "--connect", "x", "SELECT 1"}), 2);
    EXPECT_EQ(run({"sql", "--db", db(), "SELECT 1", "SELECT 2"}), 2);
}

// The README's repair of dates another program wrote in another text form.
TEST_F(CliTest, SqlRewritesDatesOfAnotherFormInTheStoredForm) {
    demo();
    test::sqliteExec(
        db(),
        "PRAGMA ignore_check_constraints = 1;"
        "UPDATE ORDERI SET OPDate = '2024/03/02 00:00:00' WHERE OPDate = "
        "'2024-03-02 00:00:00';"
        "UPDATE ORDERI SET OPDate = '2024-03-03' WHERE OPDate = '2024-03-03 00:00:00'");
    const std::string wrong = "SELECT count(*) FROM ORDERI WHERE OPDate IS NOT datetime(OPDate)";
    ASSERT_NE(test::sqliteScalar(db(), wrong), "0");
    ASSERT_EQ(run({"sql", "--db", db(),
                   "UPDATE ORDERI SET OPDate = CDate(OPDate) WHERE OPDate Is Not Null"}),
              0)
        << err_.str();
    EXPECT_EQ(test::sqliteScalar(db(), wrong), "0");
    EXPECT_NE(test::sqliteScalar(db(),
                                 "SELECT count(*) FROM ORDERI WHERE OPDate = "
                                 "'2024-03-02 00:00:00'"),
              "0");

    test::sqliteExec(db(),
                     "PRAGMA ignore_check_constraints = 1;"
                     "UPDATE ORDERI SET OPDate = 'gestern' WHERE RNo = 1");
    EXPECT_EQ(run({"sql", "--db", db(),
                   "UPDATE ORDERI SET OPDate = CDate(OPDate) WHERE OPDate Is Not Null"}),
              1);
    EXPECT_EQ(test::sqliteScalar(db(), "SELECT OPDate FROM ORDERI WHERE RNo = 1"), "gestern");
}

TEST_F(CliTest, FailuresGoToStandardErrorWithExitCodeOne) {
    EXPECT_EQ(run({"setmeal", "--db", (temp_ / "none.mdb").string(), "--from", "2024/03/01", "--to",
                   "2024/03/01"}),
              1);
    EXPECT_NE(err_.str().find("檔案找不到:"), std::string::npos);
    EXPECT_EQ(out_.str(), "");

    test::writeFile(temp_ / "text.mdb", "not a database");
    EXPECT_EQ(run({"gift", "--db", (temp_ / "text.mdb").string(), "--from", "2024/03/01", "--to",
                   "2024/03/01"}),
              1);
    EXPECT_NE(err_.str().find("連線失敗!"), std::string::npos);

    demo();
    // Date texts that are no dates fail at once under the check's tag, with nothing printed.
    const std::vector<std::string> badDates[] = {
        {"gift", "--from", "someday", "--to", "2024/03/01"},
        {"gift", "--from", "2024/03/01", "--to", "20240302"},
        {"gift", "--from", "20240301", "--to", "2024/03/01"},
        {"setmeal", "--from", "2024/13/45", "--to", "2024/03/01"},
        {"setmeal", "--diff-only", "--from", "2024/03/01", "--to", "tomorrow"},
    };
    for (std::vector<std::string> args : badDates) {
        args.insert(args.begin() + 1, {"--db", db()});
        SCOPED_TRACE(args[0] + " " + args[4] + " " + args.back());
        EXPECT_EQ(run(args), 1);
        EXPECT_NE(err_.str().find("執行錯誤, 代碼:  13"), std::string::npos) << err_.str();
        EXPECT_NE(err_.str().find("torvane-cli_" + args[0]), std::string::npos) << err_.str();
        EXPECT_EQ(out_.str(), "");
    }
}

// The report never replaces the store database, however its path is spelled; a report file
// appears only whole.
TEST_F(CliTest, PdfNamingTheDatabaseIsRefused) {
    demo();
    const std::string before = test::readFile(db());
    std::filesystem::create_directory(temp_ / "sub");
    const std::string spellings[] = {db(), (temp_ / "sub" / ".." / "MZ7.MDB").string()};
    for (const std::string& target : spellings) {
        EXPECT_EQ(run({"setmeal", "--db", db(), "--from", "2024/03/01", "--to", "2024/03/01",
                       "--pdf", target}),
                  1);
        EXPECT_NE(err_.str().find("open store database"), std::string::npos) << err_.str();
    }
    EXPECT_EQ(test::readFile(db()) == before, true);
    EXPECT_EQ(run({"setmeal", "--db", db(), "--from", "2024/03/01", "--to", "2024/03/01", "--pdf",
                   (temp_ / "none" / "report.pdf").string()}),
              1);
    EXPECT_FALSE(std::filesystem::exists(temp_ / "none"));
}

}  // namespace
}  // namespace tv
