#include "data/basDump.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "data/Globals.h"
#include "data/QuotedLines.h"
#include "runtime/Cp950.h"
#include "runtime/DateSql.h"
#include "runtime/Format.h"
#include "runtime/Globals.h"
#include "runtime/Guard.h"
#include "runtime/Host.h"
#include "runtime/VbError.h"
#include "runtime/VbString.h"
#include "util/FileIo.h"
#include "util/PathMap.h"
#include "util/TextConv.h"

namespace tv {
namespace {

constexpr const char* kCrLf = "\r\n";
constexpr size_t kFlushBytes = 1 << 16;
constexpr int32_t kBadValue = 13;

// Lines going to a file in CP950, written out in chunks and whatever was gathered when the
// writer goes, so that a failure keeps the lines before it.
class TextOut {
  public:
    TextOut(const Variant& file, bool append) : path_(mapPath(file.text())) {
        if (!append) fileio::replace(path_, "");
    }
    ~TextOut() {
        ignoreErrors([&] { flush(); });
    }
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;

    void line(const std::string& text) {
        buffer_ += toCp950(text);
        buffer_ += kCrLf;
        if (buffer_.size() >= kFlushBytes) flush();
    }
    void flush() {
        fileio::append(path_, buffer_);
        buffer_.clear();
    }

  private:
    std::filesystem::path path_;
    std::string buffer_;
};

enum class Kind { Text, Date, Number, Other };

struct TypeKind {
    int type;
    Kind kind;
};

constexpr std::array<TypeKind, 24> kTypeKinds = {{
    {ado::adBSTR, Kind::Text},
    {ado::adChar, Kind::Text},
    {ado::adWChar, Kind::Text},
    {ado::adVarChar, Kind::Text},
    {ado::adLongVarChar, Kind::Text},
    {ado::adVarWChar, Kind::Text},
    {ado::adLongVarWChar, Kind::Text},
    {ado::adDate, Kind::Date},
    {ado::adDBDate, Kind::Date},
    {ado::adDBTime, Kind::Date},
    {ado::adDBTimeStamp, Kind::Date},
    {ado::adSmallInt, Kind::Number},
    {ado::adInteger, Kind::Number},
    {ado::adSingle, Kind::Number},
    {ado::adDouble, Kind::Number},
    {ado::adCurrency, Kind::Number},
    {ado::adDecimal, Kind::Number},
    {ado::adTinyInt, Kind::Number},
    {ado::adUnsignedTinyInt, Kind::Number},
    {ado::adUnsignedSmallInt, Kind::Number},
    {ado::adUnsignedInt, Kind::Number},
    {ado::adBigInt, Kind::Number},
    {ado::adUnsignedBigInt, Kind::Number},
    {ado::adNumeric, Kind::Number},
}};

Kind kindOf(int type) {
    const auto found = std::find_if(kTypeKinds.begin(), kTypeKinds.end(),
                                    [&](const TypeKind& entry) { return entry.type == type; });
    return found == kTypeKinds.end() ? Kind::Other : found->kind;
}

// One value of an export line as the SQL literal it is written as.
std::string literal(const Field& field, bool keepNulls) {
    const Variant value = field.Value();
    if (keepNulls && value.isNull()) return "NULL";
    const std::string text = value.text();
    switch (kindOf(field.Type())) {
        case Kind::Text:
            return QuotStr(text);
        case Kind::Date:
            return text.empty() ? "NULL"
                                : QuotStr(FormatDate(value.toDate(), "YYYY/MM/DD hh:mm:ss"));
        case Kind::Number:
            return doubleText(Val(text));
        case Kind::Other:
            break;
    }
    return text;
}

std::string joined(const std::vector<std::string>& values, const std::string& separator) {
    std::string line;
    for (size_t i = 0; i < values.size(); ++i) line += (i ? separator : "") + values[i];
    return line;
}

// One value of a dump line.
std::string dumpText(const Field& field) {
    const Variant value = field.Value();
    if (field.Type() == ado::adDBTimeStamp && !value.isNull())
        return FormatDate(value.toDate(), "yyyy/mm/dd HH:mm:ss");
    return value.text();
}

std::string importValue(std::string_view value) {
    if (value.empty()) return "NULL";
    const std::string sqlValue =
        value.front() == '#' ? Replace(std::string(value), "#", "'") : std::string(value);
    if (!isSqlLiteral(sqlValue)) raise(kBadValue, "Not an SQL literal: " + std::string(value));
    return sqlValue;
}

std::string columnList(const std::vector<std::string_view>& header) {
    std::vector<std::string> names;
    for (const std::string_view name : header) {
        names.push_back(StripQuotes(Variant(name)).text());
        if (!isColumnName(names.back()))
            raise(kBadValue, "Not a column name: " + std::string(name));
    }
    return joined(names, ",");
}

}  // namespace

// A value of an import line is one literal: quoted text whose inner quotes are doubled, a date
// between "#" (already turned into quotes), or a bare word of letters, digits, "." "+" "-".
bool isSqlLiteral(std::string_view value) {
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
        // Every inner quote is one of a doubled pair.
        for (size_t i = 1; i + 1 < value.size(); ++i) {
            if (value[i] != '\'') continue;
            if (i + 2 >= value.size() || value[i + 1] != '\'') return false;
            ++i;
        }
        return true;
    }
    if (value.empty() || value.find("--") != std::string_view::npos) return false;
    return std::all_of(value.begin(), value.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '+' || c == '-';
    });
}

