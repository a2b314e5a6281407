#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "cli/Cli.h"
#include "support/TestSupport.h"

namespace tv {
namespace {

class QueriesCommandTest : public test::RuntimeTest {
  protected:
    int run(std::vector<std::string> args) {
        out_.str({});
        err_.str({});
        return runCli(args, out_, err_);
    }
    std::string fixture(const std::string& name) {
        return test::unpackMdbFixture(name, temp_.path()).string();
    }

    std::ostringstream out_, err_;
};

TEST_F(QueriesCommandTest, ListsEachSavedQueryWithItsTypeAndSql) {
    ASSERT_EQ(run({"queries", "--db", fixture("ucanaccess_pivot.mdb")}), 0) << err_.str();
    // q_stdev comes first; whether it can be run depends on the translator knowing StDev.
    const std::string out = out_.str();
    EXPECT_TRUE(out.starts_with("q_stdev\tCrosstab\n")) << out;
    EXPECT_NE(out.find("TRANSFORM StDev(t_pivot.[c_val]) AS DevSt_Value\n"
                       "SELECT t_pivot.[c_dt], StDev(t_pivot.[c_val]) AS Total_Value\n"
                       "FROM t_pivot\n"
                       "GROUP BY t_pivot.[c_dt]\n"
                       "PIVOT Format([c_dt],\"yyyy\");\n\n"),
              std::string::npos)
        << out;
    EXPECT_TRUE(
        out.ends_with("\n\nq_trim\tCrosstab\n"
                      "TRANSFORM Sum(t_pivot.[c_val]) AS Sum_Value\n"
                      "SELECT t_pivot.[c_cod], Sum(t_pivot.[c_val]) AS Total_Value\n"
                      "FROM t_pivot\n"
                      "GROUP BY t_pivot.[c_cod]\n"
                      "PIVOT \"Trim \" & Format([c_dt],\"q\");\n\n"))
        << out;
    EXPECT_EQ(err_.str(), "");
}

TEST_F(QueriesCommandTest, RefusesWhatIsNoAccessFile) {
    const std::string password = fixture("mdbreader_V2000_with-password.mdb");
    EXPECT_EQ(run({"queries", "--db", password}), 1);
    EXPECT_EQ(err_.str(), "torvane-cli queries: Not a valid password.\n");
    EXPECT_EQ(run({"queries", "--db", password, "--password", "password"}), 0) << err_.str();
    EXPECT_EQ(out_.str(), "");

    const auto text = temp_ / "notes.txt";
    test::writeFile(text, "not a database");
    EXPECT_EQ(run({"queries", "--db", text.string()}), 1);
    EXPECT_EQ(err_.str(), "torvane-cli queries: '" + text.string() + "' is not an Access file\n");
    EXPECT_EQ(run({"queries"}), 2);
    EXPECT_EQ(run({"queries", "--db"}), 2);
}

}  // namespace
}  // namespace tv
