// ODBC data sources through unixODBC: MSDASQL strings pass through; the SQL Server and Oracle
// providers are mapped onto the ODBC drivers named in the settings. Statements go to the
// server as they are written.

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "data/AdoState.h"
#include "data/Driver.h"

namespace tv {

namespace {

std::map<std::string, std::string>& driverNames() {
    static std::map<std::string, std::string> names{
        {"sqloledb", "ODBC Driver 17 for SQL Server"},
        {"msdaora", "Oracle 19 ODBC driver"},
    };
    return names;
}

std::string settingKey(std::string_view provider) {
    return driver::startsWithNoCase(provider, "MSDAORA") ? "msdaora" : "sqloledb";
}

}  // namespace

std::string odbcDriverFor(std::string_view provider) {
    return driverNames()[settingKey(provider)];
}

void setOdbcDriverFor(std::string_view provider, std::string driverName) {
    driverNames()[settingKey(provider)] = std::move(driverName);
}

}  // namespace tv

namespace tv::driver {

namespace {

constexpr const char* kSource = "Microsoft OLE DB Provider for ODBC Drivers";
constexpr const char* kReturnValue = "@RETURN_VALUE";

// ADO names a procedure's parameters with the server's "@" in front, which not every server
// (PostgreSQL) reports.
std::string parameterName(const std::string& reported) {
    return reported.empty() || reported.front() == '@' ? reported : "@" + reported;
}

// ---- errors ----

struct StateRule {
    std::string_view prefix;
    int32_t number;
};

constexpr StateRule kStateRules[] = {
    {"42S02", ado::err::kNoTable}, {"42P01", ado::err::kNoTable},
    {"42", ado::err::kSyntax},     {"07002", ado::err::kParamNotOptional},
    {"22012", ado::err::kFail},    {"22", ado::err::kTypeMismatch},
    {"HYT0", ado::err::kTimeout},
};

int32_t numberForState(std::string_view state) {
    const auto* rule =
        std::find_if(std::begin(kStateRules), std::end(kStateRules),
                     [&](const StateRule& r) { return state.rfind(r.prefix, 0) == 0; });
    return rule == std::end(kStateRules) ? ado::err::kFail : rule->number;
}

std::vector<Error> diagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
    std::vector<Error> errors;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[SQL_MAX_MESSAGE_LENGTH * 4] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc =
            SQLGetDiagRec(handleType, handle, i, state, &native, message, sizeof message, &length);
        if (!SQL_SUCCEEDED(rc)) break;
        const std::string sqlState(reinterpret_cast<char*>(state));
        errors.push_back(Error{numberForState(sqlState), reinterpret_cast<char*>(message), kSource,
                               sqlState, native});
    }
    if (errors.empty())
        errors.push_back(Error{ado::err::kFail, "Unspecified error", kSource, "HY000", 0});
    return errors;
}

void check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle) {
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) throw DataError(diagnostics(handleType, handle));
}

SQLHENV environment() {
    static SQLHENV env = [] {
        SQLHENV handle = SQL_NULL_HENV;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle)))
            fail(ado::err::kFail, "The ODBC driver manager could not be loaded.", kSource, "IM001");
        SQLSetEnvAttr(handle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return handle;
    }();
    return env;
}

// ---- types ----

enum class Fetch { Whole, Real, Numeric, Flag, Timestamp, Time, Wide, Narrow, Binary };

struct TypeRule {
    SQLSMALLINT sqlType;
    int adoType;
    Fetch fetch;
};

constexpr TypeRule kTypeRules[] = {
    {SQL_CHAR, ado::adChar, Fetch::Narrow},
    {SQL_VARCHAR, ado::adVarChar, Fetch::Narrow},
    {SQL_LONGVARCHAR, ado::adLongVarChar, Fetch::Narrow},
    {SQL_WCHAR, ado::adWChar, Fetch::Wide},
    {SQL_WVARCHAR, ado::adVarWChar, Fetch::Wide},
    {SQL_WLONGVARCHAR, ado::adLongVarWChar, Fetch::Wide},
    {SQL_DECIMAL, ado::adNumeric, Fetch::Numeric},
    {SQL_NUMERIC, ado::adNumeric, Fetch::Numeric},
    {SQL_SMALLINT, ado::adSmallInt, Fetch::Whole},
    {SQL_INTEGER, ado::adInteger, Fetch::Whole},
    {SQL_TINYINT, ado::adUnsignedTinyInt, Fetch::Whole},
    {SQL_BIGINT, ado::adBigInt, Fetch::Whole},
    {SQL_REAL, ado::adSingle, Fetch::Real},
    {SQL_FLOAT, ado::adDouble, Fetch::Real},
    {SQL_DOUBLE, ado::adDouble, Fetch::Real},
    {SQL_BIT, ado::adBoolean, Fetch::Flag},
    {SQL_TYPE_DATE, ado::adDBDate, Fetch::Timestamp},
    {SQL_DATE, ado::adDBDate, Fetch::Timestamp},
    {SQL_TYPE_TIME, ado::adDBTime, Fetch::Time},
    {SQL_TIME, ado::adDBTime, Fetch::Time},
    {SQL_TYPE_TIMESTAMP, ado::adDBTimeStamp, Fetch::Timestamp},
    {SQL_TIMESTAMP, ado::adDBTimeStamp, Fetch::Timestamp},
    {SQL_GUID, ado::adGUID, Fetch::Narrow},
    {SQL_BINARY, ado::adBinary, Fetch::Binary},
    {SQL_VARBINARY, ado::adVarBinary, Fetch::Binary},
    {SQL_LONGVARBINARY, ado::adLongVarBinary, Fetch::Binary},
};

