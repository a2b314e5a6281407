#include "data/mdb/SavedQueries.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <optional>

namespace tv::driver::mdb {

namespace {

// What a row of MSysQueries describes.
enum Attribute {
    kType = 1,
    kParameter = 2,
    kOptions = 3,
    kRemote = 4,
    kTable = 5,
    kColumn = 6,
    kJoin = 7,
    kWhere = 8,
    kGroup = 9,
    kHaving = 10,
    kOrder = 11,
};

// The options row's flag bits. In a union query kDistinct makes it a UNION rather than a
// UNION ALL.
constexpr int kAllColumns = 1;
constexpr int kDistinct = 2;
constexpr int kDistinctRow = 8;
constexpr int kTop = 16;
constexpr int kPercent = 32;

// A crosstab marks its columns and groups: the pivot, the row headings; the remaining column
// is the TRANSFORM value.
constexpr int kPivot = 1;
constexpr int kRowHeading = 2;

constexpr const char* kLineEnd = "\r\n";

struct TypeInfo {
    QueryType type;
    std::string_view name;
    bool readsRows;
};

constexpr TypeInfo kTypes[] = {
    {QueryType::Select, "Select", true},
    {QueryType::MakeTable, "MakeTable", false},
    {QueryType::Append, "Append", false},
    {QueryType::Update, "Update", false},
    {QueryType::Delete, "Delete", false},
    {QueryType::Crosstab, "Crosstab", true},
    {QueryType::DataDefinition, "DataDefinition", false},
    {QueryType::PassThrough, "PassThrough", false},
    {QueryType::Union, "Union", true},
};

const TypeInfo* infoOf(QueryType type) {
    const auto* it = std::find_if(std::begin(kTypes), std::end(kTypes),
                                  [&](const TypeInfo& i) { return i.type == type; });
    return it == std::end(kTypes) ? nullptr : it;
}

// The parameter types of a PARAMETERS clause by the DAO data type in the row's flag.
struct ParameterType {
    int flag;
    std::string_view name;
};

constexpr ParameterType kParameterTypes[] = {
    {1, "Bit"},         {2, "Byte"},       {3, "Short"},    {4, "Long"},    {5, "Currency"},
    {6, "IEEESingle"},  {7, "IEEEDouble"}, {8, "DateTime"}, {9, "Binary"},  {10, "Text ( 255 )"},
    {11, "LongBinary"}, {12, "Memo"},      {15, "Guid"},    {16, "BigInt"}, {17, "VarBinary"},
    {18, "Char"},       {19, "Numeric"},   {20, "Decimal"}, {21, "Float"},  {22, "Time"},
    {23, "TimeStamp"},
};

std::string_view parameterType(int flag) {
    const auto* it = std::find_if(std::begin(kParameterTypes), std::end(kParameterTypes),
                                  [&](const ParameterType& p) { return p.flag == flag; });
    return it == std::end(kParameterTypes) ? "Value" : it->name;
}

constexpr std::string_view kJoinKinds[] = {" INNER JOIN ", " LEFT JOIN ", " RIGHT JOIN "};

std::string joined(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) out += (i ? std::string(separator) : "") + items[i];
    return out;
}

// A name as Access writes it: bare when it is a plain word, else in brackets.
std::string nameText(std::string_view name) {
    const bool plain = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0])) &&
                       std::all_of(name.begin(), name.end(), [](char c) {
                           const auto u = static_cast<unsigned char>(c);
                           return std::isalnum(u) || c == '_' || u >= 0x80;
                       });
    return plain ? std::string(name) : "[" + std::string(name) + "]";
}

class Design {
  public:
    explicit Design(const std::vector<QueryRow>& rows) : rows_(rows) {}

    std::vector<const QueryRow*> all(int attribute) const {
        std::vector<const QueryRow*> out;
        for (const auto& row : rows_)
            if (row.attribute == attribute) out.push_back(&row);
        return out;
    }
    const QueryRow* first(int attribute) const {
        const auto rows = all(attribute);
        return rows.empty() ? nullptr : rows.front();
    }
    int options() const {
        const QueryRow* row = first(kOptions);
        return row ? row->flag : 0;
    }
    QueryType type() const {
        const QueryRow* row = first(kType);
        return static_cast<QueryType>(row ? row->flag : 1);
    }

