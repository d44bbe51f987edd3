#include "surface/lcd.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "surface/lcd_text.h"
#include "surface/surface_mirrors.h"
#include "surface/mcu_protocol.h"

namespace {

bool IsLcdDevice(std::uint8_t device) {
  return std::find(std::begin(kLcdDevices), std::end(kLcdDevices), device) != std::end(kLcdDevices);
}

// The LCD before the DAW has written anything: 1A everywhere except the last
// position of each row, which holds 0. The LEDs and the 7-segment
// characters start at 0: off, and blank.
constexpr std::uint8_t kLcdUnwritten = 0x1A;

}  // namespace

namespace {

template <typename Bytes>
void Zero(Bytes& bytes) {
  for (std::size_t i = 0; i < bytes.Size(); ++i) bytes.Store(i, 0);
}

}  // namespace

SurfaceMirrors::SurfaceMirrors() { Clear(); }

void SurfaceMirrors::Clear() {
  for (std::size_t i = 0; i < lcdRows.Size(); ++i) {
    const bool lastOfRow = i % kLcdRowLength == kLcdRowLength - 1;
    lcdRows.Store(i, lastOfRow ? 0 : kLcdUnwritten);
  }
  Zero(ledStates);
  Zero(timecodeDigits);
  Zero(assignDigits);
  Zero(segmentsWritten);
  lcdDevice.store(0, std::memory_order_relaxed);
  Zero(rings);
  Zero(ringsWritten);
  Zero(faderPositions);
}

int LcdWriteOffset(const std::uint8_t* message, std::uint32_t length) {
  // The offset byte must come before the closing F7.
  if (length < kLcdTextIndex + 1) return -1;
  if (!std::equal(std::begin(kLcdHeader), std::end(kLcdHeader), message)) return -1;
  if (!IsLcdDevice(message[kLcdDeviceIndex]) || message[kLcdCommandIndex] != kLcdWriteCommand) {
    return -1;
  }
  return message[kLcdOffsetIndex];
}

void SurfaceMirrors::UpdateLcd(const std::uint8_t* message, std::uint32_t length) {
  const int offset = LcdWriteOffset(message, length);
  if (offset < 0) return;
  // The text runs up to the closing F7; what would fall past the lower row is
  // dropped.
  const std::size_t textLength = length - 1 - kLcdTextIndex;
  const auto first = static_cast<std::size_t>(offset);
  lcdDevice.store(message[kLcdDeviceIndex], std::memory_order_relaxed);
  if (first >= kLcdSize) return;
  lcdRows.StoreRange(first, message + kLcdTextIndex, std::min(textLength, kLcdSize - first));
}

bool LcdWriteTouchesColumn(const std::uint8_t* message, std::uint32_t length, int column) {
  const int offset = LcdWriteOffset(message, length);
  if (offset < 0 || column < 1 || column > kStrips) return false;
  const std::size_t first = static_cast<std::size_t>(offset);
  const std::size_t end = first + (length - 1 - kLcdTextIndex);
  const std::size_t base = static_cast<std::size_t>(column - 1) * kLcdColumnWidth;
  for (std::size_t row = 0; row < kLcdRows; ++row) {
    const std::size_t columnFirst = row * kLcdRowLength + base;
    if (first < columnFirst + kLcdColumnWidth && columnFirst < end) return true;
  }
  return false;
}

std::string SurfaceMirrors::ColumnRow(int column, std::size_t row) const {
  const std::size_t base = row * kLcdRowLength + static_cast<std::size_t>(column - 1) * kLcdColumnWidth;
  std::string text;
  for (std::size_t i = 0; i < kLcdColumnWidth; ++i) {
    // A position holding 0 is empty and adds nothing.
    const std::uint8_t character = lcdRows.Load(base + i);
    if (character != 0) text += static_cast<char>(character);
  }
  return text;
}

std::string SurfaceMirrors::ColumnText(int column) const {
  std::string text;
  for (std::size_t row = 0; row < kLcdRows; ++row) {
    text += ' ';
    // Each row on its own: a DAW cuts a UTF-8 name at the column's end.
    text += SpokenLcdText(ColumnRow(column, row));
  }
  return text;
}
