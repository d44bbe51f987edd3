// How soon the user hears the newest state after a stream of events, with
// every call into the screen reader or the speech server taking DELAY_MS
// (20 by default), for NVDA (speech and braille), JAWS and the speech
// server's SAPI voice. Three streams of 300 events 2 ms apart:
//   vpot   V-Pot 1 turned 300 times; the DAW rewrites strip 1's value 1 ms
//          after each turn;
//   fader  fader 1 touched and released 150 times;
//   led    solo 1's LED lit and put out 300 times, ending off.
// For each: the time from the last event to the last utterance, how many
// texts were spoken, and whether the last one is the newest state. Then how
// long File/Exit takes while such a stream's speech still waits.
//
// Then, with "Speak values the DAW shows" on, fader 1 touched and moved for
// 420 ms (a move every 20 ms) with two kinds of DAW answering:
//   text   it writes strip 1's value 10 ms after each move;
//   echo   it writes no text and echoes the fader on its 33 ms tick.
// For each: the time from the DAW's last answer to the final value spoken,
// how many utterances the move made, and whether the last is the final value.
//
//   tvx-speech-lag [DELAY_MS]
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "app/surface_bridge.h"
#include "four_ports.h"
#include "standin.h"

namespace {

constexpr int kEvents = 300;
constexpr std::uint64_t kGapMicroseconds = 2000;

struct Route {
  const char* name;
  bool nvda;
  bool jaws;
  const char* speechLine;  // how a spoken text begins in the trace
};
constexpr Route kRoutes[] = {
    {"NVDA", true, false, "nvda speak "},
    {"JAWS", false, true, "jaws say "},
    {"SAPI", false, false, "saytools SAPISay "},
};

struct Line {
  long long microseconds;
  std::string text;
};

std::mutex linesMutex;
std::vector<Line> lines;

std::vector<std::uint8_t> LcdWrite(std::uint8_t offset, const std::string& text) {
  std::vector<std::uint8_t> bytes = {0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, offset};
  for (const char c : text) bytes.push_back(static_cast<std::uint8_t>(c));
  bytes.push_back(0xF7);
  return bytes;
}

// Strip 1's value as the DAW writes it after turn n: six characters and a blank.
std::string Value(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%6d ", n);
  return text;
}

struct Stream {
  const char* name;
  std::vector<standin::TimedMessage> messages;
  std::string lastEvent;     // the trace line that forwards the last event
  std::vector<std::string> newest;  // what the last utterance may be, quoted
};

Stream VPotStream(HMIDIIN daw, HMIDIIN surface) {
  Stream stream{"vpot", {}, "out \"DAW out\" B0 10 01", {}};
  for (int i = 0; i < kEvents; ++i) {
    const std::uint64_t at = kGapMicroseconds * static_cast<std::uint64_t>(i);
    stream.messages.push_back({surface, at, {0xB0, 0x10, 0x01}});
    stream.messages.push_back({daw, at + 1000, LcdWrite(0x38, Value(i + 1))});
  }
  // The last turn reads the value the DAW wrote after the turn before it,
  // or, should its callback come late, its own.
  stream.newest = {standin::Quote(" Track 1 " + Value(kEvents - 1)), standin::Quote(" Track 1 " + Value(kEvents))};
  return stream;
}

Stream FaderStream(HMIDIIN surface) {
  Stream stream{"fader", {}, "out \"DAW out\" 90 68 00", {standin::Quote(" Track 1 " + Value(0))}};
  for (int i = 0; i < kEvents; ++i) {
    const std::uint8_t velocity = i % 2 == 0 ? 0x7F : 0x00;
    stream.messages.push_back({surface, kGapMicroseconds * static_cast<std::uint64_t>(i), {0x90, 0x68, velocity}});
  }
  return stream;
}

Stream LedStream(HMIDIIN daw) {
  Stream stream{"led", {}, "out \"Surface out\" 90 08 00", {standin::Quote(" off")}};
  for (int i = 0; i < kEvents; ++i) {
    const std::uint8_t velocity = i % 2 == 0 ? 0x7F : 0x00;
    stream.messages.push_back({daw, kGapMicroseconds * static_cast<std::uint64_t>(i), {0x90, 0x08, velocity}});
  }
  return stream;
}

SurfaceBridge* OpenWorld(const Route& route) {
  SurfaceBridge* bridge = OpenFourPorts(route.nvda);
  standin::Readers readers;
  readers.nvda = route.nvda;
  readers.jaws = route.jaws;
  standin::SetReaders(readers);
  HMIDIIN daw = standin::OpenMidiIn("DAW in");
  standin::DeliverMidi(daw, LcdWrite(0x00, "Track 1"));
  standin::DeliverMidi(daw, LcdWrite(0x38, Value(0)));
  standin::WaitUntilThreadsIdle();
  return bridge;
}

Stream MakeStream(int which) {
  HMIDIIN daw = standin::OpenMidiIn("DAW in");
  HMIDIIN surface = standin::OpenMidiIn("Surface in");
  if (which == 0) return VPotStream(daw, surface);
  if (which == 1) return FaderStream(surface);
  return LedStream(daw);
}

void Measure(const Route& route, int which, unsigned delayMs) {
  SurfaceBridge* bridge = OpenWorld(route);
  Stream stream = MakeStream(which);
  lines.clear();
  standin::SetTraceTimeOrigin();
  standin::SetTimedTraceSink([](long long microseconds, const std::string& text) {
    std::lock_guard<std::mutex> lock(linesMutex);
    lines.push_back(Line{microseconds, text});
  });
  standin::SetReaderDelay(delayMs);
  standin::Timeline(stream.messages);
  standin::WaitUntilThreadsIdle();
  standin::SetTraceSink(nullptr);

  long long lastEvent = -1, lastUtterance = -1;
  int spoken = 0;
  std::string lastText;
  for (const Line& line : lines) {
    if (line.text == stream.lastEvent) lastEvent = line.microseconds;
    if (line.text.rfind(route.speechLine, 0) != 0) continue;
    ++spoken;
    lastUtterance = line.microseconds;
    lastText = line.text.substr(std::string(route.speechLine).size());
    if (!lastText.empty() && lastText.back() != '"') lastText.erase(lastText.rfind(' '));  // JAWS's flag
  }
  bool newest = false;
  for (const std::string& text : stream.newest) newest |= text == lastText;
  std::printf("%-5s %-6s last event -> last utterance %8.1f ms, %4d texts spoken, last %s: %s\n", route.name,
              stream.name, static_cast<double>(lastUtterance - lastEvent) / 1000.0, spoken,
              newest ? "newest" : "STALE", lastText.c_str());
  standin::SetReaderDelay(0);
  delete bridge;
  standin::Reset();
}

// File/Exit 5 ms after the LED stream ended, its speech still waiting.
void MeasureExit(const Route& route, unsigned delayMs) {
  SurfaceBridge* bridge = OpenWorld(route);
  Stream stream = MakeStream(2);
  standin::SetReaderDelay(delayMs);
  standin::Timeline(stream.messages);
  Sleep(static_cast<DWORD>(kEvents * kGapMicroseconds / 1000 + 5));
  const auto start = std::chrono::steady_clock::now();
  delete bridge;
  const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-5s exit while speech waits: %.0f ms\n", route.name, took);
  standin::SetReaderDelay(0);
  standin::Reset();
}

// A fader position as the surface and the DAW send it for move n.
std::vector<std::uint8_t> FaderMove(int n) {
  const int position = 0x2000 + 0x100 * n;
  return {0xE0, static_cast<std::uint8_t>(position & 0x7F), static_cast<std::uint8_t>(position >> 7)};
}

constexpr int kMoves = 22;
constexpr std::uint64_t kMoveGapMicroseconds = 20000;
constexpr std::uint64_t kTextAnswerMicroseconds = 10000;
constexpr std::uint64_t kEchoTickMicroseconds = 33000;

// The move, the DAW's answers and the moment of its last one.
std::vector<standin::TimedMessage> MoveStream(HMIDIIN daw, HMIDIIN surface, bool text, std::uint64_t* lastAnswer,
                                              std::string* finalValue) {
  std::vector<standin::TimedMessage> messages = {{surface, 0, {0x90, 0x68, 0x7F}}};
  for (int n = 1; n <= kMoves; ++n) {
    const std::uint64_t at = kMoveGapMicroseconds * static_cast<std::uint64_t>(n);
    messages.push_back({surface, at, FaderMove(n)});
    if (text) {
      messages.push_back({daw, at + kTextAnswerMicroseconds, LcdWrite(0x38, Value(n))});
      *lastAnswer = at + kTextAnswerMicroseconds;
    }
  }
  if (!text) {
    const std::uint64_t lastMove = kMoveGapMicroseconds * kMoves;
    for (std::uint64_t at = kEchoTickMicroseconds; at < lastMove + kEchoTickMicroseconds; at += kEchoTickMicroseconds) {
      const int moved = static_cast<int>(at / kMoveGapMicroseconds);
      messages.push_back({daw, at, FaderMove(moved < kMoves ? moved : kMoves)});
      *lastAnswer = at;
    }
  }
  const int finalPosition = 0x2000 + 0x100 * kMoves;
  *finalValue = text ? standin::Quote(std::to_string(kMoves))
                     : standin::Quote(std::to_string((finalPosition * 100 + 0x3FFF / 2) / 0x3FFF) + " percent");
  std::sort(messages.begin(), messages.end(),
            [](const standin::TimedMessage& a, const standin::TimedMessage& b) { return a.microseconds < b.microseconds; });
  return messages;
}

void MeasureValues(const Route& route, bool text, unsigned delayMs) {
  SurfaceBridge* bridge = OpenWorld(route);
  SpeechOptions options;
  options.speakValues = true;
  bridge->Announcing().ApplySpeechOptions(options);
  std::uint64_t lastAnswer = 0;
  std::string finalValue;
  const std::vector<standin::TimedMessage> messages = MoveStream(
      standin::OpenMidiIn("DAW in"), standin::OpenMidiIn("Surface in"), text, &lastAnswer, &finalValue);
  lines.clear();
  standin::SetTraceTimeOrigin();
  standin::SetTimedTraceSink([](long long microseconds, const std::string& line) {
    std::lock_guard<std::mutex> lock(linesMutex);
    lines.push_back(Line{microseconds, line});
  });
  standin::SetReaderDelay(delayMs);
  standin::Timeline(messages);
  standin::WaitUntilThreadsIdle();
  standin::SetTraceSink(nullptr);

  long long lastUtterance = -1;
  int spoken = 0;
  std::string lastText;
  for (const Line& line : lines) {
    if (line.text.rfind(route.speechLine, 0) != 0) continue;
    ++spoken;
    lastUtterance = line.microseconds;
    lastText = line.text.substr(std::string(route.speechLine).size());
    if (!lastText.empty() && lastText.back() != '"') lastText.erase(lastText.rfind(' '));  // JAWS's flag
  }
  std::printf("%-5s %-6s last answer -> final value %8.1f ms, %4d utterances, last %s: %s\n", route.name,
              text ? "text" : "echo", static_cast<double>(lastUtterance - static_cast<long long>(lastAnswer)) / 1000.0,
              spoken, lastText == finalValue ? "final" : "NOT FINAL", lastText.c_str());
  standin::SetReaderDelay(0);
  delete bridge;
  standin::Reset();
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned delay = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 20;
  std::printf("reader-delay %u ms; %d events %llu us apart\n", delay, kEvents,
              static_cast<unsigned long long>(kGapMicroseconds));
  for (const Route& route : kRoutes) {
    for (int which = 0; which < 3; ++which) Measure(route, which, delay);
  }
  for (const Route& route : kRoutes) MeasureExit(route, delay);
  for (const Route& route : kRoutes) {
    for (const bool text : {true, false}) MeasureValues(route, text, delay);
  }
  return 0;
}