TypeRule typeRule(SQLSMALLINT sqlType) {
    const auto* rule = std::find_if(std::begin(kTypeRules), std::end(kTypeRules),
                                    [&](const TypeRule& r) { return r.sqlType == sqlType; });
    return rule == std::end(kTypeRules) ? TypeRule{sqlType, ado::adVarChar, Fetch::Narrow} : *rule;
}

std::string utf8FromUtf16(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Reads a long value piece by piece; nullopt for NULL.
template <class Unit>
std::optional<std::basic_string<Unit>> readPieces(SQLHSTMT stmt, SQLUSMALLINT column,
                                                  SQLSMALLINT cType) {
    std::basic_string<Unit> value;
    Unit buffer[2048];
    const SQLLEN terminator = cType == SQL_C_BINARY ? 0 : sizeof(Unit);
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(stmt, column, cType, buffer, sizeof buffer, &indicator);
        if (rc == SQL_NO_DATA) break;
        check(rc, SQL_HANDLE_STMT, stmt);
        if (indicator == SQL_NULL_DATA) return std::nullopt;
        const SQLLEN room = static_cast<SQLLEN>(sizeof buffer) - terminator;
        const SQLLEN bytes = indicator == SQL_NO_TOTAL || indicator > room ? room : indicator;
        value.append(buffer, static_cast<size_t>(bytes) / sizeof(Unit));
        if (rc == SQL_SUCCESS) break;
    }
    return value;
}

template <class T>
std::optional<T> readFixed(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType) {
    T value{};
    SQLLEN indicator = 0;
    check(SQLGetData(stmt, column, cType, &value, sizeof value, &indicator), SQL_HANDLE_STMT, stmt);
    if (indicator == SQL_NULL_DATA) return std::nullopt;
    return value;
}

Variant dateOf(const SQL_TIMESTAMP_STRUCT& t) {
    return Variant(VbDate::fromParts(t.year, t.month, t.day, t.hour, t.minute, t.second));
}

struct ColumnReader {
    Fetch fetch;
    bool money;
    int scale;
};

Variant readValue(SQLHSTMT stmt, SQLUSMALLINT column, const ColumnReader& reader) {
    const auto orNull = [](auto&& value, auto&& convert) {
        return value ? Variant(convert(*value)) : Variant::Null();
    };
    switch (reader.fetch) {
        case Fetch::Whole:
            return orNull(readFixed<int64_t>(stmt, column, SQL_C_SBIGINT),
                          [](int64_t v) { return v; });
        case Fetch::Real:
            return orNull(readFixed<double>(stmt, column, SQL_C_DOUBLE),
                          [](double v) { return v; });
        case Fetch::Flag:
            return orNull(readFixed<int32_t>(stmt, column, SQL_C_SLONG),
                          [](int32_t v) { return v != 0; });
        case Fetch::Timestamp: {
            auto t = readFixed<SQL_TIMESTAMP_STRUCT>(stmt, column, SQL_C_TYPE_TIMESTAMP);
            return t ? dateOf(*t) : Variant::Null();
        }
        case Fetch::Time: {
            auto t = readFixed<SQL_TIME_STRUCT>(stmt, column, SQL_C_TYPE_TIME);
            return t ? Variant(VbDate::fromParts(1899, 12, 30, t->hour, t->minute, t->second))
                     : Variant::Null();
        }
        case Fetch::Numeric: {
            auto text = readPieces<char>(stmt, column, SQL_C_CHAR);
            if (!text) return Variant::Null();
            const double value = std::strtod(text->c_str(), nullptr);
            if (reader.money) return Variant(Currency::fromDouble(value));
            if (reader.scale == 0 && text->find_first_of(".eE") == std::string::npos)
                return Variant(static_cast<int64_t>(std::strtoll(text->c_str(), nullptr, 10)));
            return Variant(value);
        }
        case Fetch::Wide: {
            auto text = readPieces<char16_t>(stmt, column, SQL_C_WCHAR);
            return text ? Variant(utf8FromUtf16(*text)) : Variant::Null();
        }
        case Fetch::Binary: {
            auto data = readPieces<unsigned char>(stmt, column, SQL_C_BINARY);
            return data ? Variant(Bytes(data->begin(), data->end())) : Variant::Null();
        }
        case Fetch::Narrow:
            break;
    }
    auto text = readPieces<char>(stmt, column, SQL_C_CHAR);
    return text ? Variant(*text) : Variant::Null();
}

// ---- statement handles and parameters ----

struct StmtDeleter {
    void operator()(SQLHSTMT stmt) const { SQLFreeHandle(SQL_HANDLE_STMT, stmt); }
};
using Stmt = std::unique_ptr<void, StmtDeleter>;

// The buffers a bound parameter reads from and writes to; they live until the statement ran.
struct BoundParameter {
    SQLSMALLINT cType = SQL_C_CHAR;
    SQLSMALLINT sqlType = SQL_VARCHAR;
    SQLULEN columnSize = 1;
    SQLSMALLINT digits = 0;
    std::vector<char> buffer;
    SQLLEN indicator = SQL_NULL_DATA;
};

