#include "grid/basADOFG.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "data/Globals.h"
#include "data/basMsg.h"
#include "runtime/Cp950.h"
#include "runtime/DateSql.h"
#include "runtime/FileExists.h"
#include "runtime/Guard.h"
#include "runtime/Host.h"
#include "util/FileIo.h"
#include "util/PathMap.h"

namespace tv {
namespace {

// The grid's column data types.
constexpr int kFlexDate = 7;
constexpr int kFlexString = 8;
constexpr int kFlexVariant = 12;
constexpr int kFlexStringC = 30;
constexpr int kFlexStringW = 31;

// ---- loading ----

enum class DateText { Default, Display };

// One field of the result, read for every record, and whether its dates go through DBDateDisp.
struct Column {
    Field field;
    bool display;
};

// Date fields named so are time stamps: shown with their time even by the date-formatting
// loaders.
bool keepsTime(const std::string& name) {
    return name == "FileDate" || name == "UpdDate";
}

bool displayedAsDate(int adoType, const std::string& name) {
    if (adoType == ado::adDBDate) return true;
    const bool dateTime = adoType == ado::adDate || adoType == ado::adDBTimeStamp;
    return dateTime && !keepsTime(name);
}

std::vector<Column> columnsOf(const Recordset& rs, DateText dates) {
    const tv::Fields fields = rs.Fields();
    std::vector<Column> columns;
    columns.reserve(fields.Count());
    for (int i = 0; i < fields.Count(); ++i) {
        const Field field = fields.Item(i);
        const bool display =
            dates == DateText::Display && displayedAsDate(field.Type(), field.Name());
        columns.push_back({field, display});
    }
    return columns;
}

// The current record as a grid row: each field's text followed by a TAB.
void rowText(const std::vector<Column>& columns, std::string& text) {
    text.clear();
    for (const Column& column : columns) {
        const Variant value = column.field.Value();
        text += column.display ? DBDateDisp(value) : value.text();
        text += '\t';
    }
}

int64_t appendRows(FlexGrid& grid, Recordset& rs, DateText dates) {
    const std::vector<Column> columns = columnsOf(rs, dates);
    std::string text;
    int64_t n = 0;
    for (; !rs.Eof(); rs.MoveNext()) {
        ++n;
        rowText(columns, text);
        grid.AddItem(text);
        grid.setRowData(grid.Rows() - 1, rowstatus::kLoaded);
    }
    return n;
}

// Inserts the records from row `row` on; returns how many.
int64_t insertRows(FlexGrid& grid, Recordset& rs, DateText dates, int row) {
    const std::vector<Column> columns = columnsOf(rs, dates);
    std::string text;
    int64_t n = 0;
    for (; !rs.Eof(); rs.MoveNext(), ++row, ++n) {
        rowText(columns, text);
        grid.AddItem(text, row);
        grid.setRowData(row, rowstatus::kLoaded);
    }
    return n;
}

int listedType(int adoType) {
    struct Mapping {
        int ado, flex;
    };
    static constexpr Mapping kTypes[] = {
        {ado::adDate, kFlexDate},      {ado::adDBTimeStamp, kFlexDate},
        {ado::adChar, kFlexString},    {ado::adWChar, kFlexString},
        {ado::adVarChar, kFlexString}, {ado::adVarWChar, kFlexString},
    };
    for (const Mapping& m : kTypes) {
        if (m.ado == adoType) return m.flex;
    }
    return kFlexVariant;
}

int ownType(int adoType) {
    return adoType;
}

// A title row of field names over one column per field, typed by `typeOf`.
void setTitles(FlexGrid& grid, const Recordset& rs, int (*typeOf)(int)) {
    const tv::Fields fields = rs.Fields();
    grid.setRows(1);
    grid.setCols(fields.Count());
    for (int c = 0; c < fields.Count(); ++c) {
        const Field field = fields.Item(c);
        grid.setColDataType(c, typeOf(field.Type()));
        grid.setTextMatrix(0, c, field.Name());
    }
}

std::string sqlTag(const char* name, const std::string& sql) {
    return std::string(name) + "\r\npvSQL:" + sql;
}

void closeQuietly(Recordset& rs) {
    ignoreErrors([&] { rs.Close(); });
}

void redrawOn(FlexGrid& grid) {
    ignoreErrors([&] { grid.setRedraw(true); });
}

// Returns the rows loaded, or -1 when the result was empty or the load failed.
int64_t loadAppending(FlexGrid& grid, const std::string& sql, const char* name, DateText dates,
                      bool emptyFirst) {
    Recordset rs;
    const int64_t n = guarded<int64_t>(sqlTag(name, sql), -1, [&]() -> int64_t {
        rs = gConn.Execute(sql);
        grid.setRedraw(false);
        if (emptyFirst) grid.setRows(grid.FixedRows());
        if (rs.Eof()) return -1;
        grid.setCols(rs.Fields().Count());
        return appendRows(grid, rs, dates);
    });
    closeQuietly(rs);
    redrawOn(grid);
    ignoreErrors([&] {
        if (grid.Rows() >= 2) grid.setRow(1);
    });
    return n;
}

bool loadInPlace(FlexGrid& grid, const std::string& sql, const char* tag, DateText dates,
                 Variant* count) {
    if (grid.Row() < 0) return false;
    Recordset rs;
    const bool loaded = guarded(std::string(tag), false, [&] {
        rs = gConn.Execute(sql);
        grid.setRedraw(false);
        if (rs.Eof()) return false;
        const int first = grid.Row();
        grid.RemoveItem();
        const int64_t n = insertRows(grid, rs, dates, first);
        if (count) *count = Variant(n);
        grid.setRow(first + static_cast<int>(n) - 1);
        return true;
    });
    closeQuietly(rs);
    redrawOn(grid);
    return loaded;
}

// ---- row editing ----

int liveRows(const FlexGrid& grid) {
    int n = 0;
    for (int r = 1; r < grid.Rows(); ++r) n += grid.RowData(r) != rowstatus::kDeleted;
    return n;
}

// Sequence numbers follow the row numbers: deleted rows keep theirs, so they still count.
void renumber(FlexGrid& grid, int col) {
    for (int r = 1; r < grid.Rows(); ++r) {
        const std::string seq = std::to_string(r);
        if (grid.cellView(r, col) == seq) continue;
        grid.setTextMatrix(r, col, seq);
        if (grid.RowData(r) == rowstatus::kLoaded) grid.setRowData(r, rowstatus::kChanged);
    }
}

// The first live row from `from` down, else the nearest one above it, else row 0.
int nearestLiveRow(const FlexGrid& grid, int from) {
    for (int r = from; r < grid.Rows(); ++r) {
        if (grid.RowData(r) != rowstatus::kDeleted) return r;
    }
    for (int r = from; r >= 1; --r) {
        if (grid.RowData(r) != rowstatus::kDeleted) return r;
    }
    return 0;
}

// ---- export ----

// A file that must not exist yet (not even one created since it was looked for), written
// through a buffer. After a failure the lines before it stay in the file.
class NewFile {
  public:
    explicit NewFile(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)) {
        if (fd_ < 0) fileio::raiseFileError(errno, true);
    }
    ~NewFile() {
        if (fd_ < 0) return;
        ignoreErrors([&] { flush(); });
        ::close(fd_);
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    void writeLine(std::string_view utf8) {
        buffer_ += toCp950(utf8);
        buffer_ += "\r\n";
        if (buffer_.size() >= kFlushAt) flush();
    }

    void close() {
        flush();
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) fileio::raiseFileError(errno, true);
    }

