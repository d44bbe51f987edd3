#include "scenario.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "speech/reader_table.h"

namespace {

struct Tokenized {
  std::vector<std::string> tokens;
  std::vector<bool> quoted;
  std::string error;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Tokenized Tokenize(const std::string& line) {
  Tokenized result;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    std::string token;
    if (line[i] != '"') {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') token += line[i++];
      result.tokens.push_back(token);
      result.quoted.push_back(false);
      continue;
    }
    ++i;
    bool closed = false;
    while (i < line.size()) {
      const char c = line[i++];
      if (c == '"') {
        closed = true;
        break;
      }
      if (c != '\\') {
        token += c;
        continue;
      }
      if (i >= line.size()) break;
      const char escaped = line[i++];
      if (escaped == '"' || escaped == '\\') {
        token += escaped;
      } else if (escaped == 'x' && i + 1 < line.size() && HexDigit(line[i]) >= 0 &&
                 HexDigit(line[i + 1]) >= 0) {
        token += static_cast<char>(HexDigit(line[i]) * 16 + HexDigit(line[i + 1]));
        i += 2;
      } else {
        result.error = "bad escape in quoted token";
        return result;
      }
    }
    if (!closed) {
      result.error = "unterminated quoted token";
      return result;
    }
    result.tokens.push_back(token);
    result.quoted.push_back(true);
  }
  return result;
}

bool ParseHex(const std::vector<std::string>& tokens, std::size_t from, std::vector<std::uint8_t>* bytes) {
  for (std::size_t i = from; i < tokens.size(); ++i) {
    const std::string& token = tokens[i];
    if (token.size() != 2 || HexDigit(token[0]) < 0 || HexDigit(token[1]) < 0) return false;
    bytes->push_back(static_cast<std::uint8_t>(HexDigit(token[0]) * 16 + HexDigit(token[1])));
  }
  return true;
}

bool ParseNumber(const std::string& token, unsigned long long limit, unsigned long long* value) {
  if (token.empty() || token.size() > 12) return false;
  for (char c : token) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  *value = std::strtoull(token.c_str(), nullptr, 10);
  return *value <= limit;
}

enum class When { SetUp, Any, Running };

struct Shape {
  When when;
  std::size_t minArgs;
  std::size_t maxArgs;
};

const std::map<std::string, Shape> kShapes = {
    {"midi-in", {When::SetUp, 1, 2}},       {"midi-out", {When::SetUp, 1, 2}},
    {"registry", {When::SetUp, 2, 2}},      {"registry-unavailable", {When::SetUp, 0, 0}},
    {"file", {When::SetUp, 1, 1}},          {"file-hex", {When::SetUp, 1, 100000}},
    {"reader", {When::Any, 1, 3}},          {"saytools", {When::Any, 1, 1}},
    {"start", {When::SetUp, 0, 0}},         {"daw", {When::Running, 1, 100000}},
    {"surface", {When::Running, 1, 100000}}, {"in", {When::Running, 2, 100000}},
    {"event", {When::Running, 2, 2}},       {"menu", {When::Running, 1, 1}},
    {"select", {When::Running, 2, 2}},      {"press", {When::Running, 1, 1}},
    {"close", {When::Running, 0, 0}},
    {"codepage", {When::SetUp, 1, 1}},      {"thread-codepage", {When::SetUp, 1, 1}},
    {"burst", {When::Any, 4, 100000}},      {"unplug", {When::Any, 1, 1}},
    {"boxes", {When::Any, 1, 1}},           {"answer", {When::Any, 0, 1}},
    {"reader-delay", {When::Any, 1, 1}},
    {"library", {When::SetUp, 2, 2}},       {"jaws-api", {When::Any, 1, 1}},
    {"sapi", {When::Any, 1, 1}},
    {"timeline", {When::Any, 0, 0}},        {"wait", {When::Any, 1, 1}},
    {"plug", {When::Any, 1, 1}},            {"setting", {When::SetUp, 3, 3}},
    {"user-file", {When::SetUp, 1, 1}},     {"user-file-hex", {When::SetUp, 1, 100000}},
    {"user-folder", {When::Any, 1, 1}},     {"type", {When::Running, 2, 2}},
    {"show-user-file", {When::Running, 1, 1}}, {"hold-user-file", {When::Any, 1, 1}},
    {"release-user-file", {When::Any, 1, 1}}, {"program-file", {When::SetUp, 1, 1}},
};

// The code pages the stand-in knows.
}  // namespace

int BoxButton(const std::string& name) {
  if (name == "ok") return 1;
  if (name == "cancel") return 2;
  if (name == "yes") return 6;
  if (name == "no") return 7;
  return 0;
}

