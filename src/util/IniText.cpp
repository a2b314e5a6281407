#include "util/IniText.h"

namespace tv {
namespace {

constexpr std::string_view kBlanks = " \t";

struct Entry {
    std::string_view key, value;
};

// "key = value": both trimmed; comment lines and lines without "=" hold no entry.
std::optional<Entry> entry(std::string_view line) {
    const std::string_view trimmed = trimBlanks(line);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return std::nullopt;
    const size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos || equals == 0) return std::nullopt;
    return Entry{trimBlanks(trimmed.substr(0, equals)), trimBlanks(trimmed.substr(equals + 1))};
}

}  // namespace

std::string_view trimBlanks(std::string_view text) {
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

IniText::IniText(std::string_view bytes, Encoding encoding) : encoding_(encoding) {
    while (!bytes.empty()) {
        const size_t newline = bytes.find('\n');
        std::string_view text = bytes.substr(0, newline);
        std::string eol = newline == std::string_view::npos ? "" : "\n";
        // A file may end in a CR alone: it ends the line, not the line's text.
        if (text.ends_with('\r')) {
            text.remove_suffix(1);
            eol.insert(0, "\r");
        }
        lines_.push_back({std::string(text), std::move(eol)});
        bytes.remove_prefix(newline == std::string_view::npos ? bytes.size() : newline + 1);
    }
}

bool IniText::isLeadByte(const std::string_view text, size_t at) const {
    const auto byte = static_cast<unsigned char>(text[at]);
    return encoding_ == Encoding::Cp950 && byte >= 0x81 && byte <= 0xFE && at + 1 < text.size();
}

// "[name]" (also "[name" and "[name] ; note"): the name, trimmed. A "]" that is the trail byte
// of a double-byte character (設 is B3 5D) does not close it.
std::optional<std::string_view> IniText::sectionName(std::string_view line) const {
    line = trimBlanks(line);
    if (!line.starts_with('[')) return std::nullopt;
    line.remove_prefix(1);
    size_t close = 0;
    while (close < line.size() && line[close] != ']') close += isLeadByte(line, close) ? 2 : 1;
    return trimBlanks(line.substr(0, close));
}

std::string IniText::fold(std::string_view name) const {
    std::string folded(trimBlanks(name));
    for (size_t i = 0; i < folded.size(); ++i) {
        if (isLeadByte(folded, i))
            ++i;
        else if (folded[i] >= 'A' && folded[i] <= 'Z')
            folded[i] = static_cast<char>(folded[i] - 'A' + 'a');
    }
    return folded;
}

bool IniText::canHold(std::string_view section, std::string_view key,
                      std::string_view value) const {
    const auto breaksLine = [](std::string_view text) {
        return text.find_first_of("\r\n") != std::string_view::npos;
    };
    key = trimBlanks(key);
    if (breaksLine(section) || breaksLine(key) || breaksLine(value)) return false;
    if (key.empty() || key.front() == ';' || key.front() == '[') return false;
    if (key.find('=') != std::string_view::npos) return false;
    return holdsSection(section);
}

// Whether the header written for the name reads back as that name: a "]" in it, or a lone CP950
// lead byte at its end that would swallow the closing "]", makes another name.
bool IniText::holdsSection(std::string_view section) const {
    const std::string header = "[" + std::string(section) + "]";
    return sectionName(header) == trimBlanks(section);
}

std::optional<IniText::Range> IniText::findSection(std::string_view section) const {
    const std::string wanted = fold(section);
    for (size_t i = 0; i < lines_.size(); ++i) {
        const auto name = sectionName(lines_[i].text);
        if (!name || fold(*name) != wanted) continue;
        size_t end = i + 1;
        while (end < lines_.size() && !sectionName(lines_[end].text)) ++end;
        return Range{i, end};
    }
    return std::nullopt;
}

std::optional<size_t> IniText::findKey(const Range& range, std::string_view key) const {
    const std::string wanted = fold(key);
    for (size_t i = range.header + 1; i < range.end; ++i)
        if (const auto found = entry(lines_[i].text); found && fold(found->key) == wanted) return i;
    return std::nullopt;
}

std::optional<std::string> IniText::value(std::string_view section, std::string_view key) const {
    const auto range = findSection(section);
    if (!range) return std::nullopt;
    const auto at = findKey(*range, key);
    if (!at) return std::nullopt;
    return std::string(entry(lines_[*at].text)->value);
}

void IniText::insertLine(size_t at, std::string text) {
    const std::string eol = encoding_ == Encoding::Cp950 ? "\r\n" : "\n";
    // A line that ended in a lone CR keeps it, or a CR left in its text would end it instead.
    if (at > 0 && !lines_[at - 1].eol.ends_with('\n'))
        lines_[at - 1].eol = lines_[at - 1].eol.empty() ? eol : lines_[at - 1].eol + "\n";
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(text), eol});
}

void IniText::addSection(std::string_view section) {
    if (holdsSection(section) && !findSection(section))
        insertLine(lines_.size(), "[" + std::string(section) + "]");
}

void IniText::set(std::string_view section, std::string_view key, std::string_view value) {
    std::string line = std::string(trimBlanks(key)) + "=" + std::string(value);
    addSection(section);
    const auto found = findSection(section);
    if (!found) return;
    const Range range = *found;
    if (const auto at = findKey(range, key)) {
        lines_[*at].text = std::move(line);
        return;
    }
    size_t after = range.end;
    while (after > range.header + 1 && trimBlanks(lines_[after - 1].text).empty()) --after;
    insertLine(after, std::move(line));
}

bool IniText::erase(std::string_view section, std::string_view key) {
    const auto range = findSection(section);
    const auto at = range ? findKey(*range, key) : std::nullopt;
    if (!at) return false;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*at));
    return true;
}

std::vector<std::string> IniText::sections() const {
    std::vector<std::string> names;
    for (const Line& line : lines_)
        if (const auto name = sectionName(line.text)) names.emplace_back(*name);
    return names;
}

std::string IniText::bytes() const {
    std::string out;
    for (const Line& line : lines_) out.append(line.text).append(line.eol);
    return out;
}

}  // namespace tv
