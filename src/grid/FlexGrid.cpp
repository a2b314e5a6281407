#include "grid/FlexGrid.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "runtime/VbError.h"

namespace tv {

namespace {

constexpr int32_t kBadIndex = 381;
constexpr int32_t kBadValue = 380;
// Dead bytes below this never trigger a compaction: small grids are not worth it.
constexpr size_t kCompactFloor = 64 * 1024;

constexpr auto kNoEvent = [](FlexGridObserver&) {};

void requireValue(bool ok) {
    if (!ok) raise(kBadValue, "Invalid property value");
}

// Pool offsets are 32-bit; a grid of 4 GB of text is beyond any screen.
void requireRoom(size_t poolSize, size_t extra) {
    if (poolSize + extra > std::numeric_limits<uint32_t>::max()) raise(err::kOutOfMemory);
}

// A cell is its byte length as a base-128 varint, then its bytes.
template <class Out>
void putCell(Out& out, std::string_view text) {
    size_t n = text.size();
    while (n >= 0x80) {
        out.push_back(static_cast<char>((n & 0x7F) | 0x80));
        n >>= 7;
    }
    out.push_back(static_cast<char>(n));
    out.insert(out.end(), text.begin(), text.end());
}

std::string_view takeCell(const char*& p) {
    size_t n = 0;
    int shift = 0;
    unsigned char b = 0;
    do {
        b = static_cast<unsigned char>(*p++);
        n |= static_cast<size_t>(b & 0x7F) << shift;
        shift += 7;
    } while (b & 0x80);
    const std::string_view cell(p, n);
    p += n;
    return cell;
}

// Bytes of the first `cells` cells of an encoded row, without the empty cells at their end.
size_t keptBytes(std::string_view bytes, int cells) {
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    size_t kept = 0;
    for (int i = 0; i < cells && p < end; ++i) {
        if (!takeCell(p).empty()) kept = static_cast<size_t>(p - bytes.data());
    }
    return kept;
}

struct Title {
    std::string_view text;
    FlexAlignment alignment;
};

std::vector<Title> parseFormat(std::string_view format) {
    static constexpr std::pair<char, FlexAlignment> kMarks[] = {
        {'<', flexAlignLeftCenter}, {'^', flexAlignCenterCenter}, {'>', flexAlignRightCenter}};
    std::vector<Title> titles;
    size_t start = 0;
    for (;;) {
        const size_t bar = format.find('|', start);
        Title title{format.substr(start, bar == std::string_view::npos ? bar : bar - start),
                    flexAlignGeneral};
        for (const auto& [mark, alignment] : kMarks) {
            if (!title.text.empty() && title.text.front() == mark) {
                title.text.remove_prefix(1);
                title.alignment = alignment;
                break;
            }
        }
        titles.push_back(title);
        if (bar == std::string_view::npos) return titles;
        start = bar + 1;
    }
}

}  // namespace

template <class F>
void FlexGrid::before(F&& f) {
    if (!redraw_) {
        if (resetBegun_) return;
        resetBegun_ = true;
        for (FlexGridObserver* o : observers_) o->beginReset();
        return;
    }
    for (FlexGridObserver* o : observers_) f(*o);
}

template <class F>
void FlexGrid::after(F&& f) {
    if (!redraw_) return;
    for (FlexGridObserver* o : observers_) f(*o);
}

FlexGrid::FlexGrid(int rows, int cols, int fixedRows, int fixedCols) {
    requireValue(rows >= 0 && cols >= 0 && fixedRows >= 0 && fixedCols >= 0);
    rows_.resize(rows);
    cols_.resize(cols);
    fixedRows_ = std::min(fixedRows, rows);
    fixedCols_ = std::min(fixedCols, cols);
    row_ = std::min(fixedRows_, rows - 1);
    col_ = std::min(fixedCols_, cols - 1);
    topRow_ = std::max(row_, 0);
}

// ---- checks and storage ----

void FlexGrid::checkRow(int row) const {
    if (row < 0 || row >= Rows()) raise(kBadIndex, "Subscript out of range");
}

void FlexGrid::checkCol(int col) const {
    if (col < 0 || col >= Cols()) raise(kBadIndex, "Subscript out of range");
}

void FlexGrid::checkCell(int row, int col) const {
    checkRow(row);
    checkCol(col);
}

std::string_view FlexGrid::rowBytes(const RowRec& rec) const {
    if (rec.size == 0) return {};
    return {pool_.data() + rec.offset, rec.size};
}

void FlexGrid::decodeRow(const RowRec& rec, std::vector<std::string_view>& cells) const {
    cells.clear();
    const std::string_view bytes = rowBytes(rec);
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end) cells.push_back(takeCell(p));
}

