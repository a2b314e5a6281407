// The Jet providers on a SQLite file: statements are translated from Jet SQL, values follow
// Jet's types, and dates written into date columns are normalised (or refused) by triggers that
// live only in this connection's TEMP schema, so the store database itself is never changed.
// A real Access file is read once into an in-memory copy served the same way, read-only.

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <list>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "data/AdoState.h"
#include "data/Driver.h"
#include "data/MdbImport.h"
#include "data/SqliteValues.h"
#include "data/jet/JetSql.h"
#include "runtime/Progress.h"
#include "util/PathMap.h"

namespace tv::driver {

namespace {

constexpr const char* kSource = "Microsoft JET Database Engine";

constexpr std::string_view kDuplicateWording =
    "The changes you requested to the table were not successful because they would create "
    "duplicate values in the index, primary key, or relationship.  Change the data in the field "
    "or fields that contain duplicate data, remove the index, or redefine the index to permit "
    "duplicate entries and try again.";

// CommandTimeout 0 means "no limit"; a lock still held after this long is taken as a stuck
// workstation rather than waited for forever.
constexpr int kNoLimitWaitMs = 60'000;
// Rows of an INSERT run as one statement; beyond this few more set-ups are saved.
constexpr size_t kGroupRows = 32;

// Jet's number and wording for an engine failure, by result code (primary, or extended where
// the extended code tells more) and the start of the engine's message; "%s" in the wording takes
// the name the engine's message ends with. The texts are the Jet 4 OLE DB provider's public
// messages; which number Jet gives to a misspelt column (the parameter prompt), to a failed
// check and to a lock is not documented and chosen as the closest ADO reports of those cases.
struct ErrorRule {
    int resultCode;
    std::string_view messageStart;  // "" = any
    int32_t number;
    const char* sqlState;
    std::string_view wording;  // "" = the engine's own message
};

constexpr ErrorRule kErrorRules[] = {
    {SQLITE_ERROR, "no such table: ", ado::err::kNoTable, "42S02",
     "The Microsoft Jet database engine cannot find the input table or query '%s'.  Make sure "
     "it exists and that its name is spelled correctly."},
    {SQLITE_ERROR, "no such view: ", ado::err::kNoTable, "42S02",
     "The Microsoft Jet database engine cannot find the input table or query '%s'.  Make sure "
     "it exists and that its name is spelled correctly."},
    {SQLITE_ERROR, "no such column: ", ado::err::kParamNotOptional, "07002",
     "No value given for one or more required parameters."},
    {SQLITE_ERROR, "near ", ado::err::kSyntax, "42000", "Syntax error in query expression '%s'."},
    {SQLITE_ERROR, "", ado::err::kSyntax, "42000", ""},
    {SQLITE_MISMATCH, "", ado::err::kTypeMismatch, "22018",
     "Data type mismatch in criteria expression."},
    {SQLITE_CONSTRAINT_UNIQUE, "", ado::err::kFail, "23000", kDuplicateWording},
    {SQLITE_CONSTRAINT_PRIMARYKEY, "", ado::err::kFail, "23000", kDuplicateWording},
    {SQLITE_CONSTRAINT_NOTNULL, "NOT NULL constraint failed: ", ado::err::kFail, "23000",
     "The field '%s' cannot contain a Null value because the Required property for this field "
     "is set to True.  Enter a value in this field."},
    {SQLITE_CONSTRAINT_CHECK, "CHECK constraint failed: ", ado::err::kFail, "23000",
     "One or more values are prohibited by the validation rule '%s' set for this table.  Enter "
     "a value that the expression for this field can accept."},
    {SQLITE_CONSTRAINT, "", ado::err::kFail, "23000", ""},
    {SQLITE_BUSY, "", ado::err::kFail, "HY000", "Could not update; currently locked."},
    {SQLITE_LOCKED, "", ado::err::kFail, "HY000", "Could not update; currently locked."},
    {SQLITE_READONLY, "", ado::err::kFail, "HY000",
     "Cannot update. Database or object is read-only."},
};

bool ruleFits(const ErrorRule& rule, int resultCode, std::string_view message) {
    const bool extended = rule.resultCode > 0xFF;
    const bool code =
        extended ? rule.resultCode == resultCode : rule.resultCode == (resultCode & 0xFF);
    return code && message.starts_with(rule.messageStart);
}

// The name a message such as "no such table: xxPARAM" or `near "FROM": syntax error` is about.
std::string namedIn(std::string_view message, std::string_view start) {
    std::string_view name = message.substr(start.size());
    if (name.starts_with('"')) name = name.substr(1, name.find('"', 1) - 1);
    if (name.starts_with("main.")) name.remove_prefix(5);
    return std::string(name);
}

std::string jetWording(const ErrorRule& rule, std::string_view message) {
    if (rule.wording.empty()) return std::string(message);
    std::string out(rule.wording);
    const size_t mark = out.find("%s");
    if (mark != std::string::npos) out.replace(mark, 2, namedIn(message, rule.messageStart));
    return out;
}

[[noreturn]] void raiseSqlite(int resultCode, const std::string& message) {
    if (const auto raised = jet::functionError(message))
        fail(raised->number, raised->description, kSource, "HY000", resultCode);
    const auto* rule =
        std::find_if(std::begin(kErrorRules), std::end(kErrorRules),
                     [&](const ErrorRule& r) { return ruleFits(r, resultCode, message); });
    if (rule == std::end(kErrorRules)) fail(ado::err::kFail, message, kSource, "HY000", resultCode);
    fail(rule->number, jetWording(*rule, message), kSource, rule->sqlState, resultCode);
}

[[noreturn]] void raiseSqlite(sqlite3* db, int resultCode) {
    const int extended = sqlite3_extended_errcode(db);
    raiseSqlite((extended & 0xFF) == (resultCode & 0xFF) ? extended : resultCode,
                sqlite3_errmsg(db));
}

void check(sqlite3* db, int resultCode) {
    if (resultCode != SQLITE_OK && resultCode != SQLITE_DONE && resultCode != SQLITE_ROW)
        raiseSqlite(db, resultCode);
}

void exec(sqlite3* db, const std::string& sql) {
    check(db, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr));
}

std::string quoteIdentifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Whether a statement begins with the keyword, in any case; asked on every run of a statement,
// so nothing is copied.
bool firstWordIs(std::string_view sql, std::string_view keyword) {
    size_t start = 0;
    while (start < sql.size() && std::isspace(static_cast<unsigned char>(sql[start]))) ++start;
    size_t end = start;
    while (end < sql.size() && std::isalpha(static_cast<unsigned char>(sql[end]))) ++end;
    return equalsNoCase(sql.substr(start, end - start), keyword);
}

std::string translated(std::string_view jetSql, const jet::Schema& schema,
                       std::vector<jet::FieldHint>* hints = nullptr) {
    try {
        return jet::translate(jetSql, schema, hints);
    } catch (const VbError& e) {
        fail(e.number(), e.description(), kSource, "42000");
    }
}

// The statement of an INSERT … VALUES (…) whose values are all parameters, for `rows` rows in
// one VALUES list; "" for any other statement. A tuple of anything but parameters could read
// the table it writes, and a group of rows could then see a different table than single rows.
std::string groupedInsert(const std::string& sql, size_t rows) {
    if (!firstWordIs(sql, "INSERT") || !sql.ends_with(')')) return {};
    size_t open = sql.size() - 1;  // where the parenthesis the last one closes opens
    for (int depth = 0;; --open) {
        depth += sql[open] == ')' ? 1 : sql[open] == '(' ? -1 : 0;
        if (depth == 0) break;
        if (open == 0) return {};
    }
    const std::string_view head = std::string_view(sql).substr(0, open);
    const size_t word = head.find_last_not_of(' ');
    if (word == std::string_view::npos || word < 5 ||
        !equalsNoCase(head.substr(word - 5, 6), "VALUES"))
        return {};
    const std::string_view tuple = std::string_view(sql).substr(open);
    for (std::string_view values = tuple.substr(1, tuple.size() - 2);;) {
        const size_t comma = values.find(',');
        std::string_view value = values.substr(0, comma);
        value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
        value.remove_suffix(value.size() - (value.find_last_not_of(' ') + 1));
        if (value != "?" && value != "JETDATE(?)") return {};
        if (comma == std::string_view::npos) break;
        values.remove_prefix(comma + 1);
    }
    std::string text = sql;
    for (size_t row = 1; row < rows; ++row) (text += ", ") += tuple;
    return text;
}

[[noreturn]] void refuseUpdates() {
    raiseAdo(ado::err::kFeatureNotAvailable, "ADODB.Recordset");
}

// A statement text run before, with its translation and, while nobody reads it, its compiled
// statement (reset, bindings cleared).
struct CachedStatement {
    CachedStatement() = default;
    CachedStatement(const CachedStatement&) = delete;
    CachedStatement& operator=(const CachedStatement&) = delete;
    ~CachedStatement() { sqlite3_finalize(idle); }

