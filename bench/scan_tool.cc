// Runs one folder scan from the command line and prints its figures, or its
// rows, so that the scan can be timed and checked against other tools.
//
//   scan_tool [--threads N] [--rows] FOLDER
//
// Without --rows: the folder count, the two totals, the wall time of the scan
// and the peak resident memory of the process. With --rows: one record per
// row in walk order, "file_count<TAB>total_size<TAB>path<NUL>", the exact
// decimal sum and the path bytes as they are. A scan that fails prints its
// reason on standard error and exits with 1.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "analysis/folder_scan.h"
#include "analysis/size_text.h"

namespace {

int usage() {
  std::cerr << "usage: scan_tool [--threads N] [--rows] FOLDER\n";
  return 2;
}

// The process's peak resident set in KiB, where the system tells it.
std::string peak_memory_text() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) {
      const auto start = line.find_first_not_of(" \t", 6);
      return start == std::string::npos ? "unknown" : line.substr(start);
    }
  }
  return "unknown";
}

}  // namespace

int main(int argc, char** argv) {
  scan_options options;
  bool rows = false;
  std::string folder;
  bool have_folder = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--rows") {
      rows = true;
    } else if (argument == "--threads" && i + 1 < argc) {
      char* end = nullptr;
      const unsigned long value = std::strtoul(argv[++i], &end, 10);
      if (*end != '\0' || value == 0 || value > 1024) {
        return usage();
      }
      options.threads = static_cast<unsigned>(value);
    } else if (!have_folder && (argument.empty() || argument.front() != '-' || argument == "-")) {
      folder = argument;
      have_folder = true;
    } else {
      return usage();
    }
  }
  if (!have_folder) {
    return usage();
  }

  folder_row_list results;
  scan_totals totals;
  const auto start = std::chrono::steady_clock::now();
  try {
    totals = scan_folder(folder, results, options);
  } catch (const std::exception& error) {
    std::cerr << "scan_tool: " << error.what() << '\n';
    return 1;
  }
  const auto stop = std::chrono::steady_clock::now();
  const double seconds = std::chrono::duration<double>(stop - start).count();

  if (rows) {
    std::string path;
    for (const folder_row& entry : results) {
      std::cout << entry.result.file_count << '\t' << byte_sum_text(entry.result.total_size)
                << '\t';
      path.clear();
      append_path_text(entry.folder, path);
      std::cout.write(path.data(), static_cast<std::streamsize>(path.size()));
      std::cout.put('\0');
    }
  } else {
    std::cout << "threads: " << options.threads << '\n'
              << "folders with files: " << results.size() << '\n'
              << "total file count: " << totals.total_file_count << '\n'
              << "total size: " << byte_sum_text(totals.total_size) << " ("
              << format_size(totals.total_size) << ")\n"
              << "scan seconds: " << seconds << '\n'
              << "peak memory: " << peak_memory_text() << '\n';
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}
