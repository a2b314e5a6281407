#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "forms/frmPrint.h"
#include "grid/FlexGrid.h"
#include "runtime/Globals.h"
#include "support/PdfText.h"
#include "support/QtTestSupport.h"
#include "ui/VsPrinter.h"

namespace tv {
namespace {

using test::inOrder;
using test::pdfPages;
using test::runTool;

std::string rowKey(int row) {
    char key[16];
    std::snprintf(key, sizeof key, "T%04d", row);
    return key;
}

void fillGrid(FlexGrid& grid, int rows) {
    grid.setFormatString("^營業日期|^點單桌次|^套餐數量|^項目數量");
    const int widths[] = {1400, 1600, 1100, 1100};
    for (int col = 0; col < 4; ++col) grid.setColWidth(col, widths[col]);
    for (int row = 1; row <= rows; ++row)
        grid.AddItem("2024/03/05\t" + rowKey(row) + "\t" + std::to_string(row) + "\t" +
                     std::to_string(2 * row));
}

const std::vector<std::string> kTitles = {"營業日期", "點單桌次", "套餐數量", "項目數量"};

class FrmPrintTest : public test::GuiTest {
  protected:
    FrmPrintTest() {
        frmPrint::unload();
        frmPrint::fvHeader.clear();
        frmPrint::fvProgID.clear();
    }
    ~FrmPrintTest() override { frmPrint::unload(); }

    // The window as the callers touch it, its printer questions scripted: no printer on the
    // machine, and the PDF file the user would pick.
    frmPrint& form() {
        frmPrint& f = frmPrint::instance();
        VsPrinter& vsp = f.vsp();
        vsp.printerNames = [] { return QStringList(); };
        vsp.printerDialog = [](QPrinter&, QWidget*) {
            ADD_FAILURE() << "no printer dialog on a machine without printers";
            return false;
        };
        vsp.pdfFileDialog = [this](QWidget*) {
            ++pdfDialogs_;
            return QString::fromStdString(pdfChoice_);
        };
        return f;
    }

    // The print buttons of the check screens: title, program, the grid, then the window shown
    // modally with the action run inside it.
    void printGrid(const FlexGrid& grid, const std::function<void(frmPrint&)>& inside) {
        frmPrint& f = form();
        f.fvHeader = "資料列印";
        f.fvProgID = "torvane";
        f.vsp().StartDoc();
        f.vsp().RenderControl(grid);
        f.vsp().EndDoc();
        qtHost_.modalActions.push_back([&inside](QWidget& window) {
            ASSERT_TRUE(window.isVisible());
            inside(static_cast<frmPrint&>(window));
        });
        showModal(f);
    }

    std::filesystem::path exportPdf(frmPrint& f, const std::string& name = "preview.pdf") {
        const auto path = temp_ / name;
        f.vsp().exportPdf(QString::fromStdString(path.string()));
        return path;
    }

    void printTo(frmPrint& f, const std::filesystem::path& path) {
        f.vsp().printer().setOutputFormat(QPrinter::PdfFormat);
        f.vsp().printer().setOutputFileName(QString::fromStdString(path.string()));
    }

