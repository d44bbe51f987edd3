#include "scenario.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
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
    {"include", {When::Any, 1, 100000}},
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

// One line inside a timeline: +US daw HEX, +US surface HEX or +US in NAME
// HEX. An empty result means valid.
std::string ParseTimedLine(const std::string& line, TimedLine* timed) {
  Tokenized tokenized = Tokenize(line);
  if (!tokenized.error.empty()) return tokenized.error;
  const std::vector<std::string>& tokens = tokenized.tokens;
  const char* const shape = "expected +US PORT HEX or +US in NAME HEX";
  if (tokens.size() < 3 || tokens[0].size() < 2 || tokens[0][0] != '+') return shape;
  if (!ParseNumber(tokens[0].substr(1), 3600000000ull, &timed->afterMicroseconds)) return "bad time";
  std::size_t hex = 2;
  if (tokens[1] == "in") {
    if (tokens.size() < 4) return shape;
    timed->target = TimedTarget::Device;
    timed->device = tokens[2];
    hex = 3;
  } else if (tokens[1] == "daw" || tokens[1] == "surface") {
    timed->target = tokens[1] == "daw" ? TimedTarget::Daw : TimedTarget::Surface;
  } else {
    return "expected daw, surface or in";
  }
  if (!ParseHex(tokens, hex, &timed->bytes) || timed->bytes.empty()) return "bad hex byte";
  if (timed->bytes[0] != 0xF0 && timed->bytes.size() > 3) return "a short message has at most 3 bytes";
  return "";
}

bool IsBlank(const std::string& line) {
  const std::size_t first = line.find_first_not_of(" \t\r");
  return first == std::string::npos || line[first] == '#';
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

bool ReadText(const std::string& path, std::string* text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::ostringstream content;
  content << file.rdbuf();
  *text = content.str();
  return true;
}

// The folder part of a path, with its separator ('/' or, under Wine, '\').
std::string FolderOf(const std::string& path) {
  const std::size_t last = path.find_last_of("/\\");
  return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

// Far more than any scenario needs; a file that includes itself, directly
// or not, stops here.
constexpr int kIncludeDepth = 8;

bool IsParameterName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  }
  return true;
}

using Parameters = std::map<std::string, std::string>;

// Every ${NAME} in the line replaced by NAME's value; the names used are
// added to used. An empty result means valid.
std::string Substitute(std::string& line, const Parameters& parameters, std::set<std::string>& used) {
  for (std::size_t at = line.find("${"); at != std::string::npos; at = line.find("${", at)) {
    const std::size_t close = line.find('}', at + 2);
    if (close == std::string::npos) return "unterminated ${";
    const std::string name = line.substr(at + 2, close - at - 2);
    const auto value = parameters.find(name);
    if (value == parameters.end()) return "no value for ${" + name + "}";
    used.insert(name);
    line.replace(at, close + 1 - at, value->second);
    at += value->second.size();
  }
  return "";
}

// The lines of one file being read: the scenario itself or a file it
// includes, with the values of its parameters in place.
struct Source {
  std::vector<std::string> lines;
  std::string folder;  // where the files it includes are looked for
  bool included = false;
};

