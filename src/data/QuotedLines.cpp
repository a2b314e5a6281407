#include "data/QuotedLines.h"

namespace tv {

bool QuotedLines::next(std::vector<std::string>& values) {
    if (at_ >= text_.size()) return false;
    values.assign(1, std::string());
    bool quoted = false;
    for (; at_ < text_.size(); ++at_) {
        const char c = text_[at_];
        if (!quoted && c == ',') {
            values.emplace_back();
            continue;
        }
        if (!quoted && (c == '\n' || (c == '\r' && text_.substr(at_, 2) == "\r\n"))) {
            at_ += c == '\r' ? 2 : 1;
            return true;
        }
        // A doubled apostrophe inside quotes closes and opens again: no special case needed.
        if (c == '\'') quoted = !quoted;
        values.back() += c;
    }
    return true;
}

}  // namespace tv
