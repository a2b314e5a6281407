#include "data/mdb/LazyTables.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "data/Driver.h"
#include "data/SqliteValues.h"
#include "data/jet/JetLexer.h"
#include "data/mdb/QueryViews.h"

namespace tv::driver::mdb {

namespace {

constexpr const char* kSource = "Microsoft JET Database Engine";

std::string lower(std::string_view name) {
    std::string out(name);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct Finalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Db = std::unique_ptr<sqlite3, Closer>;
using Stmt = std::unique_ptr<sqlite3_stmt, Finalizer>;

[[noreturn]] void fillFailed(sqlite3* db) {
    fail(ado::err::kFail, std::string("Cannot read the table: ") + sqlite3_errmsg(db), kSource,
         "HY000");
}

Stmt prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) fillFailed(db);
    return Stmt(raw);
}

void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fillFailed(db);
}

Db opened(const std::string& bytes) {
    sqlite3* raw = nullptr;
    const int rc = openSqlite(":memory:", &raw, SQLITE_OPEN_READWRITE);
    Db db(raw);
    if (rc != SQLITE_OK) fillFailed(raw);
    auto* buffer = static_cast<unsigned char*>(sqlite3_malloc64(bytes.size()));
    if (!buffer) fillFailed(raw);
    std::memcpy(buffer, bytes.data(), bytes.size());
    const auto size = static_cast<sqlite3_int64>(bytes.size());
    if (sqlite3_deserialize(raw, "main", buffer, size, size,
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) !=
        SQLITE_OK)
        fillFailed(raw);
    return db;
}

void copyRows(sqlite3* from, sqlite3* to, const std::string& table) {
    const Stmt select = prepare(from, "SELECT * FROM " + sqliteName(table));
    const int count = sqlite3_column_count(select.get());
    std::string marks;
    for (int i = 0; i < count; ++i) marks += i ? ", ?" : "?";
    const Stmt insert =
        prepare(to, "INSERT INTO main." + sqliteName(table) + " VALUES (" + marks + ")");
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        for (int i = 0; i < count; ++i)
            sqlite3_bind_value(insert.get(), i + 1, sqlite3_column_value(select.get(), i));
        if (sqlite3_step(insert.get()) != SQLITE_DONE) fillFailed(to);
        sqlite3_reset(insert.get());
    }
    if (rc != SQLITE_DONE) fillFailed(from);
}

}  // namespace

std::vector<std::string> namesIn(const std::string& jetSql) {
    std::vector<jet::Token> tokens;
    try {
        tokens = jet::tokenize(jetSql);
    } catch (const VbError&) {
        return {};
    }
    std::vector<std::string> names;
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        const jet::Token& t = tokens[i];
        const bool bracketed = t.kind == jet::Token::Kind::Bracketed;
        if ((t.kind != jet::Token::Kind::Word && !bracketed) || tokens[i + 1].isSymbol("("))
            continue;
        names.push_back(
            lower(bracketed ? std::string_view(t.text).substr(1, t.text.size() - 2) : t.text));
    }
    return names;
}

LazyTables::LazyTables(sqlite3* copy, const std::vector<SavedQuery>& queries, Fetch fetch)
    : copy_(copy), fetch_(std::move(fetch)) {
    const Stmt tables =
        prepare(copy_,
                "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                "'sqlite!_%' ESCAPE '!'");
    while (sqlite3_step(tables.get()) == SQLITE_ROW) {
        const std::string name =
            reinterpret_cast<const char*>(sqlite3_column_text(tables.get(), 0));
        empty_[lower(name)] = name;
    }
    for (const auto& query : queries) queries_[lower(query.name)] = query;
}

void LazyTables::collect(const std::string& jetSql, std::set<std::string>& tables,
                         std::vector<SavedQuery*>& crosstabs, std::set<std::string>& seen) {
    for (const std::string& name : namesIn(jetSql)) {
        if (const auto table = empty_.find(name); table != empty_.end())
            tables.insert(table->second);
        const auto query = queries_.find(name);
        if (query == queries_.end() || !seen.insert(name).second) continue;
        if (query->second.type == QueryType::Crosstab && !madeCrosstabs_.count(name))
            crosstabs.push_back(&query->second);
        collect(query->second.sql, tables, crosstabs, seen);
    }
}

void LazyTables::prepareFor(const std::string& jetSql) {
    std::set<std::string> tables, seen;
    std::vector<SavedQuery*> crosstabs;
    collect(jetSql, tables, crosstabs, seen);
    if (!tables.empty()) fill(tables);
    // Built on other crosstabs, the last named is made first.
    for (auto it = crosstabs.rbegin(); it != crosstabs.rend(); ++it) {
        SavedQuery& crosstab = **it;
        if (!addCrosstab(copy_, crosstab))
            fail(ado::err::kSyntax, crosstab.problem, kSource, "42000");
        madeCrosstabs_.insert(lower(crosstab.name));
        if (!sqlite3_get_autocommit(copy_)) madeInTransaction_.push_back(lower(crosstab.name));
    }
}

void LazyTables::fill(const std::set<std::string>& tables) {
    const std::vector<std::string> names(tables.begin(), tables.end());
    const Db rows = opened(fetch_(names));
    exec(copy_, "SAVEPOINT tv_fill");
    try {
        for (const auto& name : names) copyRows(rows.get(), copy_, name);
    } catch (...) {
        sqlite3_exec(copy_, "ROLLBACK TO tv_fill; RELEASE tv_fill", nullptr, nullptr, nullptr);
        throw;
    }
    exec(copy_, "RELEASE tv_fill");
    for (const auto& name : names) {
        empty_.erase(lower(name));
        if (!sqlite3_get_autocommit(copy_)) filledInTransaction_.push_back(name);
    }
}

void LazyTables::committed() {
    filledInTransaction_.clear();
    madeInTransaction_.clear();
}

void LazyTables::rolledBack() {
    for (const auto& name : filledInTransaction_) empty_[lower(name)] = name;
    for (const auto& name : madeInTransaction_) madeCrosstabs_.erase(name);
    committed();
}

}  // namespace tv::driver::mdb
