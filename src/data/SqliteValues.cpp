#include "data/SqliteValues.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>

#include "data/Ado.h"
#include "data/jet/JetLexer.h"
#include "data/jet/JetSql.h"

namespace tv::driver {

namespace {

struct DeclaredType {
    std::string_view name;  // first word of the declared type, upper case
    SqliteType type;
};

constexpr int64_t kTextSize = 255;
constexpr int64_t kMemoSize = 536870910;

constexpr DeclaredType kDeclaredTypes[] = {
    {"DATETIME", {ado::adDate, 8, ReadAs::Date}},
    {"DATE", {ado::adDate, 8, ReadAs::Date}},
    {"TIME", {ado::adDate, 8, ReadAs::Date}},
    {"TIMESTAMP", {ado::adDate, 8, ReadAs::Date}},
    {"TEXT", {ado::adVarWChar, kTextSize, ReadAs::Text}},
    {"VARCHAR", {ado::adVarWChar, kTextSize, ReadAs::Text}},
    {"NVARCHAR", {ado::adVarWChar, kTextSize, ReadAs::Text}},
    {"CHAR", {ado::adVarWChar, kTextSize, ReadAs::Text}},
    {"NCHAR", {ado::adVarWChar, kTextSize, ReadAs::Text}},
    {"CHARACTER", {ado::adVarWChar, kTextSize, ReadAs::Text}},
    {"STRING", {ado::adVarWChar, kTextSize, ReadAs::Text}},
    {"MEMO", {ado::adLongVarWChar, kMemoSize, ReadAs::Text}},
    {"LONGTEXT", {ado::adLongVarWChar, kMemoSize, ReadAs::Text}},
    {"LONGCHAR", {ado::adLongVarWChar, kMemoSize, ReadAs::Text}},
    {"NTEXT", {ado::adLongVarWChar, kMemoSize, ReadAs::Text}},
    {"CLOB", {ado::adLongVarWChar, kMemoSize, ReadAs::Text}},
    {"LONG", {ado::adInteger, 4, ReadAs::Whole}},
    {"INTEGER", {ado::adInteger, 4, ReadAs::Whole}},
    {"INT", {ado::adInteger, 4, ReadAs::Whole}},
    {"COUNTER", {ado::adInteger, 4, ReadAs::Whole}},
    {"AUTOINCREMENT", {ado::adInteger, 4, ReadAs::Whole}},
    {"SHORT", {ado::adSmallInt, 2, ReadAs::Whole}},
    {"SMALLINT", {ado::adSmallInt, 2, ReadAs::Whole}},
    {"BYTE", {ado::adUnsignedTinyInt, 1, ReadAs::Whole}},
    {"TINYINT", {ado::adUnsignedTinyInt, 1, ReadAs::Whole}},
    {"BIGINT", {ado::adBigInt, 8, ReadAs::Whole}},
    {"DOUBLE", {ado::adDouble, 8, ReadAs::Real}},
    {"FLOAT", {ado::adDouble, 8, ReadAs::Real}},
    {"REAL", {ado::adDouble, 8, ReadAs::Real}},
    {"NUMBER", {ado::adDouble, 8, ReadAs::Real}},
    {"SINGLE", {ado::adSingle, 4, ReadAs::Real}},
    {"DECIMAL", {ado::adNumeric, 19, ReadAs::Real}},
    {"NUMERIC", {ado::adNumeric, 19, ReadAs::Real}},
    {"CURRENCY", {ado::adCurrency, 8, ReadAs::Money}},
    {"MONEY", {ado::adCurrency, 8, ReadAs::Money}},
    {"BIT", {ado::adBoolean, 2, ReadAs::Flag}},
    {"YESNO", {ado::adBoolean, 2, ReadAs::Flag}},
    {"BOOLEAN", {ado::adBoolean, 2, ReadAs::Flag}},
    {"LOGICAL", {ado::adBoolean, 2, ReadAs::Flag}},
    {"BLOB", {ado::adLongVarBinary, kMemoSize, ReadAs::Blob}},
    {"LONGBINARY", {ado::adLongVarBinary, kMemoSize, ReadAs::Blob}},
    {"GUID", {ado::adGUID, 16, ReadAs::Text}},
};

constexpr SqliteType kUnknown{ado::adEmpty, 0, ReadAs::Natural};

std::optional<VbDate> storedDate(std::string_view text) {
    return jet::parseStoredDate(text);
}

std::string_view columnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return {text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, column))};
}

Variant naturalValue(sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_INTEGER:
            return Variant(static_cast<int64_t>(sqlite3_column_int64(stmt, column)));
        case SQLITE_FLOAT:
            return Variant(sqlite3_column_double(stmt, column));
        case SQLITE_BLOB: {
            const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(stmt, column));
            return Variant(Bytes(data, data + sqlite3_column_bytes(stmt, column)));
        }
        case SQLITE_TEXT: {
            const auto text = columnText(stmt, column);
            if (auto date = storedDate(text)) return Variant(*date);
            return Variant(text);
        }
        default:
            return Variant::Null();
    }
}