    std::string text;
    std::vector<jet::FieldHint> hints;
    sqlite3_stmt* idle = nullptr;
    bool live = false;  // still in its session's cache
    // The statement for a group of rows (an INSERT of plain values), once asked for.
    std::optional<std::shared_ptr<CachedStatement>> group;
};

// Finalizes a statement, or gives a cached one back for the next run of its text. A statement
// that failed is not given back: a schema changed beneath it is compiled afresh next time.
struct StmtDeleter {
    std::shared_ptr<CachedStatement> home;
    void operator()(sqlite3_stmt* stmt) const {
        if (!home || !home->live || home->idle) {
            sqlite3_finalize(stmt);
            return;
        }
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        home->idle = stmt;
    }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

void forget(Stmt& stmt) {
    stmt.get_deleter().home.reset();
}

// The statements of one connection by their Jet text, least recently used dropped first. A
// text run again while its statement is still read by an open recordset gets a fresh one.
class StatementCache {
  public:
    static constexpr size_t kCapacity = 64;

    std::shared_ptr<CachedStatement> find(const std::string& sql) {
        const auto found = index_.find(sql);
        if (found == index_.end()) return nullptr;
        order_.splice(order_.begin(), order_, found->second);
        return found->second->second;
    }

    void add(const std::string& sql, std::shared_ptr<CachedStatement> entry) {
        entry->live = true;
        order_.emplace_front(sql, std::move(entry));
        index_.emplace(order_.front().first, order_.begin());
        if (order_.size() > kCapacity) {
            drop(*order_.back().second);
            index_.erase(order_.back().first);
            order_.pop_back();
        }
    }

