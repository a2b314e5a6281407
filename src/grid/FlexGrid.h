#pragma once
// FlexGrid: the data side of the program's grid control, without any GUI. Screens and the grid
// helpers work on it; a Qt item model in ui/ shows it and follows its change notifications.
//
// Names: members that the grid control has keep the control's names. A property P is read with
// P(...) and written with setP(..., value) (Rows()/setRows(n), TextMatrix(r, c)/
// setTextMatrix(r, c, text)); the control's methods keep their names (AddItem, RemoveItem,
// Clear, Select). Members the control lacks are lowerCamelCase (cellView, displayAlignment,
// addObserver).
//
// Indexes are 0-based like the control's. Row and Col may be -1 (no current cell). A row or
// column index outside the grid raises error 381; a value a property cannot take raises
// error 380. ColWidth and RowHeight are in twips; -1 stands for the view's default size.
//
// Texts are UTF-8. A row keeps its cells as one length-prefixed run of bytes in a shared text
// pool, so a grid of hundreds of thousands of short rows costs little more than its text;
// rows that are edited move to the end of the pool and the pool is compacted when half of it
// is dead.
//
// Notifications: structural changes come as begin/end pairs around the change (as item models
// need them), other changes after the fact. While Redraw is False nothing is sent but one
// beginReset before the first change; setting Redraw back to True sends the matching endReset,
// after which an observer re-reads everything (texts, sizes, formats, current cell).

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tv {

// The control's alignment values.
enum FlexAlignment : int {
    flexAlignLeftTop = 0,
    flexAlignLeftCenter = 1,
    flexAlignLeftBottom = 2,
    flexAlignCenterTop = 3,
    flexAlignCenterCenter = 4,
    flexAlignCenterBottom = 5,
    flexAlignRightTop = 6,
    flexAlignRightCenter = 7,
    flexAlignRightBottom = 8,
    flexAlignGeneral = 9,
};

// Properties that Cell can set over a range of cells.
enum FlexCellProperty : int {
    flexcpAlignment = 2,
};

class FlexGridObserver {
  public:
    virtual ~FlexGridObserver() = default;

    virtual void beginReset() {}
    virtual void endReset() {}
    virtual void beginInsertRows(int /*first*/, int /*last*/) {}
    virtual void endInsertRows() {}
    virtual void beginRemoveRows(int /*first*/, int /*last*/) {}
    virtual void endRemoveRows() {}
    virtual void beginInsertCols(int /*first*/, int /*last*/) {}
    virtual void endInsertCols() {}
    virtual void beginRemoveCols(int /*first*/, int /*last*/) {}
    virtual void endRemoveCols() {}

    // Texts, cell alignments or selection marks in the block changed.
    virtual void cellsChanged(int /*row1*/, int /*col1*/, int /*row2*/, int /*col2*/) {}
    // Row heights.
    virtual void rowFormatChanged(int /*first*/, int /*last*/) {}
    // Column widths, alignments or data types.
    virtual void colFormatChanged(int /*first*/, int /*last*/) {}
    // FixedRows or FixedCols.
    virtual void fixedChanged() {}
    // Row or Col.
    virtual void currentChanged() {}
    virtual void topRowChanged() {}
};

class FlexGrid {
  public:
    explicit FlexGrid(int rows = 1, int cols = 1, int fixedRows = 1, int fixedCols = 0);
    FlexGrid(const FlexGrid&) = delete;
    FlexGrid& operator=(const FlexGrid&) = delete;

    // Size. Shrinking drops the rows or columns at the end; growing adds empty ones; the
    // other cells keep their contents. The fixed counts shrink with the grid.
    int Rows() const { return static_cast<int>(rows_.size()); }
    void setRows(int rows);
    int Cols() const { return static_cast<int>(cols_.size()); }
    void setCols(int cols);
    int FixedRows() const { return fixedRows_; }
    void setFixedRows(int rows);
    int FixedCols() const { return fixedCols_; }
    void setFixedCols(int cols);

    // Current cell and scroll position. They follow the grid when it shrinks.
    int Row() const { return row_; }
    void setRow(int row);
    int Col() const { return col_; }
    void setCol(int col);
    void Select(int row, int col);
    int TopRow() const { return topRow_; }
    void setTopRow(int row);

    // Cell texts.
    std::string TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, std::string_view text);
    std::string Text() const;
    void setText(std::string_view text);
    // The text without a copy; valid until the grid next changes.
    std::string_view cellView(int row, int col) const;

    // Adds a row from TAB-separated cell texts, appended or inserted before the given row
    // (Rows appends). Fields beyond the last column are dropped; missing ones stay empty.
    void AddItem(std::string_view item);
    void AddItem(std::string_view item, int row);
    // Removes the current row, or the given one.
    void RemoveItem();
    void RemoveItem(int row);
    // Empties every cell and drops the cell alignments; sizes, row and column settings stay.
    void Clear();

    // Per row.
    int RowData(int row) const;
    void setRowData(int row, int value);
    int RowHeight(int row) const;
    void setRowHeight(int row, int twips);
    bool IsSelected(int row) const;
    void setIsSelected(int row, bool selected);

    // Per column.
    int ColDataType(int col) const;
    void setColDataType(int col, int type);
    int ColWidth(int col) const;
    void setColWidth(int col, int twips);
    FlexAlignment ColAlignment(int col) const;
    void setColAlignment(int col, FlexAlignment alignment);

    // Cell properties. The range may be given in either order and includes both ends.
    int Cell(FlexCellProperty property, int row, int col) const;
    void setCell(FlexCellProperty property, int row1, int col1, int row2, int col2, int value);
    // The cell's own alignment, else its column's.
    FlexAlignment displayAlignment(int row, int col) const;

    // Column titles separated by "|", each optionally led by "<", "^" or ">" (left, centre,
    // right). Setting it sets Cols, the texts of row 0 and every column's alignment (General
    // for a title without a mark).
    const std::string& FormatString() const { return formatString_; }
    void setFormatString(std::string_view format);

    bool Redraw() const { return redraw_; }
    void setRedraw(bool on);

    const std::string& Tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }

    // Observers must outlive their registration.
    void addObserver(FlexGridObserver* observer);
    void removeObserver(FlexGridObserver* observer);

  private:
    struct RowRec {
        uint32_t offset = 0;  // of the row's cells in pool_
        uint32_t size = 0;    // bytes; 0 when every cell is empty
        int32_t data = 0;
        int32_t height = -1;
        uint32_t style = 0;  // 1 + index into styles_, 0 for none
        bool selected = false;
    };
    struct ColRec {
        int32_t width = -1;
        int32_t dataType = 0;
        FlexAlignment alignment = flexAlignGeneral;
    };

    void checkRow(int row) const;
    void checkCol(int col) const;
    void checkCell(int row, int col) const;
    std::string_view rowBytes(const RowRec& rec) const;
    void decodeRow(const RowRec& rec, std::vector<std::string_view>& cells) const;
    void storeRow(RowRec& rec, std::string_view bytes);
    RowRec encodeItem(std::string_view item);
    void truncateRow(RowRec& rec, int cols);
    void dropRow(RowRec& rec);
    void compactIfSparse();
    std::vector<int8_t>& styleOf(RowRec& rec);
    void resizeStyles(int cols);
    void clampCurrent();

    template <class F>
    void before(F&& f);
    template <class F>
    void after(F&& f);

    std::vector<RowRec> rows_;
    std::vector<ColRec> cols_;
    std::vector<char> pool_;
    size_t deadBytes_ = 0;
    std::vector<std::vector<int8_t>> styles_;  // per-cell alignment, -1 for none
    std::vector<uint32_t> freeStyles_;
    int fixedRows_ = 0;
    int fixedCols_ = 0;
    int row_ = -1;
    int col_ = -1;
    int topRow_ = 0;
    bool redraw_ = true;
    bool resetBegun_ = false;
    std::string formatString_;
    std::string tag_;
    std::vector<FlexGridObserver*> observers_;
    std::vector<std::string_view> scratchCells_;
    std::string scratchBytes_;
};

}  // namespace tv
