// The store day transfer of the store data module: the daily backup of the transaction tables
// into a sectioned file of SQL literals, its reload into a database, and the clearing of a day.

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "data/Globals.h"
#include "data/QuotedLines.h"
#include "data/basDump.h"
#include "runtime/Cp950.h"
#include "runtime/DateSql.h"
#include "runtime/Globals.h"
#include "runtime/Guard.h"
#include "runtime/Host.h"
#include "runtime/VbError.h"
#include "runtime/VbString.h"
#include "store/fdMZ7.h"
#include "util/FileIo.h"
#include "util/PathMap.h"
#include "util/TextConv.h"
#include "util/TextFiles.h"

namespace tv {
namespace {

constexpr int32_t kBadSection = 5;
constexpr int32_t kDayLoaded = 3604;
constexpr int32_t kBadValue = 13;

struct BackupSection {
    const char* tag;
    bool withOPDate;  // the day goes out as a text column OPDate after StoreID
    const char* columns;
    const char* rest;  // FROM and WHERE up to the date literal
    const char* order;
};

// The sections in file order, each statement in the pieces peers' files were always made of.
constexpr std::array<BackupSection, 8> kBackupSections = {{
    {"TABLECSV_M_CHECK", true,
     " UserID, CustTotal,  OrderAmt, Service, Tax, Discount,  CheckAmt, CashAmt, CardAmt, "
     "SignAmt,  PPayAmt, OtherAmt, POSID, Remark, FileDate, UpdDate ",
     " From M_CHECK WHERE OPDate = ", ""},
    {"TABLECSV_OCHECK", true,
     " CheckDate, ShiftID, ShiftName, CheckNo, BillTime, OrderAmt, Service, Discount, Tax, "
     "CheckAmt, CashAmt, PayType, CustNo, VIPNo, CustTotal,  CustCount01, CustCount02, "
     "CustCount03, CustCount04,  ServID, UserID, POSID,  DelMark , Remark, FileDate, UpdDate ",
     " From OCHECK WHERE OPDate = ", " ORDER BY CheckNo"},
    {"TABLECSV_ORDERH", true,
     " OrderPID, OrderDate, AreaNo, TblNo, TblName, TblSeq, OrderAmt, CheckNo, BillTime, "
     "CustTotal, CustCount01, CustCount02, CustCount03, CustCount04, ServID, UserID, Remark, "
     "POSID,  FileDate, UpdDate ",
     " From ORDERH WHERE OPDate = ", " ORDER BY RNo"},
    {"TABLECSV_ORDERI", true,
     " OrderDate, OrderPID, OrderTime, TblName, TblSeq, TypeNo, ListNo, ItemName, ItemType, "
     "Price, Qty, Amt, PriceType, PriceCap, KPort, POSID, DelMark, KPMark, Remark , FileDate, "
     "UpdDate",
     " From ORDERI WHERE OPDate = ", " ORDER BY RNo"},
    {"TABLECSV_INVOICE", true,
     " CheckNo, InvMonth, InvDate, InvType,  InvNo, BNo, SCharge,  InvAmt, DelMark, UserID, "
     "POSID, Remark, FileDate, UpdDate",
     " From INVOICE WHERE OPDate = ", " ORDER BY RNo"},
    {"TABLECSV_MATRPT", false,
     " SCDate, SCFlag, MatName,  BBDate, BBQty, InQty, ScrapQty, SaleQty, SCQty, Remark, "
     "FileDate, UpdDate",
     " FROM MATRPT WHERE SCDate = ", " ORDER BY RNo"},
    {"TABLECSV_MATORDER", false, " OrderDate, OrderNo, MatName,  Qty, Remark, FileDate, UpdDate",
     " FROM MATORDER WHERE OrderDate = ", " ORDER BY RNo"},
    {"TABLECSV_M_SLIP", false,
     " SlipDate, SlipType, SlipNo,  SlipItem, SlipCode, Amt, UserID,  UPdUserID, Remark, "
     "FileDate, UpdDate ",
     " From M_SLIP  WHERE SlipDate = ", " ORDER BY RNo "},
}};

struct DayTable {
    const char* table;
    const char* dateColumn;
};

// The transaction tables of a store day, in the order they are cleared.
constexpr std::array<DayTable, 8> kDayTables = {{
    {"M_CHECK", "OPDate"},
    {"ORDERI", "OPDate"},
    {"ORDERH", "OPDate"},
    {"INVOICE", "OPDate"},
    {"OCHECK", "OPDate"},
    {"M_SLIP", "SlipDate"},
    {"MATRPT", "SCDate"},
    {"MATORDER", "OrderDate"},
}};

const DayTable* dayTableOf(const std::string& name) {
    const auto found = std::find_if(kDayTables.begin(), kDayTables.end(), [&](const DayTable& t) {
        return UCase(t.table) == UCase(name);
    });
    return found == kDayTables.end() ? nullptr : &*found;
}

// A transaction that is rolled back unless committed.
class Transaction {
  public:
    explicit Transaction(Connection& conn) : conn_(conn) { conn_.BeginTrans(); }
    ~Transaction() {
        if (!done_) ignoreErrors([&] { conn_.RollbackTrans(); });
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit() {
        conn_.CommitTrans();
        done_ = true;
    }

  private:
    Connection& conn_;
    bool done_ = false;
};

std::string backupStatement(const BackupSection& section, const Variant& opDate) {
    std::string sql = "SELECT " + QuotStr(Variant(gStoreID)) + " as StoreID, ";
    if (section.withOPDate) sql += QuotStr(opDate) + " as OPDate, ";
    return sql + section.columns + section.rest + QuotDate(opDate) + section.order;
}

std::string joined(const std::vector<std::string>& values) {
    std::string line;
    for (size_t i = 0; i < values.size(); ++i) line += (i ? "," : "") + values[i];
    return line;
}

std::string sectionTable(const std::vector<std::string_view>& values) {
    if (values.size() != 1) return {};
    const std::string_view line = values[0];
    if (!line.starts_with("TABLECSV:") && !line.starts_with("TABLECSV_")) return {};
    return std::string(line.substr(9));
}

// Numbers are never dates, whatever the date test would make of "1.5" or "-3".
bool isNumber(std::string_view value) {
    if (value.starts_with('+')) value.remove_prefix(1);
    double number = 0;
    const auto [stop, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    return !value.empty() && error == std::errc() && stop == value.data() + value.size();
}

bool isQuoted(std::string_view value) {
    return value.starts_with('\'');
}

std::string unquoted(std::string_view value) {
    if (!isQuoted(value) || value.size() < 2) return std::string(value);
    const std::string_view inner = value.substr(1, value.size() - 2);
    std::string text;
    text.reserve(inner.size());
    for (size_t at = 0; at < inner.size();) {
        const size_t quote = inner.find('\'', at);
        if (quote == std::string_view::npos) {
            text.append(inner, at);
            break;
        }
        text.append(inner, at, quote + 1 - at);
        at = quote + 1;
        if (at < inner.size() && inner[at] == '\'') ++at;  // a doubled apostrophe is one
    }
    return text;
}

// Whether the value is a quoted text without an apostrophe inside, as most texts are: such a
// value is an SQL literal and stands for what is between its quotes.
bool isPlainText(std::string_view value) {
    return value.size() >= 2 && isQuoted(value) && value.find('\'', 1) == value.size() - 1;
}

// A plain number as the SQLite engine reads the literal: an integer, or digits with a decimal
// point read in its extended precision and rounded once more to a double. Longer or other
// forms (exponents, 16 digits and more) are left to the literal.
std::optional<Variant> plainNumber(std::string_view text) {
    constexpr size_t kMostDigits = 15;
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) text.remove_prefix(1);
    const size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const auto digits = [](std::string_view part) {
        return !part.empty() && std::all_of(part.begin(), part.end(),
                                            [](unsigned char c) { return std::isdigit(c) != 0; });
    };
    if (!digits(whole) || (point != std::string_view::npos && !digits(fraction)) ||
        whole.size() + fraction.size() > kMostDigits)
        return std::nullopt;
    int64_t significand = 0;
    for (const char c : whole) significand = significand * 10 + (c - '0');
    for (const char c : fraction) significand = significand * 10 + (c - '0');
    if (fraction.empty()) return Variant(negative ? -significand : significand);
    long double scale = 1.0L;
    for (size_t i = 0; i < fraction.size(); ++i) scale *= 10.0L;
    const auto value = static_cast<double>(static_cast<long double>(significand) / scale);
    return Variant(negative ? -value : value);
}

// Puts the value a literal of a reload statement stands for into `into`, where a parameter
// carries exactly that value on the Jet provider: Null, a quoted text, a plain number, a
// #date#. False for any other literal.
bool putParameterOf(std::string_view literal, Variant& into) {
    if (literal == "NULL") {
        into = Variant::Null();
    } else if (isQuoted(literal)) {
        into.setText(unquoted(literal));
    } else if (literal.size() > 2 && literal.front() == '#' && literal.back() == '#') {
        const auto date = parseDate(literal.substr(1, literal.size() - 2), DateOrder::MDY);
        if (!date) return false;
        into = Variant(*date);
    } else {
        auto number = plainNumber(literal);
        if (!number) return false;
        into = std::move(*number);
    }
    return true;
}

class Reload {
  public:
    Reload(Connection& conn, const ReloadOptions& options)
        : conn_(conn),
          options_(options),
          binds_(bindsValues(conn.Provider())),
          bindsDates_(binds_ && gDateQuote == "#") {
        const std::string provider = conn.Provider();
        if (provider.starts_with("MSDAORA")) provider_ = Variant("MSDAORA");
        insert_.ActiveConnection(conn);
    }
    ~Reload() {
        if (open_) ignoreErrors([&] { conn_.RollbackTrans(); });
    }
    Reload(const Reload&) = delete;
    Reload& operator=(const Reload&) = delete;

