#pragma once
// The text of an INI file as the profile routines see it: sections and keys are found without
// regard to case, the first match wins, names and values are trimmed of blanks and tabs.
// Lines are kept byte for byte; new lines end with CR LF in the CP950 (Windows) files and with LF
// in the UTF-8 stores of this program.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

class IniText {
  public:
    // How names are folded: in CP950 a trail byte may be an ASCII letter and must keep its case.
    enum class Encoding { Cp950, Utf8 };

    IniText(std::string_view bytes, Encoding encoding);

    // The raw value of the first key in the first matching section.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // False when the names or the value would break the line structure (a line break anywhere,
    // "=" or a leading ";" or "[" in the key, "]" in the section name, an empty key).
    bool canHold(std::string_view section, std::string_view key, std::string_view value) const;
    // Replaces the first matching key, or adds it at the end of the section; a missing section
    // is added at the end of the file. A section name no header can hold changes nothing.
    void set(std::string_view section, std::string_view key, std::string_view value);
    // Removes the first matching key; false when there was none.
    bool erase(std::string_view section, std::string_view key);
    void addSection(std::string_view section);
    // The names of all sections, as written.
    std::vector<std::string> sections() const;

    std::string bytes() const;
    std::string fold(std::string_view name) const;

  private:
    struct Line {
        std::string text;
        std::string eol;
    };
    struct Range {
        size_t header, end;  // header line and one past the section's last line
    };

    bool isLeadByte(std::string_view text, size_t at) const;
    bool holdsSection(std::string_view section) const;
    std::optional<std::string_view> sectionName(std::string_view line) const;
    std::optional<Range> findSection(std::string_view section) const;
    std::optional<size_t> findKey(const Range& range, std::string_view key) const;
    void insertLine(size_t at, std::string text);

    std::vector<Line> lines_;
    Encoding encoding_;
};

// Blanks and tabs off both ends.
std::string_view trimBlanks(std::string_view text);

}  // namespace tv
