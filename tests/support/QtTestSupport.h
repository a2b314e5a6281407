#pragma once
// Pieces of the GUI test programs: one offscreen QApplication, and a Qt host whose boxes are
// scripted while its windows are real.

#include <QApplication>
#include <QTest>
#include <deque>
#include <functional>

#include "support/TestSupport.h"
#include "ui/QtHost.h"

namespace tv::test {

inline QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "torvane-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The windows' Chinese font names must resolve through the shipped mapping.
        qputenv("FONTCONFIG_FILE", TORVANE_SOURCE_DIR "/share/fonts.conf");
        return new QApplication(argc, argv);
    }();
    return *application;
}

// Something done inside a modal window while it is shown.
using Action = std::function<void(QWidget&)>;

// A control of a form by its name; a missing one fails the test.
template <class T>
T* child(QWidget& form, const char* name) {
    T* control = form.findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// Boxes, beeps and waits are scripted and recorded; windows are real Qt windows. A modal window
// is shown and handed to the next queued action, which acts inside it and closes or hides it.
class TestQtHost : public QtHost {
  public:
    int msgBox(const std::string& prompt, int style, const std::string& title) override {
        return scripted.msgBox(prompt, style, title);
    }
    std::optional<std::string> inputBox(const std::string& prompt, const std::string& title,
                                        const std::string& defaultText) override {
        return scripted.inputBox(prompt, title, defaultText);
    }
    std::optional<std::string> passwordBox(const std::string& prompt, const std::string& title,
                                           const std::string& defaultText) override {
        return scripted.passwordBox(prompt, title, defaultText);
    }
    void beep() override { scripted.beep(); }
    void sleepMs(int milliseconds) override { scripted.sleepMs(milliseconds); }
    void pauseWithEvents(int milliseconds) override {
        scripted.pauseWithEvents(milliseconds);
        if (onPause) onPause();
        QCoreApplication::processEvents();
    }
    void showModal(QWidget& window) override {
        window.show();
        QCoreApplication::processEvents();
        ++modalShows;
        if (!modalActions.empty()) {
            auto action = std::move(modalActions.front());
            modalActions.pop_front();
            action(window);
        }
        window.hide();
    }

    ScriptedHost scripted;
    // Looks at the windows in the middle of a wait.
    std::function<void()> onPause;
    std::deque<Action> modalActions;
    int modalShows = 0;
};

// A RuntimeTest with the Qt application up and the test Qt host installed.
class GuiTest : public RuntimeTest {
  protected:
    GuiTest() {
        qtApp();
        setHost(&qtHost_);
    }
    ScriptedHost& boxes() { return qtHost_.scripted; }

    TestQtHost qtHost_;
};

}  // namespace tv::test
