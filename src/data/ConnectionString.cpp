/*
 * Parses and writes key=value connection strings, and supplies the case-insensitive ASCII
 * comparisons used across the data layer. Parsing walks the text once: it splits on ';', skips
 * segments without '=', and decodes quoted or braced values through readQuoted. joinOdbc goes the
 * other way and braces values that could not be read back plainly.
 */
#include "data/ConnectionString.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tv::driver {

namespace {

std::string_view trim(std::string_view text) {
    // Only space, tab, CR and LF count as blanks.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Reads a value that starts with an opening quote or brace; the closing one doubled stands
// for itself. Returns the value and moves `pos` past the closing character.
std::string readQuoted(std::string_view text, size_t& pos) {
    const char open = text[pos];
    const char close = open == '{' ? '}' : open;
    std::string value;
    for (++pos; pos < text.size(); ++pos) {
        if (text[pos] != close) {
            value += text[pos];
        } else if (pos + 1 < text.size() && text[pos + 1] == close) {
            value += close;
            ++pos;
        } else {
            ++pos;
            break;
        }
    }
    return value;
}

}  // namespace

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    // The four-iterator form also compares lengths, so a prefix never counts as equal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

std::vector<Pair> parseConnectionString(std::string_view text) {
    std::vector<Pair> pairs;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t eq = text.find('=', pos);
        const size_t semi = text.find(';', pos);
        // A segment with no '=' before its ';' is skipped: 'Provider=X;junk;User ID = bob' yields
        // Provider=X and User ID=bob.
        if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
            pos = semi == std::string_view::npos ? text.size() : semi + 1;
            continue;
        }
        Pair pair{std::string(trim(text.substr(pos, eq - pos))), {}};
        pos = eq + 1;
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
        if (pos < text.size() && (text[pos] == '"' || text[pos] == '\'' || text[pos] == '{')) {
            pair.value = readQuoted(text, pos);
            // Anything between the closing quote and the next ';' is dropped.
            pos = text.find(';', pos);
            pos = pos == std::string_view::npos ? text.size() : pos + 1;
        } else {
            const size_t end = std::min(text.find(';', pos), text.size());
            pair.value = std::string(trim(text.substr(pos, end - pos)));
            // When no ';' follows, end is the text size and pos moves one past it, which ends the
            // loop.
            pos = end + 1;
        }
        // Pairs whose key is blank, such as '=x', are dropped.
        if (!pair.key.empty()) pairs.push_back(std::move(pair));
    }
    return pairs;
}

std::string findValue(const std::vector<Pair>& pairs, std::string_view key) {
    // Searching from the back makes the last of several equal keys win.
    auto found = std::find_if(pairs.rbegin(), pairs.rend(),
                              [&](const Pair& p) { return equalsNoCase(p.key, key); });
    return found == pairs.rend() ? std::string() : found->value;
}

bool hasKey(const std::vector<Pair>& pairs, std::string_view key) {
    return std::any_of(pairs.begin(), pairs.end(),
                       [&](const Pair& p) { return equalsNoCase(p.key, key); });
}

std::string joinOdbc(const std::vector<Pair>& pairs) {
    std::string out;
    for (const auto& [key, value] : pairs) {
        // Driver values are always braced; other values only when they hold ; { } = or leading or
        // trailing blanks. Closing braces inside are doubled, so 'a;b}' becomes '{a;b}}}'.
        const bool braces = equalsNoCase(key, "driver") ||
                            value.find_first_of(";{}=") != std::string::npos ||
                            trim(value).size() != value.size();
        std::string quoted = value;
        if (braces) {
            quoted.clear();
            for (char c : value) quoted += c == '}' ? std::string("}}") : std::string(1, c);
            quoted = "{" + quoted + "}";
        }
        out += key + "=" + quoted + ";";
    }
    return out;
}

bool isPasswordKey(std::string_view key) {
    static constexpr std::array<std::string_view, 3> kSecrets{"password", "pwd",
                                                              "jet oledb:database password"};
    // The key is trimmed and lowercased first, so ' PWD ' matches.
    const std::string lower = lowerAscii(trim(key));
    return std::find(kSecrets.begin(), kSecrets.end(), lower) != kSecrets.end();
}

}  // namespace tv::driver
