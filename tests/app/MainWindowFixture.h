#pragma once
// The main window under test: created offscreen over a scripted host, with a demo store
// database at hand.

#include <memory>

#include "app/fmTorvane.h"
#include "data/Globals.h"
#include "store/DemoStore.h"
#include "support/QtTestSupport.h"
#include "ui_fmTorvane.h"

namespace tv::test {

class MainWindowTest : public test::GuiTest {
  protected:
    MainWindowTest() {
        initAppInfo("Torvane");
        form_ = std::make_unique<fmTorvane>();
    }
    ~MainWindowTest() override {
        form_.reset();
        gConn = Connection();
    }

    Ui::fmTorvane& ui() { return form_->ui(); }
    QString status() { return ui().elaMsg->caption(); }

    // A small store by default; long checks ask for more days and fewer orders.
    void buildDemo(const std::filesystem::path& path, VbDate start = VbDate::fromParts(2024, 3, 1),
                   int days = 5, int orders = 20) {
        DemoOptions options;
        options.start = start;
        options.days = days;
        options.stores = 2;
        options.orders = orders;
        buildDemoStore(path, options);
    }

    void open(const std::filesystem::path& path) {
        ui().txtFile->setText(QString::fromStdString(path.string()));
        QTest::mouseClick(ui().cmdOpenDB, Qt::LeftButton);
    }

    std::unique_ptr<fmTorvane> form_;
};

}  // namespace tv::test
