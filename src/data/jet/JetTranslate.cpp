// Jet SQL → SQLite SQL. A statement is walked clause by clause; every expression in it is parsed
// with VB's operator precedence and written back fully parenthesised, so SQLite's own
// precedence never matters. Operators whose meaning differs from SQLite's become application
// functions (JetFunctions.h).

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include "data/jet/JetFunctions.h"
#include "data/jet/JetLexer.h"
#include "data/jet/JetSql.h"
#include "data/jet/JetText.h"
#include "runtime/Variant.h"
#include "runtime/VbError.h"

namespace tv::jet {

namespace {

using Kind = Token::Kind;

// An expression written as SQLite SQL. A boolean one is an SQLite truth value (1 or 0); where a
// value is needed it is negated, since Jet's True is -1.
struct Expr {
    std::string sql;
    bool boolean = false;
    bool column = false;                   // a bare column reference
    std::optional<std::string> text = {};  // the text of a '…' literal
    FieldHint hint = {};
};

// The column a bare reference names: "h.[OPDate]" → "OPDate".
std::string_view columnName(std::string_view reference) {
    const size_t dot = reference.rfind('.');
    std::string_view name = dot == std::string_view::npos ? reference : reference.substr(dot + 1);
    if (name.size() >= 2 && name.front() == '[') name = name.substr(1, name.size() - 2);
    return name;
}

constexpr int32_t kDataTypeMismatch = -2147217913;

// A blank after the minus: "-" followed by a negative number must not read as "--", SQLite's
// comment.
std::string negated(const std::string& sql) {
    return "(- " + sql + ")";
}

std::string asValue(const Expr& e) {
    return e.boolean ? negated(e.sql) : e.sql;
}
const std::string& asCondition(const Expr& e) {
    return e.sql;
}

// Whether NOCASE, which folds ASCII letters only, compares this text as Jet does: no letter in
// it has a case beyond ASCII.
bool foldsLikeAscii(std::string_view text) {
    for (const char32_t c : decodeUtf8(text)) {
        if (c >= 0x80 && (toLowerChar(c) != c || toUpperChar(c) != c)) return false;
    }
    return true;
}

// Jet compares text without regard to case, beyond ASCII too (JETTEXT, registered on each
// connection). A column compared with a text that NOCASE folds right is told NOCASE, the
// collation of the store's text columns, so that their indexes serve; a column compared with
// another column or an expression keeps its own collation, for the same reason, unless it is a
// text column that tells case apart. Anything else takes JETTEXT.
std::string collation(const std::vector<const Expr*>& sides, const Schema& schema) {
    const std::string jet = " COLLATE " + std::string(kTextCollation);
    bool column = false;
    bool text = false;
    bool caseSensitive = false;
    for (const Expr* e : sides) {
        if (e->text && !foldsLikeAscii(*e->text)) return jet;
        column = column || e->column;
        text = text || e->text;
        caseSensitive = caseSensitive || (e->column && schema.isCaseSensitiveText(e->sql));
    }
    if (!column) return jet;
    if (text) return " COLLATE NOCASE";
    return caseSensitive ? jet : "";
}

constexpr std::string_view kMonthNames[] = {"january",   "february", "march",    "april",
                                            "may",       "june",     "july",     "august",
                                            "september", "october",  "november", "december"};

// 1-12 for an English month name or its first three letters ("Sept" too), else 0.
int monthNumber(std::string_view word) {
    for (size_t m = 0; m < std::size(kMonthNames); ++m) {
        const std::string_view name = kMonthNames[m];
        const bool abbreviation = word.size() >= 3 && word.size() <= name.size();
        if (abbreviation && equalsNoCase(name.substr(0, word.size()), word))
            return static_cast<int>(m) + 1;
    }
    return 0;
}

// #5-Mar-2024#, #March 5, 2024 13:05#: the month name gives the month, the two numbers the day
// and the year (the one above 31, or else the second, is the year); the time follows. Returned
// in month/day/year order; a text without a month name comes back unchanged.
std::string withMonthNumber(std::string_view text) {
    std::vector<std::string_view> parts;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find_first_of(" ,-/", at), text.size());
        if (end > at) parts.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    int month = 0;
    std::vector<std::string_view> numbers;
    std::string rest;
    for (const std::string_view part : parts) {
        const bool digits = part.find_first_not_of("0123456789") == std::string_view::npos;
        if (month == 0 && monthNumber(part) != 0) {
            month = monthNumber(part);
        } else if (digits && numbers.size() < 2 && rest.empty()) {
            numbers.push_back(part);
        } else {
            rest += " " + std::string(part);
        }
    }
    if (month == 0 || numbers.size() != 2) return std::string(text);
    const bool yearFirst = numbers[0].size() > 2 || std::stoi(std::string(numbers[0])) > 31;
    const std::string_view day = numbers[yearFirst ? 1 : 0];
    const std::string_view year = numbers[yearFirst ? 0 : 1];
    return std::to_string(month) + "/" + std::string(day) + "/" + std::string(year) + rest;
}

std::string quoted(std::string_view text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
    return out;
}

std::string call(std::string_view name, const std::vector<std::string>& args) {
    return std::string(name) + "(" + joined(args) + ")";
}

// What the statement's words make of the expressions that follow them.
enum class Clause { List, Condition, Assignments, Tables };

struct ClauseWord {
    std::string_view word;
    Clause clause;
};

constexpr ClauseWord kClauseWords[] = {
    {"SELECT", Clause::List},   {"FROM", Clause::Tables},     {"WHERE", Clause::Condition},
    {"GROUP", Clause::List},    {"ORDER", Clause::List},      {"HAVING", Clause::Condition},
    {"INSERT", Clause::Tables}, {"INTO", Clause::Tables},     {"UPDATE", Clause::Tables},
    {"DELETE", Clause::Tables}, {"SET", Clause::Assignments}, {"VALUES", Clause::List},
    {"ON", Clause::Condition},  {"INNER", Clause::Tables},    {"LEFT", Clause::Tables},
    {"RIGHT", Clause::Tables},  {"OUTER", Clause::Tables},    {"FULL", Clause::Tables},
    {"CROSS", Clause::Tables},  {"JOIN", Clause::Tables},     {"UNION", Clause::List},
};

// Words that belong to the statement and so end an expression.
constexpr std::string_view kStatementWords[] = {"BY",  "AS",      "ASC",         "DESC",    "ALL",
                                                "TOP", "PERCENT", "DISTINCTROW", "DISTINCT"};

constexpr std::string_view kTranslated[] = {"SELECT", "INSERT", "UPDATE", "DELETE", "TRANSFORM"};

// Binary operators by VB's precedence, lowest level first. Not (level 6) and the comparisons
// (7) are parsed apart, as are unary minus and ^ (13).
enum class Render { Helper, Infix, Logical };

struct Operator {
    Kind kind;
    std::string_view token;
    int level;
    Render render;
    std::string_view sql;
};

constexpr int kNotLevel = 6;
constexpr int kComparisonLevel = 7;
constexpr int kUnaryLevel = 13;

constexpr Operator kOperators[] = {
    {Kind::Word, "IMP", 1, Render::Helper, op::kImp},
    {Kind::Word, "EQV", 2, Render::Helper, op::kEqv},
    {Kind::Word, "XOR", 3, Render::Helper, op::kXor},
    {Kind::Word, "OR", 4, Render::Logical, "OR"},
    {Kind::Word, "AND", 5, Render::Logical, "AND"},
    {Kind::Symbol, "&", 8, Render::Helper, op::kConcat},
    {Kind::Symbol, "+", 9, Render::Helper, op::kAdd},
    {Kind::Symbol, "-", 9, Render::Helper, op::kSub},
    {Kind::Word, "MOD", 10, Render::Helper, op::kMod},
    {Kind::Symbol, "\\", 11, Render::Helper, op::kIntDiv},
    {Kind::Symbol, "*", 12, Render::Infix, "*"},
    {Kind::Symbol, "/", 12, Render::Helper, op::kDiv},
};

constexpr std::string_view kComparisons[] = {"=", "<>", "<", ">", "<=", ">="};

// Functions SQLite has itself, aggregates registered beside the scalar functions, and functions
// that become SQLite expressions.
enum class Native { Aggregate, IIf, IsNull, Switch };

struct NativeFunction {
    std::string_view name;
    Native kind;
    size_t arguments;  // Switch: pairs, so any even number
    std::string_view sqlName = {};
};

constexpr NativeFunction kNativeFunctions[] = {
    {"Sum", Native::Aggregate, 1, "sum"},
    {"Count", Native::Aggregate, 1, "count"},
    {"Avg", Native::Aggregate, 1, "avg"},
    {"Min", Native::Aggregate, 1, "min"},
    {"Max", Native::Aggregate, 1, "max"},
    {"First", Native::Aggregate, 1, aggregate::kFirst},
    {"Last", Native::Aggregate, 1, aggregate::kLast},
    {"StDev", Native::Aggregate, 1, aggregate::kStDev},
    {"StDevP", Native::Aggregate, 1, aggregate::kStDevP},
    {"Var", Native::Aggregate, 1, aggregate::kVar},
    {"VarP", Native::Aggregate, 1, aggregate::kVarP},
    {"IIf", Native::IIf, 3},
    {"IsNull", Native::IsNull, 1},
    {"Switch", Native::Switch, 0},
};

bool argumentsFit(const NativeFunction& f, size_t count) {
    return f.kind == Native::Switch ? count >= 2 && count % 2 == 0 : count == f.arguments;
}

template <class Range, class Pred>
auto findIn(const Range& range, Pred pred) -> decltype(&*std::begin(range)) {
    const auto it = std::find_if(std::begin(range), std::end(range), pred);
    return it == std::end(range) ? nullptr : &*it;
}

const ClauseWord* clauseWord(const Token& t) {
    return findIn(kClauseWords, [&](const ClauseWord& c) { return t.isWord(c.word); });
}

bool isStatementWord(const Token& t) {
    return clauseWord(t) || findIn(kStatementWords, [&](auto w) { return t.isWord(w); });
}

bool isOperatorWord(const Token& t) {
    constexpr std::string_view kWords[] = {"NOT", "LIKE", "IS", "IN", "BETWEEN"};
    return findIn(kOperators, [&](const Operator& o) { return t.is(o.kind, o.token); }) ||
           findIn(kWords, [&](auto w) { return t.isWord(w); });
}

// SQL text with a blank between pieces, none before a comma.
class Output {
  public:
    void add(std::string_view piece) {
        if (!text_.empty() && piece != ",") text_ += ' ';
        text_ += piece;
    }
    size_t size() const { return text_.size(); }
    std::string& text() { return text_; }

