#include "analysis/folder_scan.h"

scan_totals scan_folder(const std::string&, directory_result_list& directory_results) {
  directory_results.clear();
  return {};
}
