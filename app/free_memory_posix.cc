// glibc raises its thresholds for giving memory back each time a large block
// is freed (up to 32 MiB for a block of its own, 64 MiB for a heap's free
// end). A walk frees many such blocks (each walker's rows, as they grow,
// and once they are joined), so each walker's heap, one per thread, would
// keep what that walker freed (about 100 MiB in all for a million folders),
// which the window thread does not reuse while it fills the table. Fixed
// thresholds, glibc's own defaults, keep them from growing. Other C
// libraries are left to their own ways.
#include <cstddef>  // says __GLIBC__ where glibc is the C library

#include "app/free_memory.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

void keep_little_free_memory() {
#ifdef __GLIBC__
  constexpr int DEFAULT_THRESHOLD = 128 * 1024;
  mallopt(M_MMAP_THRESHOLD, DEFAULT_THRESHOLD);
  mallopt(M_TRIM_THRESHOLD, DEFAULT_THRESHOLD);
#endif
}
