#include "data/jet/JetLexer.h"

#include <algorithm>

#include "runtime/VbError.h"

namespace tv::jet {

namespace {

constexpr int32_t kSyntaxError = -2147217900;
constexpr const char* kJetSource = "Microsoft JET Database Engine";

constexpr std::string_view kTwoCharSymbols[] = {"<>", "<=", ">="};
constexpr std::string_view kOneCharSymbols = "(),.;*/\\+-&=<>^?";

// ASCII classes only: the statement is UTF-8 and no locale may change how it splits.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
bool isWordStart(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}
bool isWordChar(unsigned char c) {
    return isWordStart(c) || isDigit(static_cast<char>(c));
}
char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

class Lexer {
  public:
    explicit Lexer(std::string_view sql) : sql_(sql) {}

    std::vector<Token> run() {
        std::vector<Token> tokens;
        for (skipBlanks(); pos_ < sql_.size(); skipBlanks()) tokens.push_back(next());
        tokens.push_back(Token{Token::Kind::End, {}, sql_.size(), sql_.size()});
        return tokens;
    }

  private:
    void skipBlanks() {
        while (pos_ < sql_.size() && isBlank(sql_[pos_])) ++pos_;
    }

    Token make(Token::Kind kind, std::string text, size_t begin) {
        return Token{kind, std::move(text), begin, pos_};
    }

    Token next() {
        const size_t begin = pos_;
        const char c = sql_[pos_];
        if (c == '\'' || c == '"') return make(Token::Kind::Text, quoted(c), begin);
        if (c == '[') return make(Token::Kind::Bracketed, std::string(through(']')), begin);
        if (c == '#') {
            const std::string_view literal = through('#');
            return make(Token::Kind::DateLiteral,
                        std::string(literal.substr(1, literal.size() - 2)), begin);
        }
        if (isDigit(c) || (c == '.' && pos_ + 1 < sql_.size() && isDigit(sql_[pos_ + 1]))) {
            return make(Token::Kind::Number, number(), begin);
        }
        if (isWordStart(static_cast<unsigned char>(c))) {
            while (pos_ < sql_.size() && isWordChar(static_cast<unsigned char>(sql_[pos_]))) {
                ++pos_;
            }
            return make(Token::Kind::Word, std::string(sql_.substr(begin, pos_ - begin)), begin);
        }
        return make(Token::Kind::Symbol, std::string(symbol()), begin);
    }

    // From the opening character through the closing one, or a syntax error.
    std::string_view through(char close) {
        const size_t end = sql_.find(close, pos_ + 1);
        if (end == std::string_view::npos) {
            syntaxError(quoting("Syntax error in query expression", sql_.substr(pos_)));
        }
        const std::string_view piece = sql_.substr(pos_, end + 1 - pos_);
        pos_ = end + 1;
        return piece;
    }

    // A quoted text; a doubled quote stands for one.
    std::string quoted(char quote) {
        std::string text;
        const size_t begin = pos_++;
        while (pos_ < sql_.size()) {
            const char c = sql_[pos_++];
            if (c != quote) {
                text.push_back(c);
            } else if (pos_ < sql_.size() && sql_[pos_] == quote) {
                text.push_back(quote);
                ++pos_;
            } else {
                return text;
            }
        }
        syntaxError(quoting("Syntax error in string in query expression", sql_.substr(begin)));
    }

    std::string number() {
        const size_t begin = pos_;
        auto digits = [this] {
            while (pos_ < sql_.size() && isDigit(sql_[pos_])) ++pos_;
        };
        digits();
        if (pos_ < sql_.size() && sql_[pos_] == '.') {
            ++pos_;
            digits();
        }
        const bool exponent = pos_ + 1 < sql_.size() && (sql_[pos_] == 'e' || sql_[pos_] == 'E');
        if (exponent) {
            size_t at = pos_ + 1;
            if (sql_[at] == '+' || sql_[at] == '-') ++at;
            if (at < sql_.size() && isDigit(sql_[at])) {
                pos_ = at;
                digits();
            }
        }
        return std::string(sql_.substr(begin, pos_ - begin));
    }

    std::string_view symbol() {
        const std::string_view rest = sql_.substr(pos_);
        for (const std::string_view two : kTwoCharSymbols) {
            if (rest.substr(0, 2) == two) {
                pos_ += 2;
                return two;
            }
        }
        if (kOneCharSymbols.find(rest.front()) == std::string_view::npos) {
            syntaxError(quoting("Invalid character in query expression", rest.substr(0, 1)));
        }
        ++pos_;
        return rest.substr(0, 1);
    }

    std::string_view sql_;
    size_t pos_ = 0;
};

}  // namespace

bool Token::is(Kind k, std::string_view t) const {
    return kind == k && equalsNoCase(text, t);
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

std::vector<Token> tokenize(std::string_view sql) {
    return Lexer(sql).run();
}

void syntaxError(const std::string& description) {
    raise(kSyntaxError, description, kJetSource);
}

std::string quoting(std::string_view message, std::string_view quoted) {
    return std::string(message) + " '" + std::string(quoted) + "'.";
}

}  // namespace tv::jet
