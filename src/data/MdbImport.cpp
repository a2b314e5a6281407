#include "data/MdbImport.h"

// libmdb's header needs glib's types declared first when it is read as C++.
#include <glib.h>
#include <iconv.h>
#include <mdbtools.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numeric>
#include <span>
#include <string_view>
#include <vector>

#include "data/SqliteValues.h"
#include "data/jet/JetSql.h"
#include "data/mdb/ChildProcess.h"
#include "data/mdb/QueryViews.h"
#include "data/mdb/ReadOnlySession.h"

namespace tv::driver {

namespace {

static_assert(std::endian::native == std::endian::little, "Jet files are little-endian");

constexpr const char* kSource = "Microsoft JET Database Engine";
constexpr int32_t kAuthFailed = -2147217843;  // DB_SEC_E_AUTH_FAILED
// The stores' ANSI code page; Jet 3 files carry no reliable one of their own.
constexpr const char* kJet3Charset = "CP950";

// ---- errors ----

[[noreturn]] void unrecognized(const std::string& dataSource) {
    fail(ado::err::kFail, "Unrecognized database format '" + dataSource + "'.", kSource, "HY000");
}

// ---- the header page ----

// The header from byte 0x18 on is masked with RC4 under a fixed key; the database password
// lies in the masked part, Jet 4's further XOR-ed with the integer part of the creation date.
struct HeaderLayout {
    uintmax_t pageSize;
    size_t maskedLength;
    size_t passwordLength;
    size_t charSize;  // bytes per password character
    bool dateMask;
};

constexpr size_t kSignatureAt = 4;
constexpr std::string_view kSignature = "Standard Jet DB";
constexpr size_t kVersionAt = 0x14;
constexpr size_t kMaskedAt = 0x18;
constexpr size_t kPasswordAt = 0x42;
constexpr size_t kCreatedAt = 0x72;
constexpr std::array<uint8_t, 4> kHeaderKey = {0xC7, 0xDA, 0x39, 0x6B};
constexpr HeaderLayout kLayouts[] = {
    {2048, 126, 20, 1, false},  // Jet 3
    {4096, 128, 40, 2, true},   // Jet 4
};

template <class T>
T little(const unsigned char* bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

void rc4(std::span<const uint8_t> key, std::span<unsigned char> data) {
    std::array<uint8_t, 256> s;
    std::iota(s.begin(), s.end(), uint8_t{0});
    for (size_t i = 0, j = 0; i < s.size(); ++i) {
        j = (j + s[i] + key[i % key.size()]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    size_t i = 0, j = 0;
    for (auto& byte : data) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        byte ^= s[(s[i] + s[j]) & 0xFF];
    }
}

std::string readHead(const std::filesystem::path& path, size_t size) {
    std::ifstream in(path, std::ios::binary);
    std::string head(size, '\0');
    in.read(head.data(), static_cast<std::streamsize>(size));
    head.resize(static_cast<size_t>(in.gcount()));
    return head;
}

// The stored password's bytes, up to its terminating NUL character.
std::string storedPassword(std::string head, const HeaderLayout& layout) {
    auto* bytes = reinterpret_cast<unsigned char*>(head.data());
    rc4(kHeaderKey, {bytes + kMaskedAt, layout.maskedLength});
    std::array<unsigned char, 4> mask{};
    const double created = little<double>(bytes + kCreatedAt);
    if (layout.dateMask && std::isfinite(created) && std::fabs(created) < 2e9) {
        const auto day = static_cast<int32_t>(created);
        std::memcpy(mask.data(), &day, sizeof day);
    }
    std::string password;
    for (size_t i = 0; i < layout.passwordLength; i += layout.charSize) {
        std::string unit(layout.charSize, '\0');
        for (size_t k = 0; k < layout.charSize; ++k)
            unit[k] = static_cast<char>(bytes[kPasswordAt + i + k] ^ mask[(i + k) % mask.size()]);
        if (unit == std::string(layout.charSize, '\0')) break;
        password += unit;
    }
    return password;
}

// ---- libmdb handles ----

struct HandleCloser {
    void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};
using Handle = std::unique_ptr<MdbHandle, HandleCloser>;

struct TableFreer {
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};
using Table = std::unique_ptr<MdbTableDef, TableFreer>;

struct GFreer {
    void operator()(char* text) const { g_free(text); }
};
using GText = std::unique_ptr<char, GFreer>;

// Text arrives as UTF-8 whatever the environment's MDBICONV says: Jet 4 text is UTF-16, Jet 3
// text is in MDB_JET3_CHARSET, by default the stores' code page.
void readTextAsUtf8(MdbHandle* mdb, const std::string& dataSource) {
    const char* asked = std::getenv("MDB_JET3_CHARSET");
    const std::string from = !IS_JET3(mdb) ? "UTF-16LE" : asked && *asked ? asked : kJet3Charset;
    const iconv_t in = iconv_open("UTF-8", from.c_str());
    if (in == reinterpret_cast<iconv_t>(-1))
        fail(ado::err::kFail,
             "Cannot read '" + dataSource + "': unknown character set '" + from + "'.", kSource,
             "HY000");
    if (mdb->iconv_in != reinterpret_cast<iconv_t>(-1)) iconv_close(mdb->iconv_in);
    mdb->iconv_in = in;
}

// Jet text (Jet 4's compressed form included) as UTF-8.
std::string decodeText(MdbHandle* mdb, const unsigned char* bytes, size_t size) {
    if (size == 0) return {};
    std::string out(size * 3 + 8, '\0');
    const int length =
        mdb_unicode2ascii(mdb, reinterpret_cast<const char*>(bytes), size, out.data(), out.size());
    out.resize(static_cast<size_t>(std::max(length, 0)));
    return out;
}

// ---- row values ----

struct Cell {
    MdbHandle* mdb;
    const std::string& dataSource;
    const char* table;
    const MdbColumn& column;
    const MdbField& field;
    const unsigned char* data;  // the field's bytes in the page buffer
};

// A memo's or OLE object's bytes. The 12-byte head in the row holds the length with two flags:
// the bytes follow the head, or fill one row of a long-value page, or run through a chain of
// such rows, each starting with the next row's page-and-row pointer.
std::string longValue(const Cell& cell) {
    constexpr uint32_t kInline = 0x80000000, kOneRow = 0x40000000;
    const size_t size = static_cast<size_t>(cell.field.siz);
    if (size < MDB_MEMO_OVERHEAD) return {};
    const auto head = little<uint32_t>(cell.data);
    const size_t length = head & ~(kInline | kOneRow);
    if (head & kInline) return std::string(cell.data + MDB_MEMO_OVERHEAD, cell.data + size);
    auto pageRow = little<int32_t>(cell.data + 4);
    std::string out;
    while (out.size() < length) {
        void* page = nullptr;
        int start = 0;
        size_t rowSize = 0;
        if (mdb_find_pg_row(cell.mdb, pageRow, &page, &start, &rowSize) != 0)
            unrecognized(cell.dataSource);
        const auto* row = static_cast<const unsigned char*>(page) + start;
        if (head & kOneRow) {
            out.append(row, row + rowSize);
            break;
        }
        // Every link adds bytes, so a damaged chain that loops still ends.
        if (rowSize <= 4) unrecognized(cell.dataSource);
        out.append(row + 4, row + rowSize);
        pageRow = little<int32_t>(row);
        if (pageRow == 0) break;
    }
    if (out.size() < length) unrecognized(cell.dataSource);
    out.resize(length);
    return out;
}

int bindText(sqlite3_stmt* stmt, int index, const std::string& text) {
    return sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()),
                             SQLITE_TRANSIENT);
}

int bindBlob(sqlite3_stmt* stmt, int index, const unsigned char* bytes, size_t size) {
    return sqlite3_bind_blob64(stmt, index, bytes, size, SQLITE_TRANSIENT);
}

using Binder = int (*)(const Cell&, sqlite3_stmt*, int);

int bindFlag(const Cell& c, sqlite3_stmt* s, int i) {
    // A Yes/No value lives in the row's null mask: set is Yes.
    return sqlite3_bind_int(s, i, c.field.is_null ? 0 : -1);
}
int bindByte(const Cell& c, sqlite3_stmt* s, int i) {
    return sqlite3_bind_int(s, i, c.data[0]);
}
int bindShort(const Cell& c, sqlite3_stmt* s, int i) {
    return sqlite3_bind_int(s, i, little<int16_t>(c.data));
}
int bindLong(const Cell& c, sqlite3_stmt* s, int i) {
    return sqlite3_bind_int(s, i, little<int32_t>(c.data));
}
int bindMoney(const Cell& c, sqlite3_stmt* s, int i) {
    return sqlite3_bind_double(s, i, static_cast<double>(little<int64_t>(c.data)) / 10000.0);
}
// A Single as the double of its shortest decimal form, so that 0.1 reads as 0.1.
int bindSingle(const Cell& c, sqlite3_stmt* s, int i) {
    char text[32];
    const auto end = std::to_chars(std::begin(text), std::end(text), little<float>(c.data)).ptr;
    double value = 0;
    std::from_chars(text, end, value);
    return sqlite3_bind_double(s, i, value);
}
int bindDouble(const Cell& c, sqlite3_stmt* s, int i) {
    return sqlite3_bind_double(s, i, little<double>(c.data));
}
// Jet's dates lie in the years 100 to 9999; a stored value outside (NaN included) can only come
// from a damaged file, and would read back as a garbled date.
constexpr double kFirstDay = -657434.0;      // 100-01-01
constexpr double kDayAfterLast = 2958466.0;  // 10000-01-01

// The raw day serial: before 1899-12-30 Jet keeps VB's negative day with a positive time.
int bindDate(const Cell& c, sqlite3_stmt* s, int i) {
    const double serial = little<double>(c.data);
    if (!(serial > kFirstDay - 1 && serial < kDayAfterLast))
        fail(ado::err::kFail,
             "Cannot read '" + c.dataSource + "': the date in column '" + c.column.name +
                 "' of table '" + c.table +
                 "' lies outside the years 100 to 9999; the file is "
                 "damaged.",
             kSource, "HY000");
    return bindText(s, i, jet::storedDateText(VbDate(serial)));
}
int bindBytes(const Cell& c, sqlite3_stmt* s, int i) {
    return bindBlob(s, i, c.data, static_cast<size_t>(c.field.siz));
}
int bindString(const Cell& c, sqlite3_stmt* s, int i) {
    return bindText(s, i, decodeText(c.mdb, c.data, static_cast<size_t>(c.field.siz)));
}
int bindMemo(const Cell& c, sqlite3_stmt* s, int i) {
    const std::string bytes = longValue(c);
    return bindText(
        s, i,
        decodeText(c.mdb, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}
int bindOle(const Cell& c, sqlite3_stmt* s, int i) {
    const std::string bytes = longValue(c);
    return bindBlob(s, i, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}
int bindGuid(const Cell& c, sqlite3_stmt* s, int i) {
    const GText text(mdb_uuid_to_string(c.data, 0));
    return bindText(s, i, text.get());
}
int bindDecimal(const Cell& c, sqlite3_stmt* s, int i) {
    const int start = static_cast<int>(c.data - c.mdb->pg_buf);
    const GText text(mdb_numeric_to_string(c.mdb, start, c.column.col_scale, c.column.col_prec));
    double value = 0;
    std::from_chars(text.get(), text.get() + std::strlen(text.get()), value);
    return sqlite3_bind_double(s, i, value);
}

// The column of the copy for each Access type; its declared type is one the SQLite driver maps
// to the Jet field type ("%d" is the Text size, or the Decimal precision and scale).
struct TypeRule {
    int mdbType;
    const char* declared;
    Binder bind;
};

constexpr TypeRule kTypeRules[] = {
    {MDB_BOOL, "BIT", bindFlag},        {MDB_BYTE, "BYTE", bindByte},
    {MDB_INT, "SHORT", bindShort},      {MDB_LONGINT, "LONG", bindLong},
    {MDB_MONEY, "CURRENCY", bindMoney}, {MDB_FLOAT, "DOUBLE", bindSingle},
    {MDB_DOUBLE, "DOUBLE", bindDouble}, {MDB_DATETIME, "DATETIME", bindDate},
    {MDB_BINARY, "BLOB", bindBytes},    {MDB_TEXT, "VARCHAR(%d) COLLATE NOCASE", bindString},
    {MDB_OLE, "BLOB", bindOle},         {MDB_MEMO, "MEMO COLLATE NOCASE", bindMemo},
    {MDB_REPID, "GUID", bindGuid},      {MDB_NUMERIC, "DECIMAL(%d,%d)", bindDecimal},
};
// Any other type (the complex columns of later formats) keeps its raw bytes.
constexpr TypeRule kRawBytes{0, "BLOB", bindBytes};

const TypeRule& ruleFor(int mdbType) {
    const auto* found = std::find_if(std::begin(kTypeRules), std::end(kTypeRules),
                                     [&](const TypeRule& r) { return r.mdbType == mdbType; });
    return found == std::end(kTypeRules) ? kRawBytes : *found;
}

std::string declaredType(MdbHandle* mdb, const MdbColumn& column) {
    // Jet 4 keeps a Text column's size in bytes of UTF-16.
    const int textSize = IS_JET3(mdb) ? column.col_size : column.col_size / 2;
    char text[64];
    if (column.col_type == MDB_NUMERIC)
        std::snprintf(text, sizeof text, ruleFor(MDB_NUMERIC).declared, column.col_prec,
                      column.col_scale);
    else
        std::snprintf(text, sizeof text, ruleFor(column.col_type).declared, textSize);
    return text;
}

// ---- the copy ----

struct StmtDeleter {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

[[noreturn]] void copyFailed(sqlite3* db, const std::string& dataSource) {
    fail(ado::err::kFail, "Cannot read '" + dataSource + "': " + sqlite3_errmsg(db), kSource,
         "HY000");
}

void exec(sqlite3* db, const std::string& sql, const std::string& dataSource) {
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        copyFailed(db, dataSource);
}

std::vector<const MdbColumn*> columnsOf(MdbTableDef* table) {
    std::vector<const MdbColumn*> columns;
    for (unsigned i = 0; i < table->num_cols; ++i)
        columns.push_back(static_cast<const MdbColumn*>(g_ptr_array_index(table->columns, i)));
    return columns;
}

Stmt createTable(sqlite3* db, MdbHandle* mdb, const std::string& name,
                 const std::vector<const MdbColumn*>& columns, const std::string& dataSource) {
    std::string create, marks;
    for (const auto* column : columns) {
        create += (create.empty() ? "" : ", ") + mdb::sqliteName(column->name) + " " +
                  declaredType(mdb, *column);
        marks += marks.empty() ? "?" : ", ?";
    }
    exec(db, "CREATE TABLE " + mdb::sqliteName(name) + " (" + create + ")", dataSource);
    sqlite3_stmt* raw = nullptr;
    const std::string insert = "INSERT INTO " + mdb::sqliteName(name) + " VALUES (" + marks + ")";
    if (sqlite3_prepare_v2(db, insert.c_str(), -1, &raw, nullptr) != SQLITE_OK)
        copyFailed(db, dataSource);
    return Stmt(raw);
}

// Cracks the row mdb_fetch_row has just read (it stays in the page buffer) into its fields;
// unlike the bound values, the fields tell a NULL from an empty text.
void crackCurrentRow(MdbTableDef* table, std::vector<MdbField>& fields,
                     const std::string& dataSource) {
    constexpr int kOffsetMask = 0x1FFF;  // the top bits of a row offset are flags
    MdbHandle* mdb = table->entry->mdb;
    int start = 0;
    size_t size = 0;
    if (mdb_find_row(mdb, static_cast<int>(table->cur_row) - 1, &start, &size) != 0 ||
        mdb_crack_row(table, start & kOffsetMask, size, fields.data()) < 0)
        unrecognized(dataSource);
}

// A note on the rows read so far: "<rows read>\t<rows in the table>\t<table>".
constexpr int64_t kRowsPerNote = 10'000;

void noteRows(const mdb::Report* report, const MdbTableDef* table, int64_t rows) {
    if (report)
        (*report)(std::to_string(rows) + '\t' + std::to_string(table->num_rows) + '\t' +
                  table->name);
}

void copyRows(sqlite3* db, MdbTableDef* table, const std::vector<const MdbColumn*>& columns,
              sqlite3_stmt* insert, const std::string& dataSource, const mdb::Report* report) {
    MdbHandle* mdb = table->entry->mdb;
    std::vector<MdbField> fields(columns.size());
    mdb_rewind_table(table);
    int64_t rows = 0;
    while (mdb_fetch_row(table)) {
        if (++rows % kRowsPerNote == 0) noteRows(report, table, rows);
        crackCurrentRow(table, fields, dataSource);
        for (size_t i = 0; i < columns.size(); ++i) {
            const MdbField& field = fields[i];
            const MdbColumn& column = *columns[static_cast<size_t>(field.colnum)];
            const int index = field.colnum + 1;
            const Cell cell{mdb, dataSource, table->name, column, field, mdb->pg_buf + field.start};
            const int rc = field.is_null && column.col_type != MDB_BOOL
                               ? sqlite3_bind_null(insert, index)
                               : ruleFor(column.col_type).bind(cell, insert, index);
            if (rc != SQLITE_OK) copyFailed(db, dataSource);
        }
        if (sqlite3_step(insert) != SQLITE_DONE) copyFailed(db, dataSource);
        sqlite3_reset(insert);
    }
    noteRows(report, table, rows);
}

enum class Rows { Copied, Left };

void copyTable(sqlite3* db, MdbCatalogEntry* entry, const std::string& dataSource, Rows rows,
               const mdb::Report* report = nullptr) {
    const Table table(mdb_read_table(entry));
    if (!table || !mdb_read_columns(table.get())) unrecognized(dataSource);
    const auto columns = columnsOf(table.get());
    const Stmt insert = createTable(db, entry->mdb, entry->object_name, columns, dataSource);
    if (rows == Rows::Copied) copyRows(db, table.get(), columns, insert.get(), dataSource, report);
}

void checkPassword(MdbHandle* mdb, const std::string& head, const HeaderLayout& layout,
                   const std::string& given) {
    const std::string stored = storedPassword(head, layout);
    if (stored.empty()) return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(stored.data());
    if (decodeText(mdb, bytes, stored.size()) != given)
        fail(kAuthFailed, "Not a valid password.", kSource, "28000");
}

// ---- saved queries ----

MdbCatalogEntry* catalogEntry(MdbHandle* mdb, std::string_view name) {
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (name == entry->object_name) return entry;
    }
    return nullptr;
}

// The design rows of every saved query by its name, read through a scratch copy of the two
// system tables. Temporary queries (the record sources of forms and reports, "~sq_…") are left
// out, as Access leaves them out of its list.
std::vector<mdb::QueryDesign> savedQueryDesigns(MdbHandle* mdb, const std::string& dataSource) {
    constexpr const char* kSystemTables[] = {"MSysObjects", "MSysQueries"};
    sqlite3* raw = nullptr;
    const int rc = openSqlite(":memory:", &raw, SQLITE_OPEN_READWRITE);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> scratch(raw, sqlite3_close_v2);
    if (rc != SQLITE_OK) copyFailed(raw, dataSource);
    for (const char* name : kSystemTables) {
        MdbCatalogEntry* entry = catalogEntry(mdb, name);
        if (!entry) return {};
        copyTable(scratch.get(), entry, dataSource, Rows::Copied);
    }
    sqlite3_stmt* rawStmt = nullptr;
    constexpr const char* kRows =
        "SELECT o.Name, q.Attribute, q.Flag, q.Name1, q.Name2, q.Expression "
        "FROM MSysQueries AS q JOIN MSysObjects AS o ON o.Id = q.ObjectId "
        "WHERE o.Type = 5 AND substr(o.Name, 1, 1) <> '~' ORDER BY o.Name, q.rowid";
    if (sqlite3_prepare_v2(scratch.get(), kRows, -1, &rawStmt, nullptr) != SQLITE_OK)
        copyFailed(scratch.get(), dataSource);
    const Stmt rows(rawStmt);
    std::vector<mdb::QueryDesign> designs;
    auto text = [&](int i) {
        const auto* t = sqlite3_column_text(rows.get(), i);
        return std::string(t ? reinterpret_cast<const char*>(t) : "");
    };
    while (sqlite3_step(rows.get()) == SQLITE_ROW) {
        const std::string name = text(0);
        if (designs.empty() || designs.back().first != name) designs.push_back({name, {}});
        designs.back().second.push_back({sqlite3_column_int(rows.get(), 1),
                                         sqlite3_column_int(rows.get(), 2), text(3), text(4),
                                         text(5)});
    }
    return designs;
}

// ---- the copy, made in a child process ----

// The checked facts of the file, read in the caller.
struct FileFacts {
    std::string head;
    const HeaderLayout* layout;
    uintmax_t size;
};

using Db = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;

Db memoryDatabase(const std::string& dataSource) {
    sqlite3* raw = nullptr;
    const int rc = openSqlite(":memory:", &raw, SQLITE_OPEN_READWRITE);
    Db db(raw, sqlite3_close_v2);
    if (rc != SQLITE_OK) copyFailed(raw, dataSource);
    return db;
}

Handle openedFile(const std::filesystem::path& path, const std::string& dataSource) {
    Handle mdb(mdb_open(path.c_str(), MDB_NOFLAGS));
    if (!mdb) unrecognized(dataSource);
    readTextAsUtf8(mdb.get(), dataSource);
    if (!mdb_read_catalog(mdb.get(), MDB_TABLE)) unrecognized(dataSource);
    return mdb;
}

std::string serialized(sqlite3* db, const std::string& dataSource) {
    sqlite3_int64 size = 0;
    unsigned char* bytes = sqlite3_serialize(db, "main", &size, 0);
    if (!bytes) copyFailed(db, dataSource);
    std::string out(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
    sqlite3_free(bytes);
    return out;
}

// Run in the child at open: the password checked, every user table made (empty) and the
// saved queries added.
std::string catalogueCopy(const std::filesystem::path& path, const std::string& dataSource,
                          const std::string& password, const FileFacts& file) {
    const Handle mdb = openedFile(path, dataSource);
    checkPassword(mdb.get(), file.head, *file.layout, password);
    const Db db = memoryDatabase(dataSource);
    jet::registerFunctions(db.get());  // the saved queries are checked against them
    exec(db.get(), "BEGIN", dataSource);
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (mdb_is_user_table(entry)) copyTable(db.get(), entry, dataSource, Rows::Left);
    }
    mdb::addSavedQueries(db.get(), savedQueryDesigns(mdb.get(), dataSource));
    exec(db.get(), "COMMIT", dataSource);
    return serialized(db.get(), dataSource);
}

// Run in the child when statements first need them: the named tables with their rows.
std::string rowsCopy(const std::filesystem::path& path, const std::string& dataSource,
                     const std::vector<std::string>& tables, const mdb::Report& report) {
    const Handle mdb = openedFile(path, dataSource);
    const Db db = memoryDatabase(dataSource);
    exec(db.get(), "BEGIN", dataSource);
    for (const auto& name : tables) {
        MdbCatalogEntry* entry = catalogEntry(mdb.get(), name);
        if (!entry) unrecognized(dataSource);  // the file changed since it was opened
        copyTable(db.get(), entry, dataSource, Rows::Copied, &report);
    }
    exec(db.get(), "COMMIT", dataSource);
    return serialized(db.get(), dataSource);
}

// Generous for a sound file, whose import reads many megabytes a second, yet tight enough that
// a small damaged one is given up within seconds.
mdb::ChildLimits limitsFor(uintmax_t fileSize) {
    constexpr uint64_t kBaseSpace = 64u << 20;
    const auto megabytes = static_cast<int>(std::min<uintmax_t>(fileSize >> 20, 1'000'000));
    return {2 + megabytes, kBaseSpace + 8 * static_cast<uint64_t>(fileSize), 4 + 2 * megabytes};
}

Db deserialized(const std::string& bytes, const std::string& dataSource) {
    Db db = memoryDatabase(dataSource);
    auto* buffer = static_cast<unsigned char*>(sqlite3_malloc64(bytes.size()));
    if (!buffer) unrecognized(dataSource);
    std::memcpy(buffer, bytes.data(), bytes.size());
    const auto size = static_cast<sqlite3_int64>(bytes.size());
    if (sqlite3_deserialize(db.get(), "main", buffer, size, size,
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) !=
        SQLITE_OK)
        unrecognized(dataSource);
    return db;
}

FileFacts checkedFile(const std::filesystem::path& path, const std::string& dataSource) {
    const std::string head = readHead(path, kMaskedAt + kLayouts[1].maskedLength);
    if (head.size() < kMaskedAt + kLayouts[1].maskedLength) unrecognized(dataSource);
    const auto version = static_cast<unsigned char>(head[kVersionAt]);
    if (version >= std::size(kLayouts)) unrecognized(dataSource);
    const HeaderLayout& layout = kLayouts[version];
    // A Jet file is whole pages. One cut short would read as if the missing pages were empty:
    // libmdb only warns on stderr, and tables or rows would go missing without an error.
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size % layout.pageSize != 0) unrecognized(dataSource);
    return {head, &layout, size};
}

MdbProgress& progress() {
    static MdbProgress callback;
    return callback;
}

// A note of rowsCopy for the caller's progress callback.
void showProgress(const std::string& note) {
    if (!progress()) return;
    const size_t tab = note.find('\t');
    const size_t next = note.find('\t', tab + 1);
    if (tab == std::string::npos || next == std::string::npos) return;
    progress()(note.substr(next + 1), std::atoll(note.c_str()), std::atoll(note.c_str() + tab + 1));
}

// The bytes `work` hands back from a child within the limits for the file; its data error
// raised here; a crash or a limit reached is an unrecognized format.
std::string inChild(const std::string& dataSource, uintmax_t fileSize,
                    const std::function<std::string(const mdb::Report&)>& work) {
    mdb::ChildResult result = mdb::runInChild(work, limitsFor(fileSize), showProgress);
    if (result.error)
        fail(result.error->Number, result.error->Description, result.error->Source,
             result.error->SQLState);
    if (!result.bytes) unrecognized(dataSource);
    return std::move(*result.bytes);
}

}  // namespace

bool isJetFile(const std::filesystem::path& path) {
    const std::string head = readHead(path, kSignatureAt + kSignature.size());
    return std::string_view(head).substr(std::min(head.size(), kSignatureAt)) == kSignature;
}

std::unique_ptr<Session> openMdb(const std::filesystem::path& path, const std::string& dataSource,
                                 const std::string& password, const ServeCopy& serve) {
    const FileFacts file = checkedFile(path, dataSource);
    Db copy = deserialized(inChild(dataSource, file.size,
                                   [&](const mdb::Report&) {
                                       return catalogueCopy(path, dataSource, password, file);
                                   }),
                           dataSource);
    sqlite3* db = copy.get();
    std::unique_ptr<Session> inner = serve(copy.release());
    const auto queries = mdb::takeSavedQueries(db);
    auto fetch = [path, dataSource, size = file.size](const std::vector<std::string>& tables) {
        return inChild(dataSource, size, [&](const mdb::Report& report) {
            return rowsCopy(path, dataSource, tables, report);
        });
    };
    return mdb::readOnlySession(std::move(inner), db, queries, std::move(fetch));
}

void setMdbProgress(MdbProgress callback) {
    progress() = std::move(callback);
}

std::vector<mdb::SavedQuery> savedQueries(const std::filesystem::path& path,
                                          const std::string& dataSource,
                                          const std::string& password) {
    const FileFacts file = checkedFile(path, dataSource);
    const Db copy = deserialized(inChild(dataSource, file.size,
                                         [&](const mdb::Report&) {
                                             return catalogueCopy(path, dataSource, password, file);
                                         }),
                                 dataSource);
    return mdb::takeSavedQueries(copy.get());
}

}  // namespace tv::driver
