// trace-compare EXPECTED ACTUAL: compares two traces line by line. A line
// that carries a system error text (as the host stand-in words it) matches
// a line that differs from it in that text only, since Wine words the same
// errors its own way; a text that ends with a system text after words of
// the program's own may differ only there. Prints the differences; exits 1 when there are any.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "standin.h"

namespace {

std::vector<std::string> ReadLines(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// Tokens separated by blanks; a quoted token keeps its quotes and escapes.
std::vector<std::string> Tokens(const std::string& line) {
  std::vector<std::string> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    std::string token;
    if (line[i] == '"') {
      token += line[i++];
      while (i < line.size() && line[i] != '"') {
        if (line[i] == '\\' && i + 1 < line.size()) token += line[i++];
        token += line[i++];
      }
      if (i < line.size()) token += line[i++];
    } else {
      while (i < line.size() && line[i] != ' ') token += line[i++];
    }
    tokens.push_back(token);
  }
  return tokens;
}

// The token is a system text, or ends with one after text of the
// program's own ("...TVX.xml: Access is denied."), which the actual token
// must carry as it stands.
bool IsSystemText(const std::string& token, const std::string& actual, const std::vector<std::string>& quotedTexts) {
  static const std::string kLineEnd = "\\x0D\\x0A\"";
  for (const std::string& text : quotedTexts) {
    if (token == text) return true;
    // Within a text of the program's own, without the line end the system
    // gives it.
    std::string tail = text.substr(1);
    if (tail.size() > kLineEnd.size() && tail.compare(tail.size() - kLineEnd.size(), kLineEnd.size(), kLineEnd) == 0) {
      tail = tail.substr(0, tail.size() - kLineEnd.size()) + "\"";
    }
    if (token.size() <= tail.size() || token.compare(token.size() - tail.size(), tail.size(), tail) != 0) continue;
    const std::string own = token.substr(0, token.size() - tail.size());
    if (actual.compare(0, own.size(), own) == 0) return true;
  }
  return false;
}

bool Match(const std::string& expected, const std::string& actual, const std::vector<std::string>& quotedTexts) {
  if (expected == actual) return true;
  const std::vector<std::string> want = Tokens(expected);
  const std::vector<std::string> got = Tokens(actual);
  if (want.size() != got.size()) return false;
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (want[i] == got[i]) continue;
    if (want[i].empty() || want[i][0] != '"' || got[i].empty() || got[i][0] != '"') return false;
    if (!IsSystemText(want[i], got[i], quotedTexts)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: trace-compare EXPECTED ACTUAL\n");
    return 2;
  }
  std::vector<std::string> quotedTexts;
  for (const std::string& text : standin::SystemErrorTexts()) quotedTexts.push_back(standin::Quote(text));
  const std::vector<std::string> expected = ReadLines(argv[1]);
  const std::vector<std::string> actual = ReadLines(argv[2]);
  int differences = 0;
  const std::size_t count = expected.size() > actual.size() ? expected.size() : actual.size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::string want = i < expected.size() ? expected[i] : "(nothing)";
    const std::string got = i < actual.size() ? actual[i] : "(nothing)";
    if (i < expected.size() && i < actual.size() && Match(want, got, quotedTexts)) continue;
    std::printf("line %zu:\n  expected %s\n  actual   %s\n", i + 1, want.c_str(), got.c_str());
    if (++differences == 10) break;
  }
  return differences == 0 ? 0 : 1;
}
