#include "names/custom_names.h"

#include <windows.h>
#include <objbase.h>
#include <shlwapi.h>
// Defines IID_IXmlReader here: mingw-w64 has no library that does.
#include <initguid.h>
#include <xmllite.h>

#include <cstdint>
#include <memory>
#include <string>

#include "speech/speech_output.h"
#include "win/com_ref.h"
#include "win/wide_text.h"

namespace {

// Which recognised element the reader is in.
enum class Mark { None, ButtonId, ButtonLabel, AssignId, AssignLabel };

struct MarkName {
  Mark mark;
  const char* name;
};
constexpr MarkName kMarkNames[] = {{Mark::ButtonId, "ButtonID"},
                                   {Mark::ButtonLabel, "ButtonLabel"},
                                   {Mark::AssignId, "AssignID"},
                                   {Mark::AssignLabel, "AssignLabel"}};

// Exact and case-sensitive; a prefix is part of the name.
bool NameIs(const WCHAR* name, UINT length, const char* ascii) {
  UINT i = 0;
  for (; ascii[i] != '\0'; ++i) {
    if (i >= length || name[i] != static_cast<WCHAR>(ascii[i])) return false;
  }
  return i == length;
}

Mark MarkFor(const WCHAR* name, UINT length) {
  for (const MarkName& entry : kMarkNames) {
    if (NameIs(name, length, entry.name)) return entry.mark;
  }
  return Mark::None;
}

bool IsMarkName(Mark mark, const WCHAR* name, UINT length) {
  for (const MarkName& entry : kMarkNames) {
    if (entry.mark == mark) return NameIs(name, length, entry.name);
  }
  return false;
}

bool IsBlank(WCHAR c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A decimal number from the start of the text: blanks, one sign, digits up
// to the first other character; no digits read as 0.
std::int32_t ReadDecimal(const WCHAR* text, std::size_t length) {
  std::size_t i = 0;
  while (i < length && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Past the 32-bit range the value stays at its nearest end.
  constexpr std::int64_t kLimit = std::int64_t{INT32_MAX} + 1;
  std::int64_t magnitude = 0;
  for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > kLimit) magnitude = kLimit;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX) return INT32_MAX;
  return static_cast<std::int32_t>(value);
}

// One reading of the custom names file into a table.
class CustomNamesLoader {
 public:
  CustomNamesLoader(CustomNameTable& names, const SpeechOutput& speaker)
      : table(names), speech(speaker) {}

  bool Load(const char* path) { return Read(SHCreateStreamOnFileA(path, STGM_READ, stream.Put())); }
  bool Load(const WideText& path) { return Read(SHCreateStreamOnFileW(path.c_str(), STGM_READ, stream.Put())); }

 private:
  // Reads from the stream that opening gave, or reports why there is none.
  bool Read(HRESULT opened) {
    HRESULT result = opened;
    if (FAILED(result)) return Report("Error creating file reader, error is ", result);
    result = CreateXmlReader(IID_IXmlReader, reader.PutVoid(), nullptr);
    if (FAILED(result)) return Report("Error creating XML reader, error is ", result);
    result = reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit);
    if (FAILED(result)) return Report("Error setting XmlReaderProperty_DtdProcessing, error is ", result);
    result = reader->SetInput(stream.Get());
    if (FAILED(result)) return Report("Error setting input for reader, error is ", result);
    for (;;) {
      XmlNodeType type = XmlNodeType_None;
      // The end of the document and every reading error (malformed XML, a
      // document type) end the reading; what was read before stays.
      if (reader->Read(&type) != S_OK) return true;
      if (!HandleNode(type)) return false;
    }
  }

  // A text of the current node, as the reader hands it out.
  struct Text {
    const WCHAR* chars = nullptr;
    UINT length = 0;
  };

  // Shows the failure with its code in signed decimal; the load ends with false.
  bool Report(const char* message, HRESULT code) {
    const std::string text = message + std::to_string(static_cast<long>(code));
    MessageBoxA(nullptr, text.c_str(), "Error", MB_OK | MB_ICONWARNING);
    return false;
  }

  std::string Narrow(const Text& text) const { return ToNarrow(text.chars, text.length); }

  bool HandleNode(XmlNodeType type) {
    switch (type) {
      case XmlNodeType_Element: return OnElement();
      case XmlNodeType_EndElement: return OnEndElement();
      case XmlNodeType_Text: return OnText();
      case XmlNodeType_Whitespace: {
        Text ignored;
        return GetValue(&ignored);
      }
      case XmlNodeType_CDATA: return SpeakValue("CDATA: ");
      case XmlNodeType_ProcessingInstruction: return OnProcessingInstruction();
      case XmlNodeType_Comment: return SpeakValue("Comment: ");
      case XmlNodeType_XmlDeclaration: return OnDeclaration();
      default: return true;
    }
  }

  bool GetNames(Text* localName) {
    Text prefix;
    HRESULT result = reader->GetPrefix(&prefix.chars, &prefix.length);
    if (FAILED(result)) return Report("Error getting prefix, error is ", result);
    result = reader->GetLocalName(&localName->chars, &localName->length);
    if (FAILED(result)) return Report("Error getting local name, error is ", result);
    return true;
  }

  bool GetValue(Text* value) {
    const HRESULT result = reader->GetValue(&value->chars, &value->length);
    return SUCCEEDED(result) || Report("Error getting value, error is ", result);
  }

