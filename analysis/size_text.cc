#include "analysis/size_text.h"

std::string format_size(std::uint64_t) { return "0 Bytes"; }

double parse_size(std::string_view) { return 0; }