// Puts a row's new bytes in place when they fit, at the pool's end otherwise.
void FlexGrid::storeRow(RowRec& rec, std::string_view bytes) {
    const bool atEnd = rec.size > 0 && rec.offset + rec.size == pool_.size();
    if (bytes.size() <= rec.size) {
        if (!bytes.empty()) std::memcpy(pool_.data() + rec.offset, bytes.data(), bytes.size());
        deadBytes_ += rec.size - bytes.size();
    } else if (atEnd) {
        requireRoom(rec.offset, bytes.size());
        pool_.resize(rec.offset);
        pool_.insert(pool_.end(), bytes.begin(), bytes.end());
    } else {
        requireRoom(pool_.size(), bytes.size());
        deadBytes_ += rec.size;
        rec.offset = static_cast<uint32_t>(pool_.size());
        pool_.insert(pool_.end(), bytes.begin(), bytes.end());
    }
    rec.size = static_cast<uint32_t>(bytes.size());
    compactIfSparse();
}

FlexGrid::RowRec FlexGrid::encodeItem(std::string_view item) {
    requireRoom(pool_.size(), item.size() + 5 * cols_.size());
    RowRec rec;
    rec.offset = static_cast<uint32_t>(pool_.size());
    size_t kept = pool_.size();
    size_t start = 0;
    for (int col = 0; col < Cols(); ++col) {
        const size_t tab = item.find('\t', start);
        const std::string_view field =
            item.substr(start, tab == std::string_view::npos ? tab : tab - start);
        putCell(pool_, field);
        if (!field.empty()) kept = pool_.size();
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    pool_.resize(kept);
    rec.size = static_cast<uint32_t>(kept - rec.offset);
    return rec;
}

void FlexGrid::truncateRow(RowRec& rec, int cols) {
    const size_t kept = keptBytes(rowBytes(rec), cols);
    deadBytes_ += rec.size - kept;
    rec.size = static_cast<uint32_t>(kept);
}

void FlexGrid::dropRow(RowRec& rec) {
    deadBytes_ += rec.size;
    rec.size = 0;
    if (rec.style == 0) return;
    styles_[rec.style - 1].clear();
    freeStyles_.push_back(rec.style - 1);
    rec.style = 0;
}

void FlexGrid::compactIfSparse() {
    if (deadBytes_ < kCompactFloor || deadBytes_ * 2 < pool_.size()) return;
    std::vector<char> fresh;
    fresh.reserve(pool_.size() - std::min(deadBytes_, pool_.size()));
    for (RowRec& rec : rows_) {
        const std::string_view bytes = rowBytes(rec);
        rec.offset = static_cast<uint32_t>(fresh.size());
        fresh.insert(fresh.end(), bytes.begin(), bytes.end());
    }
    pool_.swap(fresh);
    deadBytes_ = 0;
}

std::vector<int8_t>& FlexGrid::styleOf(RowRec& rec) {
    if (rec.style == 0) {
        if (freeStyles_.empty()) {
            styles_.emplace_back();
            rec.style = static_cast<uint32_t>(styles_.size());
        } else {
            rec.style = freeStyles_.back() + 1;
            freeStyles_.pop_back();
        }
        styles_[rec.style - 1].assign(cols_.size(), -1);
    }
    return styles_[rec.style - 1];
}

// Keyed by the rows that own a list: a list shrunk to no columns still belongs to its row, and
// free lists stay empty.
void FlexGrid::resizeStyles(int cols) {
    for (const RowRec& rec : rows_) {
        if (rec.style != 0) styles_[rec.style - 1].resize(cols, -1);
    }
}

// After the grid shrank: fixed counts, current cell and top row stay inside it.
void FlexGrid::clampCurrent() {
    const int fixedRows = std::min(fixedRows_, Rows());
    const int fixedCols = std::min(fixedCols_, Cols());
    if (fixedRows != fixedRows_ || fixedCols != fixedCols_) {
        fixedRows_ = fixedRows;
        fixedCols_ = fixedCols;
        after([](FlexGridObserver& o) { o.fixedChanged(); });
    }
    const int row = std::min(row_, Rows() - 1);
    const int col = std::min(col_, Cols() - 1);
    if (row != row_ || col != col_) {
        row_ = row;
        col_ = col;
        after([](FlexGridObserver& o) { o.currentChanged(); });
    }
    const int top = std::min(topRow_, std::max(Rows() - 1, 0));
    if (top != topRow_) {
        topRow_ = top;
        after([](FlexGridObserver& o) { o.topRowChanged(); });
    }
}

// ---- size ----

void FlexGrid::setRows(int rows) {
    requireValue(rows >= 0);
    const int old = Rows();
    if (rows > old) {
        before([&](FlexGridObserver& o) { o.beginInsertRows(old, rows - 1); });
        rows_.resize(rows);
        after([](FlexGridObserver& o) { o.endInsertRows(); });
    } else if (rows < old) {
        before([&](FlexGridObserver& o) { o.beginRemoveRows(rows, old - 1); });
        for (int r = rows; r < old; ++r) dropRow(rows_[r]);
        rows_.resize(rows);
        if (rows_.capacity() > 4 * rows_.size() + 1024) rows_.shrink_to_fit();
        compactIfSparse();
        after([](FlexGridObserver& o) { o.endRemoveRows(); });
        clampCurrent();
    }
}

void FlexGrid::setCols(int cols) {
    requireValue(cols >= 0);
    const int old = Cols();
    if (cols > old) {
        before([&](FlexGridObserver& o) { o.beginInsertCols(old, cols - 1); });
        cols_.resize(cols);
        resizeStyles(cols);
        after([](FlexGridObserver& o) { o.endInsertCols(); });
    } else if (cols < old) {
        before([&](FlexGridObserver& o) { o.beginRemoveCols(cols, old - 1); });
        for (RowRec& rec : rows_) truncateRow(rec, cols);
        resizeStyles(cols);
        cols_.resize(cols);
        compactIfSparse();
        after([](FlexGridObserver& o) { o.endRemoveCols(); });
        clampCurrent();
    }
}

void FlexGrid::setFixedRows(int rows) {
    requireValue(rows >= 0 && rows <= Rows());
    if (rows == fixedRows_) return;
    before(kNoEvent);
    fixedRows_ = rows;
    after([](FlexGridObserver& o) { o.fixedChanged(); });
}

void FlexGrid::setFixedCols(int cols) {
    requireValue(cols >= 0 && cols <= Cols());
    if (cols == fixedCols_) return;
    before(kNoEvent);
    fixedCols_ = cols;
    after([](FlexGridObserver& o) { o.fixedChanged(); });
}

// ---- current cell ----

void FlexGrid::setRow(int row) {
    Select(row, col_);
}

void FlexGrid::setCol(int col) {
    Select(row_, col);
}

void FlexGrid::Select(int row, int col) {
    if (row < -1 || row >= Rows()) raise(kBadIndex, "Invalid Row value");
    if (col < -1 || col >= Cols()) raise(kBadIndex, "Invalid Col value");
    if (row == row_ && col == col_) return;
    before(kNoEvent);
    row_ = row;
    col_ = col;
    after([](FlexGridObserver& o) { o.currentChanged(); });
}

// Always announced, even when unchanged: setting it asks the view to scroll there.
void FlexGrid::setTopRow(int row) {
    if (row < 0 || row >= Rows()) raise(kBadIndex, "Invalid Row value");
    before(kNoEvent);
    topRow_ = row;
    after([](FlexGridObserver& o) { o.topRowChanged(); });
}

// ---- texts ----

std::string_view FlexGrid::cellView(int row, int col) const {
    checkCell(row, col);
    const std::string_view bytes = rowBytes(rows_[row]);
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    for (int i = 0; p < end; ++i) {
        const std::string_view cell = takeCell(p);
        if (i == col) return cell;
    }
    return {};
}

std::string FlexGrid::TextMatrix(int row, int col) const {
    return std::string(cellView(row, col));
}

void FlexGrid::setTextMatrix(int row, int col, std::string_view text) {
    checkCell(row, col);
    before(kNoEvent);
    RowRec& rec = rows_[row];
    decodeRow(rec, scratchCells_);
    if (scratchCells_.size() <= static_cast<size_t>(col)) scratchCells_.resize(col + 1);
    scratchCells_[col] = text;
    while (!scratchCells_.empty() && scratchCells_.back().empty()) scratchCells_.pop_back();
    scratchBytes_.clear();
    for (std::string_view cell : scratchCells_) putCell(scratchBytes_, cell);
    storeRow(rec, scratchBytes_);
    after([&](FlexGridObserver& o) { o.cellsChanged(row, col, row, col); });
}

std::string FlexGrid::Text() const {
    return TextMatrix(row_, col_);
}

void FlexGrid::setText(std::string_view text) {
    setTextMatrix(row_, col_, text);
}

void FlexGrid::AddItem(std::string_view item) {
    AddItem(item, Rows());
}

void FlexGrid::AddItem(std::string_view item, int row) {
    if (row < 0 || row > Rows()) raise(kBadIndex, "Subscript out of range");
    // The text may be a view of this grid's own pool, which encoding can move.
    const bool aliased =
        !pool_.empty() && item.data() >= pool_.data() && item.data() < pool_.data() + pool_.size();
    const RowRec rec = aliased ? encodeItem(std::string(item)) : encodeItem(item);
    before([&](FlexGridObserver& o) { o.beginInsertRows(row, row); });
    rows_.insert(rows_.begin() + row, rec);
    after([](FlexGridObserver& o) { o.endInsertRows(); });
}

void FlexGrid::RemoveItem() {
    RemoveItem(row_);
}

void FlexGrid::RemoveItem(int row) {
    checkRow(row);
    before([&](FlexGridObserver& o) { o.beginRemoveRows(row, row); });
    dropRow(rows_[row]);
    rows_.erase(rows_.begin() + row);
    compactIfSparse();
    after([](FlexGridObserver& o) { o.endRemoveRows(); });
    if (row < fixedRows_) {
        --fixedRows_;
        after([](FlexGridObserver& o) { o.fixedChanged(); });
    }
    clampCurrent();
}

void FlexGrid::Clear() {
    before(kNoEvent);
    for (RowRec& rec : rows_) {
        rec.size = 0;
        rec.style = 0;
    }
    std::vector<char>().swap(pool_);
    deadBytes_ = 0;
    styles_.clear();
    freeStyles_.clear();
    if (Rows() > 0 && Cols() > 0) {
        after([&](FlexGridObserver& o) { o.cellsChanged(0, 0, Rows() - 1, Cols() - 1); });
    }
}

// ---- per row ----

int FlexGrid::RowData(int row) const {
    checkRow(row);
    return rows_[row].data;
}

// Not shown, so not announced.
void FlexGrid::setRowData(int row, int value) {
    checkRow(row);
    rows_[row].data = value;
}

int FlexGrid::RowHeight(int row) const {
    checkRow(row);
    return rows_[row].height;
}

void FlexGrid::setRowHeight(int row, int twips) {
    checkRow(row);
    requireValue(twips >= -1);
    before(kNoEvent);
    rows_[row].height = twips;
    after([&](FlexGridObserver& o) { o.rowFormatChanged(row, row); });
}

bool FlexGrid::IsSelected(int row) const {
    checkRow(row);
    return rows_[row].selected;
}

void FlexGrid::setIsSelected(int row, bool selected) {
    checkRow(row);
    before(kNoEvent);
    rows_[row].selected = selected;
    if (Cols() > 0) after([&](FlexGridObserver& o) { o.cellsChanged(row, 0, row, Cols() - 1); });
}

// ---- per column ----

int FlexGrid::ColDataType(int col) const {
    checkCol(col);
    return cols_[col].dataType;
}

void FlexGrid::setColDataType(int col, int type) {
    checkCol(col);
    before(kNoEvent);
    cols_[col].dataType = type;
    after([&](FlexGridObserver& o) { o.colFormatChanged(col, col); });
}

int FlexGrid::ColWidth(int col) const {
    checkCol(col);
    return cols_[col].width;
}

void FlexGrid::setColWidth(int col, int twips) {
    checkCol(col);
    requireValue(twips >= -1);
    before(kNoEvent);
    cols_[col].width = twips;
    after([&](FlexGridObserver& o) { o.colFormatChanged(col, col); });
}

FlexAlignment FlexGrid::ColAlignment(int col) const {
    checkCol(col);
    return cols_[col].alignment;
}

void FlexGrid::setColAlignment(int col, FlexAlignment alignment) {
    checkCol(col);
    requireValue(alignment >= flexAlignLeftTop && alignment <= flexAlignGeneral);
    before(kNoEvent);
    cols_[col].alignment = alignment;
    after([&](FlexGridObserver& o) { o.colFormatChanged(col, col); });
}

// ---- cell properties ----

FlexAlignment FlexGrid::displayAlignment(int row, int col) const {
    checkCell(row, col);
    const RowRec& rec = rows_[row];
    if (rec.style != 0) {
        const std::vector<int8_t>& style = styles_[rec.style - 1];
        if (style[col] >= 0) return static_cast<FlexAlignment>(style[col]);
    }
    return cols_[col].alignment;
}

int FlexGrid::Cell(FlexCellProperty property, int row, int col) const {
    requireValue(property == flexcpAlignment);
    return displayAlignment(row, col);
}

void FlexGrid::setCell(FlexCellProperty property, int row1, int col1, int row2, int col2,
                       int value) {
    requireValue(property == flexcpAlignment);
    requireValue(value >= flexAlignLeftTop && value <= flexAlignGeneral);
    checkCell(row1, col1);
    checkCell(row2, col2);
    if (row1 > row2) std::swap(row1, row2);
    if (col1 > col2) std::swap(col1, col2);
    before(kNoEvent);
    for (int r = row1; r <= row2; ++r) {
        std::vector<int8_t>& style = styleOf(rows_[r]);
        std::fill(style.begin() + col1, style.begin() + col2 + 1, static_cast<int8_t>(value));
    }
    after([&](FlexGridObserver& o) { o.cellsChanged(row1, col1, row2, col2); });
}

void FlexGrid::setFormatString(std::string_view format) {
    std::string text(format);
    const std::vector<Title> titles = parseFormat(text);
    setCols(static_cast<int>(titles.size()));
    if (Rows() == 0) setRows(1);
    for (int c = 0; c < Cols(); ++c) {
        setTextMatrix(0, c, titles[c].text);
        setColAlignment(c, titles[c].alignment);
    }
    formatString_ = std::move(text);
}

// ---- redraw and observers ----

void FlexGrid::setRedraw(bool on) {
    if (on == redraw_) return;
    redraw_ = on;
    if (!on || !resetBegun_) return;
    resetBegun_ = false;
    for (FlexGridObserver* o : observers_) o->endReset();
}

void FlexGrid::addObserver(FlexGridObserver* observer) {
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
        observers_.push_back(observer);
    }
}

void FlexGrid::removeObserver(FlexGridObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

}  // namespace tv