    void run(const std::string& text) {
        QuotedLines lines(text);
        std::vector<std::string_view> values;
        while (lines.next(values)) {
            std::string table = sectionTable(values);
            if (table.empty()) {
                guardedSection([&] { insert(values); });
                continue;
            }
            // A section line right after a section line leaves the first one empty.
            bool more = lines.next(values);
            for (std::string next; more && !(next = sectionTable(values)).empty();) {
                table = next;
                more = lines.next(values);
            }
            if (!more) values.clear();
            guardedSection([&] { begin(table, values); });
        }
        host().doEvents();
        guardedSection([&] { commit(); });
    }

  private:
    // Bound rows go to the provider this many at a time.
    static constexpr size_t kBatchRows = 256;

    // The Jet providers take a row's values as parameters of one statement compiled once per
    // section; other servers get the statement with the values written in, in their dialect.
    static bool bindsValues(const std::string& provider) {
        const std::string name = UCase(provider);
        return name.starts_with("MICROSOFT.JET.OLEDB") || name.starts_with("MICROSOFT.ACE.OLEDB");
    }

    template <class Body>
    void guardedSection(Body&& body) {
        try {
            body();
        } catch (const VbError& error) {
            batched_ = 0;
            if (open_) conn_.RollbackTrans();
            open_ = false;
            const std::string before = loaded_.empty() ? "none" : joined(loaded_);
            raise(error.number(),
                  error.description() + " (section " + table_ +
                      " rolled back; loaded before: " + before + ")",
                  error.source());
        }
    }

