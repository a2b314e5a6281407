// Builds the message catalogue (a SQLite store read through the Jet provider, table Msg) from
// its text source: one message a line, identifier TAB text, UTF-8; blank lines and lines
// starting with "#" are skipped.
//
//   msgdb SOURCE OUTPUT...
//
// Each output is written to a temporary file first and moved into place, so a failed run never
// leaves a half-built catalogue behind.

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr size_t kMaxIdChars = 30;  // the lookup's parameter size

constexpr const char* kSchema =
    "CREATE TABLE Msg ("
    " MsgID VARCHAR(30) COLLATE NOCASE NOT NULL PRIMARY KEY,"
    " MsgText VARCHAR(255))";

struct Message {
    std::string id;
    std::string text;
};

size_t utf8Chars(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

std::vector<Message> readSource(const std::filesystem::path& source) {
    std::ifstream in(source, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + source.string());
    std::vector<Message> messages;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        const std::string where = source.string() + ":" + std::to_string(number) + ": ";
        const size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0)
            throw std::runtime_error(where + "expected an identifier, a TAB and the text");
        Message message{line.substr(0, tab), line.substr(tab + 1)};
        if (utf8Chars(message.id) > kMaxIdChars)
            throw std::runtime_error(where + "identifier longer than 30 characters");
        messages.push_back(std::move(message));
    }
    return messages;
}

using Db = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;
using Stmt = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

void check(sqlite3* db, int rc, const std::string& what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        throw std::runtime_error(what + ": " + sqlite3_errmsg(db));
}

void writeCatalogue(const std::filesystem::path& path, const std::vector<Message>& messages) {
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Db db(raw, sqlite3_close);
    check(db.get(), rc, "cannot create " + path.string());
    check(db.get(), sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr), "begin");
    check(db.get(), sqlite3_exec(db.get(), kSchema, nullptr, nullptr, nullptr), "schema");
    sqlite3_stmt* rawInsert = nullptr;
    check(db.get(),
          sqlite3_prepare_v2(db.get(), "INSERT INTO Msg (MsgID, MsgText) VALUES (?, ?)", -1,
                             &rawInsert, nullptr),
          "insert");
    Stmt insert(rawInsert, sqlite3_finalize);
    for (const Message& m : messages) {
        sqlite3_bind_text(insert.get(), 1, m.id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert.get(), 2, m.text.c_str(), -1, SQLITE_TRANSIENT);
        check(db.get(), sqlite3_step(insert.get()), "message " + m.id);
        sqlite3_reset(insert.get());
    }
    check(db.get(), sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr), "commit");
}

void build(const std::filesystem::path& output, const std::vector<Message>& messages) {
    std::filesystem::path temp = output;
    temp += ".tmp";
    if (output.has_parent_path()) std::filesystem::create_directories(output.parent_path());
    std::filesystem::remove(temp);
    try {
        writeCatalogue(temp, messages);
    } catch (...) {
        std::filesystem::remove(temp);
        throw;
    }
    std::filesystem::rename(temp, output);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: msgdb SOURCE OUTPUT...\n";
        return 2;
    }
    try {
        const std::vector<Message> messages = readSource(argv[1]);
        for (int i = 2; i < argc; ++i) build(argv[i], messages);
    } catch (const std::exception& e) {
        std::cerr << "msgdb: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
