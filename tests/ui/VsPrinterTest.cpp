#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPrinter>
#include <QProcess>
#include <cstdlib>
#include <deque>
#include <regex>
#include <string>
#include <vector>

#include "grid/FlexGrid.h"
#include "runtime/VbError.h"
#include "support/PdfText.h"
#include "support/QtTestSupport.h"
#include "ui/VsPrinter.h"

namespace tv {
namespace {

using test::inOrder;
using test::pdfPages;
using test::runTool;

// The paper size in points, as pdfinfo reports it.
QSizeF pdfPageSize(const std::filesystem::path& pdf) {
    const std::string info = runTool("pdfinfo", {QString::fromStdString(pdf.string())});
    std::smatch match;
    if (!std::regex_search(info, match, std::regex(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)")))
        return {};
    return {std::stod(match[1]), std::stod(match[2])};
}

// Each text found after the one before it.
std::string rowKey(int row) {
    char key[16];
    std::snprintf(key, sizeof key, "T%04d", row);
    return key;
}

void fillGrid(FlexGrid& grid, int rows) {
    grid.setFormatString("^營業日期|^點單桌次|>套餐數量|>項目數量");
    const int widths[] = {1400, 1600, 1100, 1100};
    for (int col = 0; col < 4; ++col) grid.setColWidth(col, widths[col]);
    for (int row = 1; row <= rows; ++row)
        grid.AddItem("2024/03/05\t" + rowKey(row) + "\t" + std::to_string(row) + "\t" +
                     std::to_string(2 * row));
}

std::vector<const print::TextOp*> texts(const print::Page& page) {
    std::vector<const print::TextOp*> out;
    for (const auto& op : page.ops)
        if (const auto* text = std::get_if<print::TextOp>(&op)) out.push_back(text);
    return out;
}

const print::TextOp* findText(const print::Page& page, const QString& text) {
    for (const auto* op : texts(page))
        if (op->text == text) return op;
    return nullptr;
}

class VsPrinterTest : public test::GuiTest {
  protected:
    VsPrinterTest() {
        vsp_.resize(600, 800);
        vsp_.setFont("標楷體");
        vsp_.printerNames = [] { return QStringList(); };
        vsp_.printerDialog = [](QPrinter&, QWidget*) {
            ADD_FAILURE() << "no printer dialog on a machine without printers";
            return false;
        };
        vsp_.pdfFileDialog = [this](QWidget*) {
            ++pdfDialogs_;
            return pdfChoice_;
        };
    }

    std::filesystem::path exportPdf(const std::string& name = "doc.pdf") {
        const auto path = temp_ / name;
        vsp_.exportPdf(QString::fromStdString(path.string()));
        return path;
    }

    double textWidth(const print::TextOp& op) const {
        return QFontMetricsF(vsp_.document().fonts[static_cast<size_t>(op.font)])
            .horizontalAdvance(op.text);
    }

    // The pages as they are drawn, deferred content expanded; earlier results stay valid.
    const std::vector<print::Page>& shownPages() {
        std::vector<print::Page> pages;
        for (const print::Page& page : vsp_.document().pages)
            pages.push_back(print::expanded(page));
        return shown_.emplace_back(std::move(pages));
    }

    VsPrinter vsp_;
    std::deque<std::vector<print::Page>> shown_;
    QString pdfChoice_;
    int pdfDialogs_ = 0;
};

TEST_F(VsPrinterTest, GridRunsOverPagesWithItsTitleRowOnEach) {
    FlexGrid grid;
    fillGrid(grid, 100);
    vsp_.StartDoc();
    vsp_.RenderControl(grid);
    vsp_.EndDoc();
    ASSERT_EQ(vsp_.PageCount(), 3);

    const auto pages = pdfPages(exportPdf());
    ASSERT_EQ(pages.size(), 3u);
    std::string all;
    for (const auto& page : pages) {
        EXPECT_TRUE(inOrder(page, {"營業日期", "點單桌次", "套餐數量", "項目數量"})) << page;
        all += page;
    }
    std::vector<std::string> cells;
    for (int row = 1; row <= 100; ++row)
        for (const auto& cell : {rowKey(row), std::to_string(row), std::to_string(2 * row)})
            cells.push_back(cell);
    EXPECT_TRUE(inOrder(all, cells));
    // Every row is printed once: no row is lost or repeated at a page break.
    for (int row = 1; row <= 100; ++row)
        EXPECT_EQ(all.find(rowKey(row)), all.rfind(rowKey(row))) << row;
}

TEST_F(VsPrinterTest, RowsStayBetweenTheMarginsAndAlignAsTheGridSays) {
    FlexGrid grid;
    fillGrid(grid, 100);
    vsp_.StartDoc();
    vsp_.RenderControl(grid);
    vsp_.EndDoc();
    const double bottom = vsp_.PageHeight() - vsp_.MarginBottom();
    for (const auto& page : shownPages()) {
        for (const auto& op : page.ops) {
            if (const auto* line = std::get_if<print::LineOp>(&op)) {
                EXPECT_GE(std::min(line->line.y1(), line->line.y2()), vsp_.MarginTop());
                EXPECT_LE(std::max(line->line.y1(), line->line.y2()), bottom);
            }
        }
    }
    // "套餐數量" is right-aligned: its numbers end at the same x; the keys start at the same x.
    const auto& first = shownPages()[0];
    const auto* one = findText(first, "1");
    const auto* ten = findText(first, "11");
    const auto* key1 = findText(first, "T0001");
    const auto* key10 = findText(first, "T0011");
    ASSERT_TRUE(one && ten && key1 && key10);
    EXPECT_NEAR(one->origin.x() + textWidth(*one), ten->origin.x() + textWidth(*ten), 0.5);
    EXPECT_DOUBLE_EQ(key1->origin.x(), key10->origin.x());
    EXPECT_GT(one->origin.x(), key1->origin.x());
}

// The same text in columns of different widths, page after page: cut where it does not fit,
// whole where it does, and read back from the PDF as printed.
TEST_F(VsPrinterTest, ATextCutInANarrowColumnStaysWholeInAWideOne) {
    const std::string text = "ABCDEFGHIJKLMNOP";
    FlexGrid grid;
    grid.setFormatString("<窄|<寬|<窄");
    const int widths[] = {700, 4000, 700};
    for (int col = 0; col < 3; ++col) grid.setColWidth(col, widths[col]);
    for (int row = 1; row <= 120; ++row) grid.AddItem(text + "\t" + text + "\t" + text);
    vsp_.StartDoc();
    vsp_.RenderControl(grid);
    vsp_.EndDoc();
    ASSERT_GT(vsp_.PageCount(), 2);

    int whole = 0, cut = 0;
    for (const auto& page : shownPages()) {
        for (const auto* op : texts(page)) {
            if (!op->text.startsWith(u'A')) continue;
            if (op->text == QString::fromStdString(text)) {
                ++whole;
            } else {
                ++cut;
                EXPECT_TRUE(op->text.endsWith(QChar(0x2026))) << op->text.toStdString();
                EXPECT_LE(textWidth(*op), 700 - 2 * 60);
            }
        }
    }
    EXPECT_EQ(whole, 120);
    EXPECT_EQ(cut, 240);

    std::string all;
    for (const auto& page : pdfPages(exportPdf())) all += page;
    size_t found = 0;
    for (size_t at = 0; (at = all.find(text, at)) != std::string::npos; at += text.size()) ++found;
    EXPECT_EQ(found, 120u);
}

TEST_F(VsPrinterTest, AnEmptyGridGivesOnePageWithItsTitleRow) {
    FlexGrid grid;
    fillGrid(grid, 0);
    vsp_.StartDoc();
    vsp_.RenderControl(grid);
    vsp_.EndDoc();
    EXPECT_EQ(vsp_.PageCount(), 1);
    const auto pages = pdfPages(exportPdf());
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(inOrder(pages[0], {"營業日期", "點單桌次", "套餐數量", "項目數量"}));
}

TEST_F(VsPrinterTest, WideGridsAreSqueezedAndHiddenColumnsLeftOut) {
    FlexGrid grid(2, 4, 1, 0);
    for (int col = 0; col < 4; ++col) {
        grid.setColWidth(col, col == 2 ? 0 : 6000);
        grid.setTextMatrix(0, col, "H" + std::to_string(col));
        grid.setTextMatrix(1, col, "C" + std::to_string(col));
    }
    vsp_.StartDoc();
    vsp_.RenderControl(grid);
    vsp_.EndDoc();
    const auto& page = shownPages()[0];
    EXPECT_EQ(findText(page, "C2"), nullptr);
    const double right = vsp_.PageWidth() - vsp_.MarginRight();
    for (const auto* op : texts(page)) {
        EXPECT_GE(op->origin.x(), vsp_.MarginLeft());
        EXPECT_LE(op->origin.x() + textWidth(*op), right);
    }
    for (const auto& op : page.ops) {
        if (const auto* line = std::get_if<print::LineOp>(&op)) {
            EXPECT_LE(std::max(line->line.x1(), line->line.x2()), right + 0.01);
        }
    }
}

TEST_F(VsPrinterTest, TextWrapsAtTheRightMarginAndBreaksPages) {
    std::string text;
    for (int line = 1; line <= 80; ++line)
        text += "第" + std::to_string(line) + "行 " + std::string(150, 'x') + "\r\n";
    text += std::string(30, 'y') + " 尾";
    vsp_.setMarginLeft(1200);
    vsp_.setMarginRight(1200);
    vsp_.StartDoc();
    vsp_.setText(text);
    vsp_.EndDoc();
    EXPECT_GE(vsp_.PageCount(), 2);
    const double right = vsp_.PageWidth() - 1200;
    const double bottom = vsp_.PageHeight() - vsp_.MarginBottom();
    for (const auto& page : shownPages()) {
        for (const auto* op : texts(page)) {
            EXPECT_GE(op->origin.x(), 1200);
            EXPECT_LE(op->origin.x() + textWidth(*op), right + 0.5);
            EXPECT_GT(op->origin.y(), vsp_.MarginTop());
            EXPECT_LT(op->origin.y(), bottom);
        }
    }
    std::string all;
    for (const auto& page : pdfPages(exportPdf())) all += page;
    std::vector<std::string> parts;
    for (int line = 1; line <= 80; ++line) parts.push_back("第" + std::to_string(line) + "行");
    parts.push_back("尾");
    EXPECT_TRUE(inOrder(all, parts));
    // The position ends right after the last text.
    const auto tails = texts(shownPages().back());
    ASSERT_FALSE(tails.empty());
    const auto* tail = tails.back();
    EXPECT_TRUE(tail->text.endsWith("尾"));
    EXPECT_NEAR(vsp_.CurrentX(), tail->origin.x() + textWidth(*tail), 0.5);
}

TEST_F(VsPrinterTest, TextAlignPlacesTextBetweenTheMargins) {
    const double left = vsp_.MarginLeft();
    const double right = vsp_.PageWidth() - vsp_.MarginRight();
    const struct {
        int align;
        double expected;  // where the text's reference point lies
        double share;     // 0 start, 0.5 middle, 1 end of the text
    } cases[] = {
        {0, 3000, 0}, {1, (left + right) / 2, 0.5}, {2, right, 1},
        {6, 3000, 0}, {7, (left + right) / 2, 0.5}, {8, right, 1},
    };
    for (const auto& c : cases) {
        vsp_.StartDoc();
        vsp_.setTextAlign(c.align);
        vsp_.setCurrentX(3000);
        vsp_.setCurrentY(2000);
        vsp_.setText("資料列印");
        const auto* op = findText(shownPages()[0], "資料列印");
        ASSERT_NE(op, nullptr) << c.align;
        EXPECT_NEAR(op->origin.x() + c.share * textWidth(*op), c.expected, 0.5) << c.align;
        EXPECT_GT(op->origin.y(), 2000) << c.align;
    }
    EXPECT_THROW(vsp_.setTextAlign(9), VbError);
}

TEST_F(VsPrinterTest, OverlaysDrawOnFinishedPagesWithoutBreakingThem) {
    vsp_.StartDoc();
    vsp_.NewPage();
    vsp_.EndDoc();
    vsp_.StartOverlay(1);
    vsp_.setCurrentY(vsp_.PageHeight() - 500);
    vsp_.setText("頁尾");
    vsp_.EndOverlay();
    EXPECT_EQ(vsp_.PageCount(), 2);
    EXPECT_NE(findText(shownPages()[0], "頁尾"), nullptr);
    EXPECT_TRUE(shownPages()[1].ops.empty());
    for (int page : {0, 3}) EXPECT_THROW(vsp_.StartOverlay(page), VbError) << page;
}

TEST_F(VsPrinterTest, LandscapePagesAreWiderThanHigh) {
    vsp_.setOrientation(VsPrinter::orLandscape);
    EXPECT_DOUBLE_EQ(vsp_.PageWidth(), print::kPaperHeight);
    EXPECT_DOUBLE_EQ(vsp_.PageHeight(), print::kPaperWidth);
    vsp_.StartDoc();
    vsp_.setText("橫向");
    vsp_.EndDoc();
    const QSizeF landscape = pdfPageSize(exportPdf());
    EXPECT_NEAR(landscape.width(), 842, 1);
    EXPECT_NEAR(landscape.height(), 595, 1);
    vsp_.setOrientation(VsPrinter::orPortrait);
    vsp_.StartDoc();
    vsp_.EndDoc();
    const QSizeF portrait = pdfPageSize(exportPdf());
    EXPECT_NEAR(portrait.width(), 595, 1);
    EXPECT_NEAR(portrait.height(), 842, 1);
    EXPECT_THROW(vsp_.setOrientation(2), VbError);
}

TEST_F(VsPrinterTest, PicturesAreDrawnIntoTheirRectangle) {
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    vsp_.StartDoc();
    vsp_.setX1(1250);
    vsp_.setY1(800);
    vsp_.setX2(800);
    vsp_.setY2(500);
    vsp_.setPicture(picture);
    vsp_.EndDoc();
    const auto& ops = shownPages()[0].ops;
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(std::get<print::PictureOp>(ops[0]).rect, QRectF(800, 500, 450, 300));
    const std::string images =
        runTool("pdfimages", {"-list", QString::fromStdString(exportPdf().string())});
    EXPECT_NE(images.find("   30    20 "), std::string::npos) << images;
}

TEST_F(VsPrinterTest, PrintingNeedsAPrinterOrAPdfFileChosenInTheDialog) {
    FlexGrid grid;
    fillGrid(grid, 100);
    vsp_.StartDoc();
    vsp_.RenderControl(grid);
    vsp_.EndDoc();
    EXPECT_FALSE(vsp_.printerReady());
    EXPECT_THROW(vsp_.PrintDoc(), VbError);

    // Cancelled: nothing chosen, nothing printed.
    EXPECT_FALSE(vsp_.PrintDialog(VsPrinter::pdPrinter));
    vsp_.PrintDoc(true);
    EXPECT_EQ(pdfDialogs_, 2);
    EXPECT_FALSE(vsp_.printerReady());

    const auto path = temp_ / "printed.pdf";
    pdfChoice_ = QString::fromStdString(path.string());
    ASSERT_TRUE(vsp_.PrintDialog(VsPrinter::pdPrinter));
    EXPECT_TRUE(vsp_.printerReady());
    vsp_.PrintDoc(false, 2, 3);
    const auto pages = pdfPages(path);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].find(rowKey(1)), std::string::npos);
    EXPECT_NE(pages[1].find(rowKey(100)), std::string::npos);
    EXPECT_THROW(vsp_.PrintDialog(1), VbError);
}

TEST_F(VsPrinterTest, PreviewPageStaysWithinTheDocument) {
    EXPECT_EQ(vsp_.PageCount(), 0);
    vsp_.setPreviewPage(5);
    EXPECT_EQ(vsp_.PreviewPage(), 1);
    vsp_.StartDoc();
    vsp_.NewPage();
    vsp_.NewPage();
    vsp_.EndDoc();
    const struct { int set, shown; } cases[] = {{2, 2}, {3, 3}, {4, 3}, {0, 1}, {-1, 1}};
    for (const auto& c : cases) {
        vsp_.setPreviewPage(c.set);
        EXPECT_EQ(vsp_.PreviewPage(), c.shown) << c.set;
    }
    vsp_.StartDoc();
    EXPECT_EQ(vsp_.PreviewPage(), 1);
    EXPECT_THROW(vsp_.exportPdf(QString::fromStdString((temp_ / "no" / "x.pdf").string())),
                 VbError);
}

}  // namespace
}  // namespace tv