namespace {

const std::set<unsigned long long> kCodePages = {1251, 1252, 65001};

// What `reader` and `library` may name: the table of readers' kinds and
// library files, and "none".
std::set<std::string> ReaderWords(bool libraries) {
  std::set<std::string> words;
  for (const ReaderRow& row : kReaderRows) {
    if (!libraries) words.insert(row.kind);
    for (const char* file : row.libraries) {
      if (libraries && file != nullptr) words.insert(file);
    }
  }
  if (!libraries) words.insert("none");
  return words;
}

const std::set<std::string> kReaders = ReaderWords(false);
const std::set<std::string> kLibraries = ReaderWords(true);
const std::set<std::string> kSayToolsStates = {"ok", "missing", "uncreatable", "no-dispatch",
                                               "unknown-name", "fails"};

// HEX from argument from on: one system-exclusive transmission or one short
// message.
std::string CheckMessage(Command& command, std::size_t from) {
  if (!ParseHex(command.args, from, &command.bytes) || command.bytes.empty()) return "bad hex byte";
  if (command.bytes[0] != 0xF0 && command.bytes.size() > 3) return "a short message has at most 3 bytes";
  return "";
}

// setting KEY VALUE N|TEXT: KEY one word naming a key beside the port
// values' own (which `registry` sets), or words joined by backslashes for a
// key below one (Extenders\1); N a number unless quoted.
std::string CheckSetting(const Command& command) {
  const std::string& key = command.args[0];
  const char* const reason = "expected a key name of words joined by backslashes";
  if (key.empty() || command.quoted[0] || key.front() == '\\' || key.back() == '\\') return reason;
  for (std::size_t i = 0; i < key.size(); ++i) {
    const char c = key[i];
    if (c == '\\' && key[i + 1] != '\\') continue;
    if (!std::isalnum(static_cast<unsigned char>(c))) return reason;
  }
  if (key == "MCU") return "the port values are set with registry";
  unsigned long long number = 0;
  if (!command.quoted[2] && !ParseNumber(command.args[2], 0xFFFFFFFFull, &number)) {
    return "expected a number or a quoted text";
  }
  return "";
}

// A file of the user's folder is named without a folder of its own.
bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

// Checks the arguments of one command; an empty result means valid.
std::string CheckArguments(Command& command) {
  const std::string& name = command.name;
  std::vector<std::string>& args = command.args;
  unsigned long long number = 0;
  if (name == "midi-in" || name == "midi-out") {
    if (args.size() == 2 && args[1] != "busy" && args[1] != "din" && args[1] != "absent") {
      return "expected busy, din or absent after the device name";
    }
  } else if (name == "setting") {
    return CheckSetting(command);
  } else if (name == "codepage" || name == "thread-codepage") {
    if (!ParseNumber(args[0], 0xFFFF, &number) || kCodePages.count(number) == 0) return "unknown code page " + args[0];
  } else if (name == "burst") {
    if (args[0] != "daw" && args[0] != "surface") return "expected daw or surface";
    if (!ParseNumber(args[1], 1000000, &number)) return "bad burst count";
    if (!ParseNumber(args[2], 10000000, &number)) return "bad burst gap";
    return CheckMessage(command, 3);
  } else if (name == "wait") {
    if (!ParseNumber(args[0], 3600000, &number)) return "bad wait";
  } else if (name == "boxes") {
    if (args[0] != "hold" && args[0] != "ok") return "expected hold or ok";
  } else if (name == "answer") {
    if (!args.empty() && BoxButton(args[0]) == 0) return "expected ok, cancel, yes or no";
  } else if (name == "reader-delay") {
    if (!ParseNumber(args[0], 60000, &number)) return "bad reader delay";
  } else if (name == "registry") {
    if (!ParseNumber(args[1], 0xFFFFFFFFull, &number)) return "bad registry number";
  } else if (name == "file-hex" || name == "user-file-hex") {
    if (!ParseHex(args, 1, &command.bytes)) return "bad hex byte";
  } else if (name == "user-file" || name == "show-user-file" || name == "hold-user-file" ||
             name == "release-user-file" || name == "program-file") {
    if (!IsPlainFileName(args[0])) return "expected a file name without a folder";
    const std::string& file = args[0];
    if (name == "program-file" && (file.size() < 4 || file.compare(file.size() - 4, 4, ".xml") != 0)) {
      return "a file beside the program is a names file, NAME.xml";
    }
  } else if (name == "user-folder") {
    if (args[0] != "read-only" && args[0] != "writable") return "expected read-only or writable";
  } else if (name == "type") {
    if (!ParseNumber(args[0], 0xFFFF, &number)) return "bad control id";
  } else if (name == "reader") {
    for (const std::string& kind : args) {
      if (kReaders.count(kind) == 0) return "unknown reader " + kind;
    }
  } else if (name == "saytools") {
    if (kSayToolsStates.count(args[0]) == 0) return "unknown saytools state " + args[0];
  } else if (name == "library") {
    if (kLibraries.count(args[0]) == 0) return "unknown library " + args[0];
    if (args[1] != "missing" && args[1] != "present") return "expected missing or present after the library";
  } else if (name == "jaws-api" || name == "sapi") {
    if (args[0] != "missing" && args[0] != "ok") return "expected missing or ok";
  } else if (name == "daw" || name == "surface" || name == "in") {
    return CheckMessage(command, name == "in" ? 1 : 0);
  } else if (name == "event") {
    if (args[0] != "daw" && args[0] != "surface") return "expected daw or surface";
    if (!ParseNumber(args[1], 0xFFFFFFFFull, &number)) return "bad event code";
  } else if (name == "menu" || name == "press") {
    if (!ParseNumber(args[0], 0xFFFF, &number)) return "bad command id";
  } else if (name == "select") {
    if (!ParseNumber(args[0], 0xFFFF, &number) || !ParseNumber(args[1], 0xFFFF, &number)) {
      return "bad list id or item";
    }
  }
  return "";
}

bool IsEnd(const std::string& line) { return line == "end" || line == "end\r"; }

// One line inside a timeline: +US PORT HEX. An empty result means valid.
std::string ParseTimedLine(const std::string& line, TimedLine* timed) {
  Tokenized tokenized = Tokenize(line);
  if (!tokenized.error.empty()) return tokenized.error;
  const std::vector<std::string>& tokens = tokenized.tokens;
  if (tokens.size() < 3 || tokens[0].size() < 2 || tokens[0][0] != '+') return "expected +US PORT HEX";
  if (!ParseNumber(tokens[0].substr(1), 3600000000ull, &timed->afterMicroseconds)) return "bad time";
  if (tokens[1] != "daw" && tokens[1] != "surface") return "expected daw or surface";
  timed->daw = tokens[1] == "daw";
  if (!ParseHex(tokens, 2, &timed->bytes) || timed->bytes.empty()) return "bad hex byte";
  if (timed->bytes[0] != 0xF0 && timed->bytes.size() > 3) return "a short message has at most 3 bytes";
  return "";
}

}  // namespace

