/*
 * Counts this process's open descriptors through /proc/self/fd, or gives -1 where that folder
 * cannot be opened.
 */
#include "tests/analysis/open_descriptors.h"

#include <dirent.h>

int open_descriptor_count() {
  int count = 0;
  DIR* const folder = ::opendir("/proc/self/fd");
  if (folder == nullptr) {
    return -1;
  }
  while (const dirent* entry = ::readdir(folder)) {
    if (entry->d_name[0] != '.') {
      ++count;
    }
  }
  ::closedir(folder);
  return count - 1;  // the listing's own descriptor
}
