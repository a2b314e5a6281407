#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "support/QtTestSupport.h"
#include "ui/ElasticPanel.h"
#include "ui/StatusLine.h"
#include "ui/Translations.h"

namespace tv {
namespace {

class StatusLineTest : public test::GuiTest {};

TEST_F(StatusLineTest, NoticeFloodsBeepsAndStays) {
    ElasticPanel line;
    DispElaMsg(line, "檔案找不到:x");
    EXPECT_EQ(line.caption(), "檔案找不到:x");
    EXPECT_EQ(line.floodPercent(), 0);
    EXPECT_EQ(boxes().beeps, 2);
    EXPECT_EQ(boxes().sleptMs, 200);

    DispElaMsg(line, "second", 0);
    EXPECT_EQ(line.caption(), "second");
    EXPECT_EQ(boxes().beeps, 2);
    EXPECT_EQ(boxes().sleptMs, 400);

    DispElaMsg(line, "", 3);
    EXPECT_EQ(line.caption(), "");
    EXPECT_EQ(boxes().beeps, 5);
}

TEST_F(StatusLineTest, TheFloodShowsWhileTheNoticeWaits) {
    ElasticPanel line;
    struct FloodWatch : ScriptedHost {
        ElasticPanel* line = nullptr;
        std::vector<int> floods;
        void sleepMs(int ms) override {
            floods.push_back(line->floodPercent());
            ScriptedHost::sleepMs(ms);
        }
    } watch;
    watch.line = &line;
    setHost(&watch);
    DispElaMsg(line, "x", 0);
    EXPECT_EQ(watch.floods, std::vector<int>{100});
    EXPECT_EQ(line.floodPercent(), 0);
    setHost(&qtHost_);
}

TEST_F(StatusLineTest, AControlWithoutTheCaptionIsReported) {
    QLabel label;
    DispElaMsg(label, "x");
    ASSERT_EQ(boxes().boxes.size(), 1u);
    EXPECT_NE(boxes().boxes[0].prompt.find("(DispElaMsg)"), std::string::npos);
    EXPECT_EQ(boxes().beeps, 1);  // the reporter's own beep; the notice's were skipped
}

// The Qt host's boxes keep VB's buttons, default button and answers.
TEST(QtHostTest, MessageBoxesAnswerWithVbNumbers) {
    test::qtApp();
    QtHost host;
    const struct {
        int style;
        QMessageBox::StandardButton press;  // NoButton: Enter takes the default
        int answer;
        int buttons;
    } cases[] = {
        {mb::YesNo | mb::Information, QMessageBox::No, mb::No, 2},
        {mb::YesNo | mb::Question | mb::DefaultButton2, QMessageBox::NoButton, mb::No, 2},
        {mb::YesNoCancel, QMessageBox::Cancel, mb::Cancel, 3},
        {mb::OKOnly | mb::Exclamation, QMessageBox::NoButton, mb::OK, 1},
        {mb::RetryCancel, QMessageBox::Retry, mb::Retry, 2},
    };
    for (const auto& c : cases) {
        int buttons = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            buttons = static_cast<int>(box->buttons().size());
            if (c.press == QMessageBox::NoButton)
                box->defaultButton()->click();
            else
                box->button(c.press)->click();
        });
        EXPECT_EQ(host.msgBox("確定要離開嗎?", c.style, "Torvane"), c.answer) << c.style;
        EXPECT_EQ(buttons, c.buttons) << c.style;
    }
}

// The program's boxes and file dialogs read in Traditional Chinese like everything else.
TEST(QtHostTest, ButtonsAndFileDialogsReadInChinese) {
    test::qtApp();
    ASSERT_TRUE(useQtChineseTexts());
    QtHost host;
    QStringList buttons;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* button : box->buttons()) buttons << button->text();
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(host.msgBox("確定要離開嗎?", mb::YesNo | mb::Information, "Torvane"), mb::No);
    EXPECT_EQ(buttons.join(' ').remove('&'), "是(Y) 否(N)");

    QFileDialog dialog(nullptr, "PDF", {}, "PDF (*.pdf)");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList texts;
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        texts << button->text();
    for (QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains("取消")) << texts.join('|').toStdString();
}

}  // namespace
}  // namespace tv