  private:
    std::string text_;
};

class Translator {
  public:
    Translator(std::string_view sql, const Schema& schema)
        : sql_(sql), tokens_(tokenize(sql)), schema_(schema) {}

    const std::vector<FieldHint>& hints() const { return hints_; }

    std::string run() {
        std::string out = special();
        if (peek().isSymbol(";")) advance();
        if (peek().kind != Kind::End) syntaxError("Characters found after end of SQL statement.");
        return out;
    }

  private:
    // The statement forms SQLite writes differently; everything else is walked clause by
    // clause.
    std::string special() {
        if (peek().isWord("TRANSFORM")) return crosstab();
        if (peek().isWord("UPDATE") && joinBeforeSet()) return joinedUpdate();
        if (peek().isWord("DELETE") && peek(2).isSymbol(".") && peek(3).isSymbol("*"))
            return deleteOf();
        std::string out = statement(Clause::List, false);
        if (selectInto_) return "CREATE TABLE " + *selectInto_ + " AS " + out;
        return out;
    }

    // ---- DELETE t.* FROM t [INNER JOIN …] [WHERE …] ----

    // The rows of the named table that the rest of the statement selects.
    std::string deleteOf() {
        advance();
        const std::string target = advance().text;
        pos_ += 2;  // .*
        if (!peek().isWord("FROM")) fail();
        const std::string table = tableOfAlias(target);
        const std::string rest = statement(Clause::List, false);
        return "DELETE FROM " + table + " WHERE rowid IN (SELECT " + target + ".rowid " + rest +
               ")";
    }

