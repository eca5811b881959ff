// How much freed memory the heap keeps instead of giving it back to the
// system, which differs by platform and C library.
#pragma once

// Makes the heap give freed memory back to the system beyond a little, for
// the rest of the process, on every thread: large blocks each have pages of
// their own, returned when freed, and a thread's heap gives back its free
// end. Call before the walk's threads start; a later call changes nothing.
void keep_little_free_memory();
