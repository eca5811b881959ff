// The program's icon as PNG images (16 to 64 pixels), compiled in from
// packaging/icons/ by the build (cmake/identity.cmake).
#pragma once

#include <array>
#include <span>

extern const std::array<std::span<const unsigned char>, 5> WINDOW_ICON_PNGS;
