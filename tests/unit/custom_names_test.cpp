#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "custom_name_contents.h"
#include "names/custom_names.h"
#include "speech/speech_output.h"
#include "test_world.h"

namespace {

using Labels = std::map<int, std::string>;
using AssignLabels = std::vector<std::pair<std::int32_t, std::string>>;
using Trace = std::vector<std::string>;

// Where a trace shows that the load failed (start-up then shows its box).
const std::string kNotLoaded = "(not loaded)";

// Loads each document as .\TVX.xml the way start-up does, into a fresh
// table with a speech object of its own. JAWS runs, so every spoken text is
// a trace line with its bytes as the code page has them.
class CustomNamesTest : public StandInTest {
 protected:
  void Load(const std::string& document) {
    folder.Write("TVX.xml", document);
    LoadFile();
  }

  void LoadFile() {
    standin::Readers readers;
    readers.jaws = true;
    standin::SetReaders(readers);
    names = std::make_unique<CustomNameTable>();
    speech = std::make_unique<SpeechOutput>();
    loaded = LoadCustomNames(".\\TVX.xml", *names, *speech);
  }

  // Before a new world: nothing of the last load may outlive its world.
  void Forget() {
    speech.reset();
    names.reset();
  }

  // The trace so far, ended by kNotLoaded when the load failed.
  Trace Outcome() {
    Trace trace = TakeTrace();
    if (!loaded) trace.push_back(kNotLoaded);
    return trace;
  }

  // The button labels that are not " ", by note.
  Labels ButtonLabels() const {
    Labels labels;
    for (const auto& [note, label] : CustomNameTableContents::ButtonLabels(*names)) {
      if (label != " ") labels[note] = label;
    }
    return labels;
  }

  AssignLabels Assigns() const { return CustomNameTableContents::AssignLabels(*names); }

