#include "ui/VsPrinterPage.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>

#include "runtime/Progress.h"
#include "runtime/VbError.h"

namespace tv::print {
namespace {

constexpr int32_t kPrinterError = 482;
constexpr double kLineWidth = 15;  // one pixel at 96 dpi

class OpPainter {
  public:
    OpPainter(QPainter& painter, const Document& document)
        : painter_(painter), document_(document) {
        painter_.setPen(QPen(Qt::black, kLineWidth));
        painter_.setBrush(Qt::NoBrush);
    }

    void operator()(const TextOp& op) {
        if (op.font != font_) {
            painter_.setFont(document_.fonts[static_cast<size_t>(op.font)]);
            font_ = op.font;
        }
        painter_.drawText(op.origin, op.text);
    }
    void operator()(const LineOp& op) { painter_.drawLine(op.line); }
    void operator()(const FillOp& op) { painter_.fillRect(op.rect, op.color); }
    void operator()(const PictureOp& op) { painter_.drawImage(op.rect, op.image); }
    void operator()(const DeferredOp& op) {
        Page drawn;
        op.content->expand(drawn);
        for (const PageOp& inner : drawn.ops) std::visit(*this, inner);
    }

  private:
    QPainter& painter_;
    const Document& document_;
    int font_ = -1;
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
