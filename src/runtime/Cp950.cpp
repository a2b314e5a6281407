#include "runtime/Cp950.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace tv {
namespace {

size_t utf8Width(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

size_t cp950Width(std::string_view bytes, size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    return lead >= 0x81 && lead <= 0xFE && at + 1 < bytes.size() ? 2 : 1;
}

// One open converter per direction and thread; opening one costs more than most conversions.
class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv lacks CP950");
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    iconv_t get() {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        return cd_;
    }

  private:
    iconv_t cd_;
};

bool isAscii(char c) {
    return static_cast<unsigned char>(c) < 0x80;
}

// Converts with iconv, putting "?" for each character the target lacks. ASCII reads the same in
// both encodings, so its runs are copied as they stand and iconv sees only the characters
// between them (a run ends only after a whole character: a CP950 trail byte may be ASCII).
std::string convert(std::string_view in, Converter& converter,
                    size_t (*skipWidth)(std::string_view, size_t)) {
    iconv_t cd = converter.get();
    std::string out;
    out.reserve(in.size() * 3 / 2 + 8);
    char buffer[4096];
    size_t at = 0;
    while (at < in.size()) {
        const size_t ascii = static_cast<size_t>(
            std::find_if_not(in.begin() + static_cast<std::ptrdiff_t>(at), in.end(), isAscii) -
            in.begin());
        out.append(in, at, ascii - at);
        size_t end = ascii;
        while (end < in.size() && !isAscii(in[end])) end += skipWidth(in, end);
        for (at = ascii; at < end;) {
            char* src = const_cast<char*>(in.data() + at);
            size_t srcLeft = end - at;
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, dst - buffer);
            at = end - srcLeft;
            if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
                out += '?';
                at += skipWidth(in, at);
            }
        }
    }
    return out;
}

}  // namespace

std::string toCp950(std::string_view utf8) {
    thread_local Converter converter("CP950", "UTF-8");
    return convert(utf8, converter, [](std::string_view text, size_t at) {
        return std::min(utf8Width(static_cast<unsigned char>(text[at])), text.size() - at);
    });
}

std::string fromCp950(std::string_view bytes) {
    thread_local Converter converter("UTF-8", "CP950");
    return convert(bytes, converter, cp950Width);
}

size_t cp950Length(std::string_view utf8) {
    return toCp950(utf8).size();
}

std::string cp950Left(std::string_view utf8, size_t maxBytes) {
    size_t used = 0, at = 0;
    while (at < utf8.size()) {
        const size_t width =
            std::min(utf8Width(static_cast<unsigned char>(utf8[at])), utf8.size() - at);
        const size_t bytes = width == 1 ? 1 : cp950Length(utf8.substr(at, width));
        if (used + bytes > maxBytes) break;
        used += bytes;
        at += width;
    }
    return std::string(utf8.substr(0, at));
}

size_t charLength(std::string_view utf8) {
    size_t n = 0;
    for (size_t at = 0; at < utf8.size(); at += utf8Width(static_cast<unsigned char>(utf8[at])))
        ++n;
    return n;
}

std::string charMid(std::string_view utf8, size_t start1, size_t count) {
    size_t at = 0, index = 1;
    while (at < utf8.size() && index < start1) {
        at += utf8Width(static_cast<unsigned char>(utf8[at]));
        ++index;
    }
    size_t end = at;
    for (size_t taken = 0; end < utf8.size() && taken < count; ++taken)
        end += utf8Width(static_cast<unsigned char>(utf8[end]));
    return std::string(utf8.substr(std::min(at, utf8.size()),
                                   std::min(end, utf8.size()) - std::min(at, utf8.size())));
}

}  // namespace tv
