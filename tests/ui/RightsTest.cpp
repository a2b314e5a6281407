// Rights on real Qt windows: buttons hidden by SetRight, menu items disabled by EnableMenu.

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>

#include "data/AdoTestSupport.h"
#include "data/Globals.h"
#include "data/basADODB.h"
#include "runtime/Globals.h"
#include "store/DemoMenu.h"
#include "support/QtTestSupport.h"
#include "ui/Rights.h"

namespace tv {
namespace {

class RightsOnWindows : public test::GuiTest {
  protected:
    RightsOnWindows() {
        const auto menuDb = temp_ / "MZ72MENU.MDB";
        createMenuDatabase(menuDb);
        test::sqliteExec(menuDb, R"(
            INSERT INTO VX_Right (GrpID, ProgID, RFlag) VALUES
                ('CLERK', 'FMQRYORDER', 'Y'), ('CLERK', 'FRMPRINT', 'y'),
                ('CLERK', 'STOCK', 'N'), ('CLERK', 'EMPTY', NULL);
        )");
        EXPECT_TRUE(ConnectADO(test::jetConnectionString(menuDb), gConn));
        gGrpID = "CLERK";
    }
    ~RightsOnWindows() override { gConn = Connection(); }

    QAction* item(QMenu& menu, const char* name, const char* tag) {
        QAction* action = menu.addAction(name);
        action->setObjectName(name);
        action->setProperty(kTagProperty, QString::fromUtf8(tag));
        return action;
    }
};

TEST_F(RightsOnWindows, EnableMenuDisablesTheProgramsTheGroupMayNotRun) {
    QMainWindow window;
    QMenu* file = window.menuBar()->addMenu("檔案");
    file->setObjectName("menuFile");
    file->menuAction()->setObjectName("menuFileTitle");
    file->menuAction()->setProperty(kTagProperty, "STOCK");
    struct Case {
        const char *name, *tag;
        bool enabled;
    };
    const std::vector<Case> cases = {
        {"mnuOrders", "C:\\MZ72\\EXE\\FMQRYORDER.EXE", true},  // a full path: its file name
        {"mnuPrint", "FrmPrint.exe", true},
        {"mnuStock", "..\\EXE\\STOCK.EXE", false},
        {"mnuEmpty", "EMPTY", false},
        {"mnuNoRow", "/opt/mz72/bin/OTHER", false},
        {"mnuNoTag", "", false},
        {"menuAbout", "STOCK", true},   // items named menu… are left alone
        {"MenuStock", "STOCK", false},  // only that exact case
    };
    std::vector<QAction*> actions;
    for (const Case& c : cases) actions.push_back(item(*file, c.name, c.tag));
    file->addSeparator();

    EnableMenu(window);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(actions[i]->isEnabled(), cases[i].enabled) << cases[i].name;
    EXPECT_TRUE(file->menuAction()->isEnabled());
    EXPECT_TRUE(boxes().boxes.empty());
}

TEST_F(RightsOnWindows, HiddenButtonsAndMissingOnesOnAForm) {
    QWidget form;
    auto* add = new QPushButton("新增", &form);
    add->setObjectName("cmdAddnew");
    auto* print = new QPushButton("列印", &form);
    print->setObjectName("cmdPrint");
    form.show();

    WidgetControls controls(form);
    controls.hide("cmdAddnew");
    controls.hide("cmdDelete");  // the form has none
    EXPECT_FALSE(add->isVisible());
    EXPECT_TRUE(print->isVisible());
}

}  // namespace
}  // namespace tv
