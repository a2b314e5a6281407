#include "store/DemoStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <type_traits>

#include "data/SqliteValues.h"
#include "runtime/Variant.h"
#include "runtime/VbError.h"
#include "store/DemoMenu.h"
#include "tools/CentralSchemaSql.h"
#include "tools/StoreSchemaSql.h"
#include "util/PathMap.h"

namespace tv {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kFileAlreadyExists = 58;

// ---------------------------------------------------------------------------------------------
// SQLite

[[noreturn]] void sqliteFail(sqlite3* db, const std::string& what) {
    raise(err::kPathFileAccess, what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

class Database {
  public:
    explicit Database(const fs::path& path) {
        if (driver::openSqlite(path, &db_,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX) !=
            SQLITE_OK) {
            const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            raise(err::kPathFileAccess, path.string() + ": " + message);
        }
    }
    ~Database() { sqlite3_close(db_); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* get() const { return db_; }
    void exec(const std::string& sql) const {
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            sqliteFail(db_, "store database");
    }
    // The first column of every row of a query, as texts.
    std::vector<std::string> texts(const std::string& sql) const {
        std::vector<std::string> out;
        const auto collect = [](void* into, int, char** values, char**) {
            static_cast<std::vector<std::string>*>(into)->emplace_back(values[0] ? values[0] : "");
            return 0;
        };
        if (sqlite3_exec(db_, sql.c_str(), collect, &out, nullptr) != SQLITE_OK)
            sqliteFail(db_, "store database");
        return out;
    }

  private:
    sqlite3* db_ = nullptr;
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// A table's INSERT for many rows at once: one statement with a VALUES list of kBatchRows rows
// runs its set-up (cursor, rowid seek, statement end) once for all of them, which one statement
// a row pays again for every row. put() keeps the row's values until the batch is full; plain C
// strings are taken as static text (the generator's tables and literals; a null one is NULL),
// other texts are copied into cells whose buffers are reused from batch to batch. finish()
// writes the rest.
class Inserter {
  public:
    static constexpr int kBatchRows = 32;

    Inserter(const Database& db, std::string_view table,
             std::initializer_list<std::string_view> columns)
        : db_(db.get()),
          table_(table),
          columns_(columns),
          cells_(static_cast<size_t>(kBatchRows) * columns.size()),
          batch_(prepare(kBatchRows)) {}
    Inserter(const Inserter&) = delete;
    Inserter& operator=(const Inserter&) = delete;

    template <class... Values>
    void put(const Values&... values) {
        if (sizeof...(values) != columns_.size())
            raise(err::kInvalidCall, "insert: wrong number of values");
        Cell* cell = &cells_[static_cast<size_t>(pending_) * columns_.size()];
        (set(*cell++, values), ...);
        ++rows_;
        if (++pending_ == kBatchRows) write(batch_.get(), true);
    }
    void finish() {
        if (pending_ > 0) write(prepare(pending_).get(), false);
    }
    int64_t rows() const { return rows_; }

  private:
    // Three words, compared for every cell of every batch.
    struct Value {
        enum class Kind : uint8_t { Null, Integer, Real, Text } kind = Kind::Null;
        uint32_t size = 0;  // of a text
        uint64_t bits = 0;  // the integer, the real's bits, or the text's address
        bool operator==(const Value&) const = default;

        static Value integer(int64_t n) { return {Kind::Integer, 0, static_cast<uint64_t>(n)}; }
        static Value real(double d) { return {Kind::Real, 0, std::bit_cast<uint64_t>(d)}; }
        static Value text(std::string_view t) {
            return {Kind::Text, static_cast<uint32_t>(t.size()),
                    reinterpret_cast<uintptr_t>(t.data())};
        }
    };
    struct Cell {
        Value value;
        Value bound;  // what the batch statement holds; its text is read when the step runs
        std::string own;
    };
    struct Finalize {
        void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
    };
    using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

    Statement prepare(int rows) const {
        std::string names, row;
        for (const auto column : columns_) {
            names += (names.empty() ? "" : ", ") + std::string(column);
            row += row.empty() ? "(?" : ", ?";
        }
        std::string sql = "INSERT INTO " + table_ + " (" + names + ") VALUES " + row + ")";
        for (int r = 1; r < rows; ++r) sql += ", " + row + ")";
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            sqliteFail(db_, "INSERT INTO " + table_);
        return Statement(stmt);
    }

    template <class T>
    static void set(Cell& cell, const T& value) {
        Value& v = cell.value;
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
            v = {};
        } else if constexpr (IsOptional<T>::value) {
            if (value)
                set(cell, *value);
            else
                v = {};
        } else if constexpr (std::is_integral_v<T>) {
            v = Value::integer(value);
        } else if constexpr (std::is_floating_point_v<T>) {
            v = Value::real(value);
        } else if constexpr (std::is_convertible_v<const T&, const char*>) {
            const char* text = value;
            v = text ? Value::text(text) : Value{};
        } else {
            cell.own.assign(std::string_view(value));
            v = Value::text(cell.own);
        }
    }

    static void bind(sqlite3_stmt* stmt, int index, const Value& v) {
        switch (v.kind) {
            case Value::Kind::Null:
                sqlite3_bind_null(stmt, index);
                break;
            case Value::Kind::Integer:
                sqlite3_bind_int64(stmt, index, static_cast<int64_t>(v.bits));
                break;
            case Value::Kind::Real:
                sqlite3_bind_double(stmt, index, std::bit_cast<double>(v.bits));
                break;
            case Value::Kind::Text:
                sqlite3_bind_text(stmt, index, reinterpret_cast<const char*>(v.bits),
                                  static_cast<int>(v.size), SQLITE_STATIC);
                break;
        }
    }

    // Binds the pending rows' cells without a copy: they stay put until the step is done. The
    // batch statement keeps its bindings between runs, so only the values that changed are
    // bound again; a text in the same place and of the same length is read anew by the step.
    void write(sqlite3_stmt* stmt, bool keepsBindings) {
        const size_t count = static_cast<size_t>(pending_) * columns_.size();
        for (size_t i = 0; i < count; ++i) {
            Cell& cell = cells_[i];
            if (keepsBindings && cell.bound == cell.value) continue;
            bind(stmt, static_cast<int>(i) + 1, cell.value);
            if (keepsBindings) cell.bound = cell.value;
        }
        const int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        if (rc != SQLITE_DONE) sqliteFail(db_, "INSERT INTO " + table_);
        pending_ = 0;
    }

    sqlite3* db_;
    std::string table_;
    std::vector<std::string_view> columns_;
    std::vector<Cell> cells_;
    Statement batch_;
    int pending_ = 0;
    int64_t rows_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Deterministic randomness: splitmix64, the same sequence on every platform.

class Random {
  public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 … n − 1
    int below(int n) {
        return n <= 0
                   ? 0
                   : static_cast<int>(
                         (static_cast<unsigned __int128>(next()) * static_cast<uint64_t>(n)) >> 64);
    }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool chance(double probability) {
        return static_cast<double>(next() >> 11) * 0x1.0p-53 < probability;
    }
    // One of the items, each drawn in proportion to its weight.
    template <class Items>
    const auto& pick(const Items& items) {
        int total = 0;
        for (const auto& item : items) total += item.weight;
        int draw = below(total);
        for (const auto& item : items)
            if ((draw -= item.weight) < 0) return item;
        return *std::prev(std::end(items));
    }

  private:
    uint64_t state_;
};

uint64_t mixSeed(uint64_t seed, uint64_t a, uint64_t b) {
    Random random(seed ^ (a * 0xD1B54A32D192ED03ULL) ^ (b * 0x8CB92BA72F3D8DD7ULL));
    return random.next();
}

// ---------------------------------------------------------------------------------------------
// Texts of dates and numbers

std::string printed(const char* format, auto... values) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

// A count of at least width digits, zeros in front, as "%0*d" writes it; for the numbers made
// for every order and line.
std::string padded(int value, size_t width) {
    std::string digits = std::to_string(value);
    return digits.size() < width ? std::string(width - digits.size(), '0') + digits : digits;
}

// Writes "hh:mm:ss" to out digit by digit: it is made for nearly every row.
void writeClock(char* out, int seconds) {
    seconds = std::clamp(seconds, 0, 86399);
    for (const auto& [at, value] : {std::pair{0, seconds / 3600}, std::pair{3, seconds / 60 % 60},
                                    std::pair{6, seconds % 60}}) {
        out[at] = static_cast<char>('0' + value / 10);
        out[at + 1] = static_cast<char>('0' + value % 10);
        if (at < 6) out[at + 2] = ':';
    }
}

std::string clockText(int seconds) {
    std::string text(8, ':');
    writeClock(text.data(), seconds);
    return text;
}

// "YYYY-MM-DD hh:mm:ss", held in place: a row's time stamp costs no allocation.
struct Stamp {
    std::array<char, 19> chars;
    operator std::string_view() const { return {chars.data(), chars.size()}; }
};

std::string slashDate(VbDate date) {
    return printed("%04d/%02d/%02d", date.year(), date.month(), date.day());
}

// One business day in the forms the tables want.
struct Day {
    explicit Day(VbDate d)
        : date(d),
          prefix(printed("%04d-%02d-%02d ", d.year(), d.month(), d.day())),
          midnight(prefix + "00:00:00"),
          compact(printed("%04d%02d%02d", d.year(), d.month(), d.day())) {}
    Stamp at(int seconds) const {
        Stamp stamp;
        std::copy(prefix.begin(), prefix.end(), stamp.chars.begin());
        writeClock(stamp.chars.data() + prefix.size(), seconds);
        return stamp;
    }

    VbDate date;
    std::string prefix;    // "YYYY-MM-DD "
    std::string midnight;  // the DATETIME of the day
    std::string compact;   // "YYYYMMDD"
};

std::optional<std::string> orNull(std::string_view text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

constexpr int hm(int hours, int minutes) {
    return hours * 3600 + minutes * 60;
}

// ---------------------------------------------------------------------------------------------
// The store's master data

struct MenuType {
    int typeNo;
    const char* name;
    std::array<const char*, 3> captions;  // "" = level not offered
};

constexpr MenuType kMenuTypes[] = {
    {1, "套餐", {"內用", "外帶", ""}},     {2, "主餐", {"大", "中", "小"}},
    {3, "飲料", {"大杯", "中杯", "小杯"}}, {4, "甜點", {"熱", "冰", ""}},
    {5, "套餐項目", {"標準", "", ""}},     {6, "兒童餐", {"標準", "", ""}},
};

enum class Kind { Set, KidsSet, Soup, SetDrink, Main, Drink, Dessert };
constexpr size_t kKinds = 7;

struct Dish {
    const char* menuNo;
    int typeNo;
    const char* name;
    const char* itemType;
    std::array<int, 3> prices;  // 0 at levels 2 and 3: not offered
    const char* kport;
    Kind kind;
    int weight;  // how often it is chosen within its kind
};

constexpr Dish kDishes[] = {
    {"101", 1, "招牌雞腿套餐", "S1", {220, 200, 0}, "K1", Kind::Set, 4},
    {"102", 1, "香酥排骨套餐", "S1", {200, 180, 0}, "K1", Kind::Set, 3},
    {"103", 1, "黃金魚排套餐", "S1", {210, 190, 0}, "K1", Kind::Set, 2},
    {"104", 1, "紅燒牛肉麵套餐", "S1", {240, 220, 0}, "K2", Kind::Set, 2},
    {"201", 2, "滷肉飯", "N1", {50, 40, 30}, "K1", Kind::Main, 5},
    {"202", 2, "雞腿飯", "N1", {120, 0, 0}, "K1", Kind::Main, 4},
    {"203", 2, "排骨飯", "N1", {110, 0, 0}, "K1", Kind::Main, 3},
    {"204", 2, "紅燒牛肉麵", "N1", {160, 140, 0}, "K2", Kind::Main, 3},
    {"205", 2, "炸醬麵", "N1", {90, 70, 0}, "K2", Kind::Main, 2},
    {"206", 2, "燙青菜", "N1", {40, 0, 0}, "K2", Kind::Main, 3},
    {"207", 2, "滷蛋", "N1", {15, 0, 0}, "K1", Kind::Main, 3},
    {"208", 2, "貢丸湯", "N1", {35, 0, 0}, "K2", Kind::Main, 2},
    {"209", 2, "酸辣湯", "N1", {50, 40, 0}, "K2", Kind::Main, 2},
    {"210", 2, "蚵仔煎", "N1", {85, 0, 0}, "K1", Kind::Main, 2},
    {"301", 3, "珍珠奶茶", "N1", {60, 50, 40}, "BAR", Kind::Drink, 4},
    {"302", 3, "紅茶", "N1", {35, 30, 25}, "BAR", Kind::Drink, 3},
    {"303", 3, "綠茶", "N1", {35, 30, 25}, "BAR", Kind::Drink, 2},
    {"304", 3, "冬瓜茶", "N1", {35, 30, 25}, "BAR", Kind::Drink, 2},
    {"305", 3, "檸檬汁", "N1", {55, 45, 0}, "BAR", Kind::Drink, 1},
    {"401", 4, "特種龜苓膏", "N1", {80, 80, 0}, "BAR", Kind::Dessert, 4},
    {"402", 4, "靈芝龜苓膏", "N1", {100, 100, 0}, "BAR", Kind::Dessert, 3},
    {"403", 4, "龜苓膏(小)", "N1", {50, 50, 0}, "BAR", Kind::Dessert, 2},
    {"404", 4, "仙草凍", "N1", {45, 45, 0}, "BAR", Kind::Dessert, 2},
    {"405", 4, "杏仁豆腐", "N1", {50, 50, 0}, "BAR", Kind::Dessert, 1},
    {"501", 5, "例湯", "A1", {0, 0, 0}, "K2", Kind::Soup, 3},
    {"502", 5, "味噌湯", "A1", {0, 0, 0}, "K2", Kind::Soup, 2},
    {"511", 5, "套餐紅茶", "A1", {0, 0, 0}, "BAR", Kind::SetDrink, 3},
    {"512", 5, "套餐綠茶", "A1", {0, 0, 0}, "BAR", Kind::SetDrink, 2},
    {"513", 5, "套餐咖啡", "A1", {0, 0, 0}, "BAR", Kind::SetDrink, 1},
    {"601", 6, "兒童餐", "S2", {150, 0, 0}, "K1", Kind::KidsSet, 1},
};

const MenuType& menuType(int typeNo) {
    return *std::find_if(std::begin(kMenuTypes), std::end(kMenuTypes),
                         [&](const MenuType& t) { return t.typeNo == typeNo; });
}

// Price levels 1 … 3 a dish is sold at: those with a caption (and a price, above level 1).
bool offered(const Dish& dish, int level) {
    return *menuType(dish.typeNo).captions[level - 1] && (level == 1 || dish.prices[level - 1]);
}

// The dishes of one kind, built once.
std::span<const Dish> dishesOf(Kind kind) {
    static const auto kByKind = [] {
        std::array<std::vector<Dish>, kKinds> byKind;
        for (const Dish& dish : kDishes) byKind[static_cast<size_t>(dish.kind)].push_back(dish);
        return byKind;
    }();
    return kByKind[static_cast<size_t>(kind)];
}

struct Code {
    const char* type;
    const char* code;
    const char* dscp;
    int weight;  // how often it is used, where the generator draws from the list
};

constexpr Code kPayTypes[] = {
    {"PayType", "0", "現金", 70},
    {"PayType", "1", "信用卡", 20},
    {"PayType", "2", "簽帳消費", 6},
    {"PayType", "3", "禮卷消費", 4},
};
constexpr Code kRemarks[] = {
    {"Remark", "01", "少冰", 3}, {"Remark", "02", "去冰", 2}, {"Remark", "03", "不辣", 2},
    {"Remark", "04", "小辣", 1}, {"Remark", "05", "打包", 2},
};
constexpr Code kSlipCodes[] = {
    {"SlipCode", "E01", "瓦斯費", 3},
    {"SlipCode", "E02", "清潔用品", 3},
    {"SlipCode", "E03", "雜支", 4},
    {"SlipCode", "I01", "零用金撥補", 1},
};

struct Area {
    const char* code;
    const char* name;
    int tables;
    int weight;
};
constexpr Area kAreas[] = {{"A", "一樓", 20, 5}, {"B", "二樓", 20, 4}, {"C", "外帶區", 8, 1}};

constexpr const char* kStoreNames[] = {"台北忠孝店", "台北南京店", "新北板橋店", "桃園中正店",
                                       "台中公益店", "台南永康店", "高雄三多店"};

struct Shift {
    const char* id;
    const char* name;
    int begin;  // seconds of the day
    int end;
    const char* cashier;
};
constexpr Shift kShifts[] = {{"1", "早班", hm(10, 0), hm(15, 0), "U01"},
                             {"2", "晚班", hm(15, 0), hm(24, 0), "U02"}};

const Shift& shiftAt(int seconds) {
    return seconds < kShifts[1].begin ? kShifts[0] : kShifts[1];
}

// Stocked materials: daily use per order, counted at each day close.
struct Material {
    const char* name;
    double perOrder;
};
constexpr Material kMaterials[] = {{"龜苓膏", 0.12},         {"白米(公斤)", 0.08},
                                   {"雞腿", 0.15},           {"排骨", 0.12},
                                   {"紅茶茶葉(公斤)", 0.01}, {"珍珠(公斤)", 0.05}};

// Seating times: lunch and dinner rushes, a quiet afternoon.
struct Rush {
    int begin;
    int end;
    int weight;
};
constexpr Rush kRushes[] = {{hm(10, 30), hm(11, 30), 6},
                            {hm(11, 30), hm(13, 30), 40},
                            {hm(13, 30), hm(17, 0), 14},
                            {hm(17, 0), hm(20, 30), 34},
                            {hm(20, 30), hm(21, 30), 6}};

struct Guests {
    int count;
    int weight;
};
constexpr Guests kGuests[] = {{1, 15}, {2, 35}, {3, 15}, {4, 20}, {5, 8}, {6, 7}};

// The open day is still running: only parties seated before this time, and those seated in the
// last three quarters of an hour have not paid yet.
constexpr int kOpenDayNow = hm(14, 0);
constexpr int kUnpaidWindow = hm(0, 45);

// ---------------------------------------------------------------------------------------------
// Orders

// The PriceType text of price levels 1 … 3.
constexpr const char* kPriceTypes[] = {"1", "2", "3"};

struct Line {
    const Dish* dish;
    int level;  // price level 1 … 3
    int qty;
    int round;  // 0 first round, 1 second round (desserts, more drinks)
    bool returned;
    const char* remark;  // nullptr: none
    int amount() const { return dish->prices[level - 1] * qty; }
};

struct Order {
    int seq;
    int seated;  // seconds of the day
    std::array<int, 2> roundTimes;
    int billed;  // seconds of the day; 0 while unpaid
    const Area* area;
    int table;
    int tableSeq;
    int adults, children;
    std::string server, posId;
    std::vector<Line> lines;
    int amount() const {
        int total = 0;
        for (const Line& line : lines)
            if (!line.returned) total += line.amount();
        return total;
    }
};

// Totals of one store's day, for its day close.
struct DayTotals {
    int64_t guests = 0, orderAmt = 0, service = 0, discount = 0, checkAmt = 0;
    std::array<int64_t, 4> byPayType{};  // cash, card, charge account, voucher
};

struct Store {
    std::string id;
    char invoiceTrack;             // first letter of its invoice numbers
    std::vector<double> stock;     // counted quantity of each material
    std::vector<double> arriving;  // ordered yesterday, delivered today
    int invoicePeriod = -1, invoiceNo = 0;
    int matOrders = 0, slips = 0;
};

class OrderMaker {
  public:
    explicit OrderMaker(Random& random) : random_(random) {}

    std::vector<Line> lines(int guests) {
        std::vector<Line> lines;
        if (random_.chance(0.4)) addSets(lines, guests >= 3 ? random_.between(1, 2) : 1);
        if (random_.chance(0.06)) add(lines, Kind::KidsSet, 1, 0);
        const int mains = random_.below(std::min(guests, 3) + 1);
        for (int i = 0; i < mains || lines.empty(); ++i) add(lines, Kind::Main, qty12(), 0);
        for (int i = random_.below(4); i > 0; --i) add(lines, Kind::Drink, qty12(), 0);
        if (random_.chance(0.3)) addDesserts(lines);
        if (random_.chance(0.2)) add(lines, Kind::Drink, 1, 1);
        return lines;
    }

  private:
    int qty12() { return random_.chance(0.25) ? 2 : 1; }

    int level(const Dish& dish) {
        for (int level = 3; level > 1; --level)
            if (offered(dish, level) && random_.chance(0.15)) return level;
        return 1;
    }

    Line& add(std::vector<Line>& lines, Kind kind, int qty, int round) {
        const Dish& dish = random_.pick(dishesOf(kind));
        const bool standsAlone = kind != Kind::Soup && kind != Kind::SetDrink;
        const Code* remark = random_.chance(0.05) ? &random_.pick(kRemarks) : nullptr;
        lines.push_back({&dish, level(dish), qty, round, standsAlone && random_.chance(0.005),
                         remark ? remark->dscp : nullptr});
        return lines.back();
    }

    // Each set meal comes with a soup and a drink of its quantity; a few orders are rung up
    // wrong on purpose, for the consistency check to find.
    void addSets(std::vector<Line>& lines, int count) {
        for (int i = 0; i < count; ++i) {
            const int qty = qty12();
            const int fault = random_.chance(0.02) ? random_.between(1, 3) : 0;
            add(lines, Kind::Set, qty, 0);
            if (fault != 1) add(lines, Kind::Soup, qty, 0);
            add(lines, Kind::SetDrink, fault == 3 ? qty + 1 : qty, 0);
            if (fault == 2) add(lines, Kind::SetDrink, 1, 0);
        }
    }

    void addDesserts(std::vector<Line>& lines) {
        for (int i = random_.chance(0.25) ? 2 : 1; i > 0; --i)
            add(lines, Kind::Dessert, random_.chance(0.3) ? random_.between(2, 5) : 1, 1);
    }

    Random& random_;
};

// ---------------------------------------------------------------------------------------------
// The builder

class DemoBuilder {
  public:
    DemoBuilder(const Database& db, const DemoOptions& options)
        : options_(options),
          openDay_(options.start.addDays(options.days - 1)),
          params_(db, "xxPARAM", {"ParamID", "ParamValue", "FileDate", "UpdDate"}),
          codes_(db, "xxCODE", {"CodeType", "Code", "Dscp", "Seq", "FileDate"}),
          numbers_(db, "xxNO", {"NoCode", "NoBy", "NoNext", "FileDate", "UpdDate"}),
          apLog_(db, "xxAPLOG", {"UserID", "LoginWS", "ProgID", "ActionID", "LogMsg", "FileDate"}),
          menuTypes_(db, "MENUTYPE",
                     {"TypeNo", "TypeName", "Price1Cap", "Price2Cap", "Price3Cap", "FileDate"}),
          menu_(db, "MENU",
                {"MenuNo", "TypeNo", "ItemName", "ItemType", "Price1", "Price2", "Price3", "KPort",
                 "FileDate"}),
          shifts_(db, "SHIFT", {"ShiftID", "ShiftName", "BTime", "ETime", "FileDate"}),
          dayClose_(db, "M_CHECK",
                    {"StoreID", "OPDate", "UserID", "CustTotal", "OrderAmt", "Service", "Tax",
                     "Discount", "CheckAmt", "CashAmt", "CardAmt", "SignAmt", "PPayAmt", "OtherAmt",
                     "POSID", "FileDate"}),
          checks_(db, "OCHECK",
                  {"StoreID",   "OPDate",      "CheckDate",   "ShiftID",     "ShiftName",
                   "CheckNo",   "BillTime",    "OrderAmt",    "Service",     "Discount",
                   "Tax",       "CheckAmt",    "CashAmt",     "PayType",     "VIPNo",
                   "CustTotal", "CustCount01", "CustCount02", "CustCount03", "CustCount04",
                   "ServID",    "UserID",      "POSID",       "DelMark",     "FileDate"}),
          headers_(
              db, "ORDERH",
              {"StoreID",     "OPDate",      "OrderPID",    "OrderDate",   "AreaNo",   "TblNo",
               "TblName",     "TblSeq",      "OrderAmt",    "CheckNo",     "BillTime", "CustTotal",
               "CustCount01", "CustCount02", "CustCount03", "CustCount04", "ServID",   "UserID",
               "POSID",       "FileDate",    "UpdDate"}),
          lines_(db, "ORDERI",
                 {"StoreID", "OPDate", "OrderDate", "OrderPID", "OrderTime", "TblName",
                  "TblSeq",  "TypeNo", "ListNo",    "ItemName", "ItemType",  "Price",
                  "Qty",     "Amt",    "PriceType", "PriceCap", "KPort",     "POSID",
                  "DelMark", "KPMark", "Remark",    "FileDate"}),
          invoices_(db, "INVOICE",
                    {"StoreID", "OPDate", "CheckNo", "InvMonth", "InvDate", "InvType", "InvNo",
                     "BNo", "SCharge", "InvAmt", "DelMark", "UserID", "POSID", "FileDate"}),
          stockCounts_(db, "MATRPT",
                       {"StoreID", "SCDate", "SCFlag", "MatName", "BBDate", "BBQty", "InQty",
                        "ScrapQty", "SaleQty", "SCQty", "FileDate"}),
          matOrders_(db, "MATORDER",
                     {"StoreID", "OrderDate", "OrderNo", "MatName", "Qty", "FileDate"}),
          slips_(db, "M_SLIP",
                 {"StoreID", "SlipDate", "SlipType", "SlipNo", "SlipItem", "SlipCode", "Amt",
                  "UserID", "Remark", "FileDate"}) {}

    DemoSummary run() {
        const Day first(options_.start);
        writeMasterData(first);
        std::vector<Store> stores(static_cast<size_t>(options_.stores));
        for (size_t s = 0; s < stores.size(); ++s) stores[s] = newStore(s);
        for (int d = 0; d < options_.days; ++d) {
            const Day day(options_.start.addDays(d));
            for (size_t s = 0; s < stores.size(); ++s) {
                Random random(mixSeed(options_.seed, s, static_cast<uint64_t>(day.date.serial())));
                writeStoreDay(stores[s], day, random);
            }
        }
        writeNumberSeries(stores, first);
        for (Inserter* table : tables()) table->finish();
        return summary();
    }

  private:
    Store newStore(size_t index) const {
        Store store;
        store.id = printed("%03zu", index + 1);
        store.invoiceTrack = static_cast<char>('A' + index % 26);
        for (const Material& material : kMaterials)
            store.stock.push_back(std::round(material.perOrder * options_.orders * 3));
        store.arriving.assign(std::size(kMaterials), 0.0);
        return store;
    }

    bool isOpen(const Day& day) const { return day.date == openDay_; }

    // The business date of a transaction row: none while the day is open.
    std::optional<std::string_view> opDate(const Day& day) const {
        return isOpen(day) ? std::nullopt : std::optional<std::string_view>(day.midnight);
    }

    void writeMasterData(const Day& first) {
        const std::string since(first.at(hm(8, 0)));
        const Day open(openDay_);
        const std::pair<const char*, std::string> params[] = {
            {"StoreID", "001"},
            {"InputCustCount", "Y"},
            {"ShowTableTime", "Y"},
            {"SlipRemark", "謝謝光臨 歡迎再來"},
            {"ImgFilePath", ".\\ImgFile"},
            {"LogoFile", "LOGO.BMP"},
        };
        params_.put("OPDATE", slashDate(openDay_), since, open.at(hm(8, 0)));
        for (const auto& [id, value] : params) params_.put(id, value, since, nullptr);
        writeCodes(since);
        for (const MenuType& type : kMenuTypes)
            menuTypes_.put(type.typeNo, type.name, orNull(type.captions[0]),
                           orNull(type.captions[1]), orNull(type.captions[2]), since);
        for (const Dish& dish : kDishes) writeDish(dish, since);
        for (const Shift& shift : kShifts)
            shifts_.put(shift.id, shift.name, clockText(shift.begin).substr(0, 5),
                        clockText(std::min(shift.end, hm(23, 59))).substr(0, 5), since);
    }

    void writeCodes(const std::string& since) {
        auto list = [&](std::span<const Code> codes) {
            int seq = 0;
            for (const Code& code : codes)
                codes_.put(code.type, code.code, code.dscp, ++seq, since);
        };
        list(kPayTypes);
        list(kRemarks);
        list(kSlipCodes);
        int seq = 0;
        for (const Area& area : kAreas) codes_.put("Area", area.code, area.name, ++seq, since);
        for (int s = 0; s < options_.stores; ++s)
            codes_.put("Store", printed("%03d", s + 1), kStoreNames[s % std::size(kStoreNames)],
                       s + 1, since);
    }

    void writeDish(const Dish& dish, const std::string& since) {
        auto price = [&](int level) {
            return offered(dish, level) ? std::optional<int>(dish.prices[level - 1]) : std::nullopt;
        };
        menu_.put(dish.menuNo, dish.typeNo, dish.name, dish.itemType, dish.prices[0], price(2),
                  price(3), dish.kport, since);
    }

    void writeStoreDay(Store& store, const Day& day, Random& random) {
        DayTotals totals;
        const std::vector<Order> orders = makeOrders(day, random);
        for (const Order& order : orders) {
            writeOrder(store, day, order);
            if (order.billed) writeCheck(store, day, order, random, totals);
        }
        writeSlips(store, day, random);
        if (isOpen(day)) return;
        writeDayClose(store, day, totals);
        writeStockCount(store, day, orders.size(), random);
    }

    std::vector<Order> makeOrders(const Day& day, Random& random) const {
        std::vector<int> seated;
        for (int i = 0; i < options_.orders; ++i) {
            const Rush& rush = random.pick(kRushes);
            seated.push_back(random.between(rush.begin, rush.end - 1));
        }
        std::sort(seated.begin(), seated.end());
        if (isOpen(day))
            seated.erase(std::lower_bound(seated.begin(), seated.end(), kOpenDayNow), seated.end());
        std::array<std::vector<int>, std::size(kAreas)> tableSeqs;
        for (size_t a = 0; a < std::size(kAreas); ++a) tableSeqs[a].assign(kAreas[a].tables, 0);
        std::vector<Order> orders;
        OrderMaker maker(random);
        for (const int time : seated) {
            Order order = makeOrder(random, maker, time, static_cast<int>(orders.size()) + 1);
            order.tableSeq = ++tableSeqs[order.area - kAreas][order.table - 1];
            if (isOpen(day) && time >= kOpenDayNow - kUnpaidWindow) order.billed = 0;
            orders.push_back(std::move(order));
        }
        return orders;
    }

    static Order makeOrder(Random& random, OrderMaker& maker, int seated, int seq) {
        Order order;
        order.seq = seq;
        order.seated = seated;
        order.roundTimes = {seated + random.between(60, 300), 0};
        order.roundTimes[1] = order.roundTimes[0] + random.between(hm(0, 15), hm(0, 45));
        order.area = &random.pick(kAreas);
        order.table = random.between(1, order.area->tables);
        const int guests = random.pick(kGuests).count;
        order.children = guests >= 3 ? random.below(2) : 0;
        order.adults = guests - order.children;
        order.server = "S" + padded(random.between(1, 6), 2);
        order.posId = "WS" + padded(random.between(1, 3), 2);
        order.lines = maker.lines(guests);
        const bool secondRound = std::any_of(order.lines.begin(), order.lines.end(),
                                             [](const Line& l) { return l.round == 1; });
        order.billed = order.roundTimes[secondRound ? 1 : 0] + random.between(hm(0, 20), hm(0, 50));
        return order;
    }

    static std::string orderPID(const Store& store, const Order& order) {
        return store.id + "-" + padded(order.seq, 4);
    }
    static std::string checkNo(const Store& store, const Order& order) {
        return store.id + padded(order.seq, 5);
    }
    static std::string tableNo(const Order& order) {
        return order.area->code + padded(order.table, 2);
    }

    void writeOrder(const Store& store, const Day& day, const Order& order) {
        const std::string pid = orderPID(store, order);
        const std::string table = tableNo(order);
        const auto billed =
            order.billed ? std::optional<Stamp>(day.at(order.billed)) : std::nullopt;
        const auto check =
            order.billed ? std::optional<std::string>(checkNo(store, order)) : std::nullopt;
        headers_.put(store.id, opDate(day), pid, day.midnight, order.area->code, table, table,
                     order.tableSeq, order.amount(), check, billed, order.adults + order.children,
                     order.adults, order.children, 0, 0, order.server,
                     shiftAt(order.seated).cashier, order.posId, day.at(order.seated), billed);
        // Each round's time texts, made once for all its lines.
        const std::array<std::string, 2> clocks = {clockText(order.roundTimes[0]),
                                                   clockText(order.roundTimes[1])};
        const std::array<Stamp, 2> stamps = {day.at(order.roundTimes[0]),
                                             day.at(order.roundTimes[1])};
        const std::array<std::string, 2> kitchenNos = {padded(order.seq * 2, 4),
                                                       padded(order.seq * 2 + 1, 4)};
        const auto business = opDate(day);
        int listNo = 0;
        for (const Line& line : order.lines) {
            const Dish& dish = *line.dish;
            const auto round = static_cast<size_t>(line.round);
            lines_.put(store.id, business, day.midnight, pid, clocks[round], table, order.tableSeq,
                       dish.typeNo, ++listNo, dish.name, dish.itemType, dish.prices[line.level - 1],
                       line.qty, line.amount(), kPriceTypes[line.level - 1],
                       menuType(dish.typeNo).captions[line.level - 1], dish.kport, order.posId,
                       line.returned ? "Y" : "N", dish.kport + kitchenNos[round], line.remark,
                       stamps[round]);
        }
    }

    void writeCheck(Store& store, const Day& day, const Order& order, Random& random,
                    DayTotals& totals) {
        const int amount = order.amount();
        const Code& payType = random.pick(kPayTypes);
        const int service = (amount + 5) / 10;
        const int discount = random.chance(0.05) ? amount / 10 : 0;
        const int checkAmt = amount + service - discount;
        const Shift& shift = shiftAt(order.billed);
        const std::string check = checkNo(store, order);
        const Stamp billed = day.at(order.billed);
        const auto vip = random.chance(0.1)
                             ? std::optional<std::string>(printed("V%06d", random.below(1000000)))
                             : std::nullopt;
        const size_t payIndex = static_cast<size_t>(&payType - kPayTypes);
        checks_.put(store.id, opDate(day), day.midnight, shift.id, shift.name, check, billed,
                    amount, service, discount, 0, checkAmt, payIndex == 0 ? checkAmt : 0,
                    payType.code, vip, order.adults + order.children, order.adults, order.children,
                    0, 0, order.server, shift.cashier, order.posId, "N", billed);
        writeInvoice(store, day, check, billed, service, checkAmt, shift.cashier, order.posId,
                     random);
        totals.guests += order.adults + order.children;
        totals.orderAmt += amount;
        totals.service += service;
        totals.discount += discount;
        totals.checkAmt += checkAmt;
        totals.byPayType[payIndex] += checkAmt;
    }

    // Uniform invoices: a number track per store and two-month period, numbered from 1.
    void writeInvoice(Store& store, const Day& day, const std::string& check, const Stamp& billed,
                      int service, int amount, const char* cashier, const std::string& posId,
                      Random& random) {
        const int period = (day.date.month() + 1) / 2;
        if (period != store.invoicePeriod) {
            store.invoicePeriod = period;
            store.invoiceNo = 0;
        }
        const std::string invNo =
            printed("%c%c%08d", store.invoiceTrack, 'J' + period, ++store.invoiceNo);
        const auto buyer =
            random.chance(0.05)
                ? std::optional<std::string>(printed("%08d", random.between(10000000, 99999999)))
                : std::nullopt;
        invoices_.put(
            store.id, opDate(day), check, printed("%03d%02d", day.date.year() - 1911, period * 2),
            billed, buyer ? "3" : "2", invNo, buyer, service, amount, "N", cashier, posId, billed);
    }

    void writeDayClose(const Store& store, const Day& day, const DayTotals& totals) {
        const Stamp closed = day.at(hm(23, 30));
        dayClose_.put(store.id, day.midnight, "U02", totals.guests, totals.orderAmt, totals.service,
                      0, totals.discount, totals.checkAmt, totals.byPayType[0], totals.byPayType[1],
                      totals.byPayType[2], totals.byPayType[3], 0, "WS01", closed);
        apLog_.put("U02", "WS01", "MZ7DAYEND", "DAYEND",
                   "日結完成 " + store.id + " " + slashDate(day.date), closed);
    }

    // The day's stock count; a material running low is ordered for the next day.
    void writeStockCount(Store& store, const Day& day, size_t orders, Random& random) {
        const Stamp counted = day.at(hm(23, 20));
        for (size_t m = 0; m < std::size(kMaterials); ++m) {
            const double daily = kMaterials[m].perOrder * static_cast<double>(orders);
            const double opening = store.stock[m];
            const double in = store.arriving[m];
            const double scrap =
                random.chance(0.1) ? std::min(opening + in, std::round(daily * 0.05 * 10) / 10) : 0;
            const double sold = std::min(opening + in - scrap,
                                         std::round(daily * random.between(90, 110) / 10.0) / 10);
            store.stock[m] = std::round((opening + in - scrap - sold) * 10) / 10;
            stockCounts_.put(store.id, day.midnight, "Y", kMaterials[m].name, day.midnight, opening,
                             in, scrap, sold, store.stock[m], counted);
            store.arriving[m] = store.stock[m] < daily * 1.5 ? std::round(daily * 3) : 0;
            if (store.arriving[m] > 0) {
                matOrders_.put(store.id, day.midnight,
                               printed("PO%s%s", store.id.c_str(), day.compact.c_str()),
                               kMaterials[m].name, store.arriving[m], counted);
                ++store.matOrders;
            }
        }
    }

    void writeSlips(Store& store, const Day& day, Random& random) {
        for (int item = 1, count = random.between(1, 3); item <= count; ++item) {
            const Code& code = random.pick(kSlipCodes);
            slips_.put(store.id, day.midnight, code.code[0] == 'I' ? "1" : "2",
                       printed("%s%s%02d", store.id.c_str(), day.compact.c_str(), item), 1,
                       code.code, random.between(10, 200) * 10, "U01", code.dscp,
                       day.at(hm(10, 0) + item * hm(0, 10)));
            ++store.slips;
        }
    }

    void writeNumberSeries(const std::vector<Store>& stores, const Day& first) {
        const Stamp last = Day(openDay_).at(hm(8, 0));
        for (const Store& store : stores) {
            numbers_.put("MATORDER", store.id, store.matOrders + 1, first.midnight, last);
            numbers_.put("SLIP", store.id, store.slips + 1, first.midnight, last);
        }
    }

    DemoSummary summary() {
        DemoSummary result;
        result.openDay = openDay_;
        result.orders = headers_.rows();
        result.lines = lines_.rows();
        for (const Inserter* table : tables()) result.rows += table->rows();
        return result;
    }

    std::array<Inserter*, 15> tables() {
        return {&params_, &codes_,    &numbers_,     &apLog_,     &menuTypes_,
                &menu_,   &shifts_,   &dayClose_,    &checks_,    &headers_,
                &lines_,  &invoices_, &stockCounts_, &matOrders_, &slips_};
    }

    const DemoOptions& options_;
    const VbDate openDay_;
    Inserter params_, codes_, numbers_, apLog_, menuTypes_, menu_, shifts_;
    Inserter dayClose_, checks_, headers_, lines_, invoices_, stockCounts_, matOrders_, slips_;
};

// One transaction: one sync of the file instead of one per table.
void createSchema(const Database& db, const char* schema = kStoreSchemaSql) {
    db.exec("BEGIN");
    db.exec(schema);
    db.exec("COMMIT");
}

void refuseExisting(const fs::path& path) {
    if (fs::exists(path)) raise(kFileAlreadyExists, "File already exists: " + path.string());
}

// Takes the schema's own indexes off the tables and returns the statements that build them
// again: built once over the loaded rows they cost far less than kept up row by row. Indexes
// behind UNIQUE constraints stay, the master data they guard is small.
std::vector<std::string> dropIndexes(const Database& db) {
    const std::string where = " FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL";
    std::vector<std::string> builds = db.texts("SELECT sql" + where + " ORDER BY rowid");
    for (const std::string& name : db.texts("SELECT name" + where))
        db.exec("DROP INDEX \"" + name + "\"");
    return builds;
}

DemoSummary buildInto(const fs::path& path, const DemoOptions& options) {
    const Database db(path);
    // A file nobody else sees until it is complete: no journal, no syncing.
    db.exec(
        "PRAGMA page_size = 16384; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
        " PRAGMA locking_mode = EXCLUSIVE; PRAGMA cache_size = -65536");
    db.exec("BEGIN");
    db.exec(kStoreSchemaSql);
    const std::vector<std::string> indexes = dropIndexes(db);
    const DemoSummary summary = DemoBuilder(db, options).run();
    for (const std::string& index : indexes) db.exec(index);
    db.exec("COMMIT");
    return summary;
}

// ---------------------------------------------------------------------------------------------
// Command line

struct IntOption {
    const char* name;
    int DemoOptions::*member;
    int low, high;
};
constexpr IntOption kIntOptions[] = {{"--days", &DemoOptions::days, 1, 36600},
                                     {"--stores", &DemoOptions::stores, 1, 999},
                                     {"--orders", &DemoOptions::orders, 0, 100000}};

constexpr const char* kUsage =
    "usage: PATH [--start YYYY/MM/DD] [--days N] [--stores N] [--orders N] [--seed N] [--force]";

template <class T>
std::optional<T> number(std::string_view text) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

struct Parsed {
    std::string path;
    DemoOptions options;
    bool startGiven = false;
};

// Applies one option with its value; returns false when either is not understood.
bool applyOption(Parsed& parsed, std::string_view name, std::string_view value) {
    for (const IntOption& option : kIntOptions) {
        if (name != option.name) continue;
        const auto n = number<int>(value);
        if (!n || *n < option.low || *n > option.high) return false;
        parsed.options.*option.member = *n;
        return true;
    }
    if (name == "--seed") {
        const auto n = number<uint64_t>(value);
        if (n) parsed.options.seed = *n;
        return n.has_value();
    }
    if (name == "--start") {
        const auto date = parseDate(value);
        if (date) parsed.options.start = date->dateOnly();
        parsed.startGiven = date.has_value();
        return date.has_value();
    }
    return false;
}

std::optional<Parsed> parseArgs(const std::vector<std::string>& args, std::ostream& err) {
    Parsed parsed;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--force") {
            parsed.options.force = true;
        } else if (arg.starts_with("--")) {
            if (i + 1 >= args.size() || !applyOption(parsed, arg, args[i + 1])) {
                err << "bad option " << arg << "\n" << kUsage << "\n";
                return std::nullopt;
            }
            ++i;
        } else if (parsed.path.empty()) {
            parsed.path = arg;
        } else {
            err << "unexpected argument " << arg << "\n" << kUsage << "\n";
            return std::nullopt;
        }
    }
    if (parsed.path.empty()) {
        err << kUsage << "\n";
        return std::nullopt;
    }
    if (!parsed.startGiven) parsed.options.start = Today().addDays(1 - parsed.options.days);
    return parsed;
}

}  // namespace

std::string_view storeSchemaSql() {
    return kStoreSchemaSql;
}

void createStoreDatabase(const fs::path& path) {
    refuseExisting(path);
    createSchema(Database(path));
}

void createCentralDatabase(const fs::path& path) {
    refuseExisting(path);
    const Database db(path);
    db.exec("PRAGMA journal_mode = WAL");  // not possible inside the schema's transaction
    createSchema(db, kCentralSchemaSql);
}

DemoSummary buildDemoStore(const fs::path& path, const DemoOptions& options) {
    if (!options.force) refuseExisting(path);
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    fs::path building = path;
    building += ".building";
    fs::remove(building);
    try {
        const DemoSummary summary = buildInto(building, options);
        fs::rename(building, path);
        return summary;
    } catch (...) {
        std::error_code ignored;
        fs::remove(building, ignored);
        throw;
    }
}

int runDemoCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const auto parsed = parseArgs(args, err);
    if (!parsed) return 2;
    const fs::path path = mapPath(parsed->path);
    const auto began = std::chrono::steady_clock::now();
    try {
        const DemoOptions& o = parsed->options;
        const DemoSummary s = buildDemoStore(path, o);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
        out << path.string() << ": " << o.stores << " store(s), " << o.days << " day(s) from "
            << slashDate(o.start) << ", open day " << slashDate(s.openDay) << "; " << s.orders
            << " orders, " << s.lines << " order lines, " << s.rows << " rows in "
            << printed("%.2f", took.count()) << " s\n";
        const fs::path menu = path.parent_path() / kDemoMenuFile;
        if (o.force || !fs::exists(menu)) buildDemoMenu(menu, o.force);
        out << menu.string() << ": demo users and rights\n";
        return 0;
    } catch (const std::exception& e) {
        err << path.string() << ": " << e.what() << "\n";
        return 1;
    }
}

}  // namespace tv
