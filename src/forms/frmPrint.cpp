#include "forms/frmPrint.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QStyle>
#include <functional>
#include <initializer_list>
#include <utility>

#include "runtime/FileExists.h"
#include "runtime/Format.h"
#include "runtime/Globals.h"
#include "runtime/Guard.h"
#include "runtime/Host.h"
#include "ui/ElasticPanel.h"
#include "ui/LongWork.h"
#include "ui/Twips.h"
#include "ui/VsPrinter.h"
#include "ui_frmPrint.h"
#include "util/PathMap.h"

namespace tv {
namespace {

frmPrint* current = nullptr;

const char* const kDocumentFont = "標楷體";
constexpr double kMarginTop = 1200;
constexpr double kMarginBottom = 1000;
constexpr double kDocumentFontSize = 10;
constexpr double kTextMargin = 1200;
constexpr double kTextFontSize = 9;
constexpr double kLogoLeft = 800;
constexpr double kLogoTop = 500;

const char* const kNoPrinter =
    "沒有設定印表機, 無法列印。\r\n請按「指定印表機」選擇印表機, 或列印成 PDF 檔案。";

// The page stamps, in the order they are printed. Alignment codes come in threes (left, centre,
// right); the header texts stand above the top margin, the footer line below the bottom one.
struct Stamp {
    double fontSize;
    bool bold;
    int align;
    double (*x)(const VsPrinter&);  // nullptr: centred and right-aligned texts need none
    double (*y)(const VsPrinter&);
    std::string (*text)(int page, int pages);
};

double leftMargin(const VsPrinter& vsp) {
    return vsp.MarginLeft();
}
double footerLine(const VsPrinter& vsp) {
    return vsp.PageHeight() - vsp.MarginBottom() + 150;
}
std::string customer(int, int) {
    return gCustName;
}

const Stamp kStamps[] = {
    {12, false, 1, nullptr, [](const VsPrinter&) { return 400.0; }, customer},
    {15, true, 7, leftMargin, [](const VsPrinter&) { return 700.0; },
     [](int, int) { return frmPrint::fvHeader; }},
    {8, true, 2, nullptr, [](const VsPrinter& vsp) { return vsp.MarginTop() - 300; },
     [](int, int) { return "列印時間: " + generalDate(Now()); }},
    {8, true, 6, leftMargin, footerLine, [](int, int) { return "程式編號:" + frmPrint::fvProgID; }},
    {8, true, 7, nullptr, footerLine, customer},
    {8, true, 8, nullptr, footerLine,
     [](int page, int pages) {
         return "頁次:" + std::to_string(page) + "/" + std::to_string(pages);
     }},
};

// The stamps change the control's text settings; the next document must not inherit them.
struct TextSettings {
    explicit TextSettings(const VsPrinter& vsp)
        : font(vsp.Font()),
          size(vsp.FontSize()),
          bold(vsp.FontBold()),
          align(vsp.TextAlign()),
          x(vsp.CurrentX()),
          y(vsp.CurrentY()) {}
    void restore(VsPrinter& vsp) const {
        vsp.setFont(font);
        vsp.setFontSize(size);
        vsp.setFontBold(bold);
        vsp.setTextAlign(align);
        vsp.setCurrentX(x);
        vsp.setCurrentY(y);
    }
    std::string font;
    double size;
    bool bold;
    int align;
    double x, y;
};

// The built-in logo: a vane over a pole on the window's dark blue.
QImage builtInLogo() {
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x00, 0x00, 0x80));
    painter.drawRoundedRect(QRectF(1, 1, 38, 38), 6, 6);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(19, 12, 2, 22));
    painter.drawPolygon(
        QPolygonF({{7, 12}, {27, 12}, {27, 8}, {34, 13}, {27, 18}, {27, 14}, {11, 14}, {7, 18}}));
    painter.drawRect(QRectF(12, 33, 16, 2));
    return image;
}

std::string textOf(const QWidget& textBox) {
    const QVariant plain = textBox.property("plainText");
    return (plain.isValid() ? plain : textBox.property("text")).toString().toStdString();
}

void noReport(const Variant&) {}

// "Ask" handling: a failing step asks whether to go on; Yes runs the next step, No ends.
void askSteps(const std::string& tag, std::initializer_list<std::function<void()>> steps) {
    for (const auto& step : steps)
        if (!guardedRun(tag, step, noReport) && AskErrMsg(Variant(tag)) != mb::Yes) return;
}

}  // namespace

