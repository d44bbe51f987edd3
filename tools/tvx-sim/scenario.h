// Scenario files: one command per line, tokens separated by blanks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where a timed message arrives: the main unit's "DAW MIDI In" or "Mackie
// MIDI In" port's device, or the input device of a name, whichever port has
// it open.
enum class TimedTarget { Daw, Surface, Device };

// One line of a timeline: the message reaches its device this many
// microseconds after the line before it did.
struct TimedLine {
  unsigned long long afterMicroseconds = 0;
  TimedTarget target = TimedTarget::Daw;
  std::string device;  // the input device's name, for TimedTarget::Device
  std::vector<std::uint8_t> bytes;
};

struct Command {
  int line = 0;
  std::string name;
  std::vector<std::string> args;        // tokens after the name, unquoted
  std::vector<bool> quoted;             // whether each of args was in double quotes
  std::vector<std::uint8_t> bytes;      // HEX for daw, surface, in, burst, file-hex
  std::string content;                  // the body of a file command
  std::vector<TimedLine> timeline;      // the lines of a timeline command
};

struct ParseResult {
  std::vector<Command> commands;
  // Empty when the scenario is valid; errorLine is 0 for a file that
  // cannot be read at all.
  std::string error;
  int errorLine = 0;
};

// A scenario given as text; the files it includes are looked for in the
// current folder.
ParseResult ParseScenario(const std::string& text);

// The scenario in the file at path, with the files it includes (`include
// FILE NAME=VALUE...`, FILE relative to the folder of the file that names
// it) in their places. An error in an included file is reported at the
// line of the outermost include, its reason naming the file and its line.
ParseResult ParseScenarioFile(const std::string& path);

// The button an `answer` names: the value a message box returns for it (1 ok,
// 2 cancel, 6 yes, 7 no), or 0 for a name that is none of them.
int BoxButton(const std::string& name);
