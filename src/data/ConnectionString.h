#pragma once
// ADO and ODBC connection strings: "key=value;…" with values optionally in "…", '…' or {…}.

#include <string>
#include <string_view>
#include <vector>

namespace tv::driver {

struct Pair {
    std::string key;
    std::string value;
};

// The pairs in the order written; keys and unquoted values trimmed.
std::vector<Pair> parseConnectionString(std::string_view text);

// The value of the last pair whose key matches (case-insensitive), "" when there is none.
std::string findValue(const std::vector<Pair>& pairs, std::string_view key);
bool hasKey(const std::vector<Pair>& pairs, std::string_view key);

// "key=value;" for each pair; values that need it are put in braces (ODBC) or quotes (ADO).
std::string joinOdbc(const std::vector<Pair>& pairs);

// Keys whose value is a secret: it is never read back.
bool isPasswordKey(std::string_view key);

bool equalsNoCase(std::string_view a, std::string_view b);
bool startsWithNoCase(std::string_view text, std::string_view prefix);
std::string lowerAscii(std::string_view text);

}  // namespace tv::driver
