#pragma once
// The print and preview control: a document of pages built in twips (text with wrapping and
// page breaks, pictures, grids rendered as tables with their title rows on every page), shown
// one page at a time scaled into the control, printed on the system's printers (CUPS) or to a
// PDF file, and exported to PDF with real text.
//
// Names follow the control pack's control: a property P is read with P() and written with
// setP(value); its methods keep their names (StartDoc, EndDoc, PrintDoc …). Members the
// control lacks are lowerCamelCase. Pages are numbered from 1.
//
// Text settings (Font, FontSize, FontBold, TextAlign, CurrentX, CurrentY) apply to the
// following Text and RenderControl. TextAlign codes come in threes: left, centre, right; left
// starts at CurrentX, centre and right place the text between the margins. Text is anchored at
// the top of its line at CurrentY.

#include <QAbstractScrollArea>
#include <QImage>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>

#include "runtime/Progress.h"
#include "ui/VsPrinterPage.h"

class QFontMetricsF;
class QPrinter;

namespace tv {

class FlexGrid;
class FlexGridView;

class VsPrinter : public QAbstractScrollArea {
    Q_OBJECT

  public:
    enum Orientation { orPortrait = 0, orLandscape = 1 };
    enum ZoomMode { zmWholePage = 0, zmPageWidth = 1 };
    // PrintDialog's type: the choice of the printer.
    static constexpr int pdPrinter = 2;

    explicit VsPrinter(QWidget* parent = nullptr);
    ~VsPrinter() override;

    // Document. StartDoc begins a new document with an empty first page (the previous one is
    // dropped); EndDoc finishes it and sends docEnded. Drawing without an open document starts
    // one, except inside an overlay.
    void StartDoc();
    void EndDoc();
    void NewPage();
    int PageCount() const { return static_cast<int>(document_.pages.size()); }
    // Draws onto a finished page: no page breaks happen until EndOverlay.
    void StartOverlay(int page);
    void EndOverlay();
    // The grid's cells as they stand: column widths (squeezed to fit between the margins),
    // alignments, the fixed rows repeated at the top of every page, as many pages as needed.
    void RenderControl(const FlexGrid& grid);
    void RenderControl(const FlexGridView& view);

    // Page set-up, in twips.
    int Orientation() const { return orientation_; }
    void setOrientation(int orientation);
    double PageWidth() const;
    double PageHeight() const;
    double MarginLeft() const { return marginLeft_; }
    void setMarginLeft(double twips) { marginLeft_ = twips; }
    double MarginRight() const { return marginRight_; }
    void setMarginRight(double twips) { marginRight_ = twips; }
    double MarginTop() const { return marginTop_; }
    void setMarginTop(double twips) { marginTop_ = twips; }
    double MarginBottom() const { return marginBottom_; }
    void setMarginBottom(double twips) { marginBottom_ = twips; }

    // Text.
    std::string Font() const { return fontName_; }
    void setFont(const std::string& name) { fontName_ = name; }
    using QAbstractScrollArea::setFont;
    double FontSize() const { return fontSize_; }
    void setFontSize(double points);
    bool FontBold() const { return fontBold_; }
    void setFontBold(bool bold) { fontBold_ = bold; }
    int TextAlign() const { return textAlign_; }
    void setTextAlign(int align);
    double CurrentX() const { return currentX_; }
    void setCurrentX(double twips) { currentX_ = twips; }
    double CurrentY() const { return currentY_; }
    void setCurrentY(double twips) { currentY_ = twips; }
    // Prints the text at the current position, wrapping at the right margin and breaking pages
    // at the bottom margin; a line feed starts a new line. The position ends after the text.
    void setText(const std::string& text);

    // A picture drawn into the rectangle X1, Y1 – X2, Y2.
    double X1() const { return x1_; }
    void setX1(double twips) { x1_ = twips; }
    double Y1() const { return y1_; }
    void setY1(double twips) { y1_ = twips; }
    double X2() const { return x2_; }
    void setX2(double twips) { x2_ = twips; }
    double Y2() const { return y2_; }
    void setY2(double twips) { y2_ = twips; }
    void setPicture(const QImage& picture);

    // Preview.
    int PreviewPage() const { return previewPage_; }
    // Kept between 1 and the page count.
    void setPreviewPage(int page);
    int zoomMode() const { return zoomMode_; }
    void setZoomMode(int mode);

    // Printing. Pages fromPage..toPage (0 = first / last) go to the chosen printer; with the
    // dialog the user chooses first and nothing is printed when the choice is cancelled. A
    // print to a PDF file asks for the file each time (the file chosen in the printer dialog
    // serves the print that follows it), so no earlier file is ever replaced unasked. Returns
    // false when nothing or not everything was printed because the user cancelled or stopped.
    // Raises error 482 when no printer is set up or the printer fails.
    bool PrintDoc(bool showDialog = false, int fromPage = 0, int toPage = 0,
                  Progress& progress = noProgress());
    // pdPrinter: the system's printer dialog; on a machine without printers, the choice of a
    // PDF file to print to. Returns whether the user confirmed.
    bool PrintDialog(int type);
    // The system printer PrintDoc prints on (its choice stays for later prints).
    QPrinter& printer();
    // A system printer or printing to PDF files is chosen.
    bool printerReady();
    // The whole document as a PDF file, written beside the target and put in its place only
    // when complete; false (the target untouched) when the progress asked to stop. Raises
    // error 482 when the file cannot be written, error 75 when it is the open store database.
    bool exportPdf(const QString& path, Progress& progress = noProgress()) const;

    const print::Document& document() const { return document_; }

    // What the control asks the system; tests put their own in place.
    std::function<QStringList()> printerNames;
    std::function<bool(QPrinter& printer, QWidget* parent)> printerDialog;
    std::function<QString(QWidget* parent)> pdfFileDialog;

  signals:
    // The control's EndDoc event: the document is finished and may be stamped with overlays.
    void docEnded();
    void previewPageChanged(int page);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    class TableWriter;

    QFont currentFont() const;
    print::Page& target();
    void addPage();
    void add(print::PageOp op) { target().ops.push_back(std::move(op)); }
    double pageBottom() const { return PageHeight() - marginBottom_; }
    double rightEdge() const { return PageWidth() - marginRight_; }
    // A block of that height starting at y runs past the bottom margin of a page that already
    // holds something above y; overlays never break.
    bool needsBreak(double y, double height, double pageTop) const;
    void printParagraph(const QString& paragraph, int font, const QFontMetricsF& metrics);

    bool writePdf(const QString& path, int first, int last, Progress& progress) const;
    double previewScale() const;
    void updateScrollRange();

    print::Document document_;
    bool docOpen_ = false;
    int overlayPage_ = -1;

    int orientation_ = orPortrait;
    double marginLeft_ = 1440, marginRight_ = 1440, marginTop_ = 1440, marginBottom_ = 1440;
    std::string fontName_ = "Arial";
    double fontSize_ = 10;
    bool fontBold_ = false;
    int textAlign_ = 0;
    double currentX_ = 1440, currentY_ = 1440;
    double x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;

    int previewPage_ = 1;
    int zoomMode_ = zmWholePage;

    std::unique_ptr<QPrinter> printer_;
    bool printToPdf_ = false;
    QString pdfForNextPrint_;
};

}  // namespace tv
