#include "data/jet/JetText.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace tv::jet {

namespace {

// A byte that is no part of valid UTF-8 decodes to U+DC80 + byte and encodes back to itself
// (valid UTF-8 never encodes these code points, so the round trip is exact).
constexpr char32_t kEscapeBase = 0xDC00;

bool isContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

struct Lead {
    unsigned char lo, hi;  // range of lead bytes
    int length;
    char32_t payloadMask;
    char32_t minimum;  // smallest code point this length may encode (no overlong forms)
};

constexpr Lead kLeads[] = {
    {0xC2, 0xDF, 2, 0x1F, 0x80},
    {0xE0, 0xEF, 3, 0x0F, 0x800},
    {0xF0, 0xF4, 4, 0x07, 0x10000},
};

// The code point at text[i] and its length in bytes.
std::pair<char32_t, size_t> decodeAt(std::string_view text, size_t i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) return {b, 1};
    const auto escaped = std::pair<char32_t, size_t>{kEscapeBase + b, 1};
    const auto lead = std::find_if(std::begin(kLeads), std::end(kLeads),
                                   [b](const Lead& l) { return b >= l.lo && b <= l.hi; });
    if (lead == std::end(kLeads) || i + lead->length > text.size()) return escaped;
    char32_t cp = b & lead->payloadMask;
    for (int k = 1; k < lead->length; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if (!isContinuation(c)) return escaped;
        cp = (cp << 6) | (c & 0x3F);
    }
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    if (cp < lead->minimum || surrogate || cp > 0x10FFFF) return escaped;
    return {cp, static_cast<size_t>(lead->length)};
}

// Upper-case ranges and the distance to their lower-case letters. "alternating" ranges hold
// upper/lower pairs side by side (upper at even offsets from lo).
struct CaseRange {
    char32_t lo, hi;
    char32_t delta;
    bool alternating;
};

constexpr CaseRange kCaseRanges[] = {
    {0x0041, 0x005A, 32, false},                             // A-Z
    {0x00C0, 0x00D6, 32, false},                             // Latin-1 letters
    {0x00D8, 0x00DE, 32, false}, {0x0100, 0x012F, 1, true},  // Latin Extended-A
    {0x0132, 0x0137, 1, true},   {0x0139, 0x0148, 1, true},   {0x014A, 0x0177, 1, true},
    {0x0179, 0x017E, 1, true},   {0x0391, 0x03A1, 32, false},  // Greek
    {0x03A3, 0x03AB, 32, false}, {0x0400, 0x040F, 80, false},  // Cyrillic
    {0x0410, 0x042F, 32, false}, {0xFF21, 0xFF3A, 32, false},  // full-width A-Z
};

constexpr std::pair<char32_t, char32_t> kCasePairs[] = {{0x0178, 0x00FF}};  // Ÿ ÿ

bool isUpperIn(const CaseRange& r, char32_t c) {
    return c >= r.lo && c <= r.hi && (!r.alternating || (c - r.lo) % 2 == 0);
}

bool isLowerIn(const CaseRange& r, char32_t c) {
    const char32_t upper = c - r.delta;
    return c >= r.lo + r.delta && isUpperIn(r, upper);
}

std::u32string fold(std::u32string_view text, bool ignoreCase) {
    std::u32string out(text);
    if (ignoreCase) std::transform(out.begin(), out.end(), out.begin(), toLowerChar);
    return out;
}

// One element of a compiled LIKE pattern.
struct PatternItem {
    enum class Kind { AnyRun, AnyChar, Literal, Set } kind = Kind::Literal;
    char32_t literal = 0;
    std::vector<std::pair<char32_t, char32_t>> ranges;
    bool negated = false;

    bool matches(char32_t c) const {
        switch (kind) {
            case Kind::AnyChar:
                return true;
            case Kind::Literal:
                return c == literal;
            case Kind::Set: {
                const bool in = std::any_of(ranges.begin(), ranges.end(), [c](const auto& r) {
                    return c >= r.first && c <= r.second;
                });
                return in != negated;
            }
            case Kind::AnyRun:
                break;
        }
        return false;
    }
};

