#pragma once
// What the windowing run time gave every routine: boxes, beeps, pending events, the mouse
// pointer and the facts of the application. The GUI, the command line and the tests each
// install their own host.

#include <deque>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace tv {

// MsgBox styles and answers keep VB's numbers, so that callers compare answers as VB did.
namespace mb {
inline constexpr int OKOnly = 0, OKCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4,
                     RetryCancel = 5;
inline constexpr int Critical = 16, Question = 32, Exclamation = 48, Information = 64;
inline constexpr int DefaultButton2 = 256, DefaultButton3 = 512;
inline constexpr int OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7;
inline constexpr int ButtonsMask = 0x0F, IconMask = 0xF0, DefaultMask = 0xF00;
}  // namespace mb

enum class MousePointer { Default = 0, Hourglass = 11 };

struct AppInfo {
    std::string path;     // folder of the executable
    std::string exeName;  // its name without extension
    std::string title;
    int major = 0, minor = 0, revision = 0;
    bool prevInstance = false;
};

class Host {
  public:
    virtual ~Host() = default;
    // Returns the answer (mb::OK …); a box that cannot be shown answers 0.
    virtual int msgBox(const std::string& prompt, int style, const std::string& title) = 0;
    // nullopt when cancelled.
    virtual std::optional<std::string> inputBox(const std::string& prompt, const std::string& title,
                                                const std::string& defaultText) = 0;
    // As inputBox, but what is typed is not shown.
    virtual std::optional<std::string> passwordBox(const std::string& prompt,
                                                   const std::string& title,
                                                   const std::string& defaultText) {
        return inputBox(prompt, title, defaultText);
    }
    virtual void beep() = 0;
    virtual void doEvents() = 0;
    virtual void setMousePointer(MousePointer pointer) = 0;
    virtual MousePointer mousePointer() const = 0;
    // Blocks the thread; the windows do not respond meanwhile.
    virtual void sleepMs(int milliseconds);
    // Waits while letting window events run.
    virtual void pauseWithEvents(int milliseconds);
};

Host& host();
// The host stays owned by the caller; nullptr puts the console host back.
void setHost(Host* host);

AppInfo& app();
// Fills the application facts from the running executable's real file and the build's version.
void initAppInfo(const std::string& title);

// MsgBox with the application title when none is given.
int MsgBox(const std::string& prompt, int style = mb::OKOnly, const std::string& title = {});

// For the command line: boxes go to stderr, questions take their default button.
class ConsoleHost : public Host {
  public:
    explicit ConsoleHost(std::ostream& out);
    ConsoleHost();
    int msgBox(const std::string& prompt, int style, const std::string& title) override;
    std::optional<std::string> inputBox(const std::string& prompt, const std::string& title,
                                        const std::string& defaultText) override;
    void beep() override {}
    void doEvents() override {}
    void setMousePointer(MousePointer pointer) override { pointer_ = pointer; }
    MousePointer mousePointer() const override { return pointer_; }

  private:
    std::ostream& out_;
    MousePointer pointer_ = MousePointer::Default;
};

// For tests: records every box, answers from a queue (the default button when it is empty),
// counts beeps and pointer changes, never sleeps.
class ScriptedHost : public Host {
  public:
    struct Box {
        std::string prompt;
        int style;
        std::string title;
    };
    int msgBox(const std::string& prompt, int style, const std::string& title) override;
    std::optional<std::string> inputBox(const std::string& prompt, const std::string& title,
                                        const std::string& defaultText) override;
    // Recorded as a box of style kPasswordBox.
    std::optional<std::string> passwordBox(const std::string& prompt, const std::string& title,
                                           const std::string& defaultText) override;
    static constexpr int kPasswordBox = -2;
    void beep() override { ++beeps; }
    void doEvents() override { ++events; }
    void setMousePointer(MousePointer pointer) override { pointer_ = pointer; }
    MousePointer mousePointer() const override { return pointer_; }
    void sleepMs(int milliseconds) override { sleptMs += milliseconds; }
    void pauseWithEvents(int milliseconds) override {
        ++events;
        pausedMs += milliseconds;
    }

    std::vector<Box> boxes;
    std::deque<int> answers;
    std::deque<std::optional<std::string>> inputs;
    int beeps = 0;
    int events = 0;
    int sleptMs = 0;
    int pausedMs = 0;

  private:
    std::optional<std::string> nextInput(const std::string& defaultText);
    MousePointer pointer_ = MousePointer::Default;
};

// Delay: sleeps the whole milliseconds of the seconds given.
void Delay(float seconds);

// The button a box answers when nobody presses one: its default button.
int defaultAnswer(int style);

}  // namespace tv