frmPrint::frmPrint(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::frmPrint>()), logo_(builtInLogo()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowState(Qt::WindowMaximized);
    ui_->imgLogo->setPixmap(QPixmap::fromImage(logo_));

    const struct {
        QPushButton* Ui::frmPrint::*button;
        void (frmPrint::*handler)();
    } kHandlers[] = {
        {&Ui::frmPrint::cmdSetupPrinter, &frmPrint::cmdSetupPrinter_Click},
        {&Ui::frmPrint::cmdFirst, &frmPrint::cmdFirst_Click},
        {&Ui::frmPrint::cmdPrevious, &frmPrint::cmdPrevious_Click},
        {&Ui::frmPrint::cmdNext, &frmPrint::cmdNext_Click},
        {&Ui::frmPrint::cmdLast, &frmPrint::cmdLast_Click},
        {&Ui::frmPrint::cmdPrintPage, &frmPrint::cmdPrintPage_Click},
        {&Ui::frmPrint::cmdPrint, &frmPrint::cmdPrint_Click},
        {&Ui::frmPrint::cmdExit, &frmPrint::cmdExit_Click},
    };
    for (const auto& h : kHandlers)
        connect((*ui_).*h.button, &QPushButton::clicked, this, h.handler);
    const struct {
        QPushButton* Ui::frmPrint::*button;
        QStyle::StandardPixmap icon;
    } kPictures[] = {
        {&Ui::frmPrint::cmdFirst, QStyle::SP_MediaSkipBackward},
        {&Ui::frmPrint::cmdPrevious, QStyle::SP_MediaSeekBackward},
        {&Ui::frmPrint::cmdNext, QStyle::SP_MediaSeekForward},
        {&Ui::frmPrint::cmdLast, QStyle::SP_MediaSkipForward},
    };
    for (const auto& p : kPictures) ((*ui_).*p.button)->setIcon(style()->standardIcon(p.icon));
    connect(&vsp(), &VsPrinter::docEnded, this, &frmPrint::vsp_EndDoc);
    connect(&vsp(), &VsPrinter::previewPageChanged, this, &frmPrint::showNavigation);
    ui_->vsFrame->installEventFilter(this);
    Form_Load();
    showNavigation();
}

frmPrint::~frmPrint() = default;

frmPrint& frmPrint::instance() {
    // Never destroyed while loaded: a widget must not outlive the application object.
    if (!current) current = new frmPrint;
    return *current;
}

void frmPrint::unload() {
    frmPrint* form = std::exchange(current, nullptr);
    if (!form) return;
    form->hide();
    form->deleteLater();
}

bool frmPrint::loaded() {
    return current != nullptr;
}

VsPrinter& frmPrint::vsp() {
    return *ui_->vsp;
}

void frmPrint::Form_Load() {
    guardedRun("frmPrint_Form_Load", [&] {
        setWindowTitle(QStringLiteral("報表預覽畫面"));
        ignoreErrors([&] { loadLogo(); });
        VsPrinter& printer = vsp();
        printer.setPreviewPage(1);
        printer.setMarginTop(kMarginTop);
        printer.setMarginBottom(kMarginBottom);
        printer.setFont(kDocumentFont);
        printer.setFontSize(kDocumentFontSize);
        printer.setZoomMode(VsPrinter::zmWholePage);
    });
}

// A missing or unreadable file leaves the built-in picture.
void frmPrint::loadLogo() {
    if (!FileExists(gLogoFile)) return;
    const QImage picture(QString::fromStdString(mapPath(gLogoFile).string()));
    if (picture.isNull()) return;
    logo_ = picture;
    ui_->imgLogo->setPixmap(QPixmap::fromImage(logo_));
}

void frmPrint::vsp_EndDoc() {
    VsPrinter& printer = vsp();
    const TextSettings settings(printer);
    const int pages = printer.PageCount();
    guardedRun("frmPrint_vsp_EndDoc", [&] {
        for (int page = 1; page <= pages; ++page) stampPage(page, pages);
    });
    printer.EndOverlay();
    settings.restore(printer);
    showNavigation();
}

