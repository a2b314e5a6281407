#include "data/mdb/ReadOnlySession.h"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>

#include "data/jet/JetLexer.h"

namespace tv::driver::mdb {

namespace {

[[noreturn]] void refuseWrite() {
    fail(ado::err::kFail, "Cannot update. Database or object is read-only.",
         "Microsoft JET Database Engine", "HY000");
}

// What the copy lets a statement do: read, and open or end a transaction.
int readsOnly(void*, int action, const char*, const char*, const char*, const char*) {
    constexpr int kReads[] = {SQLITE_SELECT,      SQLITE_READ,      SQLITE_FUNCTION,
                              SQLITE_TRANSACTION, SQLITE_SAVEPOINT, SQLITE_RECURSIVE};
    return std::find(std::begin(kReads), std::end(kReads), action) != std::end(kReads)
               ? SQLITE_OK
               : SQLITE_DENY;
}

bool deniedWrite(const DataError& e) {
    return (e.errors().front().NativeError & 0xFF) == SQLITE_AUTH;
}

class ReadOnlyEditCursor : public EditCursor {
  public:
    explicit ReadOnlyEditCursor(std::unique_ptr<EditCursor> inner) : inner_(std::move(inner)) {}
    const std::vector<Column>& columns() const override { return inner_->columns(); }
    const std::vector<Row>& rows() const override { return inner_->rows(); }
    void lock() override { refuseWrite(); }
    Row reread(size_t rowIndex) override { return inner_->reread(rowIndex); }
    size_t write(std::optional<size_t>, const std::map<int, Variant>&) override { refuseWrite(); }
    void commit() override { inner_->commit(); }
    void rollback() override { inner_->rollback(); }

  private:
    std::unique_ptr<EditCursor> inner_;
};

// Whether the statement names one of the action queries (outside a function call).
bool namesQuery(const std::string& sql, const std::vector<std::string>& queries) {
    if (queries.empty()) return false;
    for (const std::string& name : namesIn(sql))
        for (const auto& query : queries)
            if (jet::equalsNoCase(name, query)) return true;
    return false;
}

// Lets the table filling write to the copy while it lasts.
class WritesAllowed {
  public:
    explicit WritesAllowed(sqlite3* copy) : copy_(copy) {
        sqlite3_set_authorizer(copy_, nullptr, nullptr);
    }
    ~WritesAllowed() { sqlite3_set_authorizer(copy_, readsOnly, nullptr); }
    WritesAllowed(const WritesAllowed&) = delete;
    WritesAllowed& operator=(const WritesAllowed&) = delete;

  private:
    sqlite3* copy_;
};

std::vector<std::string> actionQueries(const std::vector<SavedQuery>& queries) {
    std::vector<std::string> names;
    for (const auto& query : queries)
        if (!readsRows(query.type)) names.push_back(query.name);
    return names;
}

class ReadOnlySession : public Session {
  public:
    ReadOnlySession(std::unique_ptr<Session> inner, sqlite3* copy,
                    const std::vector<SavedQuery>& queries, LazyTables::Fetch fetch)
        : inner_(std::move(inner)),
          copy_(copy),
          actionQueries_(actionQueries(queries)),
          tables_(copy, queries, std::move(fetch)) {
        sqlite3_set_authorizer(copy_, readsOnly, nullptr);
    }

    // Running an action query would change the file.
    std::unique_ptr<Cursor> execute(const std::string& sql, const std::vector<Variant>& params,
                                    int64_t* recordsAffected, int timeoutSeconds) override {
        if (namesQuery(sql, actionQueries_)) refuseWrite();
        prepareFor(sql);
        try {
            return inner_->execute(sql, params, recordsAffected, timeoutSeconds);
        } catch (const DataError& e) {
            if (deniedWrite(e)) refuseWrite();
            throw;
        }
    }
    std::unique_ptr<EditCursor> openEditable(const std::string& sql) override {
        prepareFor(sql);
        return std::make_unique<ReadOnlyEditCursor>(inner_->openEditable(sql));
    }
    std::vector<Parameter> describeProcedure(const std::string& name) override {
        if (namesQuery(name, actionQueries_)) refuseWrite();
        return inner_->describeProcedure(name);
    }
    CallResult callProcedure(const std::string& name, std::vector<Parameter>& params,
                             int timeoutSeconds) override {
        if (namesQuery(name, actionQueries_)) refuseWrite();
        return inner_->callProcedure(name, params, timeoutSeconds);
    }
    void begin() override { inner_->begin(); }
    void commit() override {
        inner_->commit();
        tables_.committed();
    }
    void rollback() override {
        inner_->rollback();
        tables_.rolledBack();
    }
    std::vector<Property> facts() const override { return inner_->facts(); }
    void setCommandTimeout(int seconds) override { inner_->setCommandTimeout(seconds); }

  private:
    void prepareFor(const std::string& sql) {
        const WritesAllowed writes(copy_);
        tables_.prepareFor(sql);
    }

    std::unique_ptr<Session> inner_;
    sqlite3* copy_;
    std::vector<std::string> actionQueries_;
    LazyTables tables_;
};

}  // namespace

std::unique_ptr<Session> readOnlySession(std::unique_ptr<Session> inner, sqlite3* copy,
                                         const std::vector<SavedQuery>& queries,
                                         LazyTables::Fetch fetch) {
    return std::make_unique<ReadOnlySession>(std::move(inner), copy, queries, std::move(fetch));
}

}  // namespace tv::driver::mdb