    // The expressions of the rows of one attribute that `keep` accepts.
    std::vector<std::string> expressions(int attribute, bool (*keep)(const QueryRow&)) const {
        std::vector<std::string> out;
        for (const QueryRow* row : all(attribute))
            if (keep(*row)) out.push_back(row->expression);
        return out;
    }

    // The output columns `keep` accepts, each with " AS alias" where the row names one.
    std::vector<std::string> columns(bool (*keep)(const QueryRow&)) const {
        std::vector<std::string> out;
        for (const QueryRow* row : all(kColumn)) {
            if (!keep(*row)) continue;
            out.push_back(row->expression +
                          (row->name1.empty() ? "" : " AS " + nameText(row->name1)));
        }
        return out;
    }

    std::string from() const;
    std::string parameters() const;
    std::vector<std::string> orderBy() const {
        std::vector<std::string> out;
        for (const QueryRow* row : all(kOrder)) {
            const bool descending = row->name1 == "D" || row->name1 == "d";
            out.push_back(row->expression + (descending ? " DESC" : ""));
        }
        return out;
    }

  private:
    const std::vector<QueryRow>& rows_;
};

// The FROM list: tables in the file's order, joined ones nested the way Access nests them
// ("(A INNER JOIN B ON …) LEFT JOIN C ON …"); several join rows between the same two tables
// are one join on all their conditions.
std::string Design::from() const {
    struct Item {
        std::string sql;
        std::vector<std::string> keys;  // the aliases (or names) of its tables
        bool join = false;
    };
    std::vector<Item> items;
    for (const QueryRow* row : all(kTable)) {
        const std::string key = row->name2.empty() ? row->name1 : row->name2;
        items.push_back(
            {nameText(row->name1) + (row->name2.empty() ? "" : " AS " + nameText(row->name2)),
             {key}});
    }
    struct Join {
        const QueryRow* row;
        std::vector<std::string> conditions;
    };
    std::vector<Join> joins;
    for (const QueryRow* row : all(kJoin)) {
        auto same = std::find_if(joins.begin(), joins.end(), [&](const Join& j) {
            return j.row->name1 == row->name1 && j.row->name2 == row->name2 &&
                   j.row->flag == row->flag;
        });
        if (same == joins.end())
            joins.push_back({row, {row->expression}});
        else
            same->conditions.push_back(row->expression);
    }
    auto itemOf = [&](const std::string& key) {
        auto it = std::find_if(items.begin(), items.end(), [&](const Item& item) {
            return std::find(item.keys.begin(), item.keys.end(), key) != item.keys.end();
        });
        if (it == items.end()) it = items.insert(items.end(), {nameText(key), {key}});
        return static_cast<size_t>(it - items.begin());
    };
    auto operand = [](const Item& item) { return item.join ? "(" + item.sql + ")" : item.sql; };
    for (const Join& j : joins) {
        const size_t left = itemOf(j.row->name1);
        const size_t right = itemOf(j.row->name2);
        if (left == right) continue;
        const std::string condition = j.conditions.size() == 1
                                          ? j.conditions[0]
                                          : "(" + joined(j.conditions, ") AND (") + ")";
        const auto kind = static_cast<size_t>(std::clamp(j.row->flag, 1, 3) - 1);
        Item merged{operand(items[left]) + std::string(kJoinKinds[kind]) + operand(items[right]) +
                        " ON " + condition,
                    items[left].keys, true};
        merged.keys.insert(merged.keys.end(), items[right].keys.begin(), items[right].keys.end());
        items[left] = std::move(merged);
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(right));
    }
    std::vector<std::string> texts;
    for (const auto& item : items) texts.push_back(item.sql);
    // Tables of another database: its path, and for an ODBC source the connect string.
    const QueryRow* remote = first(kRemote);
    if (!remote || texts.empty()) return joined(texts, ", ");
    return joined(texts, ", ") + " IN '" + remote->name1 + "'" +
           (remote->expression.empty() ? "" : " [" + remote->expression + "]");
}

std::string Design::parameters() const {
    std::vector<std::string> declared;
    for (const QueryRow* row : all(kParameter))
        declared.push_back("[" + row->name1 + "] " + std::string(parameterType(row->flag)));
    return declared.empty() ? "" : "PARAMETERS " + joined(declared, ", ") + ";";
}

bool any(const QueryRow&) {
    return true;
}
bool rowHeading(const QueryRow& row) {
    return (row.flag & kRowHeading) != 0;
}
bool notPivot(const QueryRow& row) {
    return (row.flag & kPivot) == 0;
}
bool pivot(const QueryRow& row) {
    return (row.flag & kPivot) != 0;
}
bool transformValue(const QueryRow& row) {
    return (row.flag & (kPivot | kRowHeading)) == 0;
}

