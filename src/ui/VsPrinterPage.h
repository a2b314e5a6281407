#pragma once
// The print control's document: every page is a list of drawing operations in twips, so the
// preview, a PDF file and a printer replay exactly the same thing.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <variant>
#include <vector>

class QPainter;
class QPagedPaintDevice;

namespace tv::print {

constexpr double kTwipsPerInch = 1440;

// A4, the paper of the stores' printers.
constexpr double kPaperWidth = 11906;
constexpr double kPaperHeight = 16838;

// Text on its baseline; the font is an index into the document's font table.
struct TextOp {
    QPointF origin;
    QString text;
    int font = 0;
};

struct LineOp {
    QLineF line;
};

struct FillOp {
    QRectF rect;
    QColor color;
};

struct PictureOp {
    QRectF rect;
    QImage image;
};

using PageOp = std::variant<TextOp, LineOp, FillOp, PictureOp>;

struct Page {
    QSizeF size;  // twips; wider than high for a landscape page
    std::vector<PageOp> ops;
};

struct Document {
    std::vector<Page> pages;
    std::vector<QFont> fonts;

    // The index of the font in the table, added on first use.
    int fontIndex(const QFont& font);
};

// Replays a page; the painter's transform must map twips onto the device.
void paintPage(QPainter& painter, const Document& document, const Page& page);

// Prints pages first..last (0-based, inclusive) on a PDF writer or printer, one device page each,
// with the paper and orientation of each page. Raises error 482 when the device cannot start.
void printPages(QPagedPaintDevice& device, const Document& document, int first, int last);

}  // namespace tv::print
