#include "ui/VsPrinterPage.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>

#include "runtime/Progress.h"
#include "runtime/VbError.h"

namespace tv::print {
namespace {

constexpr int32_t kPrinterError = 482;
constexpr double kLineWidth = 15;  // one pixel at 96 dpi

// Shaped texts wait and go out together, one glyph run per font, and so do lines, until
// something else is drawn: a PDF page then holds a few text and path objects instead of one
// per cell and rule.
class OpPainter {
  public:
    OpPainter(QPainter& painter, const Document& document)
        : painter_(painter), document_(document) {
        painter_.setPen(QPen(Qt::black, kLineWidth));
        painter_.setBrush(Qt::NoBrush);
    }
    void operator()(const TextOp& op) {
        if (!op.glyphs.isEmpty()) return queue(op);
        flush();
        if (op.font != font_) {
            painter_.setFont(document_.fonts[static_cast<size_t>(op.font)]);
            font_ = op.font;
        }
        painter_.drawText(op.origin, op.text);
    }
    void operator()(const LineOp& op) {
        flushTexts();
        lines_.append(op.line);
    }
    void operator()(const FillOp& op) {
        flush();
        painter_.fillRect(op.rect, op.color);
    }
    void operator()(const PictureOp& op) {
        flush();
        painter_.drawImage(op.rect, op.image);
    }
    void operator()(const DeferredOp& op) {
        Page drawn;
        op.content->expand(drawn);
        for (const PageOp& inner : drawn.ops) std::visit(*this, inner);
    }

    // Draws what waits.
    void flush() {
        flushTexts();
        if (lines_.isEmpty()) return;
        painter_.drawLines(lines_);
        lines_.clear();
    }

  private:
    struct Batch {
        QRawFont font;
        QList<quint32> indexes;
        QList<QPointF> positions;
    };

    void flushTexts() {
        for (const Batch& batch : batches_) {
            QGlyphRun run;
            run.setRawFont(batch.font);
            run.setGlyphIndexes(batch.indexes);
            run.setPositions(batch.positions);
            painter_.drawGlyphRun(QPointF(), run);
        }
        batches_.clear();
    }

    void queue(const TextOp& op) {
        if (!lines_.isEmpty()) flush();
        for (const QGlyphRun& run : op.glyphs) {
            const QRawFont font = run.rawFont();
            auto batch = std::find_if(batches_.begin(), batches_.end(),
                                      [&](const Batch& b) { return b.font == font; });
            if (batch == batches_.end()) batch = batches_.insert(batches_.end(), {font, {}, {}});
            batch->indexes.append(run.glyphIndexes());
            for (const QPointF& position : run.positions())
                batch->positions.append(position + op.origin);
        }
    }

    QPainter& painter_;
    const Document& document_;
    int font_ = -1;
    std::vector<Batch> batches_;
    QList<QLineF> lines_;
};

QPageLayout layoutOf(const Page& page) {
    const double shortSide = std::min(page.size.width(), page.size.height());
    const double longSide = std::max(page.size.width(), page.size.height());
    const QPageSize paper(QSizeF(shortSide / kTwipsPerInch, longSide / kTwipsPerInch),
                          QPageSize::Inch, {}, QPageSize::FuzzyMatch);
    const auto orientation =
        page.size.width() > page.size.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
    return QPageLayout(paper, orientation, QMarginsF(0, 0, 0, 0));
}

void scaleToTwips(QPainter& painter, const QPaintDevice& device) {
    painter.resetTransform();
    painter.scale(device.logicalDpiX() / kTwipsPerInch, device.logicalDpiY() / kTwipsPerInch);
}

}  // namespace

QList<QGlyphRun> glyphsFromBaseline(const QTextLine& line, const QString& text) {
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20; }))
        return {};
    QList<QGlyphRun> runs = line.glyphRuns();
    const QPointF baseline(line.x(), line.y() + line.ascent());
    for (QGlyphRun& run : runs) {
        if (run.flags()) return {};
        QList<QPointF> positions = run.positions();
        for (QPointF& position : positions) position -= baseline;
        run.setPositions(positions);
    }
    return runs;
}

int Document::fontIndex(const QFont& font) {
    const auto it = std::find(fonts.begin(), fonts.end(), font);
    if (it != fonts.end()) return static_cast<int>(it - fonts.begin());
    fonts.push_back(font);
    return static_cast<int>(fonts.size()) - 1;
}

Page expanded(const Page& page) {
    Page out{page.size, {}};
    for (const PageOp& op : page.ops) {
        if (const auto* deferred = std::get_if<DeferredOp>(&op))
            deferred->content->expand(out);
        else
            out.ops.push_back(op);
    }
    return out;
}

void paintPage(QPainter& painter, const Document& document, const Page& page) {
    painter.save();
    OpPainter draw(painter, document);
    for (const PageOp& op : page.ops) std::visit(draw, op);
    draw.flush();
    painter.restore();
}

bool printPages(QPagedPaintDevice& device, const Document& document, int first, int last,
                Progress& progress) {
    QPainter painter;
    bool complete = true;
    for (int index = first; index <= last; ++index) {
        const Page& page = document.pages[static_cast<size_t>(index)];
        const QPageLayout layout = layoutOf(page);
        // Printers refuse a layout change while printing unless it really changes.
        if (!device.pageLayout().isEquivalentTo(layout)) device.setPageLayout(layout);
        if (index == first) {
            if (!painter.begin(&device))
                raise(kPrinterError, "Printer error: the printer or file cannot be opened");
        } else if (!device.newPage()) {
            raise(kPrinterError, "Printer error: the page cannot be started");
        }
        scaleToTwips(painter, device);
        paintPage(painter, document, page);
        if (!progress.report(static_cast<double>(index - first + 1) / (last - first + 1))) {
            complete = false;
            break;
        }
    }
    if (painter.isActive() && !painter.end()) raise(kPrinterError, "Printer error");
    return complete;
}

}  // namespace tv::print
