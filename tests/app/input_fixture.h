// The fixture of the tests that drive the window with real input (keys,
// clicks and the wheel through XTEST, or generated events) and read what it
// shows: a fresh window with helpers to point at rows, rest the pointer on
// them and give a widget the focus.
#pragma once

#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool) that gtest uses as names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <tk.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "analysis/size_text.h"
#include "app/main_window.h"
#include "tests/app/gui_fixture.h"

// Input made through the X server's test extension: the window gets it as
// it gets a person's keys and clicks, over its own connection, at the moment
// the server delivers it (not through Tcl's event queue, as `event generate`
// puts it).
class x_input {
 public:
  x_input() : display_(XOpenDisplay(nullptr)) {
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (display_ != nullptr &&
        !XTestQueryExtension(display_, &event_base, &error_base, &major, &minor)) {
      XCloseDisplay(display_);
      display_ = nullptr;
    }
  }
  ~x_input() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  x_input(const x_input&) = delete;
  x_input& operator=(const x_input&) = delete;

  bool works() const { return display_ != nullptr; }

  // Presses and releases the keys in order, then releases the held ones
  // (the first of a chord such as Control_L, c) in reverse.
  void press_keys(std::initializer_list<KeySym> chord) {
    for (KeySym key : chord) key_event(key, True);
    for (auto key = std::rbegin(chord); key != std::rend(chord); ++key) key_event(*key, False);
  }

  // Moves the pointer to (x, y) on the screen and clicks button there.
  void click_at(int x, int y, unsigned button) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
  }

  // Returns once the server has handled every request made so far and the
  // pointer is free, so that the input is on its way to the window. A
  // window manager takes each click first, through a grab of its own, and
  // replays it to the window when it gets round to it: until then no other
  // client can grab the pointer. Gives up after 20 s.
  void sync() {
    XSync(display_, False);
    const Window root = DefaultRootWindow(display_);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (XGrabPointer(display_, root, False, 0, GrabModeAsync, GrabModeAsync, None, None,
                        CurrentTime) != GrabSuccess &&
           std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XUngrabPointer(display_, CurrentTime);
    XSync(display_, False);
  }

 private:
  void key_event(KeySym key, Bool press) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), press, CurrentTime);
  }

  Display* display_;
};

// A row's cells for a table of n rows: path, count, size text.
inline std::vector<std::string> numbered_row(int i) {
  return {"/data/folder " + std::to_string(i), std::to_string(i + 1),
          format_size(static_cast<byte_sum>(i) * 1024)};
}

class window_input_test : public gui_test {
 protected:
  // Inserts count numbered rows; returns their ids in order.
  std::vector<std::string> insert_numbered_rows(int count) {
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i) {
      const auto cells = numbered_row(i);
      ids.push_back(insert_row(cells[0], cells[1], cells[2]));
    }
    eval({"update", "idletasks"});
    return ids;
  }

  // The middle of a row's Folder cell, in table coordinates.
  std::pair<std::string, std::string> row_point(const std::string& row) {
    const std::string box = eval({window->treeview, "bbox", row, "Folder"});
    int x = 0, y = 0, w = 0, h = 0;
    EXPECT_EQ(std::sscanf(box.c_str(), "%d %d %d %d", &x, &y, &w, &h), 4)
        << "row not visible: " << row;
    return {std::to_string(x + w / 2), std::to_string(y + h / 2)};
  }

  // Gives widget the keyboard focus; key events go to the focus window only.
  void focus_on(const std::string& widget) {
    eval({"focus", "-force", widget});
    eval({"update"});
    eval({"focus", "-force", widget});
  }

  void press_key(const std::string& widget, const std::string& key) {
    focus_on(widget);
    eval({"event", "generate", widget, key});
    eval({"update"});
  }

  std::string tooltip_state() { return eval({"wm", "state", window->tooltip.toplevel}); }

  // Runs the event loop until the tooltip due since the pointer came to rest
  // has had its turn (its timer has run: shown, or nothing to show), or 20 s
  // have passed, however late the machine runs the timer. Where the pointer
  // rests on nothing that has a tooltip, none is due.
  void wait_for_tooltip() {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (window->tooltip.timer != nullptr && std::chrono::steady_clock::now() < give_up) {
      if (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(window->tooltip.timer, nullptr) << "the tooltip's timer did not run within 20 s";
    eval({"update"});
  }

  // Moves the screen's pointer to x y of widget as well as telling the
  // widget, so that no crossing event of the real pointer, wherever the
  // window manager put the window, hides a tooltip the test waits for.
  void rest_pointer_on(const std::string& widget, const std::string& x, const std::string& y) {
    eval({"event", "generate", widget, "<Motion>", "-warp", "1", "-x", x, "-y", y});
    eval({"update"});
    eval({"event", "generate", widget, "<Motion>", "-x", x, "-y", y});
  }

  void hover(const std::string& row) {
    const auto [x, y] = row_point(row);
    eval({"event", "generate", window->treeview, "<Motion>", "-x", x, "-y", y});
  }
};