template <class T>
void store(BoundParameter& p, const T& value) {
    p.buffer.resize(sizeof value);
    std::memcpy(p.buffer.data(), &value, sizeof value);
    p.indicator = sizeof value;
}

BoundParameter boundValue(const Variant& value) {
    BoundParameter p;
    switch (value.kind()) {
        case Variant::Kind::Empty:
        case Variant::Kind::Null:
            p.buffer.resize(1);
            break;
        case Variant::Kind::Boolean:
            p.cType = SQL_C_SLONG;
            p.sqlType = SQL_INTEGER;
            store(p, static_cast<int32_t>(value.toBool() ? 1 : 0));
            break;
        case Variant::Kind::Long:
            p.cType = SQL_C_SBIGINT;
            p.sqlType = SQL_BIGINT;
            store(p, static_cast<int64_t>(value.toLong()));
            break;
        case Variant::Kind::Double:
        case Variant::Kind::Currency:
            p.cType = SQL_C_DOUBLE;
            p.sqlType = SQL_DOUBLE;
            store(p, value.toDouble());
            break;
        case Variant::Kind::Date: {
            const VbDate d = value.toDate();
            SQL_TIMESTAMP_STRUCT t{static_cast<SQLSMALLINT>(d.year()),
                                   static_cast<SQLUSMALLINT>(d.month()),
                                   static_cast<SQLUSMALLINT>(d.day()),
                                   static_cast<SQLUSMALLINT>(d.hour()),
                                   static_cast<SQLUSMALLINT>(d.minute()),
                                   static_cast<SQLUSMALLINT>(d.second()),
                                   0};
            p.cType = SQL_C_TYPE_TIMESTAMP;
            p.sqlType = SQL_TYPE_TIMESTAMP;
            p.columnSize = 19;
            store(p, t);
            break;
        }
        case Variant::Kind::Text:
            p.buffer.assign(value.textRef().begin(), value.textRef().end());
            p.buffer.push_back('\0');
            p.indicator = static_cast<SQLLEN>(value.textRef().size());
            p.columnSize = std::max<SQLULEN>(1, value.textRef().size());
            break;
        case Variant::Kind::Bytes:
            p.cType = SQL_C_BINARY;
            p.sqlType = SQL_LONGVARBINARY;
            p.buffer.assign(value.bytes().begin(), value.bytes().end());
            p.indicator = static_cast<SQLLEN>(value.bytes().size());
            p.columnSize = std::max<SQLULEN>(1, value.bytes().size());
            break;
    }
    return p;
}

// Room for an output parameter of the given ADO type.
void makeRoom(BoundParameter& p, const Parameter& parameter) {
    static const std::map<int, std::pair<SQLSMALLINT, SQLSMALLINT>> kFixed{
        {ado::adInteger, {SQL_C_SBIGINT, SQL_INTEGER}},
        {ado::adSmallInt, {SQL_C_SBIGINT, SQL_SMALLINT}},
        {ado::adBigInt, {SQL_C_SBIGINT, SQL_BIGINT}},
        {ado::adUnsignedTinyInt, {SQL_C_SBIGINT, SQL_TINYINT}},
        {ado::adDouble, {SQL_C_DOUBLE, SQL_DOUBLE}},
        {ado::adSingle, {SQL_C_DOUBLE, SQL_REAL}},
        {ado::adCurrency, {SQL_C_DOUBLE, SQL_DECIMAL}},
        {ado::adNumeric, {SQL_C_DOUBLE, SQL_NUMERIC}},
        {ado::adBoolean, {SQL_C_SLONG, SQL_BIT}},
    };
    if (auto found = kFixed.find(parameter.Type); found != kFixed.end()) {
        p.cType = found->second.first;
        p.sqlType = found->second.second;
        if (p.buffer.size() < 8) p.buffer.resize(8);
        return;
    }
    p.cType = SQL_C_CHAR;
    p.sqlType = SQL_VARCHAR;
    const size_t room = static_cast<size_t>(std::max<int64_t>(parameter.Size, 255)) * 4 + 1;
    p.columnSize = static_cast<SQLULEN>(std::max<int64_t>(parameter.Size, 1));
    if (p.buffer.size() < room) p.buffer.resize(room);
}

Variant readBack(const BoundParameter& p) {
    if (p.indicator == SQL_NULL_DATA) return Variant::Null();
    const auto fixed = [&](auto zero) {
        std::memcpy(&zero, p.buffer.data(), sizeof zero);
        return zero;
    };
    switch (p.cType) {
        case SQL_C_SBIGINT:
            return Variant(fixed(int64_t{}));
        case SQL_C_DOUBLE:
            return Variant(fixed(double{}));
        case SQL_C_SLONG:
            return Variant(fixed(int32_t{}) != 0);
        default:
            return Variant(std::string(p.buffer.data(), strnlen(p.buffer.data(), p.buffer.size())));
    }
}

void bindParameters(SQLHSTMT stmt, std::vector<BoundParameter>& bound,
                    const std::vector<SQLSMALLINT>& io) {
    for (size_t i = 0; i < bound.size(); ++i) {
        auto& p = bound[i];
        check(SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(i + 1), io[i], p.cType, p.sqlType,
                               p.columnSize, p.digits, p.buffer.data(),
                               static_cast<SQLLEN>(p.buffer.size()), &p.indicator),
              SQL_HANDLE_STMT, stmt);
    }
}

