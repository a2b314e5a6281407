#include "data/QuotedLines.h"

#include <array>

namespace tv {

namespace {

// The characters that end a run of plain characters outside quotes.
constexpr std::array<bool, 256> kStops = [] {
    std::array<bool, 256> stops{};
    for (const unsigned char c : std::string_view("',\n\r")) stops[c] = true;
    return stops;
}();

}  // namespace

// A doubled apostrophe inside quotes closes and opens them again, which needs no special case.
bool QuotedLines::next(std::vector<std::string_view>& values) {
    if (at_ >= text_.size()) return false;
    values.clear();
    size_t start = at_;
    while (at_ < text_.size()) {
        const char c = text_[at_];
        if (!kStops[static_cast<unsigned char>(c)]) {
            ++at_;
        } else if (c == '\'') {
            const size_t close = text_.find('\'', at_ + 1);
            at_ = close == std::string_view::npos ? text_.size() : close + 1;
        } else if (c == ',') {
            values.push_back(text_.substr(start, at_ - start));
            start = ++at_;
        } else if (c == '\n' || text_.substr(at_, 2) == "\r\n") {
            values.push_back(text_.substr(start, at_ - start));
            at_ += c == '\r' ? 2 : 1;
            return true;
        } else {
            ++at_;  // a CR alone is part of the value
        }
    }
    values.push_back(text_.substr(start));
    return true;
}

}  // namespace tv