    void clear() {
        for (auto& entry : order_) drop(*entry.second);
        index_.clear();
        order_.clear();
    }

  private:
    static void drop(CachedStatement& entry) {
        entry.live = false;
        sqlite3_finalize(std::exchange(entry.idle, nullptr));
        if (entry.group && *entry.group) drop(**entry.group);
    }

    using Entries = std::list<std::pair<std::string, std::shared_ptr<CachedStatement>>>;
    Entries order_;
    std::unordered_map<std::string_view, Entries::iterator> index_;
};

// Prepares exactly one statement: Jet refuses text after the end of a statement, and so does
// this store, so that a second statement never rides along.
Stmt prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, &tail);
    Stmt stmt(raw);
    if (rc != SQLITE_OK) raiseSqlite(db, rc);
    const std::string_view rest(tail ? tail : "");
    const bool onlyBlanks = std::all_of(rest.begin(), rest.end(), [](char c) {
        return std::isspace(static_cast<unsigned char>(c)) || c == ';';
    });
    if (!onlyBlanks)
        fail(ado::err::kSyntax, "Characters found after end of SQL statement.", kSource, "42000");
    if (!stmt)
        fail(ado::err::kSyntax,
             "Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or "
             "'UPDATE'.",
             kSource, "42000");
    return stmt;
}

// A statement that returns no rows runs to its end while the values are still there, so their
// texts, and dates written into `dates`, need no copy; a cursor reads on after the call and gets
// copies.
void bindAll(sqlite3* db, sqlite3_stmt* stmt, std::span<const Variant> params,
             std::vector<jet::StoredDate>& dates) {
    const int wanted = sqlite3_bind_parameter_count(stmt);
    if (static_cast<int>(params.size()) < wanted) {
        fail(ado::err::kParamNotOptional, "No value given for one or more required parameters.",
             kSource, "07002");
    }
    const bool runsToItsEnd = sqlite3_column_count(stmt) == 0;
    dates.resize(static_cast<size_t>(wanted));
    for (int i = 0; i < wanted; ++i) {
        const Variant& value = params[static_cast<size_t>(i)];
        if (runsToItsEnd && value.kind() == Variant::Kind::Text) {
            const std::string& text = value.textRef();
            check(db, sqlite3_bind_text(stmt, i + 1, text.c_str(), static_cast<int>(text.size()),
                                        SQLITE_STATIC));
        } else if (runsToItsEnd && value.kind() == Variant::Kind::Date) {
            jet::StoredDate& text = dates[static_cast<size_t>(i)];
            jet::putStoredDate(value.toDate(), text);
            check(db, sqlite3_bind_text(stmt, i + 1, text.data(), static_cast<int>(text.size()),
                                        SQLITE_STATIC));
        } else {
            check(db, bindVariant(stmt, i + 1, value));
        }
    }
}

// ---- forward-only result ----

