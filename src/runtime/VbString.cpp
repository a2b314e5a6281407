#include "runtime/VbString.h"

#include <algorithm>
#include <cctype>

#include "runtime/Cp950.h"

namespace tv {

std::string LTrim(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string RTrim(std::string_view text) {
    const size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string Trim(std::string_view text) {
    return LTrim(RTrim(text));
}

std::string Left(std::string_view text, size_t count) {
    return charMid(text, 1, count);
}

std::string Right(std::string_view text, size_t count) {
    const size_t length = charLength(text);
    return count >= length ? std::string(text) : charMid(text, length - count + 1);
}

std::string Mid(std::string_view text, size_t start1, size_t count) {
    return charMid(text, std::max<size_t>(start1, 1), count);
}

size_t Len(std::string_view text) {
    return charLength(text);
}

size_t InStr(std::string_view text, std::string_view what, size_t start1) {
    const size_t length = charLength(text);
    if (start1 < 1 || start1 > length) return 0;
    if (what.empty()) return start1;
    const std::string prefix = charMid(text, 1, start1 - 1);
    const size_t at = text.find(what, prefix.size());
    return at == std::string_view::npos ? 0 : charLength(text.substr(0, at)) + 1;
}

std::string Replace(std::string_view text, std::string_view what, std::string_view with) {
    if (what.empty()) return std::string(text);
    std::string out;
    size_t from = 0;
    for (size_t at; (at = text.find(what, from)) != std::string_view::npos; from = at + what.size())
        out.append(text.substr(from, at - from)).append(with);
    return out.append(text.substr(from));
}

namespace {

unsigned char upper(unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string UCase(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), upper);
    return out;
}

std::string LCase(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return c < 0x80 ? std::tolower(c) : c; });
    return out;
}

// Compared in place: date formats and field lookups ask this for every value.
bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](unsigned char x, unsigned char y) { return upper(x) == upper(y); });
}

}  // namespace tv