class Parser {
 public:
  // Reads the source's lines into commands; false on an error, which is
  // then in errorLine (a line of this source) and error.
  bool Read(const Source& source, int depth) {
    const std::vector<std::string>& lines = source.lines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const int lineNumber = static_cast<int>(i + 1);
      const std::string& line = lines[i];
      if (IsBlank(line)) {
        // The Wine runner's scripts read these lines of the scenario
        // itself, and see no further.
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (source.included && first != std::string::npos && line.compare(first, 7, "# wine-") == 0) {
          return Fail(lineNumber, "a # wine- line belongs in the scenario itself");
        }
        continue;
      }
      Tokenized tokenized = Tokenize(line);
      if (!tokenized.error.empty()) return Fail(lineNumber, tokenized.error);
      Command command;
      command.line = lineNumber;
      command.name = tokenized.tokens[0];
      command.args.assign(tokenized.tokens.begin() + 1, tokenized.tokens.end());
      command.quoted.assign(tokenized.quoted.begin() + 1, tokenized.quoted.end());
      const auto shape = kShapes.find(command.name);
      if (shape == kShapes.end()) return Fail(lineNumber, "unknown command " + command.name);
      if (command.args.size() < shape->second.minArgs || command.args.size() > shape->second.maxArgs) {
        return Fail(lineNumber, "wrong number of arguments for " + command.name);
      }
      if (command.name == "include") {
        if (!Include(command, source.folder, depth)) {
          errorLine = lineNumber;
          return false;
        }
        continue;
      }
      if (shape->second.when == When::SetUp && started) return Fail(lineNumber, command.name + " after start");
      if (shape->second.when == When::Running && !started) return Fail(lineNumber, command.name + " before start");
      if (source.included && command.name == "codepage") {
        // The Wine runner picks the locale from the scenario itself.
        return Fail(lineNumber, "codepage belongs in the scenario itself");
      }
      if (command.name == "start") started = true;
      const std::string reason = CheckArguments(command);
      if (!reason.empty()) return Fail(lineNumber, reason);
      if (command.name == "file" || command.name == "user-file" || command.name == "program-file") {
        std::size_t end = i + 1;
        while (end < lines.size() && !IsEnd(lines[end])) {
          command.content += lines[end] + "\n";
          ++end;
        }
        if (end == lines.size()) return Fail(lineNumber, "file without end");
        i = end;
      }
      if (command.name == "timeline") {
        std::size_t end = i + 1;
        for (; end < lines.size() && !IsEnd(lines[end]); ++end) {
          if (IsBlank(lines[end])) continue;
          TimedLine timed;
          const std::string why = ParseTimedLine(lines[end], &timed);
          if (!why.empty()) return Fail(static_cast<int>(end + 1), why);
          command.timeline.push_back(timed);
        }
        if (end == lines.size()) return Fail(lineNumber, "timeline without end");
        i = end;
      }
      commands.push_back(command);
    }
    return true;
  }

  std::vector<Command> commands;
  int errorLine = 0;
  std::string error;

 private:
  bool Fail(int line, const std::string& reason) {
    errorLine = line;
    error = reason;
    return false;
  }

  // include FILE NAME=VALUE...: the file's lines, with the values in
  // place, stand where the command does. Every value given must be used,
  // so that a misspelt name is not silently left out. On an error, error
  // names the file and its line.
  bool Include(const Command& command, const std::string& folder, int depth) {
    const std::string& name = command.args[0];
    if (depth >= kIncludeDepth) return Fail(0, "include " + name + ": files include each other too deeply");
    Parameters parameters;
    for (std::size_t i = 1; i < command.args.size(); ++i) {
      const std::string& given = command.args[i];
      const std::size_t equals = given.find('=');
      if (equals == std::string::npos || !IsParameterName(given.substr(0, equals))) {
        return Fail(0, "expected NAME=VALUE after the included file");
      }
      if (!parameters.emplace(given.substr(0, equals), given.substr(equals + 1)).second) {
        return Fail(0, "the value of " + given.substr(0, equals) + " is given twice");
      }
    }
    const std::string path = folder + name;
    std::string text;
    if (!ReadText(path, &text)) return Fail(0, "cannot read included file " + name);
    Source included;
    included.lines = SplitLines(text);
    included.folder = FolderOf(path);
    included.included = true;
    std::set<std::string> used;
    for (std::size_t i = 0; i < included.lines.size(); ++i) {
      const std::string why = Substitute(included.lines[i], parameters, used);
      if (!why.empty()) return Fail(0, name + " line " + std::to_string(i + 1) + ": " + why);
    }
    for (const auto& parameter : parameters) {
      if (used.count(parameter.first) == 0) return Fail(0, name + " does not use " + parameter.first);
    }
    if (!Read(included, depth + 1)) {
      error = name + " line " + std::to_string(errorLine) + ": " + error;
      return false;
    }
    return true;
  }

  bool started = false;
};

ParseResult Parse(const Source& source) {
  Parser parser;
  ParseResult result;
  if (!parser.Read(source, 0)) {
    result.errorLine = parser.errorLine;
    result.error = parser.error;
    return result;
  }
  result.commands = std::move(parser.commands);
  return result;
}

}  // namespace

ParseResult ParseScenario(const std::string& text) {
  Source source;
  source.lines = SplitLines(text);
  return Parse(source);
}

ParseResult ParseScenarioFile(const std::string& path) {
  Source source;
  std::string text;
  if (!ReadText(path, &text)) {
    ParseResult result;
    result.error = "cannot read " + path;
    return result;
  }
  source.lines = SplitLines(text);
  source.folder = FolderOf(path);
  return Parse(source);
}
