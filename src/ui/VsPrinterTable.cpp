// RenderControl: a grid printed as a ruled table, its fixed rows repeated on every page. The
// table keeps one compact copy of the grid's cells; each page holds only which rows it shows
// and draws them when it is shown or printed.
#include <QFontMetricsF>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "grid/FlexGrid.h"
#include "ui/FlexGridView.h"
#include "ui/VsPrinter.h"

namespace tv {
namespace {

constexpr double kDefaultColWidth = 1500;  // the view's default column, 100 pixels
constexpr double kCellPadX = 60;
constexpr double kCellPadY = 45;
const QColor kFixedBack(0xE0, 0xE0, 0xE0);

struct CellPlace {
    double horizontal;  // 0 left, 0.5 centre, 1 right
    double vertical;    // 0 top, 0.5 middle, 1 bottom
};

// The grid's alignments: three horizontal groups of top, centre, bottom; general is left.
CellPlace placeOf(FlexAlignment alignment) {
    if (alignment == flexAlignGeneral) return {0, 0.5};
    return {(alignment / 3) / 2.0, (alignment % 3) / 2.0};
}

// Builds the operation in place in the page: moving a whole operation variant trips GCC 12's
// false "may be used uninitialized" warning on QString.
template <class Op>
void put(print::Page& page, Op op) {
    page.ops.emplace_back(std::in_place_type<Op>, std::move(op));
}

// The whole text of the layout on one line.
QTextLine layOutOneLine(QTextLayout& layout) {
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setNumColumns(static_cast<int>(layout.text().size()));
    layout.endLayout();
    return line;
}

// A cell's text as printed in its column: cut to the room, measured and shaped.
struct PrintedText {
    QString text;
    double width = 0;
    QList<QGlyphRun> glyphs;
};

// Distinct texts kept per column; past that the column starts afresh, so that a year of order
// numbers does not pile up.
constexpr size_t kPrintedTextsPerColumn = 4096;

struct Column {
    int index;  // in the grid
    double left;
    double width;
    bool fixed;
};

// The grid as it stood when rendered: the printed columns' texts and alignments, and the
// rows' heights (a row of height 0 is hidden).
class TableCopy {
  public:
    TableCopy(const FlexGrid& grid, std::vector<Column> columns, const QFont& font, int fontIndex)
        : columns_(std::move(columns)),
          font_(font),
          fontIndex_(fontIndex),
          titleRows_(std::clamp(grid.FixedRows(), 0, grid.Rows())),
          right_(columns_.back().left + columns_.back().width),
          printed_(columns_.size()) {
        const QFontMetricsF metrics(font_);
        const double defaultHeight = std::ceil(metrics.lineSpacing()) + 2 * kCellPadY;
        const size_t cells = static_cast<size_t>(grid.Rows()) * columns_.size();
        cellEnd_.reserve(cells);
        alignments_.reserve(cells);
        heights_.reserve(static_cast<size_t>(grid.Rows()));
        for (int row = 0; row < grid.Rows(); ++row) {
            const int set = grid.RowHeight(row);
            heights_.push_back(static_cast<float>(set < 0 ? defaultHeight : set));
            for (const Column& column : columns_) {
                const std::string_view text = grid.cellView(row, column.index);
                pool_.insert(pool_.end(), text.begin(), text.end());
                cellEnd_.push_back(static_cast<uint32_t>(pool_.size()));
                alignments_.push_back(
                    static_cast<int8_t>(grid.displayAlignment(row, column.index)));
            }
        }
        pool_.shrink_to_fit();
    }

    int rows() const { return static_cast<int>(heights_.size()); }
    int titleRows() const { return titleRows_; }
    double heightOf(int row) const { return heights_[static_cast<size_t>(row)]; }
    double titleHeight() const {
        double height = 0;
        for (int row = 0; row < titleRows_; ++row) height += heightOf(row);
        return height;
    }

    // One page's share: the title rows, then rows first..end-1, from `top` down.
    void draw(print::Page& page, double top, int first, int end) const {
        const QFontMetricsF metrics(font_);
        // The rules come after the cells, so that the texts of a page go out together.
        std::vector<double> rules{top};
        for (int row = 0; row < titleRows_; ++row) drawRow(page, metrics, row, rules);
        for (int row = first; row < end; ++row) drawRow(page, metrics, row, rules);
        for (const double y : rules)
            put(page, print::LineOp{QLineF(columns_.front().left, y, right_, y)});
        const double bottom = rules.back();
        if (bottom <= top) return;
        for (const Column& column : columns_)
            put(page, print::LineOp{QLineF(column.left, top, column.left, bottom)});
        put(page, print::LineOp{QLineF(right_, top, right_, bottom)});
    }

  private:
    // Draws the row below the last rule and adds the rule below it.
    void drawRow(print::Page& page, const QFontMetricsF& metrics, int row,
                 std::vector<double>& rules) const {
        const double height = heightOf(row);
        if (height <= 0) return;
        const double y = rules.back();
        const bool titleRow = row < titleRows_;
        // Backgrounds first, so that the row's texts go out together.
        for (const Column& column : columns_)
            if (titleRow || column.fixed)
                put(page, print::FillOp{QRectF(column.left, y, column.width, height), kFixedBack});
        for (size_t c = 0; c < columns_.size(); ++c) drawCell(page, metrics, row, c, y, height);
        rules.push_back(y + height);
    }

