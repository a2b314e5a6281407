#include "cli/TransferCommands.h"

#include <gtest/gtest.h>

#include <sstream>

#include "checks/OpenStore.h"
#include "cli/Cli.h"
#include "data/AdoTestSupport.h"
#include "data/Globals.h"
#include "runtime/Globals.h"
#include "store/DemoStore.h"
#include "support/PgCluster.h"
#include "support/TestSupport.h"

namespace tv {
namespace {

using test::sqliteScalar;

bool openStore(const std::string& path, std::ostream&) {
    return openStoreDatabase(path) == OpenStoreResult::Opened;
}

class TransferCommandsTest : public test::RuntimeTest {
  protected:
    TransferCommandsTest() {
        DemoOptions options;
        options.start = VbDate::fromParts(2024, 3, 1);
        options.days = 4;
        options.stores = 1;
        options.orders = 30;
        buildDemoStore(store_, options);
        createCentralDatabase(central_);
    }
    ~TransferCommandsTest() override { gConn = Connection(); }

    int run(const std::vector<std::string>& args) {
        out_.str({});
        err_.str({});
        return runCli(args, out_, err_);
    }
    int clear(const std::string& answer) {
        err_.str({});
        std::istringstream in(answer);
        const int code = runTransferCommand({"clear", "--db", store_.string(), "--day", kDay}, out_,
                                            err_, in, openStore);
        gConn = Connection();
        return code;
    }
    std::string dayCloses() const {
        return sqliteScalar(store_,
                            "SELECT count(*) FROM M_CHECK WHERE OPDate = '2024-03-02 00:00:00'");
    }

    static constexpr const char* kDay = "2024/03/02";
    const std::filesystem::path store_ = temp_ / "MZ7.MDB";
    const std::filesystem::path central_ = temp_ / "central.db";
    const std::string file_ = (temp_ / "001-20240302.csv").string();
    std::ostringstream out_, err_;
};

TEST_F(TransferCommandsTest, ABackedUpDayLoadsOnceUnlessReplaced) {
    ASSERT_EQ(run({"backup", "--db", store_.string(), "--day", kDay, "--file", file_}), 0)
        << err_.str();
    const std::vector<std::string> reload = {"reload", "--db", central_.string(), "--file", file_};
    ASSERT_EQ(run(reload), 0) << err_.str();
    EXPECT_NE(err_.str().find("M_CHECK: 1 rows loaded\n"), std::string::npos) << err_.str();
    const std::string lines = sqliteScalar(central_, "SELECT count(*) FROM ORDERI");

    EXPECT_EQ(run(reload), 1);
    EXPECT_NE(err_.str().find("store 001 day 2024/03/02"), std::string::npos) << err_.str();
    std::vector<std::string> replace = reload;
    replace.push_back("--replace");
    EXPECT_EQ(run(replace), 0) << err_.str();
    EXPECT_EQ(sqliteScalar(central_, "SELECT count(*) FROM M_CHECK"), "1");
    EXPECT_EQ(sqliteScalar(central_, "SELECT count(*) FROM ORDERI"), lines);

    // The open day has no day close: nothing is written.
    const std::string open = (temp_ / "open.csv").string();
    EXPECT_EQ(run({"backup", "--db", store_.string(), "--day", "2024/03/04", "--file", open}), 1);
    EXPECT_NE(err_.str().find("nothing backed up for store 001 day 2024/03/04"), std::string::npos)
        << err_.str();
    EXPECT_FALSE(std::filesystem::exists(open));
}

// The central server runs only the reload, in a process of its own: its date literals are
// those of the central database, whatever the store's program used.
TEST_F(TransferCommandsTest, TheCentralServerReloadsIntoPostgres) {
    ASSERT_EQ(run({"backup", "--db", store_.string(), "--day", kDay, "--file", file_}), 0)
        << err_.str();
    gConn = Connection();
    gDateQuote.clear();  // as in a process that has connected nothing yet
    const auto& server = test::PgCluster::shared();
    const std::vector<std::string> reload = {"reload", "--connect", server.centralDatabase("cli"),
                                             "--file", file_};
    ASSERT_EQ(run(reload), 0) << err_.str();
    EXPECT_NE(err_.str().find("M_SLIP: "), std::string::npos) << err_.str();
    EXPECT_EQ(server.psql("SELECT count(*) FROM M_CHECK WHERE OPDate = '2024-03-02'", "cli"), "1");
    EXPECT_EQ(run(reload), 1);
    EXPECT_NE(err_.str().find("store 001 day 2024/03/02"), std::string::npos) << err_.str();
}

TEST_F(TransferCommandsTest, ClearingAsksFirstUnlessTold) {
    EXPECT_EQ(clear("n\n"), 1);
    EXPECT_NE(err_.str().find("Delete business day 2024/03/02 of store 001"), std::string::npos);
    EXPECT_EQ(clear(""), 1);
    EXPECT_EQ(dayCloses(), "1");
    EXPECT_EQ(clear("y\n"), 0);
    EXPECT_EQ(dayCloses(), "0");
    EXPECT_EQ(run({"clear", "--db", store_.string(), "--day", "2024/03/01", "--yes"}), 0);
    EXPECT_EQ(run({"clear", "--db", store_.string(), "--day", "someday", "--yes"}), 1);
}

TEST_F(TransferCommandsTest, BadArgumentsGiveExitCodeTwo) {
    const std::vector<std::string> bad[] = {
        {"backup", "--db", "a", "--day", kDay},
        {"reload", "--file", "f"},
        {"reload", "--db", "a", "--connect", "b", "--file", "f"},
        {"clear", "--db", "a", "--day", kDay, "--replace"},
    };
    for (const auto& args : bad) EXPECT_EQ(run(args), 2) << args[0] << " " << args.back();
    EXPECT_EQ(run({"--help"}), 0);
    for (const char* word : {"backup", "reload", "--replace", "clear", "--yes"})
        EXPECT_NE(out_.str().find(word), std::string::npos) << word;
}

}  // namespace
}  // namespace tv
