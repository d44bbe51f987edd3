#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/surface_bridge.h"
#include "custom_name_contents.h"
#include "names/custom_names.h"
#include "names/names_file.h"
#include "speech/speech_output.h"
#include "test_world.h"

namespace {

using Labels = std::map<int, std::string>;
using AssignLabels = std::vector<std::pair<std::int32_t, std::string>>;

const std::string kUserFolder = std::string(standin::kAppDataFolder) + "\\Tallyvox Lite";
const std::string kUserFile = kUserFolder + "\\TVX.xml";

WideText Wide(const std::string& ascii) { return WideText(ascii.begin(), ascii.end()); }

// The bytes of a file of the stand-in, by its Windows path; "(missing)"
// when there is none.
std::string FileBytes(const std::string& windowsPath) {
  std::ifstream file(standin::HostPath(windowsPath), std::ios::binary);
  if (!file) return "(missing)";
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void PutFile(const std::string& windowsPath, const std::string& bytes) {
  const std::filesystem::path path = standin::HostPath(windowsPath);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The files of the user's folder, by name.
std::vector<std::string> UserFolderFiles() {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(standin::HostPath(kUserFolder), ignored)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

Labels ButtonLabels(const CustomNameTable& table) {
  Labels labels;
  for (const auto& [note, label] : CustomNameTableContents::ButtonLabels(table)) {
    if (label != kNoLabel) labels[note] = label;
  }
  return labels;
}

class NamesFileTest : public StandInTest {
 protected:
  // A new world with no file in the application-data folder.
  void FreshWorld() {
    NewWorld();
    std::filesystem::remove_all(standin::HostPath(standin::kAppDataFolder));
  }

  // Loads the user's file as start-up does; the loader speaks nothing here.
  // Its speech object lives within the load, so no test's fresh world
  // outlives it.
  std::unique_ptr<CustomNameTable> LoadUserFile() {
    auto table = std::make_unique<CustomNameTable>();
    SpeechOutput speech;
    loaded = LoadCustomNames(UserNamesPath(), *table, speech);
    return table;
  }

  ScratchDirectory folder;
  bool loaded = false;
};

TEST_F(NamesFileTest, TheUserFileLiesInTheRoamingApplicationDataFolder) {
  EXPECT_EQ(UserNamesPath(), Wide(kUserFile));
  standin::SetAppDataUnavailable(true);
  EXPECT_EQ(UserNamesPath(), WideText());
  EXPECT_FALSE(NamesFileExists(UserNamesPath()));
}

// What a label typed into the dialog is stored as.
TEST_F(NamesFileTest, ATypedLabelIsStoredAsTheFileCanCarryIt) {
  const struct {
    const char* what;
    std::string typed;
    std::string stored;
  } cases[] = {
      {"nothing means the built-in name", "", kNoLabel},
      {"blanks only mean the built-in name", "   ", kNoLabel},
      {"tabs and line breaks only too", " \t\r\n", kNoLabel},
      {"blanks around a word stay", "  Drums ", "  Drums "},
      {"control characters are left out", "A\x01" "B\x1F", "AB"},
      {"nothing but control characters means the built-in name", "\x02\x03", kNoLabel},
      {"a line break stays", "Line\r\nbreak", "Line\r\nbreak"},
      {"characters of the code page stay", "Caf\xE9 \x80", "Caf\xE9 \x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(StorableLabel(c.typed), c.stored) << c.what;
}

struct RoundTrip {
  const char* what;
  UINT codePage;
  std::vector<std::pair<int, std::string>> typedLabels;  // as typed, by note
  AssignLabels typedAssigns;
  // Besides the table coming back whole: the assignment label spoken for a
  // code (the last of several wins), when the case names one.
  std::int32_t spokenCode;
  std::string spoken;
};

std::vector<std::pair<int, std::string>> EveryNote() {
  std::vector<std::pair<int, std::string>> labels;
  for (int note = 0; note < static_cast<int>(kButtonLabelCount); ++note) {
    labels.emplace_back(note, "Key " + std::to_string(note));
  }
  return labels;
}

// Whatever the dialog holds comes back whole from the file it writes.
TEST_F(NamesFileTest, LoadingTheWrittenFileGivesBackTheLabelsTheDialogHeld) {
  const RoundTrip cases[] = {
      {"XML's special characters", 1252,
       {{0, "Kick & Snare"}, {1, "<tag>"}, {2, "\"quoted\" 'single'"}, {3, "]]> &amp; &#13;"}},
       {{513, "A&B <C>"}}, 0, ""},
      {"characters of code page 1252 beyond ASCII", 1252,
       {{10, "Caf\xE9"}, {11, "\x80 Stra\xDF" "e"}, {12, "\xA0nbsp \xFF"}}, {{257, "\xC6sop"}}, 0, ""},
      {"characters of code page 1251 beyond ASCII", 1251,
       {{20, "\xC1\xE0\xF0\xE0\xE1\xE0\xED\xFB"}, {21, "\xA8\xB8"}}, {{258, "\xCF\xE0\xED"}}, 0, ""},
      {"a label of only blanks is the built-in name", 1252, {{30, "   "}, {31, "\t"}}, {{259, "  "}}, 0, ""},
      {"a very long label", 1252, {{40, std::string(20000, 'x') + "end"}}, {}, 0, ""},
      {"line breaks and tabs", 1252,
       {{50, "Line one\nLine two"}, {51, "CR\ronly"}, {52, "CR LF\r\n"}, {53, "\tTab"}, {54, "\n"}}, {}, 0, ""},
      {"blanks at either end", 1252, {{55, " padded  "}}, {}, 0, ""},
      {"every note from 0 to 126", 1252, EveryNote(), {}, 0, ""},
      {"several labels for one code: all kept in order, the last is spoken", 1252, {},
       {{513, "Pan"}, {257, "Blank"}, {513, "Panning"}, {513, "Surround"}}, 513, "Surround"},
      {"two keys with one label", 1252, {{3, "Shared"}, {90, "Shared"}, {4, "Other"}}, {}, 0, ""},
      {"an empty label is not the built-in name", 1252, {{5, ""}, {7, "Named"}}, {}, 0, ""},
      {"any code, negative and the largest", 1252, {}, {{-5, "Minus"}, {INT32_MAX, "Most"}, {0, "Zero"}}, 0, ""},
      {"no labels at all", 1252, {}, {}, 0, ""},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.what);
    standin::SetCodePage(c.codePage);
    // What the dialog holds: each typed label as it stores it, the empty
    // label as a hand-written file can give it.
    CustomNameTable held;
    for (const auto& [note, typed] : c.typedLabels) {
      held.SetButtonLabel(static_cast<std::size_t>(note), typed.empty() ? typed : StorableLabel(typed));
    }
    for (const auto& [code, typed] : c.typedAssigns) {
      const std::string stored = StorableLabel(typed);
      if (stored != kNoLabel) held.AddAssignLabel(code, stored);
    }
    ASSERT_EQ(SaveNamesFile(UserNamesPath(), NamesFileText(held)), 0u);
    const std::unique_ptr<CustomNameTable> back = LoadUserFile();
    EXPECT_TRUE(loaded);
    EXPECT_EQ(ButtonLabels(*back), ButtonLabels(held));
    EXPECT_EQ(CustomNameTableContents::AssignLabels(*back), CustomNameTableContents::AssignLabels(held));
    if (c.spokenCode != 0) {
      EXPECT_EQ(back->FindAssignLabel(c.spokenCode), c.spoken);
    }
    // The loader spoke nothing: the file holds no comment of its own.
    EXPECT_EQ(TakeTrace(), std::vector<std::string>());
    standin::SetCodePage(1252);
  }
}

// The format a user may also read and write by hand: UTF-8 with its
// declaration, a label once before every key that has it, references for
// what XML and line-end handling would change.
TEST_F(NamesFileTest, TheFileIsUtf8WithEachLabelOnceBeforeItsKeys) {
  CustomNameTable table;
  table.SetButtonLabel(90, "Caf\xE9 & <Bar>");
  table.SetButtonLabel(3, "Caf\xE9 & <Bar>");
  table.SetButtonLabel(7, "");
  table.SetButtonLabel(8, "A\r\nB");
  table.AddAssignLabel(513, "Pan");
  table.AddAssignLabel(513, "'Pan'");
  table.AddAssignLabel(257, "\"Blank\"");
  EXPECT_EQ(NamesFileText(table),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<TallyvoxNames>\n"
            "  <ButtonID>7</ButtonID>\n"
            "  <ButtonLabel>Caf\xC3\xA9 &amp; &lt;Bar&gt;</ButtonLabel>\n"
            "  <ButtonID>3</ButtonID>\n"
            "  <ButtonID>90</ButtonID>\n"
            "  <ButtonLabel>A&#13;\nB</ButtonLabel>\n"
            "  <ButtonID>8</ButtonID>\n"
            "  <AssignID>513</AssignID>\n"
            "  <AssignLabel>Pan</AssignLabel>\n"
            "  <AssignLabel>&apos;Pan&apos;</AssignLabel>\n"
            "  <AssignID>257</AssignID>\n"
            "  <AssignLabel>&quot;Blank&quot;</AssignLabel>\n"
            "</TallyvoxNames>\n");
}

const std::string kOld = "<names><ButtonLabel>Old</ButtonLabel><ButtonID>1</ButtonID></names>";
const std::string kNew = "<names/>";

struct SaveFailure {
  const char* what;
  void (*arrange)();
  DWORD code;
};

// However writing fails, the old file stays as it was, no temporary file
// is left behind, and the system's code says why.
TEST_F(NamesFileTest, AFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
  const SaveFailure cases[] = {
      {"the folder may not be written", [] { standin::SetFolderReadOnly(kUserFolder, true); }, ERROR_ACCESS_DENIED},
      {"the disk is full", [] { standin::FailFileCalls("WriteFile", 1, ERROR_DISK_FULL); }, ERROR_DISK_FULL},
      {"flushing fails", [] { standin::FailFileCalls("FlushFileBuffers", 1, ERROR_DISK_FULL); }, ERROR_DISK_FULL},
      {"another program holds the file", [] { standin::SetFileHeld(kUserFile, true); }, ERROR_SHARING_VIOLATION},
      {"the temporary file cannot be made",
       [] { standin::FailFileCalls("CreateFileW", 1, ERROR_ACCESS_DENIED); }, ERROR_ACCESS_DENIED},
  };
  for (const SaveFailure& c : cases) {
    SCOPED_TRACE(c.what);
    FreshWorld();
    PutFile(kUserFile, kOld);
    c.arrange();
    EXPECT_EQ(SaveNamesFile(UserNamesPath(), kNew), c.code);
    EXPECT_EQ(FileBytes(kUserFile), kOld);
    EXPECT_EQ(UserFolderFiles(), std::vector<std::string>{"TVX.xml"});
  }
}

TEST_F(NamesFileTest, SavingMakesTheUsersFolderAndReplacesTheFileWhole) {
  EXPECT_EQ(FileBytes(kUserFile), "(missing)");
  EXPECT_EQ(SaveNamesFile(UserNamesPath(), kOld), 0u);
  EXPECT_EQ(FileBytes(kUserFile), kOld);
  EXPECT_EQ(SaveNamesFile(UserNamesPath(), kNew), 0u);
  EXPECT_EQ(FileBytes(kUserFile), kNew);
  EXPECT_EQ(UserFolderFiles(), std::vector<std::string>{"TVX.xml"});
  // A read-only folder that does not exist yet cannot be made either.
  FreshWorld();
  standin::SetFolderReadOnly(kUserFolder, true);
  EXPECT_EQ(SaveNamesFile(UserNamesPath(), kNew), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(FileBytes(kUserFile), "(missing)");
  EXPECT_EQ(SaveNamesFile(WideText(), kNew), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// A file that could not be read is renamed, never over one kept before.
TEST_F(NamesFileTest, ABrokenFileIsKeptBesideUnderANameNotYetTaken) {
  const struct {
    const char* what;
    std::vector<std::string> keptBefore;
    std::string keptAs;
  } cases[] = {
      {"the first", {}, "TVX.xml.broken"},
      {"the second", {"TVX.xml.broken"}, "TVX.xml.broken2"},
      {"the third, though a gap is left", {"TVX.xml.broken", "TVX.xml.broken3"}, "TVX.xml.broken2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FreshWorld();
    PutFile(kUserFile, "broken");
    for (const std::string& name : c.keptBefore) PutFile(kUserFolder + "\\" + name, "older " + name);
    EXPECT_EQ(KeepBrokenNamesFile(UserNamesPath()), 0u);
    EXPECT_EQ(FileBytes(kUserFile), "(missing)");
    EXPECT_EQ(FileBytes(kUserFolder + "\\" + c.keptAs), "broken");
    for (const std::string& name : c.keptBefore) EXPECT_EQ(FileBytes(kUserFolder + "\\" + name), "older " + name);
  }
  // Nothing to keep; and a folder that may not be written keeps it where it is.
  FreshWorld();
  EXPECT_EQ(KeepBrokenNamesFile(UserNamesPath()), 0u);
  PutFile(kUserFile, "broken");
  standin::SetFolderReadOnly(kUserFolder, true);
  EXPECT_EQ(KeepBrokenNamesFile(UserNamesPath()), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(FileBytes(kUserFile), "broken");
}

// The bridge: the user's file wins at start-up; saving keeps a file that
// could not be read, then puts the new names in force, or on failure says
// why and changes nothing.
class SaveNamesTest : public StandInTest {
 protected:
  ScratchDirectory folder;
};

std::unique_ptr<CustomNameTable> TableWith(int note, const std::string& label) {
  auto table = std::make_unique<CustomNameTable>();
  table->SetButtonLabel(static_cast<std::size_t>(note), label);
  return table;
}

TEST_F(SaveNamesTest, TheUsersFileWinsOverTheOneInTheCurrentDirectory) {
  folder.Write("TVX.xml", "<n><ButtonLabel>Here</ButtonLabel><ButtonID>1</ButtonID></n>");
  PutFile(kUserFile, "<n><ButtonLabel>Mine</ButtonLabel><ButtonID>2</ButtonID></n>");
  SurfaceBridge bridge;
  EXPECT_EQ(ButtonLabels(bridge.Names()), (Labels{{2, "Mine"}}));
  EXPECT_EQ(TakeTrace(), std::vector<std::string>());
}

TEST_F(SaveNamesTest, SavedNamesAreInForceAtOnceAndABrokenFileIsKeptFirst) {
  PutFile(kUserFile, "<n><ButtonLabel>Unread</ButtonLabel><ButtonID>2</ButtonID></n>");
  standin::SetFileHeld(kUserFile, true);
  SurfaceBridge bridge;
  EXPECT_EQ(ButtonLabels(bridge.Names()), Labels());
  standin::SetFileHeld(kUserFile, false);
  TakeTrace();
  EXPECT_TRUE(bridge.SaveNames(nullptr, TableWith(4, "Drums")));
  EXPECT_EQ(ButtonLabels(bridge.Names()), (Labels{{4, "Drums"}}));
  EXPECT_EQ(FileBytes(kUserFolder + "\\TVX.xml.broken"), "<n><ButtonLabel>Unread</ButtonLabel><ButtonID>2</ButtonID></n>");
  // Kept once: the next save replaces the file it wrote.
  EXPECT_TRUE(bridge.SaveNames(nullptr, TableWith(5, "Bass")));
  EXPECT_EQ(FileBytes(kUserFolder + "\\TVX.xml.broken2"), "(missing)");
  auto back = std::make_unique<CustomNameTable>();
  SpeechOutput speech;
  EXPECT_TRUE(LoadCustomNames(UserNamesPath(), *back, speech));
  EXPECT_EQ(ButtonLabels(*back), (Labels{{5, "Bass"}}));
  EXPECT_EQ(TakeTrace(), std::vector<std::string>());
}

// Labels the file cannot carry as given are in force as the next start-up
// will read them, not as given.
TEST_F(SaveNamesTest, TheNamesInForceAreTheNamesTheFileGivesBack) {
  SurfaceBridge bridge;
  auto table = std::make_unique<CustomNameTable>();
  table->SetButtonLabel(1, "\x01");
  table->SetButtonLabel(2, "  ");
  table->SetButtonLabel(3, "");
  table->SetButtonLabel(4, "Tab\x02s");
  table->AddAssignLabel(513, " ");
  table->AddAssignLabel(514, "Pan");
  TakeTrace();
  ASSERT_TRUE(bridge.SaveNames(nullptr, std::move(table)));
  auto back = std::make_unique<CustomNameTable>();
  SpeechOutput speech;
  EXPECT_TRUE(LoadCustomNames(UserNamesPath(), *back, speech));
  EXPECT_EQ(ButtonLabels(bridge.Names()), (Labels{{3, ""}, {4, "Tabs"}}));
  EXPECT_EQ(ButtonLabels(*back), ButtonLabels(bridge.Names()));
  EXPECT_EQ(CustomNameTableContents::AssignLabels(*back), CustomNameTableContents::AssignLabels(bridge.Names()));
  EXPECT_EQ(CustomNameTableContents::AssignLabels(bridge.Names()), (AssignLabels{{514, "Pan"}}));
}

TEST_F(SaveNamesTest, AFailedSaveSaysWhichFileAndWhyAndChangesNothing) {
  PutFile(kUserFile, "<n><ButtonLabel>Old</ButtonLabel><ButtonID>2</ButtonID></n>");
  SurfaceBridge bridge;
  const CustomNameTable* before = &bridge.Names();
  standin::SetFolderReadOnly(kUserFolder, true);
  TakeTrace();
  EXPECT_FALSE(bridge.SaveNames(nullptr, TableWith(4, "Drums")));
  EXPECT_EQ(TakeTrace(), std::vector<std::string>{
                             "box \"Error\" \"The button names could not be saved to %APPDATA%\\\\Tallyvox "
                             "Lite\\\\TVX.xml: Access is denied.\" warning"});
  EXPECT_EQ(&bridge.Names(), before);
  EXPECT_EQ(ButtonLabels(bridge.Names()), (Labels{{2, "Old"}}));
  EXPECT_EQ(FileBytes(kUserFile), "<n><ButtonLabel>Old</ButtonLabel><ButtonID>2</ButtonID></n>");
}

// A file that could not be read and cannot be kept aside is not written
// over: the box says why.
TEST_F(SaveNamesTest, ABrokenFileThatCannotBeKeptIsNotReplaced) {
  PutFile(kUserFile, "unread");
  standin::SetFileHeld(kUserFile, true);
  SurfaceBridge bridge;
  TakeTrace();
  EXPECT_FALSE(bridge.SaveNames(nullptr, TableWith(4, "Drums")));
  EXPECT_EQ(TakeTrace(), std::vector<std::string>{
                             "box \"Error\" \"The button names could not be saved to %APPDATA%\\\\Tallyvox "
                             "Lite\\\\TVX.xml: The process cannot access the file because it is being used by "
                             "another process.\" warning"});
  standin::SetFileHeld(kUserFile, false);
  EXPECT_EQ(FileBytes(kUserFile), "unread");
  EXPECT_EQ(ButtonLabels(bridge.Names()), Labels());
}

// Readers on other threads see one whole table or the next, never a mix,
// while the user-interface thread puts tables in force. Every table gives
// all its keys the same label.
TEST(CustomNamesInForceTest, AReaderNeverSeesHalfOfOneTableAndHalfOfAnother) {
  CustomNames names;
  auto uniform = [](int generation) {
    auto table = std::make_unique<CustomNameTable>();
    for (std::size_t note = 0; note < kButtonLabelCount; ++note) table->SetButtonLabel(note, std::to_string(generation));
    table->AddAssignLabel(1, std::to_string(generation));
    return table;
  };
  names.Replace(uniform(0));
  std::atomic<bool> done{false};
  std::atomic<int> mixed{0};
  std::thread reader([&] {
    while (!done.load()) {
      const CustomNameTable& table = names.Current();
      const std::string first = *table.ButtonLabel(0);
      for (std::uint8_t note = 1; note < kButtonLabelCount; ++note) {
        if (*table.ButtonLabel(note) != first) ++mixed;
      }
      if (table.FindAssignLabel(1) != first) ++mixed;
    }
  });
  for (int generation = 1; generation <= 300; ++generation) names.Replace(uniform(generation));
  done = true;
  reader.join();
  EXPECT_EQ(mixed.load(), 0);
  EXPECT_EQ(*names.Current().ButtonLabel(126), "300");
}

}  // namespace
