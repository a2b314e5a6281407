// Start-up: one running copy only, then the main window for the life of the program.
#include <QApplication>
#include <iostream>
#include <memory>
#include <string_view>

#include "app/fmTorvane.h"
#include "runtime/Guard.h"
#include "runtime/Host.h"
#include "ui/Fonts.h"
#include "ui/InstanceLock.h"
#include "ui/QtHost.h"
#include "ui/Translations.h"

namespace tv {
namespace {

std::unique_ptr<fmTorvane> mainForm;

void Main() {
    guardedRun("sub_Main", [] {
        if (app().prevInstance) return;
        mainForm = std::make_unique<fmTorvane>();
        mainForm->show();
    });
}

}  // namespace
}  // namespace tv

int main(int argc, char* argv[]) {
    // Answered before anything needs a display or the single-copy lock.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::cout << "torvane " << TORVANE_VERSION_MAJOR << '.' << TORVANE_VERSION_MINOR << '.'
                  << TORVANE_VERSION_PATCH << '\n';
        return 0;
    }
    tv::initAppInfo("Torvane");
    tv::app().prevInstance = !tv::acquireInstanceLock(tv::app().exeName);
    tv::useShippedFontConfig();
    std::jthread fontConfig = tv::loadFontConfigInBackground();
    QApplication application(argc, argv);
    tv::useQtChineseTexts();
    fontConfig.join();
    tv::QtHost host;
    tv::setHost(&host);
    tv::Main();
    if (!tv::mainForm) return 0;
    const int code = QApplication::exec();
    tv::mainForm.reset();
    tv::setHost(nullptr);
    return code;
}
