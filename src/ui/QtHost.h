#pragma once
// The run-time host of the desktop program: Qt message and input boxes, the beep, pending
// events, the hourglass, and modal windows (so that tests can act inside them).

#include <QDialog>
#include <QWidget>

#include "runtime/Host.h"

namespace tv {

class QtHost : public Host {
  public:
    int msgBox(const std::string& prompt, int style, const std::string& title) override;
    std::optional<std::string> inputBox(const std::string& prompt, const std::string& title,
                                        const std::string& defaultText) override;
    std::optional<std::string> passwordBox(const std::string& prompt, const std::string& title,
                                           const std::string& defaultText) override;
    void beep() override;
    void doEvents() override;
    void setMousePointer(MousePointer pointer) override;
    MousePointer mousePointer() const override { return pointer_; }
    void pauseWithEvents(int milliseconds) override;
    // The program is ending: every wait returns at once, now and later.
    void endWaits() { waitsEnded_ = true; }

    // Shows the window modally and returns when it is closed or hidden.
    virtual void showModal(QWidget& window);

  private:
    MousePointer pointer_ = MousePointer::Default;
    bool waitsEnded_ = false;
};

// The installed host as a Qt host; a plain modal loop when the host is not a Qt one.
void showModal(QWidget& window);

// VB's vbModal window shows: the window closes or hides itself to end the loop.
void runModalLoop(QWidget& window);

}  // namespace tv