// ---- results ----

// A result read forward. It owns its statement (and frees it at the end of the rows) unless it
// borrows the statement of a call whose further results the caller still reads.
//
// Many ODBC drivers (SQL Server's among them) serve one open result per connection, where ADO
// would quietly open a second connection. So an owned result registers in its session's slot,
// and before the session runs anything else it takes the rows still unread into memory.
class OdbcCursor : public Cursor {
  public:
    OdbcCursor(Stmt owned, OdbcCursor** liveSlot)
        : owned_(std::move(owned)), stmt_(owned_.get()), slot_(liveSlot) {
        describeAll();
        if (slot_) *slot_ = this;
    }
    explicit OdbcCursor(SQLHSTMT borrowed) : stmt_(borrowed) { describeAll(); }
    ~OdbcCursor() override { release(); }

    const std::vector<Column>& columns() const override { return columns_; }

    bool next(Row& row) override {
        if (!buffered_.empty()) {
            row = std::move(buffered_.front());
            buffered_.pop_front();
            return true;
        }
        if (done_) return false;
        if (fetch(row)) return true;
        finish();
        return false;
    }

    void drain() {
        Row row;
        while (fetch(row)) buffered_.push_back(row);
        finish();
    }

  private:
    bool fetch(Row& row) {
        const SQLRETURN rc = SQLFetch(stmt_);
        if (rc == SQL_NO_DATA) return false;
        check(rc, SQL_HANDLE_STMT, stmt_);
        row.resize(readers_.size());
        for (size_t i = 0; i < readers_.size(); ++i)
            row[i] = readValue(stmt_, static_cast<SQLUSMALLINT>(i + 1), readers_[i]);
        return true;
    }

    void finish() {
        done_ = true;
        owned_.reset();
        release();
    }

    void release() {
        if (slot_ && *slot_ == this) *slot_ = nullptr;
        slot_ = nullptr;
    }

    void describeAll() {
        SQLSMALLINT count = 0;
        check(SQLNumResultCols(stmt_, &count), SQL_HANDLE_STMT, stmt_);
        for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(count); ++i) describe(i);
    }

    void describe(SQLUSMALLINT i) {
        SQLCHAR name[512] = {};
        SQLSMALLINT nameLength = 0, sqlType = 0, scale = 0, nullable = 0;
        SQLULEN size = 0;
        check(SQLDescribeCol(stmt_, i, name, sizeof name, &nameLength, &sqlType, &size, &scale,
                             &nullable),
              SQL_HANDLE_STMT, stmt_);
        SQLCHAR typeName[128] = {};
        SQLSMALLINT typeNameLength = 0;
        SQLColAttribute(stmt_, i, SQL_DESC_TYPE_NAME, typeName, sizeof typeName, &typeNameLength,
                        nullptr);
        SQLLEN isUnsigned = SQL_FALSE;
        SQLColAttribute(stmt_, i, SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &isUnsigned);

        TypeRule rule = typeRule(sqlType);
        const std::string type = lowerAscii(reinterpret_cast<char*>(typeName));
        const bool money = type == "money" || type == "smallmoney" || type == "currency";
        if (money) rule.adoType = ado::adCurrency;
        if (sqlType == SQL_TINYINT && isUnsigned != SQL_TRUE) rule.adoType = ado::adTinyInt;
        columns_.push_back(
            {reinterpret_cast<char*>(name), rule.adoType, static_cast<int64_t>(size)});
        readers_.push_back({rule.fetch, money, scale});
    }

    Stmt owned_;
    SQLHSTMT stmt_;
    OdbcCursor** slot_ = nullptr;
    bool done_ = false;
    std::deque<Row> buffered_;
    std::vector<Column> columns_;
    std::vector<ColumnReader> readers_;
};

// Rows read in full, for results whose statement must be finished before its output
// parameters can be read.
class MemoryCursor : public Cursor {
  public:
    explicit MemoryCursor(Cursor& source) : columns_(source.columns()) {
        Row row;
        while (source.next(row)) rows_.push_back(row);
    }
    const std::vector<Column>& columns() const override { return columns_; }
    bool next(Row& row) override {
        if (position_ >= rows_.size()) return false;
        row = rows_[position_++];
        return true;
    }

  private:
    std::vector<Column> columns_;
    std::vector<Row> rows_;
    size_t position_ = 0;
};

// ---- connection strings ----

using Mapping = std::pair<std::string_view, std::string_view>;  // ADO key → ODBC key

constexpr Mapping kServerKeys[] = {
    {"Data Source", "Server"},  {"Server", "Server"}, {"Initial Catalog", "Database"},
    {"Database", "Database"},   {"User ID", "UID"},   {"UID", "UID"},
    {"Password", "PWD"},        {"PWD", "PWD"},       {"Application Name", "APP"},
    {"Workstation ID", "WSID"},
};

constexpr Mapping kOracleKeys[] = {
    {"Data Source", "DBQ"}, {"User ID", "UID"}, {"UID", "UID"}, {"Password", "PWD"}, {"PWD", "PWD"},
};

constexpr Mapping kOdbcKeys[] = {{"Data Source", "DSN"}, {"User ID", "UID"}, {"Password", "PWD"}};

// ADO's own keys, which an ODBC driver would not know.
constexpr std::string_view kAdoOnlyKeys[] = {"Persist Security Info", "Extended Properties",
                                             "Connect Timeout", "Mode", "Prompt"};