    void begin(const std::string& table, const std::vector<std::string_view>& header) {
        commit();
        table_ = table;
        if (!isColumnName(table)) raise(kBadValue, "Not a table name: " + table);
        std::vector<std::string> names;
        for (const std::string_view name : header) {
            names.push_back(StripQuotes(Variant(name)).text());
            if (!isColumnName(names.back()))
                raise(kBadValue, "Not a column name: " + std::string(name));
        }
        columns_ = joined(names);
        dateColumn_ = dayColumnOf(names);
        std::vector<std::string> marks(names.size(), "?");
        statement_ = "INSERT INTO " + table_ + " ( " + columns_ + " ) " + " Values ( " +
                     joined(marks) + " ) ";
        insert_.CommandText(statement_);
        width_ = names.size();
        batch_.resize(width_ * kBatchRows);
        conn_.BeginTrans();
        open_ = true;
        rows_ = 0;
    }

    void commit() {
        if (!open_) return;
        runBatch();
        conn_.CommitTrans();
        open_ = false;
        loaded_.push_back(table_);
        if (options_.progress) options_.progress(table_, rows_);
    }

    // The position of the table's day column in the header, when the table is a store day's.
    int dayColumnOf(const std::vector<std::string>& names) const {
        const DayTable* table = dayTableOf(table_);
        if (!table || names.empty() || UCase(names[0]) != "STOREID") return -1;
        const auto found = std::find_if(names.begin(), names.end(), [&](const std::string& name) {
            return UCase(name) == UCase(table->dateColumn);
        });
        return found == names.end() ? -1 : static_cast<int>(found - names.begin());
    }

    void insert(const std::vector<std::string_view>& values) {
        if (!open_) raise(kBadSection, "A value line before the first section");
        if (rows_++ == 0) checkDay(values);
        if (bindRow(values)) return;
        runBatch();  // the rows before go in first
        std::vector<std::string> sqlValues{std::string(literal(values[0]))};
        for (size_t i = 1; i < values.size(); ++i) sqlValues.push_back(sqlValue(values[i]));
        gSQL = "INSERT INTO " + table_ + " ( " + columns_ + " ) " + " Values ( " +
               joined(sqlValues) + " ) ";
        conn_.Execute(gSQL);
    }

    // Queues the row's values for the section's compiled statement; false when some value is
    // not one a parameter carries as its literal does, and the row goes in as literal text.
    bool bindRow(const std::vector<std::string_view>& values) {
        if (!binds_ || values.size() != width_) return false;
        Variant* row = &batch_[batched_ * width_];
        if (!putParameterOf(literal(values[0]), row[0])) return false;
        for (size_t i = 1; i < width_; ++i) {
            if (!putParameterFor(values[i], row[i])) return false;
        }
        if (++batched_ == kBatchRows) runBatch();
        return true;
    }

