// The main window as a store manager meets it: keys typed at a person's pace while the window
// is exposed, leaving the program, and a long check that shows its progress and stops on Esc.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QExposeEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

#include "app/MainWindowFixture.h"
#include "runtime/Globals.h"
#include "ui/ElasticPanel.h"
#include "ui/FlexGridView.h"
#include "ui/InstanceLock.h"

namespace tv {
namespace {

class UserTest : public test::MainWindowTest {
  protected:
    void showActive() {
        form_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
        form_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    }

    // What the window system sends when the window is uncovered.
    void expose() {
        QExposeEvent event(QRegion(form_->rect()));
        QCoreApplication::sendEvent(form_->windowHandle(), &event);
    }

    // Keys go to the window, which hands them to the control with the focus, as a keyboard's do.
    void typeSlowly(const QString& text, int pauseMs) {
        for (const QChar c : text) {
            QTest::keyClick(form_->windowHandle(), c.toLatin1());
            expose();
            QTest::qWait(pauseMs);
        }
    }
};

TEST_F(UserTest, TextTypedWhileTheWindowIsExposedArrivesWhole) {
    showActive();
    int flashes = 0;
    qtHost_.onPause = [&] { ++flashes; };
    for (QLineEdit* field : {ui().txtDateB, ui().txtDateE, ui().txtFile}) {
        SCOPED_TRACE(field->objectName().toStdString());
        if (field == ui().txtFile) ui().tabPage->setCurrentIndex(0);
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(form_->windowHandle(), Qt::Key_A, Qt::ControlModifier);
        typeSlowly("2026/12", 200);
        QTest::qWait(1000);  // the manager looks up the day
        expose();
        typeSlowly("/01", 200);
        EXPECT_EQ(field->text(), "2026/12/01");
        EXPECT_EQ(QApplication::focusWidget(), field);
    }
    EXPECT_GT(flashes, 0);  // the exposes did flash the prompt
}

TEST_F(UserTest, TheFlashKeepsThePromptReadableAndFlashesOnExposeOnly) {
    showActive();
    QTest::qWait(50);
    QLabel& prompt = *ui().lblPrompt;
    std::vector<std::pair<QColor, QColor>> seen;  // background, text
    qtHost_.onPause = [&] {
        const QImage shot = prompt.grab().toImage();
        seen.emplace_back(shot.pixelColor(1, 1), prompt.palette().color(QPalette::WindowText));
    };
    expose();
    QTest::qWait(50);
    ASSERT_EQ(seen.size(), 4u);  // twice lit, twice back
    EXPECT_EQ(seen[0].first, QColor(0xFF, 0x00, 0x00));
    EXPECT_NE(seen[0].second.rgb(), seen[0].first.rgb());
    EXPECT_EQ(seen[1].second, QColor(0xFF, 0x00, 0x00));
    EXPECT_NE(seen[1].first.rgb(), seen[1].second.rgb());
    EXPECT_NE(QApplication::focusWidget(), &prompt);

    seen.clear();
    ui().txtDateB->update();
    form_->update();
    QTest::qWait(50);
    EXPECT_TRUE(seen.empty());  // a repaint is no expose
}

// The waits of the real run time, with the exit question answered Yes.
class WaitingHost : public QtHost {
  public:
    int msgBox(const std::string& prompt, int, const std::string&) override {
        asked = prompt;
        answeredAt.start();
        return mb::Yes;
    }
    std::string asked;
    QElapsedTimer answeredAt;
};

TEST_F(UserTest, YesEndsTheProgramAtOnceEvenInTheMiddleOfTheFlash) {
    WaitingHost waiting;
    setHost(&waiting);
    const std::string lockName = "torvane-exit-test-" + std::to_string(::getpid());
    ASSERT_TRUE(acquireInstanceLock(lockName));
    ASSERT_FALSE(acquireInstanceLock(lockName));  // a second start is refused while it runs
    showActive();
    QTimer::singleShot(100, ui().cmdExit, [&] { QTest::mouseClick(ui().cmdExit, Qt::LeftButton); });
    expose();
    while (form_->isVisible()) QTest::qWait(10);  // returns only when the flash has unwound
    const qint64 afterYes = waiting.answeredAt.elapsed();
    EXPECT_EQ(waiting.asked, "確定要離開嗎?");
    EXPECT_LT(afterYes, 150) << "the flash went on after Yes";
    EXPECT_TRUE(acquireInstanceLock(lockName));  // a new start is free to show its window
    releaseInstanceLock();
    setHost(&qtHost_);
}

TEST_F(UserTest, ALongCheckShowsProgressKeepsInputWaitingAndStopsOnEsc) {
    const auto db = temp_ / "MZ7.MDB";
    buildDemo(db, VbDate::fromParts(2023, 3, 6), 366, 4);
    open(db);
    showActive();
    ui().tabPage->setCurrentIndex(2);
    ui().txtDateB->setText("2023/03/06");
    ui().txtDateE->setText("2024/03/05");

    std::vector<int> floods;
    QString caption;
    int clicksDuringWork = 0;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (!status().contains("檢查中")) return;
        caption = status();
        floods.push_back(ui().elaMsg->floodPercent());
        if (floods.size() == 1) {
            // A second press of the button waits; it must not start the check inside itself.
            QTest::mouseClick(ui().cmdCK02, Qt::LeftButton);
            ++clicksDuringWork;
        } else if (floods.size() == 3) {
            QTest::keyClick(form_->windowHandle(), Qt::Key_Escape);
        }
    });
    watcher.start(0);
    QTest::mouseClick(ui().cmdCK02, Qt::LeftButton);
    watcher.stop();

    ASSERT_GE(floods.size(), 3u);
    EXPECT_TRUE(caption.endsWith("按 Esc 中斷")) << caption.toStdString();
    EXPECT_TRUE(std::is_sorted(floods.begin(), floods.end()));
    EXPECT_LT(floods.back(), 100);
    EXPECT_EQ(clicksDuringWork, 1);
    const FlexGrid& grid = ui().fg2->grid();
    ASSERT_GT(grid.Rows(), 1);
    EXPECT_LT(grid.Rows(), 1 + 2 * 366);
    EXPECT_EQ(grid.TextMatrix(grid.Rows() - 1, 3), "合計:");  // stopped between days
    EXPECT_TRUE(status().startsWith("檢查已中斷")) << status().toStdString();
    EXPECT_EQ(host().mousePointer(), MousePointer::Default);
    EXPECT_TRUE(boxes().boxes.empty());

    // Run to its end, the status line is as it was and the flood bar is empty.
    ui().elaMsg->setCaption({});
    QTest::mouseClick(ui().cmdCK02, Qt::LeftButton);
    EXPECT_EQ(status(), "");
    EXPECT_EQ(ui().elaMsg->floodPercent(), 0);
}

}  // namespace
}  // namespace tv