class SqliteCursor : public Cursor {
  public:
    // Steps to the first row at once, so that a failing statement fails in Execute and the
    // types of computed columns can be taken from the translation's hint or else the first
    // row.
    SqliteCursor(sqlite3* db, Stmt stmt, const std::vector<jet::FieldHint>& hints,
                 const jet::Schema& schema)
        : db_(db), stmt_(std::move(stmt)) {
        step();
        const int count = sqlite3_column_count(stmt_.get());
        for (int i = 0; i < count; ++i) {
            SqliteType type = typeOfDeclared(sqlite3_column_decltype(stmt_.get(), i));
            const auto index = static_cast<size_t>(i);
            if (type.adoType == ado::adEmpty && index < hints.size())
                type = typeOfHinted(hints[index], schema);
            if (type.adoType == ado::adEmpty) type = typeOfValue(stmt_.get(), i);
            columns_.push_back(
                {sqlite3_column_name(stmt_.get(), i), type.adoType, type.definedSize});
            reads_.emplace_back(type.read);
        }
    }

    const std::vector<Column>& columns() const override { return columns_; }

    bool next(Row& row) override {
        if (!stmt_) return false;
        if (!pending_) step();
        pending_ = false;
        if (!hasRow_) {
            stmt_.reset();  // lets go of the read lock
            return false;
        }
        row.resize(reads_.size());
        for (size_t i = 0; i < reads_.size(); ++i)
            row[i] = reads_[i].read(stmt_.get(), static_cast<int>(i));
        return true;
    }

  private:
    void step() {
        const int rc = sqlite3_step(stmt_.get());
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            forget(stmt_);
            raiseSqlite(db_, rc);
        }
        hasRow_ = rc == SQLITE_ROW;
        pending_ = true;
    }

    sqlite3* db_;
    Stmt stmt_;
    std::vector<Column> columns_;
    std::vector<ColumnReader> reads_;
    bool hasRow_ = false;
    bool pending_ = false;
};

class SqliteSession;

// TV_STOREDDATE(x): whether JETDATE(x) is x, that is x is Null or a text in the stored date form,
// told without building a date; the date triggers ask it of every value written.
constexpr const char* kStoredDate = "TV_STOREDDATE";

void storedDate(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const int type = sqlite3_value_type(argv[0]);
    bool stored = type == SQLITE_NULL;
    if (type == SQLITE_TEXT) {
        const std::string_view text(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])),
                                    static_cast<size_t>(sqlite3_value_bytes(argv[0])));
        stored = jet::parseStoredDate(text).has_value();
    }
    sqlite3_result_int(ctx, stored ? 1 : 0);
}

void registerStoredDate(sqlite3* db) {
    check(db, sqlite3_create_function_v2(db, kStoredDate, 1,
                                         SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                         nullptr, storedDate, nullptr, nullptr, nullptr));
}

// A statement that works long before its next row lets the caller show progress and stop it;
// a stop ends the statement with SQLITE_INTERRUPT.
void watchLongStatements(sqlite3* db) {
    constexpr int kStepsBetweenLooks = 200000;
    sqlite3_progress_handler(
        db, kStepsBetweenLooks, [](void*) { return statementWorking() ? 0 : 1; }, nullptr);
}

// ---- updatable one-table result ----

class SqliteEditCursor : public EditCursor {
  public:
    SqliteEditCursor(SqliteSession& session, const std::string& jetSql);
    const std::vector<Column>& columns() const override { return columns_; }
    const std::vector<Row>& rows() const override { return rows_; }
    void lock() override;
    Row reread(size_t rowIndex) override;
    size_t write(std::optional<size_t> rowIndex, const std::map<int, Variant>& values) override;
    void commit() override;
    void rollback() override;

  private:
    std::optional<Row> readByKey(int64_t key);

    SqliteSession& session_;
    sqlite3* db_;
    std::string select_;  // the statement with the row key as its first column
    std::string table_;
    std::vector<std::string> origins_;  // the table column behind each field, "" if computed
    std::vector<Column> columns_;
    std::vector<ReadAs> reads_;
    std::vector<Row> rows_;
    std::vector<int64_t> keys_;
    bool ownTransaction_ = false;
};

// ---- session ----

class SqliteSession : public Session {
  public:
    explicit SqliteSession(sqlite3* db) : db_(db) {
        try {
            watchLongStatements(db_);
            jet::registerFunctions(db_);
            registerStoredDate(db_);
            // A rollback takes back triggers built inside its transaction.
            sqlite3_rollback_hook(
                db_, [](void* self) { static_cast<SqliteSession*>(self)->dateTriggers_ = false; },
                this);
            loadSchema();
        } catch (...) {
            sqlite3_close_v2(db_);
            throw;
        }
    }
    ~SqliteSession() override {
        statements_.clear();
        sqlite3_close_v2(db_);
    }