template <size_t N>
std::string mapped(const Options& options, const Mapping (&keys)[N], std::string_view driverName) {
    std::vector<Pair> pairs{{"Driver", std::string(driverName)}};
    for (const auto& [ado, odbc] : keys) {
        const std::string value = options.value(ado);
        if (!value.empty() && !hasKey(pairs, odbc)) pairs.push_back({std::string(odbc), value});
    }
    if (equalsNoCase(options.value("Integrated Security"), "SSPI"))
        pairs.push_back({"Trusted_Connection", "Yes"});
    return joinOdbc(pairs);
}

std::string passThrough(const Options& options) {
    const std::string extended = options.value("Extended Properties");
    if (!extended.empty()) return extended;
    std::vector<Pair> pairs;
    for (const auto& p : options.pairs) {
        const bool adoOnly =
            std::any_of(std::begin(kAdoOnlyKeys), std::end(kAdoOnlyKeys),
                        [&](std::string_view k) { return equalsNoCase(p.key, k); });
        if (adoOnly) continue;
        const auto* map =
            std::find_if(std::begin(kOdbcKeys), std::end(kOdbcKeys),
                         [&](const Mapping& m) { return equalsNoCase(m.first, p.key); });
        pairs.push_back({map == std::end(kOdbcKeys) ? p.key : std::string(map->second), p.value});
    }
    return joinOdbc(pairs);
}

std::string odbcConnectionString(const Options& options) {
    if (startsWithNoCase(options.provider, "MSDAORA"))
        return mapped(options, kOracleKeys, odbcDriverFor("MSDAORA"));
    if (startsWithNoCase(options.provider, "MSDASQL")) return passThrough(options);
    return mapped(options, kServerKeys, odbcDriverFor("SQLOLEDB"));
}

// ---- session ----

