// The quote-aware line reader of table text files (the dump's import, the store reload): any
// text is read to its end without reading more than it holds, and lines written from values
// (texts quoted with their apostrophes doubled, holding commas and line breaks) read back as
// the same values.

#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "data/QuotedLines.h"

namespace {

using tv::fuzz::require;

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

void readsAnyText(std::string_view text) {
    tv::QuotedLines lines(text);
    std::vector<std::string_view> values;
    size_t bytes = 0;
    size_t count = 0;
    while (lines.next(values)) {
        for (const std::string_view value : values) bytes += value.size();
        require(++count <= text.size() + 1);
    }
    require(bytes <= text.size());
}

void valuesComeBackWhole(FuzzedDataProvider& in) {
    std::vector<std::vector<std::string>> written;
    std::string file;
    while (in.remaining_bytes() > 0 && written.size() < 16) {
        std::vector<std::string> row;
        const size_t cells = in.ConsumeIntegralInRange<size_t>(1, 6);
        for (size_t c = 0; c < cells; ++c) {
            const std::string text = in.ConsumeRandomLengthString(24);
            row.push_back(in.ConsumeBool() ? quoted(text) : std::to_string(text.size()));
        }
        for (size_t c = 0; c < row.size(); ++c) file += (c ? "," : "") + row[c];
        file += in.ConsumeBool() ? "\r\n" : "\n";
        written.push_back(std::move(row));
    }
    tv::QuotedLines lines(file);
    std::vector<std::string_view> values;
    for (const auto& row : written) {
        require(lines.next(values));
        require(std::vector<std::string>(values.begin(), values.end()) == row);
    }
    require(!lines.next(values));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool()) {
        readsAnyText(in.ConsumeRemainingBytesAsString());
    } else {
        valuesComeBackWhole(in);
    }
    return 0;
}
