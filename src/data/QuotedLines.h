#pragma once
// Reads comma-separated lines of SQL literals (the table text files the program writes) into
// their values. A value is split off only at a comma outside apostrophe quotes, and a line whose
// quote is still open at its end goes on into the next line, the line break being part of the
// value: text holding commas or line breaks comes back whole. Lines end with CR LF or LF.
// Values are handed back as they stand in the file, quotes included, as views into the text.

#include <string_view>
#include <vector>

namespace tv {

class QuotedLines {
  public:
    explicit QuotedLines(std::string_view text) : text_(text) {}

    // The values of the next line; false when no line is left.
    bool next(std::vector<std::string_view>& values);

  private:
    std::string_view text_;
    size_t at_ = 0;
};

}  // namespace tv
