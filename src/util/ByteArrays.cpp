#include "util/ByteArrays.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>

#include "runtime/Cp950.h"
#include "runtime/Globals.h"
#include "runtime/Guard.h"
#include "util/Ini.h"

namespace tv {
namespace {

// The key that a site that sets none shares with every program of the family.
constexpr std::string_view kDefaultKey = "Tv7#qZ";

// Decodes one UTF-8 character at `at` (advancing it); a broken sequence gives U+FFFD.
char32_t nextCodePoint(std::string_view text, size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const size_t width = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (lead >= 0x80 && (lead < 0xC2 || lead > 0xF4 || at + width > text.size())) {
        ++at;
        return 0xFFFD;
    }
    char32_t code = width == 1 ? lead : lead & (0x7F >> width);
    for (size_t i = 1; i < width; ++i) code = (code << 6) | (text[at + i] & 0x3F);
    at += width;
    return code;
}

void putUtf16(Bytes& out, char32_t code) {
    const auto put = [&](uint32_t unit) {
        out.push_back(static_cast<uint8_t>(unit));
        out.push_back(static_cast<uint8_t>(unit >> 8));
    };
    if (code < 0x10000) return put(code);
    code -= 0x10000;
    put(0xD800 + (code >> 10));
    put(0xDC00 + (code & 0x3FF));
}

std::string hexRendering(const Bytes& bytes, int perLine) {
    if (perLine < 1) raise(err::kInvalidCall);
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0 && i % perLine == 0) out += "\r\n";
        if (i % perLine == 0) out += '.';
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02X ", bytes[i]);
        out += pair;
    }
    return out;
}

// Scrambled codes that are no CP950 character are carried by characters of plane 15's private
// use area, which CP950 never maps, so that unscrambling finds every code again.
constexpr char32_t kCodeCarrier = 0xF0000;

std::string utf8Of(char32_t code) {
    if (code < 0x80) return std::string(1, static_cast<char>(code));
    static constexpr unsigned char kLead[] = {0, 0xC0, 0xE0, 0xF0};
    const int extra = code < 0x800 ? 1 : code < 0x10000 ? 2 : 3;
    std::string out(1, static_cast<char>(kLead[extra] | (code >> (6 * extra))));
    for (int shift = 6 * (extra - 1); shift >= 0; shift -= 6)
        out += static_cast<char>(0x80 | ((code >> shift) & 0x3F));
    return out;
}

// The ANSI code of each character: one byte, or lead byte × 256 + trail byte.
std::vector<uint16_t> ansiCodes(std::string_view text) {
    std::vector<uint16_t> codes;
    for (size_t at = 0; at < text.size();) {
        const size_t start = at;
        const char32_t code = nextCodePoint(text, at);
        if (code >= kCodeCarrier && code <= kCodeCarrier + 0xFFFF) {
            codes.push_back(static_cast<uint16_t>(code - kCodeCarrier));
            continue;
        }
        const std::string bytes = toCp950(text.substr(start, at - start));
        const auto lead = static_cast<unsigned char>(bytes[0]);
        codes.push_back(bytes.size() == 2 ? static_cast<uint16_t>(
                                                lead << 8 | static_cast<unsigned char>(bytes[1]))
                                          : lead);
    }
    return codes;
}

// The character of an ANSI code: the CP950 character when there is one, else its carrier.
std::string characterOf(uint16_t code) {
    std::string bytes;
    if (code > 0xFF) bytes += static_cast<char>(code >> 8);
    bytes += static_cast<char>(code & 0xFF);
    std::string text = fromCp950(bytes);
    if (charLength(text) == 1 && toCp950(text) == bytes) return text;
    return utf8Of(kCodeCarrier + code);
}

