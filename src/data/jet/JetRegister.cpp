// Registration of the application functions on an SQLite connection, and the conversion of
// values between SQLite and VB.

#include <sqlite3.h>

#include <algorithm>
#include <charconv>

#include "data/jet/JetFunctions.h"
#include "data/jet/JetLexer.h"
#include "data/jet/JetSql.h"
#include "data/jet/JetText.h"
#include "runtime/VbError.h"

namespace tv::jet {

namespace {

constexpr int32_t kDataTypeMismatch = -2147217913;
constexpr int32_t kSyntaxError = -2147217900;
constexpr int32_t kProviderError = -2147467259;
constexpr int32_t kOutOfStringSpace = 14;
constexpr const char* kJetSource = "Microsoft JET Database Engine";

Variant fromSqlite(sqlite3_value* value) {
    switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER:
            return Variant(static_cast<int64_t>(sqlite3_value_int64(value)));
        case SQLITE_FLOAT:
            return Variant(sqlite3_value_double(value));
        case SQLITE_TEXT: {
            const std::string_view text(reinterpret_cast<const char*>(sqlite3_value_text(value)),
                                        sqlite3_value_bytes(value));
            if (const auto date = parseStoredDate(text)) return Variant(*date);
            return Variant(text);
        }
        case SQLITE_BLOB: {
            const auto* data = static_cast<const uint8_t*>(sqlite3_value_blob(value));
            return Variant(Bytes(data, data + sqlite3_value_bytes(value)));
        }
        default:
            return Variant::Null();
    }
}

void setText(sqlite3_context* ctx, const std::string& text) {
    sqlite3_result_text64(ctx, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// True is -1 in Jet; dates go back in their stored form.
void toSqlite(sqlite3_context* ctx, const Variant& v) {
    using Kind = Variant::Kind;
    switch (v.kind()) {
        case Kind::Boolean:
            return sqlite3_result_int64(ctx, v.toBool() ? -1 : 0);
        case Kind::Long:
            return sqlite3_result_int64(ctx, v.toLong());
        case Kind::Double:
        case Kind::Currency:
            return sqlite3_result_double(ctx, v.toDouble());
        case Kind::Date:
            return setText(ctx, storedDateText(v.toDate()));
        case Kind::Text:
            return setText(ctx, v.textRef());
        case Kind::Bytes:
            return sqlite3_result_blob64(ctx, v.bytes().data(), v.bytes().size(), SQLITE_TRANSIENT);
        default:
            return sqlite3_result_null(ctx);
    }
}

void setError(sqlite3_context* ctx, int32_t number, const std::string& description) {
    const std::string message = "#" + std::to_string(number) + "#" + description;
    sqlite3_result_error(ctx, message.c_str(), static_cast<int>(message.size()));
}

// The connection's text limit, for the body running on this thread.
thread_local uint64_t tTextLimit = 1000000000;  // SQLite's default

void call(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const auto* entry = static_cast<const FunctionSpec*>(sqlite3_user_data(ctx));
    tTextLimit = static_cast<uint64_t>(
        sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1));
    try {
        if (argc < entry->minArgs || argc > entry->maxArgs) {
            raise(kSyntaxError,
                  "Wrong number of arguments used with function in query expression '" +
                      std::string(entry->sqlName) + "'.");
        }
        std::vector<Variant> args;
        args.reserve(argc);
        for (int i = 0; i < argc; ++i) args.push_back(fromSqlite(argv[i]));
        toSqlite(ctx, entry->body(args));
    } catch (const VbError& e) {
        setError(ctx, e.number(), e.description());
    } catch (const std::exception& e) {
        setError(ctx, err::kInvalidCall, e.what());
    }
}

// The number written in text[at, at + count), all digits.
int digitsAt(std::string_view text, size_t at, size_t count) {
    int value = 0;
    for (size_t i = at; i < at + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

// The parts of a text in exactly the stored form, when they make a valid date.
std::optional<VbDate::Parts> storedParts(std::string_view text) {
    constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
    if (text.size() != kShape.size()) return std::nullopt;
    for (size_t i = 0; i < kShape.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return std::nullopt;
    }
    const VbDate::Parts p = {digitsAt(text, 0, 4),  digitsAt(text, 5, 2),  digitsAt(text, 8, 2),
                             digitsAt(text, 11, 2), digitsAt(text, 14, 2), digitsAt(text, 17, 2)};
    if (!VbDate::validParts(p.year, p.month, p.day, p.hour, p.minute, p.second))
        return std::nullopt;
    return p;
}

// The stored form of "YYYY/MM/DD" or "YYYY-MM-DD", alone or with " hh:mm:ss": the shapes
// store files and statements write dates in, rewritten in place; false for any other text.
bool storedFromPlainDate(std::string_view text, StoredDate& stored) {
    constexpr std::string_view kMidnight = " 00:00:00";
    if (text.size() != stored.size() && text.size() + kMidnight.size() != stored.size())
        return false;
    std::copy(text.begin(), text.end(), stored.begin());
    if (text.size() < stored.size())
        std::copy(kMidnight.begin(), kMidnight.end(), stored.begin() + text.size());
    if (stored[4] == '/' && stored[7] == '/') stored[4] = stored[7] = '-';
    return storedParts({stored.data(), stored.size()}).has_value();
}

// JETDATE runs for every date a statement writes; a date text in one of the plain shapes gets
// its stored form without building a date from it.
void jetDate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc == 1 && sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        const std::string_view text(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])),
                                    static_cast<size_t>(sqlite3_value_bytes(argv[0])));
        if (storedParts(text)) return sqlite3_result_value(ctx, argv[0]);
        StoredDate stored;
        if (storedFromPlainDate(text, stored))
            return sqlite3_result_text(ctx, stored.data(), static_cast<int>(stored.size()),
                                       SQLITE_TRANSIENT);
    }
    call(ctx, argc, argv);
}