    void drawCell(print::Page& page, const QFontMetricsF& metrics, int row, size_t c, double y,
                  double height) const {
        const size_t cell = static_cast<size_t>(row) * columns_.size() + c;
        const size_t begin = cell == 0 ? 0 : cellEnd_[cell - 1];
        const Column& column = columns_[c];
        const double room = column.width - 2 * kCellPadX;
        if (cellEnd_[cell] == begin || room <= 0) return;
        const PrintedText& printed = printedText(
            c, std::string_view(pool_.data() + begin, cellEnd_[cell] - begin), room, metrics);
        const CellPlace place = placeOf(static_cast<FlexAlignment>(alignments_[cell]));
        const double x = column.left + kCellPadX + (room - printed.width) * place.horizontal;
        const double top =
            y + kCellPadY + (height - 2 * kCellPadY - metrics.lineSpacing()) * place.vertical;
        put(page, print::TextOp{QPointF(x, top + metrics.ascent()), printed.text, fontIndex_,
                                printed.glyphs});
    }

    // The same texts come back on page after page (days, stores, counts): each is measured,
    // cut and shaped once.
    const PrintedText& printedText(size_t c, std::string_view cell, double room,
                                   const QFontMetricsF& metrics) const {
        auto& known = printed_[c];
        if (const auto it = known.find(cell); it != known.end()) return it->second;
        if (known.size() >= kPrintedTextsPerColumn) known.clear();
        PrintedText printed;
        printed.text = QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
        QTextLayout layout(printed.text, font_);
        printed.width = layOutOneLine(layout).horizontalAdvance();
        if (printed.width > room) {
            printed.text = metrics.elidedText(printed.text, Qt::ElideRight, room);
            layout.setText(printed.text);
            printed.width = layOutOneLine(layout).horizontalAdvance();
        }
        printed.glyphs = print::glyphsFromBaseline(layout.lineAt(0), printed.text);
        return known.emplace(cell, std::move(printed)).first->second;
    }

    const std::vector<Column> columns_;
    const QFont font_;
    const int fontIndex_;
    const int titleRows_;
    const double right_;
    std::vector<char> pool_;
    std::vector<uint32_t> cellEnd_;
    std::vector<int8_t> alignments_;
    std::vector<float> heights_;
    // Keys point into pool_, which no longer changes.
    mutable std::vector<std::unordered_map<std::string_view, PrintedText>> printed_;
};

class TableSlice : public print::Deferred {
  public:
    TableSlice(std::shared_ptr<const TableCopy> table, double top, int first, int end)
        : table_(std::move(table)), top_(top), first_(first), end_(end) {}
    void expand(print::Page& page) const override { table_->draw(page, top_, first_, end_); }

  private:
    std::shared_ptr<const TableCopy> table_;
    double top_;
    int first_;
    int end_;
};

}  // namespace

class VsPrinter::TableWriter {
  public:
    TableWriter(VsPrinter& printer, const FlexGrid& grid) : printer_(printer), grid_(grid) {}

    void write() {
        printer_.target();
        const QFont font = printer_.currentFont();
        const int fontIndex = printer_.document_.fontIndex(font);
        std::vector<Column> columns = layOutColumns();
        y_ = printer_.currentY_;
        if (!columns.empty()) {
            table_ = std::make_shared<const TableCopy>(grid_, std::move(columns), font, fontIndex);
            paginate();
        }
        printer_.currentX_ = printer_.marginLeft_;
        printer_.currentY_ = y_;
    }

  private:
    // Hidden columns are left out; a table wider than the margins allow is squeezed to fit.
    std::vector<Column> layOutColumns() const {
        std::vector<Column> columns;
        double total = 0;
        for (int col = 0; col < grid_.Cols(); ++col) {
            const int set = grid_.ColWidth(col);
            const double width = set < 0 ? kDefaultColWidth : set;
            if (width <= 0) continue;
            columns.push_back({col, 0, width, col < grid_.FixedCols()});
            total += width;
        }
        const double room = printer_.rightEdge() - printer_.marginLeft_;
        const double factor = total > room ? room / total : 1;
        double x = printer_.marginLeft_;
        for (Column& column : columns) {
            column.left = x;
            column.width *= factor;
            x += column.width;
        }
        return columns;
    }

    // Where each page's share of rows begins and ends; nothing is drawn yet.
    void paginate() {
        const TableCopy& table = *table_;
        const int first = table.titleRows();
        const double firstRow = first < table.rows() ? table.heightOf(first) : 0;
        // The title does not stand alone at the foot of a page.
        if (printer_.needsBreak(y_, table.titleHeight() + firstRow, printer_.marginTop_)) newPage();
        int sliceFirst = first;
        startSlice();
        for (int row = first; row < table.rows(); ++row) {
            const double height = table.heightOf(row);
            if (height <= 0) continue;
            if (printer_.needsBreak(y_, height, bodyTop_)) {
                closeSlice(sliceFirst, row);
                newPage();
                sliceFirst = row;
                startSlice();
            }
            y_ += height;
        }
        closeSlice(sliceFirst, table.rows());
    }

    void newPage() {
        printer_.NewPage();
        y_ = printer_.currentY_;
    }

    void startSlice() {
        sliceTop_ = y_;
        y_ += table_->titleHeight();
        bodyTop_ = y_;
    }

    void closeSlice(int first, int end) {
        printer_.add(
            print::DeferredOp{std::make_shared<TableSlice>(table_, sliceTop_, first, end)});
    }

    VsPrinter& printer_;
    const FlexGrid& grid_;
    std::shared_ptr<const TableCopy> table_;
    double y_ = 0;
    double sliceTop_ = 0;
    double bodyTop_ = 0;
};

void VsPrinter::RenderControl(const FlexGrid& grid) {
    TableWriter(*this, grid).write();
}

void VsPrinter::RenderControl(const FlexGridView& view) {
    RenderControl(view.grid());
}

}  // namespace tv