namespace tv {
namespace {

// Stops on the given report, as Esc does.
struct StopAt : Progress {
    explicit StopAt(int reports) : left(reports) {}
    bool report(double) override { return --left > 0; }
    int left;
};

TEST_F(VsPrinterTest, AStoppedPdfLeavesTheTargetAsItWas) {
    FlexGrid grid;
    fillGrid(grid, 100);
    vsp_.StartDoc();
    vsp_.RenderControl(grid);
    vsp_.EndDoc();
    const auto target = temp_ / "report.pdf";
    test::writeFile(target, "the earlier report");
    StopAt stop(2);
    EXPECT_FALSE(vsp_.exportPdf(QString::fromStdString(target.string()), stop));
    EXPECT_EQ(test::readFile(target), "the earlier report");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp_.path()), {}), 1);

    StopAt never(1000);
    EXPECT_TRUE(vsp_.exportPdf(QString::fromStdString(target.string()), never));
    EXPECT_EQ(pdfPages(target).size(), 3u);
}

// A year of rows: the pages keep which rows they show, and draw them when shown.
TEST_F(VsPrinterTest, PagesOfALongGridAreDrawnWhenShown) {
    FlexGrid grid;
    fillGrid(grid, 5000);
    vsp_.StartDoc();
    vsp_.RenderControl(grid);
    vsp_.EndDoc();
    const int pages = vsp_.PageCount();
    ASSERT_GT(pages, 100);
    for (const auto& page : vsp_.document().pages) {
        ASSERT_EQ(page.ops.size(), 1u);
        EXPECT_TRUE(std::holds_alternative<print::DeferredOp>(page.ops[0]));
    }
    // The grid may change after rendering; the document shows it as it stood.
    grid.setTextMatrix(5000, 1, "changed");
    const print::Page last = print::expanded(vsp_.document().pages.back());
    bool found = false;
    for (const auto& op : last.ops)
        if (const auto* text = std::get_if<print::TextOp>(&op)) found |= text->text == "T5000";
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace tv
