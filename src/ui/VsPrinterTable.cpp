// RenderControl: a grid printed as a ruled table, its fixed rows repeated on every page.
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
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

}  // namespace

class VsPrinter::TableWriter {
  public:
    TableWriter(VsPrinter& printer, const FlexGrid& grid)
        : printer_(printer),
          grid_(grid),
          font_(printer.currentFont()),
          metrics_(font_),
          defaultHeight_(std::ceil(metrics_.lineSpacing()) + 2 * kCellPadY) {}

    void write() {
        printer_.target();
        fontIndex_ = printer_.document_.fontIndex(font_);
        layOutColumns();
        y_ = printer_.currentY_;
        if (!columns_.empty()) writeRows();
        printer_.currentX_ = printer_.marginLeft_;
        printer_.currentY_ = y_;
    }

  private:
    struct Column {
        int index;
        double left;
        double width;
    };

    int titleRows() const { return std::clamp(grid_.FixedRows(), 0, grid_.Rows()); }

    // Hidden columns are left out; a table wider than the margins allow is squeezed to fit.
    void layOutColumns() {
        double total = 0;
        for (int col = 0; col < grid_.Cols(); ++col) {
            const int set = grid_.ColWidth(col);
            const double width = set < 0 ? kDefaultColWidth : set;
            if (width <= 0) continue;
            columns_.push_back({col, 0, width});
            total += width;
        }
        const double room = printer_.rightEdge() - printer_.marginLeft_;
        const double factor = total > room ? room / total : 1;
        double x = printer_.marginLeft_;
        for (Column& column : columns_) {
            column.left = x;
            column.width *= factor;
            x += column.width;
        }
        right_ = x;
    }

    double heightOf(int row) const {
        const int set = grid_.RowHeight(row);
        return set < 0 ? defaultHeight_ : set;
    }

    double titleHeight() const {
        double height = 0;
        for (int row = 0; row < titleRows(); ++row) height += heightOf(row);
        return height;
    }

    void writeRows() {
        const int first = titleRows();
        const double firstRow = first < grid_.Rows() ? heightOf(first) : 0;
        // The title does not stand alone at the foot of a page.
        if (printer_.needsBreak(y_, titleHeight() + firstRow, printer_.marginTop_)) newPage();
        startFrame();
        for (int row = first; row < grid_.Rows(); ++row) {
            const double height = heightOf(row);
            if (height <= 0) continue;
            if (printer_.needsBreak(y_, height, bodyTop_)) {
                closeFrame();
                newPage();
                startFrame();
            }
            writeRow(row, height);
        }
        closeFrame();
    }

    void newPage() {
        printer_.NewPage();
        y_ = printer_.currentY_;
    }

    void startFrame() {
        frameTop_ = y_;
        printer_.add(print::LineOp{QLineF(columns_.front().left, y_, right_, y_)});
        for (int row = 0; row < titleRows(); ++row)
            if (const double height = heightOf(row); height > 0) writeRow(row, height);
        bodyTop_ = y_;
    }

    void closeFrame() {
        if (y_ <= frameTop_) return;
        for (const Column& column : columns_)
            printer_.add(print::LineOp{QLineF(column.left, frameTop_, column.left, y_)});
        printer_.add(print::LineOp{QLineF(right_, frameTop_, right_, y_)});
    }

    void writeRow(int row, double height) {
        const bool fixedRow = row < grid_.FixedRows();
        for (const Column& column : columns_) {
            if (fixedRow || column.index < grid_.FixedCols())
                printer_.add(
                    print::FillOp{QRectF(column.left, y_, column.width, height), kFixedBack});
            writeCell(row, column, height);
        }
        y_ += height;
        printer_.add(print::LineOp{QLineF(columns_.front().left, y_, right_, y_)});
    }

    void writeCell(int row, const Column& column, double height) {
        const std::string_view bytes = grid_.cellView(row, column.index);
        const double room = column.width - 2 * kCellPadX;
        if (bytes.empty() || room <= 0) return;
        QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
        double width = metrics_.horizontalAdvance(text);
        if (width > room) {
            text = metrics_.elidedText(text, Qt::ElideRight, room);
            width = metrics_.horizontalAdvance(text);
        }
        const CellPlace place = placeOf(grid_.displayAlignment(row, column.index));
        const double x = column.left + kCellPadX + (room - width) * place.horizontal;
        const double top =
            y_ + kCellPadY + (height - 2 * kCellPadY - metrics_.lineSpacing()) * place.vertical;
        printer_.add(print::TextOp{QPointF(x, top + metrics_.ascent()), text, fontIndex_});
    }

    VsPrinter& printer_;
    const FlexGrid& grid_;
    const QFont font_;
    const QFontMetricsF metrics_;
    const double defaultHeight_;
    int fontIndex_ = 0;
    std::vector<Column> columns_;
    double right_ = 0;
    double y_ = 0;
    double frameTop_ = 0;
    double bodyTop_ = 0;
};

void VsPrinter::RenderControl(const FlexGrid& grid) {
    TableWriter(*this, grid).write();
}

void VsPrinter::RenderControl(const FlexGridView& view) {
    RenderControl(view.grid());
}

}  // namespace tv
