// What the DAW's own messages make the program say: LED changes of the
// strip buttons and a few others, and the assignment display. The routing
// has forwarded each message to the surface before it comes here, and the
// mirrors are updated before anything is spoken.
#include "announce/speech_subjects.h"
#include "app/surface_bridge.h"
#include "surface/leds.h"
#include "surface/mcu_protocol.h"

namespace {

// The LEDs whose changes are spoken as soon as the DAW sends them. fixedName,
// where set, replaces the button's name, custom label included.
struct AnnouncedLeds {
  std::uint8_t first;
  std::uint8_t last;
  const char* fixedName;
};
constexpr AnnouncedLeds kAnnouncedLeds[] = {
    {kRecordArm1, kSelect8, nullptr},  // the four rows of strip buttons
    {kFlip, kEdit, nullptr},
    {kReadOff, kReadOff, nullptr},
    {kTouch, kTouch, nullptr},
    {kLessThanFrom, kLoop, nullptr},
    {kScrub, kScrub, nullptr},
    {kRudeSoloLed, kRudeSoloLed, "rude solo "},
};

const AnnouncedLeds* FindAnnounced(std::uint8_t note) {
  for (const AnnouncedLeds& row : kAnnouncedLeds) {
    if (note >= row.first && note <= row.last) return &row;
  }
  return nullptr;
}

}  // namespace

void SurfaceBridge::DecodeDawMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  switch (MirrorDawMessage(status, data1, data2)) {
    case DawChange::Led: AnnounceLed(data1, data2); return;
    // Spoken on every such message, even when the text is empty.
    case DawChange::AssignmentDigit:
      speech.Say(Utterance(AssignmentText()).About(kAssignmentDisplaySubject));
      return;
    case DawChange::TimecodeDigit:
    case DawChange::Nothing: return;
  }
}

void SurfaceBridge::AnnounceLed(std::uint8_t note, LedState state) {
  const AnnouncedLeds* announced = FindAnnounced(note);
  if (announced == nullptr) return;
  // Spoken anew for every message, repeats included: the DAW decides.
  speech.Say(Utterance(announced->fixedName != nullptr ? announced->fixedName : ControlName(note))
                 .Then(LedWord(state))
                 .About(LedSubject(note)));
}