class OdbcSession : public Session {
  public:
    explicit OdbcSession(const Options& options) {
        check(SQLAllocHandle(SQL_HANDLE_DBC, environment(), &dbc_), SQL_HANDLE_ENV, environment());
        SQLSetConnectAttr(
            dbc_, SQL_ATTR_LOGIN_TIMEOUT,
            reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(options.connectionTimeout)), 0);
        std::string text = odbcConnectionString(options);
        SQLCHAR out[1024];
        SQLSMALLINT outLength = 0;
        const SQLRETURN rc =
            SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, out,
                             sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(rc)) {
            auto errors = diagnostics(SQL_HANDLE_DBC, dbc_);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
            throw DataError(std::move(errors));
        }
        SQLCHAR name[256] = {}, version[256] = {};
        SQLSMALLINT length = 0;
        SQLGetInfo(dbc_, SQL_DBMS_NAME, name, sizeof name, &length);
        SQLGetInfo(dbc_, SQL_DBMS_VER, version, sizeof version, &length);
        SQLGetInfo(dbc_, SQL_IDENTIFIER_CASE, &identifierCase_, sizeof identifierCase_, nullptr);
        dbmsName_ = reinterpret_cast<char*>(name);
        dbmsVersion_ = reinterpret_cast<char*>(version);
    }

    ~OdbcSession() override {
        SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    }

    std::unique_ptr<Cursor> execute(const std::string& sql, const std::vector<Variant>& params,
                                    int64_t* recordsAffected, int timeoutSeconds) override {
        Stmt stmt = statement(timeoutSeconds);
        std::string text = sql;
        auto* handle = stmt.get();
        if (params.empty()) {
            check(SQLExecDirect(handle, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS),
                  SQL_HANDLE_STMT, handle);
        } else {
            check(SQLPrepare(handle, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS),
                  SQL_HANDLE_STMT, handle);
            std::vector<BoundParameter> bound;
            for (const auto& value : params) bound.push_back(boundValue(value));
            bindParameters(handle, bound, std::vector<SQLSMALLINT>(bound.size(), SQL_PARAM_INPUT));
            check(SQLExecute(handle), SQL_HANDLE_STMT, handle);
        }
        return result(std::move(stmt), recordsAffected);
    }

    std::unique_ptr<EditCursor> openEditable(const std::string& sql) override;

    std::vector<Parameter> describeProcedure(const std::string& name) override {
        Stmt stmt = statement(commandTimeout_);
        auto* handle = stmt.get();
        // The catalogue matches names as the server stores them.
        std::string stored = identifierCase_ == SQL_IC_LOWER ? lowerAscii(name) : name;
        if (identifierCase_ == SQL_IC_UPPER)
            std::transform(stored.begin(), stored.end(), stored.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        std::string schema, procedure = stored;
        if (const size_t dot = stored.rfind('.'); dot != std::string::npos) {
            schema = stored.substr(0, dot);
            procedure = stored.substr(dot + 1);
        }
        check(SQLProcedureColumns(
                  handle, nullptr, 0,
                  schema.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(schema.data()),
                  schema.empty() ? 0 : SQL_NTS, reinterpret_cast<SQLCHAR*>(procedure.data()),
                  SQL_NTS, nullptr, 0),
              SQL_HANDLE_STMT, handle);
        static const std::map<SQLSMALLINT, ado::ParameterDirection> kDirections{
            {SQL_PARAM_INPUT, ado::adParamInput},
            {SQL_PARAM_INPUT_OUTPUT, ado::adParamInputOutput},
            {SQL_PARAM_OUTPUT, ado::adParamOutput},
            {SQL_RETURN_VALUE, ado::adParamReturnValue}};
        std::vector<Parameter> parameters;
        OdbcCursor rows(std::move(stmt), nullptr);
        Row row;
        while (rows.next(row)) {
            const auto direction = kDirections.find(static_cast<SQLSMALLINT>(row.at(4).toLong()));
            if (direction == kDirections.end()) continue;  // result columns
            const int adoType = typeRule(static_cast<SQLSMALLINT>(row.at(5).toLong())).adoType;
            const int64_t size = row.at(7).isNull() ? 0 : row.at(7).toLong();
            Parameter parameter;
            parameter.Name = parameterName(row.at(3).text());
            parameter.Type = adoType;
            parameter.Direction = direction->second;
            parameter.Size = size;
            parameters.push_back(std::move(parameter));
        }
        // Callers count the procedure's own parameters from position 1, after the return
        // value; a server that reports none (PostgreSQL) still gets the place held.
        const bool returns =
            !parameters.empty() && parameters.front().Direction == ado::adParamReturnValue;
        if (!parameters.empty() && !returns) {
            Parameter placeholder;
            placeholder.Name = kReturnValue;
            placeholder.Type = ado::adInteger;
            placeholder.Direction = ado::adParamReturnValue;
            parameters.insert(parameters.begin(), std::move(placeholder));
            noReturnValue_.insert(lowerAscii(name));
        }
        return parameters;
    }

    CallResult callProcedure(const std::string& name, std::vector<Parameter>& params,
                             int timeoutSeconds) override {
        const bool first = !params.empty() && params.front().Direction == ado::adParamReturnValue;
        // The place held for a return value the procedure does not have is left out of the call.
        const size_t skip = first && noReturnValue_.count(lowerAscii(name)) ? 1 : 0;
        const bool returns = first && !skip;
        std::string marks;
        for (size_t i = first ? 1 : 0; i < params.size(); ++i) marks += marks.empty() ? "?" : ", ?";
        std::string call = std::string("{") + (returns ? "? = " : "") + "call " + name +
                           (params.size() > (first ? 1u : 0u) ? "(" + marks + ")" : "") + "}";

        static const std::map<ado::ParameterDirection, SQLSMALLINT> kIo{
            {ado::adParamInput, SQL_PARAM_INPUT},
            {ado::adParamUnknown, SQL_PARAM_INPUT},
            {ado::adParamOutput, SQL_PARAM_OUTPUT},
            {ado::adParamInputOutput, SQL_PARAM_INPUT_OUTPUT},
            {ado::adParamReturnValue, SQL_PARAM_OUTPUT}};
        std::vector<BoundParameter> bound;
        std::vector<SQLSMALLINT> io;
        for (size_t i = skip; i < params.size(); ++i) {
            const Parameter& p = params[i];
            const SQLSMALLINT direction = kIo.at(p.Direction);
            bound.push_back(direction == SQL_PARAM_OUTPUT ? BoundParameter{} : boundValue(p.Value));
            if (direction != SQL_PARAM_INPUT) makeRoom(bound.back(), p);
            io.push_back(direction);
        }

        Stmt stmt = statement(timeoutSeconds);
        auto* handle = stmt.get();
        check(SQLPrepare(handle, reinterpret_cast<SQLCHAR*>(call.data()), SQL_NTS), SQL_HANDLE_STMT,
              handle);
        bindParameters(handle, bound, io);
        check(SQLExecute(handle), SQL_HANDLE_STMT, handle);

        // Output parameters arrive once every result of the call has been read.
        CallResult out;
        SQLSMALLINT columns = 0;
        SQLRETURN more = SQL_SUCCESS;
        while (SQL_SUCCEEDED(more)) {
            check(SQLNumResultCols(handle, &columns), SQL_HANDLE_STMT, handle);
            if (columns > 0 && !out.cursor) {
                OdbcCursor rows(handle);
                out.cursor = std::make_unique<MemoryCursor>(rows);
            } else if (columns == 0) {
                SQLLEN count = -1;
                SQLRowCount(handle, &count);
                if (count >= 0) out.recordsAffected = count;
            }
            more = SQLMoreResults(handle);
            check(more, SQL_HANDLE_STMT, handle);
        }
        for (size_t i = 0; i < bound.size(); ++i) {
            if (io[i] != SQL_PARAM_INPUT) params[i + skip].Value = readBack(bound[i]);
        }
        return out;
    }

    void begin() override { autocommit(false); }
    void commit() override { endTransaction(SQL_COMMIT); }
    void rollback() override { endTransaction(SQL_ROLLBACK); }

    std::vector<Property> facts() const override {
        return {Property{"DBMS Name", ado::adVarWChar, Variant(dbmsName_), 0},
                Property{"DBMS Version", ado::adVarWChar, Variant(dbmsVersion_), 0}};
    }

    void setCommandTimeout(int seconds) override { commandTimeout_ = seconds; }

    bool inTransaction() const { return !autocommit_; }

    // The primary keys of the tables opened for editing so far, by name as written.
    std::map<std::string, std::vector<std::string>>& primaryKeys() { return primaryKeys_; }

  private:
    // Takes the unread rows of an open result into memory, so that the connection is free.
    void settle() {
        if (live_) live_->drain();
    }

    Stmt statement(int timeoutSeconds) {
        settle();
        SQLHSTMT handle = SQL_NULL_HSTMT;
        check(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &handle), SQL_HANDLE_DBC, dbc_);
        Stmt stmt(handle);
        // Not every driver can time a statement out; one that cannot runs it without limit.
        SQLSetStmtAttr(
            handle, SQL_ATTR_QUERY_TIMEOUT,
            reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(std::max(timeoutSeconds, 0))), 0);
        return stmt;
    }

    std::unique_ptr<Cursor> result(Stmt stmt, int64_t* recordsAffected) {
        SQLSMALLINT columns = 0;
        check(SQLNumResultCols(stmt.get(), &columns), SQL_HANDLE_STMT, stmt.get());
        if (columns > 0) {
            if (recordsAffected) *recordsAffected = -1;
            return std::make_unique<OdbcCursor>(std::move(stmt), &live_);
        }
        SQLLEN count = -1;
        check(SQLRowCount(stmt.get(), &count), SQL_HANDLE_STMT, stmt.get());
        if (recordsAffected) *recordsAffected = count < 0 ? 0 : count;
        return nullptr;
    }

    void autocommit(bool on) {
        settle();
        check(SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT,
                                reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(
                                    on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)),
                                0),
              SQL_HANDLE_DBC, dbc_);
        autocommit_ = on;
    }

    void endTransaction(SQLSMALLINT completion) {
        settle();
        check(SQLEndTran(SQL_HANDLE_DBC, dbc_, completion), SQL_HANDLE_DBC, dbc_);
        autocommit(true);
    }

    SQLHDBC dbc_ = SQL_NULL_HDBC;
    OdbcCursor* live_ = nullptr;
    std::set<std::string> noReturnValue_;  // procedures described without a return value
    bool autocommit_ = true;
    SQLUSMALLINT identifierCase_ = SQL_IC_MIXED;
    std::map<std::string, std::vector<std::string>> primaryKeys_;
    std::string dbmsName_;
    std::string dbmsVersion_;
    int commandTimeout_ = 30;
};