int compareJetText(void*, int lengthA, const void* a, int lengthB, const void* b) {
    return compareText(decodeUtf8({static_cast<const char*>(a), static_cast<size_t>(lengthA)}),
                       decodeUtf8({static_cast<const char*>(b), static_cast<size_t>(lengthB)}),
                       true);
}

}  // namespace

bool anyNull(Args args) {
    for (const Variant& v : args) {
        if (v.isNull()) return true;
    }
    return false;
}

Variant nullValue() {
    return Variant::Null();
}

void checkTextSize(uint64_t bytes) {
    if (bytes > tTextLimit) raise(kOutOfStringSpace, "Out of string space");
}

void dataTypeMismatch() {
    raise(kDataTypeMismatch, "Data type mismatch in criteria expression.", kJetSource);
}

const std::vector<const FunctionSpec*>& allFunctions() {
    static const std::vector<const FunctionSpec*> all = [] {
        std::vector<const FunctionSpec*> specs;
        for (const auto part :
             {textFunctions(), numberFunctions(), dateFunctions(), operatorFunctions()}) {
            for (const FunctionSpec& entry : part) specs.push_back(&entry);
        }
        return specs;
    }();
    return all;
}

const FunctionSpec* findJetFunction(std::string_view name) {
    for (const FunctionSpec* entry : allFunctions()) {
        if (!entry->jetName.empty() && equalsNoCase(entry->jetName, name)) return entry;
    }
    return nullptr;
}

void registerFunctions(sqlite3* db) {
    for (const FunctionSpec* entry : allFunctions()) {
        const int flags =
            SQLITE_UTF8 | SQLITE_INNOCUOUS | (entry->deterministic ? SQLITE_DETERMINISTIC : 0);
        const std::string name(entry->sqlName);
        const int rc = sqlite3_create_function_v2(
            db, name.c_str(), -1, flags, const_cast<FunctionSpec*>(entry),
            name == "JETDATE" ? jetDate : call, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) raise(kProviderError, sqlite3_errmsg(db), kJetSource);
    }
    if (registerAggregates(db) != SQLITE_OK) raise(kProviderError, sqlite3_errmsg(db), kJetSource);
    const std::string collation(kTextCollation);
    if (sqlite3_create_collation_v2(db, collation.c_str(), SQLITE_UTF8, nullptr, compareJetText,
                                    nullptr) != SQLITE_OK)
        raise(kProviderError, sqlite3_errmsg(db), kJetSource);
}

std::optional<FunctionError> functionError(std::string_view message) {
    if (message.size() < 3 || message.front() != '#') return std::nullopt;
    const size_t close = message.find('#', 1);
    if (close == std::string_view::npos) return std::nullopt;
    FunctionError error;
    const auto [end, ec] =
        std::from_chars(message.data() + 1, message.data() + close, error.number);
    if (ec != std::errc() || end != message.data() + close) return std::nullopt;
    error.description = std::string(message.substr(close + 1));
    return error;
}

// Written for every date value bound or returned, so the parts are taken once and put in
// place as digits.
void putStoredDate(VbDate date, StoredDate& text) {
    constexpr std::string_view kZero = "0000-00-00 00:00:00";
    std::copy(kZero.begin(), kZero.end(), text.begin());
    const VbDate::Parts parts = date.parts();
    const auto put = [&text](size_t end, int value) {
        for (size_t at = end; value > 0; value /= 10)
            text[--at] = static_cast<char>('0' + value % 10);
    };
    put(4, parts.year);
    put(7, parts.month);
    put(10, parts.day);
    put(13, parts.hour);
    put(16, parts.minute);
    put(19, parts.second);
}

std::string storedDateText(VbDate date) {
    StoredDate text;
    putStoredDate(date, text);
    return std::string(text.begin(), text.end());
}

std::optional<VbDate> parseStoredDate(std::string_view text) {
    const auto p = storedParts(text);
    if (!p) return std::nullopt;
    return VbDate::fromParts(p->year, p->month, p->day, p->hour, p->minute, p->second);
}

}  // namespace tv::jet