// Lines of a statement, each clause added only when it has content.
class Lines {
  public:
    void add(std::string line) { lines_.push_back(std::move(line)); }
    void clause(std::string_view word, const std::vector<std::string>& items,
                std::string_view separator = ", ") {
        if (!items.empty()) add(std::string(word) + joined(items, separator));
    }
    std::string text() const { return joined(lines_, kLineEnd) + ";"; }

  private:
    std::vector<std::string> lines_;
};

std::string selectHead(const Design& d) {
    const int options = d.options();
    std::string head = "SELECT ";
    if (options & kDistinct) head += "DISTINCT ";
    if (options & kDistinctRow) head += "DISTINCTROW ";
    if (options & kTop) {
        const QueryRow* row = d.first(kOptions);
        head += "TOP " + row->name1 + ((options & kPercent) ? " PERCENT " : " ");
    }
    return head;
}

std::vector<std::string> outputColumns(const Design& d) {
    std::vector<std::string> columns = d.columns(any);
    if (d.options() & kAllColumns) columns.insert(columns.begin(), "*");
    return columns;
}

// WHERE, GROUP BY, HAVING and ORDER BY.
void addConditions(Lines& lines, const Design& d, bool (*groups)(const QueryRow&),
                   const std::vector<std::string>& order) {
    lines.clause("WHERE ", d.expressions(kWhere, any));
    lines.clause("GROUP BY ", d.expressions(kGroup, groups));
    lines.clause("HAVING ", d.expressions(kHaving, any));
    lines.clause("ORDER BY ", order);
}

void addFrom(Lines& lines, const Design& d) {
    const std::string from = d.from();
    if (!from.empty()) lines.add("FROM " + from);
}

std::string selectSql(const Design& d, const std::string& into) {
    Lines lines;
    lines.add(selectHead(d) + joined(outputColumns(d), ", ") + into);
    addFrom(lines, d);
    addConditions(lines, d, any, d.orderBy());
    return lines.text();
}

std::string appendSql(const Design& d) {
    std::vector<std::string> targets;
    for (const QueryRow* row : d.all(kColumn)) targets.push_back(row->name2);
    Lines lines;
    const QueryRow* type = d.first(kType);
    lines.add("INSERT INTO " + nameText(type->name1) +
              (targets.empty() ? "" : " (" + joined(targets, ", ") + ")"));
    lines.add(selectHead(d) + joined(outputColumns(d), ", "));
    addFrom(lines, d);
    addConditions(lines, d, any, d.orderBy());
    return lines.text();
}

std::string updateSql(const Design& d) {
    std::vector<std::string> sets;
    for (const QueryRow* row : d.all(kColumn)) sets.push_back(row->name2 + " = " + row->expression);
    Lines lines;
    lines.add("UPDATE " + d.from());
    lines.clause("SET ", sets);
    lines.clause("WHERE ", d.expressions(kWhere, any));
    return lines.text();
}

std::string deleteSql(const Design& d) {
    Lines lines;
    lines.add("DELETE " + joined(outputColumns(d), ", "));
    addFrom(lines, d);
    lines.clause("WHERE ", d.expressions(kWhere, any));
    return lines.text();
}

std::string crosstabSql(const Design& d) {
    Lines lines;
    lines.clause("TRANSFORM ", d.columns(transformValue));
    lines.add(selectHead(d) + joined(d.columns(rowHeading), ", "));
    addFrom(lines, d);
    addConditions(lines, d, notPivot, d.orderBy());
    lines.clause("PIVOT ", d.expressions(kColumn, pivot));
    return lines.text();
}

// The parts are whole selects in the table rows' expressions.
std::string unionSql(const Design& d) {
    const std::string_view glue = (d.options() & kDistinct) ? "UNION " : "UNION ALL ";
    Lines lines;
    const auto parts = d.expressions(kTable, any);
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        const size_t end = part.find_last_not_of(" \r\n");
        lines.add((i ? std::string(glue) : "") +
                  part.substr(0, end == std::string::npos ? 0 : end + 1));
    }
    lines.clause("ORDER BY ", d.orderBy());
    return lines.text();
}

// Data-definition and pass-through queries keep their statement as written.
std::string storedSql(const Design& d) {
    const QueryRow* type = d.first(kType);
    return type ? type->expression : std::string();
}

