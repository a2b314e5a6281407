#pragma once
// The print control's document: every page is a list of drawing operations in twips, so the
// preview, a PDF file and a printer replay exactly the same thing.

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <variant>
#include <vector>

class QPainter;
class QPagedPaintDevice;
class QTextLine;

namespace tv {
class Progress;
}

namespace tv::print {

constexpr double kTwipsPerInch = 1440;

// A4, the paper of the stores' printers.
constexpr double kPaperWidth = 11906;
constexpr double kPaperHeight = 16838;

// Text on its baseline; the font is an index into the document's font table. The glyphs, when
// given, are the text shaped in advance in that font and placed from the origin, so that a text
// printed on many pages is shaped once.
struct TextOp {
    QPointF origin;
    QString text;
    int font = 0;
    QList<QGlyphRun> glyphs;
};

// The glyphs of a laid-out line of the text, placed from the start of its baseline as a TextOp
// wants them; none when the line needs what only drawn text does (control characters,
// right-to-left runs, decorations).
QList<QGlyphRun> glyphsFromBaseline(const QTextLine& line, const QString& text);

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

struct Page;

// Content drawn from a source of its own each time its page is shown or printed, so that a
// document of thousands of pages does not hold every page's drawing at once.
class Deferred {
  public:
    virtual ~Deferred() = default;
    // Appends the drawing operations to the page.
    virtual void expand(Page& page) const = 0;
};

struct DeferredOp {
    std::shared_ptr<const Deferred> content;
};

using PageOp = std::variant<TextOp, LineOp, FillOp, PictureOp, DeferredOp>;

struct Page {
    QSizeF size;  // twips; wider than high for a landscape page
    std::vector<PageOp> ops;
};

// The page with its deferred content expanded in place.
Page expanded(const Page& page);

struct Document {
    std::vector<Page> pages;
    std::vector<QFont> fonts;

    // The index of the font in the table, added on first use.
    int fontIndex(const QFont& font);
};

// Replays a page; the painter's transform must map twips onto the device.
void paintPage(QPainter& painter, const Document& document, const Page& page);

// Prints pages first..last (0-based, inclusive) on a PDF writer or printer, one device page each,
// with the paper and orientation of each page, telling the progress after each page. Returns
// false when the progress asked to stop (the pages so far are out). Raises error 482 when the
// device cannot start.
bool printPages(QPagedPaintDevice& device, const Document& document, int first, int last,
                Progress& progress);

}  // namespace tv::print
