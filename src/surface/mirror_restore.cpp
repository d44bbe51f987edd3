#include "surface/mirror_restore.h"

#include <iterator>

#include "surface/mcu_protocol.h"
#include "surface/surface_mirrors.h"

namespace {

constexpr std::uint8_t kSysExEnd = 0xF7;
constexpr std::uint8_t kDataBits = 0x7F;
constexpr std::uint8_t kBlank = 0x20;

// What the mirror holds where the DAW wrote nothing: 1A, and 0 at the end
// of each row. A character byte of 80 or above can travel in no MIDI
// message; it goes back as a blank too.
std::uint8_t LcdCharacter(std::uint8_t stored) {
  if (stored == 0x1A || stored == 0 || stored > kDataBits) return kBlank;
  return stored;
}

void AppendShort(std::vector<std::uint8_t>& out, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  out.push_back(status);
  out.push_back(static_cast<std::uint8_t>(data1 & kDataBits));
  out.push_back(static_cast<std::uint8_t>(data2 & kDataBits));
}

// Nothing before the DAW's first LCD write: the surface keeps what it shows
// of its own.
void AppendLcd(const SurfaceMirrors& mirrors, std::vector<std::uint8_t>& out) {
  const std::uint8_t device = mirrors.LcdDevice();
  if (device == 0) return;
  for (std::size_t row = 0; row < kLcdRows; ++row) {
    const std::size_t first = row * kLcdRowLength;
    out.insert(out.end(), std::begin(kLcdHeader), std::end(kLcdHeader));
    out.push_back(device);
    out.push_back(kLcdWriteCommand);
    out.push_back(static_cast<std::uint8_t>(first));
    for (std::size_t i = first; i < first + kLcdRowLength; ++i) out.push_back(LcdCharacter(mirrors.LcdPosition(i)));
    out.push_back(kSysExEnd);
  }
}

void AppendLeds(const SurfaceMirrors& mirrors, std::vector<std::uint8_t>& out) {
  for (std::size_t note = 0; note < kLedCount; ++note) {
    const LedState state = mirrors.Led(static_cast<std::uint8_t>(note)) & kDataBits;
    if (state != kLedOff) AppendShort(out, kNoteOn, static_cast<std::uint8_t>(note), state);
  }
}

void AppendRings(const SurfaceMirrors& mirrors, std::vector<std::uint8_t>& out) {
  for (int strip = 1; strip <= kStrips; ++strip) {
    if (mirrors.RingWritten(strip)) AppendShort(out, kControlChange, static_cast<std::uint8_t>(kRing1 + strip - 1), mirrors.Ring(strip));
  }
}

void AppendFaders(const SurfaceMirrors& mirrors, const UnitKind& kind, std::vector<std::uint8_t>& out) {
  const int faders = kind.masterFader ? kFaders : kStrips;
  for (int fader = 1; fader <= faders; ++fader) {
    if (!mirrors.FaderWritten(fader)) continue;
    const std::uint16_t position = mirrors.FaderPosition(fader);
    AppendShort(out, static_cast<std::uint8_t>(kFader1 + fader - 1), static_cast<std::uint8_t>(position),
                static_cast<std::uint8_t>(position >> 7));
  }
}

void AppendSegments(const SurfaceMirrors& mirrors, std::uint8_t first, std::uint8_t last,
                    std::vector<std::uint8_t>& out) {
  for (std::uint8_t controller = first; controller <= last; ++controller) {
    if (mirrors.SegmentWritten(controller)) AppendShort(out, kControlChange, controller, mirrors.Segment(controller));
  }
}

}  // namespace

void AppendMirrorRestore(const SurfaceMirrors& mirrors, const UnitKind& kind, std::vector<std::uint8_t>& out) {
  AppendLcd(mirrors, out);
  AppendLeds(mirrors, out);
  AppendRings(mirrors, out);
  AppendFaders(mirrors, kind, out);
  if (kind.timecodeDisplay) AppendSegments(mirrors, kTimecodeDigit1, kTimecodeDigit10, out);
  if (kind.assignmentDisplay) AppendSegments(mirrors, kAssignmentLow, kAssignmentHigh, out);
}