void frmPrint::stampPage(int page, int pages) {
    VsPrinter& printer = vsp();
    printer.StartOverlay(page);
    printer.setFont(kDocumentFont);
    for (const Stamp& stamp : kStamps) {
        printer.setFontSize(stamp.fontSize);
        printer.setFontBold(stamp.bold);
        if (stamp.x) printer.setCurrentX(stamp.x(printer));
        printer.setCurrentY(stamp.y(printer));
        printer.setTextAlign(stamp.align);
        printer.setText(stamp.text(page, pages));
    }
    printer.setX1(kLogoLeft);
    printer.setY1(kLogoTop);
    printer.setX2(kLogoLeft + pixelsToTwips(logo_.width()));
    printer.setY2(kLogoTop + pixelsToTwips(logo_.height()));
    printer.setPicture(logo_);
    printer.EndOverlay();
}

void frmPrint::PrintTXT(const QWidget& textBox, const std::string& orientation) {
    guardedRun("PrintTXT", [&] {
        VsPrinter& printer = vsp();
        printer.setOrientation(orientation == "Landscape" ? VsPrinter::orLandscape
                                                          : VsPrinter::orPortrait);
        printer.setMarginLeft(kTextMargin);
        printer.setMarginRight(kTextMargin);
        printer.setFontSize(kTextFontSize);
        printer.StartDoc();
        printer.setText(textOf(textBox));
        printer.EndDoc();
        show();
    });
}

void frmPrint::showNavigation() {
    const int page = vsp().PreviewPage();
    const int pages = vsp().PageCount();
    ui_->cmdFirst->setEnabled(page > 1);
    ui_->cmdPrevious->setEnabled(page > 1);
    ui_->cmdNext->setEnabled(page < pages);
    ui_->cmdLast->setEnabled(page < pages);
}

bool frmPrint::printerSetUp() {
    if (vsp().printerReady()) return true;
    MsgBox(kNoPrinter, mb::Exclamation);
    return false;
}

// A long print shows its progress on the toolbar and stops on Esc; a stopped print to a PDF
// file leaves no file behind.
void frmPrint::printPages(int fromPage, int toPage) {
    ElasticPanel& panel = *ui_->elaProgress;
    panel.show();
    struct Hide {
        ElasticPanel& panel;
        ~Hide() { panel.hide(); }
    } hide{panel};
    LongWork work(panel, QStringLiteral("列印中"));
    vsp().PrintDoc(false, fromPage, toPage, work);
}

void frmPrint::cmdFirst_Click() {
    askSteps("cmdFirst_Click", {[&] { vsp().setPreviewPage(1); }});
}

void frmPrint::cmdPrevious_Click() {
    askSteps("cmdPrevious_Click", {[&] {
                 if (vsp().PreviewPage() != 1) vsp().setPreviewPage(vsp().PreviewPage() - 1);
             }});
}

void frmPrint::cmdNext_Click() {
    askSteps("cmdNext_Click", {[&] {
                 if (vsp().PreviewPage() != vsp().PageCount())
                     vsp().setPreviewPage(vsp().PreviewPage() + 1);
             }});
}

void frmPrint::cmdLast_Click() {
    askSteps("cmdLast_Click", {[&] { vsp().setPreviewPage(vsp().PageCount()); }});
}

void frmPrint::cmdPrintPage_Click() {
    guardedRun("cmdPrintPage_Click", [&] {
        if (!printerSetUp()) return;
        const int page = vsp().PreviewPage();
        printPages(page, page);
    });
}

void frmPrint::cmdPrint_Click() {
    if (!printerSetUp()) return;
    askSteps("cmdPrint_Click",
             {[&] { ui_->cmdPrint->setEnabled(false); },
              [] { host().setMousePointer(MousePointer::Hourglass); }, [&] { printPages(0, 0); }});
    ui_->cmdPrint->setEnabled(true);
    host().setMousePointer(MousePointer::Default);
}

void frmPrint::cmdSetupPrinter_Click() {
    guardedRun("cmdSetupPrinter_Click", [&] {
        if (vsp().PageCount() == 0) return;
        if (vsp().PrintDialog(VsPrinter::pdPrinter)) printPages(0, 0);
    });
}

void frmPrint::cmdExit_Click() {
    hide();
}

// The close box is not intercepted: it unloads the window.
void frmPrint::closeEvent(QCloseEvent* event) {
    event->accept();
    if (current == this) unload();
}

void frmPrint::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdExit_Click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// A double click on the toolbar strip switches the preview between whole page and page width.
bool frmPrint::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->vsFrame && event->type() == QEvent::MouseButtonDblClick) {
        vsp().setZoomMode(vsp().zoomMode() == VsPrinter::zmWholePage ? VsPrinter::zmPageWidth
                                                                     : VsPrinter::zmWholePage);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tv
