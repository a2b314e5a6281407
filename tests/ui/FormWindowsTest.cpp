#include <gtest/gtest.h>

#include <QClipboard>
#include <QScreen>

#include "support/QtTestSupport.h"
#include "ui/FormWindows.h"
#include "ui/Twips.h"

namespace tv {
namespace {

using FormWindowsTest = test::GuiTest;

TEST_F(FormWindowsTest, ShowFormInFillsTheContainer) {
    QWidget container;
    container.resize(300, 200);
    container.show();
    auto* child = new QWidget;
    child->resize(50, 40);
    ShowFormIn(*child, container);
    EXPECT_EQ(child->parentWidget(), &container);
    EXPECT_FALSE(child->isWindow());
    EXPECT_TRUE(child->isVisible());
    EXPECT_EQ(child->geometry(), QRect(0, 0, 300, 200));

    // Embedding alone keeps the form hidden until it is shown.
    auto* hidden = new QWidget;
    EmbedForm(*hidden, container);
    EXPECT_EQ(hidden->parentWidget(), &container);
    EXPECT_FALSE(hidden->isVisible());
}

TEST_F(FormWindowsTest, FormBottomRightLeavesRoomForTheTaskBar) {
    QWidget form;
    form.resize(120, 80);
    FormBottomRight(form);
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const QSize frame = form.frameGeometry().size();
    EXPECT_EQ(form.pos(), QPoint(screen.width() - frame.width(),
                                 screen.height() - frame.height() - twipsToPixels(375)));
}

TEST_F(FormWindowsTest, CopyFormImagePutsThePictureOnTheClipboard) {
    QGuiApplication::clipboard()->setText("old");
    QWidget form;
    form.resize(64, 48);
    form.setStyleSheet("background: rgb(255, 0, 0)");
    form.setAttribute(Qt::WA_StyledBackground);
    CopyFormImage(form);
    const QImage image = QGuiApplication::clipboard()->image();
    EXPECT_EQ(image.size(), QSize(64, 48));
    EXPECT_EQ(QColor(image.pixel(10, 10)), QColor(255, 0, 0));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

}  // namespace
}  // namespace tv