// ---- updatable one-table result (PostgreSQL) ----

// The rows of a one-table SELECT with their row keys (the primary key, else the row's place
// `ctid`). The lock is the server's row lock, taken without waiting when the row is read again
// for the edit (FOR UPDATE NOWAIT); a second writer gets an error at once, never a stale row.
class OdbcEditCursor : public EditCursor {
  public:
    OdbcEditCursor(OdbcSession& session, const std::string& sql);
    const std::vector<Column>& columns() const override { return columns_; }
    const std::vector<Row>& rows() const override { return rows_; }
    void lock() override;
    Row reread(size_t rowIndex) override;
    size_t write(std::optional<size_t> rowIndex, const std::map<int, Variant>& values) override;
    void commit() override;
    void rollback() override;

  private:
    std::optional<Row> readByKey(const Row& key, const char* lockClause);
    std::vector<std::string> primaryKey();
    void split(const Row& full, Row& key, Row& row) const;
    std::string keyMatch() const;

    OdbcSession& session_;
    std::string table_;
    std::vector<std::string> keyColumns_;  // SQL for each key, in the statement's first columns
    std::string select_;
    std::vector<Column> columns_;
    std::vector<Row> rows_;
    std::vector<Row> keys_;
    bool ownTransaction_ = false;
};

std::unique_ptr<EditCursor> OdbcSession::openEditable(const std::string& sql) {
    if (!equalsNoCase(dbmsName_, "PostgreSQL"))
        raiseAdo(ado::err::kFeatureNotAvailable, "ADODB.Recordset");
    return std::make_unique<OdbcEditCursor>(*this, sql);
}

[[noreturn]] void refuseUpdates() {
    fail(ado::err::kFail, "Operation must use an updateable query.", kSource, "HY000");
}

// The first word after the statement's first FROM: the table the rows come from.
std::string tableOf(const std::string& sql) {
    const std::string lower = lowerAscii(sql);
    for (size_t at = lower.find("from"); at != std::string::npos; at = lower.find("from", at + 4)) {
        const bool word = (at == 0 || std::isspace(static_cast<unsigned char>(lower[at - 1]))) &&
                          at + 4 < lower.size() &&
                          std::isspace(static_cast<unsigned char>(lower[at + 4]));
        if (!word) continue;
        const size_t begin = lower.find_first_not_of(" \t\r\n", at + 4);
        if (begin == std::string::npos) break;
        const size_t end = lower.find_first_of(" \t\r\n;(", begin);
        return sql.substr(begin, end == std::string::npos ? end : end - begin);
    }
    return {};
}

OdbcEditCursor::OdbcEditCursor(OdbcSession& session, const std::string& sql) : session_(session) {
    const size_t start = sql.find_first_not_of(" \t\r\n");
    if (start == std::string::npos || !equalsNoCase(sql.substr(start, 6), "select"))
        refuseUpdates();
    table_ = tableOf(sql);
    if (table_.empty()) refuseUpdates();
    auto& known = session_.primaryKeys();
    auto found = known.find(table_);
    if (found == known.end()) {
        auto key = primaryKey();
        if (key.empty()) key.push_back("ctid::text");
        found = known.emplace(table_, std::move(key)).first;
    }
    keyColumns_ = found->second;
    select_ = "SELECT ";
    for (size_t i = 0; i < keyColumns_.size(); ++i)
        select_ += keyColumns_[i] + " AS tv_key" + std::to_string(i) + ", ";
    select_ += sql.substr(start + 6);

    int64_t affected = -1;
    auto cursor = session_.execute(select_, {}, &affected, 0);
    if (!cursor) refuseUpdates();
    const auto& all = cursor->columns();
    columns_.assign(all.begin() + static_cast<std::ptrdiff_t>(keyColumns_.size()), all.end());
    for (Row full; cursor->next(full);) {
        Row key, row;
        split(full, key, row);
        keys_.push_back(std::move(key));
        rows_.push_back(std::move(row));
    }
}

