#include "util/TextFiles.h"

#include <cstdio>
#include <filesystem>
#include <functional>

#include "runtime/Cp950.h"
#include "runtime/ErrReport.h"
#include "runtime/Globals.h"
#include "runtime/Guard.h"
#include "runtime/VbString.h"
#include "util/ByteArrays.h"
#include "util/FileIo.h"
#include "util/PathMap.h"

namespace tv {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kWideBlank = "\u3000";

// The bytes from a 1-based position, as MidB takes them.
std::string_view midBytes(const Bytes& bytes, long start, long length) {
    if (start < 1 || length < 0) raise(err::kInvalidCall);
    const auto from = std::min(bytes.size(), static_cast<size_t>(start - 1));
    const auto count = std::min(bytes.size() - from, static_cast<size_t>(length));
    return {reinterpret_cast<const char*>(bytes.data()) + from, count};
}

std::string decode(std::string_view raw, bool nulToBlank) {
    std::string text = Replace(fromCp950(raw), kWideBlank, "  ");
    return nulToBlank ? Replace(text, std::string_view("\0", 1), " ") : text;
}

std::string field(const std::function<std::string()>& body) {
    std::string result;
    ignoreErrors([&] { result = body(); });
    return result;
}

}  // namespace

void WriteLog(std::string_view message, std::string_view file) {
    guardedRun(
        "WriteLog",
        [&] {
            const VbDate now = Now();
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d => ", now.year(),
                          now.month(), now.day(), now.hour(), now.minute(), now.second());
            const std::string_view path = file.empty() ? std::string_view(gLogFile) : file;
            fileio::append(mapPath(path),
                           toCp950(stamp + maskPasswords(message)) + std::string(kCrLf));
        },
        LogErrMsg);
}

void WriteTEXT(std::string_view text, std::string_view file) {
    guardedRun("WriteTEXT",
               [&] { fileio::append(mapPath(file), toCp950(text) + std::string(kCrLf)); });
}

bool ReadLine(std::istream& in, Bytes& line) {
    return guarded<bool>("ReadLine", false, [&] {
        if (!in.rdbuf() || in.fail()) raise(err::kBadFileName);
        std::streambuf& buffer = *in.rdbuf();
        constexpr auto kEnd = std::char_traits<char>::eof();
        if (buffer.sgetc() == kEnd) return false;
        Bytes stored;
        for (int byte = buffer.sbumpc(); byte != kEnd; byte = buffer.sbumpc()) {
            if (byte == '\r') {
                if (buffer.sgetc() == '\n') {
                    buffer.sbumpc();
                    break;
                }
                stored.push_back(' ');
            } else {
                stored.push_back(byte == 0 ? ' ' : static_cast<uint8_t>(byte));
            }
        }
        line = stored;
        return !stored.empty();
    });
}

void basBase_WriteStrCode(const Variant& value, std::string_view file) {
    guardedRun("basBase_WriteStrCode", [&] {
        const Bytes bytes = storageBytes(value);
        fileio::append(mapPath(file), std::string(bytes.begin(), bytes.end()) + std::string(kCrLf));
    });
}

void ClearFile(std::string_view file) {
    ignoreErrors([&] {
        const auto path = mapPath(file);
        std::error_code ec;
        std::filesystem::remove(path, ec);
        fileio::append(path, {});
    });
}

std::string BStrMid(const Bytes& bytes, long start, long length) {
    return field([&] { return decode(midBytes(bytes, start, length), true); });
}

std::string BStrMidTrim(const Bytes& bytes, long start, long length) {
    return field([&] { return Trim(decode(midBytes(bytes, start, length), false)); });
}

std::string BStrToText(const Bytes& bytes) {
    return field([&] {
        return Trim(decode({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, true));
    });
}

}  // namespace tv
