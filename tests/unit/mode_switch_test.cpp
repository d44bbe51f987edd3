#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "announce/mode_switch.h"
#include "surface/mcu_protocol.h"

namespace {

// One message from the surface and what the switch must make of it: the
// outcome, then the mode it is left in.
struct Step {
  std::uint8_t status;
  std::uint8_t note;
  std::uint8_t velocity;
  bool switched;
  bool forward;
  bool releaseModeKey;
  bool idMode;
};

struct Sequence {
  const char* what;
  std::vector<Step> steps;
};

constexpr std::uint8_t kMode = ModeSwitch::kModeKey;
constexpr std::uint8_t kToggle = ModeSwitch::kToggleKey;
constexpr std::uint8_t kOn = kNoteOn;
constexpr std::uint8_t kDown = kPressed;
constexpr std::uint8_t kUp = kReleased;

// Each sequence starts from a new switch, in active mode.
TEST(ModeSwitchTest, EachMessageOfAGestureGivesItsOutcomeAndMode) {
  const std::vector<Sequence> sequences = {
      {"the toggle key alone is an ordinary key",
       {{kOn, kToggle, kDown, false, true, false, false}, {kOn, kToggle, kUp, false, true, false, false}}},
      {"entering: the DAW saw the mode key pressed, so it gets its release",
       {{kOn, kMode, kDown, false, true, false, false},
        {kOn, kToggle, kDown, true, true, true, true},
        {kOn, kToggle, kUp, false, true, false, true},
        {kOn, kMode, kUp, false, true, false, true}}},
      {"leaving: the toggle key and the mode key's release are kept from the DAW",
       {{kOn, kMode, kDown, false, true, false, false},
        {kOn, kToggle, kDown, true, true, true, true},
        {kOn, kToggle, kUp, false, true, false, true},
        {kOn, kToggle, kDown, true, false, false, false},
        {kOn, kToggle, kUp, false, false, false, false},
        {kOn, kMode, kUp, false, false, false, false},
        {kOn, kToggle, kDown, false, true, false, false},
        {kOn, kMode, kDown, false, true, false, false}}},
      {"leaving with the mode key released before the toggle key",
       {{kOn, kMode, kDown, false, true, false, false},
        {kOn, kToggle, kDown, true, true, true, true},
        {kOn, kToggle, kUp, false, true, false, true},
        {kOn, kMode, kUp, false, true, false, true},
        {kOn, kMode, kDown, false, true, false, true},
        {kOn, kToggle, kDown, true, false, false, false},
        {kOn, kMode, kUp, false, false, false, false},
        {kOn, kToggle, kUp, false, false, false, false}}},
      {"entering again with a mode key the DAW never saw pressed sends no release",
       {{kOn, kMode, kDown, false, true, false, false},
        {kOn, kToggle, kDown, true, true, true, true},
        {kOn, kMode, kUp, false, true, false, true},
        {kOn, kMode, kDown, false, true, false, true},
        {kOn, kToggle, kDown, true, false, false, false},
        {kOn, kToggle, kDown, true, true, false, true},
        {kOn, kMode, kUp, false, true, false, true}}},
      {"a mode key pressed and released before the toggle key switches nothing",
       {{kOn, kMode, kDown, false, true, false, false},
        {kOn, kMode, kUp, false, true, false, false},
        {kOn, kToggle, kDown, false, true, false, false}}},
      {"only a note-on with a press or release velocity counts",
       {{kControlChange, kMode, kDown, false, true, false, false},
        {kOn, kMode, 0x40, false, true, false, false},
        {kOn, kToggle, kDown, false, true, false, false},
        {kOn, kMode, kDown, false, true, false, false},
        {kControlChange, kToggle, kDown, false, true, false, false},
        {0x80, kToggle, kDown, false, true, false, false},
        {kOn, kToggle, 0x40, false, true, false, false},
        {kOn, kToggle, kDown, true, true, true, true}}},
  };
  for (const Sequence& sequence : sequences) {
    ModeSwitch modeSwitch;
    for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
      const Step& step = sequence.steps[i];
      const GestureOutcome outcome = modeSwitch.See(step.status, step.note, step.velocity);
      SCOPED_TRACE(std::string(sequence.what) + ", message " + std::to_string(i + 1));
      EXPECT_EQ(outcome.switched, step.switched);
      EXPECT_EQ(outcome.forward, step.forward);
      EXPECT_EQ(outcome.releaseModeKey, step.releaseModeKey);
      EXPECT_EQ(modeSwitch.InIdMode(), step.idMode);
    }
  }
}

}  // namespace
