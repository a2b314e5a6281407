#include "data/mdb/QueryViews.h"

#include <sqlite3.h>

#include <charconv>
#include <memory>

#include "data/jet/JetSql.h"
#include "runtime/VbError.h"

namespace tv::driver::mdb {

namespace {

constexpr const char* kListTable = "tv_saved_queries";

struct StmtDeleter {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// A statement of the copy; its failure becomes the query's problem.
struct SqlFailure {
    std::string message;
};

Stmt prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
        throw SqlFailure{sqlite3_errmsg(db)};
    return Stmt(raw);
}

void run(sqlite3* db, const std::string& sql) {
    const Stmt stmt = prepare(db, sql);
    if (sqlite3_step(stmt.get()) != SQLITE_DONE) throw SqlFailure{sqlite3_errmsg(db)};
}

std::string quotedName(std::string_view name) {
    std::string out = "\"";
    for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// The statement without its PARAMETERS line: a parameter the view cannot be given stays a
// name nothing answers to, so reading the view asks for a value, as Jet does.
std::string withoutParameters(const std::string& sql) {
    if (sql.rfind("PARAMETERS ", 0) != 0) return sql;
    const size_t end = sql.find(";\r\n");
    return end == std::string::npos ? sql : sql.substr(end + 3);
}

// Runs `make` and keeps what went wrong as the query's problem.
template <class Make>
void attempt(SavedQuery& query, Make make) {
    try {
        make();
        query.problem.clear();
    } catch (const VbError& e) {
        query.problem = e.description();
    } catch (const SqlFailure& e) {
        query.problem = e.message;
    }
}

void createView(sqlite3* db, const std::string& name, const std::string& jetSql) {
    run(db, "CREATE VIEW " + quotedName(name) + " AS " + jet::translate(withoutParameters(jetSql)));
}

std::string textLiteral(std::string_view text) {
    std::string out = "\"";
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string numberText(double value) {
    char text[32];
    return std::string(text, std::to_chars(std::begin(text), std::end(text), value).ptr);
}

// The crosstab's pivot values as Jet literals, and as the captions of their columns.
void pivotValues(sqlite3* db, const std::vector<QueryRow>& rows, std::vector<std::string>& values,
                 std::vector<std::string>& captions) {
    const std::string sql = crosstabPivotValues(rows);
    if (sql.empty()) throw SqlFailure{"the crosstab has no single pivot expression"};
    const Stmt stmt = prepare(db, jet::translate(sql));
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
        switch (sqlite3_column_type(stmt.get(), 0)) {
            case SQLITE_NULL:
                values.emplace_back("Null");
                captions.emplace_back("<>");
                break;
            case SQLITE_INTEGER:
            case SQLITE_FLOAT:
                values.push_back(numberText(sqlite3_column_double(stmt.get(), 0)));
                captions.push_back(values.back());
                break;
            default:
                values.push_back(textLiteral(text));
                captions.emplace_back(text);
        }
    }
    if (rc != SQLITE_DONE) throw SqlFailure{sqlite3_errmsg(db)};
}

void createCrosstab(sqlite3* db, const SavedQuery& query, const std::vector<QueryRow>& rows) {
    std::vector<std::string> values, captions;
    pivotValues(db, rows, values, captions);
    const std::string select = crosstabAsSelect(rows, values, captions);
    if (select.empty()) throw SqlFailure{"the crosstab's value is not one aggregate function"};
    createView(db, query.name, select);
}

void storeList(sqlite3* db, const std::vector<SavedQuery>& queries) {
    run(db, std::string("CREATE TABLE ") + kListTable +
                " (name TEXT, type INTEGER, sql TEXT, problem TEXT)");
    const Stmt insert =
        prepare(db, std::string("INSERT INTO ") + kListTable + " VALUES (?, ?, ?, ?)");
    for (const auto& q : queries) {
        sqlite3_bind_text(insert.get(), 1, q.name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert.get(), 2, static_cast<int>(q.type));
        sqlite3_bind_text(insert.get(), 3, q.sql.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert.get(), 4, q.problem.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(insert.get()) != SQLITE_DONE) throw SqlFailure{sqlite3_errmsg(db)};
        sqlite3_reset(insert.get());
    }
}

}  // namespace

void addSavedQueries(sqlite3* copy, const std::vector<QueryDesign>& designs) {
    std::vector<SavedQuery> queries;
    for (const auto& [name, rows] : designs) queries.push_back(rebuildQuery(name, rows));
    for (auto& query : queries) {
        if (query.type == QueryType::Select || query.type == QueryType::Union)
            attempt(query, [&] { createView(copy, query.name, query.sql); });
    }
    // A crosstab over another crosstab needs that one's view first: repeat while any is added.
    std::vector<bool> pending(queries.size());
    for (size_t i = 0; i < queries.size(); ++i) pending[i] = queries[i].type == QueryType::Crosstab;
    for (bool added = true; added;) {
        added = false;
        for (size_t i = 0; i < queries.size(); ++i) {
            if (!pending[i]) continue;
            attempt(queries[i], [&] { createCrosstab(copy, queries[i], designs[i].second); });
            pending[i] = !queries[i].problem.empty();
            added = added || !pending[i];
        }
    }
    try {
        storeList(copy, queries);
    } catch (const SqlFailure& e) {
        throw VbError(-2147467259, e.message);
    }
}

std::vector<SavedQuery> takeSavedQueries(sqlite3* copy) {
    std::vector<SavedQuery> queries;
    try {
        const Stmt select =
            prepare(copy, std::string("SELECT name, type, sql, problem FROM ") + kListTable);
        while (sqlite3_step(select.get()) == SQLITE_ROW) {
            auto text = [&](int i) {
                const auto* t = sqlite3_column_text(select.get(), i);
                return std::string(t ? reinterpret_cast<const char*>(t) : "");
            };
            queries.push_back({text(0), static_cast<QueryType>(sqlite3_column_int(select.get(), 1)),
                               text(2), text(3)});
        }
    } catch (const SqlFailure&) {
        return queries;  // a copy without saved queries
    }
    sqlite3_exec(copy, (std::string("DROP TABLE ") + kListTable).c_str(), nullptr, nullptr,
                 nullptr);
    return queries;
}

}  // namespace tv::driver::mdb
