// VB's text functions as Jet queries call them. Positions and lengths count characters.

#include <algorithm>

#include "data/jet/JetFunctions.h"
#include "data/jet/JetText.h"
#include "runtime/Cp950.h"
#include "runtime/Format.h"
#include "runtime/VbError.h"

namespace tv::jet {

namespace {

// Jet compares text without regard to case, and its InStr, Replace and StrComp follow that
// unless told otherwise (an assumption: no source says which default Jet's expression service
// takes; case-insensitive matches everything else Jet does with text).
constexpr bool kDefaultIgnoreCase = true;

std::u32string chars(const Variant& v) {
    return decodeUtf8(v.str());
}
Variant text(std::u32string_view s) {
    return Variant(encodeUtf8(s));
}

size_t count(const Variant& v) {
    const int64_t n = v.toLong();
    if (n < 0) raise(err::kInvalidCall);
    return static_cast<size_t>(n);
}

size_t start(const Variant& v) {
    const int64_t n = v.toLong();
    if (n < 1) raise(err::kInvalidCall);
    return static_cast<size_t>(n);
}

// vbBinaryCompare 0, vbTextCompare 1, vbDatabaseCompare 2, vbUseCompareOption -1.
bool ignoreCase(Args a, size_t index) {
    if (index >= a.size()) return kDefaultIgnoreCase;
    switch (a[index].toLong()) {
        case -1:
            return kDefaultIgnoreCase;
        case 0:
            return false;
        case 1:
        case 2:
            return true;
    }
    raise(err::kInvalidCall);
}

Variant fnLeft(Args a) {
    if (a[0].isNull()) return nullValue();
    const std::u32string s = chars(a[0]);
    return text(std::u32string_view(s).substr(0, count(a[1])));
}

Variant fnRight(Args a) {
    if (a[0].isNull()) return nullValue();
    const std::u32string s = chars(a[0]);
    const size_t n = std::min(count(a[1]), s.size());
    return text(std::u32string_view(s).substr(s.size() - n));
}

Variant fnMid(Args a) {
    if (a[0].isNull()) return nullValue();
    const std::u32string s = chars(a[0]);
    const size_t from = start(a[1]) - 1;
    const size_t length = a.size() > 2 ? count(a[2]) : std::u32string::npos;
    return text(from < s.size() ? std::u32string_view(s).substr(from, length) : U"");
}

Variant fnLen(Args a) {
    if (a[0].isNull()) return nullValue();
    return Variant(static_cast<int64_t>(chars(a[0]).size()));
}

// VB trims blanks (U+0020) only.
Variant trimmed(Args a, bool left, bool right) {
    if (a[0].isNull()) return nullValue();
    std::string s = a[0].str();
    const size_t first = left ? s.find_first_not_of(' ') : 0;
    if (first == std::string::npos) return Variant("");
    const size_t last = right ? s.find_last_not_of(' ') : s.size() - 1;
    return Variant(s.substr(first, last - first + 1));
}

Variant fnUCase(Args a) {
    return a[0].isNull() ? nullValue() : text(toUpper(chars(a[0])));
}
Variant fnLCase(Args a) {
    return a[0].isNull() ? nullValue() : text(toLower(chars(a[0])));
}

// InStr([start,] string1, string2 [, compare])
Variant fnInStr(Args a) {
    const bool withStart = a.size() >= 3;
    const size_t from = withStart ? start(a[0]) : 1;
    const Variant& haystack = a[withStart ? 1 : 0];
    const Variant& needle = a[withStart ? 2 : 1];
    if (haystack.isNull() || needle.isNull()) return nullValue();
    const std::u32string h = chars(haystack);
    if (from > h.size()) return Variant(int64_t{0});
    const size_t at = findText(h, chars(needle), from - 1, ignoreCase(a, 3));
    return Variant(static_cast<int64_t>(at == std::u32string::npos ? 0 : at + 1));
}

Variant fnVal(Args a) {
    return Variant(Val(a[0].str()));
}
Variant fnCStr(Args a) {
    return Variant(a[0].str());
}

Variant fnFormat(Args a) {
    return Variant(Format(a[0], a.size() > 1 ? a[1].text() : ""));
}

Variant fnSpace(Args a) {
    const size_t n = count(a[0]);
    checkTextSize(n);
    return Variant(std::string(n, ' '));
}

// String(number, character): a text's first character, or a character code (taken Mod 256).
Variant fnString(Args a) {
    const size_t n = count(a[0]);
    if (a[1].isNull()) return nullValue();
    char32_t c = 0;
    if (a[1].isText()) {
        const std::u32string s = chars(a[1]);
        if (s.empty()) raise(err::kInvalidCall);
        c = s.front();
    } else {
        c = static_cast<char32_t>(((a[1].toLong() % 256) + 256) % 256);
    }
    const std::string one = encodeUtf8(std::u32string(1, c));
    checkTextSize(n);
    checkTextSize(n * one.size());
    std::string out;
    out.reserve(n * one.size());
    for (size_t i = 0; i < n; ++i) out += one;
    return Variant(std::move(out));
}

// Replace(expression, find, replace [, start [, count [, compare]]]): the text from start on,
// with up to count replacements (-1: all).
Variant fnReplace(Args a) {
    const std::u32string s = chars(a[0]);
    const std::u32string find = chars(a[1]);
    const std::u32string with = chars(a[2]);
    const size_t from = std::min(a.size() > 3 ? start(a[3]) - 1 : 0, s.size());
    const int64_t most = a.size() > 4 ? a[4].toLong() : -1;
    if (most < -1) raise(err::kInvalidCall);
    const bool fold = ignoreCase(a, 5);
    // Searched in texts folded once; the hits are counted first, so that a result beyond the
    // text limit is refused before it is built.
    const std::u32string searched = fold ? toLower(s) : s;
    const std::u32string sought = fold ? toLower(find) : find;
    const auto eachHit = [&](auto&& onHit) {
        size_t at = from;
        for (int64_t left = most; left != 0 && !find.empty(); --left) {
            const size_t hit = searched.find(sought, at);
            if (hit == std::u32string::npos) break;
            onHit(at, hit);
            at = hit + find.size();
        }
        return at;
    };
    uint64_t hits = 0;
    eachHit([&](size_t, size_t) { ++hits; });
    checkTextSize(a[0].str().size() + hits * encodeUtf8(with).size());
    std::u32string out;
    const size_t rest =
        eachHit([&](size_t at, size_t hit) { out.append(s, at, hit - at).append(with); });
    return text(out.append(s, rest));
}

// InStrRev(string1, string2 [, start [, compare]]): the last match that ends by start (-1: the
// end of the text).
Variant fnInStrRev(Args a) {
    if (a[0].isNull() || a[1].isNull()) return nullValue();
    const std::u32string h = chars(a[0]);
    const std::u32string needle = chars(a[1]);
    const int64_t startAt = a.size() > 2 ? a[2].toLong() : -1;
    if (startAt == 0 || startAt < -1) raise(err::kInvalidCall);
    const size_t end = startAt == -1 ? h.size() : static_cast<size_t>(startAt);
    if (end > h.size()) return Variant(int64_t{0});
    if (needle.empty()) return Variant(static_cast<int64_t>(end));
    const bool fold = ignoreCase(a, 3);
    for (size_t pos = end; pos >= needle.size(); --pos) {
        const size_t from = pos - needle.size();
        if (compareText(std::u32string_view(h).substr(from, needle.size()), needle, fold) == 0)
            return Variant(static_cast<int64_t>(from + 1));
    }
    return Variant(int64_t{0});
}

// Str: a number's text with a blank where a plus sign would go.
Variant fnStr(Args a) {
    if (a[0].isNull()) return nullValue();
    if (a[0].kind() == Variant::Kind::Date) return Variant(a[0].str());
    const Variant n = a[0].isText() ? Variant(a[0].toDouble()) : a[0];
    const std::string digits = n.str();
    return Variant(digits.starts_with('-') ? digits : " " + digits);
}

// Chr and Asc work on the regional (CP950) character codes, as VB does on the stores'
// systems: a double-byte character has its two bytes as one code, negative above &H7FFF.
Variant fnChr(Args a) {
    const int64_t code = a[0].toLong();
    if (code < -32768 || code > 65535) raise(err::kInvalidCall);
    const auto unsignedCode = static_cast<uint32_t>(code < 0 ? code + 65536 : code);
    std::string bytes;
    if (unsignedCode > 0xFF) bytes += static_cast<char>(unsignedCode >> 8);
    bytes += static_cast<char>(unsignedCode & 0xFF);
    return Variant(unsignedCode < 0x80 ? bytes : fromCp950(bytes));
}

Variant fnAsc(Args a) {
    const std::u32string s = chars(a[0]);
    if (s.empty()) raise(err::kInvalidCall);
    const std::string bytes = toCp950(encodeUtf8(s.substr(0, 1)));
    if (bytes.size() < 2) return Variant(static_cast<int64_t>(static_cast<uint8_t>(bytes[0])));
    const auto code =
        static_cast<int16_t>(static_cast<uint8_t>(bytes[0]) << 8 | static_cast<uint8_t>(bytes[1]));
    return Variant(static_cast<int64_t>(code));
}

// LenB: the bytes of the text as Jet keeps it, two per UTF-16 unit.
Variant fnLenB(Args a) {
    if (a[0].isNull()) return nullValue();
    int64_t units = 0;
    for (const char32_t c : chars(a[0])) units += c > 0xFFFF ? 2 : 1;
    return Variant(units * 2);
}

Variant fnStrComp(Args a) {
    if (a[0].isNull() || a[1].isNull()) return nullValue();
    return Variant(static_cast<int64_t>(compareText(chars(a[0]), chars(a[1]), ignoreCase(a, 2))));
}

Variant fnIsDate(Args a) {
    return Variant(IsDate(a[0]));
}
Variant fnIsNumeric(Args a) {
    return Variant(a[0].isNumeric());
}

constexpr FunctionSpec kTextFunctions[] = {
    {"Left", "jet_left", 2, 2, fnLeft},
    {"Right", "jet_right", 2, 2, fnRight},
    {"Mid", "jet_mid", 2, 3, fnMid},
    {"Len", "jet_len", 1, 1, fnLen},
    {"Trim", "jet_trim", 1, 1, +[](Args a) { return trimmed(a, true, true); }},
    {"LTrim", "jet_ltrim", 1, 1, +[](Args a) { return trimmed(a, true, false); }},
    {"RTrim", "jet_rtrim", 1, 1, +[](Args a) { return trimmed(a, false, true); }},
    {"UCase", "jet_ucase", 1, 1, fnUCase},
    {"LCase", "jet_lcase", 1, 1, fnLCase},
    {"InStr", "jet_instr", 2, 4, fnInStr},
    {"Val", "jet_val", 1, 1, fnVal},
    {"CStr", "jet_cstr", 1, 1, fnCStr},
    {"Format", "jet_format", 1, 2, fnFormat},
    {"Space", "jet_space", 1, 1, fnSpace},
    {"String", "jet_string", 2, 2, fnString},
    {"Replace", "jet_replace", 3, 6, fnReplace},
    {"InStrRev", "jet_instrrev", 2, 4, fnInStrRev},
    {"Str", "jet_str", 1, 1, fnStr},
    {"Chr", "jet_chr", 1, 1, fnChr},
    {"Asc", "jet_asc", 1, 1, fnAsc},
    {"LenB", "jet_lenb", 1, 1, fnLenB},
    {"StrComp", "jet_strcomp", 2, 3, fnStrComp},
    {"IsDate", "jet_isdate", 1, 1, fnIsDate},
    {"IsNumeric", "jet_isnumeric", 1, 1, fnIsNumeric},
};

}  // namespace

std::span<const FunctionSpec> textFunctions() {
    return kTextFunctions;
}

}  // namespace tv::jet