    // The table a name in the FROM clause stands for: itself, or the table it is the alias of.
    std::string tableOfAlias(const std::string& name) const {
        for (size_t i = pos_ + 1; tokens_[i].kind != Kind::End; ++i) {
            const Token& t = tokens_[i];
            const bool isName = t.kind == Kind::Word || t.kind == Kind::Bracketed;
            if (!isName || !equalsNoCase(t.text, name) || tokens_[i - 1].isSymbol(".") ||
                tokens_[i + 1].isSymbol("."))
                continue;
            const Token& before = tokens_[i - 1];
            if (before.isWord("AS")) return tokens_[i - 2].text;
            if ((before.kind == Kind::Word || before.kind == Kind::Bracketed) &&
                !isStatementWord(before))
                return before.text;
            return t.text;
        }
        return name;
    }

    // ---- UPDATE a INNER JOIN b ON … SET … [WHERE …] ----

    bool joinBeforeSet() const {
        for (size_t i = pos_; tokens_[i].kind != Kind::End && !tokens_[i].isWord("SET"); ++i) {
            if (tokens_[i].isWord("JOIN")) return true;
        }
        return false;
    }

    struct JoinedTable {
        std::string table;
        std::string alias;  // the table's own name when it has none
        bool names(std::string_view qualifier) const { return equalsNoCase(qualifier, alias); }
        std::string sql() const { return table == alias ? table : table + " AS " + alias; }
    };

    JoinedTable joinedTable() {
        JoinedTable t;
        t.table = qualifiedName();
        t.alias = t.table;
        if (accept(Kind::Word, "AS") ||
            (peek().kind == Kind::Word && !isStatementWord(peek()) && !isOperatorWord(peek())))
            t.alias = advance().text;
        if (peek().kind == Kind::Bracketed) t.alias = advance().text;
        return t;
    }

    // SQLite updates one table, from the others: the table whose columns the SET list names.
    std::string joinedUpdate() {
        advance();
        const JoinedTable left = joinedTable();
        accept(Kind::Word, "INNER");
        expectWord("JOIN");
        const JoinedTable right = joinedTable();
        expectWord("ON");
        const std::string on = asCondition(expression());
        expectWord("SET");
        std::vector<std::pair<std::string, std::string>> sets;  // qualifier, assignment
        do {
            const std::string target = qualifiedName();
            const size_t dot = target.rfind('.');
            expect(Kind::Symbol, "=");
            const std::string column(columnName(target));
            sets.emplace_back(
                dot == std::string::npos ? "" : target.substr(0, dot),
                "[" + column + "] = " + dateWrite(schema_.isDateColumn(column), expression()));
        } while (accept(Kind::Symbol, ","));
        std::string where = on;
        if (accept(Kind::Word, "WHERE"))
            where = "(" + on + " AND " + asCondition(expression()) + ")";
        const bool rightUpdated = !sets.front().first.empty() && right.names(sets.front().first);
        const JoinedTable& updated = rightUpdated ? right : left;
        const JoinedTable& other = rightUpdated ? left : right;
        std::vector<std::string> assignments;
        for (const auto& [qualifier, assignment] : sets) {
            if (!qualifier.empty() && !updated.names(qualifier))
                syntaxError("Operation must use an updateable query.");
            assignments.push_back(assignment);
        }
        return "UPDATE " + updated.sql() + " SET " + joined(assignments) + " FROM " + other.sql() +
               " WHERE " + where;
    }

    // ---- TRANSFORM aggregate SELECT … PIVOT expression [IN (values)] ----

    // The select with one column per pivot value: the aggregate over the rows whose pivot
    // expression has that value. Without IN the values are the ones the rows hold, in order.
    std::string crosstab() {
        advance();
        const Token& aggregateName = peek();
        const NativeFunction* aggregate = findIn(kNativeFunctions, [&](const NativeFunction& f) {
            return f.kind == Native::Aggregate && aggregateName.isWord(f.name);
        });
        if (!aggregate || !peek(1).isSymbol("(")) fail();
        pos_ += 2;
        const Expr argument = expression();
        expect(Kind::Symbol, ")");
        if (!peek().isWord("SELECT")) fail();
        stopWord_ = "PIVOT";
        std::string select = statement(Clause::List, false);
        stopWord_ = {};
        const size_t fromAt = std::min(fromAt_, select.size());
        expectWord("PIVOT");
        const Expr pivot = operand();
        std::vector<PivotValue> values;
        if (accept(Kind::Word, "IN")) {
            expect(Kind::Symbol, "(");
            do {
                const Token& at = peek();
                const Expr value = expression();
                const std::string written(sql_.substr(at.begin, peek().begin - at.begin));
                values.push_back({asValue(value), value.text ? *value.text : trimmed(written)});
            } while (accept(Kind::Symbol, ","));
            expect(Kind::Symbol, ")");
        } else {
            values = pivotValues(asValue(pivot), select.substr(fromAt));
        }
        std::string columns;
        for (const PivotValue& v : values) {
            const std::string match = v.literal == "NULL"
                                          ? asValue(pivot) + " IS NULL"
                                          : asValue(pivot) + " = " + v.literal + " COLLATE " +
                                                std::string(kTextCollation);
            const std::string picked = argument.sql == "*" ? "1" : asValue(argument);
            hints_.push_back({std::string(aggregate->name), argument.column ? argument.sql : ""});
            columns +=
                ", " +
                call(aggregate->sqlName, {"CASE WHEN " + match + " THEN " + picked + " END"}) +
                " AS " + bracketed(v.name);
        }
        return select.substr(0, fromAt) + columns + select.substr(fromAt);
    }

