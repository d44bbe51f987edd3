// The scenario language's included files and their parameters, and timed
// input to a named device, as both runners read them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scenario.h"

namespace {

class ScenarioFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tvx-scenario-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    std::filesystem::create_directories(folder / "parts");
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  void Write(const std::string& name, const std::string& text) const {
    std::ofstream file(folder / name, std::ios::binary);
    file << text;
  }

  ParseResult Parse(const std::string& text) const {
    Write("scenario.tvx", text);
    return ParseScenarioFile((folder / "scenario.tvx").string());
  }

  std::filesystem::path folder;
};

// What a parse gives, written out so two parses can be compared whole.
std::string Shown(const ParseResult& parsed) {
  std::string shown = parsed.error;
  for (const Command& command : parsed.commands) {
    shown += "\n" + command.name;
    for (const std::string& arg : command.args) shown += " [" + arg + "]";
    shown += " {" + command.content + "}";
    for (const TimedLine& line : command.timeline) {
      shown += " +" + std::to_string(line.afterMicroseconds) + ":" + std::to_string(static_cast<int>(line.target)) +
               ":" + line.device + ":" + std::to_string(line.bytes.size());
    }
  }
  return shown;
}

TEST_F(ScenarioFiles, AnIncludedBodyWithItsValuesReadsAsTheScenarioWrittenOut) {
  Write("parts/body.part",
        "# a body: ${speed} here is only a comment\n"
        "midi-in \"DAW in\"\n"
        "file \"TVX.xml\"\n"
        "<names>${label}</names>\n"
        "end\n"
        "start\n"
        "timeline\n"
        "+0 daw 90 00 ${speed}\n"
        "+10 in \"XT DAW in\" 90 01 7F\n"
        "end\n");
  const ParseResult included =
      Parse("setting Options SpeakValues 1\ninclude parts/body.part speed=40 \"label=Two words\"\nclose\n");
  const ParseResult whole = ParseScenario(
      "setting Options SpeakValues 1\nmidi-in \"DAW in\"\nfile \"TVX.xml\"\n<names>Two words</names>\nend\n"
      "start\ntimeline\n+0 daw 90 00 40\n+10 in \"XT DAW in\" 90 01 7F\nend\nclose\n");
  EXPECT_EQ(included.error, "");
  EXPECT_EQ(Shown(included), Shown(whole));
}

TEST_F(ScenarioFiles, AnIncludedFileIncludesAnotherBesideItself) {
  Write("parts/outer.part", "include inner.part key=2F\n");
  Write("parts/inner.part", "surface 90 ${key} 7F\n");
  const ParseResult parsed = Parse("start\ninclude parts/outer.part\n");
  ASSERT_EQ(parsed.error, "");
  ASSERT_EQ(parsed.commands.size(), 2u);
  EXPECT_EQ(parsed.commands[1].bytes, (std::vector<std::uint8_t>{0x90, 0x2F, 0x7F}));
}

// Each error is reported at the scenario's own line, its reason naming the
// included file's line where there is one.
TEST_F(ScenarioFiles, ErrorsInIncludedFilesNameTheFileAndLine) {
  Write("parts/bad-hex.part", "# one\nstart\ndaw 90 0G\n");
  Write("parts/uses-x.part", "daw 90 ${x} 7F\n");
  Write("parts/open-file.part", "file \"TVX.xml\"\n<names></names>\n");
  Write("parts/self.part", "include self.part\n");
  Write("parts/codepage.part", "codepage 65001\n");
  Write("parts/wine.part", "# wine-compare: streams\n");
  Write("parts/nested.part", "\ninclude bad-hex.part\n");
  const struct {
    const char* scenario;
    int line;
    const char* error;
  } kCases[] = {
      {"# top\ninclude parts/bad-hex.part\n", 2, "parts/bad-hex.part line 3: bad hex byte"},
      {"include parts/nested.part\n", 1, "parts/nested.part line 2: bad-hex.part line 3: bad hex byte"},
      {"start\ninclude parts/uses-x.part\n", 2, "parts/uses-x.part line 1: no value for ${x}"},
      {"start\ninclude parts/uses-x.part x=7F y=1\n", 2, "parts/uses-x.part does not use y"},
      {"start\ninclude parts/uses-x.part x=7F x=1\n", 2, "the value of x is given twice"},
      {"start\ninclude parts/uses-x.part 7F\n", 2, "expected NAME=VALUE after the included file"},
      {"include parts/missing.part\n", 1, "cannot read included file parts/missing.part"},
      {"include parts/open-file.part\nend\n", 1, "parts/open-file.part line 1: file without end"},
      {"include parts/codepage.part\n", 1, "parts/codepage.part line 1: codepage belongs in the scenario itself"},
      {"include parts/wine.part\n", 1, "parts/wine.part line 1: a # wine- line belongs in the scenario itself"},
  };
  for (const auto& c : kCases) {
    const ParseResult parsed = Parse(c.scenario);
    EXPECT_EQ(parsed.errorLine, c.line) << c.scenario;
    EXPECT_EQ(parsed.error, c.error) << c.scenario;
    EXPECT_TRUE(parsed.commands.empty()) << c.scenario;
  }
  // A file that includes itself stops at the depth limit, not the stack's.
  const ParseResult looped = Parse("include parts/self.part\n");
  EXPECT_EQ(looped.errorLine, 1);
  EXPECT_NE(looped.error.find("files include each other too deeply"), std::string::npos) << looped.error;
}

TEST(TimedLines, NameAnyInputDevice) {
  const struct {
    const char* line;
    const char* error;
  } kCases[] = {
      {"+5 in \"MCU XT\" F0 00 00 66 15 12 00 41 F7", ""},
      {"+5 in \"MCU XT\"", "expected +US PORT HEX or +US in NAME HEX"},
      {"+5 in \"MCU XT\" 90 00 7F 00", "a short message has at most 3 bytes"},
      {"+5 extender 90 00 7F", "expected daw, surface or in"},
  };
  for (const auto& c : kCases) {
    const ParseResult parsed = ParseScenario(std::string("start\ntimeline\n") + c.line + "\nend\n");
    EXPECT_EQ(parsed.error, c.error) << c.line;
  }
  const ParseResult parsed = ParseScenario("start\ntimeline\n+5 in \"MCU XT\" 90 08 7F\n+0 daw 90 00 7F\nend\n");
  ASSERT_EQ(parsed.commands.size(), 2u);
  const std::vector<TimedLine>& lines = parsed.commands[1].timeline;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].target, TimedTarget::Device);
  EXPECT_EQ(lines[0].device, "MCU XT");
  EXPECT_EQ(lines[0].afterMicroseconds, 5u);
  EXPECT_EQ(lines[1].target, TimedTarget::Daw);
}

}  // namespace