// A date column: the stored text form, a date text in another form written by another program,
// or a day serial.
Variant dateValue(sqlite3_stmt* stmt, int column) {
    const int storage = sqlite3_column_type(stmt, column);
    if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT)
        return Variant(VbDate(sqlite3_column_double(stmt, column)));
    const auto text = columnText(stmt, column);
    if (auto date = storedDate(text)) return Variant(*date);
    if (auto date = parseDate(text)) return Variant(*date);
    return Variant(text);
}

// A text column that holds a number (a column without TEXT affinity) reads as its text.
Variant textValue(sqlite3_stmt* stmt, int column) {
    if (sqlite3_column_type(stmt, column) == SQLITE_FLOAT)
        return Variant(doubleText(sqlite3_column_double(stmt, column)));
    return Variant(columnText(stmt, column));
}

}  // namespace

SqliteType typeOfDeclared(const char* declaredType) {
    if (!declaredType) return kUnknown;
    std::string word;
    for (const char* p = declaredType; *p && std::isalpha(static_cast<unsigned char>(*p)); ++p)
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    auto found = std::find_if(std::begin(kDeclaredTypes), std::end(kDeclaredTypes),
                              [&](const DeclaredType& t) { return t.name == word; });
    if (found == std::end(kDeclaredTypes)) return kUnknown;
    SqliteType type = found->type;
    int size = 0;
    if (const char* paren = std::strchr(declaredType, '(');
        paren && std::sscanf(paren, "(%d", &size) == 1 && type.read == ReadAs::Text && size > 0)
        type.definedSize = size;
    return type;
}

SqliteType typeOfHinted(const jet::FieldHint& hint, const jet::Schema& schema) {
    struct Result {
        std::string_view function;
        SqliteType type;
    };
    static constexpr Result kResults[] = {
        {"Count", {ado::adInteger, 4, ReadAs::Whole}},
        {"Avg", {ado::adDouble, 8, ReadAs::Real}},
        {"StDev", {ado::adDouble, 8, ReadAs::Real}},
        {"StDevP", {ado::adDouble, 8, ReadAs::Real}},
        {"Var", {ado::adDouble, 8, ReadAs::Real}},
        {"VarP", {ado::adDouble, 8, ReadAs::Real}},
        {"CCur", {ado::adCurrency, 8, ReadAs::Money}},
        {"CSng", {ado::adSingle, 4, ReadAs::Real}},
        {"CDbl", {ado::adDouble, 8, ReadAs::Real}},
        {"CBool", {ado::adBoolean, 2, ReadAs::Flag}},
        {"CByte", {ado::adUnsignedTinyInt, 1, ReadAs::Whole}},
        {"CInt", {ado::adSmallInt, 2, ReadAs::Whole}},
        {"CLng", {ado::adInteger, 4, ReadAs::Whole}},
        {"CStr", {ado::adVarWChar, kTextSize, ReadAs::Text}},
        {"Str", {ado::adVarWChar, kTextSize, ReadAs::Text}},
        {"Chr", {ado::adVarWChar, kTextSize, ReadAs::Text}},
        {"Format", {ado::adVarWChar, kTextSize, ReadAs::Text}},
        {"CDate", {ado::adDate, 8, ReadAs::Date}},
        {"DateValue", {ado::adDate, 8, ReadAs::Date}},
        {"TimeValue", {ado::adDate, 8, ReadAs::Date}},
        {"DateAdd", {ado::adDate, 8, ReadAs::Date}},
        {"DateSerial", {ado::adDate, 8, ReadAs::Date}},
    };
    for (const Result& r : kResults) {
        if (r.function == hint.function) return r.type;
    }
    if (hint.column.empty()) return kUnknown;
    const auto declared = schema.declaredType(hint.column);
    return declared ? typeOfDeclared(declared->c_str()) : kUnknown;
}

SqliteType typeOfValue(sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_INTEGER: {
            // A whole number beyond a Long can only be a Double in Jet.
            const int64_t v = sqlite3_column_int64(stmt, column);
            if (v != static_cast<int32_t>(v)) return {ado::adDouble, 8, ReadAs::Real};
            return {ado::adInteger, 4, ReadAs::Natural};
        }
        case SQLITE_FLOAT:
            return {ado::adDouble, 8, ReadAs::Natural};
        case SQLITE_BLOB:
            return {ado::adLongVarBinary, kMemoSize, ReadAs::Natural};
        case SQLITE_TEXT:
            if (storedDate(columnText(stmt, column))) return {ado::adDate, 8, ReadAs::Natural};
            return {ado::adVarWChar, kTextSize, ReadAs::Natural};
        default:
            return {ado::adVarWChar, kTextSize, ReadAs::Natural};
    }
}