    std::unique_ptr<Cursor> execute(const std::string& sql, const std::vector<Variant>& params,
                                    int64_t* recordsAffected, int timeoutSeconds) override {
        setWait(timeoutSeconds);
        const std::shared_ptr<CachedStatement> entry = cached(sql);
        Stmt stmt = prepareStatement(entry->text, entry);
        bindAll(db_, stmt.get(), params, boundDates_);
        if (sqlite3_column_count(stmt.get()) > 0) {
            if (recordsAffected) *recordsAffected = -1;
            return std::make_unique<SqliteCursor>(db_, std::move(stmt), entry->hints, schema_);
        }
        step(stmt);
        const std::string& text = entry->text;
        if (recordsAffected)
            *recordsAffected =
                isSelectInto(sql, text) ? rowsOfCreated(text) : sqlite3_changes64(db_);
        if (changesSchema(text)) {
            stmt.reset();
            statements_.clear();
            installDateTriggers();
            loadSchema();
        }
        return nullptr;
    }

    // Rows go in groups: SQLite then sets up the table's cursors, indexes and checks once a
    // group rather than once a row. The rows left over go one at a time.
    int64_t executeRows(const std::string& sql, std::span<const Variant> params, size_t rows,
                        int timeoutSeconds) override {
        const std::shared_ptr<CachedStatement> group =
            rows >= kGroupRows ? groupOf(cached(sql)) : nullptr;
        if (!group) return Session::executeRows(sql, params, rows, timeoutSeconds);
        setWait(timeoutSeconds);
        const size_t width = params.size() / rows;
        const size_t grouped = rows - rows % kGroupRows;
        int64_t affected = 0;
        for (size_t row = 0; row < grouped; row += kGroupRows) {
            Stmt stmt = prepareStatement(group->text, group);
            bindAll(db_, stmt.get(), params.subspan(row * width, kGroupRows * width), boundDates_);
            step(stmt);
            affected += sqlite3_changes64(db_);
        }
        return affected + Session::executeRows(sql, params.subspan(grouped * width), rows - grouped,
                                               timeoutSeconds);
    }

    std::unique_ptr<EditCursor> openEditable(const std::string& sql) override {
        setWait(commandTimeout_);
        return std::make_unique<SqliteEditCursor>(*this, sql);
    }

    std::vector<Parameter> describeProcedure(const std::string&) override { noProcedures(); }
    CallResult callProcedure(const std::string&, std::vector<Parameter>&, int) override {
        noProcedures();
    }

    // BEGIN IMMEDIATE: a transaction that will write takes the write lock at once (waiting as
    // any statement waits), so it cannot fail half-way for a lock it could not upgrade.
    void begin() override { exec(db_, "BEGIN IMMEDIATE"); }
    void commit() override { exec(db_, "COMMIT"); }
    void rollback() override {
        if (!sqlite3_get_autocommit(db_)) exec(db_, "ROLLBACK");
    }

    std::vector<Property> facts() const override {
        return {Property{"DBMS Name", ado::adVarWChar, Variant("SQLite"), 0},
                Property{"DBMS Version", ado::adVarWChar, Variant(sqlite3_libversion()), 0}};
    }

    void setCommandTimeout(int seconds) override {
        commandTimeout_ = seconds;
        setWait(seconds);
    }

    sqlite3* db() const { return db_; }
    const jet::Schema& schema() const { return schema_; }
    void setWait(int seconds) {
        sqlite3_busy_timeout(db_, seconds > 0 ? seconds * 1000 : kNoLimitWaitMs);
    }
    void noWait() { sqlite3_busy_timeout(db_, 0); }

    // A statement that writes first gets the triggers that keep date columns in the stored
    // form; a connection that only reads (a check, a report) never pays for building them.
    // A cached statement's compiled form is taken when nobody reads it.
    Stmt prepareStatement(const std::string& sql, std::shared_ptr<CachedStatement> home = nullptr) {
        if (firstWordIs(sql, "ROLLBACK")) dateTriggers_ = false;  // also ROLLBACK TO, unhooked
        Stmt stmt(
            home && home->idle ? std::exchange(home->idle, nullptr) : prepare(db_, sql).release(),
            StmtDeleter{home});
        if (dateTriggers_ || sqlite3_stmt_readonly(stmt.get())) return stmt;
        installDateTriggers();
        return Stmt(prepare(db_, sql).release(), StmtDeleter{std::move(home)});
    }
    int commandTimeout() const { return commandTimeout_; }

  private:
    // The translation of a statement text, kept for the next run unless it was made from the
    // data (a crosstab's columns are the values the database holds at the time).
    std::shared_ptr<CachedStatement> cached(const std::string& sql) {
        if (auto entry = statements_.find(sql)) return entry;
        auto entry = std::make_shared<CachedStatement>();
        dataConsulted_ = false;
        entry->text = translated(sql, schema_, &entry->hints);
        if (!dataConsulted_ && !changesSchema(entry->text)) statements_.add(sql, entry);
        return entry;
    }

