// ODBC data sources, reached for real through the SQLite ODBC driver: the provider strings
// mapped to ODBC strings, data source names, the driver manager's errors, stored procedures.

#include <gtest/gtest.h>

#include <cstdlib>

#include "data/Ado.h"
#include "data/AdoTestSupport.h"
#include "support/TestSupport.h"

namespace tv::test {
namespace {

// The driver manager reads its configuration once per process, so the test programs's own
// configuration is put in place before anything runs: a driver and a data source name of its
// own, and nothing from the machine's files.
struct OdbcConfig {
    OdbcConfig() {
        // The PostgreSQL driver under its usual name, for the server tests of this program.
        writeFile(dir.path() / "odbcinst.ini", std::string("[TorvaneSQLite]\nDriver=") +
                                                   kSqliteOdbcDriver +
                                                   "\n[PostgreSQL Unicode]\nDriver=psqlodbcw.so\n");
        writeFile(dir.path() / "odbc.ini",
                  "[TorvaneStore]\nDriver=TorvaneSQLite\nDatabase=" + store.string() + "\n");
        setenv("ODBCSYSINI", dir.path().c_str(), 1);
        setenv("ODBCINI", (dir.path() / "odbc.ini").c_str(), 1);
    }
    TempDir dir;
    std::filesystem::path store = dir.path() / "dsn.db";
};

OdbcConfig& odbcConfig() {
    static OdbcConfig config;
    return config;
}

[[maybe_unused]] const OdbcConfig& kConfigAtStart = odbcConfig();

class AdoOdbc : public ::testing::Test {
  protected:
    void SetUp() override {
        file_ = temp_ / "server.db";
        sqliteExec(file_,
                   "CREATE TABLE t (k VARCHAR(10), n INTEGER); INSERT INTO t VALUES ('a', 1);");
    }
    void TearDown() override {
        setOdbcDriverFor("SQLOLEDB", "ODBC Driver 17 for SQL Server");
        setOdbcDriverFor("MSDAORA", "Oracle 19 ODBC driver");
    }

    TempDir temp_;
    std::filesystem::path file_;
};

TEST_F(AdoOdbc, SqlServerPropertiesAreMappedOntoTheConfiguredDriver) {
    EXPECT_EQ(odbcDriverFor("sqloledb.1"), "ODBC Driver 17 for SQL Server");
    // The SQLite ODBC driver reads its file from "Database", which "Initial Catalog" maps to.
    setOdbcDriverFor("SQLOLEDB", kSqliteOdbcDriver);
    Connection conn;
    conn.ConnectionTimeout(7);
    conn.CommandTimeout(0);
    conn.Provider("SQLOLEDB");
    conn.Properties().set("Data Source", "POS01");
    conn.Properties().set("Initial Catalog", file_.string());
    conn.Properties().set("User ID", "sa");
    conn.Properties().set("Password", "pw");
    conn.Open("");

    EXPECT_EQ(conn.Provider(), "SQLOLEDB");
    EXPECT_EQ(conn.Properties()["Data Source"].Value, Variant("POS01"));
    EXPECT_EQ(conn.Properties()["initial catalog"].Value, Variant(file_.string()));
    EXPECT_EQ(conn.Properties()["Password"].Value, Variant(""));
    EXPECT_EQ(conn.Properties()["DBMS Name"].Value, Variant("SQLite"));
    EXPECT_EQ(conn.Execute("SELECT k FROM t")(0).Value(), Variant("a"));
}

TEST_F(AdoOdbc, DataSourceNamesComeFromTheOdbcConfiguration) {
    std::filesystem::copy_file(file_, odbcConfig().store,
                               std::filesystem::copy_options::overwrite_existing);

    // No provider at all means ODBC, as in ADO.
    Connection byName;
    byName.Open("DSN=TorvaneStore;");
    EXPECT_EQ(byName.Provider(), "MSDASQL");
    EXPECT_EQ(byName.Execute("SELECT n FROM t")(0).Value(), Variant(int64_t{1}));

    Connection byDataSource;
    byDataSource.Open("Provider=MSDASQL.1;Data Source=TorvaneStore;Persist Security Info=False");
    EXPECT_EQ(byDataSource.Provider(), "MSDASQL.1");
    EXPECT_EQ(byDataSource.Execute("SELECT count(*) FROM t")(0).Value(), Variant(int64_t{1}));
}

TEST_F(AdoOdbc, DriverManagerErrorsAreListed) {
    setOdbcDriverFor("MSDAORA", "No Such Oracle Driver");
    Connection conn;
    const VbError e =
        errorOf([&] { conn.Open("Provider=MSDAORA;Data Source=ORCL;User ID=u;Password=p"); });
    EXPECT_EQ(e.number(), ado::err::kFail);
    ASSERT_GE(conn.Errors().Count(), 1);
    EXPECT_EQ(conn.Errors()[0].SQLState.size(), 5u);
    EXPECT_NE(conn.Errors()[0].Description.find("Driver Manager"), std::string::npos);
    EXPECT_EQ(conn.State(), ado::adStateClosed);
    EXPECT_EQ(conn.ConnectionString().find("Password=p"), std::string::npos);
}

TEST_F(AdoOdbc, StoredProcedureCallsReachTheServer) {
    Connection conn;
    conn.Open(odbcConnectionString(file_));
    Command cmd;
    cmd.ActiveConnection(conn);
    cmd.CommandText("getNoNext");
    cmd.CommandType(ado::adCmdStoredProc);
    cmd.CommandTimeout(5);
    cmd.Parameters().Refresh();  // SQLite has no procedures: the list comes back empty
    EXPECT_EQ(cmd.Parameters().Count(), 0);
    cmd.Parameters().Append(
        cmd.CreateParameter("@pNoCode", ado::adVarChar, ado::adParamInput, 30, "A"));
    cmd.Parameters().Append(cmd.CreateParameter("@pNoStr", ado::adVarChar, ado::adParamOutput, 30));
    // The call reaches the server, which does not know it; its error is listed.
    const VbError e = errorOf([&] { cmd.Execute(); });
    EXPECT_LT(e.number(), 0);
    EXPECT_GE(conn.Errors().Count(), 1);
    EXPECT_EQ(errorOf([&] { cmd.Parameters()["@nosuch"]; }).number(), ado::err::kItemNotFound);
    EXPECT_EQ(cmd.Parameters()["@PNOSTR"].Direction, ado::adParamOutput);
}

TEST_F(AdoOdbc, UpdatableRecordsetsAreRefused) {
    Connection conn;
    conn.Open(odbcConnectionString(file_));
    Recordset rs;
    EXPECT_EQ(errorOf([&] {
                  rs.Open("SELECT * FROM t", conn, ado::adOpenDynamic, ado::adLockPessimistic);
              }).number(),
              ado::err::kFeatureNotAvailable);
    EXPECT_EQ(rs.State(), ado::adStateClosed);
}

}  // namespace
}  // namespace tv::test
