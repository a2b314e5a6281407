#include <gtest/gtest.h>

#include <QWidget>

#include "support/QtTestSupport.h"
#include "ui/FormPos.h"
#include "util/ChildProcess.h"
#include "util/Settings.h"

namespace tv {
namespace {

class FormPosTest : public test::GuiTest {
  protected:
    FormPosTest() : config_("XDG_CONFIG_HOME", (temp_ / "config").string()) {}

    static std::unique_ptr<QWidget> form(const QRect& geometry) {
        auto widget = std::make_unique<QWidget>();
        widget->setObjectName("frmOrder");
        widget->setGeometry(geometry);
        widget->show();
        return widget;
    }

    test::ScopedEnv config_;
};

TEST_F(FormPosTest, SavedPositionComesBackInTwips) {
    auto saved = form(QRect(100, 50, 400, 300));
    SaveFormPos("MZ7", *saved);
    const std::pair<const char*, const char*> stored[] = {{"Left", "1500"},
                                                          {"Top", "750"},
                                                          {"Width", "6000"},
                                                          {"Height", "4500"},
                                                          {"WindowState", "0"}};
    for (const auto& [key, value] : stored) EXPECT_EQ(GetSetting("MZ7", "frmOrder", key), value);

    auto loaded = form(QRect(10, 10, 200, 100));
    LoadFormPos("MZ7", *loaded);
    EXPECT_EQ(loaded->geometry(), QRect(100, 50, 400, 300));
    EXPECT_EQ(loaded->windowState(), Qt::WindowNoState);
}

TEST_F(FormPosTest, AFormNeverSavedStaysWhereItIs) {
    auto loaded = form(QRect(30, 40, 250, 150));
    LoadFormPos("MZ7", *loaded);
    EXPECT_EQ(loaded->geometry(), QRect(30, 40, 250, 150));
    EXPECT_EQ(loaded->windowState(), Qt::WindowNoState);
    EXPECT_TRUE(boxes().boxes.empty());
}

TEST_F(FormPosTest, AMaximisedFormGetsTheNormalRectangleAndThenTheState) {
    auto saved = form(QRect(60, 70, 320, 240));
    saved->setWindowState(Qt::WindowMaximized);
    SaveFormPos("MZ7", *saved);
    EXPECT_EQ(GetSetting("MZ7", "frmOrder", "Left"), "900");
    EXPECT_EQ(GetSetting("MZ7", "frmOrder", "Width"), "4800");
    EXPECT_EQ(GetSetting("MZ7", "frmOrder", "WindowState"), "2");

    auto loaded = form(QRect(0, 0, 100, 100));
    loaded->setWindowState(Qt::WindowMaximized);
    LoadFormPos("MZ7", *loaded);
    EXPECT_EQ(loaded->windowState(), Qt::WindowMaximized);
    loaded->setWindowState(Qt::WindowNoState);
    EXPECT_EQ(loaded->geometry(), QRect(60, 70, 320, 240));
}

TEST_F(FormPosTest, BadStoredValuesAreIgnored) {
    SaveSetting("MZ7", "frmOrder", "Left", "1500");
    SaveSetting("MZ7", "frmOrder", "Width", "wide");
    SaveSetting("MZ7", "frmOrder", "WindowState", "7");
    auto loaded = form(QRect(30, 40, 250, 150));
    LoadFormPos("MZ7", *loaded);
    EXPECT_EQ(loaded->geometry(), QRect(30, 40, 250, 150));
    EXPECT_EQ(loaded->windowState(), Qt::WindowNoState);
    EXPECT_TRUE(boxes().boxes.empty());
}

}  // namespace
}  // namespace tv