    // Runs a statement that returns no rows; a failed one is not kept for the next run.
    void step(Stmt& stmt) {
        const int rc = sqlite3_step(stmt.get());
        if (rc == SQLITE_DONE || rc == SQLITE_ROW) return;
        forget(stmt);
        raiseSqlite(db_, rc);
    }

    // The group statement of a cached INSERT of parameters, made on first use; none for a
    // statement that is not cached or has no group form.
    std::shared_ptr<CachedStatement> groupOf(const std::shared_ptr<CachedStatement>& entry) {
        if (!entry->live) return nullptr;
        if (!entry->group) {
            std::string text = groupedInsert(entry->text, kGroupRows);
            const int marks = static_cast<int>(std::count(text.begin(), text.end(), '?'));
            if (text.empty() || marks > sqlite3_limit(db_, SQLITE_LIMIT_VARIABLE_NUMBER, -1)) {
                entry->group = nullptr;
            } else {
                auto group = std::make_shared<CachedStatement>();
                group->text = std::move(text);
                group->live = true;
                entry->group = std::move(group);
            }
        }
        return *entry->group;
    }

    [[noreturn]] static void noProcedures() {
        fail(ado::err::kFail, "Stored procedures are not supported by this provider.", kSource,
             "IM001");
    }

    // SELECT … INTO t arrives as CREATE TABLE t AS SELECT …, whose rows SQLite does not count
    // as changes; Jet reports them.
    static bool isSelectInto(std::string_view jetSql, std::string_view sql) {
        return firstWordIs(jetSql, "SELECT") && firstWordIs(sql, "CREATE");
    }

    int64_t rowsOfCreated(const std::string& sql) {
        constexpr std::string_view kHead = "CREATE TABLE ";
        const std::string table = sql.substr(kHead.size(), sql.find(" AS ") - kHead.size());
        const auto count = texts("SELECT count(*) FROM " + table);
        return count.empty() ? 0 : std::stoll(count.front());
    }

    static bool changesSchema(std::string_view sql) {
        return firstWordIs(sql, "CREATE") || firstWordIs(sql, "ALTER") || firstWordIs(sql, "DROP");
    }

    // A value that is not already in the stored date form is rewritten by JETDATE, which
    // refuses a value that is no date with Jet's data-type-mismatch error: after an insert, one
    // trigger per table looks at all its date columns (one trigger run per row, not one per
    // column); after an update, one trigger per date column looks at that column.
    // A column whose CHECK (c IS datetime(c, '+0 days') AND CAST(c AS TEXT) >= '0100') admits
    // Null and the stored form of a valid date in the years 100 to 9999 alone (the modifier
    // makes SQLite carry a 30 February or a 24:00 over, so they differ) refuses every other
    // value before an AFTER trigger could run, so it needs none: a trigger would only cost each
    // insert a sub-program and a statement journal.
    void installDateTriggers() {
        for (const auto& name : texts("SELECT name FROM temp.sqlite_master WHERE type = "
                                      "'trigger' AND name LIKE 'tv!_date!_%' ESCAPE '!'"))
            exec(db_, "DROP TRIGGER temp." + quoteIdentifier(name));
        const auto columns = texts(
            "SELECT m.name, p.name, p.type, instr(upper(m.sql), upper('CHECK (' || p.name || "
            "' IS datetime(' || p.name || ', ''+0 days'') AND CAST(' || p.name || "
            "' AS TEXT) >= ''0100'')')) "
            "FROM main.sqlite_master AS m, "
            "pragma_table_info(m.name) AS p WHERE m.type = 'table' "
            "AND m.name NOT LIKE 'sqlite!_%' ESCAPE '!' AND upper(m.sql) NOT LIKE '%WITHOUT "
            "ROWID%' ORDER BY m.name, p.cid");
        std::vector<std::pair<std::string, std::vector<std::string>>> tables;
        for (size_t i = 0; i + 3 < columns.size(); i += 4) {
            if (typeOfDeclared(columns[i + 2].c_str()).read != ReadAs::Date) continue;
            if (columns[i + 3] != "0") continue;
            if (tables.empty() || tables.back().first != columns[i])
                tables.push_back({columns[i], {}});
            tables.back().second.push_back(quoteIdentifier(columns[i + 1]));
        }
        int n = 0;
        for (const auto& [name, dates] : tables) {
            const std::string table = quoteIdentifier(name);
            for (const std::string& column : dates) {
                exec(db_, "CREATE TEMP TRIGGER tv_date_u" + std::to_string(++n) +
                              " AFTER UPDATE OF " + column + " ON " + table +
                              dateRewrite(table, {column}));
            }
            exec(db_, "CREATE TEMP TRIGGER tv_date_i" + std::to_string(++n) + " AFTER INSERT ON " +
                          table + dateRewrite(table, dates));
        }
        dateTriggers_ = true;
    }