  bool OnElement() {
    Text localName;
    if (!GetNames(&localName)) return false;
    const int walked = WalkAttributes();
    if (walked < 0) return Report("Error writing attributes, error is ", walked);
    const HRESULT moved = reader->MoveToElement();
    if (FAILED(moved)) {
      return Report("Error moving to the element that owns the current attribute node, error is ", moved);
    }
    if (reader->IsEmptyElement()) return true;
    Text qualifiedName;
    if (FAILED(reader->GetQualifiedName(&qualifiedName.chars, &qualifiedName.length))) {
      speech.Say("error reading qualified name");
      return false;
    }
    mark = MarkFor(qualifiedName.chars, qualifiedName.length);
    return true;
  }

  bool OnDeclaration() {
    const int walked = WalkAttributes();
    return walked >= 0 || Report("Error writing attributes, error is ", walked);
  }

  bool OnEndElement() {
    Text localName;
    if (!GetNames(&localName)) return false;
    if (IsMarkName(mark, localName.chars, localName.length)) mark = Mark::None;
    return true;
  }

  bool OnText() {
    Text value;
    if (!GetValue(&value)) return false;
    switch (mark) {
      case Mark::ButtonId: {
        // A number outside the table names no button.
        const std::int32_t note = ReadDecimal(value.chars, value.length);
        if (note >= 0) table.SetButtonLabel(static_cast<std::size_t>(note), pendingLabel);
        break;
      }
      case Mark::ButtonLabel: pendingLabel = Narrow(value); break;
      case Mark::AssignId: pendingCode = ReadDecimal(value.chars, value.length); break;
      case Mark::AssignLabel: table.AddAssignLabel(pendingCode, Narrow(value)); break;
      case Mark::None: break;
    }
    return true;
  }

  bool SpeakValue(const char* lead) {
    Text value;
    if (!GetValue(&value)) return false;
    speech.Say(lead + Narrow(value));
    return true;
  }

  bool OnProcessingInstruction() {
    Text name;
    const HRESULT result = reader->GetLocalName(&name.chars, &name.length);
    if (FAILED(result)) return Report("Error getting name, error is ", result);
    const std::string narrowName = Narrow(name);
    Text value;
    if (!GetValue(&value)) return false;
    speech.Say("Processing Instruction name: " + narrowName + " value: " + Narrow(value));
    return true;
  }

  // The attributes of the current node, their values unused: 1 when it has
  // none, 0 when all were read, -1 when reading one failed.
  int WalkAttributes() {
    const HRESULT first = reader->MoveToFirstAttribute();
    if (first == S_FALSE) return 1;
    if (first != S_OK) return -1;
    do {
      if (!reader->IsDefault()) {
        Text prefix;
        Text localName;
        Text value;
        if (FAILED(reader->GetPrefix(&prefix.chars, &prefix.length)) ||
            FAILED(reader->GetLocalName(&localName.chars, &localName.length)) ||
            FAILED(reader->GetValue(&value.chars, &value.length))) {
          return -1;
        }
      }
    } while (reader->MoveToNextAttribute() == S_OK);
    return 0;
  }

  CustomNameTable& table;
  const SpeechOutput& speech;
  // Declared before the reader, so the reader is released first.
  ComRef<IStream> stream;
  ComRef<IXmlReader> reader;
  Mark mark = Mark::None;
  std::string pendingLabel;
  std::int32_t pendingCode = 0;
};

}  // namespace

bool LoadCustomNames(const char* path, CustomNameTable& table, const SpeechOutput& speech) {
  CustomNamesLoader loader(table, speech);
  return loader.Load(path);
}

bool LoadCustomNames(const WideText& path, CustomNameTable& table, const SpeechOutput& speech) {
  CustomNamesLoader loader(table, speech);
  return loader.Load(path);
}

CustomNames::CustomNames() {
  kept.push_back(std::make_unique<CustomNameTable>());
  current.store(kept.back().get(), std::memory_order_release);
}

void CustomNames::Replace(std::unique_ptr<CustomNameTable> table) {
  if (!table) return;
  kept.push_back(std::move(table));
  current.store(kept.back().get(), std::memory_order_release);
}

std::unique_ptr<CustomNameTable> CustomNameTable::Copy() const {
  auto copy = std::make_unique<CustomNameTable>();
  copy->buttonLabels = buttonLabels;
  ForEachAssignLabel([&](std::int32_t code, const std::string& label) { copy->AddAssignLabel(code, label); });
  return copy;
}

void CustomNameTable::SetButtonLabel(std::size_t note, std::string label) {
  if (note < kButtonLabelCount) buttonLabels[note] = std::move(label);
}

void CustomNameTable::AddAssignLabel(std::int32_t code, std::string label) {
  *assignTail = std::make_unique<AssignLabelNode>();
  (*assignTail)->code = code;
  (*assignTail)->label = std::move(label);
  assignTail = &(*assignTail)->next;
}

const std::string& CustomNameTable::FindAssignLabel(int key) const {
  static const std::string kNone;
  const std::string* found = &kNone;
  // The whole list is walked: of several labels for one code the last wins.
  for (const AssignLabelNode* node = assignLabels.get(); node != nullptr; node = node->next.get()) {
    if (node->code == key) found = &node->label;
  }
  return *found;
}
