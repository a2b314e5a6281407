#pragma once
// The tokens of a Jet SQL statement.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tv::jet {

struct Token {
    enum class Kind {
        Word,         // name or keyword, as written
        Bracketed,    // [name], brackets kept
        Text,         // '…' or "…", text without quotes, doubled quotes undone
        Number,       // as written
        DateLiteral,  // #…#, text between the #
        Symbol,       // ( ) , . ; * / \ + - & = < > <= >= <> ^ ?
        End,
    };
    Kind kind = Kind::End;
    std::string text;
    size_t begin = 0;  // offsets into the statement, for error messages
    size_t end = 0;

    bool is(Kind k, std::string_view t) const;
    // Keyword test, case-insensitive.
    bool isWord(std::string_view keyword) const { return is(Kind::Word, keyword); }
    bool isSymbol(std::string_view symbol) const { return is(Kind::Symbol, symbol); }
};

// Splits the statement; the list always ends with an End token. Raises Jet's syntax error for
// an unclosed literal or a character Jet does not know.
std::vector<Token> tokenize(std::string_view sql);

// Jet's syntax error (-2147217900) with this description.
[[noreturn]] void syntaxError(const std::string& description);
// "<message> '<quoted>'.", the way Jet quotes the failing part of a statement.
std::string quoting(std::string_view message, std::string_view quoted);

bool equalsNoCase(std::string_view a, std::string_view b);

}  // namespace tv::jet