    static std::string dateRewrite(const std::string& table,
                                   const std::vector<std::string>& dates) {
        std::string stored, sets;
        for (const std::string& column : dates) {
            stored +=
                (stored.empty() ? "" : " AND ") + std::string(kStoredDate) + "(NEW." + column + ")";
            sets += (sets.empty() ? "" : ", ") + column + " = JETDATE(" + column + ")";
        }
        return " WHEN NOT (" + stored + ") BEGIN UPDATE " + table + " SET " + sets +
               " WHERE rowid = NEW.rowid; END";
    }

    void loadSchema() {
        schema_ = readSchema(db_);
        schema_.query = [this](const std::string& sql) {
            dataConsulted_ = true;
            return texts(sql);
        };
    }

    // Every column of every row of a query, as texts in reading order.
    std::vector<std::string> texts(const std::string& sql) {
        Stmt stmt = prepare(db_, sql);
        std::vector<std::string> out;
        const int count = sqlite3_column_count(stmt.get());
        while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
            for (int i = 0; i < count; ++i) {
                const auto* text = sqlite3_column_text(stmt.get(), i);
                out.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            }
        }
        return out;
    }

    sqlite3* db_;
    jet::Schema schema_;
    StatementCache statements_;
    std::vector<jet::StoredDate> boundDates_;  // the dates of the statement running
    bool dataConsulted_ = false;
    int commandTimeout_ = 30;
    bool dateTriggers_ = false;
};

// ---- updatable result: implementation ----

SqliteEditCursor::SqliteEditCursor(SqliteSession& session, const std::string& jetSql)
    : session_(session), db_(session.db()) {
    const std::string text = translated(jetSql, session.schema());
    if (!firstWordIs(text, "SELECT")) refuseUpdates();
    const size_t select = text.find_first_not_of(" \t\r\n");
    select_ = "SELECT _rowid_ AS tv_rowkey, " + text.substr(select + 6);
    Stmt stmt = prepare(db_, select_);
    const int count = sqlite3_column_count(stmt.get());
    for (int i = 1; i < count; ++i) {
        const char* table = sqlite3_column_table_name(stmt.get(), i);
        const char* origin = sqlite3_column_origin_name(stmt.get(), i);
        if (table && table_.empty()) table_ = table;
        origins_.emplace_back(table && table_ == table && origin ? origin : "");
        const SqliteType type = typeOfDeclared(sqlite3_column_decltype(stmt.get(), i));
        columns_.push_back({sqlite3_column_name(stmt.get(), i),
                            type.adoType == ado::adEmpty ? ado::adVarWChar : type.adoType,
                            type.definedSize});
        reads_.push_back(type.read);
    }
    if (table_.empty()) refuseUpdates();
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        keys_.push_back(sqlite3_column_int64(stmt.get(), 0));
        Row row;
        for (int i = 1; i < count; ++i)
            row.push_back(readColumn(stmt.get(), i, reads_[static_cast<size_t>(i - 1)]));
        rows_.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) raiseSqlite(db_, rc);
}

void SqliteEditCursor::lock() {
    if (!sqlite3_get_autocommit(db_)) return;  // inside the caller's transaction
    session_.noWait();
    const int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    session_.setWait(session_.commandTimeout());
    if (rc != SQLITE_OK) {
        if ((rc & 0xFF) == SQLITE_BUSY)
            fail(ado::err::kFail, "Could not update; currently locked.", kSource, "HY000", rc);
        raiseSqlite(db_, rc);
    }
    ownTransaction_ = true;
}

std::optional<Row> SqliteEditCursor::readByKey(int64_t key) {
    Stmt stmt = prepare(db_, "SELECT * FROM (" + select_ + ") WHERE tv_rowkey = ?");
    check(db_, sqlite3_bind_int64(stmt.get(), 1, key));
    const int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW) raiseSqlite(db_, rc);
    Row row;
    for (size_t i = 0; i < reads_.size(); ++i)
        row.push_back(readColumn(stmt.get(), static_cast<int>(i + 1), reads_[i]));
    return row;
}

Row SqliteEditCursor::reread(size_t rowIndex) {
    auto row = readByKey(keys_.at(rowIndex));
    if (!row)
        fail(ado::err::kFail, "The record has been deleted by another user.", kSource, "HY000");
    rows_[rowIndex] = *row;
    return *row;
}