  private:
    static constexpr size_t kFlushAt = 64 * 1024;

    void flush() {
        std::string_view rest = buffer_;
        while (!rest.empty()) {
            const ssize_t put = ::write(fd_, rest.data(), rest.size());
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) fileio::raiseFileError(errno, true);
            rest.remove_prefix(static_cast<size_t>(put));
        }
        buffer_.clear();
    }

    int fd_;
    std::string buffer_;
};

using LineBuilder = std::function<void(int row, std::string& line)>;

// Writes one line per grid row, from row 0 on. The result is True only once the file is closed,
// so a failed last write is not taken for success.
bool saveGrid(const FlexGrid& grid, const std::string& fileName, const char* tag,
              const LineBuilder& lineOf) {
    return guarded(std::string(tag), false, [&] {
        if (grid.Rows() == 0) return false;
        if (FileExists(fileName)) {
            MsgBox(LocalMsg("FileExist"), mb::OKOnly);
            return false;
        }
        NewFile file(mapPath(fileName));
        std::string line;
        for (int r = 0; r < grid.Rows(); ++r) {
            lineOf(r, line);
            file.writeLine(line);
        }
        file.close();
        return true;
    });
}

bool isTextType(int flexType) {
    return flexType == kFlexString || flexType == kFlexStringC || flexType == kFlexStringW;
}

}  // namespace

