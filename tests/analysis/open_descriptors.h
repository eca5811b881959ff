// Test helper for the folder scan on POSIX systems: a count of open
// descriptors.
#pragma once

// The number of descriptors this process has open.
int open_descriptor_count();