size_t SqliteEditCursor::write(std::optional<size_t> rowIndex,
                               const std::map<int, Variant>& values) {
    std::string names, marks, sets;
    for (const auto& [index, value] : values) {
        const std::string& origin = origins_.at(static_cast<size_t>(index));
        if (origin.empty())
            fail(ado::err::kFail,
                 "Field '" + columns_[static_cast<size_t>(index)].name + "' is not updatable.",
                 kSource, "HY000");
        // A date column takes its value through JETDATE, as the translated statements do.
        const bool date = reads_.at(static_cast<size_t>(index)) == ReadAs::Date;
        const std::string mark = date ? "JETDATE(?)" : "?";
        names += (names.empty() ? "" : ", ") + quoteIdentifier(origin);
        marks += (marks.empty() ? "" : ", ") + mark;
        sets += (sets.empty() ? "" : ", ") + quoteIdentifier(origin) + " = " + mark;
    }
    const std::string table = quoteIdentifier(table_);
    std::string sql;
    if (!rowIndex) {
        sql = values.empty() ? "INSERT INTO " + table + " DEFAULT VALUES"
                             : "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
    } else {
        if (values.empty()) return *rowIndex;
        sql = "UPDATE " + table + " SET " + sets + " WHERE _rowid_ = ?";
    }
    Stmt stmt = session_.prepareStatement(sql);
    int slot = 0;
    for (const auto& entry : values) check(db_, bindVariant(stmt.get(), ++slot, entry.second));
    if (rowIndex) check(db_, sqlite3_bind_int64(stmt.get(), ++slot, keys_.at(*rowIndex)));
    const int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_DONE) raiseSqlite(db_, rc);
    if (rowIndex && sqlite3_changes(db_) == 0)
        fail(ado::err::kFail, "The record has been deleted by another user.", kSource, "HY000");

    const size_t index = rowIndex ? *rowIndex : rows_.size();
    if (!rowIndex) {
        keys_.push_back(sqlite3_last_insert_rowid(db_));
        Row row(columns_.size(), Variant::Null());
        for (const auto& [column, value] : values) row[static_cast<size_t>(column)] = value;
        rows_.push_back(std::move(row));
    }
    if (auto fresh = readByKey(keys_[index])) rows_[index] = *fresh;
    return index;
}

void SqliteEditCursor::commit() {
    if (!ownTransaction_) return;
    exec(db_, "COMMIT");
    ownTransaction_ = false;
}

void SqliteEditCursor::rollback() {
    if (!ownTransaction_) return;
    ownTransaction_ = false;
    exec(db_, "ROLLBACK");
}

bool isSqliteFile(const std::filesystem::path& path) {
    static constexpr char kMagic[] = "SQLite format 3";
    char head[sizeof kMagic] = {};
    std::ifstream in(path, std::ios::binary);
    in.read(head, sizeof head);
    return in.gcount() == sizeof head && std::equal(std::begin(kMagic), std::end(kMagic), head);
}

}  // namespace

std::unique_ptr<Session> openJetSqlite(const Options& options) {
    const std::string dataSource = options.value("Data Source");
    const auto path = mapPath(dataSource);
    std::error_code ec;
    if (dataSource.empty() || !std::filesystem::is_regular_file(path, ec))
        fail(ado::err::kFail, "Could not find file '" + dataSource + "'.", kSource, "HY000");
    const std::string unrecognized = "Unrecognized database format '" + dataSource + "'.";
    if (!isSqliteFile(path)) {
        if (!isJetFile(path)) fail(ado::err::kFail, unrecognized, kSource, "HY000");
        return openMdb(path, dataSource, options.value("Jet OLEDB:Database Password"),
                       [](sqlite3* copy) { return std::make_unique<SqliteSession>(copy); });
    }

    const bool readOnly = startsWithNoCase(options.value("Mode"), "Read") &&
                          !startsWithNoCase(options.value("Mode"), "ReadWrite");
    sqlite3* db = nullptr;
    const int rc = openSqlite(
        path, &db,
        // One thread at a time works on a connection: SQLite's own locking of it is not needed.
        (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> guard(db, sqlite3_close_v2);
    if (rc != SQLITE_OK) fail(ado::err::kFail, unrecognized, kSource, "HY000", rc);
    sqlite3_busy_timeout(
        db, options.connectionTimeout > 0 ? options.connectionTimeout * 1000 : kNoLimitWaitMs);
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) !=
        SQLITE_OK)
        fail(ado::err::kFail, unrecognized, kSource, "HY000", sqlite3_errcode(db));
    return std::make_unique<SqliteSession>(guard.release());
}

}  // namespace tv::driver
