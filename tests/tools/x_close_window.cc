// x_close_window TITLE [TIMEOUT_SECONDS]
//
// Waits for a top-level X window whose title (_NET_WM_NAME or WM_NAME) is
// exactly TITLE and that takes part in the WM_DELETE_WINDOW protocol, then
// sends it a WM_DELETE_WINDOW client message: the close request a window
// manager sends when the user closes the window. (Destroying the window, as
// `xdotool windowclose` does, would bypass the program's close handler.)
//
// Uses the display named by DISPLAY. The default timeout is 10 seconds.
// Exit status: 0 once the message is sent, 1 on timeout, 2 on usage or
// display errors.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

namespace {

std::optional<std::string> window_title(Display* display, Window window) {
  const Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8_string = XInternAtom(display, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, net_wm_name, 0, 4096, False, utf8_string, &type, &format,
                         &count, &remaining, &data) == Success &&
      data != nullptr) {
    std::string title(reinterpret_cast<const char*>(data), count);
    XFree(data);
    if (type == utf8_string) return title;
  }
  char* name = nullptr;
  if (XFetchName(display, window, &name) != 0 && name != nullptr) {
    std::string title(name);
    XFree(name);
    return title;
  }
  return std::nullopt;
}

bool takes_delete_window(Display* display, Window window, Atom wm_delete_window) {
  Atom* protocols = nullptr;
  int count = 0;
  if (XGetWMProtocols(display, window, &protocols, &count) == 0) return false;
  bool found = false;
  for (int i = 0; i < count; ++i) found = found || protocols[i] == wm_delete_window;
  XFree(protocols);
  return found;
}

// Depth-first search below parent; returns None if no window matches.
Window find_window(Display* display, Window parent, const std::string& title,
                   Atom wm_delete_window) {
  Window root_return = None;
  Window parent_return = None;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, parent, &root_return, &parent_return, &children, &count) == 0)
    return None;
  Window found = None;
  for (unsigned int i = 0; i < count && found == None; ++i) {
    const auto name = window_title(display, children[i]);
    if (name && *name == title && takes_delete_window(display, children[i], wm_delete_window)) {
      found = children[i];
    } else {
      found = find_window(display, children[i], title, wm_delete_window);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

// Windows can vanish between listing and querying them; such errors are
// expected while the tree changes.
int ignore_error(Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s TITLE [TIMEOUT_SECONDS]\n", argv[0]);
    return 2;
  }
  const std::string title = argv[1];
  const double timeout_seconds = argc == 3 ? std::atof(argv[2]) : 10.0;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x_close_window: cannot open display\n");
    return 2;
  }
  XSetErrorHandler(ignore_error);
  const Atom wm_protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom wm_delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);

  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
  while (true) {
    const Window window = find_window(display, DefaultRootWindow(display), title, wm_delete_window);
    if (window != None) {
      XEvent event;
      std::memset(&event, 0, sizeof event);
      event.xclient.type = ClientMessage;
      event.xclient.window = window;
      event.xclient.message_type = wm_protocols;
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(wm_delete_window);
      event.xclient.data.l[1] = CurrentTime;
      XSendEvent(display, window, False, NoEventMask, &event);
      XSync(display, False);
      XCloseDisplay(display);
      return 0;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  XCloseDisplay(display);
  std::fprintf(stderr, "x_close_window: no window titled \"%s\" within %g s\n", title.c_str(),
               timeout_seconds);
  return 1;
}