    static void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // A control of the window by its name; a missing one fails the test where it is used.
    template <class T>
    static T* control(QWidget& form, const char* name) {
        T* found = form.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    std::string pdfChoice_;
    int pdfDialogs_ = 0;
};

TEST_F(FrmPrintTest, FirstLoadSetsUpTheWindowAndItsPrintControl) {
    frmPrint& f = form();
    EXPECT_EQ(f.windowTitle(), "報表預覽畫面");
    const VsPrinter& vsp = f.vsp();
    EXPECT_EQ(vsp.PreviewPage(), 1);
    EXPECT_EQ(vsp.PageCount(), 0);
    EXPECT_DOUBLE_EQ(vsp.MarginTop(), 1200);
    EXPECT_DOUBLE_EQ(vsp.MarginBottom(), 1000);
    EXPECT_DOUBLE_EQ(vsp.MarginLeft(), 1440);
    EXPECT_DOUBLE_EQ(vsp.MarginRight(), 1440);
    EXPECT_EQ(vsp.Font(), "標楷體");
    EXPECT_DOUBLE_EQ(vsp.FontSize(), 10);
    EXPECT_EQ(vsp.Orientation(), VsPrinter::orPortrait);
    const struct {
        QPushButton* button;
        const char* text;
        const char* tip;
    } buttons[] = {
        {control<QPushButton>(f, "cmdSetupPrinter"), "指定印表機", ""},
        {control<QPushButton>(f, "cmdFirst"), "", "第一頁"},
        {control<QPushButton>(f, "cmdPrevious"), "", "上一頁"},
        {control<QPushButton>(f, "cmdNext"), "", "下一頁"},
        {control<QPushButton>(f, "cmdLast"), "", "最後一頁"},
        {control<QPushButton>(f, "cmdPrintPage"), "列印本頁", ""},
        {control<QPushButton>(f, "cmdPrint"), "&P 列印", ""},
        {control<QPushButton>(f, "cmdExit"), "離開", ""},
    };
    for (const auto& b : buttons) {
        EXPECT_EQ(b.button->text(), QString::fromUtf8(b.text)) << b.text;
        EXPECT_EQ(b.button->toolTip(), QString::fromUtf8(b.tip)) << b.tip;
    }
    EXPECT_EQ(control<QFrame>(f, "vsFrame")->height(), 40);  // 600 twips
    EXPECT_TRUE(boxes().boxes.empty());
    // The toolbar strip switches the preview between whole page and page width.
    for (int mode : {VsPrinter::zmPageWidth, VsPrinter::zmWholePage}) {
        QTest::mouseDClick(control<QFrame>(f, "vsFrame"), Qt::LeftButton);
        EXPECT_EQ(f.vsp().zoomMode(), mode);
    }
}

TEST_F(FrmPrintTest, LogoComesFromTheLogoFileWhenItIsAPicture) {
    QImage picture(64, 32, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(QString::fromStdString((temp_ / "logo.png").string())));
    test::writeFile(temp_ / "broken.png", "not a picture");
    const struct {
        std::string file;
        QSize size;
    } cases[] = {
        {(temp_ / "logo.png").string(), QSize(64, 32)},
        {(temp_ / "broken.png").string(), QSize(40, 40)},
        {(temp_ / "missing.png").string(), QSize(40, 40)},
        {temp_.path().string(), QSize(40, 40)},
        {"", QSize(40, 40)},
    };
    for (const auto& c : cases) {
        gLogoFile = c.file;
        frmPrint::unload();
        frmPrint& f = form();
        EXPECT_EQ(f.logo().size(), c.size) << c.file;
        EXPECT_EQ(control<QLabel>(f, "imgLogo")->pixmap().size(), c.size) << c.file;
        EXPECT_TRUE(boxes().boxes.empty()) << c.file;
    }
}

TEST_F(FrmPrintTest, EveryPageIsStampedWithHeaderFooterAndLogo) {
    gCustName = "測試餐廳";
    FlexGrid grid;
    fillGrid(grid, 100);
    std::filesystem::path pdf;
    printGrid(grid, [&](frmPrint& f) {
        EXPECT_EQ(f.vsp().PageCount(), 3);
        pdf = exportPdf(f);
    });
    const auto pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 3u);
    std::string all;
    for (size_t i = 0; i < pages.size(); ++i) {
        const std::string number = "頁次:" + std::to_string(i + 1) + "/3";
        EXPECT_TRUE(inOrder(pages[i], {"測試餐廳", "資料列印", "列印時間: 2024/3/5 14:30:15",
                                       kTitles[0], kTitles[1], kTitles[2], kTitles[3],
                                       "程式編號:torvane", "測試餐廳", number}));
        all += pages[i];
    }
    std::vector<std::string> keys;
    for (int row = 1; row <= 100; ++row) keys.push_back(rowKey(row));
    EXPECT_TRUE(inOrder(all, keys));
    // The logo, once per page.
    const std::string images =
        runTool("pdfimages", {"-list", QString::fromStdString(pdf.string())});
    for (const char* page : {"\n   1 ", "\n   2 ", "\n   3 "})
        EXPECT_NE(images.find(page), std::string::npos) << images;
}

TEST_F(FrmPrintTest, StampsStandOutsideTheMarginsAndLeaveTheTextSettingsAlone) {
    FlexGrid grid;
    fillGrid(grid, 100);
    printGrid(grid, [&](frmPrint& f) {
        const VsPrinter& vsp = f.vsp();
        const double footer = vsp.PageHeight() - vsp.MarginBottom();
        for (int page = 1; page <= 3; ++page) {
            const QString number = QString("頁次:%1/3").arg(page);
            const print::Page shown =
                print::expanded(vsp.document().pages[static_cast<size_t>(page - 1)]);
            const auto& ops = shown.ops;
            int stamped = 0;
            for (const auto& op : ops) {
                const auto* text = std::get_if<print::TextOp>(&op);
                if (!text) continue;
                if (text->text == "資料列印" || text->text.startsWith("列印時間: ")) {
                    EXPECT_LT(text->origin.y(), vsp.MarginTop());
                    ++stamped;
                }
                if (text->text == number || text->text == "程式編號:torvane") {
                    EXPECT_GT(text->origin.y(), footer);
                    ++stamped;
                }
            }
            EXPECT_EQ(stamped, 4) << page;
        }
        EXPECT_DOUBLE_EQ(vsp.FontSize(), 10);
        EXPECT_FALSE(vsp.FontBold());
        EXPECT_EQ(vsp.TextAlign(), 0);
    });
}

TEST_F(FrmPrintTest, OnePageAndEmptyGridsAreStampedOneOfOne) {
    for (int rows : {5, 0}) {
        FlexGrid grid;
        fillGrid(grid, rows);
        std::filesystem::path pdf;
        printGrid(grid, [&](frmPrint& f) {
            EXPECT_EQ(f.vsp().PageCount(), 1);
            for (QPushButton* button :
                 {control<QPushButton>(f, "cmdFirst"), control<QPushButton>(f, "cmdPrevious"),
                  control<QPushButton>(f, "cmdNext"), control<QPushButton>(f, "cmdLast")})
                EXPECT_FALSE(button->isEnabled());
            f.cmdPrint_Click();  // no printer: told, not printed
            pdf = exportPdf(f);
        });
        const auto pages = pdfPages(pdf);
        ASSERT_EQ(pages.size(), 1u) << rows;
        EXPECT_TRUE(inOrder(pages[0], {"資料列印", kTitles[0], kTitles[3], "頁次:1/1"})) << rows;
        EXPECT_EQ(pages[0].find(rowKey(1)) != std::string::npos, rows > 0);
    }
}

TEST_F(FrmPrintTest, NavigationButtonsFollowThePageShown) {
    FlexGrid grid;
    fillGrid(grid, 100);
    printGrid(grid, [&](frmPrint& f) {
        const struct {
            QPushButton* click;
            int page;
        } steps[] = {
            {nullptr, 1},
            {control<QPushButton>(f, "cmdNext"), 2},
            {control<QPushButton>(f, "cmdNext"), 3},
            {control<QPushButton>(f, "cmdNext"), 3},
            {control<QPushButton>(f, "cmdPrevious"), 2},
            {control<QPushButton>(f, "cmdFirst"), 1},
            {control<QPushButton>(f, "cmdPrevious"), 1},
            {control<QPushButton>(f, "cmdLast"), 3},
        };
        for (const auto& step : steps) {
            if (step.click) click(step.click);
            const int page = f.vsp().PreviewPage();
            EXPECT_EQ(page, step.page);
            EXPECT_EQ(control<QPushButton>(f, "cmdFirst")->isEnabled(), page > 1) << page;
            EXPECT_EQ(control<QPushButton>(f, "cmdPrevious")->isEnabled(), page > 1) << page;
            EXPECT_EQ(control<QPushButton>(f, "cmdNext")->isEnabled(), page < 3) << page;
            EXPECT_EQ(control<QPushButton>(f, "cmdLast")->isEnabled(), page < 3) << page;
        }
        click(control<QPushButton>(f, "cmdExit"));
        EXPECT_FALSE(f.isVisible());
    });
    // A new document is shown from its first page.
    printGrid(grid, [](frmPrint& f) { EXPECT_EQ(f.vsp().PreviewPage(), 1); });
}

TEST_F(FrmPrintTest, WithoutAPrinterPrintingSaysSoAndTheSetupOffersAPdfFile) {
    FlexGrid grid;
    fillGrid(grid, 100);
    control<QPushButton>(form(), "cmdSetupPrinter")
        ->click();  // nothing rendered yet: no question at all
    EXPECT_EQ(pdfDialogs_, 0);
    printGrid(grid, [&](frmPrint& f) {
        click(control<QPushButton>(f, "cmdPrint"));
        click(control<QPushButton>(f, "cmdPrintPage"));
        ASSERT_EQ(boxes().boxes.size(), 2u);
        for (const auto& box : boxes().boxes) {
            EXPECT_NE(box.prompt.find("沒有設定印表機"), std::string::npos);
            EXPECT_EQ(box.style, mb::Exclamation);
        }
        EXPECT_TRUE(control<QPushButton>(f, "cmdPrint")->isEnabled());

        click(control<QPushButton>(f, "cmdSetupPrinter"));  // the file dialog cancelled
        EXPECT_EQ(pdfDialogs_, 1);
        pdfChoice_ = (temp_ / "chosen.pdf").string();
        click(control<QPushButton>(f, "cmdSetupPrinter"));
        EXPECT_EQ(boxes().boxes.size(), 2u);
    });
    const auto pages = pdfPages(temp_ / "chosen.pdf");
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_NE(pages[2].find("頁次:3/3"), std::string::npos);
}

// A PDF file chosen under 指定印表機 serves that print; every later print asks for its own file
// (the save dialog asks before replacing one), so nothing is overwritten unasked.
TEST_F(FrmPrintTest, EachPrintToAPdfFileAsksForTheFile) {
    FlexGrid setMeal, gift;
    fillGrid(setMeal, 100);
    fillGrid(gift, 10);
    const auto chosen = temp_ / "chosen.pdf";
    const auto later = temp_ / "later.pdf";
    printGrid(setMeal, [&](frmPrint& f) {
        pdfChoice_ = chosen.string();
        click(control<QPushButton>(f, "cmdSetupPrinter"));
        EXPECT_EQ(pdfDialogs_, 1);
        ASSERT_EQ(pdfPages(chosen).size(), 3u);

        pdfChoice_.clear();  // the manager cancels the question
        click(control<QPushButton>(f, "cmdLast"));
        click(control<QPushButton>(f, "cmdPrintPage"));
        click(control<QPushButton>(f, "cmdPrint"));
        EXPECT_EQ(pdfDialogs_, 3);
        EXPECT_EQ(pdfPages(chosen).size(), 3u);

        pdfChoice_ = later.string();
        click(control<QPushButton>(f, "cmdPrintPage"));
        EXPECT_EQ(pdfDialogs_, 4);
        ASSERT_EQ(pdfPages(later).size(), 1u);
        EXPECT_NE(pdfPages(later)[0].find("頁次:3/3"), std::string::npos);
    });
    // The other check's report, printed later in the run, asks again.
    pdfChoice_.clear();
    printGrid(gift, [&](frmPrint& f) { click(control<QPushButton>(f, "cmdPrint")); });
    EXPECT_EQ(pdfDialogs_, 5);
    EXPECT_EQ(pdfPages(chosen).size(), 3u);
    EXPECT_EQ(pdfPages(later).size(), 1u);
    EXPECT_TRUE(boxes().boxes.empty());
}

TEST_F(FrmPrintTest, PrintPageAndPrintSendPagesToTheChosenPrinter) {
    FlexGrid grid;
    fillGrid(grid, 100);
    printGrid(grid, [&](frmPrint& f) {
        printTo(f, temp_ / "page.pdf");
        click(control<QPushButton>(f, "cmdLast"));
        click(control<QPushButton>(f, "cmdPrintPage"));
        const auto page = pdfPages(temp_ / "page.pdf");
        ASSERT_EQ(page.size(), 1u);
        EXPECT_NE(page[0].find("頁次:3/3"), std::string::npos);
        EXPECT_NE(page[0].find(rowKey(100)), std::string::npos);

        printTo(f, temp_ / "all.pdf");
        click(control<QPushButton>(f, "cmdPrint"));
        EXPECT_EQ(pdfPages(temp_ / "all.pdf").size(), 3u);
        EXPECT_TRUE(control<QPushButton>(f, "cmdPrint")->isEnabled());
        EXPECT_EQ(host().mousePointer(), MousePointer::Default);
    });
    EXPECT_TRUE(boxes().boxes.empty());
}

TEST_F(FrmPrintTest, PrinterFailuresAreAskedOrReported) {
    FlexGrid grid;
    fillGrid(grid, 10);
    printGrid(grid, [&](frmPrint& f) {
        printTo(f, temp_ / "missing" / "out.pdf");
        for (int answer : {mb::No, mb::Yes}) {
            boxes().answers.push_back(answer);
            click(control<QPushButton>(f, "cmdPrint"));
            ASSERT_FALSE(boxes().boxes.empty());
            const auto& box = boxes().boxes.back();
            EXPECT_TRUE(inOrder(
                box.prompt, {"處理程序: (cmdPrint_Click)", "代碼:  482", "是否要繼續執行作業?"}));
            EXPECT_EQ(box.style, mb::YesNo | mb::Exclamation);
            EXPECT_TRUE(control<QPushButton>(f, "cmdPrint")->isEnabled());
            EXPECT_EQ(host().mousePointer(), MousePointer::Default);
        }
        click(control<QPushButton>(f, "cmdPrintPage"));
        ASSERT_EQ(boxes().boxes.size(), 3u);
        EXPECT_TRUE(inOrder(boxes().boxes.back().prompt, {"處理程序: (cmdPrintPage_Click)"}));
        EXPECT_EQ(boxes().boxes.back().style, mb::OKOnly | mb::Exclamation);
    });
    EXPECT_FALSE(std::filesystem::exists(temp_ / "missing"));
}

TEST_F(FrmPrintTest, LandscapeTextSettingsStayWhileHiddenButNotAfterTheCloseBox) {
    QPlainTextEdit text;
    text.setPlainText("第一行\n第二行");
    frmPrint& f = form();
    f.PrintTXT(text, "Landscape");
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(qtHost_.modalShows, 0);
    const auto pages = pdfPages(exportPdf(f, "text.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(inOrder(pages[0], {"列印時間: ", "第一行", "第二行", "頁次:1/1"}));
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(frmPrint::loaded());

    FlexGrid grid;
    fillGrid(grid, 3);
    printGrid(grid, [](frmPrint& again) {
        const VsPrinter& vsp = again.vsp();
        EXPECT_EQ(vsp.Orientation(), VsPrinter::orLandscape);
        EXPECT_DOUBLE_EQ(vsp.MarginLeft(), 1200);
        EXPECT_DOUBLE_EQ(vsp.MarginRight(), 1200);
        const QSizeF size = vsp.document().pages[0].size;
        EXPECT_GT(size.width(), size.height());
        again.close();  // the close box
    });
    EXPECT_FALSE(frmPrint::loaded());

    printGrid(grid, [](frmPrint& fresh) {
        const VsPrinter& vsp = fresh.vsp();
        EXPECT_EQ(vsp.Orientation(), VsPrinter::orPortrait);
        EXPECT_DOUBLE_EQ(vsp.MarginLeft(), 1440);
        EXPECT_DOUBLE_EQ(vsp.FontSize(), 10);
        const QSizeF size = vsp.document().pages[0].size;
        EXPECT_LT(size.width(), size.height());
    });
    EXPECT_EQ(frmPrint::fvHeader, "資料列印");
}

TEST_F(FrmPrintTest, OtherOrientationTextsPrintUpright) {
    QPlainTextEdit text;
    text.setPlainText("內容");
    for (const char* orientation : {"", "landscape", "Portrait", "Landscape "}) {
        frmPrint& f = form();
        f.vsp().setOrientation(VsPrinter::orLandscape);
        f.PrintTXT(text, orientation);
        EXPECT_EQ(f.vsp().Orientation(), VsPrinter::orPortrait) << orientation;
        EXPECT_DOUBLE_EQ(f.vsp().FontSize(), 9) << orientation;
    }
}

}  // namespace
}  // namespace tv