bool isColumnName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c >= 0x80;
    });
}

bool SaveRST2CSV(Recordset& rs, const Variant& file, bool append, bool keepNulls) {
    return guarded<bool>("SaveRST2CSV", false, [&] {
        if (rs.Eof()) return false;
        TextOut out(file, append);
        const Fields fields = rs.Fields();
        // Without case, as Jet names compare: a server may give the name in lower case.
        const int first = UCase(fields[0].Name()) == "RNO" ? 1 : 0;
        std::vector<std::string> names;
        for (int i = first; i < fields.Count(); ++i) names.push_back(fields[i].Name());
        out.line(joined(names, ","));
        for (; !rs.Eof(); rs.MoveNext()) {
            std::vector<std::string> values;
            for (int i = first; i < fields.Count(); ++i)
                values.push_back(literal(fields[i], keepNulls));
            out.line(joined(values, ","));
        }
        return true;
    });
}

bool DumpTable(Connection& conn, const Variant& table, const Variant& file, double* elapsed) {
    return guarded<bool>("DumpTable", false, [&] {
        TextOut out(file, false);
        const VbDate start = Now();
        gSQL = "SELECT * FROM " + table.text();
        Recordset rs = conn.Execute(gSQL);
        const Fields fields = rs.Fields();
        for (; !rs.Eof(); rs.MoveNext()) {
            std::vector<std::string> values;
            for (int i = 0; i < fields.Count(); ++i) values.push_back(dumpText(fields[i]));
            out.line(joined(values, "\t"));
        }
        if (elapsed) *elapsed = Now().serial() - start.serial();
        return true;
    });
}

bool LoadTextToDB(const Variant& file, const Variant& table, const Variant&, int64_t& count) {
    return guarded<bool>("LoadTextToDB", false, [&] {
        const std::string text = fromCp950(fileio::readAll(mapPath(file.text())));
        QuotedLines lines(text);
        std::vector<std::string_view> values;
        const std::string columns = lines.next(values) ? columnList(values) : "";
        host().doEvents();
        int64_t rows = 0;
        while (lines.next(values)) {
            ++rows;
            std::vector<std::string> sqlValues;
            for (const std::string_view value : values) sqlValues.push_back(importValue(value));
            gSQL = "INSERT INTO " + table.text() + " ( " + columns + " ) " + " Values ( " +
                   joined(sqlValues, ",") + " ) ";
            gConn.Execute(gSQL);
        }
        count = rows;
        return true;
    });
}

}  // namespace tv
