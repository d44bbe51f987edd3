// The LCD's bytes as the mirrors store them. The program reads them only as
// column text, which leaves out empty positions; the tests of the LCD write
// need each byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "surface/surface_mirrors.h"

struct SurfaceMirrorsProbe {
  static std::uint8_t LcdByte(const SurfaceMirrors& mirrors, std::size_t position) {
    return mirrors.lcdRows.Load(position);
  }
};