ParseResult ParseScenario(const std::string& text) {
  ParseResult result;
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);

  bool started = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int lineNumber = static_cast<int>(i + 1);
    auto fail = [&](const std::string& reason) {
      result.errorLine = lineNumber;
      result.error = reason;
      result.commands.clear();
      return result;
    };
    const std::string& line = lines[i];
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    Tokenized tokenized = Tokenize(line);
    if (!tokenized.error.empty()) return fail(tokenized.error);
    Command command;
    command.line = lineNumber;
    command.name = tokenized.tokens[0];
    command.args.assign(tokenized.tokens.begin() + 1, tokenized.tokens.end());
    command.quoted.assign(tokenized.quoted.begin() + 1, tokenized.quoted.end());
    const auto shape = kShapes.find(command.name);
    if (shape == kShapes.end()) return fail("unknown command " + command.name);
    if (command.args.size() < shape->second.minArgs || command.args.size() > shape->second.maxArgs) {
      return fail("wrong number of arguments for " + command.name);
    }
    if (shape->second.when == When::SetUp && started) return fail(command.name + " after start");
    if (shape->second.when == When::Running && !started) return fail(command.name + " before start");
    if (command.name == "start") started = true;
    const std::string reason = CheckArguments(command);
    if (!reason.empty()) return fail(reason);
    if (command.name == "file" || command.name == "user-file" || command.name == "program-file") {
      std::size_t end = i + 1;
      while (end < lines.size() && !IsEnd(lines[end])) {
        command.content += lines[end] + "\n";
        ++end;
      }
      if (end == lines.size()) return fail("file without end");
      i = end;
    }
    if (command.name == "timeline") {
      std::size_t end = i + 1;
      for (; end < lines.size() && !IsEnd(lines[end]); ++end) {
        const std::size_t start = lines[end].find_first_not_of(" \t\r");
        if (start == std::string::npos || lines[end][start] == '#') continue;
        TimedLine timed;
        const std::string why = ParseTimedLine(lines[end], &timed);
        if (!why.empty()) {
          result.errorLine = static_cast<int>(end + 1);
          result.error = why;
          result.commands.clear();
          return result;
        }
        command.timeline.push_back(timed);
      }
      if (end == lines.size()) return fail("timeline without end");
      i = end;
    }
    result.commands.push_back(command);
  }
  return result;
}
