#include "data/QuotedLines.h"

#include <algorithm>

namespace tv {

// Values are appended a run of plain characters at a time into the strings of the line before,
// so that a long file costs neither a character-wise append nor an allocation per value.
bool QuotedLines::next(std::vector<std::string>& values) {
    if (at_ >= text_.size()) return false;
    size_t count = 0;
    const auto nextValue = [&]() -> std::string& {
        if (count == values.size()) values.emplace_back();
        std::string& value = values[count++];
        value.clear();
        return value;
    };
    std::string* value = &nextValue();
    bool quoted = false;
    while (at_ < text_.size()) {
        const auto plain = [quoted](char c) {
            return c != '\'' && (quoted || (c != ',' && c != '\n' && c != '\r'));
        };
        const auto stop =
            std::find_if_not(text_.begin() + static_cast<std::ptrdiff_t>(at_), text_.end(), plain);
        const auto end = static_cast<size_t>(stop - text_.begin());
        value->append(text_, at_, end - at_);
        at_ = end;
        if (at_ == text_.size()) break;
        const char c = text_[at_];
        if (c == ',') {
            value = &nextValue();
            ++at_;
            continue;
        }
        if (c == '\n' || (c == '\r' && text_.substr(at_, 2) == "\r\n")) {
            at_ += c == '\r' ? 2 : 1;
            break;
        }
        // A doubled apostrophe inside quotes closes and opens again: no special case needed.
        if (c == '\'') quoted = !quoted;
        *value += c;
        ++at_;
    }
    values.resize(count);
    return true;
}

}  // namespace tv
