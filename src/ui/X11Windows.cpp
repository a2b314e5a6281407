#include "ui/X11Windows.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "runtime/Host.h"
#include "runtime/VbString.h"
#include "util/ShellWait.h"

namespace tv {
namespace {

constexpr auto kWindowGrace = std::chrono::seconds(3);
constexpr uint32_t kTitleChars = 256;

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
Reply<T> reply(T* answer) {
    return Reply<T>(answer, &std::free);
}

class XDisplay {
  public:
    XDisplay() {
        int screen = 0;
        connection_ = xcb_connect(nullptr, &screen);
        if (xcb_connection_has_error(connection_)) return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (; it.rem && screen > 0; --screen) xcb_screen_next(&it);
        if (it.rem) root_ = it.data->root;
    }
    ~XDisplay() { xcb_disconnect(connection_); }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // A window manager's frame holds the program's window one level down.
    uint32_t windowOf(int64_t pid) {
        if (!root_) return 0;
        for (const xcb_window_t top : children(root_)) {
            if (pidOf(top) == pid) return top;
            for (const xcb_window_t inner : children(top))
                if (pidOf(inner) == pid) return inner;
        }
        return 0;
    }

    std::string title(xcb_window_t window) {
        std::string text = property(window, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
        return text.empty() ? property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) : text;
    }

    // The close request of the window protocols: the program closes as from its close box.
    void requestClose(xcb_window_t window) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(connection_);
    }

    bool usable() const { return root_ != 0; }

  private:
    // Top of the stacking order first.
    std::vector<xcb_window_t> children(xcb_window_t window) {
        auto tree =
            reply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
        if (!tree) return {};
        const xcb_window_t* first = xcb_query_tree_children(tree.get());
        return {std::make_reverse_iterator(first + xcb_query_tree_children_length(tree.get())),
                std::make_reverse_iterator(first)};
    }

    int64_t pidOf(xcb_window_t window) {
        const std::string value = property(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
        if (value.size() != sizeof(uint32_t)) return 0;
        uint32_t pid = 0;
        std::memcpy(&pid, value.data(), sizeof pid);
        return pid;
    }

    std::string property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
        auto value = reply(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, name, type, 0, kTitleChars / 4),
            nullptr));
        if (!value || value->type != type) return {};
        const auto* bytes = static_cast<const char*>(xcb_get_property_value(value.get()));
        return std::string(bytes, xcb_get_property_value_length(value.get()));
    }

    xcb_atom_t atom(const char* name) {
        auto answer = reply(xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr));
        return answer ? answer->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
};

}  // namespace

uint32_t topWindowOf(int64_t pid) {
    return XDisplay().windowOf(pid);
}

int32_t ShellWaitClose(std::string_view commandLine, int* windowStyle) {
    int32_t error = 0;
    const int64_t pid = startOrError(commandLine, normalWindowStyle(windowStyle), error);
    if (error) return error;
    XDisplay display;
    uint32_t window = 0;
    return waitForExit(pid, [&] {
        if (!window) window = display.windowOf(pid);
        if (window && UCase(display.title(window)).starts_with("FINISHED"))
            display.requestClose(window);
    });
}

uint32_t ShellGetHwnd(std::string_view commandLine, int* windowStyle) {
    int32_t error = 0;
    const int64_t pid = startOrError(commandLine, normalWindowStyle(windowStyle), error);
    if (error) return 0;
    reapLater(pid);
    XDisplay display;
    if (!display.usable()) return 0;
    const auto deadline = std::chrono::steady_clock::now() + kWindowGrace;
    for (;;) {
        if (const uint32_t window = display.windowOf(pid)) return window;
        if (std::chrono::steady_clock::now() >= deadline) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        host().doEvents();
    }
}

}  // namespace tv