    struct PivotValue {
        std::string literal;  // as SQL
        std::string name;     // the column's name
    };

    // The distinct values of the pivot expression over the crosstab's rows (the FROM and WHERE
    // part of its select), as the database holds them.
    std::vector<PivotValue> pivotValues(const std::string& pivot, const std::string& fromPart) {
        if (!schema_.query) fail();
        size_t group = 0;
        while (group < fromPart.size() && !equalsNoCase(fromPart.substr(group, 10), " GROUP BY "))
            ++group;
        const std::string source = fromPart.substr(0, group);
        const auto rows =
            schema_.query("SELECT quote(" + pivot + "), " + pivot + " " + source + " GROUP BY " +
                          pivot + " COLLATE " + std::string(kTextCollation) + " ORDER BY " + pivot +
                          " COLLATE " + std::string(kTextCollation));
        std::vector<PivotValue> values;
        for (size_t i = 0; i + 1 < rows.size(); i += 2)
            values.push_back(
                {rows[i], rows[i + 1].empty() && rows[i] == "NULL" ? "<>" : rows[i + 1]});
        return values;
    }

    static std::string trimmed(const std::string& text) {
        const size_t end = text.find_last_not_of(" \t\r\n");
        return end == std::string::npos ? text : text.substr(0, end + 1);
    }

    static std::string bracketed(const std::string& name) {
        std::string out = "[";
        for (const char c : name) out += c == ']' ? ')' : c;
        return out + "]";
    }

