#include "ui/VsPrinter.h"

#include <QFileDialog>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <utility>

#include "checks/OpenStore.h"
#include "runtime/VbError.h"

namespace tv {
namespace {

constexpr int32_t kPrinterError = 482;
constexpr int32_t kInvalidValue = 380;
constexpr int32_t kInvalidIndex = 381;
constexpr double kTwipsPerPoint = 20;
constexpr int kTextAlignCodes = 9;
constexpr int kTabColumns = 8;
constexpr int kPreviewGap = 12;  // pixels of background around the previewed page
const QColor kPreviewBack(0x80, 0x80, 0x80);
const QColor kPageShadow(0x40, 0x40, 0x40);

enum class Horizontal { Left = 0, Centre = 1, Right = 2 };

Horizontal horizontalOf(int textAlign) {
    return static_cast<Horizontal>(textAlign % 3);
}

QString expandTabs(const QString& text) {
    if (!text.contains(u'\t')) return text;
    QString out;
    for (const QChar c : text) {
        if (c == u'\t')
            out += QString(kTabColumns - out.size() % kTabColumns, u' ');
        else
            out += c;
    }
    return out;
}

QString choosePdfFile(QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("列印到 PDF 檔案"), {},
                       QStringLiteral("PDF (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles().value(0);
}

}  // namespace

VsPrinter::VsPrinter(QWidget* parent) : QAbstractScrollArea(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(20);
    printerNames = [] { return QPrinterInfo::availablePrinterNames(); };
    printerDialog = [](QPrinter& printer, QWidget* owner) {
        QPrintDialog dialog(&printer, owner);
        return dialog.exec() == QDialog::Accepted;
    };
    pdfFileDialog = choosePdfFile;
}

VsPrinter::~VsPrinter() = default;

// Document.

void VsPrinter::StartDoc() {
    document_ = {};
    docOpen_ = true;
    overlayPage_ = -1;
    addPage();
    currentX_ = marginLeft_;
    currentY_ = marginTop_;
    setPreviewPage(1);
}

void VsPrinter::EndDoc() {
    if (!docOpen_) return;
    docOpen_ = false;
    overlayPage_ = -1;
    emit docEnded();
    viewport()->update();
}

void VsPrinter::NewPage() {
    target();
    addPage();
    currentX_ = marginLeft_;
    currentY_ = marginTop_;
}

void VsPrinter::StartOverlay(int page) {
    if (page < 1 || page > PageCount()) tv::raise(kInvalidIndex, "Invalid page number");
    overlayPage_ = page - 1;
}

void VsPrinter::EndOverlay() {
    overlayPage_ = -1;
    viewport()->update();
}

print::Page& VsPrinter::target() {
    if (overlayPage_ >= 0) return document_.pages[static_cast<size_t>(overlayPage_)];
    if (!docOpen_) StartDoc();
    return document_.pages.back();
}

void VsPrinter::addPage() {
    document_.pages.push_back({QSizeF(PageWidth(), PageHeight()), {}});
}

bool VsPrinter::needsBreak(double y, double height, double pageTop) const {
    return overlayPage_ < 0 && y > pageTop && y + height > pageBottom();
}

// Page set-up.

void VsPrinter::setOrientation(int orientation) {
    if (orientation != orPortrait && orientation != orLandscape) tv::raise(kInvalidValue);
    orientation_ = orientation;
}

double VsPrinter::PageWidth() const {
    return orientation_ == orLandscape ? print::kPaperHeight : print::kPaperWidth;
}

double VsPrinter::PageHeight() const {
    return orientation_ == orLandscape ? print::kPaperWidth : print::kPaperHeight;
}

// Text.

void VsPrinter::setFontSize(double points) {
    if (!(points > 0)) tv::raise(kInvalidValue);
    fontSize_ = points;
}

void VsPrinter::setTextAlign(int align) {
    if (align < 0 || align >= kTextAlignCodes) tv::raise(kInvalidValue);
    textAlign_ = align;
}

// Fonts are sized in twips, so one layout holds for the screen, PDF files and printers alike.
QFont VsPrinter::currentFont() const {
    QFont font(QString::fromStdString(fontName_));
    font.setPixelSize(std::max(1, qRound(fontSize_ * kTwipsPerPoint)));
    font.setBold(fontBold_);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void VsPrinter::setText(const std::string& text) {
    target();
    const QFont font = currentFont();
    const int fontIndex = document_.fontIndex(font);
    const QFontMetricsF metrics(font);
    const QStringList paragraphs = QString::fromStdString(text).split(u'\n');
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) {
            currentX_ = marginLeft_;
            currentY_ += metrics.lineSpacing();
        }
        QString paragraph = paragraphs[i];
        if (paragraph.endsWith(u'\r')) paragraph.chop(1);
        printParagraph(expandTabs(paragraph), fontIndex, metrics);
    }
}

void VsPrinter::printParagraph(const QString& paragraph, int font, const QFontMetricsF& metrics) {
    if (paragraph.isEmpty()) return;
    const Horizontal horizontal = horizontalOf(textAlign_);
    QTextLayout layout(paragraph, document_.fonts[static_cast<size_t>(font)]);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (line.lineNumber() > 0) {
            currentX_ = marginLeft_;
            currentY_ += metrics.lineSpacing();
        }
        if (needsBreak(currentY_, metrics.lineSpacing(), marginTop_)) NewPage();
        const double start = horizontal == Horizontal::Left ? currentX_ : marginLeft_;
        line.setLineWidth(std::max(rightEdge() - start, metrics.maxWidth()));
        const double width = line.naturalTextWidth();
        const double room = rightEdge() - marginLeft_ - width;
        const double x = horizontal == Horizontal::Left     ? start
                         : horizontal == Horizontal::Centre ? marginLeft_ + room / 2
                                                            : rightEdge() - width;
        const QString text = paragraph.mid(line.textStart(), line.textLength());
        add(print::TextOp{QPointF(x, currentY_ + metrics.ascent()), text, font,
                          print::glyphsFromBaseline(line, text)});
        currentX_ = x + width;
    }
    layout.endLayout();
}

