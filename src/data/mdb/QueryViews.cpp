#include "data/mdb/QueryViews.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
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
    run(db, "CREATE VIEW " + sqliteName(name) + " AS " + jet::translate(withoutParameters(jetSql)));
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
    const Stmt stmt = prepare(db, jet::translate(crosstabPivotValues(rows)));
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

// A query's design rows as one text: fields split by US, rows ended by RS.
constexpr char kField = '\x1f';
constexpr char kRow = '\x1e';

std::string designText(const std::vector<QueryRow>& rows) {
    std::string out;
    for (const auto& r : rows)
        out += std::to_string(r.attribute) + kField + std::to_string(r.flag) + kField + r.name1 +
               kField + r.name2 + kField + r.expression + kRow;
    return out;
}

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    for (size_t at = 0; at < text.size();) {
        const size_t next = std::min(text.find(separator, at), text.size());
        parts.emplace_back(text.substr(at, next - at));
        at = next + 1;
    }
    return parts;
}

std::vector<QueryRow> designOf(std::string_view text) {
    std::vector<QueryRow> rows;
    for (const std::string& row : split(text, kRow)) {
        auto fields = split(row, kField);
        fields.resize(5);
        rows.push_back({std::atoi(fields[0].c_str()), std::atoi(fields[1].c_str()), fields[2],
                        fields[3], fields[4]});
    }
    return rows;
}

// The crosstab's statements as they will be run, with one Null column for the pivot values.
void checkCrosstab(sqlite3* db, const std::vector<QueryRow>& rows) {
    const std::string values = crosstabPivotValues(rows);
    const std::string select = crosstabAsSelect(rows, {"Null"}, {"<>"});
    if (values.empty() || select.empty())
        throw SqlFailure{"the crosstab's value is not one aggregate function of one pivot"};
    prepare(db, jet::translate(values));
    prepare(db, jet::translate(select));
}

void storeList(sqlite3* db, const std::vector<SavedQuery>& queries) {
    run(db, std::string("CREATE TABLE ") + kListTable +
                " (name TEXT, type INTEGER, sql TEXT, problem TEXT, design TEXT)");
    const Stmt insert =
        prepare(db, std::string("INSERT INTO ") + kListTable + " VALUES (?, ?, ?, ?, ?)");
    for (const auto& q : queries) {
        sqlite3_bind_text(insert.get(), 1, q.name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert.get(), 2, static_cast<int>(q.type));
        sqlite3_bind_text(insert.get(), 3, q.sql.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert.get(), 4, q.problem.c_str(), -1, SQLITE_TRANSIENT);
        const std::string design = designText(q.design);
        sqlite3_bind_text(insert.get(), 5, design.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(insert.get()) != SQLITE_DONE) throw SqlFailure{sqlite3_errmsg(db)};
        sqlite3_reset(insert.get());
    }
}

}  // namespace

std::string sqliteName(std::string_view name) {
    std::string out = "\"";
    for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

void addSavedQueries(sqlite3* copy, const std::vector<QueryDesign>& designs) {
    std::vector<SavedQuery> queries;
    for (const auto& [name, rows] : designs) queries.push_back(rebuildQuery(name, rows));
    for (auto& query : queries) {
        if (query.type == QueryType::Select || query.type == QueryType::Union)
            attempt(query, [&] { createView(copy, query.name, query.sql); });
    }
    // Once all views stand, what no data can mend shows already: a name nothing answers to, a
    // function the translator lacks.
    for (auto& query : queries) {
        if (!query.problem.empty()) continue;
        if (query.type == QueryType::Select || query.type == QueryType::Union)
            attempt(query, [&] { prepare(copy, "SELECT * FROM " + sqliteName(query.name)); });
        if (query.type == QueryType::Crosstab)
            attempt(query, [&] { checkCrosstab(copy, query.design); });
    }
    try {
        storeList(copy, queries);
    } catch (const SqlFailure& e) {
        throw VbError(-2147467259, e.message);
    }
}

bool addCrosstab(sqlite3* copy, SavedQuery& crosstab) {
    attempt(crosstab, [&] {
        std::vector<std::string> values, captions;
        pivotValues(copy, crosstab.design, values, captions);
        const std::string select = crosstabAsSelect(crosstab.design, values, captions);
        createView(copy, crosstab.name, select);
    });
    return crosstab.problem.empty();
}

std::vector<SavedQuery> takeSavedQueries(sqlite3* copy) {
    std::vector<SavedQuery> queries;
    try {
        const Stmt select = prepare(
            copy, std::string("SELECT name, type, sql, problem, design FROM ") + kListTable);
        while (sqlite3_step(select.get()) == SQLITE_ROW) {
            auto text = [&](int i) {
                const auto* t = sqlite3_column_text(select.get(), i);
                return std::string(t ? reinterpret_cast<const char*>(t) : "");
            };
            queries.push_back({text(0), static_cast<QueryType>(sqlite3_column_int(select.get(), 1)),
                               text(2), text(3), designOf(text(4))});
        }
    } catch (const SqlFailure&) {
        return queries;  // a copy without saved queries
    }
    sqlite3_exec(copy, (std::string("DROP TABLE ") + kListTable).c_str(), nullptr, nullptr,
                 nullptr);
    return queries;
}

}  // namespace tv::driver::mdb