Variant readColumn(sqlite3_stmt* stmt, int column, ReadAs read) {
    const int storage = sqlite3_column_type(stmt, column);
    if (storage == SQLITE_NULL) return Variant::Null();
    const bool numeric = storage == SQLITE_INTEGER || storage == SQLITE_FLOAT;
    switch (read) {
        case ReadAs::Date:
            return dateValue(stmt, column);
        case ReadAs::Text:
            return textValue(stmt, column);
        case ReadAs::Whole:
            if (storage == SQLITE_INTEGER) return naturalValue(stmt, column);
            break;
        case ReadAs::Real:
            if (numeric) return Variant(sqlite3_column_double(stmt, column));
            break;
        case ReadAs::Money:
            if (numeric) return Variant(Currency::fromDouble(sqlite3_column_double(stmt, column)));
            break;
        case ReadAs::Flag:
            if (numeric) return Variant(sqlite3_column_double(stmt, column) != 0);
            break;
        case ReadAs::Blob:
        case ReadAs::Natural:
            break;
    }
    return naturalValue(stmt, column);
}

Variant ColumnReader::read(sqlite3_stmt* stmt, int column) {
    if (read_ != ReadAs::Date || sqlite3_column_type(stmt, column) != SQLITE_TEXT)
        return readColumn(stmt, column, read_);
    const std::string_view text = columnText(stmt, column);
    if (!known_ || text != text_) {
        value_ = dateValue(stmt, column);
        text_.assign(text);
        known_ = true;
    }
    return value_;
}

namespace {

// Whether a text column of a table compares without case (a view's columns are left out).
void noteCollation(sqlite3* db, sqlite3_stmt* row, jet::Schema& schema) {
    const char* collation = nullptr;
    const std::string table(columnText(row, 0));
    const std::string column(columnText(row, 1));
    if (sqlite3_table_column_metadata(db, "main", table.c_str(), column.c_str(), nullptr,
                                      &collation, nullptr, nullptr, nullptr) != SQLITE_OK ||
        !collation)
        return;
    const std::string_view name(collation);
    const bool caseBlind = jet::equalsNoCase(name, "NOCASE") || name == jet::kTextCollation;
    schema.addTextColumn(column, caseBlind);
}

}  // namespace

jet::Schema readSchema(sqlite3* db) {
    jet::Schema schema;
    sqlite3_stmt* stmt = nullptr;
    const char* sql =
        "SELECT m.name, p.name, p.type FROM main.sqlite_master AS m, "
        "pragma_table_info(m.name) AS p WHERE m.type IN ('table', 'view') "
        "AND m.name NOT LIKE 'sqlite!_%' ESCAPE '!' ORDER BY m.name, p.cid";
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return schema;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
        schema.addColumn(columnText(stmt, 0), columnText(stmt, 1),
                         typeOfDeclared(type).read == ReadAs::Date);
        schema.addDeclaredType(columnText(stmt, 1), type ? type : "");
        if (typeOfDeclared(type).read == ReadAs::Text) noteCollation(db, stmt, schema);
    }
    sqlite3_finalize(stmt);
    return schema;
}

int bindVariant(sqlite3_stmt* stmt, int index, const Variant& value) {
    switch (value.kind()) {
        case Variant::Kind::Empty:
        case Variant::Kind::Null:
            return sqlite3_bind_null(stmt, index);
        case Variant::Kind::Boolean:
            return sqlite3_bind_int(stmt, index, value.toBool() ? -1 : 0);
        case Variant::Kind::Long:
            return sqlite3_bind_int64(stmt, index, value.toLong());
        case Variant::Kind::Double:
        case Variant::Kind::Currency:
            return sqlite3_bind_double(stmt, index, value.toDouble());
        case Variant::Kind::Date: {
            const std::string text = jet::storedDateText(value.toDate());
            return sqlite3_bind_text(stmt, index, text.c_str(), static_cast<int>(text.size()),
                                     SQLITE_TRANSIENT);
        }
        case Variant::Kind::Text:
            return sqlite3_bind_text(stmt, index, value.textRef().c_str(),
                                     static_cast<int>(value.textRef().size()), SQLITE_TRANSIENT);
        case Variant::Kind::Bytes:
            return sqlite3_bind_blob(stmt, index, value.bytes().data(),
                                     static_cast<int>(value.bytes().size()), SQLITE_TRANSIENT);
    }
    return SQLITE_MISUSE;
}

int openSqlite(const std::string& path, sqlite3** db, int flags) {
    static const int configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    static_cast<void>(configured);
    return sqlite3_open_v2(path.c_str(), db, flags, nullptr);
}

}  // namespace tv::driver
