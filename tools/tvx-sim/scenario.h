// Scenario files: one command per line, tokens separated by blanks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One line of a timeline: the message reaches the port's device this many
// microseconds after the line before it did.
struct TimedLine {
  unsigned long long afterMicroseconds = 0;
  bool daw = false;  // else the surface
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
  int errorLine = 0;  // 0 when the scenario is valid
  std::string error;
};

ParseResult ParseScenario(const std::string& text);

// The button an `answer` names: the value a message box returns for it (1 ok,
// 2 cancel, 6 yes, 7 no), or 0 for a name that is none of them.
int BoxButton(const std::string& name);