void VsPrinter::setPicture(const QImage& picture) {
    if (picture.isNull()) return;
    add(print::PictureOp{QRectF(QPointF(x1_, y1_), QPointF(x2_, y2_)).normalized(), picture});
}

// Preview.

void VsPrinter::setPreviewPage(int page) {
    previewPage_ = std::clamp(page, 1, std::max(1, PageCount()));
    verticalScrollBar()->setValue(0);
    updateScrollRange();
    viewport()->update();
    emit previewPageChanged(previewPage_);
}

void VsPrinter::setZoomMode(int mode) {
    if (mode != zmWholePage && mode != zmPageWidth) tv::raise(kInvalidValue);
    zoomMode_ = mode;
    updateScrollRange();
    viewport()->update();
}

double VsPrinter::previewScale() const {
    if (PageCount() == 0) return 0;
    const QSizeF page = document_.pages[static_cast<size_t>(previewPage_ - 1)].size;
    const double byWidth = (viewport()->width() - 2 * kPreviewGap) / page.width();
    const double byHeight = (viewport()->height() - 2 * kPreviewGap) / page.height();
    return std::max(0.0, zoomMode_ == zmPageWidth ? byWidth : std::min(byWidth, byHeight));
}

void VsPrinter::updateScrollRange() {
    int range = 0;
    if (zoomMode_ == zmPageWidth && PageCount() > 0) {
        const double height = document_.pages[static_cast<size_t>(previewPage_ - 1)].size.height();
        range =
            std::max(0, qRound(height * previewScale()) + 2 * kPreviewGap - viewport()->height());
    }
    verticalScrollBar()->setRange(0, range);
    verticalScrollBar()->setPageStep(viewport()->height());
}