  ScratchDirectory folder;
  std::unique_ptr<CustomNameTable> names;
  std::unique_ptr<SpeechOutput> speech;
  bool loaded = false;
};

std::string Said(const std::string& text) { return "jaws say \"" + text + "\" 0"; }

// The text as UTF-16 bytes after a byte-order mark.
std::string Utf16(const std::u16string& text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t c : text) {
    const char high = static_cast<char>(c >> 8);
    const char low = static_cast<char>(c & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

struct DocumentCase {
  const char* what;
  std::string document;
  Labels labels;
  AssignLabels assigns;
  Trace trace;
};

TEST_F(CustomNamesTest, TheTableFollowsTheDocumentInOrder) {
  const DocumentCase cases[] = {
      {"the example document",
       "<names>\n  <ButtonLabel>Drum bus</ButtonLabel>\n  <ButtonID>24</ButtonID>\n  <ButtonID>25</ButtonID>\n"
       "  <AssignID>513</AssignID>\n  <AssignLabel>Pan</AssignLabel>\n  <!--Send levels-->\n</names>\n",
       {{24, "Drum bus"}, {25, "Drum bus"}},
       {{513, "Pan"}},
       {Said("Comment: Send levels")}},
      {"a ButtonID before any ButtonLabel gets the empty label", "<n><ButtonID>3</ButtonID></n>", {{3, ""}}, {}, {}},
      {"a ButtonLabel after its ButtonID goes to the next one",
       "<n><ButtonID>1</ButtonID><ButtonLabel>A</ButtonLabel><ButtonID>2</ButtonID></n>",
       {{1, ""}, {2, "A"}},
       {},
       {}},
      {"the same ButtonID twice: the later wins",
       "<n><ButtonLabel>A</ButtonLabel><ButtonID>5</ButtonID><ButtonLabel>B</ButtonLabel><ButtonID>5</ButtonID></n>",
       {{5, "B"}},
       {},
       {}},
      {"an AssignID used twice keeps both nodes in file order; one AssignID serves several labels",
       "<n><AssignID>7</AssignID><AssignLabel>A</AssignLabel><AssignLabel>B</AssignLabel>"
       "<AssignID>7</AssignID><AssignLabel>C</AssignLabel></n>",
       {},
       {{7, "A"}, {7, "B"}, {7, "C"}},
       {}},
      {"an AssignLabel before any AssignID gets code 0", "<n><AssignLabel>Z</AssignLabel></n>", {}, {{0, "Z"}}, {}},
      {"white space only is no label; white space around words belongs to it",
       "<n><ButtonLabel>A</ButtonLabel><ButtonLabel> \n\t </ButtonLabel><ButtonID>1</ButtonID>"
       "<ButtonLabel> Drum  bus </ButtonLabel><ButtonID>2</ButtonID></n>",
       {{1, "A"}, {2, " Drum  bus "}},
       {},
       {}},
      {"a CDATA section is spoken, not a label",
       "<n><ButtonLabel>A</ButtonLabel><ButtonLabel><![CDATA[B]]></ButtonLabel><ButtonID>1</ButtonID></n>",
       {{1, "A"}},
       {},
       {Said("CDATA: B")}},
      {"an empty-element tag changes neither the mark nor the table",
       "<n><ButtonLabel>A</ButtonLabel><ButtonID>4<ButtonLabel/>5</ButtonID><ButtonID/></n>",
       {{4, "A"}, {5, "A"}},
       {},
       {}},
      {"names of another case or with a prefix are not recognised",
       "<n xmlns:x=\"urn:x\"><ButtonLabel>A</ButtonLabel><buttonid>1</buttonid><x:ButtonID>2</x:ButtonID>"
       "<BUTTONID>3</BUTTONID><x:ButtonLabel>B</x:ButtonLabel><ButtonID>4</ButtonID></n>",
       {{4, "A"}},
       {},
       {}},
      {"nesting and attributes do not matter",
       "<a x=\"1\"><b><ButtonLabel lang=\"en\">A</ButtonLabel></b><c><d><ButtonID y=\"2\">9</ButtonID></d></c></a>",
       {{9, "A"}},
       {},
       {}},
      {"references are replaced", "<n><ButtonLabel>R&amp;B &#233;&lt;</ButtonLabel><ButtonID>0</ButtonID></n>",
       {{0, "R&B \xE9<"}},
       {},
       {}},
      {"comments, CDATA sections and processing instructions are spoken in order; the declaration is not",
       "<?xml version=\"1.0\" standalone=\"yes\"?><!--first--><n><![CDATA[<raw>]]><?tvx hello world?><!----></n>"
       "<?done?><!--last-->",
       {},
       {},
       {Said("Comment: first"), Said("CDATA: <raw>"), Said("Processing Instruction name: tvx value: hello world"),
        Said("Comment: "), Said("Processing Instruction name: done value: "), Said("Comment: last")}},
      {"a document type ends the reading there; the loader still returns true",
       "<!--before--><!DOCTYPE n [<!ENTITY e \"x\">]><n><ButtonLabel>&e;</ButtonLabel><ButtonID>1</ButtonID>"
       "<!--after--></n>",
       {},
       {},
       {Said("Comment: before")}},
      {"malformed XML ends the reading there; what came before stays",
       "<n><ButtonLabel>A</ButtonLabel><ButtonID>1</ButtonID><ButtonID>2</Button><ButtonID>3</ButtonID>"
       "<!--after--></n>",
       {{1, "A"}, {2, "A"}},
       {},
       {}},
      {"an undeclared prefix is a reading error",
       "<n><!--before--><y:a/><!--after--></n>", {}, {}, {Said("Comment: before")}},
      {"an empty file reads nothing and is no failure", "", {}, {}, {}},
  };
  for (const DocumentCase& c : cases) {
    Load(c.document);
    EXPECT_EQ(ButtonLabels(), c.labels) << c.what;
    EXPECT_EQ(Assigns(), c.assigns) << c.what;
    EXPECT_EQ(Outcome(), c.trace) << c.what;
  }
}

TEST_F(CustomNamesTest, NumbersAreReadFromTheStartAndStayWithin32Bits) {
  struct Case {
    const char* text;
    std::int32_t code;
  };
  const Case cases[] = {
      {"12abc", 12},          {"abc", 0},
      {" 7", 7},              {"\t\n 7 ", 7},
      {"-3", -3},             {"+5", 5},
      {"+-5", 0},             {"- 5", 0},
      {"0012", 12},           {"1 2", 1},
      {"2147483647", INT_MAX}, {"2147483648", INT_MAX},
      {"123456789012", INT_MAX}, {"-2147483648", INT_MIN},
      {"-123456789012", INT_MIN}, {"99999999999999999999999999", INT_MAX},
  };
  for (const Case& c : cases) {
    Load(std::string("<n><AssignID>") + c.text + "</AssignID><AssignLabel>L</AssignLabel></n>");
    EXPECT_EQ(Assigns(), (AssignLabels{{c.code, "L"}})) << '"' << c.text << '"';
  }
}

TEST_F(CustomNamesTest, AButtonIdNamesANoteOnlyWithinTheTable) {
  struct Case {
    const char* text;
    int note;  // -1: no entry changes
  };
  const Case cases[] = {{"12abc", 12}, {"abc", 0},         {" 7", 7},  {"+5", 5},  {"126", 126},
                        {"127", -1},   {"-3", -1},         {"-0", 0},  {"128", -1}, {"123456789012", -1},
                        {"-2147483648", -1}, {"4294967296", -1}};
  for (const Case& c : cases) {
    Load(std::string("<n><ButtonLabel>L</ButtonLabel><ButtonID>") + c.text + "</ButtonID></n>");
    EXPECT_EQ(ButtonLabels(), c.note < 0 ? Labels{} : (Labels{{c.note, "L"}})) << '"' << c.text << '"';
  }
}

TEST_F(CustomNamesTest, TextIsReadInItsEncodingAndConvertedToTheCodePage) {
  struct Case {
    const char* what;
    std::string document;
    Labels labels;
  };
  const Case cases[] = {
      {"UTF-8 without a byte-order mark", "<n><ButtonLabel>Caf\xC3\xA9</ButtonLabel><ButtonID>1</ButtonID></n>",
       {{1, "Caf\xE9"}}},
      {"UTF-8 with a byte-order mark",
       "\xEF\xBB\xBF<n><ButtonLabel>Caf\xC3\xA9</ButtonLabel><ButtonID>1</ButtonID></n>", {{1, "Caf\xE9"}}},
      {"UTF-16 with a byte-order mark",
       Utf16(u"<n><ButtonLabel>\u00E9\u20AC</ButtonLabel><ButtonID>1</ButtonID></n>", false), {{1, "\xE9\x80"}}},
      {"big-endian UTF-16 with a byte-order mark",
       Utf16(u"<n><ButtonLabel>\u00E9</ButtonLabel><ButtonID>2</ButtonID></n>", true), {{2, "\xE9"}}},
      {"an ISO-8859-1 declaration",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><n><ButtonLabel>Caf\xE9</ButtonLabel><ButtonID>1</ButtonID></n>",
       {{1, "Caf\xE9"}}},
      {"a windows-1252 declaration",
       "<?xml version=\"1.0\" encoding=\"windows-1252\"?><n><ButtonLabel>\x80 5</ButtonLabel><ButtonID>1</ButtonID></n>",
       {{1, "\x80 5"}}},
      {"a character the code page lacks becomes ?",
       "<n><ButtonLabel>\xCE\xA9 \xE2\x82\xAC &#x3A9;</ButtonLabel><ButtonID>1</ButtonID></n>", {{1, "? \x80 ?"}}},
      {"bytes that are not UTF-8 stop the reading there",
       "<n><ButtonLabel>A</ButtonLabel><ButtonID>1</ButtonID><ButtonID>Caf\xE9</ButtonID></n>", {{1, "A"}}},
  };
  for (const Case& c : cases) {
    Load(c.document);
    EXPECT_EQ(ButtonLabels(), c.labels) << c.what;
    EXPECT_TRUE(Outcome().empty()) << c.what;
  }
}

TEST_F(CustomNamesTest, SpokenTextsAreConvertedLikeLabels) {
  Load("<n><!--Caf\xC3\xA9 \xCE\xA9--><?p\xC3\xA9 \xC3\xA9?><![CDATA[\xC3\xA9]]></n>");
  EXPECT_EQ(Outcome(), (Trace{Said("Comment: Caf\\xE9 ?"), Said("Processing Instruction name: p\\xE9 value: \\xE9"),
                                Said("CDATA: \\xE9")}));
}

TEST_F(CustomNamesTest, AMissingFileIsReportedWithItsCodeAndChangesNothing) {
  // No TVX.xml in the folder.
  LoadFile();
  EXPECT_EQ(Outcome(), (Trace{"box \"Error\" \"Error creating file reader, error is -2147024894\" warning",
                                kNotLoaded}));
  EXPECT_TRUE(ButtonLabels().empty());
  EXPECT_TRUE(Assigns().empty());
}

// E_FAIL, as the box writes it.
constexpr HRESULT kFailure = E_FAIL;
const std::string kFailureCode = "-2147467259";

TEST_F(CustomNamesTest, EachFailingStepIsReportedAndEndsTheLoad) {
  struct Case {
    const char* call;
    int nth;
    const char* document;
    std::string box;  // the loader's box before "No custom button names loaded."
  };
  const Case cases[] = {
      {"CreateXmlReader", 1, "<n/>", "Error creating XML reader, error is " + kFailureCode},
      {"SetProperty", 1, "<n/>", "Error setting XmlReaderProperty_DtdProcessing, error is " + kFailureCode},
      {"SetInput", 1, "<n/>", "Error setting input for reader, error is " + kFailureCode},
      {"GetPrefix", 1, "<n/>", "Error getting prefix, error is " + kFailureCode},
      {"GetLocalName", 1, "<n/>", "Error getting local name, error is " + kFailureCode},
      {"GetPrefix", 2, "<n></n>", "Error getting prefix, error is " + kFailureCode},
      {"GetLocalName", 2, "<n></n>", "Error getting local name, error is " + kFailureCode},
      {"MoveToFirstAttribute", 1, "<n/>", "Error writing attributes, error is -1"},
      {"GetValue", 1, "<n a=\"1\"/>", "Error writing attributes, error is -1"},
      {"GetPrefix", 2, "<n a=\"1\"/>", "Error writing attributes, error is -1"},
      {"MoveToFirstAttribute", 1, "<?xml version=\"1.0\"?><n/>", "Error writing attributes, error is -1"},
      {"MoveToElement", 1, "<n a=\"1\"/>",
       "Error moving to the element that owns the current attribute node, error is " + kFailureCode},
      {"GetLocalName", 1, "<?tvx x?><n/>", "Error getting name, error is " + kFailureCode},
      {"GetValue", 1, "<?tvx x?><n/>", "Error getting value, error is " + kFailureCode},
      {"GetValue", 1, "<n>text</n>", "Error getting value, error is " + kFailureCode},
      {"GetValue", 1, "<n> </n>", "Error getting value, error is " + kFailureCode},
      {"GetValue", 1, "<n><![CDATA[x]]></n>", "Error getting value, error is " + kFailureCode},
      {"GetValue", 1, "<n><!--x--></n>", "Error getting value, error is " + kFailureCode},
  };
  for (const Case& c : cases) {
    Forget();
    NewWorld();
    standin::FailXmlCall(c.call, c.nth, kFailure);
    Load(c.document);
    EXPECT_EQ(Outcome(), (Trace{"box \"Error\" \"" + c.box + "\" warning", kNotLoaded})) << c.call << c.nth;
  }
}

TEST_F(CustomNamesTest, AQualifiedNameThatCannotBeReadIsSpokenNotShown) {
  standin::FailXmlCall("GetQualifiedName", 1, kFailure);
  Load("<n><ButtonID>1</ButtonID></n>");
  EXPECT_EQ(Outcome(), (Trace{Said("error reading qualified name"), kNotLoaded}));
}

TEST_F(CustomNamesTest, WhatWasLoadedBeforeAFailureStays) {
  standin::FailXmlCall("GetValue", 4, kFailure);
  Load("<n><ButtonLabel>A</ButtonLabel><ButtonID>1</ButtonID><AssignLabel>B</AssignLabel><!--x--></n>");
  EXPECT_EQ(ButtonLabels(), (Labels{{1, "A"}}));
  EXPECT_EQ(Assigns(), (AssignLabels{{0, "B"}}));
  EXPECT_EQ(Outcome(), (Trace{"box \"Error\" \"Error getting value, error is " + kFailureCode + "\" warning",
                                kNotLoaded}));
}

}  // namespace