std::string sqlOf(const Design& d) {
    switch (d.type()) {
        case QueryType::Select:
            return selectSql(d, "");
        case QueryType::MakeTable:
            return selectSql(d, " INTO " + nameText(d.first(kType)->name1));
        case QueryType::Append:
            return appendSql(d);
        case QueryType::Update:
            return updateSql(d);
        case QueryType::Delete:
            return deleteSql(d);
        case QueryType::Crosstab:
            return crosstabSql(d);
        case QueryType::Union:
            return unionSql(d);
        case QueryType::DataDefinition:
        case QueryType::PassThrough:
            return storedSql(d);
    }
    return storedSql(d);
}

// "Sum(x)" → {"Sum", "x"}: an aggregate call that is the whole expression.
std::optional<std::pair<std::string, std::string>> splitCall(std::string_view text) {
    const size_t open = text.find('(');
    if (open == std::string_view::npos || open == 0 || text.back() != ')') return std::nullopt;
    int depth = 0;
    char quote = 0;
    for (size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'' || c == '[') {
            quote = c == '[' ? ']' : c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0 && i + 1 != text.size()) {
            return std::nullopt;
        }
    }
    return std::pair{std::string(text.substr(0, open)),
                     std::string(text.substr(open + 1, text.size() - open - 2))};
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The TRANSFORM aggregate over the rows of one pivot value. Count of no rows is Null in a
// crosstab cell, as every other aggregate of no rows is.
std::string crosstabCell(const std::string& function, const std::string& argument,
                         const std::string& pivotExpression, const std::string& value) {
    const std::string condition = value == "Null" ? "(" + pivotExpression + ") Is Null"
                                                  : "(" + pivotExpression + ") = " + value;
    const std::string counted = argument == "*" ? "1" : argument;
    const std::string cell = function + "(IIf(" + condition + ", " + counted + ", Null))";
    if (!equalsNoCase(function, "Count")) return cell;
    return "IIf(Count(IIf(" + condition + ", 1, Null)) = 0, Null, " + cell + ")";
}

std::string caption(std::string text) {
    std::replace(text.begin(), text.end(), ']', ')');
    return "[" + text + "]";
}

}  // namespace

std::string_view typeName(QueryType type) {
    const TypeInfo* info = infoOf(type);
    return info ? info->name : "Unknown";
}

bool readsRows(QueryType type) {
    const TypeInfo* info = infoOf(type);
    return info && info->readsRows;
}

SavedQuery rebuildQuery(std::string name, const std::vector<QueryRow>& rows) {
    const Design design(rows);
    std::string sql = sqlOf(design);
    const std::string parameters = design.parameters();
    if (!parameters.empty()) sql = parameters + kLineEnd + sql;
    return {std::move(name), design.type(), std::move(sql), {}, rows};
}

std::string crosstabAsSelect(const std::vector<QueryRow>& rows,
                             const std::vector<std::string>& pivotValues,
                             const std::vector<std::string>& captions) {
    const Design d(rows);
    const auto transform = d.expressions(kColumn, transformValue);
    const auto pivots = d.expressions(kColumn, pivot);
    const auto call = transform.size() == 1 ? splitCall(transform[0]) : std::nullopt;
    if (!call || pivots.size() != 1) return {};
    std::vector<std::string> columns = d.columns(rowHeading);
    for (size_t i = 0; i < pivotValues.size(); ++i)
        columns.push_back(crosstabCell(call->first, call->second, pivots[0], pivotValues[i]) +
                          " AS " + caption(captions[i]));
    Lines lines;
    lines.add(selectHead(d) + joined(columns, ", "));
    addFrom(lines, d);
    // Jet lists a crosstab's rows in the order of their headings.
    const auto order = d.orderBy();
    addConditions(lines, d, notPivot, order.empty() ? d.expressions(kGroup, notPivot) : order);
    return lines.text();
}

std::string crosstabPivotValues(const std::vector<QueryRow>& rows) {
    const Design d(rows);
    const auto pivots = d.expressions(kColumn, pivot);
    if (pivots.size() != 1) return {};
    Lines lines;
    lines.add("SELECT DISTINCT " + pivots[0] + " AS tv_pivot");
    addFrom(lines, d);
    lines.clause("WHERE ", d.expressions(kWhere, any));
    lines.add("ORDER BY " + pivots[0]);
    return lines.text();
}

}  // namespace tv::driver::mdb