    void runBatch() {
        const size_t rows = std::exchange(batched_, 0);
        if (rows == 0) return;
        if (gSQL != statement_) gSQL = statement_;
        insert_.ExecuteRows(std::span<const Variant>(batch_.data(), rows * width_), rows);
    }

    // Where the dialect writes a date as #date#, its parameter is that date: the parameter
    // takes the date the test found rather than a literal made and read back. Empty values,
    // texts and plain numbers, most of a file, skip the date test they would fail.
    bool putParameterFor(std::string_view value, Variant& into) const {
        if (value.empty()) {
            into = Variant::Null();
            return true;
        }
        if (isPlainText(value)) {
            into.setText(value.substr(1, value.size() - 2));
            return true;
        }
        if (isQuoted(value)) return putParameterOf(literal(value), into);
        if (auto number = plainNumber(value)) {
            into = std::move(*number);
            return true;
        }
        if (bindsDates_) {
            if (const auto date = dateIn(value)) {
                into = Variant(*date);
                return true;
            }
        }
        return putParameterOf(sqlValue(value), into);
    }

    std::string sqlValue(std::string_view value) const {
        if (value.empty()) return "NULL";
        if (dateIn(value)) return QuotDate(Variant(value), provider_);
        return std::string(literal(value));
    }

    // The date test: unquoted values that are no number.
    static std::optional<VbDate> dateIn(std::string_view value) {
        if (value.empty() || isQuoted(value) || isNumber(value)) return std::nullopt;
        return parseDate(value);
    }

    // Values come from another machine: only literals reach the SQL.
    static std::string_view literal(std::string_view value) {
        if (!isSqlLiteral(value)) raise(kBadValue, "Not an SQL literal: " + std::string(value));
        return value;
    }

    // A store day the table holds already is refused or first removed, as the options say.
    void checkDay(const std::vector<std::string_view>& values) {
        if (options_.dayLoad == DayLoad::Append || dateColumn_ < 0 ||
            static_cast<size_t>(dateColumn_) >= values.size())
            return;
        const std::string store = unquoted(values[0]);
        const std::string day = unquoted(values[static_cast<size_t>(dateColumn_)]);
        const std::string dayLiteral = QuotDate(Variant(day), provider_);
        const std::string where = " WHERE StoreID = " + QuotStr(Variant(store)) + " AND " +
                                  dayTableOf(table_)->dateColumn + " = " + dayLiteral;
        if (options_.dayLoad == DayLoad::Replace) {
            gSQL = "DELETE FROM " + table_ + where;
            conn_.Execute(gSQL);
            return;
        }
        gSQL = "SELECT Count(*) FROM " + table_ + where;
        Recordset rs = conn_.Execute(gSQL);
        if (!rs.Eof() && rs.Fields()[0].Value().text() != "0")
            raise(kDayLoaded, table_ + " holds store " + store + " day " + day +
                                  " already; reload with --replace to load it again");
    }

    Connection& conn_;
    const ReloadOptions& options_;
    const bool binds_;
    const bool bindsDates_;
    Command insert_;
    std::string statement_;  // the section's INSERT with a parameter per column
    Variant provider_;
    std::string table_;
    std::string columns_;
    int dateColumn_ = -1;
    bool open_ = false;
    int64_t rows_ = 0;
    std::vector<std::string> loaded_;
    size_t width_ = 0;            // the section's columns
    std::vector<Variant> batch_;  // rows queued for the statement, one after the other
    size_t batched_ = 0;
};

}  // namespace

bool DailTXNbackup(const Variant& opDate, const Variant& fileName) {
    return guarded<bool>("fdMZ7_DailTXNbackup", false, [&] {
        for (const BackupSection& section : kBackupSections) {
            gSQL = backupStatement(section, opDate);
            Recordset rs = gConn.Execute(gSQL);
            if (rs.Eof()) {
                if (&section == &kBackupSections.front()) return false;
                continue;
            }
            WriteTEXT(section.tag, fileName.text());
            SaveRST2CSV(rs, fileName, true, true);
        }
        return true;
    });
}

bool LoadCSVtables(const Variant& fileName, Connection& conn, const ReloadOptions& options) {
    return guarded<bool>("LoadCSVtables", false, [&] {
        const std::string text = fromCp950(fileio::readAll(mapPath(fileName.text())));
        Reload(conn, options).run(text);
        return true;
    });
}

bool ClearTxnData(const Variant& opDate) {
    if (!IsDate(opDate)) return false;
    return guarded<bool>("fdMZ7_ClearTxnData", false, [&] {
        Transaction transaction(gConn);
        for (const DayTable& table : kDayTables) {
            gSQL = "DELETE FROM " + std::string(table.table) + " WHERE " + table.dateColumn +
                   " = " + QuotDate(opDate);
            gConn.Execute(gSQL);
        }
        transaction.commit();
        return true;
    });
}

}  // namespace tv
