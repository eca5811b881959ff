// setup_window_probe: reads and presses the pages of a setup program that
// runs beside it, as a person would, for setup_pages_test.sh.
//   setup_window_probe find TEXT SECONDS   waits for a shown window that
//       holds TEXT (in its title or one of its controls) and prints its
//       controls, one a line: ID, class and text, tab-separated, with each
//       line end of a text as \n
//   setup_window_probe click TEXT ID       presses button ID of that window
//   setup_window_probe bitmap TEXT         prints the screen rectangle of
//       what shows of the window's picture (its first bitmap control, clipped
//       by the page it is on): X Y WIDTH HEIGHT
// Exit status 0, or 1 when there is no such window or control (the reason on
// standard error), 2 on wrong arguments. Coordinates are in pixels of the
// screen: the probe is DPI-aware, as the setup program is.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::wstring widened(const char* text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
  wide.resize(wide.size() - 1);
  return wide;
}

std::string narrowed(const std::wstring& text) {
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, narrow.data(), length, nullptr, nullptr);
  narrow.resize(narrow.size() - 1);
  return narrow;
}

// The text of a window of another process: WM_GETTEXT, which the system
// carries across processes (GetWindowText does not for controls).
std::wstring text_of(HWND window) {
  DWORD_PTR length = 0;
  if (SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length) == 0) {
    return {};
  }
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                          SMTO_ABORTIFHUNG, 2000, &copied) == 0) {
    return {};
  }
  text.resize(copied);
  return text;
}

BOOL CALLBACK collect(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

std::vector<HWND> shown_top_windows() {
  std::vector<HWND> all;
  EnumWindows(collect, reinterpret_cast<LPARAM>(&all));
  std::vector<HWND> shown;
  for (HWND window : all) {
    if (IsWindowVisible(window) != FALSE) {
      shown.push_back(window);
    }
  }
  return shown;
}

// Every shown control below WINDOW, at any depth, in the order of the
// system's walk (a page of a setup program is a dialog inside its window).
std::vector<HWND> controls_of(HWND window) {
  std::vector<HWND> all;
  EnumChildWindows(window, collect, reinterpret_cast<LPARAM>(&all));
  std::vector<HWND> shown;
  for (HWND control : all) {
    if (IsWindowVisible(control) != FALSE) {
      shown.push_back(control);
    }
  }
  return shown;
}

HWND window_holding(const std::wstring& wanted) {
  for (HWND window : shown_top_windows()) {
    if (text_of(window).find(wanted) != std::wstring::npos) {
      return window;
    }
    for (HWND control : controls_of(window)) {
      if (text_of(control).find(wanted) != std::wstring::npos) {
        return window;
      }
    }
  }
  return nullptr;
}

std::string class_of(HWND window) {
  char name[256] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

void print_controls(HWND window) {
  std::printf("0\twindow\t%s\n", narrowed(text_of(window)).c_str());
  for (HWND control : controls_of(window)) {
    std::string text = narrowed(text_of(control));
    std::string shown;
    for (char c : text) {
      if (c == '\r') {
        continue;
      }
      shown += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    std::printf("%d\t%s\t%s\n", GetDlgCtrlID(control), class_of(control).c_str(), shown.c_str());
  }
}

int find(const std::wstring& wanted, int seconds) {
  for (int tenths = 0; tenths <= seconds * 10; ++tenths) {
    if (HWND window = window_holding(wanted)) {
      print_controls(window);
      return 0;
    }
    Sleep(100);
  }
  std::fprintf(stderr, "no window holds \"%s\" after %d s\n", narrowed(wanted).c_str(), seconds);
  return 1;
}

int click(const std::wstring& wanted, int id) {
  HWND window = window_holding(wanted);
  if (window == nullptr) {
    std::fprintf(stderr, "no window holds \"%s\"\n", narrowed(wanted).c_str());
    return 1;
  }
  for (HWND control : controls_of(window)) {
    if (GetDlgCtrlID(control) == id && class_of(control) == "Button") {
      PostMessageW(control, BM_CLICK, 0, 0);
      return 0;
    }
  }
  std::fprintf(stderr, "the window holding \"%s\" has no button %d\n", narrowed(wanted).c_str(),
               id);
  return 1;
}

int bitmap(const std::wstring& wanted) {
  HWND window = window_holding(wanted);
  if (window == nullptr) {
    std::fprintf(stderr, "no window holds \"%s\"\n", narrowed(wanted).c_str());
    return 1;
  }
  for (HWND control : controls_of(window)) {
    const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
    if (class_of(control) == "Static" && (style & SS_TYPEMASK) == SS_BITMAP) {
      // What shows of it: the page it sits on clips it.
      RECT place{};
      GetWindowRect(control, &place);
      HWND page = GetParent(control);
      RECT page_area{};
      GetClientRect(page, &page_area);
      MapWindowPoints(page, HWND_DESKTOP, reinterpret_cast<POINT*>(&page_area), 2);
      IntersectRect(&place, &place, &page_area);
      std::printf("%ld %ld %ld %ld\n", place.left, place.top, place.right - place.left,
                  place.bottom - place.top);
      return 0;
    }
  }
  std::fprintf(stderr, "the window holding \"%s\" shows no bitmap\n", narrowed(wanted).c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  SetProcessDPIAware();
  const std::string command = argc > 2 ? argv[1] : "";
  if (command == "find" && argc == 4) {
    return find(widened(argv[2]), std::atoi(argv[3]));
  }
  if (command == "click" && argc == 4) {
    return click(widened(argv[2]), std::atoi(argv[3]));
  }
  if (command == "bitmap" && argc == 3) {
    return bitmap(widened(argv[2]));
  }
  std::fprintf(stderr,
               "usage: setup_window_probe find TEXT SECONDS | click TEXT ID | bitmap TEXT\n");
  return 2;
}
