// wm_null_probe TITLE SECONDS
//
// Waits up to 120 seconds for a visible top-level window titled TITLE, and
// SETTLE_SECONDS more for its program to start what is probed, then for
// SECONDS seconds sends it WM_NULL every 100 ms with SendMessageTimeout, as
// Windows itself pings windows to tell whether a program hangs, and prints
// how many answers came and how long they took (median, 95th percentile,
// slowest). Windows calls a window "Not Responding" after 5 s without an
// answer; the limit here is 2 s, a pause a person notices as a hang, well
// above what a loaded machine adds to a ping. Finally asks the window to
// close (WM_CLOSE), as its close button does.
// Exit status: 0 when every ping was answered within 2 s, 1 otherwise or
// when no such window showed, 2 on usage errors.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr UINT PING_LIMIT_MS = 2000;
constexpr auto PING_EVERY = std::chrono::milliseconds(100);
constexpr auto SETTLE = std::chrono::seconds(3);

std::wstring wide_text(const char* text) {
  const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
  wide.resize(wide.size() - 1);
  return wide;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s TITLE SECONDS\n", argv[0]);
    return 2;
  }
  const std::wstring title = wide_text(argv[1]);
  const int seconds = std::atoi(argv[2]);
  using clock = std::chrono::steady_clock;

  HWND window = nullptr;
  for (const auto give_up = clock::now() + std::chrono::seconds(120);
       window == nullptr && clock::now() < give_up;) {
    window = FindWindowW(nullptr, title.c_str());
    if (window != nullptr && IsWindowVisible(window) == 0) window = nullptr;
    if (window == nullptr) std::this_thread::sleep_for(PING_EVERY);
  }
  if (window == nullptr) {
    std::fprintf(stderr, "wm_null_probe: no window titled \"%s\"\n", argv[1]);
    return 1;
  }

  std::this_thread::sleep_for(SETTLE);
  int answered = 0;
  int unanswered = 0;
  std::vector<double> times_ms;
  const auto start = clock::now();
  for (const auto end = start + std::chrono::seconds(seconds); clock::now() < end;) {
    const auto sent = clock::now();
    DWORD_PTR result = 0;
    const LRESULT ok =
        SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, PING_LIMIT_MS, &result);
    const double took_ms = std::chrono::duration<double, std::milli>(clock::now() - sent).count();
    if (ok != 0 && took_ms <= PING_LIMIT_MS) {
      ++answered;
    } else {
      ++unanswered;
      std::printf("ping at %.1f s: %s after %.1f ms\n",
                  std::chrono::duration<double>(sent - start).count(),
                  ok != 0 ? "answered" : "no answer", took_ms);
    }
    times_ms.push_back(took_ms);
    std::this_thread::sleep_until(sent + PING_EVERY);
  }
  std::sort(times_ms.begin(), times_ms.end());
  // The nearest-rank percentile of the sorted times.
  const auto percentile = [&times_ms](std::size_t percent) {
    if (times_ms.empty()) return 0.0;
    const std::size_t rank = (percent * times_ms.size() + 99) / 100;
    return times_ms[std::max<std::size_t>(rank, 1) - 1];
  };
  std::printf("WM_NULL pings: %d answered within %u ms, %d not\n", answered, PING_LIMIT_MS,
              unanswered);
  std::printf(
      "WM_NULL answer times over %zu pings: median %.1f ms, 95th percentile %.1f ms, "
      "max %.1f ms\n",
      times_ms.size(), percentile(50), percentile(95), percentile(100));
  std::fflush(stdout);
  PostMessageW(window, WM_CLOSE, 0, 0);
  return unanswered == 0 && answered > 0 ? 0 : 1;
}
