#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileDialog>

#include "dialogs/basComDlg.h"
#include "support/QtTestSupport.h"

namespace tv {
namespace {

class ComDlgTest : public test::GuiTest {
  protected:
    ComDlgTest() {
        gDlgFilter = gOpenTitle = gSaveTitle = gBrowseTitle = {};
        gBrowseDirsOnly = false;
        gDlgOwner = nullptr;
        test::writeFile(temp_ / "MENU.TXT", "old");
    }
    std::string path(const std::string& name) const { return (temp_ / name).string(); }

    // The next dialog shown is looked at, then accepted with the file or cancelled ("").
    void answer(const std::string& file, std::function<void(QFileDialog&)> look = {}) {
        qtHost_.modalActions.push_back([file, look](QWidget& window) {
            auto& dialog = dynamic_cast<QFileDialog&>(window);
            if (look) look(dialog);
            if (file.empty()) return dialog.reject();
            // Typed into the name box, as a user would.
            auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromStdString(file));
            static_cast<QDialog&>(dialog).accept();
        });
    }
};

TEST_F(ComDlgTest, FiltersTurnIntoQtFilters) {
    EXPECT_EQ(CvtFilter("a|*.a|"), std::string("a\0*.a\0", 6));
    const struct {
        const char* filter;
        QStringList expected;
    } cases[] = {
        {"txt檔案(*.txt)|*.txt|All Files (*.*)|*.*|",
         {"txt檔案(*.txt) (*.txt)", "All Files (*.*) (*.*)"}},
        {"Data|*.mdb;*.csv", {"Data (*.mdb *.csv)"}},
        {"", {}},
        {"Lonely|", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(qtFilters(c.filter), c.expected) << c.filter;
}

TEST_F(ComDlgTest, SelectFileOpensAtTheFolderWithTheSettings) {
    gOpenTitle = "選擇檔案";
    gDlgFilter = "txt檔案(*.txt)|*.txt|";
    QString title, folder;
    QStringList filters;
    answer(path("MENU.TXT"), [&](QFileDialog& dialog) {
        title = dialog.windowTitle();
        folder = dialog.directory().absolutePath();
        filters = dialog.nameFilters();
    });
    std::string name = "before", fileTitle;
    EXPECT_TRUE(SelectFile(temp_.path().string(), name, &fileTitle));
    EXPECT_EQ(name, path("MENU.TXT"));
    EXPECT_EQ(fileTitle, "MENU.TXT");
    EXPECT_EQ(title, "選擇檔案");
    EXPECT_EQ(folder.toStdString(), temp_.path().string());
    EXPECT_EQ(filters, QStringList{"txt檔案(*.txt) (*.txt)"});

    // A typed name of a missing file is taken as it stands.
    answer(path("NEW.TXT"));
    EXPECT_EQ(ShowOpenAt(temp_.path().string()), path("NEW.TXT"));
}

TEST_F(ComDlgTest, CancelLeavesTheArgumentsAndGivesNothing) {
    std::string name = "kept", fileTitle = "title";
    answer({});
    EXPECT_FALSE(SelectFile(temp_.path().string(), name, &fileTitle));
    EXPECT_EQ(name, "kept");
    EXPECT_EQ(fileTitle, "title");
    answer({});
    EXPECT_EQ(ShowOpen(), "");
    answer({});
    EXPECT_EQ(ShowSave(), "");
    EXPECT_TRUE(boxes().boxes.empty());
}

TEST_F(ComDlgTest, SaveAsAsksBeforeReplacingAFile) {
    gSaveTitle = "另存新檔";
    // No goes back to the dialog, which is then cancelled.
    boxes().answers = {mb::No};
    answer(path("MENU.TXT"));
    answer({});
    EXPECT_EQ(ShowSave(), "");
    ASSERT_EQ(boxes().boxes.size(), 1u);
    EXPECT_EQ(boxes().boxes[0].prompt, "MENU.TXT 已經存在。\n要取代它嗎?");
    EXPECT_EQ(boxes().boxes[0].style, mb::YesNo | mb::Exclamation | mb::DefaultButton2);
    EXPECT_EQ(boxes().boxes[0].title, "另存新檔");

    boxes().answers = {mb::Yes};
    answer(path("MENU.TXT"));
    EXPECT_EQ(ShowSave(), path("MENU.TXT"));

    // A new name needs no question.
    answer(path("NEW.TXT"));
    EXPECT_EQ(ShowSave(), path("NEW.TXT"));
    EXPECT_EQ(boxes().boxes.size(), 2u);
    EXPECT_EQ(test::readFile(temp_ / "MENU.TXT"), "old");
}

TEST_F(ComDlgTest, SelectDirFillsTheTextBoxOnlyWhenAFolderIsChosen) {
    std::filesystem::create_directory(temp_ / "IN");
    QWidget form;
    QLineEdit box;
    box.setText("before");
    answer({});
    SelectDir(form, box);
    EXPECT_EQ(box.text(), "before");
    EXPECT_EQ(gDlgOwner.data(), &form);
    EXPECT_EQ(gBrowseTitle, "選擇轉入檔案目錄");
    EXPECT_TRUE(gBrowseDirsOnly);

    QString title;
    bool dirsOnly = false;
    answer(path("IN"), [&](QFileDialog& dialog) {
        title = dialog.windowTitle();
        dirsOnly = dialog.testOption(QFileDialog::ShowDirsOnly);
    });
    SelectDir(form, box);
    EXPECT_EQ(box.text().toStdString(), path("IN"));
    EXPECT_EQ(title, "選擇轉入檔案目錄");
    EXPECT_TRUE(dirsOnly);
}

TEST_F(ComDlgTest, DisplayNamesAreTheFileNames) {
    EXPECT_EQ(GetDisplayName(path("MENU.TXT")), "MENU.TXT");
    EXPECT_EQ(GetDisplayName(path("missing.txt")), "");
    EXPECT_EQ(GetDisplayName("/"), "/");
}

}  // namespace
}  // namespace tv