bool FGLoad(FlexGrid& grid, const std::string& pvSQL, Variant* count) {
    const int64_t n = loadAppending(grid, pvSQL, "FGLoad", DateText::Default, true);
    if (n < 0) return false;
    if (count) *count = Variant(n + 1);
    return true;
}

bool LoadFG(FlexGrid& grid, const std::string& pvSQL, bool append) {
    return loadAppending(grid, pvSQL, "LoadFG", DateText::Display, !append) >= 0;
}

bool FGList(FlexGrid& grid, const std::string& pvSQL, Variant* count) {
    Recordset rs;
    const bool loaded = guarded(sqlTag("FGList", pvSQL), false, [&] {
        rs = gConn.Execute(pvSQL);
        grid.setRedraw(false);
        setTitles(grid, rs, listedType);
        if (rs.Eof()) return false;
        const int64_t n = appendRows(grid, rs, DateText::Default);
        if (count) *count = Variant(n);
        return true;
    });
    redrawOn(grid);
    closeQuietly(rs);
    return loaded;
}

bool FGLoadRST(FlexGrid& grid, Recordset& rs, Variant* count) {
    const bool loaded = guarded(std::string("FGLoadRST"), false, [&] {
        if (rs.State() != ado::adStateOpen || rs.Eof()) return false;
        grid.setRedraw(false);
        setTitles(grid, rs, ownType);
        const int64_t n = appendRows(grid, rs, DateText::Default);
        if (count) *count = Variant(n);
        return true;
    });
    redrawOn(grid);
    return loaded;
}

bool FGLoadRow(FlexGrid& grid, const std::string& pvSQL, Variant* count) {
    return loadInPlace(grid, pvSQL, "basADOFG_FGLoadRow", DateText::Default, count);
}

bool LoadFGRow(FlexGrid& grid, const std::string& pvSQL, Variant* count) {
    return loadInPlace(grid, pvSQL, "basADOFG_LoadFGRow", DateText::Display, count);
}

void FGAddItem(FlexGrid& grid, int seqCol) {
    const bool added = guardedRun("FGAddItem", [&] {
        const std::string seq = std::to_string(liveRows(grid) + 1);
        grid.AddItem(seqCol < 0 ? std::string("-1\t") : std::string(seqCol, '\t') + seq + '\t');
        const int last = grid.Rows() - 1;
        grid.setRowData(last, rowstatus::kAdded);
        grid.setRow(last);
    });
    if (!added) grid.setRow(grid.Rows() - 1);
}

void FGDelItem(FlexGrid& grid, int seqCol) {
    guardedRun("FGDelItem", [&] {
        if (grid.Rows() <= 1) return;
        const int current = grid.Row();
        bool removed = false;
        switch (grid.RowData(current)) {
            case rowstatus::kAdded:
                grid.RemoveItem();
                removed = true;
                break;
            case rowstatus::kLoaded:
            case rowstatus::kChanged:
                grid.setRowData(current, rowstatus::kDeleted);
                grid.setRowHeight(current, 1);
                break;
            case rowstatus::kDeleted:
                MsgBox("ErrorFGDelItem", mb::OKOnly | mb::Question);
                return;
            default:
                break;
        }
        grid.setRedraw(false);
        if (grid.Rows() <= 1 || seqCol < 0) return;
        renumber(grid, seqCol);
        if (!removed) grid.setRow(nearestLiveRow(grid, current));
    });
    redrawOn(grid);
}

bool SaveFG2File(const FlexGrid& grid, const std::string& fileName) {
    return saveGrid(grid, fileName, "SaveFG2File", [&](int row, std::string& line) {
        line.clear();
        for (int c = 0; c < grid.Cols(); ++c) {
            if (c > 0) line += '\t';
            line += grid.cellView(row, c);
        }
    });
}

bool SaveFG2CSV(const FlexGrid& grid, const std::string& fileName) {
    int start = 0;
    return saveGrid(grid, fileName, "SaveFG2CSV", [&](int row, std::string& line) {
        // A leading record-number column is the store's own key, not data.
        if (row == 0) start = grid.cellView(0, 0) == "RNo" ? 1 : 0;
        line.clear();
        for (int c = start; c < grid.Cols(); ++c) {
            if (c > start) line += ',';
            const std::string_view cell = grid.cellView(row, c);
            const bool quote = row > 0 && isTextType(grid.ColDataType(c));
            line += quote ? QuotStr(Variant(cell)) : std::string(cell);
        }
    });
}

}  // namespace tv
