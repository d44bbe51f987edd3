#include "surface/seven_segment.h"

#include "surface/surface_mirrors.h"
#include "surface/leds.h"
#include "surface/mcu_protocol.h"

namespace {

// How each range of character codes is spoken: before, then (unless
// kNoCharacter) the character code + shift, then (if withNumber) the code in
// decimal, then after.
constexpr int kNoCharacter = 1000;
struct SegmentRange {
  std::uint8_t first;
  std::uint8_t last;
  const char* before;
  int shift;
  bool withNumber;
  const char* after;
};
constexpr SegmentRange kSegmentRanges[] = {
    {0, 0, " ", kNoCharacter, false, ""},
    {1, 26, " ", 64, false, " "},              // A to Z, set apart by blanks
    {27, 31, "", 64, false, ""},               // [ \ ] ^ _
    {32, 32, " ", kNoCharacter, false, ""},
    {33, 39, " graphic ", kNoCharacter, true, " "},
    {40, 57, "", 0, false, ""},                // ( ) * + , - . / 0 to 9
    {58, 64, " graphic ", kNoCharacter, true, " "},
    {65, 90, "", 0, false, " dot "},           // A to Z with the dot lit
    {91, 111, " graphic ", kNoCharacter, true, " "},
    {112, 121, "", -64, false, " dot "},       // 0 to 9 with the dot lit
    {122, 126, " graphic ", kNoCharacter, true, " "},
    {127, 255, " ", kNoCharacter, false, ""},
};

}  // namespace

std::string SegmentCharText(std::uint8_t code) {
  for (const SegmentRange& range : kSegmentRanges) {
    if (code < range.first || code > range.last) continue;
    std::string text = range.before;
    if (range.shift != kNoCharacter) text += static_cast<char>(code + range.shift);
    if (range.withNumber) text += std::to_string(code);
    return text + range.after;
  }
  return " ";
}

namespace {

bool IsSegmentController(std::uint8_t controller) {
  return controller >= kTimecodeDigit1 && controller <= kAssignmentHigh;
}

}  // namespace

bool SurfaceMirrors::SegmentWritten(std::uint8_t controller) const {
  return IsSegmentController(controller) && segmentsWritten.Load(controller - kTimecodeDigit1) != 0;
}

std::uint8_t SurfaceMirrors::Segment(std::uint8_t controller) const {
  if (controller == kAssignmentHigh) return assignDigits.Load(0);
  if (controller == kAssignmentLow) return assignDigits.Load(1);
  if (!IsSegmentController(controller)) return 0;
  return timecodeDigits.Load(controller - kTimecodeDigit1);
}

DawChange SurfaceMirrors::UpdateSegmentDigit(std::uint8_t controller, std::uint8_t value) {
  if (IsSegmentController(controller)) segmentsWritten.Store(controller - kTimecodeDigit1, 1);
  if (controller == kAssignmentHigh || controller == kAssignmentLow) {
    const std::size_t position = controller == kAssignmentHigh ? 0 : 1;
    const bool repeated = assignDigits.Load(position) == value;
    assignDigits.Store(position, value);
    return repeated ? DawChange::AssignmentDigitRepeated : DawChange::AssignmentDigit;
  }
  if (controller >= kTimecodeDigit1 && controller <= kTimecodeDigit10) {
    timecodeDigits.Store(controller - kTimecodeDigit1, value);
    return DawChange::TimecodeDigit;
  }
  return DawChange::Nothing;
}

int SurfaceMirrors::AssignmentKey() const {
  return 256 * (assignDigits.Load(0) + 1) + (assignDigits.Load(1) + 1);
}

std::string SurfaceMirrors::TimecodeText() const {
  // Spoken from position 10 down to 1, grouped 3, 2 and 5.
  std::string text;
  for (std::size_t position = kTimecodeDigits; position >= 1; --position) {
    if (position == 7 || position == 5) text += ' ';
    text += SegmentCharText(timecodeDigits.Load(position - 1));
  }
  return text + ' ';
}