// Reads "[...]" starting at pattern[i] == '['; returns the end index, or i when unclosed.
size_t readSet(std::u32string_view pattern, size_t i, PatternItem& item) {
    const size_t close = pattern.find(U']', i + 1);
    if (close == std::u32string_view::npos) return i;
    std::u32string_view body = pattern.substr(i + 1, close - i - 1);
    item.kind = PatternItem::Kind::Set;
    if (body.size() > 1 && (body.front() == U'!' || body.front() == U'^')) {
        item.negated = true;
        body.remove_prefix(1);
    }
    for (size_t k = 0; k < body.size(); ++k) {
        const bool range = k + 2 < body.size() && body[k + 1] == U'-';
        item.ranges.emplace_back(body[k], range ? body[k + 2] : body[k]);
        if (range) k += 2;
    }
    return close;
}

std::vector<PatternItem> compilePattern(std::u32string_view pattern) {
    std::vector<PatternItem> items;
    for (size_t i = 0; i < pattern.size(); ++i) {
        PatternItem item;
        item.literal = pattern[i];
        if (pattern[i] == U'%') item.kind = PatternItem::Kind::AnyRun;
        if (pattern[i] == U'_') item.kind = PatternItem::Kind::AnyChar;
        if (pattern[i] == U'[') i = readSet(pattern, i, item);
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace

std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto [cp, length] = decodeAt(text, i);
        out.push_back(cp);
        i += length;
    }
    return out;
}

std::string encodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t cp : text) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp >= kEscapeBase + 0x80 && cp <= kEscapeBase + 0xFF) {
            out.push_back(static_cast<char>(cp - kEscapeBase));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

char32_t toLowerChar(char32_t c) {
    for (const auto& r : kCaseRanges) {
        if (isUpperIn(r, c)) return c + r.delta;
    }
    for (const auto& [upper, lower] : kCasePairs) {
        if (c == upper) return lower;
    }
    return c;
}

char32_t toUpperChar(char32_t c) {
    for (const auto& r : kCaseRanges) {
        if (isLowerIn(r, c)) return c - r.delta;
    }
    for (const auto& [upper, lower] : kCasePairs) {
        if (c == lower) return upper;
    }
    return c;
}

std::u32string toLower(std::u32string text) {
    std::transform(text.begin(), text.end(), text.begin(), toLowerChar);
    return text;
}

std::u32string toUpper(std::u32string text) {
    std::transform(text.begin(), text.end(), text.begin(), toUpperChar);
    return text;
}

int compareText(std::u32string_view a, std::u32string_view b, bool ignoreCase) {
    const int c = fold(a, ignoreCase).compare(fold(b, ignoreCase));
    return (c > 0) - (c < 0);
}

size_t findText(std::u32string_view haystack, std::u32string_view needle, size_t from,
                bool ignoreCase) {
    if (from > haystack.size()) return std::u32string_view::npos;
    return fold(haystack, ignoreCase).find(fold(needle, ignoreCase), from);
}

bool likeMatch(std::u32string_view text, std::u32string_view pattern) {
    const std::u32string subject = fold(text, true);
    const std::vector<PatternItem> items = compilePattern(fold(pattern, true));
    using Kind = PatternItem::Kind;
    constexpr size_t kNone = static_cast<size_t>(-1);
    size_t t = 0, p = 0, runAt = kNone, runFrom = 0;
    // Greedy match that backs up to the last % when a character does not fit.
    while (t < subject.size()) {
        if (p < items.size() && items[p].kind == Kind::AnyRun) {
            runAt = p++;
            runFrom = t;
        } else if (p < items.size() && items[p].matches(subject[t])) {
            ++p;
            ++t;
        } else if (runAt != kNone) {
            p = runAt + 1;
            t = ++runFrom;
        } else {
            return false;
        }
    }
    while (p < items.size() && items[p].kind == Kind::AnyRun) ++p;
    return p == items.size();
}

}  // namespace tv::jet
