#include "surface/lcd.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "app/surface_bridge.h"

namespace {

constexpr std::uint8_t kLcdHeader[] = {0xF0, 0x00, 0x00, 0x66};
constexpr std::uint8_t kLcdCommand = 0x12;
constexpr std::size_t kOffsetIndex = 6;
constexpr std::size_t kTextIndex = 7;

bool IsLcdDevice(std::uint8_t device) { return device == 0x14 || device == 0x15; }

}  // namespace

int LcdWriteOffset(const std::uint8_t* message, std::uint32_t length) {
  // The offset byte must come before the closing F7.
  if (length < kTextIndex + 1) return -1;
  for (std::size_t i = 0; i < sizeof(kLcdHeader); ++i) {
    if (message[i] != kLcdHeader[i]) return -1;
  }
  if (!IsLcdDevice(message[4]) || message[5] != kLcdCommand) return -1;
  return message[kOffsetIndex];
}

void SurfaceBridge::UpdateLcd(const std::uint8_t* message, std::uint32_t length) {
  const int offset = LcdWriteOffset(message, length);
  if (offset < 0) return;
  // The text runs up to the closing F7; what would fall past the lower row is
  // dropped.
  const std::size_t textLength = length - 1 - kTextIndex;
  const auto first = static_cast<std::size_t>(offset);
  if (first >= kLcdSize) return;
  lcdRows.StoreRange(first, message + kTextIndex, std::min(textLength, kLcdSize - first));
}

std::string SurfaceBridge::ColumnText(int column) const {
  if (column < 1 || column > kLcdColumns) {
    speech.ShowBox("Invalid column number", "Error!", MB_OK | MB_ICONWARNING);
    return "Invalid column number";
  }
  const std::size_t base = static_cast<std::size_t>(column - 1) * kLcdColumnWidth;
  std::string text;
  for (std::size_t row = 0; row < 2; ++row) {
    text += ' ';
    for (std::size_t i = 0; i < kLcdColumnWidth; ++i) {
      // A position holding 0 is empty and adds nothing.
      const std::uint8_t character = lcdRows.Load(row * kLcdRowLength + base + i);
      if (character != 0) text += static_cast<char>(character);
    }
  }
  return text;
}