    const Token& peek(size_t ahead = 0) const {
        return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)];
    }
    const Token& advance() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }
    bool accept(Kind kind, std::string_view text) {
        if (!peek().is(kind, text)) return false;
        advance();
        return true;
    }
    void expect(Kind kind, std::string_view text) {
        if (!accept(kind, text)) fail();
    }

    [[noreturn]] void fail() const {
        const size_t end = std::max(peek().end, exprStart_);
        syntaxError(
            quoting("Syntax error in query expression", sql_.substr(exprStart_, end - exprStart_)));
    }

    // ---- statements ----

    struct Top {
        std::string count;
        bool percent = false;
        size_t selectAt = 0;  // where the SELECT starts in the output
    };

    // The select being written (one member of a UNION), with where its FROM and ORDER BY start
    // in the output.
    struct Select {
        std::optional<Top> top;
        bool compound = false;  // a member of a UNION: an ORDER BY after it sorts the union
        size_t fromAt = std::string::npos;
        size_t orderAt = std::string::npos;
    };

    // Walks clauses until the end, or until the ")" that closes a nested statement or group.
    std::string statement(Clause clause, bool nested) {
        ++depth_;
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{depth_};
        Output out;
        Select select;
        bool afterItem = false;  // an item just ended, with no comma or keyword since
        size_t itemStart = 0;
        for (;;) {
            const Token& t = peek();
            if (t.kind == Kind::End || t.isSymbol(";") || (nested && t.isSymbol(")"))) break;
            if (!nested && !stopWord_.empty() && t.isWord(stopWord_)) break;
            if (!afterItem) itemStart = t.begin;
            exprStart_ = itemStart;
            if (t.isSymbol(",")) {
                out.add(advance().text);
                afterItem = false;
            } else if (isStatementWord(t) && !(peek(1).isSymbol("(") && findJetFunction(t.text))) {
                clause = statementWord(out, clause, select);
                afterItem = false;
            } else {
                // Two expressions in a row are an alias in a list, an error in a condition.
                if (afterItem && clause == Clause::Condition) missingOperator(itemStart, t.end);
                clauseItem(out, clause);
                afterItem = true;
            }
        }
        if (select.top) finishTop(out.text(), select);
        if (!nested) fromAt_ = select.fromAt;
        return std::move(out.text());
    }

    [[noreturn]] void missingOperator(size_t begin, size_t end) const {
        syntaxError(quoting("Syntax error (missing operator) in query expression",
                            sql_.substr(begin, end - begin)));
    }

    Clause statementWord(Output& out, Clause clause, Select& select) {
        const Token& t = advance();
        lastWord_ = t.text;
        if (t.isWord("INTO") && selectList_) {  // SELECT … INTO t FROM …
            selectInto_ = qualifiedName();
            selectList_ = false;
            return Clause::Tables;
        }
        if (clauseWord(t)) {
            sortList_ = t.isWord("GROUP") || t.isWord("ORDER");
            selectList_ = t.isWord("SELECT");
        }
        if (t.isWord("AS")) {
            out.add(t.text);
            out.add(name());
            return clause;
        }
        if (t.isWord("UNION")) {
            afterUnion_ = afterUnion_ || depth_ == 1;
            select.compound = true;
            if (select.top) finishTop(out.text(), select);
            select = Select{};
            select.compound = true;
        }
        if (t.isWord("FROM") && select.fromAt == std::string::npos) select.fromAt = out.size();
        if (t.isWord("ORDER")) select.orderAt = out.size();
        if (const ClauseWord* c = clauseWord(t)) {
            out.add(t.text);
            if (t.isWord("SELECT")) {
                distinct_ = false;
                selectOptions(out, select);
            }
            if (t.isWord("DELETE")) accept(Kind::Symbol, "*");  // Jet's DELETE * FROM
            if (t.isWord("GROUP") || t.isWord("ORDER")) out.add(expectWord("BY"));
            if (t.isWord("UNION") && peek().isWord("ALL")) out.add(advance().text);
            return c->clause;
        }
        if (t.isWord("ASC") || t.isWord("DESC")) {
            out.add(t.text);
            return clause;
        }
        fail();
    }

    std::string expectWord(std::string_view word) {
        if (!peek().isWord(word)) fail();
        return advance().text;
    }

    // DISTINCT, ALL, DISTINCTROW (dropped: it only matters for joins whose output comes from
    // some of their tables, which no statement here has) and TOP n [PERCENT].
    void selectOptions(Output& out, Select& select) {
        const size_t selectAt = out.size() - std::string_view("SELECT").size();
        for (;;) {
            if (peek().isWord("DISTINCT") || peek().isWord("ALL")) {
                distinct_ = peek().isWord("DISTINCT");
                out.add(advance().text);
            } else if (accept(Kind::Word, "DISTINCTROW")) {
            } else if (accept(Kind::Word, "TOP")) {
                const Token& n = advance();
                const bool whole = n.kind == Kind::Number &&
                                   n.text.find_first_not_of("0123456789") == std::string::npos;
                if (!whole || select.top) fail();
                select.top = Top{n.text, accept(Kind::Word, "PERCENT"), selectAt};
            } else {
                return;
            }
        }
    }

    // TOP n keeps the first n rows and every row tied with the n-th on the ORDER BY values;
    // TOP n PERCENT n% of the rows, rounded up. A member of a UNION cannot carry a LIMIT in
    // SQLite, so it becomes a subquery; the ORDER BY after the last member sorts the union.
    static void finishTop(std::string& text, const Select& select) {
        const Top& top = *select.top;
        const size_t orderAt = std::min(select.orderAt, text.size());
        if (select.compound || select.orderAt == std::string::npos || top.percent) {
            const size_t memberEnd = select.compound ? orderAt : text.size();
            const std::string member = text.substr(top.selectAt, memberEnd - top.selectAt);
            std::string limited = member + limit(member, top);
            if (select.compound) limited = "SELECT * FROM (" + limited + ")";
            text = text.substr(0, top.selectAt) + limited + text.substr(memberEnd);
            return;
        }
        const size_t fromAt = std::min(select.fromAt, orderAt);
        const std::string terms = text.substr(orderAt + std::string_view(" ORDER BY").size());
        const std::string ranked = text.substr(top.selectAt, fromAt - top.selectAt) +
                                   ", rank() OVER (ORDER BY" + terms + ") AS tv_rank" +
                                   text.substr(fromAt, orderAt - fromAt);
        text += " LIMIT (SELECT count(*) FROM (" + ranked + ") WHERE tv_rank <= " + top.count + ")";
    }

    static std::string limit(const std::string& select, const Top& top) {
        if (!top.percent) return " LIMIT " + top.count;
        return " LIMIT (SELECT (count(*) * " + top.count + " + 99) / 100 FROM (" + select + "))";
    }

    void clauseItem(Output& out, Clause clause) {
        switch (clause) {
            case Clause::Tables:
                if (equalsNoCase(lastWord_, "INTO")) noteInsertTarget();
                return out.add(tableItem());
            case Clause::Assignments:
                return out.add(assignment());
            case Clause::Condition:
                return out.add(asCondition(expression()));
            case Clause::List:
                if (equalsNoCase(lastWord_, "VALUES") && peek().isSymbol("("))
                    return out.add(insertValues());
                if (sortList_) return out.add(sortKey(expression()));
                if (selectList_) return out.add(selectItem(expression()));
                return out.add(asValue(expression()));
        }
    }

    // A computed field without a name is called Expr1000, Expr1001 … as Jet calls it, not by
    // its translated text.
    std::string selectItem(const Expr& e) {
        if (depth_ == 1 && !afterUnion_)
            hints_.push_back(e.sql == "*" ? FieldHint{"*", ""} : e.hint);
        const Token& next = peek();
        const bool named = next.isWord("AS") || next.kind == Kind::Bracketed ||
                           (next.kind == Kind::Word && !isStatementWord(next));
        // DISTINCT tells texts apart as Jet compares them; a column that already does keeps
        // its own collation, its declared type and its name.
        const bool ownCollation = e.column && !schema_.isCaseSensitiveText(e.sql);
        if (ownCollation || e.sql == "*" || (e.column && !distinct_)) return asValue(e);
        const std::string value =
            distinct_ ? asValue(e) + " COLLATE " + std::string(kTextCollation) : asValue(e);
        if (named) return value;
        if (e.column) return value + " AS [" + std::string(columnName(e.sql)) + "]";
        return value + " AS [Expr" + std::to_string(exprNumber_++) + "]";
    }

    // GROUP BY and ORDER BY group and sort texts as Jet compares them. A bare column that
    // already does keeps its own collation (and so the index that may serve the order); a number
    // is a column position.
    std::string sortKey(const Expr& e) const {
        const bool position = e.sql.find_first_not_of("0123456789") == std::string::npos;
        if ((e.column && !schema_.isCaseSensitiveText(e.sql)) || position) return asValue(e);
        return asValue(e) + " COLLATE " + std::string(kTextCollation);
    }

    // INSERT INTO t [(columns)]: which of the values will go to date columns.
    void noteInsertTarget() {
        if (!peek().isSymbol("(")) {
            if (!insertTable_ && (peek().kind == Kind::Word || peek().kind == Kind::Bracketed))
                insertDates_ = schema_.tableDates(peek().text);
            insertTable_ = true;
            return;
        }
        insertDates_.clear();
        for (size_t i = pos_ + 1; tokens_[i].kind != Kind::End && !tokens_[i].isSymbol(")"); ++i) {
            if (tokens_[i].kind == Kind::Word || tokens_[i].kind == Kind::Bracketed)
                insertDates_.push_back(schema_.isDateColumn(columnName(tokens_[i].text)));
        }
    }

    // VALUES (…): a value for a date column is stored through JETDATE, which reads a text as a
    // date (or refuses it), as Jet converts what it writes to a date column.
    std::string insertValues() {
        expect(Kind::Symbol, "(");
        std::vector<std::string> values;
        do {
            values.push_back(dateWrite(
                values.size() < insertDates_.size() && insertDates_[values.size()], expression()));
        } while (accept(Kind::Symbol, ","));
        expect(Kind::Symbol, ")");
        return "(" + joined(values) + ")";
    }

    static std::string dateWrite(bool toDate, const Expr& value) {
        return toDate ? call("JETDATE", {asValue(value)}) : asValue(value);
    }

    // A table or column name, a subquery, or a parenthesised join or column list.
    std::string tableItem() {
        if (!accept(Kind::Symbol, "(")) return qualifiedName();
        const bool subquery = peek().isWord("SELECT");
        std::string inner = statement(subquery ? Clause::List : Clause::Tables, true);
        expect(Kind::Symbol, ")");
        return "(" + inner + ")";
    }

    std::string assignment() {
        std::string target = qualifiedName();
        expect(Kind::Symbol, "=");
        return target + " = " + dateWrite(schema_.isDateColumn(columnName(target)), expression());
    }

    // An alias after AS. A plain word is bracketed: Jet takes any name there, SQLite refuses
    // its own keywords (NOTHING, FILTER …).
    std::string name() {
        const Token& t = peek();
        if (t.kind != Kind::Word && t.kind != Kind::Bracketed && t.kind != Kind::Text) fail();
        advance();
        if (t.kind == Kind::Word) return "[" + t.text + "]";
        return t.kind == Kind::Text ? quoted(t.text) : t.text;
    }

    // name, [name], a.b, a.*
    std::string qualifiedName() {
        const Token& first = peek();
        if (first.kind != Kind::Word && first.kind != Kind::Bracketed) fail();
        std::string out = advance().text;
        while (accept(Kind::Symbol, ".")) {
            if (accept(Kind::Symbol, "*")) return out + ".*";
            const Token& part = peek();
            if (part.kind != Kind::Word && part.kind != Kind::Bracketed) fail();
            out += "." + advance().text;
        }
        return out;
    }

    // ---- expressions ----

    // Every way into a deeper expression passes here: nesting beyond what any real statement
    // needs is refused before the walk runs out of stack.
    class Deeper {
      public:
        explicit Deeper(int& nesting) : nesting_(nesting) {
            if (++nesting_ > kMaxNesting) {
                --nesting_;
                syntaxError("Query is too complex.");
            }
        }
        ~Deeper() { --nesting_; }
        Deeper(const Deeper&) = delete;
        Deeper& operator=(const Deeper&) = delete;

      private:
        static constexpr int kMaxNesting = 300;  // about 100 parentheses
        int& nesting_;
    };

    Expr expression() {
        const Deeper deeper(nesting_);
        return level(1);
    }

    const Operator* binaryOperator(int lvl) const {
        const Token& t = peek();
        return findIn(kOperators,
                      [&](const Operator& o) { return o.level == lvl && t.is(o.kind, o.token); });
    }

    Expr level(int lvl) {
        if (lvl == kNotLevel) return notLevel();
        if (lvl == kComparisonLevel) return comparison();
        if (lvl == kUnaryLevel) return unary();
        Expr left = level(lvl + 1);
        while (const Operator* o = binaryOperator(lvl)) {
            advance();
            left = combine(*o, left, level(lvl + 1));
        }
        return left;
    }

    static Expr combine(const Operator& o, const Expr& l, const Expr& r) {
        switch (o.render) {
            case Render::Helper:
                return {call(o.sql, {asValue(l), asValue(r)})};
            case Render::Infix:
                return {"(" + asValue(l) + " " + std::string(o.sql) + " " + asValue(r) + ")"};
            case Render::Logical:
                break;
        }
        return {"(" + asCondition(l) + " " + std::string(o.sql) + " " + asCondition(r) + ")", true};
    }

    Expr notLevel() {
        const Deeper deeper(nesting_);
        if (!accept(Kind::Word, "NOT")) return comparison();
        return {"(NOT " + asCondition(notLevel()) + ")", true};
    }

    // = <> < > <= >= Like Is In Between: one level, left to right.
    Expr comparison() {
        Expr left = level(kComparisonLevel + 1);
        for (;;) {
            const Token& t = peek();
            const bool negated =
                t.isWord("NOT") &&
                (peek(1).isWord("LIKE") || peek(1).isWord("IN") || peek(1).isWord("BETWEEN"));
            const std::string no = negated ? "NOT " : "";
            const Token& w = peek(negated ? 1 : 0);
            if (w.kind == Kind::Symbol &&
                findIn(kComparisons, [&](auto c) { return w.text == c; })) {
                advance();
                const Expr operandRight = operand();
                const Expr right = comparedWith(left, operandRight);
                left = comparedWith(operandRight, left);
                left = {"(" + asValue(left) + " " + w.text + " " + asValue(right) +
                            collation({&left, &right}, schema_) + ")",
                        true};
            } else if (w.isWord("IS")) {
                advance();
                const std::string isNot = accept(Kind::Word, "NOT") ? "NOT " : "";
                expectWord("NULL");
                left = {"(" + asValue(left) + " IS " + isNot + "NULL)", true};
            } else if (w.isWord("LIKE")) {
                pos_ += negated ? 2 : 1;
                Expr like{call(op::kLike, {asValue(left), asValue(operand())})};
                left = negated ? Expr{"(NOT " + like.sql + ")", true} : like;
            } else if (w.isWord("IN")) {
                pos_ += negated ? 2 : 1;
                left = inComparison(left, no);
            } else if (w.isWord("BETWEEN")) {
                pos_ += negated ? 2 : 1;
                const Expr low = comparedWith(left, operand());
                expectWord("AND");
                const Expr high = comparedWith(left, operand());
                left = {"(" + asValue(left) + collation({&left, &low, &high}, schema_) + " " + no +
                            "BETWEEN " + asValue(low) + " AND " + asValue(high) + ")",
                        true};
            } else {
                return left;
            }
        }
    }

    // The right-hand side of a comparison: everything that binds tighter.
    Expr operand() { return level(kComparisonLevel + 1); }

    Expr inComparison(const Expr& left, const std::string& no) {
        expect(Kind::Symbol, "(");
        std::string inner;
        std::vector<const Expr*> sides{&left};
        std::vector<Expr> items;
        if (peek().isWord("SELECT")) {
            inner = statement(Clause::List, true);
        } else {
            items.push_back(comparedWith(left, expression()));
            while (accept(Kind::Symbol, ",")) items.push_back(comparedWith(left, expression()));
            std::vector<std::string> values;
            for (const Expr& item : items) {
                values.push_back(asValue(item));
                sides.push_back(&item);
            }
            inner = joined(values);
        }
        expect(Kind::Symbol, ")");
        return {"(" + asValue(left) + collation(sides, schema_) + " " + no + "IN (" + inner + "))",
                true};
    }

    // Unary minus binds looser than ^ (-2^2 is -4) and tighter than everything else.
    Expr unary() {
        const Deeper deeper(nesting_);
        if (accept(Kind::Symbol, "-")) return {negated(asValue(unary()))};
        if (accept(Kind::Symbol, "+")) return unary();
        Expr left = primary();
        while (accept(Kind::Symbol, "^"))
            left = {call(op::kPow, {asValue(left), asValue(exponent())})};
        return left;
    }

    Expr exponent() {
        const Deeper deeper(nesting_);
        if (accept(Kind::Symbol, "-")) return {negated(asValue(exponent()))};
        if (accept(Kind::Symbol, "+")) return exponent();
        return primary();
    }

    Expr primary() {
        const Token& t = peek();
        switch (t.kind) {
            case Kind::Number:
                return {advance().text};
            case Kind::Text: {
                const std::string text = advance().text;
                return {quoted(text), false, false, text};
            }
            case Kind::DateLiteral:
                return {quoted(dateLiteral(advance()))};
            case Kind::Bracketed:
                return {qualifiedName(), false, true};
            case Kind::Symbol:
                if (t.isSymbol("(")) return parenthesised();
                if (t.isSymbol("?") || t.isSymbol("*")) return {advance().text};
                fail();
            case Kind::Word:
                return word();
            case Kind::End:
                break;
        }
        fail();
    }

    // #…# in U.S. month/day/year order whatever the regional settings say.
    static std::string dateLiteral(const Token& t) {
        const auto date = parseDate(withMonthNumber(t.text), DateOrder::MDY);
        if (!date)
            syntaxError(quoting("Syntax error in date in query expression", "#" + t.text + "#"));
        return storedDateText(*date);
    }

    Expr word() {
        const Token& t = peek();
        if (accept(Kind::Word, "NULL")) return {"NULL"};
        if (accept(Kind::Word, "TRUE")) return {"-1"};
        if (accept(Kind::Word, "FALSE")) return {"0"};
        if (accept(Kind::Word, "EXISTS")) {
            expect(Kind::Symbol, "(");
            if (!peek().isWord("SELECT")) fail();
            std::string inner = statement(Clause::List, true);
            expect(Kind::Symbol, ")");
            return {"(EXISTS (" + inner + "))", true};
        }
        if (isOperatorWord(t)) fail();
        if (peek(1).isSymbol("(")) return function();
        if (isStatementWord(t)) fail();
        return {qualifiedName(), false, true};
    }

    Expr parenthesised() {
        advance();
        if (peek().isWord("SELECT")) {
            std::string inner = statement(Clause::List, true);
            expect(Kind::Symbol, ")");
            return {"(" + inner + ")"};
        }
        const Expr first = expression();
        if (accept(Kind::Symbol, ")")) return {"(" + first.sql + ")", first.boolean};
        std::vector<std::string> items{asValue(first)};
        while (accept(Kind::Symbol, ",")) items.push_back(asValue(expression()));
        expect(Kind::Symbol, ")");
        return {"(" + joined(items) + ")"};
    }

    Expr function() {
        const Token& nameToken = advance();
        advance();  // (
        std::vector<Expr> args;
        if (!peek().isSymbol(")")) {
            args.push_back(expression());
            while (accept(Kind::Symbol, ",")) args.push_back(expression());
        }
        const Token& close = peek();
        expect(Kind::Symbol, ")");
        const std::string_view callText = sql_.substr(nameToken.begin, close.end - nameToken.begin);
        if (const auto* n = findIn(kNativeFunctions, [&](const NativeFunction& f) {
                return nameToken.isWord(f.name);
            })) {
            if (!argumentsFit(*n, args.size())) wrongArguments(callText);
            return native(*n, args);
        }
        const FunctionSpec* function = findJetFunction(nameToken.text);
        if (!function) syntaxError("Undefined function '" + nameToken.text + "' in expression.");
        const int count = static_cast<int>(args.size());
        if (count < function->minArgs || count > function->maxArgs) wrongArguments(callText);
        std::vector<std::string> values;
        for (const Expr& a : args) values.push_back(asValue(a));
        Expr out{call(function->sqlName, values)};
        out.hint = {std::string(function->jetName), ""};
        return out;
    }

    [[noreturn]] static void wrongArguments(std::string_view callText) {
        syntaxError(
            quoting("Wrong number of arguments used with function in query expression", callText));
    }

    // Jet's IIf evaluates only the branch it takes, as SQLite's iif does; Switch likewise takes
    // the value of its first true condition, Null when none is.
    static Expr native(const NativeFunction& f, const std::vector<Expr>& args) {
        switch (f.kind) {
            case Native::IIf:
                return {call("iif", {asCondition(args[0]), asValue(args[1]), asValue(args[2])})};
            case Native::IsNull:
                return {"(" + asValue(args[0]) + " IS NULL)", true};
            case Native::Switch: {
                std::string out = "(CASE";
                for (size_t i = 0; i < args.size(); i += 2)
                    out += " WHEN " + asCondition(args[i]) + " THEN " + asValue(args[i + 1]);
                return {out + " END)"};
            }
            case Native::Aggregate:
                break;
        }
        Expr out{call(f.sqlName, {asValue(args[0])})};
        out.hint = {std::string(f.name), args[0].column ? args[0].sql : std::string()};
        return out;
    }

    bool isDateColumn(const Expr& e) const {
        return e.column && schema_.isDateColumn(columnName(e.sql));
    }

    // A text compared with a date column is read as CDate reads it (the regional order first),
    // so the comparison is between dates and the column's index still serves it.
    Expr comparedWith(const Expr& column, const Expr& other) const {
        if (!other.text || !isDateColumn(column)) return other;
        const auto date = parseDate(*other.text, DateOrder::YMD);
        if (!date)
            raise(kDataTypeMismatch, "Data type mismatch in criteria expression.",
                  "Microsoft JET Database Engine");
        return {quoted(storedDateText(*date))};
    }

    std::string_view sql_;
    std::vector<Token> tokens_;
    const Schema& schema_;
    std::string lastWord_;     // the statement word last read
    bool sortList_ = false;    // in a GROUP BY or ORDER BY list
    bool selectList_ = false;  // in the list of fields after SELECT
    int exprNumber_ = 1000;    // the next unnamed field's number
    bool distinct_ = false;    // the select being read has DISTINCT
    int depth_ = 0;            // statements being walked, the outer one 1
    int nesting_ = 0;          // expressions being walked
    bool afterUnion_ = false;  // the outer select's fields are all read
    std::vector<FieldHint> hints_;
    std::optional<std::string> selectInto_;  // SELECT … INTO this table
    std::string_view stopWord_;              // ends the outer statement (TRANSFORM's PIVOT)
    size_t fromAt_ = std::string::npos;      // where the outer statement's FROM starts
    bool insertTable_ = false;               // the INSERT's table was read
    std::vector<bool> insertDates_;          // per INSERT value: whether it goes to a date column
    size_t pos_ = 0;
    size_t exprStart_ = 0;
};

