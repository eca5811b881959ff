#include "analysis/size_text.h"

#include <gtest/gtest.h>

TEST(format_size, zero_is_zero_bytes) { EXPECT_EQ(format_size(0), "0 Bytes"); }