void VsPrinter::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), kPreviewBack);
    if (PageCount() == 0) return;
    const print::Page& page = document_.pages[static_cast<size_t>(previewPage_ - 1)];
    const double scale = previewScale();
    const QSizeF size = page.size * scale;
    const double top = zoomMode_ == zmPageWidth ? kPreviewGap - verticalScrollBar()->value()
                                                : (viewport()->height() - size.height()) / 2;
    const QRectF paper(QPointF((viewport()->width() - size.width()) / 2, top), size);
    painter.fillRect(paper.translated(4, 4), kPageShadow);
    painter.fillRect(paper, Qt::white);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    painter.setClipRect(paper);
    painter.translate(paper.topLeft());
    painter.scale(scale, scale);
    print::paintPage(painter, document_, page);
}

void VsPrinter::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

void VsPrinter::scrollContentsBy(int, int) {
    viewport()->update();
}

// Printing.

QPrinter& VsPrinter::printer() {
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // The pages are laid out on the whole sheet, not inside the printable area.
        printer_->setFullPage(true);
    }
    return *printer_;
}

bool VsPrinter::printerReady() {
    if (printToPdf_) return true;
    QPrinter& device = printer();
    if (device.outputFormat() == QPrinter::PdfFormat) return !device.outputFileName().isEmpty();
    return !device.printerName().isEmpty() && printerNames().contains(device.printerName());
}

bool VsPrinter::PrintDialog(int type) {
    if (type != pdPrinter) tv::raise(kInvalidValue);
    if (!printerNames().isEmpty()) {
        if (!printerDialog(printer(), this)) return false;
        printToPdf_ = printer().outputFormat() == QPrinter::PdfFormat;
        if (printToPdf_) {
            // The system dialog's "print to file" is a PDF file like any other: it serves this
            // print only.
            pdfForNextPrint_ = printer().outputFileName();
            printer().setOutputFormat(QPrinter::NativeFormat);
        }
        return true;
    }
    const QString path = pdfFileDialog(this);
    if (path.isEmpty()) return false;
    printToPdf_ = true;
    pdfForNextPrint_ = path;
    return true;
}

bool VsPrinter::PrintDoc(bool showDialog, int fromPage, int toPage, Progress& progress) {
    if (PageCount() == 0) return false;
    if (showDialog && !PrintDialog(pdPrinter)) return false;
    if (!printerReady()) tv::raise(kPrinterError, "Printer error: no printer is set up");
    const int first = fromPage > 0 ? fromPage : 1;
    const int last = toPage > 0 ? std::min(toPage, PageCount()) : PageCount();
    if (first > last) tv::raise(kInvalidValue, "Invalid page range");
    if (!printToPdf_) return print::printPages(printer(), document_, first - 1, last - 1, progress);
    QString path = std::exchange(pdfForNextPrint_, {});
    if (path.isEmpty()) path = pdfFileDialog(this);
    if (path.isEmpty()) return false;
    return writePdf(path, first - 1, last - 1, progress);
}

bool VsPrinter::exportPdf(const QString& path, Progress& progress) const {
    if (PageCount() == 0) tv::raise(kInvalidValue, "The document has no pages");
    return writePdf(path, 0, PageCount() - 1, progress);
}

bool VsPrinter::writePdf(const QString& path, int first, int last, Progress& progress) const {
    // The store database is no report's target, however the path spells it.
    if (isOpenStoreFile(path.toStdString()))
        tv::raise(err::kPathFileAccess,
                  "Path/File access error: " + path.toStdString() + " is the open store database");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        tv::raise(kPrinterError,
                  "Printer error: " + path.toStdString() + ": " + file.errorString().toStdString());
    bool complete = false;
    {
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("Torvane"));
        complete = print::printPages(writer, document_, first, last, progress);
    }
    if (!complete) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        tv::raise(kPrinterError,
                  "Printer error: " + path.toStdString() + ": " + file.errorString().toStdString());
    return true;
}

}  // namespace tv
