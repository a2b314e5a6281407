#include "util/TextConv.h"

#include <algorithm>

#include "runtime/Cp950.h"
#include "runtime/Format.h"
#include "runtime/Guard.h"
#include "runtime/VbString.h"

namespace tv {
namespace {

// Big5 sorts its characters by stroke count: each range (and the unit and extension characters
// placed apart) with its count.
struct StrokeRange {
    uint16_t first, last;
    uint8_t strokes;
};
constexpr StrokeRange kStrokes[] = {
    {0xA259, 0xA259, 9},  {0xA25A, 0xA25A, 10}, {0xA25B, 0xA25C, 11}, {0xA25D, 0xA25D, 13},
    {0xA25E, 0xA25E, 16}, {0xA25F, 0xA25F, 13}, {0xA260, 0xA260, 8},  {0xA261, 0xA261, 15},
    {0xA440, 0xA441, 1},  {0xA442, 0xA453, 2},  {0xA454, 0xA47E, 3},  {0xA4A1, 0xA4FD, 4},
    {0xA4FE, 0xA5DF, 5},  {0xA5E0, 0xA6E9, 6},  {0xA6EA, 0xA8C2, 7},  {0xA8C3, 0xAB44, 8},
    {0xAB45, 0xADBB, 9},  {0xADBC, 0xB0AD, 10}, {0xB0AE, 0xB3C2, 11}, {0xB3C3, 0xB6C2, 12},
    {0xB6C3, 0xB9AB, 13}, {0xB9AC, 0xBBF4, 14}, {0xBBF5, 0xBEA6, 15}, {0xBEA7, 0xC074, 16},
    {0xC075, 0xC24E, 17}, {0xC24F, 0xC35E, 18}, {0xC35F, 0xC454, 19}, {0xC455, 0xC4D6, 20},
    {0xC4D7, 0xC56A, 21}, {0xC56B, 0xC5C7, 22}, {0xC5C8, 0xC5F0, 23}, {0xC5F1, 0xC654, 24},
    {0xC655, 0xC664, 25}, {0xC665, 0xC66B, 26}, {0xC66C, 0xC675, 27}, {0xC676, 0xC678, 28},
    {0xC679, 0xC67C, 29}, {0xC67D, 0xC67D, 30}, {0xC67E, 0xC67E, 32}, {0xC6A1, 0xC6A1, 13},
    {0xC940, 0xC944, 2},  {0xC945, 0xC94C, 3},  {0xC94D, 0xC962, 4},  {0xC963, 0xC9AA, 5},
    {0xC9AB, 0xCA59, 6},  {0xCA5A, 0xCBB0, 7},  {0xCBB1, 0xCDDC, 8},  {0xCDDD, 0xD0C7, 9},
    {0xD0C8, 0xD44A, 10}, {0xD44B, 0xD850, 11}, {0xD851, 0xDCB0, 12}, {0xDCB1, 0xE0EF, 13},
    {0xE0F0, 0xE4E5, 14}, {0xE4E6, 0xE8F3, 15}, {0xE8F4, 0xECB8, 16}, {0xECB9, 0xEFB6, 17},
    {0xEFB7, 0xF1EA, 18}, {0xF1EB, 0xF3FC, 19}, {0xF3FD, 0xF5BF, 20}, {0xF5C0, 0xF6D5, 21},
    {0xF6D6, 0xF7CF, 22}, {0xF7D0, 0xF8A4, 23}, {0xF8A5, 0xF8ED, 24}, {0xF8EE, 0xF96A, 25},
    {0xF96B, 0xF9A1, 26}, {0xF9A2, 0xF9B9, 27}, {0xF9BA, 0xF9C5, 28}, {0xF9C6, 0xF9C6, 33},
    {0xF9C7, 0xF9CB, 29}, {0xF9CC, 0xF9CF, 30}, {0xF9D0, 0xF9D0, 31}, {0xF9D1, 0xF9D1, 32},
    {0xF9D2, 0xF9D2, 33}, {0xF9D3, 0xF9D3, 35}, {0xF9D4, 0xF9D4, 36}, {0xF9D5, 0xF9D5, 48},
    {0xF9D6, 0xF9D6, 13}, {0xF9D7, 0xF9D7, 16}, {0xF9D8, 0xF9D8, 13}, {0xF9D9, 0xF9D9, 16},
    {0xF9DA, 0xF9DA, 9},  {0xF9DB, 0xF9DB, 12}, {0xF9DC, 0xF9DC, 14},
};

enum class Pad { Right, Left };

// `width` bytes of the value's CP950 form, cut or filled with `fill` on the given side.
std::string pad(const Variant& value, const Variant& width, char fill, Pad side) {
    std::string result;
    ignoreErrors([&] {
        const int64_t bytes = width.toLong();
        if (bytes < 0) raise(err::kInvalidCall);
        result.assign(bytes, fill);
        std::string ansi = toCp950(value.str());
        if (static_cast<int64_t>(ansi.size()) > bytes) ansi.resize(bytes);
        const std::string filler(bytes - ansi.size(), fill);
        const std::string text = fromCp950(ansi);
        result = side == Pad::Right ? text + filler : filler + text;
    });
    return result;
}

// Positions before and after the first ".": the whole text and 0 without one.
struct Positions {
    size_t integer, decimals;
};
Positions positions(std::string_view text) {
    const size_t point = text.find('.');
    if (point == std::string_view::npos) return {charLength(text), 0};
    return {charLength(text.substr(0, point)), charLength(text.substr(point + 1))};
}

int16_t checkNumber(std::string entry, std::string format, std::string& formatted) {
    size_t digits = entry.size();
    for (size_t i = 0; i < entry.size(); ++i) {
        const char c = entry[i];
        if ((c == '+' || c == '-') && i == 0)
            --digits;
        else if (c == '.')
            --digits;
        else if (c < '0' || c > '9')
            return 1;
    }
    if (std::count(entry.begin(), entry.end(), '.') > 1) return 1;
    if (digits == 0) entry = "0";
    if (format.empty()) return 1;
    formatted = Format(Variant(entry), format);
    const Positions have = positions(entry);
    Positions room = positions(format);
    room.integer -= std::min<size_t>(room.integer, std::count(format.begin(), format.end(), ','));
    if (have.integer + have.decimals == 0 || room.integer + room.decimals == 0) return 1;
    if (have.integer > room.integer || have.decimals > room.decimals) return 1;
    return 0;
}

}  // namespace

Variant QuotStrR(const Variant& value) {
    std::string text;
    ignoreErrors([&] { text = value.text(); });
    return Variant("'" + RTrim(Replace(text, "'", "''")) + "'");
}

Variant StripQuotes(const Variant& value) {
    Variant result = value;
    ignoreErrors([&] {
        const std::string text = value.str();
        size_t length = charLength(text);
        if (length < 2) return;
        const auto isQuote = [](const std::string& c) { return c == "'" || c == "\""; };
        size_t start = 1;
        if (isQuote(charMid(text, 1, 1))) ++start, --length;
        if (isQuote(charMid(text, charLength(text), 1))) --length;
        if (length >= 1) result = Variant(charMid(text, start, length));
    });
    return result;
}

std::string StrPadR(const Variant& value, const Variant& width) {
    return pad(value, width, ' ', Pad::Right);
}

std::string StrPadL(const Variant& value, const Variant& width) {
    return pad(value, width, ' ', Pad::Left);
}

std::string StrZeroL(const Variant& value, const Variant& width) {
    return pad(value, width, '0', Pad::Left);
}

uint8_t GetStrokes(std::string_view text) {
    if (text.empty()) return 0;
    const std::string ansi = toCp950(charMid(text, 1, 1));
    if (ansi.size() != 2) return 0;
    const auto code = static_cast<uint16_t>(static_cast<unsigned char>(ansi[0]) << 8 |
                                            static_cast<unsigned char>(ansi[1]));
    for (const StrokeRange& range : kStrokes)
        if (code >= range.first && code <= range.last) return range.strokes;
    return 0;
}

std::string ROCToDate(const Variant& text) {
    std::string result;
    ignoreErrors([&] {
        const std::string value = text.str();
        if (charLength(value) != 8) return;
        const std::string year = doubleText(Variant(charMid(value, 1, 2)).toDouble() + 1911);
        const std::string date = year + "/" + charMid(value, 4, 2) + "/" + charMid(value, 7, 2);
        if (IsDate(Variant(date))) result = date;
    });
    return result;
}

int16_t VxCkNum(std::string_view entry, std::string_view format, std::string& formatted) {
    formatted.clear();
    return guarded<int16_t>("VxCkNum", 1,
                            [&] { return checkNumber(Trim(entry), Trim(format), formatted); });
}

}  // namespace tv