// SELECT, INSERT, UPDATE, DELETE or a parenthesised SELECT; DDL goes to SQLite as it is.
bool isTranslated(std::string_view sql) {
    const size_t first = sql.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return false;
    if (sql[first] == '(') return true;
    const std::string_view rest = sql.substr(first);
    const std::string_view word = rest.substr(0, rest.find_first_of(" \t\r\n(*"));
    return findIn(kTranslated, [&](std::string_view w) { return equalsNoCase(w, word); });
}

}  // namespace

std::string translate(std::string_view jetSql, const Schema& schema) {
    return translate(jetSql, schema, nullptr);
}

std::string translate(std::string_view jetSql, const Schema& schema,
                      std::vector<FieldHint>* hints) {
    if (!isTranslated(jetSql)) return std::string(jetSql);
    Translator translator(jetSql, schema);
    std::string out = translator.run();
    if (hints) {
        *hints = translator.hints();
        const bool star = std::any_of(hints->begin(), hints->end(),
                                      [](const FieldHint& h) { return h.function == "*"; });
        if (star) hints->clear();
    }
    return out;
}

namespace {
std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    return out;
}
}  // namespace

void Schema::addColumn(std::string_view table, std::string_view column, bool isDate) {
    const auto [it, added] = dateNames_.emplace(lowerAscii(column), isDate);
    if (!added) it->second = it->second && isDate;
    tables_[lowerAscii(table)].push_back(isDate);
}

void Schema::addDeclaredType(std::string_view column, std::string_view type) {
    const auto [it, added] = types_.emplace(lowerAscii(column), std::string(type));
    if (!added && it->second && !equalsNoCase(*it->second, type)) it->second.reset();
}

std::optional<std::string> Schema::declaredType(std::string_view column) const {
    const auto it = types_.find(lowerAscii(columnName(column)));
    return it == types_.end() ? std::nullopt : it->second;
}

void Schema::addTextColumn(std::string_view column, bool caseBlind) {
    caseSensitive_[lowerAscii(column)] |= !caseBlind;
}

bool Schema::isCaseSensitiveText(std::string_view column) const {
    const auto it = caseSensitive_.find(lowerAscii(columnName(column)));
    return it != caseSensitive_.end() && it->second;
}

bool Schema::isDateColumn(std::string_view column) const {
    const auto it = dateNames_.find(lowerAscii(column));
    return it != dateNames_.end() && it->second;
}

std::vector<bool> Schema::tableDates(std::string_view table) const {
    const auto it = tables_.find(lowerAscii(columnName(table)));
    return it == tables_.end() ? std::vector<bool>{} : it->second;
}

}  // namespace tv::jet