std::string scramble(std::string_view text, std::string_view key) {
    const std::vector<uint16_t> keyCodes = ansiCodes(key);
    if (keyCodes.empty()) raise(err::kInvalidCall);
    std::string out;
    const std::vector<uint16_t> codes = ansiCodes(text);
    for (size_t i = 0; i < codes.size(); ++i)
        out += characterOf(codes[i] ^ keyCodes[i % keyCodes.size()]);
    return out;
}

std::string hexDigits(const Bytes& bytes) {
    std::string out;
    for (const uint8_t byte : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", byte);
        out += pair;
    }
    return out;
}

// CLng: a number outside the 32-bit range raises 6.
int32_t longOf(const Variant& value) {
    const int64_t number = value.toLong();
    if (number < INT32_MIN || number > INT32_MAX) raise(err::kOverflow);
    return static_cast<int32_t>(number);
}

// ReDim Preserve: memory the system cannot give is the run time's error 7.
void grow(Bytes& target, size_t size) {
    try {
        target.resize(size, 0);
    } catch (const std::bad_alloc&) {
        raise(err::kOutOfMemory);
    }
}

}  // namespace

Bytes storageBytes(const Variant& value) {
    if (value.kind() == Variant::Kind::Bytes) return value.bytes();
    const std::string text = value.text();
    Bytes out;
    for (size_t at = 0; at < text.size();) putUtf16(out, nextCodePoint(text, at));
    return out;
}

bool BArrayCopy(const Bytes& source, Bytes& target, std::optional<long> count) {
    return guarded<bool>("BArrayCopy", false, [&] {
        const long last = count.value_or(static_cast<long>(source.size()));
        for (long i = 0; i < last; ++i) {
            if (static_cast<size_t>(i) >= source.size() || static_cast<size_t>(i) >= target.size())
                raise(err::kSubscript);
            target[i] = source[i];
        }
        return true;
    });
}

bool BArrayAppend(const Bytes& source, Bytes& target, std::optional<long> count) {
    if (source.empty()) raise(err::kSubscript);
    if (count && *count < 0) raise(err::kInvalidCall);
    const size_t take = std::min(source.size(), static_cast<size_t>(count.value_or(source.size())));
    target.insert(target.end(), source.begin(), source.begin() + static_cast<std::ptrdiff_t>(take));
    return true;
}

bool BArrayMove(const Bytes& source, Bytes& target, const Variant& offset) {
    int64_t at = 0;
    if (!guardedRun("BArrayMove", [&] { at = longOf(offset.isEmpty() ? Variant(0) : offset); }))
        return false;
    if (source.empty()) return false;
    // The target's upper bound is a Long too.
    const int64_t last = at + static_cast<int64_t>(source.size()) - 1;
    if (!guardedRun("BArrayMove", [&] { longOf(Variant(last)); })) return false;
    if (at < 0) raise(err::kSubscript);
    const auto end = static_cast<size_t>(last) + 1;
    if (target.size() < end) grow(target, end);
    std::copy(source.begin(), source.end(), target.begin() + at);
    return true;
}

std::string HexDump(const Variant& text, int perLine) {
    return guarded<std::string>("HexDump", "",
                                [&] { return hexRendering(storageBytes(text), perLine); });
}

std::string HexDumpA(const Bytes& bytes, int perLine) {
    return guarded<std::string>("HexDumpA", "", [&] { return hexRendering(bytes, perLine); });
}

std::string HexOut(const Variant& text) {
    return guarded<std::string>("HexOut", "", [&] { return hexDigits(storageBytes(text)); });
}

std::string Encrypt(std::string_view text, std::string_view key) {
    return guarded<std::string>("Encrypt", "", [&] { return scramble(text, key); });
}

std::string PwdCode(std::string_view text) {
    std::string coded;
    ignoreErrors([&] { coded = hexDigits(storageBytes(scramble(text, frameworkKey()))); });
    return coded;
}

std::string frameworkKey() {
    const std::string key = ReadINI(gParamINI, "PARAM", "PwdKey");
    return key.empty() ? std::string(kDefaultKey) : key;
}

}  // namespace tv