std::vector<std::string> OdbcEditCursor::primaryKey() {
    std::string schema, table = table_;
    if (const size_t dot = table.rfind('.'); dot != std::string::npos) {
        schema = lowerAscii(table.substr(0, dot));
        table = table.substr(dot + 1);
    }
    table = lowerAscii(table);  // the server keeps unquoted names in lower case
    int64_t affected = -1;
    auto cursor = session_.execute(
        "SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid AND "
        "a.attnum = ANY(i.indkey) WHERE i.indisprimary AND i.indrelid = to_regclass(?) "
        "ORDER BY array_position(i.indkey, a.attnum)",
        {Variant(schema.empty() ? table : schema + "." + table)}, &affected, 0);
    std::vector<std::string> names;
    for (Row row; cursor && cursor->next(row);) names.push_back("\"" + row.at(0).text() + "\"");
    return names;
}

void OdbcEditCursor::split(const Row& full, Row& key, Row& row) const {
    const auto keys = static_cast<std::ptrdiff_t>(keyColumns_.size());
    key.assign(full.begin(), full.begin() + keys);
    row.assign(full.begin() + keys, full.end());
}

std::string OdbcEditCursor::keyMatch() const {
    std::string match;
    for (size_t i = 0; i < keyColumns_.size(); ++i)
        match += (i ? " AND tv_key" : " WHERE tv_key") + std::to_string(i) + " = ?";
    return match;
}

std::optional<Row> OdbcEditCursor::readByKey(const Row& key, const char* lockClause) {
    int64_t affected = -1;
    auto cursor = session_.execute(
        "SELECT * FROM (" + select_ + ") AS tv_rows" + keyMatch() + lockClause, key, &affected, 0);
    Row full;
    if (!cursor || !cursor->next(full)) return std::nullopt;
    Row ignored, row;
    split(full, ignored, row);
    return row;
}

void OdbcEditCursor::lock() {
    if (session_.inTransaction()) return;  // inside the caller's transaction
    session_.begin();
    ownTransaction_ = true;
}

Row OdbcEditCursor::reread(size_t rowIndex) {
    auto row = readByKey(keys_.at(rowIndex), " FOR UPDATE NOWAIT");
    if (!row)
        fail(ado::err::kFail, "The record has been deleted by another user.", kSource, "HY000");
    rows_[rowIndex] = *row;
    return *row;
}

size_t OdbcEditCursor::write(std::optional<size_t> rowIndex, const std::map<int, Variant>& values) {
    std::string names, marks, sets, keys;
    std::vector<Variant> params;
    for (const auto& [index, value] : values) {
        const std::string name =
            "\"" + lowerAscii(columns_.at(static_cast<size_t>(index)).name) + "\"";
        names += (names.empty() ? "" : ", ") + name;
        marks += marks.empty() ? "?" : ", ?";
        sets += (sets.empty() ? "" : ", ") + name + " = ?";
        params.push_back(value);
    }
    for (const auto& key : keyColumns_) keys += (keys.empty() ? "" : ", ") + key;
    if (rowIndex && values.empty()) return *rowIndex;
    std::string sql;
    if (!rowIndex) {
        sql = "INSERT INTO " + table_ +
              (values.empty() ? " DEFAULT VALUES" : " (" + names + ") VALUES (" + marks + ")") +
              " RETURNING " + keys;
    } else {
        std::string where;
        for (size_t i = 0; i < keyColumns_.size(); ++i) {
            where += (i ? " AND " : " WHERE ") + keyColumns_[i] + " = ?";
            params.push_back(keys_.at(*rowIndex)[i]);
        }
        sql = "UPDATE " + table_ + " SET " + sets + where + " RETURNING " + keys;
    }
    int64_t affected = -1;
    auto cursor = session_.execute(sql, params, &affected, 0);
    Row key;
    if (!cursor || !cursor->next(key))
        fail(ado::err::kFail, "The record has been deleted by another user.", kSource, "HY000");
    const size_t index = rowIndex ? *rowIndex : rows_.size();
    if (!rowIndex) {
        keys_.emplace_back();
        rows_.emplace_back(columns_.size(), Variant::Null());
    }
    for (const auto& [column, value] : values) rows_[index][static_cast<size_t>(column)] = value;
    keys_[index] = key;  // an update moves the row's place
    if (auto fresh = readByKey(key, "")) rows_[index] = *fresh;
    return index;
}

void OdbcEditCursor::commit() {
    if (!ownTransaction_) return;
    ownTransaction_ = false;
    session_.commit();
}

void OdbcEditCursor::rollback() {
    if (!ownTransaction_) return;
    ownTransaction_ = false;
    session_.rollback();
}

}  // namespace

std::unique_ptr<Session> openOdbc(const Options& options) {
    return std::make_unique<OdbcSession>(options);
}

}  // namespace tv::driver
