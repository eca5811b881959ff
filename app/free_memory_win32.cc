// On Windows the C runtime's heap is one for all threads, so what the walk's
// threads free is there for the window thread to reuse.
#include "app/free_memory.h"

void keep_little_free_memory() {}
